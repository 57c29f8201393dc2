// The program's own images: their sizes, that every visual state has its own look,
// and that each button shows the image of its state.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "ui/FunctionButton.h"
#include "ui/ImageLibrary.h"
#include "ui/PictureButton.h"
#include "ui/StereoLinkButton.h"
#include "ui/TrackButton.h"

using namespace ZQWC;

namespace {

// Pairs an image id with the pixel size it must have.
struct ImageSize {
    int id;
    QSize size;
};

TEST(ImageLibrary, EveryImageHasItsSize) {
    // The list is built in groups of ids that share a size. Each id is then loaded and compared,
    // with the id printed on failure.
    std::vector<ImageSize> sizes = {{ImageApplicationIcon, {32, 32}}};
    for (int id :
         {ImageCellEmpty, ImageCellEmptySelected, ImageCellRecorded, ImageCellRecordedSelected, ImageCellDisabled}) {
        sizes.push_back({id, {35, 28}});
    }
    for (int id : {ImageLinkOff, ImageLinkOn, ImageLinkDisabled})
        sizes.push_back({id, {79, 25}});
    for (int id : {ImageExportChecked, ImageExportUnchecked, ImageImportChecked, ImageImportUnchecked}) {
        sizes.push_back({id, {61, 45}});
    }
    // A plain numeric range of ids, in which two ids are one pixel taller than the rest.
    for (int id = 141; id <= 156; ++id)
        sizes.push_back({id, {31, id == 154 || id == 155 ? 18 : 17}});
    for (const ImageSize& expected : sizes) {
        EXPECT_EQ(LoadImage(expected.id).size(), expected.size) << expected.id;
    }
    // Picture images are named by a caption plus a state letter, and all twelve must be 61 by 25.
    for (const char* caption : {"GO", "EXIT", "EXPORT_ALL"}) {
        for (const char* state : {"U", "D", "F", "X"}) {
            EXPECT_EQ(LoadPictureImage(QString(caption) + state).size(), QSize(61, 25)) << caption << state;
        }
    }
    // Id 130, an unknown state letter and an empty name each give a null image.
    EXPECT_TRUE(LoadImage(130).isNull());
    EXPECT_TRUE(LoadPictureImage("GOZ").isNull());
    EXPECT_TRUE(LoadPictureImage("").isNull());
    EXPECT_FALSE(ApplicationIcon().isNull());
}

// Images that stand for different states must not look alike.
void ExpectAllDifferent(const std::vector<QImage>& images, const char* what) {
    // Compares every pair once: n images make n(n-1)/2 checks, which is 6 for four images.
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j) {
            EXPECT_NE(images[i], images[j]) << what << " " << i << " and " << j;
        }
    }
}

TEST(ImageLibrary, EveryStateLooksDifferent) {
    ExpectAllDifferent({LoadImage(ImageCellEmpty), LoadImage(ImageCellEmptySelected), LoadImage(ImageCellRecorded),
                        LoadImage(ImageCellRecordedSelected), LoadImage(ImageCellDisabled)},
                       "cells");
    ExpectAllDifferent({LoadImage(ImageLinkOff), LoadImage(ImageLinkOn), LoadImage(ImageLinkDisabled)}, "links");
    ExpectAllDifferent({LoadImage(ImageExportChecked), LoadImage(ImageExportUnchecked), LoadImage(ImageImportChecked),
                        LoadImage(ImageImportUnchecked)},
                       "functions");
    for (const char* caption : {"GO", "EXIT", "EXPORT_ALL"}) {
        const QString name(caption);
        ExpectAllDifferent({LoadPictureImage(name + "U"), LoadPictureImage(name + "D"), LoadPictureImage(name + "F"),
                            LoadPictureImage(name + "X")},
                           caption);
    }
    // The eight track numbers are taken as consecutive ids starting at ImageTrackNumber1.
    std::vector<QImage> numbers;
    for (int id = ImageTrackNumber1; id < ImageTrackNumber1 + 8; ++id)
        numbers.push_back(LoadImage(id));
    ExpectAllDifferent(numbers, "track numbers");
}

TEST(ImageLibrary, ImagesAreDrawnOnceAndShared) {
    // Equal addresses show that both calls return references to one stored image, not separate
    // ones.
    EXPECT_EQ(&LoadImage(ImageCellRecorded), &LoadImage(ImageCellRecorded));
    EXPECT_EQ(&LoadPictureImage("GOU"), &LoadPictureImage("GOU"));
}

