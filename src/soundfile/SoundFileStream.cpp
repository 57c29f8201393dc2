#include "soundfile/SoundFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZQLib::ZQ {

namespace {

// libsndfile's texts start with "Error : " now and then and end with a period; a detail
// reads "<path>: <reason>" like the system's own error texts.
std::string Tidy(const char* text) {
    std::string tidy = text != nullptr ? text : "unknown error";
    const std::string prefix = "Error : ";
    if (tidy.compare(0, prefix.size(), prefix) == 0) {
        tidy.erase(0, prefix.size());
    }
    while (!tidy.empty() && (tidy.back() == '.' || tidy.back() == '\n' || tidy.back() == ' ')) {
        tidy.pop_back();
    }
    return tidy;
}

struct CContainerName {
    int type;
    const char* name;
};

constexpr CContainerName kContainers[] = {
    {SF_FORMAT_WAV, "WAV"},   {SF_FORMAT_WAVEX, "WAV"}, {SF_FORMAT_RF64, "RF64"}, {SF_FORMAT_W64, "W64"},
    {SF_FORMAT_AIFF, "AIFF"}, {SF_FORMAT_CAF, "CAF"},   {SF_FORMAT_FLAC, "FLAC"}, {SF_FORMAT_OGG, "Ogg"},
    {SF_FORMAT_AU, "AU"},     {SF_FORMAT_VOC, "VOC"},   {SF_FORMAT_NIST, "NIST"}, {SF_FORMAT_IRCAM, "IRCAM"},
    {SF_FORMAT_SVX, "IFF"},   {SF_FORMAT_PAF, "PAF"},   {SF_FORMAT_SD2, "SD2"},   {SF_FORMAT_MAT4, "MAT4"},
    {SF_FORMAT_MAT5, "MAT5"}, {SF_FORMAT_PVF, "PVF"},   {SF_FORMAT_XI, "XI"},     {SF_FORMAT_HTK, "HTK"},
    {SF_FORMAT_SDS, "SDS"},   {SF_FORMAT_AVR, "AVR"},   {SF_FORMAT_WVE, "WVE"},   {SF_FORMAT_MPC2K, "MPC2K"},
    {SF_FORMAT_MPEG, "MPEG"},
};

struct CEncodingName {
    int subtype;
    const char* name;
    bool atMost16Bits;
};

// Codecs that name their file kind (Vorbis, Opus, MPEG audio) have no encoding text of
// their own: the container's name is completed instead.
constexpr CEncodingName kEncodings[] = {
    {SF_FORMAT_PCM_S8, "8-bit", true},
    {SF_FORMAT_PCM_U8, "8-bit", true},
    {SF_FORMAT_PCM_16, "16-bit", true},
    {SF_FORMAT_PCM_24, "24-bit", false},
    {SF_FORMAT_PCM_32, "32-bit", false},
    {SF_FORMAT_FLOAT, "32-bit float", false},
    {SF_FORMAT_DOUBLE, "64-bit float", false},
    {SF_FORMAT_ULAW, "\xC2\xB5-law", true},
    {SF_FORMAT_ALAW, "A-law", true},
    {SF_FORMAT_IMA_ADPCM, "IMA ADPCM", true},
    {SF_FORMAT_MS_ADPCM, "MS ADPCM", true},
    {SF_FORMAT_GSM610, "GSM 6.10", true},
    {SF_FORMAT_VOX_ADPCM, "OKI ADPCM", true},
    {SF_FORMAT_NMS_ADPCM_16, "NMS ADPCM", true},
    {SF_FORMAT_NMS_ADPCM_24, "NMS ADPCM", true},
    {SF_FORMAT_NMS_ADPCM_32, "NMS ADPCM", true},
    {SF_FORMAT_G721_32, "G.721 ADPCM", true},
    {SF_FORMAT_G723_24, "G.723 ADPCM", true},
    {SF_FORMAT_G723_40, "G.723 ADPCM", true},
    {SF_FORMAT_DWVW_12, "12-bit DWVW", true},
    {SF_FORMAT_DWVW_16, "16-bit DWVW", true},
    {SF_FORMAT_DWVW_24, "24-bit DWVW", false},
    {SF_FORMAT_DWVW_N, "DWVW", false},
    {SF_FORMAT_DPCM_8, "8-bit DPCM", true},
    {SF_FORMAT_DPCM_16, "16-bit DPCM", true},
    {SF_FORMAT_ALAC_16, "16-bit ALAC", true},
    {SF_FORMAT_ALAC_20, "20-bit ALAC", false},
    {SF_FORMAT_ALAC_24, "24-bit ALAC", false},
    {SF_FORMAT_ALAC_32, "32-bit ALAC", false},
};

void NameFormat(int format, bool aiffc, CSoundFileFormat& out) {
    const int type = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    out.container = "unknown kind";
    for (const CContainerName& container : kContainers) {
        if (container.type == type) {
            out.container = container.name;
        }
    }
    if (type == SF_FORMAT_AIFF && aiffc) {
        out.container = "AIFF-C";
    }
    out.encoding.clear();
    out.atMost16Bits = false;
    for (const CEncodingName& encoding : kEncodings) {
        if (encoding.subtype == subtype) {
            out.encoding = encoding.name;
            out.atMost16Bits = encoding.atMost16Bits;
        }
    }
    switch (subtype) {
    case SF_FORMAT_VORBIS:
        out.container = "Ogg Vorbis";
        break;
    case SF_FORMAT_OPUS:
        out.container = "Ogg Opus";
        break;
    case SF_FORMAT_MPEG_LAYER_I:
        out.container = "MP1";
        break;
    case SF_FORMAT_MPEG_LAYER_II:
        out.container = "MP2";
        break;
    case SF_FORMAT_MPEG_LAYER_III:
        out.container = "MP3";
        break;
    default:
        break;
    }
}

// Up to two numbers of a line of libsndfile's parse log, read by `pattern`; true when
// all `count` were found.
bool Scan(const std::string& line, const char* pattern, int count, uint64_t& first, uint64_t& second) {
    unsigned long long a = 0;
    unsigned long long b = 0;
    if (std::sscanf(line.c_str(), pattern, &a, &b) != count) {
        return false;
    }
    first = a;
    second = b;
    return true;
}

// What a header promised and the file does not hold, found in libsndfile's log of the
// header's parse. libsndfile reads such a file up to its end without an error (as
// players do); for an import, audio missing at the end is a damaged file to refuse, not
// a shorter file to take. Returns an empty text when nothing is missing.
std::string MissingAudio(const std::string& log) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < log.size();) {
        const size_t end = std::min(log.find('\n', start), log.size());
        std::string line = log.substr(start, end - start);
        line.erase(0, line.find_first_not_of(' '));
        lines.push_back(std::move(line));
        start = end + 1;
    }
    uint64_t claimed = 0;
    uint64_t held = 0;
    uint64_t unused = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A data chunk's size beside what the file holds (WAV, W64, AIFF); 0xFFFFFFFF is
        // the size of a data chunk written to a stream, read up to the end of the file.
        if ((Scan(line, "data : %llu (should be %llu)", 2, claimed, held) ||
             Scan(line, "SSND : %llu (should be %llu)", 2, claimed, held) ||
             Scan(line, "riff : %llu (should be %llu)", 2, claimed, held)) &&
            claimed > held && claimed != 0xFFFFFFFFu) {
            return "truncated: the header announces " + std::to_string(claimed) + " bytes, the file holds " +
                   std::to_string(held);
        }
        // A header's frame count beside the frames its data holds (AIFF, RF64).
        const bool aiff =
            i + 1 < lines.size() &&
            Scan(line, "*** Frame count read from 'COMM' chunk (%llu) not equal to frame count", 1, claimed, unused) &&
            Scan(lines[i + 1], "*** calculated from length of 'SSND' chunk (%llu)", 1, held, unused);
        const bool rf64 = Scan(line, "*** Calculated frame count %llu does not match value from 'ds64' chunk of %llu",
                               2, held, claimed);
        if ((aiff || rf64) && claimed > held) {
            return "truncated: the header announces " + std::to_string(claimed) + " frames, the file holds " +
                   std::to_string(held);
        }
    }
    return {};
}

}  // namespace

