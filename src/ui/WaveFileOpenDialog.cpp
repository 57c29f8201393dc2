#include "ui/WaveFileOpenDialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include "app/CardSession.h"
#include "ui/logic/WaveFileFilters.h"

namespace ZQWC {

const QString CWaveFileOpenDialog::kSamplingFrequencyLabel = QStringLiteral("Sampling Frequency (Hz):");
const QString CWaveFileOpenDialog::kChannelCountLabel = QStringLiteral("Channel Count:");
const QString CWaveFileOpenDialog::kConvertSizeLabel = QStringLiteral("Convert Size (Bytes):");
const QString CWaveFileOpenDialog::kFreeSpaceLabel = QStringLiteral("Drive Free Space (Bytes):");

CWaveFileOpenDialog::CWaveFileOpenDialog(CFileDialogServices services, QWidget* parent)
    : CWaveFileDialog(services, AcceptOpen, OpenFilterString(), parent) {
    setFileMode(ExistingFile);
    samplingFrequency_ = AddPanelRow(kSamplingFrequencyLabel);
    channelCount_ = AddPanelRow(kChannelCountLabel);
    convertSize_ = AddPanelRow(kConvertSizeLabel);
    freeSpace_ = AddPanelRow(kFreeSpaceLabel);
    ApplyStartValues(OpenFilterIndex(StoredPreferences().filter));
    // A name typed or set into the box is a selection as well.
    if (QLineEdit* box = FileNameBox()) {
        connect(box, &QLineEdit::textChanged, this, &CWaveFileOpenDialog::ShowSelectedFile);
    }
}

void CWaveFileOpenDialog::OnOpen() {
    open_ = true;
    ShowFreeSpace(freeSpace_, Drive());
    ShowSelectedFile();
}

void CWaveFileOpenDialog::OnSelectionChanged(const QString&) { ShowSelectedFile(); }

void CWaveFileOpenDialog::ShowSelectedFile() {
    if (!open_) {
        return;
    }
    // The name in the box is the one selected: the toolkit puts a name chosen in the list
    // there, and what the user types replaces it.
    const QString name = FileNameBoxText();
    const QString selected = name.isEmpty() ? PathName() : QFileInfo(directory(), name).absoluteFilePath();
    const std::string path = selected.toStdString();
    // Only a regular file is opened: a named pipe is refused at once.
    const std::optional<ZQApp::CImportPreview> preview = PreviewImport(path);
    if (!preview) {
        ClearFileValues();
        return;
    }
    samplingFrequency_->setText(QString::number(preview->format.sampleRate));
    channelCount_->setText(QString::number(preview->format.channels));
    ShowBytes(convertSize_, preview->bytes);
}

void CWaveFileOpenDialog::ClearFileValues() {
    samplingFrequency_->clear();
    channelCount_->clear();
    convertSize_->clear();
}

std::string CWaveFileOpenDialog0::Drive() const { return session_.Root(); }

std::optional<ZQApp::CImportPreview> CWaveFileOpenDialog0::PreviewImport(const std::string& path) {
    return session_.PreviewImport(path, ChannelCount());
}

}  // namespace ZQWC
