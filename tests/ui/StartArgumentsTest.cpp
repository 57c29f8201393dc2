// The program's command line: help and version with no display at all, the card folder
// to open, and usage errors.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ui/StartArguments.h"

using namespace ZQWC;

namespace {

// Upper bound in milliseconds on one run of the built program; a run that takes longer is killed
// and comes back with exit code -1 and empty output.
constexpr int kRunBoundMs = 60000;

// One row of the parameterised test: the arguments after the program name, and the action, folder
// and piece of the request's text they must give. An empty `saying` puts no demand on the text,
// since every string contains the empty one.
struct ArgumentCase {
    const char* what;
    QStringList arguments;
    CStartRequest::EAction action;
    QString folder;      // for Run
    const char* saying;  // a part of the text
};

// Lets googletest name a case by its `what` when it prints a parameter, instead of dumping the
// struct's bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.what; }

class StartArguments : public testing::TestWithParam<ArgumentCase> {};

// "zqwc" is put in front because the parser takes the whole argv-style list, program name
// included; the request's text is printed on a failed check, so a wrong action shows what the
// parser said.
TEST_P(StartArguments, AreReadAsAUserMeansThem) {
    const ArgumentCase& c = GetParam();
    const CStartRequest request = ParseStartArguments(QStringList{"zqwc"} + c.arguments);
    EXPECT_EQ(request.action, c.action) << request.text.toStdString();
    EXPECT_EQ(request.cardFolder.toStdString(), c.folder.toStdString());
    EXPECT_TRUE(request.text.contains(QString::fromUtf8(c.saying))) << request.text.toStdString();
}

// Read once when the test binary's statics are set up; relative folders are expected resolved
// against it with "." and ".." removed, e.g. "cards/./one/../two" becomes kHere + "/cards/two".
const QString kHere = QDir::currentPath();

// The cases also fix that "--" turns "-card" into a folder rather than an option, that help wins
// over an unknown option and a second folder together, and that an empty folder argument is a
// usage error whose text points to --help. The last argument names each generated test after
// `what`.
INSTANTIATE_TEST_SUITE_P(
    ZQWC, StartArguments,
    testing::Values(
        ArgumentCase{"nothing", {}, CStartRequest::Run, "", ""},
        ArgumentCase{"folder", {"/media/me/CARD/"}, CStartRequest::Run, "/media/me/CARD", ""},
        ArgumentCase{"relativeFolder", {"cards/./one/../two"}, CStartRequest::Run, kHere + "/cards/two", ""},
        ArgumentCase{"folderLikeAnOption", {"--", "-card"}, CStartRequest::Run, kHere + "/-card", ""},
        ArgumentCase{"help", {"--help"}, CStartRequest::ShowHelp, "", "[folder]"},
        ArgumentCase{"shortHelp", {"-h"}, CStartRequest::ShowHelp, "", "--version"},
        ArgumentCase{"version", {"--version"}, CStartRequest::ShowVersion, "", ZQ_EXPECTED_VERSION},
        ArgumentCase{"shortVersion", {"-v"}, CStartRequest::ShowVersion, "", ZQ_EXPECTED_VERSION},
        // The toolkit's options are still there before the application object takes them.
        ArgumentCase{"versionAmongToolkitOptions",
                     {"-platform", "offscreen", "-reverse", "--version"},
                     CStartRequest::ShowVersion,
                     "",
                     ZQ_EXPECTED_VERSION},
        ArgumentCase{"helpWinsOverErrors", {"--bogus", "a", "b", "-h"}, CStartRequest::ShowHelp, "", "Usage:"},
        ArgumentCase{"unknownOption", {"--bogus"}, CStartRequest::UsageError, "", "Unknown option 'bogus'"},
        ArgumentCase{"twoFolders", {"/a", "/b"}, CStartRequest::UsageError, "", "one card folder at most"},
        ArgumentCase{"emptyFolder", {""}, CStartRequest::UsageError, "", "--help"}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.what); });

// The built program, run as a user runs it from a terminal.
struct ProgramRun {
    // Stays -1 when the run timed out or did not end with a normal exit.
    int exitCode = -1;
    QString out;
    QString err;
};

// Every display variable is removed, so a program that tried to open a window would fail;
// withDisplay only adds the offscreen platform, a display that shows nothing. Both streams are
// read after the process has ended and decoded as UTF-8.
ProgramRun RunProgram(const QStringList& arguments, bool withDisplay) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    if (withDisplay) {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ZQWC_PROGRAM_FILE, arguments);
    ProgramRun run;
    // The killed process is waited for so it does not outlive the test; the run returned keeps
    // exitCode -1 and empty texts.
    if (!process.waitForFinished(kRunBoundMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// No display is given, so these pass only if help and version are printed without starting a
// window; "-platform nowhere" names a platform plugin that does not exist, so the version must be
// printed without the toolkit loading it.
TEST(StartArgumentsOfTheProgram, HelpAndVersionNeedNoDisplay) {
    const ProgramRun version = RunProgram({"--version"}, false);
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out.toStdString(), "zqwc " ZQ_EXPECTED_VERSION "\n");
    EXPECT_EQ(version.err.toStdString(), "");

    const ProgramRun help = RunProgram({"--help"}, false);
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains("[folder]")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--version"));
    EXPECT_EQ(help.err.toStdString(), "");

    const ProgramRun withToolkitOptions = RunProgram({"-platform", "nowhere", "-v"}, false);
    EXPECT_EQ(withToolkitOptions.exitCode, 0);
    EXPECT_EQ(withToolkitOptions.out.toStdString(), "zqwc " ZQ_EXPECTED_VERSION "\n");
}

// The offscreen display is given so a window could open; the test wants kUsageExitCode, the
// message on stderr prefixed with the program name and ending in a period, and nothing on stdout.
TEST(StartArgumentsOfTheProgram, AUsageErrorEndsWithStatus64AndNoWindow) {
    const ProgramRun run = RunProgram({"--no-such-option"}, true);
    EXPECT_EQ(run.exitCode, CStartRequest::kUsageExitCode);
    EXPECT_TRUE(run.err.contains("zqwc: Unknown option 'no-such-option'.")) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "");
}

}  // namespace
