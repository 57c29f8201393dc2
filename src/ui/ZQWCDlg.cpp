/*
 * The program's main window. It lays out the selectors, the function buttons and the track matrix
 * on a fixed-size face in dialog units, and turns clicks, menu entries, keys and drags into calls
 * on logic_, which holds the card session and the matrix model. logic_ reports back through
 * CellChanged, LinkBarChanged, LinkButtonChanged, SongListChanged and ControlsChanged. Card
 * commands run through RunAlone, whose busy_ flag keeps other commands, drags, drops and card
 * checks out meanwhile. A folder watcher and a mount watcher detect a card that has gone.
 */
#include "ui/ZQWCDlg.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

#include "cardfs/ResultCode.h"
#include "ui/AboutDlg.h"
#include "ui/CardBackup.h"
#include "ui/DialogUnits.h"
#include "ui/DriveSelector.h"
#include "ui/FunctionButton.h"
#include "ui/ImageLibrary.h"
#include "ui/MountWatcher.h"
#include "ui/PictureButton.h"
#include "ui/ProgramSettings.h"
#include "ui/SongOverviewWindow.h"
#include "ui/StatusLine.h"
#include "ui/StereoLinkButton.h"
#include "ui/TrackButton.h"
#include "ui/logic/CardState.h"
#include "ui/logic/CellToolTip.h"
#include "ui/logic/ExportPlan.h"
#include "ui/logic/IMessageSink.h"
#include "ui/logic/WaveFileFilters.h"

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
// Grille lines are drawn in pixels from the number image's top: five steps of 3 with two lines
// each give offsets 18,19, 21,22, 24,25, 27,28 and 30,31.
constexpr int kGrilleFirstLine = 18;
constexpr int kGrilleSteps = 5;
constexpr int kGrilleStep = 3;

const QColor kDecorationGrey(136, 136, 136);

// Pixels added to the widest entry when the dropped list's width is set in SongListChanged.
constexpr int kPopupMargin = 24;

// The selectors are narrow for a song's number and name: their entries are set in the
// condensed cut of the dialog's font where there is one.
QFont SelectorFont(QFont font) {
    font.setStretch(QFont::SemiCondensed);
    return font;
}

// Example: vtrack 2, track 3 lies at (100 + 25·3, 30 + 20·2) = (175, 70) dialog units before Point
// turns them into pixels.
QPoint CellPosition(int vtrack, int track) {
    return Point(kCellLeft + kCellStepAcross * track, kCellTop + kCellStepDown * vtrack);
}

// The rectangle's size is the empty-cell image's size, and the number images and link bars are
// placed against it.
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
        // Mouse events pass through to whatever lies beneath, no background is filled so the
        // frames stay visible, and the layer never takes the focus.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // All painting goes to the function given at construction.
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

// The song selector: an entry too long for the closed selector ends in "…" there; the
// list that drops down is as wide as its longest entry.
class ElidingSongSelector : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The frame and arrow are drawn first with the full text; only then is currentText cut to
        // two pixels less than the edit field's width, so the label drawn on top fits.
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// The desktop's own key for a command where it has one, else the usual one on Linux
// desktops.
QKeySequence StandardKey(QKeySequence::StandardKey key, const QKeySequence& usual) {
    // The platform's list puts its preferred binding first; an empty list means it has none for
    // this command, and the fallback is used.
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    return bindings.isEmpty() ? usual : bindings.front();
}

QLabel* AddImage(const QImage& image, QPoint position, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(image));
    // The label takes the image's own size, so `position` is the image's top-left corner.
    label->setGeometry(QRect(position, image.size()));
    return label;
}

}  // namespace

const QString CZQWCDlg::kTitle = QStringLiteral("RO Duzodo Zivi Revuzorav");
const QString CZQWCDlg::kAboutEntryText = QStringLiteral("&About RO Duzodo Zivi Revuzorav...");
const QString CZQWCDlg::kBackUpEntryText = QStringLiteral("&Back Up Whole Card\u2026");

// Commander given to every cell by matrix_.Create: a cell's command reaches the logic as the
// cell's flat index.
void CZQWCDlg::CTrackButtonCommander::Command(CTrackButton& cell) { dialog_.logic_.CellToggled(cell.CellIndex()); }

