#pragma once

#include <QAbstractButton>

namespace ZQWC {

// Links the two tracks of a stereo pair; shows whether the link is on. A press
// reaches the dialog as the button's clicked signal.
class CStereoLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    CStereoLinkButton(int firstTrack, QWidget* parent);

    int firstTrack() const { return firstTrack_; }
    bool on() const { return on_; }
    void SetOn(bool on);

    int ImageId() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int firstTrack_;
    bool on_ = false;
};

}  // namespace ZQWC
