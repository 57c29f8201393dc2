/*
 * Builds the about box at a fixed size, placing every widget by dialog units instead of a layout,
 * so the positions follow the dialog font. The version and legal-notice labels are kept as members
 * so VersionText and LegalNoticeText return exactly what is shown. The title constant serves both
 * the caption and the bold label, and OK accepts the dialog.
 */
#include "ui/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "ui/DialogUnits.h"
#include "ui/ImageLibrary.h"
#include "ui/logic/VersionInfo.h"

namespace ZQWC {

namespace {

constexpr const char* kTitle = "RO Duzodo Zivi Revuzorav";

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About %1").arg(QLatin1String(kTitle)));
    // CustomizeWindowHint drops the default decorations, so only the title bar and the close
    // button named here remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(DialogUnits::Size(235, 49));
    setFont(DialogUnits::DialogFont(font()));

    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->setGeometry(QRect(DialogUnits::Point(10, 14), QSize(32, 32)));

    auto* title = new QLabel(QLatin1String(kTitle), this);
    title->setObjectName(QStringLiteral("titleText"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setGeometry(DialogUnits::Rect(40, 8, 135, 10));

    // Both strings are read through GetVersionString with the keys "FileVersion" and
    // "LegalCopyright"; the object names let each label be found by name.
    version_ = new QLabel(QStringLiteral("Version ") + QString::fromStdString(GetVersionString("FileVersion")), this);
    version_->setObjectName(QStringLiteral("versionText"));
    version_->setGeometry(DialogUnits::Rect(40, 19, 130, 10));

    legalNotice_ = new QLabel(QString::fromStdString(GetVersionString("LegalCopyright")), this);
    legalNotice_->setObjectName(QStringLiteral("legalNoticeText"));
    legalNotice_->setGeometry(DialogUnits::Rect(40, 30, 190, 10));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setGeometry(DialogUnits::Rect(178, 7, 50, 14));
    ok->setDefault(true);
    // OK takes the focus at once, so Enter closes the box without a click.
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString CAboutDlg::VersionText() const { return version_->text(); }

QString CAboutDlg::LegalNoticeText() const { return legalNotice_->text(); }

}  // namespace ZQWC