// commands_ gets a callback that runs OnSongChosen on the selector's current entry, the same path
// that a user's choice of song takes.
CZQWCDlg::CZQWCDlg(CMainDialogServices services, QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      logic_(*this, services_.messages),
      matrix_(kVtrackCount, kTrackCount),
      commander_(*this),
      commands_(*this, logic_, services_, [this] { OnSongChosen(songSelector_->currentIndex()); }) {
    setWindowTitle(kTitle);
    // No close box: the dialog closes through EXIT, Escape or File > Quit.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowIcon(ApplicationIcon());
    setFont(DialogUnits::DialogFont(font()));
    // The controls keep their places on a face of the dialog's own size; the menu bar
    // and the status line come above and below it, and the window grows by them.
    face_ = new QWidget(this);
    face_->setFixedSize(DialogUnits::Size(330, 265));
    menuBar_ = new QMenuBar(this);
    statusLine_ = new CStatusLine(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(face_);
    layout->addWidget(statusLine_);
    // SetFixedSize fixes the window at the layout's size hint, which is the face plus the menu bar
    // and the status line, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(statusLine_, &CStatusLine::FolderActivated, this,
            [this](const QString& folder) { services_.openFolder(folder); });
    // Messages from commands go through ShowStatus, which also refreshes the card state shown on
    // the line.
    commands_.SetReporter([this](const CStatusMessage& message) { ShowStatus(message); });
    setAcceptDrops(true);

    CreateControls();
    // CreateControls must run first: the window menu's button is placed against exit_'s geometry.
    CreateWindowMenu();
    CreateMenus();
    cardWatcher_ = new QFileSystemWatcher(this);
    connect(cardWatcher_, &QFileSystemWatcher::directoryChanged, this, &CZQWCDlg::CheckCardStillThere);
    mountWatcher_ = new CMountWatcher(this);
    connect(mountWatcher_, &CMountWatcher::MountsChanged, this, [this] {
        RefreshVolumes();
        CheckCardStillThere();
    });
    // Open runs once the selectors, menus and watchers exist; it fills the drive selector and may
    // choose the last drive used, and UpdateActions needs the actions made in CreateMenus.
    Open();
    UpdateActions();
    UpdateCardState();
    // Activating the layout now sizes the window before it is first shown.
    layout->activate();
}

// done() saves as well; SavePreferences' flag makes the save here a no-op after that.
CZQWCDlg::~CZQWCDlg() { SavePreferences(); }

void CZQWCDlg::CreateControls() {
    // Frames first, so that they lie under the controls they hold.
    auto* songSelect = new QGroupBox(QStringLiteral("Song Select"), face_);
    songSelect->setGeometry(Rect(5, 5, 85, 80));
    auto* songInformation = new QGroupBox(QStringLiteral("Song Information"), face_);
    songInformation->setGeometry(Rect(5, 95, 85, 50));
    auto* functionSelect = new QGroupBox(QStringLiteral("Function Select"), face_);
    functionSelect->setGeometry(Rect(5, 155, 85, 85));
    auto* trackSelect = new QGroupBox(QStringLiteral("Track Select"), face_);
    trackSelect->setGeometry(Rect(95, 5, 230, 235));
    // Made after the frames and before every control, so the order of siblings stacks it above the
    // frames and below the controls.
    decorations_ = new DecorationLayer([this](QPainter& painter) { PaintDecorations(painter); }, face_);
    decorations_->setGeometry(face_->rect());

    AddLabel(QStringLiteral("Drive"), Rect(10, 19, 75, 10), face_);
    driveSelector_ = new CDriveSelector(services_.folderChooser, face_);
    driveSelector_->setFont(SelectorFont(font()));
    // Width follows the dialog-unit grid (75 units), while the height is the selector's own size
    // hint.
    driveSelector_->setGeometry(QRect(Point(10, 30), QSize(DialogUnits::X(75), driveSelector_->sizeHint().height())));
    connect(driveSelector_, &CDriveSelector::DriveChosen, this, &CZQWCDlg::OnDriveChosen);
    connect(driveSelector_, &CDriveSelector::CardFoldersChanged, this, &CZQWCDlg::SaveCardFolders);

    AddLabel(QStringLiteral("Song"), Rect(10, 49, 75, 10), face_);
    songSelector_ = new ElidingSongSelector(face_);
    songSelector_->setFont(SelectorFont(font()));
    songSelector_->setGeometry(QRect(Point(10, 60), QSize(DialogUnits::X(75), songSelector_->sizeHint().height())));
    // activated fires only on a user's choice, so filling the list in code does not load a song.
    connect(songSelector_, &QComboBox::activated, this, &CZQWCDlg::OnSongChosen);

    AddLabel(QStringLiteral("Product"), Rect(10, 109, 40, 10), face_);
    product_ = new QLineEdit(face_);
    product_->setReadOnly(true);
    product_->setFocusPolicy(Qt::NoFocus);  // read-only: Tab passes it by
    product_->setGeometry(Rect(10, 120, 35, 14));
    AddLabel(QStringLiteral("Data Type"), Rect(50, 109, 40, 10), face_);
    dataType_ = new QLineEdit(face_);
    dataType_->setReadOnly(true);
    dataType_->setFocusPolicy(Qt::NoFocus);
    dataType_->setGeometry(Rect(50, 120, 35, 14));

    export_ = new CFunctionButton(0, true, face_);
    export_->move(Point(10, 170));
    import_ = new CFunctionButton(1, false, face_);
    import_->move(Point(50, 170));
    // Captions lie 3 pixels under the buttons and span each button's width, so they stay centred
    // under it.
    const int captionTop = export_->geometry().bottom() + 3;
    AddLabel(QStringLiteral("Export"), QRect(export_->x(), captionTop, export_->width(), DialogUnits::Y(9)), face_,
             Qt::AlignHCenter);
    AddLabel(QStringLiteral("Import"), QRect(import_->x(), captionTop, import_->width(), DialogUnits::Y(9)), face_,
             Qt::AlignHCenter);
    export_->setToolTip(QStringLiteral("Export: write recorded cells to wave files"));
    import_->setToolTip(QStringLiteral("Import: write a sound file into a cell or a stereo pair"));
    connect(export_, &QAbstractButton::clicked, this, [this] { logic_.ExportPressed(); });
    connect(import_, &QAbstractButton::clicked, this, [this] { logic_.ImportPressed(); });

    exportAll_ = new CPictureButton(QStringLiteral("EXPORT_ALL"), face_);
    exportAll_->move(Point(10, 215));
    exportAll_->setToolTip(QStringLiteral("Select every recorded cell"));
    connect(exportAll_, &QAbstractButton::clicked, this, [this] { logic_.ExportAllPressed(); });
    go_ = new CPictureButton(QStringLiteral("GO"), face_);
    go_->move(Point(10, 245));
    // GO starts disabled; ControlsChanged sets it from controls.goEnabled.
    go_->setEnabled(false);
    connect(go_, &QAbstractButton::clicked, this, &CZQWCDlg::OnGo);

    AddLabel(QStringLiteral("V-Track"),
             QRect(Point(kVtrackColumnLeft - 4, 19), QSize(DialogUnits::X(26), DialogUnits::Y(10))), face_,
             Qt::AlignHCenter);
    matrix_.Create(face_, logic_.Matrix(), &commander_, nullptr, CellPosition);
    for (int track = 0; track < kTrackCount; ++track) {
        const QRect column = CellRect(0, track);
        const QImage& image = LoadImage(ImageTrackNumber1 + track);
        // Each number is centred on its column: an image 20 pixels wide over a column centred at x
        // = 110 starts at 110 − 10 + 1 = 101.
        trackNumbers_[track] =
            AddImage(image, QPoint(column.center().x() - image.width() / 2 + 1, DialogUnits::Y(kNumberRowTop)), face_);
    }
    for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
        const QRect row = CellRect(vtrack, 0);
        const QImage& image = LoadImage(ImageVtrackNumber1 + vtrack);
        // The V-track numbers are centred on their rows in the same way, in a column at
        // kVtrackColumnLeft.
        AddImage(image, QPoint(DialogUnits::X(kVtrackColumnLeft), row.center().y() - image.height() / 2 + 1), face_);
    }
    for (int pair = 0; pair < kStereoPairCount; ++pair) {
        links_[pair] = new CStereoLinkButton(FirstTrackOfPair(pair), face_);
        links_[pair]->move(Point(kCellLeft + kLinkStepAcross * pair, kLinkRowTop));
        // The tooltip adds 1 and 2 to the pair's first track, so a first track of 2 reads "tracks
        // 3 and 4".
        links_[pair]->setToolTip(QStringLiteral("Link tracks %1 and %2 as a stereo pair")
                                     .arg(FirstTrackOfPair(pair) + 1)
                                     .arg(FirstTrackOfPair(pair) + 2));
        connect(links_[pair], &QAbstractButton::clicked, this, [this, pair] { logic_.StereoLinkPressed(pair); });
    }
    // The Stereo Link caption takes the last link button's top and height, so it lines up with
    // that row.
    const QRect lastLink = links_.back()->geometry();
    AddLabel(QStringLiteral("Stereo\nLink"),
             QRect(DialogUnits::X(kVtrackColumnLeft) - 4, lastLink.top(), DialogUnits::X(26), lastLink.height()), face_,
             Qt::AlignHCenter);

    exit_ = new CPictureButton(QStringLiteral("EXIT"), face_);
    exit_->move(Point(285, 245));
    exit_->setToolTip(QStringLiteral("Close the program"));
    // EXIT rejects the dialog, which goes through done() and so still saves the preferences.
    connect(exit_, &QAbstractButton::clicked, this, &QDialog::reject);

    for (int cell = 0; cell < matrix_.CellCount(); ++cell) {
        // The dialog filters every cell's mouse events so that FilterCellMouse can hold back a
        // click on a selected cell until it knows whether a drag follows.
        matrix_.Cell(cell)->installEventFilter(this);
    }

    driveSelector_->setFocus();
}

