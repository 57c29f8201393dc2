/*
 * Paints the program's shared pieces with QPainter, mostly into images made by NewImage. Each
 * routine saves the painter's state and restores it at the end, so callers keep their pen, brush
 * and hints. Bevels, wells and focus frames turn antialiasing off so their one-pixel lines land on
 * whole pixels; lamps and waveforms turn it on for smooth curves.
 */
#include "ui/PaintKit.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace ZQWC::PaintKit {

QImage NewImage(QSize size) {
    // Premultiplied ARGB filled with transparent, so unpainted pixels let whatever lies behind the
    // image show.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void DrawButtonBody(QPainter& painter, const QRect& rect, EBevel bevel, const QColor& face) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient shading(rect.topLeft(), rect.bottomLeft());
    // Sunken bodies shade darker toward the top; raised ones are lighter at the top and darker at
    // the bottom.
    if (bevel == EBevel::Sunken) {
        shading.setColorAt(0.0, face.darker(112));
        shading.setColorAt(1.0, face.darker(102));
    } else {
        shading.setColorAt(0.0, face.lighter(106));
        shading.setColorAt(1.0, face.darker(104));
    }
    painter.fillRect(rect, shading);

    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.right();
    const int b = rect.bottom();
    auto line = [&painter](const QColor& colour, int x1, int y1, int x2, int y2) {
        painter.setPen(colour);
        painter.drawLine(x1, y1, x2, y2);
    };
    // Raised bodies get white outer top and left edges, a dark outer bottom and right, and a light
    // and a shadow line one pixel in; sunken swaps outer light and dark. The top and left lines
    // stop one pixel short, so the bottom and right lines own the corners.
    switch (bevel) {
    case EBevel::Raised:
        line(Colors::kHighlight, l, t, r - 1, t);
        line(Colors::kHighlight, l, t, l, b - 1);
        line(Colors::kDarkShadow, l, b, r, b);
        line(Colors::kDarkShadow, r, t, r, b);
        line(Colors::kFaceLight, l + 1, t + 1, r - 2, t + 1);
        line(Colors::kFaceLight, l + 1, t + 1, l + 1, b - 2);
        line(Colors::kShadow, l + 1, b - 1, r - 1, b - 1);
        line(Colors::kShadow, r - 1, t + 1, r - 1, b - 1);
        break;
    case EBevel::Sunken:
        line(Colors::kDarkShadow, l, t, r - 1, t);
        line(Colors::kDarkShadow, l, t, l, b - 1);
        line(Colors::kHighlight, l, b, r, b);
        line(Colors::kHighlight, r, t, r, b);
        line(Colors::kShadow, l + 1, t + 1, r - 2, t + 1);
        line(Colors::kShadow, l + 1, t + 1, l + 1, b - 2);
        line(face.lighter(104), l + 1, b - 1, r - 1, b - 1);
        line(face.lighter(104), r - 1, t + 1, r - 1, b - 1);
        break;
    case EBevel::Flat:
        painter.setPen(Colors::kShadow.lighter(125));
        // With a one-pixel pen, drawRect covers one pixel more in width and height, hence the -1
        // to stay inside rect.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        break;
    }
    painter.restore();
}

void DrawWell(QPainter& painter, const QRect& rect, const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, fill);
    painter.setPen(Colors::kShadow);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(Colors::kHighlight);
    // The highlight lines start one pixel in, leaving the corner pixels to the shadow lines.
    painter.drawLine(rect.bottomLeft() + QPoint(1, 0), rect.bottomRight());
    painter.drawLine(rect.topRight() + QPoint(0, 1), rect.bottomRight());
    painter.restore();
}

void DrawLamp(QPainter& painter, QPointF centre, qreal radius, const QColor& lit, bool on) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Bezel.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colors::kDarkShadow);
    // The bezel is a dark disc one unit wider in radius than the glass.
    painter.drawEllipse(centre, radius + 1.0, radius + 1.0);
    // The gradient's centre sits up and left of the lamp's centre, putting the bright spot there;
    // an unlit lamp uses the lit colour darkened by a factor of 2.6.
    QRadialGradient glass(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.6);
    if (on) {
        glass.setColorAt(0.0, lit.lighter(170));
        glass.setColorAt(0.45, lit);
        glass.setColorAt(1.0, lit.darker(150));
    } else {
        const QColor dark = lit.darker(260);
        glass.setColorAt(0.0, dark.lighter(160));
        glass.setColorAt(1.0, dark);
    }
    painter.setBrush(glass);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void DrawWaveform(QPainter& painter, const QRectF& rect, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A burst of vertical bars whose heights swell and fade like a sound.
    const int bars = static_cast<int>(rect.width() / 2.0);
    const qreal middle = rect.center().y();
    // One 1-pixel bar every 2 pixels, so a 40-pixel-wide rect gets 20 bars.
    for (int i = 0; i < bars; ++i) {
        const qreal phase = (i + 0.5) / bars;
        // The sine of phase rises from 0 to 1 at the middle and falls back; the faster
        // |sin(9·phase)| term scales each bar between 55% and 100% of that.
        const qreal envelope = std::sin(phase * M_PI) * (0.55 + 0.45 * std::abs(std::sin(phase * 9.0)));
        // Every bar is at least 1 pixel tall, even at the ends where the envelope nears zero.
        const qreal half = std::max(0.5, envelope * rect.height() / 2.0);
        painter.drawRect(QRectF(rect.left() + i * 2.0, middle - half, 1.0, half * 2.0));
    }
    painter.restore();
}

void DrawFocusRect(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Colors::kInk);
    pen.setStyle(Qt::DotLine);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

QFont LetteringFont(int pixelSize, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void DrawLettering(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
                   bool embossed) {
    painter.save();
    painter.setFont(font);
    if (embossed) {
        painter.setPen(Colors::kHighlight);
        // For embossing, a highlight copy is drawn one pixel down and right, under the text in its
        // own colour.
        painter.drawText(rect.translated(1, 1), Qt::AlignCenter, text);
    }
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace ZQWC::PaintKit
