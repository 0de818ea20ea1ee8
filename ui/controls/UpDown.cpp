/*
 * Keeps a position clamped to a range, with two auto-repeating arrow buttons that split the
 * widget's height. A click on the upper one adds the increment and a click on the lower one
 * subtracts it. OnClick and then the Clicked signal report which button it was. An event filter on
 * both buttons records the keyboard modifiers of their mouse presses and releases.
 */
#include "UpDown.h"

#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

TUpDown::TUpDown(QWidget* AParent)
    : QWidget(AParent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
    FUp->setObjectName(QStringLiteral("Up"));
    FDown->setObjectName(QStringLiteral("Down"));
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {FUp, FDown}) {
        button->setFocusPolicy(Qt::NoFocus);
        // Holding a button down repeats its click, stepping the position each time.
        button->setAutoRepeat(true);
        button->installEventFilter(this);
    }
    connect(FUp, &QToolButton::clicked, this, [this] { Click(btNext); });
    connect(FDown, &QToolButton::clicked, this, [this] { Click(btPrev); });
    resize(17, 24);
}

void TUpDown::SetRange(int AMin, int AMax) {
    FMin = AMin;
    // A maximum below the minimum is raised to it: SetRange(5, 2) gives the range 5..5. The
    // current position is pulled inside the range.
    FMax = std::max(AMin, AMax);
    FPosition = std::clamp(FPosition, FMin, FMax);
}

void TUpDown::SetPosition(int Value) {
    FPosition = std::clamp(Value, FMin, FMax);
}

void TUpDown::Click(TUDBtnType Button) {
    // The position is clamped after the step, so a click at an end still reaches OnClick and
    // Clicked though nothing moves.
    SetPosition(FPosition + (Button == btNext ? FIncrement : -FIncrement));
    if (OnClick) {
        OnClick(this, Button);
    }
    emit Clicked(Button);
}

void TUpDown::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // With an odd height the lower button takes the extra pixel: 25 px gives 12 and 13.
    const int half = height() / 2;
    FUp->setGeometry(0, 0, width(), half);
    FDown->setGeometry(0, half, width(), height() - half);
}

bool TUpDown::eventFilter(QObject* Watched, QEvent* Event) {
    // The modifiers of the press that leads to the click.
    if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease) {
        FModifiers = static_cast<QMouseEvent*>(Event)->modifiers();
    }
    return QWidget::eventFilter(Watched, Event);
}
