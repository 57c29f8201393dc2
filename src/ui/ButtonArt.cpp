/*
 * Paints the images of the link button, the two function buttons and the captioned picture
 * buttons, each into a new image of its fixed size from PaintKit's bevels, lamps and lettering. A
 * pressed, checked or on look draws everything inside the bevel one pixel down and right so it
 * seems to sink with the sunken bevel; a disabled look uses a flat bevel and the disabled colours.
 * The helpers in the anonymous namespace draw the small pictures (channel boxes, a card, a wave
 * sheet, an arrow, a play mark) and pick a font that fits the caption.
 */
#include <QFontMetricsF>
#include <QPainterPath>

#include <QPolygonF>
#include <cmath>

#include "ui/ImageArt.h"
#include "ui/PaintKit.h"

namespace ZQWC::ImageArt {

using namespace PaintKit;

namespace {

// Two small channel boxes, joined by a bar when the link is on.
void DrawChannelPair(QPainter& painter, const QRect& area, bool joined, const QColor& ink) {
    // save and restore keep the caller's pen, brush, font and hints; antialiasing is off so the
    // one-pixel box edges stay sharp.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int boxWidth = 9;
    const int boxHeight = area.height();
    const QRect left(area.left(), area.top(), boxWidth, boxHeight);
    // The right box ends on the area's last column. For the area DrawLinkButton passes, left 49
    // and width 23, the boxes cover columns 49 to 57 and 63 to 71.
    const QRect right(area.right() - boxWidth + 1, area.top(), boxWidth, boxHeight);
    painter.setPen(ink);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's width and
    // height, so the box is shrunk to keep the outline inside it.
    painter.drawRect(left.adjusted(0, 0, -1, -1));
    painter.drawRect(right.adjusted(0, 0, -1, -1));
    QFont font = LetteringFont(8);
    painter.setFont(font);
    painter.drawText(left, Qt::AlignCenter, QStringLiteral("L"));
    painter.drawText(right, Qt::AlignCenter, QStringLiteral("R"));
    const int middle = area.top() + boxHeight / 2;
    if (joined) {
        // Joined, a bar three pixels high fills the gap between the boxes: 63 - 57 - 1 = 5 pixels
        // wide in the example above.
        painter.fillRect(QRect(left.right() + 1, middle - 1, right.left() - left.right() - 1, 3), ink);
    } else {
        // Apart, each box gets a one-pixel line three pixels long; in the example they run over
        // columns 58 to 60 and 60 to 62.
        painter.drawLine(left.right() + 1, middle, left.right() + 3, middle);
        painter.drawLine(right.left() - 3, middle, right.left() - 1, middle);
    }
    painter.restore();
}

// A memory card seen from the front: a notched body with contacts.
void DrawCard(QPainter& painter, const QRectF& rect, const QColor& body, const QColor& contacts) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The notch cuts the top-right corner at 30% of the width: 4.5 pixels for the 15-pixel items
    // of DrawFunctionButton.
    const qreal notch = rect.width() * 0.3;
    QPolygonF outline;
    outline << rect.topLeft() << QPointF(rect.right() - notch, rect.top()) << QPointF(rect.right(), rect.top() + notch)
            << rect.bottomRight() << rect.bottomLeft();
    painter.setPen(QPen(body.darker(160), 1.0));
    painter.setBrush(body);
    painter.drawPolygon(outline);
    painter.setPen(Qt::NoPen);
    painter.setBrush(contacts);
    // Three contacts sit at the first, third and fifth sevenths of the width, each 0.8 of a
    // seventh wide; at width 15 a seventh is about 2.14, so they start near 1.6, 5.9 and 10.2
    // pixels in.
    const qreal pinWidth = rect.width() / 7.0;
    for (int i = 0; i < 3; ++i) {
        painter.drawRect(
            QRectF(rect.left() + pinWidth * (1 + 2 * i) - 0.5, rect.top() + 1.5, pinWidth * 0.8, rect.height() * 0.28));
    }
    painter.restore();
}

// A sheet with a waveform: the wave file.
void DrawWaveSheet(QPainter& painter, const QRectF& rect, const QColor& paper, const QColor& ink) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The folded corner is 32% of the width, a little deeper than the card's notch.
    const qreal fold = rect.width() * 0.32;
    QPolygonF outline;
    outline << rect.topLeft() << QPointF(rect.right() - fold, rect.top()) << QPointF(rect.right(), rect.top() + fold)
            << rect.bottomRight() << rect.bottomLeft();
    painter.setPen(QPen(ink.lighter(170), 1.0));
    painter.setBrush(paper);
    painter.drawPolygon(outline);
    // Two periods of a wave across the sheet, below the fold.
    const QRectF band(rect.left() + 2.5, rect.top() + rect.height() * 0.42, rect.width() - 5, rect.height() * 0.42);
    QPainterPath wave;
    constexpr int kSteps = 24;
    for (int i = 0; i <= kSteps; ++i) {
        // phase runs from 0 to 1, so sin(phase * 4π) makes two whole periods over 24 segments, 12
        // to a period; the sine is subtracted because y grows downward, so the wave starts upward.
        const qreal phase = static_cast<qreal>(i) / kSteps;
        const QPointF point(band.left() + phase * band.width(),
                            band.center().y() - std::sin(phase * 4.0 * M_PI) * band.height() / 2.0);
        if (i == 0) {
            wave.moveTo(point);
        } else {
            wave.lineTo(point);
        }
    }
    painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wave);
    painter.restore();
}

