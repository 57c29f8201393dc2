#include "UiTestSupport.h"

#include <QComboBox>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

#include "ui/DriveSelector.h"

namespace zquitest {

using namespace ZQWC;

DialogHarness::DialogHarness()
    : settings_(std::make_unique<CProgramSettings>(QString::fromStdString((dir_.path() / "zqwc.ini").string()))) {}

DialogHarness::~DialogHarness() = default;

QString DialogHarness::settingsFile() const { return QString::fromStdString((dir_.path() / "zqwc.ini").string()); }

QString DialogHarness::AddCard(const std::string& name, const CB::Card& card) {
    const std::string root = (dir_.path() / name).string();
    std::string error;
    EXPECT_TRUE(CB::Build(root, card, &error)) << error;
    volumes.push_back({root, "vfat", EVolumeKind::Removable});
    return QString::fromStdString(root);
}

QString DialogHarness::AddPlainFolder(const std::string& name) {
    const QString root = MakeFolder(name);
    volumes.push_back({root.toStdString(), "ext4", EVolumeKind::Fixed});
    return root;
}

QString DialogHarness::MakeFolder(const std::string& name) {
    const std::filesystem::path root = dir_.path() / name;
    std::filesystem::create_directories(root);
    return QString::fromStdString(root.string());
}

CMainDialogServices DialogHarness::Services() {
    const std::vector<CMountedVolume> listed = volumes;
    return CMainDialogServices{*settings_, messages, folderChooser, [listed] { return listed; }};
}

CZQWCDlg& DialogHarness::Open() {
    dialog_.reset();
    dialog_ = std::make_unique<CZQWCDlg>(Services());
    return *dialog_;
}

CZQWCDlg& DialogHarness::OpenShown() {
    Open();
    dialog_->show();
    dialog_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    return *dialog_;
}

void DialogHarness::ChooseDrive(const QString& root) {
    CDriveSelector* selector = dialog_->DriveSelector();
    const int index = selector->FindRoot(root);
    ASSERT_GE(index, 0) << root.toStdString() << " is not listed";
    selector->setCurrentIndex(index);
    Q_EMIT selector->activated(index);
}

void DialogHarness::ChooseOtherFolder() {
    CDriveSelector* selector = dialog_->DriveSelector();
    const int index = selector->count() - 1;
    ASSERT_EQ(selector->itemText(index), CDriveSelector::kOtherFolderText);
    selector->setCurrentIndex(index);
    Q_EMIT selector->activated(index);
}

void DialogHarness::ChooseSong(uint16_t number) {
    QComboBox* selector = dialog_->SongSelector();
    const int index = selector->findData(QVariant::fromValue(static_cast<uint>(number)));
    ASSERT_GE(index, 0) << "song " << number << " is not listed";
    selector->setCurrentIndex(index);
    Q_EMIT selector->activated(index);
}

void DialogHarness::Click(int row, int track) {
    CTrackButton* cell = dialog_->Matrix().Cell(row - 1, track - 1);
    QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
}

}  // namespace zquitest