void CZQWCDlg::CreateWindowMenu() {
    windowMenu_ = new QMenu(this);
    windowMenu_->addAction(QStringLiteral("Mi&nimize"), this, &QWidget::showMinimized);
    windowMenu_->addSeparator();
    windowMenu_->addAction(kAboutEntryText, this, &CZQWCDlg::ShowAboutBox);

    menuButton_ = new QToolButton(face_);
    menuButton_->setIcon(ApplicationIcon());
    menuButton_->setToolTip(QStringLiteral("Window menu"));
    menuButton_->setAccessibleName(QStringLiteral("Window menu"));
    menuButton_->setAutoRaise(true);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setMenu(windowMenu_);
    menuButton_->setFocusPolicy(Qt::NoFocus);
    const QRect exitRect = exit_->geometry();
    // Level with EXIT at x = 95 dialog units, as tall as EXIT and 8 pixels wider than tall.
    menuButton_->setGeometry(QRect(DialogUnits::X(95), exitRect.top(), exitRect.height() + 8, exitRect.height()));
}

void CZQWCDlg::OnSongOverview() {
    // The overview window is made on first use and kept; overviewLoads_ = UINT64_MAX makes the
    // next ShowSongInOverview treat the song as not yet shown and fill the window.
    if (overview_ == nullptr) {
        overview_ = new CSongOverviewWindow([this](int pair) { return logic_.Matrix().LinkOn(pair); },
                                            services_.audioOutputProblem, this);
        connect(overview_, &CSongOverviewWindow::CellChosen, this, [this](int cell) {
            // A cell chosen in the overview is ignored while a command runs.
            if (!busy_) {
                logic_.SelectCell(cell);
            }
        });
        overviewLoads_ = UINT64_MAX;
    }
    ShowSongInOverview();
    overview_->show();
    overview_->raise();
    overview_->activateWindow();
}

