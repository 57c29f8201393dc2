#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace ZQWC {

// The program's images by number. All cells share the cell images, all stereo-link
// buttons the link images.
enum EImageId : int {
    ImageApplicationIcon = 128,
    ImageCellEmpty = 131,
    ImageCellEmptySelected = 133,
    ImageCellRecorded = 134,
    ImageCellRecordedSelected = 135,
    ImageExportChecked = 137,
    ImageImportChecked = 138,
    ImageExportUnchecked = 139,
    ImageImportUnchecked = 140,
    ImageTrackNumber1 = 141,   // 141–148: tracks 1–8
    ImageVtrackNumber1 = 149,  // 149–156: V-tracks 1–8
    ImageCellDisabled = 157,
    ImageLinkOff = 172,
    ImageLinkOn = 176,
    ImageLinkDisabled = 177,
};

// The image with that number, drawn on first use and kept to the end of the program;
// a null image for a number the program does not have.
const QImage& LoadImage(int id);

// A picture button's image: its caption followed by U (normal), D (pressed),
// F (focused) or X (disabled), as "GOU" or "EXPORT_ALLX". Every picture image is
// 61 × 25 pixels.
const QImage& LoadPictureImage(const QString& name);

// The application icon at the sizes the desktop asks for.
QIcon ApplicationIcon();

}  // namespace ZQWC
