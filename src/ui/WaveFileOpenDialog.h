#pragma once

#include <cstdint>
#include <string>

#include "ui/WaveFileDialog.h"

class QLabel;

namespace ZQLib::ZQ {
class CCardVolume;
struct CWaveFileInfo;
}  // namespace ZQLib::ZQ

namespace ZQWC {

// Asks for the wave file an import reads: RIFF WAVE, AIFF or any file. The panel shows
// the selected file's sampling frequency and channel count, the bytes its import adds
// to the card for the tracks it fills, and the card's free space. The questions about
// the file and the card are answered by the dialog built on this one.
class CWaveFileOpenDialog : public CWaveFileDialog {
    Q_OBJECT
public:
    static const QString kSamplingFrequencyLabel;
    static const QString kChannelCountLabel;
    static const QString kConvertSizeLabel;
    static const QString kFreeSpaceLabel;

    CWaveFileOpenDialog(CFileDialogServices services, QWidget* parent);

    QLabel* SamplingFrequencyBox() const { return samplingFrequency_; }
    QLabel* ChannelCountBox() const { return channelCount_; }
    QLabel* ConvertSizeBox() const { return convertSize_; }
    QLabel* FreeSpaceBox() const { return freeSpace_; }

protected:
    // The card's root folder.
    virtual std::string Drive() const = 0;
    // Opens `path` as the import's source; false when it is no wave file.
    virtual bool OpenImportFile(const std::string& path) = 0;
    // The format of the source opened last.
    virtual const ZQLib::ZQ::CWaveFileInfo* ImportFile() const = 0;
    // The import's range becomes the whole source.
    virtual void PrepareImportRange() = 0;
    // The bytes the import of the range adds to the card for the source's channels.
    virtual uint64_t ImportSize() const = 0;

    void OnOpen() override;
    void OnSelectionChanged(const QString& path) override;

private:
    // Shows what the file selected now would give.
    void ShowSelectedFile();
    void ClearFileValues();

    QLabel* samplingFrequency_ = nullptr;
    QLabel* channelCount_ = nullptr;
    QLabel* convertSize_ = nullptr;
    QLabel* freeSpace_ = nullptr;
    bool open_ = false;  // no file is read before the dialog is shown
};

// The open dialog of the program's import, answered by its card volume.
class CWaveFileOpenDialog0 : public CWaveFileOpenDialog {
    Q_OBJECT
public:
    CWaveFileOpenDialog0(ZQLib::ZQ::CCardVolume& volume, CFileDialogServices services, QWidget* parent)
        : CWaveFileOpenDialog(services, parent), volume_(volume) {}

protected:
    std::string Drive() const override;
    bool OpenImportFile(const std::string& path) override;
    const ZQLib::ZQ::CWaveFileInfo* ImportFile() const override;
    void PrepareImportRange() override;
    uint64_t ImportSize() const override;

private:
    ZQLib::ZQ::CCardVolume& volume_;
};

}  // namespace ZQWC
