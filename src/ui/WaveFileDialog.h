#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "ui/FileDlg.h"

class QLabel;

namespace ZQWC {

// A file dialog for the wave file of a conversion: knows how many tracks the conversion
// fills and carries an information panel below the toolkit's own controls, one row of
// label and value per fact. The rows join the dialog's grid, so the panel follows its
// width and font and the values line up with the file name box.
class CWaveFileDialog : public CFileDlg {
    Q_OBJECT
public:
    using CFileDlg::CFileDlg;

    // The tracks the conversion fills: 1, or 2 for a stereo pair.
    int ChannelCount() const { return channelCount_; }
    void SetChannelCount(int count) { channelCount_ = count; }

protected:
    // Adds a row to the panel; returns its value box, empty at first.
    QLabel* AddPanelRow(const QString& label);
    // A byte count in the box, grouped by thousands.
    static void ShowBytes(QLabel* box, uint64_t bytes);
    // The free space of the volume holding `path`; an empty box when it is not known.
    static void ShowFreeSpace(QLabel* box, const std::string& path);

private:
    int channelCount_ = 1;
    int firstPanelRow_ = -1;
};

}  // namespace ZQWC
