#pragma once

#include <optional>
#include <string>

#include "soundfile/SoundImport.h"
#include "ui/WaveFileDialog.h"
#include "ui/logic/WaveFileFilters.h"

class QLabel;

namespace ZQApp {
class CCardSession;
}

namespace ZQWC {

// Asks for the sound file an import reads: RIFF WAVE, AIFF, every other kind the program
// reads, or any file. The panel shows the selected file's format as the file has it
// (sampling frequency, channel count, sample format, kind of file and length), the bytes
// its import adds to the card for the tracks it fills once converted for the song, and
// the card's free space. The questions about the file and the card are answered by the
// dialog built on this one.
class CWaveFileOpenDialog : public CWaveFileDialog {
    Q_OBJECT
public:
    static const QString kSamplingFrequencyLabel;
    static const QString kChannelCountLabel;
    static const QString kSampleFormatLabel;
    static const QString kFileTypeLabel;
    static const QString kLengthLabel;
    static const QString kConvertSizeLabel;
    static const QString kFreeSpaceLabel;

    CWaveFileOpenDialog(CFileDialogServices services, QWidget* parent);

    QLabel* SamplingFrequencyBox() const { return samplingFrequency_; }
    QLabel* ChannelCountBox() const { return channelCount_; }
    QLabel* SampleFormatBox() const { return sampleFormat_; }
    QLabel* FileTypeBox() const { return fileType_; }
    QLabel* LengthBox() const { return length_; }
    QLabel* ConvertSizeBox() const { return convertSize_; }
    QLabel* FreeSpaceBox() const { return freeSpace_; }

protected:
    // The card's root folder.
    virtual std::string Drive() const = 0;
    // The format of the file at `path` and the bytes its import into the dialog's target
    // tracks adds to the card; nothing when it is no sound file.
    virtual std::optional<ZQApp::CSoundImportPreview> PreviewImport(const std::string& path) = 0;

    void OnOpen() override;
    void OnSelectionChanged(const QString& path) override;

private:
    // Shows what the file selected now would give.
    void ShowSelectedFile();
    void ClearFileValues();

    QLabel* samplingFrequency_ = nullptr;
    QLabel* channelCount_ = nullptr;
    QLabel* sampleFormat_ = nullptr;
    QLabel* fileType_ = nullptr;
    QLabel* length_ = nullptr;
    QLabel* convertSize_ = nullptr;
    QLabel* freeSpace_ = nullptr;
    bool open_ = false;  // no file is read before the dialog is shown
};

// The open dialog of the program's import, answered by its card session.
class CWaveFileOpenDialog0 : public CWaveFileOpenDialog {
    Q_OBJECT
public:
    CWaveFileOpenDialog0(ZQApp::CCardSession& session, CFileDialogServices services, QWidget* parent)
        : CWaveFileOpenDialog(services, parent), session_(session) {}

protected:
    std::string Drive() const override;
    std::optional<ZQApp::CSoundImportPreview> PreviewImport(const std::string& path) override;

private:
    ZQApp::CCardSession& session_;
};

// The entries of the open dialog's list of types besides RIFF WAVE, AIFF and every file:
// every sound file the program reads, then each kind of them.
std::vector<CNameFilter> SoundFileFilters();

}  // namespace ZQWC
