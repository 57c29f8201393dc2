#include <QApplication>

#include <cstdio>

#include "ui/StartArguments.h"
#include "ui/ZQWCApp.h"

#if defined(__SANITIZE_ADDRESS__)
// In sanitizer builds: the desktop's message bus library keeps a buffer to the end of
// the process, which is no leak of this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

// Prints the text a request carries; returns the exit code, or -1 to go on.
int Answer(const ZQWC::CStartRequest& request) {
    switch (request.action) {
    case ZQWC::CStartRequest::ShowHelp:
    case ZQWC::CStartRequest::ShowVersion:
        std::fputs(qPrintable(request.text), stdout);
        return 0;
    case ZQWC::CStartRequest::UsageError:
        std::fputs(qPrintable(request.text), stderr);
        return ZQWC::CStartRequest::kUsageExitCode;
    case ZQWC::CStartRequest::Run:
        break;
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    {
        // Help and the version need no display: they are answered before the window
        // system is reached.
        QCoreApplication core(argc, argv);
        ZQWC::CZQWCApp::SetIdentity();
        const ZQWC::CStartRequest request = ZQWC::ParseStartArguments(QCoreApplication::arguments());
        if (request.action == ZQWC::CStartRequest::ShowHelp || request.action == ZQWC::CStartRequest::ShowVersion) {
            return Answer(request);
        }
    }
    QApplication application(argc, argv);
    ZQWC::CZQWCApp::SetIdentity();
    // The toolkit has taken its own options out of the arguments by now.
    const ZQWC::CStartRequest request = ZQWC::ParseStartArguments(QCoreApplication::arguments());
    if (const int code = Answer(request); code >= 0) {
        return code;
    }
    ZQWC::CZQWCApp program;
    return program.Run(request.cardFolder);
}