void DrawArrow(QPainter& painter, QPointF from, QPointF to, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::FlatCap));
    // The shaft stops 4.5 pixels short of the tip, inside the 5.5-pixel-deep head, so its flat end
    // is hidden under the head instead of poking past the point.
    const QPointF tipBase(to.x() - 4.5, to.y());
    painter.drawLine(from, tipBase);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    QPolygonF head;
    head << to << QPointF(to.x() - 5.5, to.y() - 4.0) << QPointF(to.x() - 5.5, to.y() + 4.0);
    painter.drawPolygon(head);
    painter.restore();
}

// The largest bold lettering up to `largest` pixels high in which `text` fits `width`.
QFont FittingFont(const QString& text, qreal width, int largest) {
    constexpr int kSmallest = 7;
    // Each size from `largest` down is tried plain, then condensed, and the first that fits is
    // returned. For 11 the order is 11, 11 condensed, 10, and so on down to 8 condensed; size 7 is
    // returned even if it still does not fit.
    for (int size = largest; size > kSmallest; --size) {
        QFont font = LetteringFont(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width) {
            return font;
        }
        font.setStretch(QFont::Condensed);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width) {
            return font;
        }
    }
    return LetteringFont(kSmallest);
}

// GO's play mark.
void DrawPlayMark(QPainter& painter, const QRectF& rect, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    QPolygonF mark;
    // A triangle pointing right: the left corners of `rect` and the middle of its right side.
    mark << rect.topLeft() << QPointF(rect.right(), rect.center().y()) << rect.bottomLeft();
    painter.drawPolygon(mark);
    painter.restore();
}

}  // namespace

QImage DrawLinkButton(ELinkLook look) {
    QImage image = NewImage({kLinkWidth, kLinkHeight});
    QPainter painter(&image);
    const QRect body(0, 0, kLinkWidth, kLinkHeight);
    const bool on = look == ELinkLook::On;
    const bool disabled = look == ELinkLook::Disabled;
    DrawButtonBody(painter, body, disabled ? EBevel::Flat : (on ? EBevel::Sunken : EBevel::Raised),
                   disabled ? Colors::kFaceDisabled : Colors::kFace);
    // Only the on look shifts its lamp, lettering and channel boxes; the disabled look never does.
    const int shift = on ? 1 : 0;
    if (disabled) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Colors::kShadow.lighter(130));
        painter.setBrush(Colors::kFaceDisabled);
        // Disabled, the lamp is replaced by a plain unlit ring at the same place.
        painter.drawEllipse(QPointF(13.5, 12.5), 4.0, 4.0);
    } else {
        DrawLamp(painter, QPointF(13.5 + shift, 12.5 + shift), 4.0, Colors::kLampOn, on);
    }
    const QColor ink = disabled ? Colors::kInkDisabled : Colors::kInk;
    DrawLettering(painter, QRectF(21 + shift, 3 + shift, 26, 19), QStringLiteral("LINK"), LetteringFont(9), ink,
                  disabled);
    // The channel boxes are joined exactly when the button is on, and turn to the accent colour
    // then.
    DrawChannelPair(painter, QRect(49 + shift, 7 + shift, 23, 11), on,
                    disabled ? Colors::kInkDisabled : (on ? Colors::kAccent : Colors::kInk));
    return image;
}

