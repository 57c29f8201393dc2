#include "ui/WaveFileOpenDialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "app/CardSession.h"
#include "ui/logic/WaveFileFilters.h"

namespace ZQWC {

const QString CWaveFileOpenDialog::kSamplingFrequencyLabel = QStringLiteral("Sampling Frequency (Hz):");
const QString CWaveFileOpenDialog::kChannelCountLabel = QStringLiteral("Channel Count:");
const QString CWaveFileOpenDialog::kSampleFormatLabel = QStringLiteral("Sample Format:");
const QString CWaveFileOpenDialog::kFileTypeLabel = QStringLiteral("File Type:");
const QString CWaveFileOpenDialog::kLengthLabel = QStringLiteral("Length:");
const QString CWaveFileOpenDialog::kConvertSizeLabel = QStringLiteral("Convert Size (Bytes):");
const QString CWaveFileOpenDialog::kFreeSpaceLabel = QStringLiteral("Drive Free Space (Bytes):");

CWaveFileOpenDialog::CWaveFileOpenDialog(CFileDialogServices services, QWidget* parent)
    : CWaveFileDialog(services, AcceptOpen, OpenFilterString(SoundFileFilters()), parent) {
    setFileMode(ExistingFile);
    samplingFrequency_ = AddPanelRow(kSamplingFrequencyLabel);
    channelCount_ = AddPanelRow(kChannelCountLabel);
    sampleFormat_ = AddPanelRow(kSampleFormatLabel);
    fileType_ = AddPanelRow(kFileTypeLabel);
    length_ = AddPanelRow(kLengthLabel);
    convertSize_ = AddPanelRow(kConvertSizeLabel);
    freeSpace_ = AddPanelRow(kFreeSpaceLabel);
    ApplyStartValues(OpenFilterIndex(StoredPreferences().filter, static_cast<int>(nameFilters().size())));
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
    const std::optional<ZQApp::CSoundImportPreview> preview = PreviewImport(path);
    if (!preview) {
        ClearFileValues();
        return;
    }
    const ZQLib::ZQ::CSoundFileFormat& format = preview->format;
    samplingFrequency_->setText(QString::number(format.sampleRate));
    channelCount_->setText(QString::number(format.channels));
    sampleFormat_->setText(QString::fromStdString(ZQApp::SampleFormatText(format)));
    fileType_->setText(QString::fromStdString(format.container));
    length_->setText(QString::fromStdString(ZQApp::DurationText(format.frames, format.sampleRate)));
    if (preview->bytes != 0) {
        ShowBytes(convertSize_, preview->bytes);
    } else {
        convertSize_->clear();  // the song's rate is not known
    }
}

void CWaveFileOpenDialog::ClearFileValues() {
    samplingFrequency_->clear();
    channelCount_->clear();
    sampleFormat_->clear();
    fileType_->clear();
    length_->clear();
    convertSize_->clear();
}

std::string CWaveFileOpenDialog0::Drive() const { return session_.Root(); }

std::optional<ZQApp::CSoundImportPreview> CWaveFileOpenDialog0::PreviewImport(const std::string& path) {
    // Only a regular file is opened: a named pipe is refused at once.
    return ZQApp::PreviewSoundImport(session_, path, ChannelCount());
}

std::vector<CNameFilter> SoundFileFilters() {
    std::vector<CNameFilter> filters;
    std::string every;
    for (const ZQApp::CReadableFileType& type : ZQApp::ReadableFileTypes()) {
        std::string patterns;
        for (const std::string& extension : type.extensions) {
            patterns += (patterns.empty() ? "" : ";") + ("*." + extension);
        }
        every += (every.empty() ? "" : ";") + patterns;
        // RIFF WAVE and AIFF have entries of their own, first in the list.
        if (type.name != "WAV" && type.name != "AIFF") {
            std::string shown = patterns;
            std::replace(shown.begin(), shown.end(), ';', ' ');
            filters.push_back({type.name + "(" + shown + ")", patterns});
        }
    }
    if (!every.empty()) {
        filters.insert(filters.begin(), CNameFilter{"All Sound Files", every});
    }
    return filters;
}

}  // namespace ZQWC
