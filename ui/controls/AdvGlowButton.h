#pragma once
// TAdvGlowButton: the program's flat gradient button. It shows a caption and a picture, may show
// an action (caption, hint, picture, enabled, visible and, in a group, checked as down follow the
// action; a click triggers it), may drop down a menu, and may belong to a group of buttons of one
// parent of which at most one is down. Painted from its appearance (usually a pager styler's) in
// its own font, so scaling its geometry and font scales it. Main thread only.
//
// Order of a click with the left button: the group's down state changes, the action is triggered
// (or the drop-down menu pops up), OnClick runs, and then OnMouseUp, so a mouse-up handler sees
// what the action made of its checked state.

#include "AdvKeys.h"
#include "AdvStyler.h"

#include <QAbstractButton>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <functional>

class QAction;

class TAdvGlowButton : public QAbstractButton {
    Q_OBJECT
    // The names the forms and bindings use.
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(QMenu* DropDownMenu READ DropDownMenu WRITE SetDropDownMenu)
    Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
public:
    enum TButtonLayout { blGlyphLeft, blGlyphTop };

    using TNotifyEvent = std::function<void(TAdvGlowButton* Sender)>;
    using TMouseEvent =
        std::function<void(TAdvGlowButton* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y)>;
    // Key 0 after the handler: the key is consumed.
    using TKeyEvent = std::function<void(TAdvGlowButton* Sender, TVirtualKey& Key, TShiftState Shift)>;
    using TMouseWheelEvent = std::function<void(TAdvGlowButton* Sender, TShiftState Shift, int WheelDelta,
                                                const QPoint& MousePos, bool& Handled)>;

    explicit TAdvGlowButton(QWidget* AParent = nullptr);
    ~TAdvGlowButton() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& Value);

    // The action shown; nullptr for none. Not owned.
    QAction* Action() const { return FAction; }
    void SetAction(QAction* Value);

    // The menu a click drops down below the button (with DropDownSplit only a click on the arrow).
    // Not owned.
    QMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(QMenu* Value);
    bool DropDownButton() const { return FDropDownButton; }  // draws the arrow
    void SetDropDownButton(bool Value);
    bool DropDownSplit() const { return FDropDownSplit; }
    void SetDropDownSplit(bool Value);
    // Pops the drop-down menu up below the button (nothing without one).
    void DoDropDown();

    // Group behaviour: a click puts a grouped button down and the other buttons of its group (same
    // parent, same group index) up; with AllowAllUp a click on a down button puts it up.
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
    // A grouped button with an action whose checked state differs from Down takes that state.
    // Answers whether it changed.
    bool SyncDownWithAction();

    const TGlowButtonAppearance& Appearance() const { return FAppearance; }
    void SetAppearance(const TGlowButtonAppearance& Value);
    bool Rounded() const { return FRounded; }
    void SetRounded(bool Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    // With the picture on top, a caption of several words takes two lines where that makes the
    // button narrower; the picture gets smaller to leave them room.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    QIcon Picture() const { return icon(); }
    void SetPicture(const QIcon& Value);
    // The caption's colour; clDefault: the appearance's text colour.
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor Value);
    // The colour the caption is painted in now.
    QColor CaptionColor() const;
    // A caption beside its picture (not one under it, which wraps): the room it is painted in
    // (beside the picture, short of the drop-down arrow), and the font: the button's own, or, where
    // the caption would be cut, the largest smaller one it fits in, down to two thirds (as the
    // resize helper fits the forms' captions). Menu buttons show the chosen entry, which may be
    // longer than the designed caption.
    QRect CaptionRect() const;
    QFont CaptionFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    TNotifyEvent OnClick;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnEnter;
    TKeyEvent OnKeyDown;
    TMouseWheelEvent OnMouseWheel;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void nextCheckState() override {}

private:
    void Clicked();
    void ActionChanged();
    bool InArrow(const QPoint& Pos) const;
    int ArrowWidth() const;
    // The caption's width as shown: its widest line when it wraps.
    int CaptionWidth() const;

    QPointer<QAction> FAction;
    QPointer<QMenu> FDropDownMenu;
    QMetaObject::Connection FActionChanged;
    QMetaObject::Connection FActionDestroyed;
    bool FDropDownButton = false;
    bool FDropDownSplit = false;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FAllowAllUp = false;
    bool FRounded = true;
    bool FHot = false;
    bool FPressedOnArrow = false;
    TButtonLayout FLayout = blGlyphLeft;
    bool FWordWrap = false;
    TColor FFontColor = clDefault;
    TGlowButtonAppearance FAppearance;
};
