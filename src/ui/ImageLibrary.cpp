/*
 * Draws the program's images on demand through ImageArt and keeps each one in a cache keyed by its
 * number or picture name, so later requests get the stored image. Numbers map to cells, function
 * buttons, link buttons and two runs of number plates; picture names are a caption plus one look
 * letter. The application icon is drawn afresh at five sizes on each call.
 */
#include "ui/ImageLibrary.h"

#include <QHash>
#include <QPixmap>

#include "ui/ImageArt.h"

namespace ZQWC {

namespace {

using namespace ImageArt;

// V-track rows 6 and 7 have plates one pixel higher.
int VtrackPlateHeight(int id) { return id == 154 || id == 155 ? 18 : kNumberHeight; }

QImage DrawImage(int id) {
    switch (id) {
    case ImageApplicationIcon:
        return DrawApplicationIcon(32);
    case ImageCellEmpty:
        return DrawCell(ECellLook::Empty);
    case ImageCellEmptySelected:
        return DrawCell(ECellLook::EmptySelected);
    case ImageCellRecorded:
        return DrawCell(ECellLook::Recorded);
    case ImageCellRecordedSelected:
        return DrawCell(ECellLook::RecordedSelected);
    case ImageCellDisabled:
        return DrawCell(ECellLook::Disabled);
    case ImageExportChecked:
        return DrawFunctionButton(0, true);
    case ImageExportUnchecked:
        return DrawFunctionButton(0, false);
    case ImageImportChecked:
        return DrawFunctionButton(1, true);
    case ImageImportUnchecked:
        return DrawFunctionButton(1, false);
    case ImageLinkOff:
        return DrawLinkButton(ELinkLook::Off);
    case ImageLinkOn:
        return DrawLinkButton(ELinkLook::On);
    case ImageLinkDisabled:
        return DrawLinkButton(ELinkLook::Disabled);
    default:
        break;
    }
    // Track plates: 141 gives plate 1 and 148 gives plate 8, all 17 pixels high.
    if (id >= ImageTrackNumber1 && id < ImageTrackNumber1 + 8) {
        return DrawNumberPlate(id - ImageTrackNumber1 + 1, kNumberHeight);
    }
    // V-track plates: 154 and 155 are plates 6 and 7, which get height 18.
    if (id >= ImageVtrackNumber1 && id < ImageVtrackNumber1 + 8) {
        return DrawNumberPlate(id - ImageVtrackNumber1 + 1, VtrackPlateHeight(id));
    }
    // Any other number yields a null image, which the cache then keeps like any other.
    return {};
}

QImage DrawPicture(const QString& name) {
    static const QHash<QChar, EPictureLook> kLooks = {
        {QLatin1Char('U'), EPictureLook::Normal},
        {QLatin1Char('D'), EPictureLook::Pressed},
        {QLatin1Char('F'), EPictureLook::Focused},
        {QLatin1Char('X'), EPictureLook::Disabled},
    };
    // A name needs a caption and a known look letter, so "GOD" draws caption "GO" pressed, while
    // "U" alone or "GOZ" yields a null image.
    if (name.size() < 2 || !kLooks.contains(name.back())) {
        return {};
    }
    return DrawPictureButton(name.chopped(1), kLooks.value(name.back()));
}

}  // namespace

const QImage& LoadImage(int id) {
    static QHash<int, QImage> images;
    auto found = images.find(id);
    if (found == images.end()) {
        // Only the first call for a number draws it, null or not; later calls return the stored
        // image.
        found = images.insert(id, DrawImage(id));
    }
    return *found;
}

const QImage& LoadPictureImage(const QString& name) {
    static QHash<QString, QImage> images;
    auto found = images.find(name);
    if (found == images.end()) {
        found = images.insert(name, DrawPicture(name));
    }
    return *found;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(DrawApplicationIcon(size)));
    }
    return icon;
}

}  // namespace ZQWC
