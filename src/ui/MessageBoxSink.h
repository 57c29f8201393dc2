#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/logic/IMessageSink.h"

namespace ZQWC {

// Shows messages as warning boxes with one OK button, captioned with the title of the
// window they belong to, with the detail as the box's secondary text; and questions as
// boxes with OK and Cancel.
class CMessageBoxSink : public IMessageSink {
public:
    // Without a caption of its own, a box takes its parent window's title.
    CMessageBoxSink() = default;
    explicit CMessageBoxSink(QString caption) : caption_(std::move(caption)) {}

    void SetParent(QWidget* parent) { parent_ = parent; }
    void ShowWarning(const std::string& text, const std::string& detail) override;
    bool AskOkCancel(const std::string& text, const std::string& title) override;
    int AskChoice(const std::string& text, const std::string& title, const std::vector<std::string>& buttons) override;

private:
    QString Caption() const;

    QString caption_;
    QPointer<QWidget> parent_;
};

}  // namespace ZQWC
