#pragma once

#include <QAbstractButton>

#include "ui/logic/TrackCell.h"

namespace ZQWC {

// One cell of the track selection matrix: a button that shows whether its V-track is
// recorded and selected, toggles itself on a click or the space key and then tells
// its commander, and hands arrow keys to its caret modifier.
class CTrackButton : public QAbstractButton {
    Q_OBJECT
public:
    // Told after every click or space key; told on Enter and right clicks (activator).
    class ICommander {
    public:
        virtual ~ICommander() = default;
        virtual void Command(CTrackButton& cell) = 0;
    };
    // Asked to move the keyboard focus on arrow keys.
    class ICaretModifier {
    public:
        virtual ~ICaretModifier() = default;
        virtual void Move(CTrackButton& cell, int direction) = 0;
    };

    // `state` is the cell's state in the matrix model; it outlives the button.
    CTrackButton(CTrackCell& state, QWidget* parent);

    void SetCommander(ICommander* commander) { commander_ = commander; }
    void SetCaretModifier(ICaretModifier* caretModifier) { caretModifier_ = caretModifier; }
    void SetActivator(ICommander* activator) { activator_ = activator; }

    int vtrack() const { return state_.vtrack; }
    int track() const { return state_.track; }
    int CellIndex() const { return state_.Index(); }
    bool recorded() const { return state_.recorded; }
    bool selected() const { return state_.selected; }
    bool exportMode() const { return state_.exportMode; }
    bool paired() const { return state_.paired; }

    // Takes enabled state and looks from the model.
    void Refresh();

    // The image the cell shows now, by the cell drawing rule.
    int ImageId() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ToggleAndCommand();
    void Activate();

    CTrackCell& state_;
    ICommander* commander_ = nullptr;
    ICaretModifier* caretModifier_ = nullptr;
    ICommander* activator_ = nullptr;
};

}  // namespace ZQWC
