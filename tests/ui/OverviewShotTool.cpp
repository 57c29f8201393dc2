// Draws the song overview window of song 1 of a card and saves it as a PNG, for the
// screenshot recipe: a lane chosen and a point to play from set, as a user leaves them.
//   ui_overview_shot CARD OUTPUT.png
#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

#include "ui/SongOverviewWindow.h"
#include "ui/TimelineView.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_overview_shot CARD OUTPUT.png\n");
        return 64;
    }
    QApplication application(argc, argv);
    ZQWC::CSongOverviewWindow window([](int pair) { return pair == 0; }, [] { return std::string(); });
    window.resize(1000, 560);
    window.show();
    QEventLoop loop;
    QObject::connect(&window, &ZQWC::CSongOverviewWindow::OverviewReady, &loop, &QEventLoop::quit);
    window.ShowSong(QString::fromLocal8Bit(argv[1]), 1, QStringLiteral("0001: Night Drive"));
    if (window.IsBusy()) {
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (window.Timeline()->Overview() == nullptr) {
        std::fprintf(stderr, "ui_overview_shot: %s\n", window.LastProblem().toLocal8Bit().constData());
        return 1;
    }
    window.SelectCell({4, 0});
    window.Timeline()->SetStartBlock(window.Timeline()->Overview()->spanBlocks / 5);
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "ui_overview_shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