// The widget as drawn, without the focus rectangle.
QImage Drawn(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// Builds the look a button should have: the image drawn at the top-left corner over the window
// colour. It uses the same format as Drawn, so the comparison sees like pixels.
QImage Expected(const QImage& image, QWidget& widget) {
    // The button draws its image over the window's background.
    QImage composed(image.size(), QImage::Format_ARGB32_Premultiplied);
    composed.fill(widget.palette().color(QPalette::Window));
    QPainter painter(&composed);
    painter.drawImage(0, 0, image);
    return composed;
}

// One row of the table: the cell's three flags and the image they must produce.
struct CellLook {
    bool enabled;
    bool recorded;
    bool selected;
    int image;
};

TEST(TrackButton, ShowsTheImageOfItsState) {
    // A disabled cell shows the disabled image whatever its other flags, as the last two rows
    // check.
    const CellLook looks[] = {
        {true, false, false, ImageCellEmpty},   {true, false, true, ImageCellEmptySelected},
        {true, true, false, ImageCellRecorded}, {true, true, true, ImageCellRecordedSelected},
        {false, true, true, ImageCellDisabled}, {false, false, false, ImageCellDisabled},
    };
    for (const CellLook& look : looks) {
        CTrackCell state;
        state.enabled = look.enabled;
        state.recorded = look.recorded;
        state.selected = look.selected;
        // Each button is built from its own state, then its size, chosen id and painted pixels are
        // checked.
        CTrackButton button(state, nullptr);
        EXPECT_EQ(button.size(), QSize(35, 28));
        EXPECT_EQ(button.ImageId(), look.image);
        EXPECT_EQ(Drawn(button), Expected(LoadImage(look.image), button)) << look.image;
    }
}

// Counts Command calls and records the cell's selection as it is during the call. It serves as
// both commander and activator.
class CountingCommander : public CTrackButton::ICommander {
public:
    void Command(CTrackButton& cell) override {
        ++told;
        lastSelected = cell.selected();
    }
    int told = 0;
    bool lastSelected = false;
};

TEST(TrackButton, EveryPressTogglesByTheRuleAndTellsTheCommander) {
    CTrackCell state;
    state.enabled = true;
    state.recorded = true;
    CTrackButton button(state, nullptr);
    CountingCommander commander;
    CountingCommander activator;
    button.SetCommander(&commander);
    button.SetActivator(&activator);

    // A click selects the recorded cell and tells the commander once, after the toggle.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(state.selected);
    EXPECT_EQ(commander.told, 1);
    EXPECT_TRUE(commander.lastSelected) << "the cell toggles before it tells";

    // A double click: the press toggles, and the double-click press toggles again.
    const QPointF centre = QRectF(button.rect()).center();
    // The two events are sent directly, so exactly these arrive. The press toggles to unselected
    // and the double click back to selected, and their two commander calls make three.
    QMouseEvent press(QEvent::MouseButtonPress, centre, button.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent twice(QEvent::MouseButtonDblClick, centre, button.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    QApplication::sendEvent(&button, &twice);
    EXPECT_TRUE(state.selected);
    EXPECT_EQ(commander.told, 3);

    // An empty cell in export mode stays as it is, but the commander hears of it.
    state.recorded = false;
    // The cell is now empty, and export mode is still on because it is only switched off after
    // this click. The click leaves the cell unselected but still reaches the commander.
    state.selected = false;
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(state.selected);
    EXPECT_EQ(commander.told, 4);
    state.exportMode = false;
    // With export mode off, the space key toggles the empty cell and reaches the commander.
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_TRUE(state.selected);
    EXPECT_EQ(commander.told, 5);

    // Enter and the right button go to the activator only.
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::mouseClick(&button, Qt::RightButton);
    EXPECT_EQ(activator.told, 2);
    EXPECT_EQ(commander.told, 5);
    EXPECT_TRUE(state.selected);
}

TEST(StereoLinkButton, ShowsOnOffAndDisabled) {
    // The 4 given to the constructor is read back as firstTrack, and the button starts off.
    CStereoLinkButton button(4, nullptr);
    EXPECT_EQ(button.firstTrack(), 4);
    EXPECT_EQ(button.size(), QSize(79, 25));
    EXPECT_FALSE(button.on());
    EXPECT_EQ(Drawn(button), Expected(LoadImage(ImageLinkOff), button));
    button.SetOn(true);
    EXPECT_EQ(Drawn(button), Expected(LoadImage(ImageLinkOn), button));
    // Disabling wins over on: the drawn image becomes the disabled one.
    button.setEnabled(false);
    EXPECT_EQ(Drawn(button), Expected(LoadImage(ImageLinkDisabled), button));
}

TEST(FunctionButton, ShowsItsFunctionAndWhetherItIsChecked) {
    // The second argument sets the starting checked state. Ids 0 and 1 pick the export and import
    // images, as the checks show.
    CFunctionButton exportButton(0, true, nullptr);
    CFunctionButton importButton(1, false, nullptr);
    EXPECT_EQ(exportButton.size(), QSize(61, 45));
    EXPECT_EQ(Drawn(exportButton), Expected(LoadImage(ImageExportChecked), exportButton));
    EXPECT_EQ(Drawn(importButton), Expected(LoadImage(ImageImportUnchecked), importButton));
    exportButton.SetChecked(false);
    importButton.SetChecked(true);
    EXPECT_EQ(Drawn(exportButton), Expected(LoadImage(ImageExportUnchecked), exportButton));
    EXPECT_EQ(Drawn(importButton), Expected(LoadImage(ImageImportChecked), importButton));
}

TEST(PictureButton, ShowsNormalPressedAndDisabledImages) {
    // The caption plus a state letter names the image: U as built, D while down, X when disabled.
    CPictureButton button("EXPORT_ALL", nullptr);
    EXPECT_EQ(button.size(), QSize(61, 25));
    EXPECT_EQ(button.ImageName(), "EXPORT_ALLU");
    EXPECT_EQ(Drawn(button), Expected(LoadPictureImage("EXPORT_ALLU"), button));
    button.setDown(true);
    EXPECT_EQ(button.ImageName(), "EXPORT_ALLD");
    // The button is released before it is disabled, so the disabled check does not depend on the
    // pressed state.
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(button.ImageName(), "EXPORT_ALLX");
    EXPECT_EQ(Drawn(button), Expected(LoadPictureImage("EXPORT_ALLX"), button));
}

TEST(PictureButton, AFocusedButtonShowsItsFocusImage) {
    // Focus needs an active window, so the button is put in a shown window and the test waits for
    // activation. The window owns the button and deletes it.
    QWidget window;
    window.resize(200, 100);
    auto* button = new CPictureButton("GO", &window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    // A focused button uses the F image.
    EXPECT_EQ(button->ImageName(), "GOF");
}

}  // namespace