void CZQWCDlg::ShowSongInOverview() {
    // An unchanged load count means the song shown is the same, so nothing is redone; otherwise
    // cell tooltips are refreshed even when no overview window exists.
    if (logic_.Loads() == overviewLoads_) {
        return;
    }
    overviewLoads_ = logic_.Loads();
    const ZQLib::ZQ::CSong* song = logic_.Session().Song();
    for (int cell = 0; cell < matrix_.CellCount(); ++cell) {
        UpdateCellToolTip(cell);
    }
    if (overview_ == nullptr) {
        return;
    }
    if (song == nullptr) {
        // With no song, the overview is cleared: empty texts and no song number.
        overview_->ShowSong(QString(), std::nullopt, QString());
        return;
    }
    overview_->ShowSong(QString::fromStdString(logic_.Session().Root()), song->info.number,
                        songSelector_->currentText());
}

void CZQWCDlg::UpdateCellToolTip(int cell) {
    // An index past the created cells, as before Create or with an empty matrix, changes nothing.
    if (cell < matrix_.CellCount()) {
        matrix_.Cell(cell)->setToolTip(
            QString::fromStdString(CellToolTip(logic_.Session().Song(), ZQApp::CCell::FromIndex(cell))));
    }
}

void CZQWCDlg::Open() {
    // BeginOpening and FinishOpening bracket the start-up choice; the last drive is chosen only
    // when the selector still lists it.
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

void CZQWCDlg::OnDriveChosen(const QString& root) {
    // What the line said was about the card shown before.
    statusLine_->ClearMessage();
    logic_.DriveChosen(root.toStdString());
    // Only a card that was actually shown joins the recent list, and the settings are written at
    // once.
    if (logic_.CardShown()) {
        services_.settings.NoteRecentCard(root);
        services_.settings.Sync();
    }
}

void CZQWCDlg::OnSongChosen(int index) {
    // A negative index means no entry; the song number comes from the entry's data, not from its
    // position.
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

// A second call while busy_ is set does nothing; actions are updated before and after, so menus
// match the state. A card check that arrived during the command runs afterwards, and std::exchange
// reads and clears its flag in one step.
void CZQWCDlg::RunAlone(const std::function<void()>& command) {
    if (busy_) {
        return;
    }
    busy_ = true;
    UpdateActions();
    command();
    busy_ = false;
    UpdateActions();
    if (std::exchange(cardCheckWaiting_, false)) {
        CheckCardStillThere();
    }
}

void CZQWCDlg::RunExport() {
    RunAlone([this] { commands_.RunExport(); });
}

void CZQWCDlg::RunImport() {
    RunAlone([this] { commands_.RunImport(); });
}

void CZQWCDlg::RunImportOf(const QString& file) {
    RunAlone([this, &file] { commands_.RunImport(file); });
}

void CZQWCDlg::BringToFront() {
    if (isMinimized()) {
        showNormal();
    }
    // A minimized window is restored first; raise and activateWindow then bring it above other
    // windows.
    show();
    raise();
    activateWindow();
}

void CZQWCDlg::OpenCardFolder(const QString& folder) {
    // Because this runs under RunAlone, a folder request that arrives during a command is dropped.
    RunAlone([this, &folder] { driveSelector_->OpenFolder(folder); });
}

void CZQWCDlg::ShowAboutBox() {
    CAboutDlg about(this);
    about.exec();
}

void CZQWCDlg::OnBackUpWholeCard() {
    RunAlone([this] {
        const ZQApp::CCardSession& session = logic_.Session();
        if (session.Songs() == nullptr) {
            // No card is open: there is nothing to back up.
            const ZQApp::CResult refused = ZQApp::CResult::Failure(ZQLib::ZQ::NotSeriesCard);
            services_.messages.ShowWarning(refused.message, session.Root());
            return;
        }
        const CCardBackupServices backup{services_.settings, services_.folderChooser, services_.messages,
                                         services_.backupSummary, services_.openFolder};
        RunCardBackup(this, QString::fromStdString(session.Root()), backup);
    });
}

void CZQWCDlg::SaveCardFolders() {
    services_.settings.SetCardFolders(driveSelector_->CardFolders());
    services_.settings.Sync();
}

void CZQWCDlg::SavePreferences() {
    if (preferencesSaved_) {
        return;
    }
    // The flag is set before the write, so a later call, as from the destructor after done(),
    // writes nothing.
    preferencesSaved_ = true;
    services_.settings.SetLastDrive(QString::fromStdString(logic_.Session().Root()));
    services_.settings.Sync();
}

// EXIT, Escape and Quit all end here, so the last drive is stored while the session still has its
// root.
void CZQWCDlg::done(int result) {
    SavePreferences();
    QDialog::done(result);
}

QRect CZQWCDlg::LinkBarRect(int vtrack, int firstTrack) const {
    const QRect left = CellRect(vtrack, firstTrack);
    const QRect right = CellRect(vtrack, firstTrack + 1);
    // The bar fills the gap between two neighbouring cells, four pixels high around the left
    // cell's centre: with left.right() = 120, right.left() = 126 and centre y = 50 it covers x
    // 121..125 and y 48..51.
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
        // Pairs begin at even tracks; a bar is drawn only where the pair's first cell is marked
        // paired.
        for (int first = 0; first < kTrackCount; first += 2) {
            if (!logic_.Matrix().Cell(vtrack, first).paired) {
                continue;
            }
            const QRect bar = LinkBarRect(vtrack, first);
            // One row per colour in `linked`, from the bar's top down.
            for (int line = 0; line < 4; ++line) {
                painter.setPen(linked[line]);
                painter.drawLine(bar.left(), bar.top() + line, bar.right(), bar.top() + line);
            }
        }
    }
}

// A right click on the dialog opens the same window menu as the menu button.
void CZQWCDlg::contextMenuEvent(QContextMenuEvent* event) { windowMenu_->exec(event->globalPos()); }

void CZQWCDlg::CellChanged(int cell) {
    // An index past the created cells only updates the overview.
    if (matrix_.CellCount() > cell) {
        matrix_.Cell(cell)->Refresh();
    }
    ShowSongInOverview();
}

void CZQWCDlg::LinkBarChanged(int vtrack, int firstTrack) {
    if (decorations_ != nullptr) {
        // Only the bar's area is repainted, grown by one pixel right and down.
        decorations_->update(LinkBarRect(vtrack, firstTrack).adjusted(0, 0, 1, 1));
    }
}

void CZQWCDlg::LinkButtonChanged(int pair) {
    if (links_[pair] != nullptr) {
        links_[pair]->SetOn(logic_.Matrix().LinkOn(pair));
    }
}

void CZQWCDlg::SongListChanged() {
    // Calls that come before CreateControls has made the selector do nothing.
    if (songSelector_ == nullptr) {
        return;
    }
    const CMainDialogControls& controls = logic_.Controls();
    // Signals are blocked while the list is rebuilt, so clearing and reselecting do not reach the
    // dialog's slots.
    const QSignalBlocker blocker(songSelector_);
    songSelector_->setUpdatesEnabled(false);
    songSelector_->clear();
    for (const CSongEntry& entry : controls.songEntries) {
        // Entry texts are read as Latin-1, one character per byte.
        const QString text = QString::fromLatin1(entry.text.data(), static_cast<qsizetype>(entry.text.size()));
        songSelector_->addItem(text, QVariant::fromValue(static_cast<uint>(entry.number)));
        songSelector_->setItemData(songSelector_->count() - 1, text, Qt::ToolTipRole);
    }
    // The selected song is found by its number in the item data; no selection, or a number not
    // listed, leaves the selector at −1.
    songSelector_->setCurrentIndex(
        controls.selectedSong ? songSelector_->findData(QVariant::fromValue(static_cast<uint>(*controls.selectedSong)))
                              : -1);
    songSelector_->setEnabled(controls.songSelectorEnabled);
    songSelector_->setToolTip(songSelector_->currentText());
    // The dropped list is at least as wide as the selector, and as wide as the longest entry plus
    // kPopupMargin.
    songSelector_->view()->setMinimumWidth(
        std::max(songSelector_->width(), songSelector_->view()->sizeHintForColumn(0) + kPopupMargin));
    songSelector_->setUpdatesEnabled(true);
    songSelector_->update();
    // The card just listed becomes the one watched and reported on the status line.
    WatchCard();
    UpdateCardState();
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
    ShowSongInOverview();
    if (overview_ != nullptr) {
        overview_->LinksChanged();
    }
    exportAll_->setEnabled(controls.exportAllEnabled);
    export_->SetChecked(logic_.Mode() == EFunctionMode::Export);
    import_->SetChecked(logic_.Mode() == EFunctionMode::Import);
    for (int pair = 0; pair < kStereoPairCount; ++pair) {
        links_[pair]->setEnabled(controls.linkEnabled[pair]);
        links_[pair]->SetOn(logic_.Matrix().LinkOn(pair));
    }
    go_->setToolTip(logic_.Mode() == EFunctionMode::Export
                        ? QStringLiteral("Export the selected cells to wave files (Enter)")
                        : QStringLiteral("Import a sound file into the selected cell or pair (Enter)"));
    UpdateActions();
}

void CZQWCDlg::CreateMenus() {
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    // Choosing another folder runs under RunAlone, like the other card commands.
    openCardFolder_ = file->addAction(QStringLiteral("&Open Card Folder\u2026"), this,
                                      [this] { RunAlone([this] { driveSelector_->ChooseOtherFolder(); }); });
    openCardFolder_->setShortcut(StandardKey(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    recentMenu_ = file->addMenu(QStringLiteral("Open &Recent"));
    // The menu is rebuilt each time it opens, so cards added or cleared since then show up.
    connect(recentMenu_, &QMenu::aboutToShow, this, &CZQWCDlg::FillRecentMenu);
    FillRecentMenu();
    file->addSeparator();
    exportSelected_ = file->addAction(QStringLiteral("&Export Selected\u2026"), this, &CZQWCDlg::RunExport);
    exportSelected_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    importFile_ = file->addAction(QStringLiteral("&Import\u2026"), this, [this] { RunImport(); });
    importFile_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    file->addSeparator();
    backUpCard_ = file->addAction(kBackUpEntryText, this, &CZQWCDlg::OnBackUpWholeCard);
    file->addSeparator();
    quit_ = file->addAction(QStringLiteral("&Quit"), this, &QDialog::reject);
    quit_->setShortcut(StandardKey(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    // QuitRole lets a platform menu bar move the entry to where it places quit entries.
    quit_->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar_->addMenu(QStringLiteral("&Edit"));
    selectAllRecorded_ = edit->addAction(QStringLiteral("Select &All Recorded"), this, [this] {
        // Only export mode selects every recorded cell; UpdateActions also disables the entry in
        // import mode.
        if (logic_.Mode() == EFunctionMode::Export) {
            logic_.ExportAllPressed();
        }
    });
    selectAllRecorded_->setShortcut(StandardKey(QKeySequence::SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)));
    clearSelection_ =
        edit->addAction(QStringLiteral("&Clear Selection"), this, [this] { logic_.ClearSelectionPressed(); });
    clearSelection_->setShortcut(StandardKey(QKeySequence::Deselect, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)));
    edit->addSeparator();
    bestEncoder_ = edit->addAction(QStringLiteral("Import With &Best Encoder"));
    bestEncoder_->setCheckable(true);
    bestEncoder_->setChecked(services_.settings.ImportQuality() == ZQLib::ZQ::EEncoderQuality::Best);
    bestEncoder_->setToolTip(
        QStringLiteral("Search each block for the encoding closest to the sound: better imports, "
                       "a few times slower"));
    // The choice is stored and written at once, so it is kept for later runs.
    connect(bestEncoder_, &QAction::toggled, this, [this](bool best) {
        services_.settings.SetImportQuality(best ? ZQLib::ZQ::EEncoderQuality::Best
                                                 : ZQLib::ZQ::EEncoderQuality::Standard);
        services_.settings.Sync();
    });

    QMenu* view = menuBar_->addMenu(QStringLiteral("&View"));
    songOverview_ = view->addAction(QStringLiteral("Song &Overview"), this, &CZQWCDlg::OnSongOverview);
    songOverview_->setToolTip(QStringLiteral("The song's cells along its time, to look at and listen to"));

    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    about_ = help->addAction(QStringLiteral("&About RO Duzodo Zivi Revuzorav"), this, &CZQWCDlg::ShowAboutBox);
    about_->setMenuRole(QAction::AboutRole);
}

void CZQWCDlg::FillRecentMenu() {
    recentMenu_->clear();
    const QStringList recent = services_.settings.RecentCards();
    for (const QString& root : recent) {
        // `root` is captured by value, since the list it comes from goes away when this call
        // returns.
        QAction* entry = recentMenu_->addAction(root, this, [this, root] { OpenCardFolder(root); });
        // A card that is not in its place now cannot be opened from here.
        entry->setEnabled(QFileInfo(root).isDir());
    }
    if (!recent.isEmpty()) {
        recentMenu_->addSeparator();
    }
    QAction* clear = recentMenu_->addAction(QStringLiteral("&Clear Menu"), this, [this] {
        services_.settings.ClearRecentCards();
        services_.settings.Sync();
    });
    clear->setEnabled(!recent.isEmpty());
}

void CZQWCDlg::UpdateActions() {
    // Calls before CreateMenus has made the actions do nothing.
    if (exportSelected_ == nullptr) {
        return;
    }
    // While a command runs, none of these may start: a desktop's own menu bar reaches
    // them even in a disabled window.
    const bool free = !busy_;
    const bool go = logic_.Controls().goEnabled;
    const bool exporting = logic_.Mode() == EFunctionMode::Export;
    openCardFolder_->setEnabled(free);
    recentMenu_->menuAction()->setEnabled(free);
    // Export Selected needs no command running, GO enabled and export mode; Import needs the same,
    // but in import mode.
    exportSelected_->setEnabled(free && go && exporting);
    importFile_->setEnabled(free && go && !exporting);
    backUpCard_->setEnabled(free);
    selectAllRecorded_->setEnabled(free && exporting && logic_.SongLoaded());
    clearSelection_->setEnabled(free && logic_.Matrix().Selection().Count() != 0);
}

void CZQWCDlg::UpdateCardState() {
    if (statusLine_ == nullptr) {
        return;
    }
    // With no card shown, an empty place is passed, so the line describes no card.
    const CCardState state = ReadCardState(logic_.Session(), logic_.CardShown() ? logic_.LastCard() : CCardPlace{});
    statusLine_->SetCardState(QString::fromStdString(CardStateText(state.open, state.writeProtected, state.freeBytes)));
}

void CZQWCDlg::WatchCard() {
    if (cardWatcher_ == nullptr) {
        return;
    }
    const QStringList watched = cardWatcher_->directories();
    QStringList wanted;
    if (logic_.CardShown()) {
        wanted << QString::fromStdString(logic_.LastCard().root)
               << QString::fromStdString(logic_.LastCard().dataDirectory);
    }
    // The watcher is touched only when the card shown changes; both its root and its data
    // directory are watched.
    if (watched == wanted) {
        return;
    }
    if (!watched.isEmpty()) {
        cardWatcher_->removePaths(watched);
    }
    if (!wanted.isEmpty()) {
        cardWatcher_->addPaths(wanted);
    }
}

void CZQWCDlg::ShowStatus(const CStatusMessage& message) {
    statusLine_->ShowMessage(message);
    UpdateCardState();
}

void CZQWCDlg::RefreshVolumes() {
    const QString chosen = driveSelector_->ChosenRoot();
    // The chosen root is found again after the refill; signals are blocked so the refill does not
    // report a drive choice.
    const QSignalBlocker blocker(driveSelector_);
    driveSelector_->Fill(services_.listVolumes(), services_.settings.CardFolders());
    driveSelector_->SelectEntry(driveSelector_->FindRoot(chosen));
}

void CZQWCDlg::CheckCardStillThere() {
    if (busy_) {
        // The command still uses the song shown: it is let go once the command is over.
        cardCheckWaiting_ = true;
        return;
    }
    ZQLib::CResultDetail why;
    // Nothing happens when no card is shown or it is still in place; otherwise `why` carries the
    // reason shown on the status line.
    if (!logic_.CardShown() || CardStillThere(logic_.LastCard(), why)) {
        return;
    }
    logic_.CardGone();
    // The song let go is no longer shown anywhere: not in the overview, nor in the cells' tips.
    overviewLoads_ = UINT64_MAX;
    ShowSongInOverview();
    RefreshVolumes();
    ShowStatus({std::string(kCardGoneMessage) + ": " + why.Text(), {}, {}});
}

int CZQWCDlg::CellAt(const QPoint& position) const {
    for (int cell = 0; cell < matrix_.CellCount(); ++cell) {
        const CTrackButton* button = matrix_.Cell(cell);
        // Each cell's rectangle is mapped into the dialog's coordinates, the same ones drag
        // positions use; the first cell containing the point wins, and −1 means none.
        if (QRect(button->mapTo(this, QPoint(0, 0)), button->size()).contains(position)) {
            return cell;
        }
    }
    return -1;
}

void CZQWCDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter or keypad Enter with no other modifier clicks GO when it is enabled; the key is
    // accepted either way, so QDialog's default-button handling never sees it.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (go_->isEnabled()) {
            go_->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString CZQWCDlg::DraggedFile(const QMimeData* data) {
    // Only a single local URL naming a regular file is taken; anything else gives an empty string,
    // which callers treat as no file.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) {
        return {};
    }
    const QString path = data->urls().front().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

void CZQWCDlg::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is taken on entry only when an import could run now: no command running, import
    // mode and a song loaded.
    if (!busy_ && logic_.Mode() == EFunctionMode::Import && logic_.SongLoaded() &&
        !DraggedFile(event->mimeData()).isEmpty()) {
        // A copy, whatever the source offers: the file stays where it is.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void CZQWCDlg::dragMoveEvent(QDragMoveEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    // Per position, only an enabled cell in import mode accepts; passing its rectangle lets the
    // toolkit reuse the answer while the pointer stays inside that cell.
    if (busy_ || cell < 0 || !matrix_.Cell(cell)->isEnabled() || logic_.Mode() != EFunctionMode::Import) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    const CTrackButton* button = matrix_.Cell(cell);
    event->accept(QRect(button->mapTo(this, QPoint(0, 0)), button->size()));
}

void CZQWCDlg::dropEvent(QDropEvent* event) {
    const QString file = DraggedFile(event->mimeData());
    const int cell = CellAt(event->position().toPoint());
    // ChooseImportTarget makes the cell under the drop the import's target; when it refuses, the
    // drop is ignored.
    if (busy_ || file.isEmpty() || cell < 0 || !logic_.ChooseImportTarget(cell)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The import runs once the drop is over: the file manager is not kept waiting.
    QMetaObject::invokeMethod(
        this, [this, file] { RunImportOf(file); }, Qt::QueuedConnection);
}

bool CZQWCDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only the cells have this filter installed; qobject_cast picks them out.
    if (auto* cell = qobject_cast<CTrackButton*>(watched)) {
        return FilterCellMouse(*cell, event);
    }
    return QDialog::eventFilter(watched, event);
}

bool CZQWCDlg::FilterCellMouse(CTrackButton& cell, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The press passes through unchanged when it is the replayed one, not the left button, not
        // in export mode, or on an unselected cell.
        if (replayingPress_ || mouse->button() != Qt::LeftButton || logic_.Mode() != EFunctionMode::Export ||
            !cell.selected()) {
            return false;
        }
        // A selected cell may be the start of a drag: its click waits for the release.
        pressedCell_ = &cell;
        // Kept in the cell's own coordinates, the same ones as later move events.
        pressPosition_ = mouse->position().toPoint();
        cell.setFocus(Qt::MouseFocusReason);
        return true;
    }
    case QEvent::MouseMove: {
        if (pressedCell_ != &cell) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A move of at least startDragDistance (Manhattan length) from the press starts dragging
        // the selection out; smaller moves are swallowed.
        if ((mouse->position().toPoint() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
            pressedCell_ = nullptr;
            DragSelectionOut();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (pressedCell_ != &cell) {
            return false;
        }
        pressedCell_ = nullptr;
        // No drag after all: the press was a click.
        replayingPress_ = true;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pressPosition_), cell.mapToGlobal(QPointF(pressPosition_)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&cell, &press);
        replayingPress_ = false;
        return false;
    }
    default:
        return false;
    }
}

void CZQWCDlg::DragSelectionOut() {
    const ZQLib::ZQ::CSong* song = logic_.Session().Song();
    // With no song or nothing selected, there is nothing to drag.
    if (song == nullptr || logic_.Matrix().Selection().Count() == 0) {
        return;
    }
    // Each drag gets its own folder; QTemporaryDir fills in the XXXXXX so names do not clash.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zqwc-drag-XXXXXX"));
    if (!folder->isValid()) {
        services_.messages.ShowWarning(ZQLib::ZQ::GetResultMessage(ZQLib::ZQ::WaveWriteError),
                                       QDir::tempPath().toStdString() + ": " + folder->errorString().toStdString());
        return;
    }
    // The type the save dialog was left at.
    const int filter = SaveFilterIndex(services_.settings.FileDialogPreferences().filter);
    // Any type other than AIFF is written as RIFF WAVE.
    const auto type = FilterEntry(filter).waveType == static_cast<int>(ZQLib::ZQ::EWaveFileType::Aiff)
                          ? ZQLib::ZQ::EWaveFileType::Aiff
                          : ZQLib::ZQ::EWaveFileType::Riff;
    const std::string baseName = DragOutFileName(song->info.NameText(), song->info.number, DefaultExtension(filter));
    std::vector<std::string> files;
    // `files` stays empty when RunAlone refuses because a command already runs, or when the export
    // writes nothing; either way no drag starts.
    RunAlone([&] { files = commands_.ExportForDrag(folder->path().toStdString(), baseName, type); });
    if (files.empty()) {
        return;
    }
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& path : files) {
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    }
    data->setUrls(urls);
    // The folder stays until the program ends: a file manager may copy from it after the
    // drop, whenever it likes.
    dragFolders_.push_back(std::move(folder));
    services_.dragFiles(this, data);
}

}  // namespace ZQWC
