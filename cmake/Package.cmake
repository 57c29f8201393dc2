# The Debian package: `cpack -G DEB` in a build folder makes zqwc_<version>_<arch>.deb of
# everything the install rules put under /usr. Its dependencies are read from the
# programs' shared libraries by dpkg-shlibdeps (package dpkg-dev).

set(ZQ_PACKAGE_MAINTAINER "The zqwc developers <zqwc@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zqwc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The zqwc developers")
set(CPACK_PACKAGE_CONTACT ${ZQ_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "export and import the tracks of ZQ-series recorder cards")
set(CPACK_PACKAGE_DESCRIPTION
    "The ZQ-series multitrack recorders keep their songs on a removable memory card.
zqwc, a desktop program, and zqcard, its command-line twin, read and change the
card's files directly: they export a track, or a stereo pair of tracks, of a song
to a 16-bit WAV or AIFF file, and import such a file into the card as a new take,
leaving the card as it was when anything goes wrong.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZQ_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zqwc.github.io/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)

include(CPack)
