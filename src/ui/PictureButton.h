#pragma once

#include <QAbstractButton>
#include <QString>

namespace ZQWC {

// A push button drawn from four images named after its caption with the suffix U
// (normal), D (pressed), F (focused) and X (disabled); it takes the size of its images.
class CPictureButton : public QAbstractButton {
    Q_OBJECT
public:
    CPictureButton(const QString& caption, QWidget* parent);

    const QString& caption() const { return caption_; }
    // The name of the image shown now, as "GOU".
    QString ImageName() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

}  // namespace ZQWC
