#pragma once

#include <QAbstractButton>

namespace ZQWC {

// EXPORT (function 0) or IMPORT (function 1); shows whether its function is the
// chosen one. A press reaches the dialog as the button's clicked signal.
class CFunctionButton : public QAbstractButton {
    Q_OBJECT
public:
    CFunctionButton(int function, bool checked, QWidget* parent);

    int function() const { return function_; }
    bool checked() const { return checked_; }
    void SetChecked(bool checked);

    int ImageId() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int function_;
    bool checked_;
};

}  // namespace ZQWC
