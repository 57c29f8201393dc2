// Shows the export's save dialog with its panel, the import's open dialog with a file
// selected, and a progress dialog over the main window, and saves a picture of each into
// the folder given on the command line; used to take screenshots of the window program.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ConversionCards.h"
#include "cardfs/CardPath.h"
#include "convert/ConvertFixture.h"
#include "ui/FileDialogRunner.h"
#include "ui/FolderChooser.h"
#include "ui/ImageLibrary.h"
#include "ui/MessageBoxSink.h"
#include "ui/ProgramSettings.h"
#include "ui/ProgressDlg.h"
#include "ui/WaveFileOpenDialog.h"
#include "ui/WaveFileSaveDialog.h"
#include "ui/ZQWCDlg.h"

namespace fs = std::filesystem;
using namespace ZQWC;

namespace {

// Wait that lets each dialog paint and list its folder before its picture is taken; the open
// dialog waits a further 350 ms after a file is selected.
constexpr int kSettleMilliseconds = 700;

// Qt picks the image format from the file extension. The result is printed either way and
// returned, so callers can fold it into their success flag.
bool Save(const QPixmap& picture, const fs::path& path) {
    const bool saved = picture.save(QString::fromStdString(path.string()));
    std::printf("%s %s\n", saved ? "wrote" : "cannot write", path.c_str());
    return saved;
}

// A folder of takes as a user keeps them, for the dialogs to list.
fs::path MakeMixFolder(const fs::path& work) {
    const fs::path mix = work / "mix";
    // The subfolder, the underscore names, the name with a space and the text file give the dialog
    // listings a mix of entries to show.
    fs::create_directories(mix / "older takes");
    const std::vector<int16_t> tones = zqtest::Tones(2800, 2);
    for (const char* name : {"bass_01_01.wav", "drums_0102_01.wav", "vocal take.wav"}) {
        zqtest::WriteWav(mix / name, 1, 44100, tones);
    }
    std::ofstream(mix / "notes.txt") << "levels\n";
    return mix;
}

// Shows a file dialog without a modal loop, takes its picture once the folder is listed,
// and closes it.
class PictureRunner : public IFileDialogRunner {
public:
    // Stands in for a modal loop and always returns QDialog::Rejected, as though the user had
    // cancelled.
    int Run(QFileDialog& dialog) override {
        dialog.show();
        QTest::qWait(kSettleMilliseconds);
        // The field is empty for the save dialog and set only before the open dialog runs.
        if (!select.isEmpty()) {
            dialog.selectFile(select);
            QTest::qWait(kSettleMilliseconds / 2);
        }
        // Any failed picture from either dialog clears ok, which main then turns into exit code 1.
        ok &= Save(dialog.grab(), picture);
        dialog.hide();
        return QDialog::Rejected;
    }
    fs::path picture;
    QString select;
    bool ok = true;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <work folder> <picture folder>\n", argv[0]);
        // 64 is the usage-error code in the sysexits convention.
        return 64;
    }
    QApplication application(argc, argv);
    // A fixed style keeps the pictures from depending on the platform's default style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(ApplicationIcon());
    const fs::path work = argv[1];
    const fs::path pictures = argv[2];
    fs::create_directories(pictures);

    const fs::path card = work / "CARD";
    std::string error;
    // If the card cannot be built, its error text is printed and the tool exits with 1 before any
    // window is shown.
    if (!zquitest::CB::Build(card.string(), zquitest::AudioCard({{1, 1}, {1, 2}, {2, 1}}), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const fs::path mix = MakeMixFolder(work);

    CProgramSettings settings(QString::fromStdString((work / "zqwc.ini").string()));
    // The card as a card folder the user added, chosen last.
    settings.SetCardFolders({QString::fromStdString(card.string())});
    settings.SetLastDrive(QString::fromStdString(card.string()));
    settings.SetFileDialogPreferences({QString::fromStdString(mix.string()), QStringLiteral("take.wav"), 1});
    CMessageBoxSink messages(QStringLiteral("zqwc"));
    CFolderDialogChooser folders;
    // The main dialog gets the real modal runner. Only the two file dialogs below get shots, so
    // only they run without a modal loop.
    CModalFileDialogRunner runner;
    CZQWCDlg dialog(CMainDialogServices{settings, messages, folders, runner});
    PictureRunner shots;

    {
        // Each dialog lives in its own block, so it is destroyed before the next is made.
        // shots.picture is set before RunModal because Run reads it when it saves.
        CWaveFileSaveDialog0 save(dialog.Session(), CFileDialogServices{settings, shots}, nullptr);
        save.setWindowTitle(QStringLiteral("Save As"));
        save.resize(640, 430);
        shots.picture = pictures / "save-dialog.png";
        save.RunModal();
    }
    {
        CWaveFileOpenDialog0 open(dialog.Session(), CFileDialogServices{settings, shots}, nullptr);
        open.setWindowTitle(QStringLiteral("Open"));
        open.SetChannelCount(2);
        open.resize(640, 480);
        shots.picture = pictures / "open-dialog.png";
        shots.select = QStringLiteral("vocal take.wav");
        open.RunModal();
    }
    bool ok = true;
    {
        dialog.show();
        // Clicks two cells so that the main window shown behind the progress dialog is not left
        // untouched.
        QTest::mouseClick(dialog.Matrix().Cell(0, 0), Qt::LeftButton);
        QTest::mouseClick(dialog.Matrix().Cell(0, 1), Qt::LeftButton);
        QTest::qWait(kSettleMilliseconds);
        CProgressDialog progress;
        progress.CreateModeless(QStringLiteral("take_01_02.wav exporting..."), &dialog);
        progress.SetRange(ZQLib::ZQ::CBlockRange{0, 3200});
        // 1343 of 3200 puts the bar at about 42 percent.
        progress.SetPosition(1343);
        QTest::qWait(kSettleMilliseconds);
        ok &= Save(progress.grab(), pictures / "progress-dialog.png");
        // Without a primary screen the combined picture is skipped, and ok is left as it was.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // Joins both frames and pads the result by 8 px on each side. A main frame at
            // (100,100) sized 600x400 that holds the progress frame gives an area at (92,92) sized
            // 616x416.
            const QRect area = dialog.frameGeometry().united(progress.frameGeometry()).adjusted(-8, -8, 8, 8);
            ok &= Save(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
                       pictures / "progress-over-main.png");
        }
        progress.Destroy();
    }
    // Exits 0 only when every picture, including both dialog pictures, was written.
    return ok && shots.ok ? 0 : 1;
}