CSoundFileStream::~CSoundFileStream() { Close(); }

void CSoundFileStream::Close() {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool CSoundFileStream::Fail(const std::string& reason) {
    detail_ = CResultDetail::Of(path_, reason);
    Close();
    return false;
}

bool CSoundFileStream::Open(const std::string& path, ECount count) {
    Close();
    path_ = path;
    fileBytes_ = 0;
    format_ = {};
    position_ = 0;
    detail_.Clear();
    // Not blocking, so that a named pipe without a writer does not hold the open up;
    // ENXIO is what a pipe without a reader, or a socket, answers then.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        return Fail(errno == ENXIO ? std::string("not a regular file") : std::string(std::strerror(errno)));
    }
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
        return Fail(std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return Fail(std::strerror(EISDIR));
    }
    if (!S_ISREG(info.st_mode)) {
        return Fail("not a regular file");
    }
    if (const int status = ::fcntl(fd_, F_GETFL); status < 0 || ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) < 0) {
        return Fail(std::strerror(errno));
    }
    if (info.st_size == 0) {
        return Fail("the file is empty");
    }
    fileBytes_ = static_cast<uint64_t>(info.st_size);
    // libsndfile calls both kinds of AIFF file "AIFF"; the form type tells them apart.
    char head[12] = {};
    aiffc_ = ::pread(fd_, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
             std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "AIFC", 4) == 0;
    if (!OpenDecoder() || !CheckFormat() || !CheckComplete()) {
        return false;
    }
    return count == ECount::Later || CountFrames() == ECountOutcome::Counted;
}

