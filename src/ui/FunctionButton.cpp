/*
 * Draws the EXPORT or IMPORT button from the image library, picking the checked or unchecked image
 * of its function. While it has keyboard focus, it adds a dotted frame inside its edge.
 */
#include "ui/FunctionButton.h"

#include <QPainter>

#include "ui/ImageLibrary.h"
#include "ui/PaintKit.h"

namespace ZQWC {

CFunctionButton::CFunctionButton(int function, bool checked, QWidget* parent)
    : QAbstractButton(parent), function_(function), checked_(checked) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(function == 0 ? QStringLiteral("Export") : QStringLiteral("Import"));
    resize(sizeHint());
}

// The unchecked export image gives the size of both buttons, whichever function they carry.
QSize CFunctionButton::sizeHint() const { return LoadImage(ImageExportUnchecked).size(); }

void CFunctionButton::SetChecked(bool checked) {
    if (checked_ != checked) {
        checked_ = checked;
        update();
    }
}

int CFunctionButton::ImageId() const {
    if (function_ == 0) {
        return checked_ ? ImageExportChecked : ImageExportUnchecked;
    }
    return checked_ ? ImageImportChecked : ImageImportUnchecked;
}

void CFunctionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), LoadImage(ImageId()));
    if (hasFocus()) {
        // The focus frame is drawn 4 pixels inside the widget's edge on every side.
        PaintKit::DrawFocusRect(painter, rect().adjusted(4, 4, -4, -4));
    }
}

}  // namespace ZQWC
