#include "ui/WaveFileOpenDialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include "cardfs/CardVolume.h"
#include "ui/logic/FileKinds.h"
#include "ui/logic/WaveFileFilters.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQWC {

using ZQLib::ZQ::EWaveFileType;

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
    // Only a regular file is opened: the card volume refuses a named pipe at once.
    if (!OpenImportFile(path)) {
        ClearFileValues();
        return;
    }
    const ZQLib::ZQ::CWaveFileInfo* file = ImportFile();
    if (file == nullptr || (file->type != EWaveFileType::Riff && file->type != EWaveFileType::Aiff)) {
        ClearFileValues();
        return;
    }
    samplingFrequency_->setText(QString::number(file->sampleRate));
    channelCount_->setText(QString::number(file->channels));
    PrepareImportRange();
    uint64_t size = ImportSize();
    if (file->channels != ChannelCount() && file->channels != 0) {
        size = size / file->channels * static_cast<uint64_t>(ChannelCount());
    }
    ShowBytes(convertSize_, size);
}

void CWaveFileOpenDialog::ClearFileValues() {
    samplingFrequency_->clear();
    channelCount_->clear();
    convertSize_->clear();
}

std::string CWaveFileOpenDialog0::Drive() const { return volume_.drive; }

bool CWaveFileOpenDialog0::OpenImportFile(const std::string& path) { return volume_.LoadImportFile(path); }

const ZQLib::ZQ::CWaveFileInfo* CWaveFileOpenDialog0::ImportFile() const { return volume_.waveFile.get(); }

void CWaveFileOpenDialog0::PrepareImportRange() { volume_.PrepareImport(); }

uint64_t CWaveFileOpenDialog0::ImportSize() const { return volume_.GetImportSize(); }

}  // namespace ZQWC
