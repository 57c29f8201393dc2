#include "ui/ZQWCDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "ui/AboutDlg.h"
#include "ui/CardBackup.h"
#include "ui/DialogUnits.h"
#include "ui/DriveSelector.h"
#include "ui/FunctionButton.h"
#include "ui/ImageLibrary.h"
#include "ui/PictureButton.h"
#include "ui/ProgramSettings.h"
#include "ui/StereoLinkButton.h"
#include "ui/logic/IMessageSink.h"

namespace ZQWC {

namespace {

using DialogUnits::Point;
using DialogUnits::Rect;

// Where the controls lie, in dialog units.
constexpr int kCellLeft = 100;
constexpr int kCellTop = 30;
constexpr int kCellStepAcross = 25;
constexpr int kCellStepDown = 20;
constexpr int kNumberRowTop = 196;
constexpr int kVtrackColumnLeft = 300;
constexpr int kLinkRowTop = 218;
constexpr int kLinkStepAcross = 50;

// The grille under each track number: pairs of grey lines.
constexpr int kGrilleInset = 12;
constexpr int kGrilleFirstLine = 18;
constexpr int kGrilleSteps = 5;
constexpr int kGrilleStep = 3;

const QColor kDecorationGrey(136, 136, 136);

constexpr int kPopupMargin = 24;

// The selectors are narrow for a song's number and name: their entries are set in the
// condensed cut of the dialog's font where there is one.
QFont SelectorFont(QFont font) {
    font.setStretch(QFont::SemiCondensed);
    return font;
}

QPoint CellPosition(int vtrack, int track) {
    return Point(kCellLeft + kCellStepAcross * track, kCellTop + kCellStepDown * vtrack);
}

QRect CellRect(int vtrack, int track) { return {CellPosition(vtrack, track), LoadImage(ImageCellEmpty).size()}; }

QLabel* AddLabel(const QString& text, const QRect& rect, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// A see-through layer over the frames and under the controls, on which the dialog
// draws its decorations.
class DecorationLayer : public QWidget {
public:
    DecorationLayer(std::function<void(QPainter&)> paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

QLabel* AddImage(const QImage& image, QPoint position, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(image));
    label->setGeometry(QRect(position, image.size()));
    return label;
}

}  // namespace

const QString CZQWCDlg::kTitle = QStringLiteral("RO Duzodo Zivi Revuzorav");
const QString CZQWCDlg::kAboutEntryText = QStringLiteral("&About RO Duzodo Zivi Revuzorav...");
const QString CZQWCDlg::kBackUpEntryText = QStringLiteral("&Back Up Whole Card\u2026");

void CZQWCDlg::CTrackButtonCommander::Command(CTrackButton& cell) { dialog_.logic_.CellToggled(cell.CellIndex()); }

CZQWCDlg::CZQWCDlg(CMainDialogServices services, QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      logic_(*this, services_.messages),
      matrix_(kVtrackCount, kTrackCount),
      commander_(*this),
      commands_(*this, logic_, services_, [this] { OnSongChosen(songSelector_->currentIndex()); }) {
    setWindowTitle(kTitle);
    // No close box: the dialog closes through EXIT or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowIcon(ApplicationIcon());
    setFixedSize(DialogUnits::Size(330, 265));
    setFont(DialogUnits::DialogFont(font()));
    CreateControls();
    CreateWindowMenu();
    Open();
}

CZQWCDlg::~CZQWCDlg() { SavePreferences(); }

void CZQWCDlg::CreateControls() {
    // Frames first, so that they lie under the controls they hold.
    auto* songSelect = new QGroupBox(QStringLiteral("Song Select"), this);
    songSelect->setGeometry(Rect(5, 5, 85, 80));
    auto* songInformation = new QGroupBox(QStringLiteral("Song Information"), this);
    songInformation->setGeometry(Rect(5, 95, 85, 50));
    auto* functionSelect = new QGroupBox(QStringLiteral("Function Select"), this);
    functionSelect->setGeometry(Rect(5, 155, 85, 85));
    auto* trackSelect = new QGroupBox(QStringLiteral("Track Select"), this);
    trackSelect->setGeometry(Rect(95, 5, 230, 235));
    decorations_ = new DecorationLayer([this](QPainter& painter) { PaintDecorations(painter); }, this);
    decorations_->setGeometry(rect());

    AddLabel(QStringLiteral("Drive"), Rect(10, 19, 75, 10), this);
    driveSelector_ = new CDriveSelector(services_.folderChooser, this);
    driveSelector_->setFont(SelectorFont(font()));
    driveSelector_->setGeometry(QRect(Point(10, 30), QSize(DialogUnits::X(75), driveSelector_->sizeHint().height())));
    connect(driveSelector_, &CDriveSelector::DriveChosen, this, &CZQWCDlg::OnDriveChosen);
    connect(driveSelector_, &CDriveSelector::CardFoldersChanged, this, &CZQWCDlg::SaveCardFolders);

    AddLabel(QStringLiteral("Song"), Rect(10, 49, 75, 10), this);
    songSelector_ = new QComboBox(this);
    songSelector_->setFont(SelectorFont(font()));
    songSelector_->setGeometry(QRect(Point(10, 60), QSize(DialogUnits::X(75), songSelector_->sizeHint().height())));
    connect(songSelector_, &QComboBox::activated, this, &CZQWCDlg::OnSongChosen);

    AddLabel(QStringLiteral("Product"), Rect(10, 109, 40, 10), this);
    product_ = new QLineEdit(this);
    product_->setReadOnly(true);
    product_->setGeometry(Rect(10, 120, 35, 14));
    AddLabel(QStringLiteral("Data Type"), Rect(50, 109, 40, 10), this);
    dataType_ = new QLineEdit(this);
    dataType_->setReadOnly(true);
    dataType_->setGeometry(Rect(50, 120, 35, 14));

    export_ = new CFunctionButton(0, true, this);
    export_->move(Point(10, 170));
    import_ = new CFunctionButton(1, false, this);
    import_->move(Point(50, 170));
    const int captionTop = export_->geometry().bottom() + 3;
    AddLabel(QStringLiteral("Export"), QRect(export_->x(), captionTop, export_->width(), DialogUnits::Y(9)), this,
             Qt::AlignHCenter);
    AddLabel(QStringLiteral("Import"), QRect(import_->x(), captionTop, import_->width(), DialogUnits::Y(9)), this,
             Qt::AlignHCenter);
    connect(export_, &QAbstractButton::clicked, this, [this] { logic_.ExportPressed(); });
    connect(import_, &QAbstractButton::clicked, this, [this] { logic_.ImportPressed(); });

    exportAll_ = new CPictureButton(QStringLiteral("EXPORT_ALL"), this);
    exportAll_->move(Point(10, 215));
    connect(exportAll_, &QAbstractButton::clicked, this, [this] { logic_.ExportAllPressed(); });
    go_ = new CPictureButton(QStringLiteral("GO"), this);
    go_->move(Point(10, 245));
    go_->setEnabled(false);
    connect(go_, &QAbstractButton::clicked, this, &CZQWCDlg::OnGo);

    AddLabel(QStringLiteral("V-Track"),
             QRect(Point(kVtrackColumnLeft - 4, 19), QSize(DialogUnits::X(26), DialogUnits::Y(10))), this,
             Qt::AlignHCenter);
    matrix_.Create(this, logic_.Matrix(), &commander_, nullptr, CellPosition);
    for (int track = 0; track < kTrackCount; ++track) {
        const QRect column = CellRect(0, track);
        const QImage& image = LoadImage(ImageTrackNumber1 + track);
        trackNumbers_[track] =
            AddImage(image, QPoint(column.center().x() - image.width() / 2 + 1, DialogUnits::Y(kNumberRowTop)), this);
    }
    for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
        const QRect row = CellRect(vtrack, 0);
        const QImage& image = LoadImage(ImageVtrackNumber1 + vtrack);
        AddImage(image, QPoint(DialogUnits::X(kVtrackColumnLeft), row.center().y() - image.height() / 2 + 1), this);
    }
    for (int pair = 0; pair < kStereoPairCount; ++pair) {
        links_[pair] = new CStereoLinkButton(FirstTrackOfPair(pair), this);
        links_[pair]->move(Point(kCellLeft + kLinkStepAcross * pair, kLinkRowTop));
        connect(links_[pair], &QAbstractButton::clicked, this, [this, pair] { logic_.StereoLinkPressed(pair); });
    }
    const QRect lastLink = links_.back()->geometry();
    AddLabel(QStringLiteral("Stereo\nLink"),
             QRect(DialogUnits::X(kVtrackColumnLeft) - 4, lastLink.top(), DialogUnits::X(26), lastLink.height()), this,
             Qt::AlignHCenter);

    exit_ = new CPictureButton(QStringLiteral("EXIT"), this);
    exit_->move(Point(285, 245));
    connect(exit_, &QAbstractButton::clicked, this, &QDialog::reject);

    driveSelector_->setFocus();
}

void CZQWCDlg::CreateWindowMenu() {
    windowMenu_ = new QMenu(this);
    windowMenu_->addAction(QStringLiteral("Mi&nimize"), this, &QWidget::showMinimized);
    windowMenu_->addSeparator();
    windowMenu_->addAction(kBackUpEntryText, this, &CZQWCDlg::OnBackUpWholeCard);
    windowMenu_->addSeparator();
    windowMenu_->addAction(kAboutEntryText, this, &CZQWCDlg::ShowAboutBox);

    menuButton_ = new QToolButton(this);
    menuButton_->setIcon(ApplicationIcon());
    menuButton_->setToolTip(QStringLiteral("Window menu"));
    menuButton_->setAccessibleName(QStringLiteral("Window menu"));
    menuButton_->setAutoRaise(true);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setMenu(windowMenu_);
    menuButton_->setFocusPolicy(Qt::NoFocus);
    const QRect exitRect = exit_->geometry();
    menuButton_->setGeometry(QRect(DialogUnits::X(95), exitRect.top(), exitRect.height() + 8, exitRect.height()));
}

void CZQWCDlg::Open() {
    logic_.BeginOpening();
    driveSelector_->Fill(services_.listVolumes(), services_.settings.CardFolders());
    const QString lastDrive = services_.settings.LastDrive();
    const int entry = driveSelector_->FindRoot(lastDrive);
    if (entry >= 0) {
        driveSelector_->SelectEntry(entry);
        logic_.DriveChosen(lastDrive.toStdString());
    }
    logic_.FinishOpening();
}

void CZQWCDlg::OnDriveChosen(const QString& root) { logic_.DriveChosen(root.toStdString()); }

void CZQWCDlg::OnSongChosen(int index) {
    if (index < 0) {
        return;
    }
    logic_.SongChosen(static_cast<uint16_t>(songSelector_->itemData(index).toUInt()));
}

void CZQWCDlg::OnGo() {
    if (logic_.Mode() == EFunctionMode::Export) {
        RunExport();
    } else {
        RunImport();
    }
}

void CZQWCDlg::RunExport() { commands_.RunExport(); }

void CZQWCDlg::RunImport() { commands_.RunImport(); }

void CZQWCDlg::BringToFront() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

void CZQWCDlg::OpenCardFolder(const QString& folder) { driveSelector_->OpenFolder(folder); }

void CZQWCDlg::ShowAboutBox() {
    CAboutDlg about(this);
    about.exec();
}

void CZQWCDlg::OnBackUpWholeCard() {
    const ZQApp::CCardSession& session = logic_.Session();
    if (session.Songs() == nullptr) {
        // No card is open: there is nothing to back up.
        const ZQApp::CResult refused = ZQApp::CResult::Failure(ZQLib::ZQ::NotSeriesCard);
        services_.messages.ShowWarning(refused.message, session.Root());
        return;
    }
    const CCardBackupServices backup{services_.folderChooser, services_.messages, services_.backupSummary,
                                     services_.openUrl};
    RunCardBackup(this, QString::fromStdString(session.Root()), backup);
}

void CZQWCDlg::SaveCardFolders() {
    services_.settings.SetCardFolders(driveSelector_->CardFolders());
    services_.settings.Sync();
}

void CZQWCDlg::SavePreferences() {
    if (preferencesSaved_) {
        return;
    }
    preferencesSaved_ = true;
    services_.settings.SetLastDrive(QString::fromStdString(logic_.Session().Root()));
    services_.settings.Sync();
}

void CZQWCDlg::done(int result) {
    SavePreferences();
    QDialog::done(result);
}

QRect CZQWCDlg::LinkBarRect(int vtrack, int firstTrack) const {
    const QRect left = CellRect(vtrack, firstTrack);
    const QRect right = CellRect(vtrack, firstTrack + 1);
    return QRect(QPoint(left.right() + 1, left.center().y() - 2), QPoint(right.left() - 1, left.center().y() + 1));
}

void CZQWCDlg::PaintDecorations(QPainter& painter) {
    painter.setPen(kDecorationGrey);
    for (const QLabel* number : trackNumbers_) {
        const QRect image = number->geometry();
        for (int step = 0; step < kGrilleSteps; ++step) {
            for (int line = 0; line < 2; ++line) {
                const int y = image.top() + kGrilleFirstLine + kGrilleStep * step + line;
                painter.drawLine(image.left() + kGrilleInset, y, image.right() - kGrilleInset, y);
            }
        }
    }
    // A bar that is not drawn shows the frame beneath: that erases it.
    const std::array<QColor, 4> linked = {kDecorationGrey, Qt::black, Qt::black, Qt::white};
    for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
        for (int first = 0; first < kTrackCount; first += 2) {
            if (!logic_.Matrix().Cell(vtrack, first).paired) {
                continue;
            }
            const QRect bar = LinkBarRect(vtrack, first);
            for (int line = 0; line < 4; ++line) {
                painter.setPen(linked[line]);
                painter.drawLine(bar.left(), bar.top() + line, bar.right(), bar.top() + line);
            }
        }
    }
}

void CZQWCDlg::contextMenuEvent(QContextMenuEvent* event) { windowMenu_->exec(event->globalPos()); }

void CZQWCDlg::CellChanged(int cell) {
    if (matrix_.CellCount() > cell) {
        matrix_.Cell(cell)->Refresh();
    }
}

void CZQWCDlg::LinkBarChanged(int vtrack, int firstTrack) {
    if (decorations_ != nullptr) {
        decorations_->update(LinkBarRect(vtrack, firstTrack).adjusted(0, 0, 1, 1));
    }
}

void CZQWCDlg::LinkButtonChanged(int pair) {
    if (links_[pair] != nullptr) {
        links_[pair]->SetOn(logic_.Matrix().LinkOn(pair));
    }
}

void CZQWCDlg::SongListChanged() {
    if (songSelector_ == nullptr) {
        return;
    }
    const CMainDialogControls& controls = logic_.Controls();
    const QSignalBlocker blocker(songSelector_);
    songSelector_->setUpdatesEnabled(false);
    songSelector_->clear();
    for (const CSongEntry& entry : controls.songEntries) {
        songSelector_->addItem(QString::fromLatin1(entry.text.data(), static_cast<qsizetype>(entry.text.size())),
                               QVariant::fromValue(static_cast<uint>(entry.number)));
    }
    songSelector_->setCurrentIndex(
        controls.selectedSong ? songSelector_->findData(QVariant::fromValue(static_cast<uint>(*controls.selectedSong)))
                              : -1);
    songSelector_->setEnabled(controls.songSelectorEnabled);
    songSelector_->setToolTip(songSelector_->currentText());
    songSelector_->view()->setMinimumWidth(
        std::max(songSelector_->width(), songSelector_->view()->sizeHintForColumn(0) + kPopupMargin));
    songSelector_->setUpdatesEnabled(true);
    songSelector_->update();
}

void CZQWCDlg::ControlsChanged() {
    if (go_ == nullptr) {
        return;
    }
    const CMainDialogControls& controls = logic_.Controls();
    product_->setText(QString::fromLatin1(controls.product.data(), static_cast<qsizetype>(controls.product.size())));
    product_->setEnabled(controls.songInformationEnabled);
    dataType_->setText(QString::fromLatin1(controls.dataType.data(), static_cast<qsizetype>(controls.dataType.size())));
    dataType_->setEnabled(controls.songInformationEnabled);
    go_->setEnabled(controls.goEnabled);
    exportAll_->setEnabled(controls.exportAllEnabled);
    export_->SetChecked(logic_.Mode() == EFunctionMode::Export);
    import_->SetChecked(logic_.Mode() == EFunctionMode::Import);
    for (int pair = 0; pair < kStereoPairCount; ++pair) {
        links_[pair]->setEnabled(controls.linkEnabled[pair]);
        links_[pair]->SetOn(logic_.Matrix().LinkOn(pair));
    }
}

}  // namespace ZQWC
