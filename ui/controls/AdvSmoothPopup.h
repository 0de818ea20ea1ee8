#pragma once
// TAdvSmoothPopup: a rounded call-out window with an optional header and an arrow on one of its
// sides, holding one control of its owner's (the content is moved into the pop-up while it shows
// and sized to it). PopupAt places it so that the arrow's tip lies on a given point; a click
// outside closes it. Main thread only.

#include "Lib.Rtl.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QPropertyAnimation;
class QToolButton;

class TAdvSmoothPopup : public QFrame {
    Q_OBJECT
public:
    // The side that carries the arrow, and where along it (fraction of the side from its top or
    // left end).
    enum TArrowSide { asNone, asLeft, asTop, asRight, asBottom };
    // Where the pop-up opens beside a control: above it, running right from its left edge or left
    // from its right edge.
    enum TPopupDirection { pdTopRight, pdTopLeft };

    explicit TAdvSmoothPopup(QWidget* AParent = nullptr);

    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* Value);
    QString HeaderCaption() const;
    void SetHeaderCaption(const QString& Value);
    // A button at the header's right that closes the pop-up; an empty caption removes it.
    void SetCloseButtonCaption(const QString& Value);
    QToolButton* CloseButton() const { return FCloseButton; }
    bool StayOnTop() const { return FStayOnTop; }
    void SetStayOnTop(bool Value);
    // Opening fades the pop-up in while on.
    bool Animation = true;
    TColor Color = 0xFFF8F0;  // face (BGR)
    TColor BorderColor = clGray;

    void SetArrow(TArrowSide Side, double Position);
    TArrowSide ArrowSide() const { return FArrowSide; }
    double ArrowPosition() const { return FArrowPosition; }
    int ArrowSize() const;

    // Shows the pop-up so that the arrow's tip (or, without an arrow, its top left corner) lies
    // at the global point.
    void PopupAt(const QPoint& GlobalTip);
    // Shows the pop-up beside Control with the arrow at Control's near corner.
    void PopupAtControl(QWidget* Control, TPopupDirection Direction);
    void ClosePopup();
    bool IsOpen() const { return isVisible(); }
    // The arrow's tip in the pop-up's own coordinates.
    QPoint ArrowTip() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void UpdateLayout();

    QPointer<QWidget> FControl;
    QLabel* FHeader;
    QToolButton* FCloseButton = nullptr;
    QPropertyAnimation* FFadeIn = nullptr;
    bool FStayOnTop = false;
    TArrowSide FArrowSide = asNone;
    double FArrowPosition = 0.5;
};
