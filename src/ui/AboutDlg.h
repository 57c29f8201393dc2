#pragma once

#include <QDialog>

class QLabel;

namespace ZQWC {

// The about box: the application's icon, title, version and legal notice, the last two
// from the version information built into the program.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QString VersionText() const;
    QString LegalNoticeText() const;

private:
    QLabel* version_ = nullptr;
    QLabel* legalNotice_ = nullptr;
};

}  // namespace ZQWC