QImage DrawFunctionButton(int function, bool checked) {
    QImage image = NewImage({kFunctionWidth, kFunctionHeight});
    QPainter painter(&image);
    const QRect body(0, 0, kFunctionWidth, kFunctionHeight);
    DrawButtonBody(painter, body, checked ? EBevel::Sunken : EBevel::Raised,
                   checked ? Colors::kFace.lighter(103) : Colors::kFace);
    const qreal shift = checked ? 1.0 : 0.0;
    DrawLamp(painter, QPointF(kFunctionWidth - 10.5 + shift, 9.5 + shift), 3.5, Colors::kGreenLampOn, checked);

    const QColor cardBody = QColor(0x2b, 0x3f, 0x5c);
    const QColor contacts = QColor(0xe0, 0xb5, 0x3c);
    const QColor paper = QColor(0xfb, 0xfa, 0xf6);
    const QColor wave = Colors::kAccent;
    const QColor arrow = checked ? Colors::kSelected.darker(115) : Colors::kInk;
    const QRectF leftItem(8 + shift, 12 + shift, 15, 21);
    const QRectF rightItem(38 + shift, 12 + shift, 15, 21);
    // Function 0 puts the card on the left and the sheet on the right, any other value the
    // reverse; the arrow always points from left to right, so it reads card to sheet for 0 and
    // sheet to card otherwise.
    if (function == 0) {
        DrawCard(painter, leftItem, cardBody, contacts);
        DrawWaveSheet(painter, rightItem, paper, wave);
    } else {
        DrawWaveSheet(painter, leftItem, paper, wave);
        DrawCard(painter, rightItem, cardBody, contacts);
    }
    DrawArrow(painter, QPointF(25 + shift, 23 + shift), QPointF(36 + shift, 23 + shift), arrow);
    return image;
}

QImage DrawPictureButton(const QString& caption, EPictureLook look) {
    QImage image = NewImage({kPictureWidth, kPictureHeight});
    QPainter painter(&image);
    const QRect body(0, 0, kPictureWidth, kPictureHeight);
    const bool pressed = look == EPictureLook::Pressed;
    const bool disabled = look == EPictureLook::Disabled;
    // The focused look is never shifted: it draws a dark outer frame, a raised bevel one pixel
    // inside it and a focus rectangle four pixels in.
    if (look == EPictureLook::Focused) {
        // The focused button wears a dark outer frame and a focus rectangle.
        painter.fillRect(body, Colors::kDarkShadow);
        DrawButtonBody(painter, body.adjusted(1, 1, -1, -1), EBevel::Raised, Colors::kFace);
        DrawFocusRect(painter, body.adjusted(4, 4, -4, -4));
    } else {
        DrawButtonBody(painter, body, disabled ? EBevel::Flat : (pressed ? EBevel::Sunken : EBevel::Raised),
                       disabled ? Colors::kFaceDisabled : Colors::kFace);
    }
    const qreal shift = pressed ? 1.0 : 0.0;
    const QColor ink = disabled ? Colors::kInkDisabled : Colors::kInk;
    QString text = caption;
    // Underscores in a caption are shown as spaces.
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    QRectF textRect(2 + shift, 2 + shift, kPictureWidth - 4, kPictureHeight - 4);
    // The GO button alone gets the play mark, and its text area moves 10 pixels right to clear it.
    if (caption == QLatin1String("GO")) {
        const QColor mark = disabled ? Colors::kInkDisabled : QColor(0x2f, 0x9e, 0x44);
        if (disabled) {
            // Disabled, a highlight copy one pixel down and right sits under the grey mark, giving
            // it an engraved look.
            DrawPlayMark(painter, QRectF(17 + shift + 1, 8 + shift + 1, 7, 9), Colors::kHighlight);
        }
        DrawPlayMark(painter, QRectF(17 + shift, 8 + shift, 7, 9), mark);
        textRect.adjust(10, 0, 0, 0);
    }
    // The text must fit six pixels less than its area, at no more than size 11.
    DrawLettering(painter, textRect, text, FittingFont(text, textRect.width() - 6, 11), ink, disabled);
    return image;
}

}  // namespace ZQWC::ImageArt
