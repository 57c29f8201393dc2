/*
 * Draws one of three library images, chosen by ImageId from the enabled state and `on_`, stretched
 * over the button, with a focus frame when it has the keyboard focus; SetOn repaints only on a
 * real change.
 */
#include "ui/StereoLinkButton.h"

#include <QPainter>

#include "ui/ImageLibrary.h"
#include "ui/PaintKit.h"

namespace ZQWC {

CStereoLinkButton::CStereoLinkButton(int firstTrack, QWidget* parent)
    : QAbstractButton(parent), firstTrack_(firstTrack) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Stereo link, tracks %1 and %2").arg(firstTrack + 1).arg(firstTrack + 2));
    resize(sizeHint());
}

QSize CStereoLinkButton::sizeHint() const { return LoadImage(ImageLinkOff).size(); }

void CStereoLinkButton::SetOn(bool on) {
    if (on_ != on) {
        on_ = on;
        update();
    }
}

int CStereoLinkButton::ImageId() const {
    // A disabled button shows the disabled image whatever the link state.
    if (!isEnabled()) {
        return ImageLinkDisabled;
    }
    return on_ ? ImageLinkOn : ImageLinkOff;
}

void CStereoLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), LoadImage(ImageId()));
    if (hasFocus()) {
        PaintKit::DrawFocusRect(painter, rect().adjusted(4, 4, -4, -5));
    }
}

}  // namespace ZQWC
