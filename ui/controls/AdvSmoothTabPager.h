#pragma once
// TAdvSmoothTabPager: a tab control with rounded tabs along its top, each tab with its own font
// and an optional status mark (a small coloured badge with a caption at the tab's top right, moved
// by its offsets). Tab height, margins and spacing are properties, so a page can scale them to its
// font (TVclCommon::ScaleSmoothTabPager). Tabs that do not fit the strip first give up the room
// beside their captions, then scroll by two arrows at the strip's right end (the active tab kept in
// view). Clicking a tab activates it; a click on a status mark goes to OnStatusClick instead when
// that is set. Main thread only.

#include "Lib.Rtl.h"
#include "TabStripScroll.h"

#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class TAdvSmoothTabPager : public QWidget {
    Q_OBJECT
public:
    struct TTabStatus {
        QString Caption;
        bool Visible = false;
        int OffsetLeft = 0;
        int OffsetTop = 0;
        QFont Font;
        TColor Color = clRed;
        TColor FontColor = clWhite;
    };
    struct TTab {
        QString Caption;
        QFont Font;
        TTabStatus Status;
        QWidget* Page = nullptr;  // owned by the pager
        // A hidden tab takes no room in the strip and cannot become active.
        bool TabVisible = true;
        QString Hint;  // the tab's tool tip
    };

    explicit TAdvSmoothTabPager(QWidget* AParent = nullptr);

    // A new tab at the end with an empty page; returns the page.
    QWidget* AddPage(const QString& ACaption);
    int PageCount() const { return int(FTabs.size()); }
    TTab& Tab(int Index) { return FTabs.at(std::size_t(Index)); }
    const TTab& Tab(int Index) const { return FTabs.at(std::size_t(Index)); }
    // After a tab's fields were changed.
    void TabsChanged();

    int ActivePageIndex() const { return FActivePageIndex; }
    void SetActivePageIndex(int Value);
    std::function<void(TAdvSmoothTabPager* Sender)> OnChange;
    // A click on a tab's visible status mark (instead of the tab's activation).
    std::function<void(TAdvSmoothTabPager* Sender, int TabIndex)> OnStatusClick;

    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int Value);
    int TabMarginLeft() const { return FTabMarginLeft; }
    int TabMarginRight() const { return FTabMarginRight; }
    int TabMarginStart() const { return FTabMarginStart; }  // before the first tab
    int TabSpacing() const { return FTabSpacing; }
    void SetTabMargins(int Left, int Right, int Start, int Spacing);

    // Tab Index's rectangle; empty for a hidden tab. A tab scrolled out of the strip lies (partly)
    // left of it or under the scroll arrows.
    QRect TabRect(int Index) const;
    int TabAt(const QPoint& Pos) const;
    // Whether the strip scrolls (its arrows show); scrolls it by Step visible tabs (negative: to
    // the left), as the arrows do.
    bool TabsScrolled() const { return FScroll->Scrolled(); }
    void ScrollTabs(int Step) { FScroll->Scroll(Step); }
    // Tab Index's status mark; empty while it is hidden.
    QRect StatusRect(int Index) const;

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void LayoutPages();
    // The room beside the captions and whether the strip scrolls, from the room the strip has.
    void LayoutTabs();
    // The part of the strip the tabs show in: left of the arrows while they show.
    QRect TabStripRect() const;
    int TabWidth(const TTab& Tab) const;

    std::vector<TTab> FTabs;
    int FActivePageIndex = -1;
    int FTabHeight = 26;
    int FTabMarginLeft = 4;
    int FTabMarginRight = 4;
    int FTabMarginStart = 4;
    int FTabSpacing = 4;
    // The room beside a caption: up to its font's height, less while the tabs do not fit.
    int FTabPadding = 1 << 16;
    std::unique_ptr<TTabStripScroll> FScroll;
};
