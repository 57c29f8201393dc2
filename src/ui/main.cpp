#include <QApplication>

#include "ui/ZQWCApp.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ZQWC::CZQWCApp program;
    return program.Run();
}
