#pragma once

#include "ui/WaveFileDialog.h"

class QLabel;

namespace ZQApp {
class CCardSession;
}

namespace ZQWC {

// Asks where an export is written: the RIFF WAVE and AIFF types, both listing every
// file of the folder; the free space of the folder shown. The export asks before it
// replaces a file, so the dialog does not.
class CWaveFileSaveDialog : public CWaveFileDialog {
    Q_OBJECT
public:
    static const QString kFreeSpaceLabel;

    CWaveFileSaveDialog(CFileDialogServices services, QWidget* parent);

    // "wav" or "aif": the extension of the type in use, added to a name typed without one.
    QString DefaultExtension() const { return defaultSuffix(); }
    QLabel* FreeSpaceBox() const { return freeSpace_; }

protected:
    void OnOpen() override;
    void OnFolderChanged(const QString& folder) override;
    void OnSelectionChanged(const QString& path) override;
    void OnTypeChanged(int filterIndex) override;

private:
    // The box names a folder of `folder`, or a link to one: it gets back the name the
    // user meant to save as.
    void RestoreNameOverLink(const QString& folder);

    QLabel* freeSpace_ = nullptr;
};

// The save dialog of the program's export, bound to its card session.
class CWaveFileSaveDialog0 : public CWaveFileSaveDialog {
    Q_OBJECT
public:
    CWaveFileSaveDialog0(ZQApp::CCardSession& session, CFileDialogServices services, QWidget* parent)
        : CWaveFileSaveDialog(services, parent), session_(session) {}

    ZQApp::CCardSession& Session() const { return session_; }

private:
    ZQApp::CCardSession& session_;
};

}  // namespace ZQWC
