#pragma once
// TAdvSmoothPopup: a rounded call-out window with an optional header and an arrow on one of its
// sides, holding one control of its owner's (the content is moved into the pop-up while it shows
// and sized to it). PopupAt places it so that the arrow's tip lies on a given point; a click
// outside closes it. Main thread only.

#include "Lib.Rtl.h"

#include <QFrame>
#include <QPointer>

class QLabel;

class TAdvSmoothPopup : public QFrame {
    Q_OBJECT
public:
    // The side that carries the arrow, and where along it (fraction of the side from its top or
    // left end).
    enum TArrowSide { asNone, asLeft, asTop, asRight, asBottom };

    explicit TAdvSmoothPopup(QWidget* AParent = nullptr);

    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* Value);
    QString HeaderCaption() const;
    void SetHeaderCaption(const QString& Value);
    TColor Color = 0xFFF8F0;  // face (BGR)
    TColor BorderColor = clGray;

    void SetArrow(TArrowSide Side, double Position);
    TArrowSide ArrowSide() const { return FArrowSide; }
    double ArrowPosition() const { return FArrowPosition; }
    int ArrowSize() const;

    // Shows the pop-up so that the arrow's tip (or, without an arrow, its top left corner) lies
    // at the global point.
    void PopupAt(const QPoint& GlobalTip);
    // The arrow's tip in the pop-up's own coordinates.
    QPoint ArrowTip() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void UpdateLayout();

    QPointer<QWidget> FControl;
    QLabel* FHeader;
    TArrowSide FArrowSide = asNone;
    double FArrowPosition = 0.5;
};
