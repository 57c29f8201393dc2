#pragma once

#include <QStatusBar>
#include <QString>

#include "ui/logic/StatusText.h"

class QLabel;

namespace ZQWC {

// The line under the main dialog: what the last command did, with the folder it wrote
// to as a link, and on the right the state of the card shown.
class CStatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit CStatusLine(QWidget* parent);

    // Replaces the message; its folder, when it has one, is a link that sends
    // FolderActivated. A message too long for the line is cut with "…" (a folder at its
    // front, other words at their end) and shown whole in the tool tip.
    void ShowMessage(const CStatusMessage& message);
    void ClearMessage();
    // The plain text of the message shown.
    QString MessageText() const { return QString::fromStdString(message_.Text()); }
    QString MessageFolder() const { return QString::fromStdString(message_.folder); }
    QLabel* MessageLabel() const { return messageLabel_; }

    void SetCardState(const QString& text);
    QString CardState() const;

Q_SIGNALS:
    // The user clicked the folder of the message.
    void FolderActivated(const QString& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Render();

    CStatusMessage message_;
    QLabel* messageLabel_ = nullptr;
    QLabel* cardStateLabel_ = nullptr;
};

}  // namespace ZQWC
