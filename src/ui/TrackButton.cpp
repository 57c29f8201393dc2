/*
 * A matrix cell button that draws one of five images from the shared CTrackCell and its enabled
 * state, and sends input to three optional handlers. A left press or Space toggles the state and
 * tells the commander, a right press or Enter goes to the activator, and the arrows go to the
 * caret modifier with a direction. Enter and the arrows are claimed before shortcuts see them. The
 * base class's mouse and Space handling is bypassed, so these paths do not send clicked.
 */
#include "ui/TrackButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/ImageLibrary.h"
#include "ui/PaintKit.h"
#include "ui/logic/CaretMove.h"

namespace ZQWC {

CTrackButton::CTrackButton(CTrackCell& state, QWidget* parent) : QAbstractButton(parent), state_(state) {
    setFocusPolicy(Qt::StrongFocus);
    // The right button belongs to the cell (its activator), not to a menu of the window.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAccessibleName(QStringLiteral("Track %1, V-track %2").arg(state_.track + 1).arg(state_.vtrack + 1));
    resize(LoadImage(ImageCellEmpty).size());
    Refresh();
}

QSize CTrackButton::sizeHint() const { return LoadImage(ImageCellEmpty).size(); }

void CTrackButton::Refresh() {
    // setEnabled is called only on a change; the cell is repainted either way, since recorded or
    // selected may have changed.
    if (isEnabled() != state_.enabled) {
        setEnabled(state_.enabled);
    }
    update();
}

int CTrackButton::ImageId() const {
    if (!isEnabled()) {
        return ImageCellDisabled;
    }
    // Disabled wins; otherwise recorded picks the image set and selected its variant.
    if (state_.recorded) {
        return state_.selected ? ImageCellRecordedSelected : ImageCellRecorded;
    }
    return state_.selected ? ImageCellEmptySelected : ImageCellEmpty;
}

void CTrackButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), LoadImage(ImageId()));
    if (!text().isEmpty()) {
        painter.setPen(palette().buttonText().color());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    if (hasFocus()) {
        PaintKit::DrawFocusRect(painter, rect().adjusted(3, 3, -3, -4));
    }
}

void CTrackButton::ToggleAndCommand() {
    // The state is toggled and repainted first, so the commander sees the new state.
    state_.Toggle();
    update();
    if (commander_ != nullptr) {
        commander_->Command(*this);
    }
}

void CTrackButton::Activate() {
    if (activator_ != nullptr) {
        activator_->Command(*this);
    }
}

void CTrackButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        ToggleAndCommand();
        event->accept();
    } else if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        Activate();
        event->accept();
    } else {
        event->ignore();
    }
}

// Each press of a double click toggles once.
void CTrackButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CTrackButton::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void CTrackButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        // Auto-repeat is skipped, so holding Space toggles once.
        if (!event->isAutoRepeat()) {
            ToggleAndCommand();
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (activator_ == nullptr) {
            event->ignore();  // the window's own: Enter presses GO
            return;
        }
        Activate();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Maps the key to a caret direction; with no caret modifier the key is still accepted and
        // nothing moves.
        const int direction = event->key() == Qt::Key_Left    ? CaretLeft
                              : event->key() == Qt::Key_Right ? CaretRight
                              : event->key() == Qt::Key_Up    ? CaretUp
                                                              : CaretDown;
        if (caretModifier_ != nullptr) {
            caretModifier_->Move(*this, direction);
        }
        break;
    }
    default:
        // Other keys keep QAbstractButton's handling and its accept or ignore.
        QAbstractButton::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CTrackButton::keyReleaseEvent(QKeyEvent* event) {
    // The Space release is accepted here so the base class's release handling never runs for it.
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

// Enter and the arrow keys belong to the cell, not to the dialog's own navigation.
bool CTrackButton::event(QEvent* event) {
    // Accepting ShortcutOverride for these keys makes them arrive here as key presses instead of
    // triggering shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QAbstractButton::event(event);
}

}  // namespace ZQWC
