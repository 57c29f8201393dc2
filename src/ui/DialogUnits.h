#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

// The dialogs are laid out in dialog units: a quarter of the average character width
// across, an eighth of the character height down, for the dialog font they were
// designed with.
namespace ZQWC::DialogUnits {

inline constexpr int kPixelsPer4Across = 7;  // 1.75 pixels per unit
inline constexpr int kPixelsPer8Down = 13;   // 1.625 pixels per unit

constexpr int X(int units) { return (units * kPixelsPer4Across * 2 + 4) / 8; }
constexpr int Y(int units) { return (units * kPixelsPer8Down + 4) / 8; }

inline QPoint Point(int x, int y) { return {X(x), Y(y)}; }
inline QSize Size(int width, int height) { return {X(width), Y(height)}; }
inline QRect Rect(int x, int y, int width, int height) { return {Point(x, y), Size(width, height)}; }

// The dialogs' lettering: a fixed pixel size, since the layout is in pixels around
// pixel images and must not grow with the desktop's font size.
inline constexpr int kFontPixels = 12;
inline QFont DialogFont(QFont font) {
    font.setPixelSize(kFontPixels);
    return font;
}

}  // namespace ZQWC::DialogUnits
