#include "ui/WaveFileDialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include "cardfs/CardVolume.h"
#include "ui/logic/SizeText.h"

namespace ZQWC {

namespace {

// The dialog's grid: labels, the name and type boxes, then the buttons.
constexpr int kLabelColumn = 0;
constexpr int kValueColumn = 1;

}  // namespace

QLabel* CWaveFileDialog::AddPanelRow(const QString& label) {
    QGridLayout* grid = Grid();
    auto* value = new QLabel(this);
    value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000,000,000")));
    auto* caption = new QLabel(label, this);
    caption->setBuddy(value);
    if (grid == nullptr) {
        return value;  // no grid to join: the values are still kept
    }
    if (firstPanelRow_ < 0) {
        // A line between the toolkit's controls and the panel.
        firstPanelRow_ = grid->rowCount();
        auto* line = new QFrame(this);
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        grid->addWidget(line, firstPanelRow_, 0, 1, grid->columnCount());
    }
    const int row = grid->rowCount();
    grid->addWidget(caption, row, kLabelColumn);
    grid->addWidget(value, row, kValueColumn);
    return value;
}

void CWaveFileDialog::ShowBytes(QLabel* box, uint64_t bytes) {
    box->setText(QString::fromStdString(GroupedNumber(bytes)));
}

void CWaveFileDialog::ShowFreeSpace(QLabel* box, const std::string& path) {
    uint64_t freeBytes = 0;
    if (!path.empty() && ZQLib::ZQ::CCardVolume::GetFreeSpace(path, freeBytes)) {
        ShowBytes(box, freeBytes);
    } else {
        box->clear();
    }
}

}  // namespace ZQWC
