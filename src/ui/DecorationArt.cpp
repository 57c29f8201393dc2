/*
 * Paints small images with the shared paint kit: a dark plate with a number on it, and the program
 * icon showing a card with contacts and a waveform label. Each image starts from NewImage and is
 * drawn with antialiasing.
 */
#include <QPainterPath>
#include <QPolygonF>

#include "ui/ImageArt.h"
#include "ui/PaintKit.h"

namespace ZQWC::ImageArt {

using namespace PaintKit;

QImage DrawNumberPlate(int number, int height) {
    QImage image = NewImage({kNumberWidth, height});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The plate is inset 6.5 pixels at each side and 1.5 at top and bottom, so its 1-pixel outline
    // falls on whole pixels.
    const QRectF plate(6.5, 1.5, kNumberWidth - 13, height - 3);
    painter.setPen(QPen(Colors::kShadow, 1.0));
    painter.setBrush(QColor(0x35, 0x3b, 0x42));
    painter.drawRoundedRect(plate, 3.0, 3.0);
    DrawLettering(painter, plate.adjusted(0, 0, 0, 0), QString::number(number), LetteringFont(11),
                  QColor(0xf2, 0xf0, 0xea));
    return image;
}

QImage DrawApplicationIcon(int size) {
    QImage image = NewImage({size, size});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The icon is laid out on a 32-unit grid scaled to `size`. For example, size 64 gives unit 2,
    // so the card is 48 by 56 pixels at (8, 4), and the top right corner is cut by 14 pixels.
    const qreal unit = size / 32.0;
    // The card.
    const QRectF card(4 * unit, 2 * unit, 24 * unit, 28 * unit);
    const qreal notch = 7 * unit;
    QPolygonF outline;
    outline << card.topLeft() << QPointF(card.right() - notch, card.top()) << QPointF(card.right(), card.top() + notch)
            << card.bottomRight() << card.bottomLeft();
    QLinearGradient body(card.topLeft(), card.bottomRight());
    body.setColorAt(0.0, QColor(0x3a, 0x57, 0x80));
    body.setColorAt(1.0, QColor(0x1c, 0x2c, 0x44));
    // The outline never gets thinner than one pixel, even at small icon sizes.
    painter.setPen(QPen(QColor(0x12, 0x1c, 0x2c), std::max(1.0, unit)));
    painter.setBrush(body);
    painter.drawPolygon(outline);
    // Contacts.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe6, 0xbb, 0x42));
    for (int i = 0; i < 4; ++i) {
        // Four contacts, starting at 7, 11, 15 and 19 units across.
        painter.drawRect(QRectF((7 + 4 * i) * unit, 4 * unit, 2.4 * unit, 6 * unit));
    }
    // A label with the sound on it.
    const QRectF label(7 * unit, 14 * unit, 18 * unit, 12 * unit);
    painter.setBrush(QColor(0x1a, 0x22, 0x2a));
    painter.drawRoundedRect(label, 1.5 * unit, 1.5 * unit);
    DrawWaveform(painter, label.adjusted(1.5 * unit, 2 * unit, -1 * unit, -2 * unit), Colors::kWave);
    return image;
}

}  // namespace ZQWC::ImageArt
