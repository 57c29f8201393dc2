#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

// The drawing vocabulary shared by the program's images: one palette, bevels, lamps,
// the waveform mark and lettering.
namespace ZQWC::PaintKit {

namespace Colors {
inline const QColor kFace{0xd9, 0xd6, 0xcf};
inline const QColor kFaceLight{0xf4, 0xf2, 0xee};
inline const QColor kFaceDisabled{0xe2, 0xe0, 0xdb};
inline const QColor kHighlight{0xff, 0xff, 0xff};
inline const QColor kShadow{0x8c, 0x88, 0x80};
inline const QColor kDarkShadow{0x3c, 0x3a, 0x36};
inline const QColor kInk{0x26, 0x26, 0x26};
inline const QColor kInkDisabled{0xa3, 0xa0, 0x99};
inline const QColor kSlotEmpty{0xee, 0xec, 0xe7};
inline const QColor kSlotRecorded{0x1f, 0x2b, 0x35};
inline const QColor kWave{0x6c, 0xdc, 0x7a};
inline const QColor kSelected{0xf2, 0x8c, 0x1b};
inline const QColor kSelectedLight{0xfb, 0xd3, 0x8e};
inline const QColor kSelectedInk{0x42, 0x1d, 0x00};
inline const QColor kLampOn{0xff, 0x5b, 0x2e};
inline const QColor kLampOff{0x70, 0x33, 0x28};
inline const QColor kGreenLampOn{0x48, 0xe0, 0x5c};
inline const QColor kGreenLampOff{0x2f, 0x5a, 0x35};
inline const QColor kAccent{0x2a, 0x5d, 0x9c};
}  // namespace Colors

// A transparent image of that size, ready for painting.
QImage NewImage(QSize size);

enum class EBevel { Raised, Sunken, Flat };

// A button body: face, then a two-pixel bevel (raised or sunken) or a one-pixel frame.
void DrawButtonBody(QPainter& painter, const QRect& rect, EBevel bevel, const QColor& face);

// A one-pixel sunken frame around `rect`, filled with `fill`.
void DrawWell(QPainter& painter, const QRect& rect, const QColor& fill);

// A round indicator lamp centred on `centre`.
void DrawLamp(QPainter& painter, QPointF centre, qreal radius, const QColor& lit, bool on);

// A small stylised waveform across `rect`.
void DrawWaveform(QPainter& painter, const QRectF& rect, const QColor& colour);

// A dotted focus rectangle on the pixels of `rect`'s border.
void DrawFocusRect(QPainter& painter, const QRect& rect);

// Bold lettering of that pixel height.
QFont LetteringFont(int pixelSize, bool bold = true);

// Text centred in `rect`; disabled text is drawn embossed.
void DrawLettering(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
                   bool embossed = false);

}  // namespace ZQWC::PaintKit