bool CSoundFileStream::OpenDecoder() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        return Fail(std::strerror(errno));
    }
    SF_INFO info{};
    // libsndfile reads the descriptor checked above and leaves closing it to us.
    file_ = sf_open_fd(fd_, SFM_READ, &info, SF_FALSE);
    if (file_ == nullptr) {
        return Fail(Tidy(sf_strerror(nullptr)));
    }
    sndfileFormat_ = info.format;
    format_.sampleRate = info.samplerate > 0 ? static_cast<uint32_t>(info.samplerate) : 0;
    format_.channels = info.channels > 0 && info.channels <= 0xFFFF ? static_cast<uint16_t>(info.channels) : 0;
    format_.frames = info.frames >= 0 && info.frames != SF_COUNT_MAX ? static_cast<uint64_t>(info.frames)
                                                                     : CSoundFileFormat::kUnknownFrames;
    NameFormat(info.format, aiffc_, format_);
    // Integer samples read as floats have their full scale at ±1 (libsndfile's default,
    // set here for certain).
    sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return true;
}

bool CSoundFileStream::CheckFormat() {
    if (format_.channels == 0 || format_.channels > kMaxChannels) {
        return Fail(std::to_string(format_.channels) + " channels (from 1 to " + std::to_string(kMaxChannels) +
                    " can be read)");
    }
    if (format_.sampleRate < kMinSampleRate || format_.sampleRate > kMaxSampleRate) {
        return Fail("sample rate " + std::to_string(format_.sampleRate) + " Hz (from " +
                    std::to_string(kMinSampleRate) + " to " + std::to_string(kMaxSampleRate) + " Hz can be read)");
    }
    return true;
}

bool CSoundFileStream::CheckComplete() {
    std::string log(16384, '\0');
    sf_command(file_, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.resize(std::strlen(log.c_str()));
    if (const std::string missing = MissingAudio(log); !missing.empty()) {
        return Fail(missing);
    }
    return true;
}

CSoundFileStream::ECountOutcome CSoundFileStream::CountFrames(const CCountWatch& watch) {
    if (file_ == nullptr) {
        return ECountOutcome::Failed;
    }
    if (format_.FramesKnown()) {
        return ECountOutcome::Counted;
    }
    // The file does not say: decode it once to the end, then start again. libsndfile
    // reads through our descriptor, so its offset is how far the decoding has come.
    constexpr uint32_t kChunk = 4096;
    std::vector<float> scratch(size_t{kChunk} * format_.channels);
    uint64_t frames = 0;
    sf_count_t got = 0;
    while ((got = sf_readf_float(file_, scratch.data(), kChunk)) > 0) {
        frames += static_cast<uint64_t>(got);
        if (watch) {
            const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
            const uint64_t read = offset > 0 ? std::min(static_cast<uint64_t>(offset), fileBytes_) : 0;
            if (!watch(read, fileBytes_)) {
                // Back at the start, as the count found it.
                sf_close(file_);
                file_ = nullptr;
                return OpenDecoder() ? ECountOutcome::Stopped : ECountOutcome::Failed;
            }
        }
    }
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
        Fail("decoding failed after " + std::to_string(frames) + " frames: " + Tidy(sf_strerror(file_)));
        return ECountOutcome::Failed;
    }
    sf_close(file_);
    file_ = nullptr;
    if (!OpenDecoder()) {
        return ECountOutcome::Failed;
    }
    format_.frames = frames;
    return ECountOutcome::Counted;
}

bool CSoundFileStream::CheckRead(uint64_t got, uint32_t frames) {
    position_ += got;
    if (got == frames) {
        return true;
    }
    const std::string where = std::to_string(position_) + " of its " + std::to_string(format_.frames) + " frames";
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
        return Fail("decoding failed after " + where + ": " + Tidy(sf_strerror(file_)));
    }
    return Fail("the audio ends after " + where + " (truncated " + format_.container + ")");
}

template <typename Sample, typename ReadFunction>
bool CSoundFileStream::ReadFrames(Sample* samples, uint32_t frames, ReadFunction read) {
    if (file_ == nullptr) {
        return false;
    }
    if (frames > format_.frames - position_) {
        return Fail("read beyond the end of the audio");
    }
    uint64_t done = 0;
    sf_count_t got = 0;
    while (done < frames &&
           (got = read(file_, samples + done * format_.channels, static_cast<sf_count_t>(frames - done))) > 0) {
        done += static_cast<uint64_t>(got);
    }
    return CheckRead(done, frames);
}

bool CSoundFileStream::ReadShorts(int16_t* samples, uint32_t frames) {
    return ReadFrames(samples, frames, sf_readf_short);
}

bool CSoundFileStream::ReadFloats(float* samples, uint32_t frames) {
    return ReadFrames(samples, frames, sf_readf_float);
}

}  // namespace ZQLib::ZQ
