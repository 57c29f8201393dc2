#pragma once

#include <QString>

class QWidget;

namespace ZQWC {

// Asks the user for a folder: a card, or a copy of one.
class IFolderChooser {
public:
    virtual ~IFolderChooser() = default;
    // The chosen folder, or an empty text when the user cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& startFolder) = 0;
};

// The toolkit's folder dialog.
class CFolderDialogChooser : public IFolderChooser {
public:
    QString ChooseFolder(QWidget* parent, const QString& startFolder) override;
};

}  // namespace ZQWC
