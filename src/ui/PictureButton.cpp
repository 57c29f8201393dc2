/*
 * Draws a push button from the picture image named by its caption plus a look letter, chosen from
 * the button's state at each repaint.
 */
#include "ui/PictureButton.h"

#include <QPainter>

#include "ui/ImageLibrary.h"

namespace ZQWC {

CPictureButton::CPictureButton(const QString& caption, QWidget* parent) : QAbstractButton(parent), caption_(caption) {
    setFocusPolicy(Qt::StrongFocus);
    QString name = caption;
    // Underscores read as spaces in the accessible name, so EXPORT_ALL becomes "EXPORT ALL".
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    setAccessibleName(name);
    resize(sizeHint());
}

QSize CPictureButton::sizeHint() const { return LoadPictureImage(caption_ + QLatin1Char('U')).size(); }

QString CPictureButton::ImageName() const {
    // Disabled wins over pressed, and pressed over focused.
    QChar suffix = QLatin1Char('U');
    if (!isEnabled()) {
        suffix = QLatin1Char('X');
    } else if (isDown()) {
        suffix = QLatin1Char('D');
    } else if (hasFocus()) {
        suffix = QLatin1Char('F');
    }
    return caption_ + suffix;
}

void CPictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), LoadPictureImage(ImageName()));
}

}  // namespace ZQWC
