#pragma once
// TTabStripScroll: the scrolling of a strip of tabs that do not fit (the ribbon's, a smooth tab
// pager's): two arrows at the strip's right end, named "BtnTabsScrollLeft" and
// "BtnTabsScrollRight", scroll it by whole visible tabs; the first tab shown is never further right
// than needed to show the last one whole. The strip tells how many tabs it has, which are visible,
// where a tab lies as laid out from the first tab shown, and where the room for tabs ends (left of
// the arrows while they show); it places the arrows itself. Main thread only.

#include <QRect>
#include <functional>

class QToolButton;
class QWidget;

class TTabStripScroll {
public:
    struct TStrip {
        std::function<int()> Count;
        std::function<bool(int Index)> Visible;
        std::function<QRect(int Index)> TabRect;
        std::function<int()> RoomRight;  // the last pixel column tabs show in
        std::function<void()> Changed;   // after a scroll: the strip repaints
    };

    TTabStripScroll(QWidget* Owner, TStrip Strip);

    QToolButton* LeftArrow() const { return FLeft; }
    QToolButton* RightArrow() const { return FRight; }
    // Whether the strip scrolls (its arrows show), and the first visible tab it shows.
    bool Scrolled() const { return FScrolled; }
    int FirstShown() const { return FFirstShown; }
    // After a new layout: whether the tabs still do not fit; not scrolling, the first tab shows
    // first again. ActiveIndex is kept in view.
    void SetScrolled(bool Value, int ActiveIndex);
    // By Step visible tabs (negative: to the left), as the arrows do.
    void Scroll(int Step);
    // So that tab Index shows whole.
    void EnsureVisible(int Index);

private:
    void UpdateArrows();

    TStrip FStrip;
    QToolButton* FLeft;
    QToolButton* FRight;
    bool FScrolled = false;
    int FFirstShown = 0;
};
