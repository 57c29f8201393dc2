#pragma once

#include <QImage>
#include <QString>

// The drawings behind the image library, one function per kind of image.
namespace ZQWC::ImageArt {

inline constexpr int kCellWidth = 35;
inline constexpr int kCellHeight = 28;
inline constexpr int kLinkWidth = 79;
inline constexpr int kLinkHeight = 25;
inline constexpr int kFunctionWidth = 61;
inline constexpr int kFunctionHeight = 45;
inline constexpr int kPictureWidth = 61;
inline constexpr int kPictureHeight = 25;
inline constexpr int kNumberWidth = 31;
inline constexpr int kNumberHeight = 17;

enum class ECellLook { Empty, EmptySelected, Recorded, RecordedSelected, Disabled };
QImage DrawCell(ECellLook look);

enum class ELinkLook { Off, On, Disabled };
QImage DrawLinkButton(ELinkLook look);

// Function 0 export, 1 import.
QImage DrawFunctionButton(int function, bool checked);

enum class EPictureLook { Normal, Pressed, Focused, Disabled };
QImage DrawPictureButton(const QString& caption, EPictureLook look);

// The number under a column or beside a row; `height` 17, or 18 for two of the rows.
QImage DrawNumberPlate(int number, int height);

QImage DrawApplicationIcon(int size);

}  // namespace ZQWC::ImageArt
