#include "ui/StatusLine.h"

#include <QLabel>
#include <QResizeEvent>

namespace ZQWC {

CStatusLine::CStatusLine(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    messageLabel_ = new QLabel(this);
    messageLabel_->setTextFormat(Qt::RichText);
    messageLabel_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    messageLabel_->setMinimumWidth(0);
    messageLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(messageLabel_, 1);
    connect(messageLabel_, &QLabel::linkActivated, this, [this] {
        if (!message_.folder.empty()) {
            Q_EMIT FolderActivated(QString::fromStdString(message_.folder));
        }
    });
    cardStateLabel_ = new QLabel(this);
    addPermanentWidget(cardStateLabel_);
}

void CStatusLine::ShowMessage(const CStatusMessage& message) {
    message_ = message;
    Render();
}

void CStatusLine::ClearMessage() { ShowMessage({}); }

void CStatusLine::SetCardState(const QString& text) {
    cardStateLabel_->setText(text);
    Render();
}

QString CStatusLine::CardState() const { return cardStateLabel_->text(); }

void CStatusLine::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    Render();
}

void CStatusLine::Render() {
    // Names come from the card and the file system: escaped, never taken for markup.
    const QString before = QString::fromStdString(message_.before);
    const QString after = QString::fromStdString(message_.after);
    QString folder = QString::fromStdString(message_.folder);
    messageLabel_->setToolTip(folder);
    if (!folder.isEmpty()) {
        const QFontMetrics metrics(messageLabel_->font());
        const int room = messageLabel_->width() - metrics.horizontalAdvance(before + after) - 4;
        folder = metrics.elidedText(folder, Qt::ElideLeft,
                                    std::max(room, metrics.horizontalAdvance(QStringLiteral("\u2026/mix"))));
        messageLabel_->setText(before.toHtmlEscaped() + QStringLiteral("<a href=\"folder\">") + folder.toHtmlEscaped() +
                               QStringLiteral("</a>") + after.toHtmlEscaped());
    } else {
        messageLabel_->setText((before + after).toHtmlEscaped());
    }
}

}  // namespace ZQWC
