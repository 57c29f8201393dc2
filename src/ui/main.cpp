#include <QApplication>

#include "ui/ZQWCApp.h"

#if defined(__SANITIZE_ADDRESS__)
// In sanitizer builds: the desktop's message bus library keeps a buffer to the end of
// the process, which is no leak of this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ZQWC::CZQWCApp program;
    return program.Run();
}
