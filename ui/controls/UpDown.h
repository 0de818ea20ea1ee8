#pragma once
// TUpDown: the pair of arrow buttons beside a value edit, in place of the platform's up-down
// control. A click on an arrow moves Position by Increment (clamped to Min .. Max), then runs
// OnClick and emits Clicked with btNext for up and btPrev for down, also when the position could
// not move; pages that step a variable themselves ignore the position and read the modifiers of the
// click (Shift and Ctrl choose the larger steps). Main thread only.

#include "Lib.ControlRtti.h"

#include <QWidget>

class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
public:
    explicit TUpDown(QWidget* AParent = nullptr);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    // Keeps Position within the new range.
    void SetRange(int AMin, int AMax);
    int Position() const { return FPosition; }
    // Clamped to Min .. Max; runs no handler.
    void SetPosition(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }
    // The modifiers of the last click.
    Qt::KeyboardModifiers ClickModifiers() const { return FModifiers; }
    // As a click on the arrow does.
    void Click(TUDBtnType Button);

    TUDClickEvent OnClick;

signals:
    // After a click of either arrow, after OnClick.
    void Clicked(TUDBtnType Button);

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QToolButton* FUp;
    QToolButton* FDown;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FIncrement = 1;
    Qt::KeyboardModifiers FModifiers;
};
