/*
 * Paints the five looks of a cell: a bevelled body with a slot in the middle whose fill and
 * content tell empty, recorded, selected or disabled apart. Both selected looks use a sunken bevel
 * and move the slot one pixel down and right.
 */
#include "ui/ImageArt.h"
#include "ui/PaintKit.h"

namespace ZQWC::ImageArt {

using namespace PaintKit;

namespace {

// The window in the middle of a cell that shows the V-track's content.
QRect SlotRect(bool pressed) {
    // The slot is inset 6 pixels at the left, top and right and 7 at the bottom.
    const QRect slot(6, 6, kCellWidth - 12, kCellHeight - 13);
    return pressed ? slot.translated(1, 1) : slot;
}

}  // namespace

QImage DrawCell(ECellLook look) {
    QImage image = NewImage({kCellWidth, kCellHeight});
    QPainter painter(&image);
    const QRect body(0, 0, kCellWidth, kCellHeight);
    const bool selected = look == ECellLook::EmptySelected || look == ECellLook::RecordedSelected;
    const QRect slot = SlotRect(selected);

    switch (look) {
    case ECellLook::Disabled:
        DrawButtonBody(painter, body, EBevel::Flat, Colors::kFaceDisabled);
        painter.setPen(Colors::kShadow.lighter(135));
        painter.setBrush(Qt::NoBrush);
        // Disabled, the slot is just an outline with no well; the -1 keeps the one-pixel outline
        // inside the slot.
        painter.drawRect(slot.adjusted(0, 0, -1, -1));
        break;
    case ECellLook::Empty:
        DrawButtonBody(painter, body, EBevel::Raised, Colors::kFace);
        DrawWell(painter, slot, Colors::kSlotEmpty);
        break;
    case ECellLook::EmptySelected:
        DrawButtonBody(painter, body, EBevel::Sunken, Colors::kFace);
        DrawWell(painter, slot, Colors::kSelectedLight);
        painter.setPen(Colors::kSelected);
        // An inner frame one pixel inside the well marks the empty cell as selected.
        painter.drawRect(slot.adjusted(1, 1, -2, -2));
        break;
    case ECellLook::Recorded:
        DrawButtonBody(painter, body, EBevel::Raised, Colors::kFace);
        DrawWell(painter, slot, Colors::kSlotRecorded);
        // The waveform is inset 2.5 pixels from the slot's top-left corner and 2 from its
        // bottom-right one.
        DrawWaveform(painter, QRectF(slot).adjusted(2.5, 2.5, -2, -2), Colors::kWave);
        break;
    case ECellLook::RecordedSelected:
        DrawButtonBody(painter, body, EBevel::Sunken, Colors::kFace);
        DrawWell(painter, slot, Colors::kSelected);
        DrawWaveform(painter, QRectF(slot).adjusted(2.5, 2.5, -2, -2), Colors::kSelectedInk);
        break;
    }
    return image;
}

}  // namespace ZQWC::ImageArt
