#include "ui/StatusLine.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>

namespace ZQWC {

CStatusLine::CStatusLine(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    // The texts keep the same distance from the window's edges as a layout's contents.
    setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0,
                       style()->pixelMetric(QStyle::PM_LayoutRightMargin), 0);
    messageLabel_ = new QLabel(this);
    messageLabel_->setTextFormat(Qt::RichText);
    messageLabel_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    messageLabel_->setMinimumWidth(0);
    messageLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(messageLabel_, 1);
    // The message is fitted to the room its label is given, whenever that changes.
    messageLabel_->installEventFilter(this);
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

bool CStatusLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == messageLabel_ && event->type() == QEvent::Resize) {
        Render();
    }
    return QStatusBar::eventFilter(watched, event);
}

void CStatusLine::Render() {
    // Names come from the card and the file system: escaped, never taken for markup.
    // Whatever does not fit is cut with "…", the whole text in the tool tip: a folder at
    // its front (its end names it best), any other message at its end.
    const QString before = QString::fromStdString(message_.before);
    const QString after = QString::fromStdString(message_.after);
    QString folder = QString::fromStdString(message_.folder);
    const QString whole = before + folder + after;
    const QFontMetrics metrics(messageLabel_->font());
    const int width = std::max(messageLabel_->contentsRect().width(), 0);
    messageLabel_->setToolTip(whole);
    if (!folder.isEmpty()) {
        const int room = width - metrics.horizontalAdvance(before + after) - 4;
        folder = metrics.elidedText(folder, Qt::ElideLeft,
                                    std::max(room, metrics.horizontalAdvance(QStringLiteral("\u2026/mix"))));
        QString rest = after;
        if (metrics.horizontalAdvance(before + folder + after) > width) {
            // Even a short folder leaves no room for all of the words after it.
            rest = metrics.elidedText(after, Qt::ElideRight,
                                      std::max(width - metrics.horizontalAdvance(before + folder), 0));
        }
        messageLabel_->setText(before.toHtmlEscaped() + QStringLiteral("<a href=\"folder\">") + folder.toHtmlEscaped() +
                               QStringLiteral("</a>") + rest.toHtmlEscaped());
    } else {
        messageLabel_->setText(metrics.elidedText(whole, Qt::ElideRight, width).toHtmlEscaped());
    }
}

}  // namespace ZQWC
