#pragma once
// The ribbon: TAdvToolBarPager is a tab control whose pages (TAdvPage) hold tool bars
// (TAdvToolBar) of glow buttons; TAdvShapeButton is the round menu button at the left end of its
// tab strip. The pager lays out its tab strip and pages from its own size and font, a page lays out
// its visible tool bars left to right, and a tool bar sizes itself to its buttons and its caption
// (shown at its bottom), so a new language or a rescaled font re-measures everything. The colours
// come from a TAdvToolBarOfficeStyler. Main thread only.
//
// Nothing of the ribbon is out of reach when its texts grow longer than its width: tabs that do
// not fit first give up some of their padding, then the strip scrolls by whole tabs through two
// arrows at its right end (the active tab is kept in view). Tool bars that do not fit fold, from
// the right, into their compact form: a button with the bar's caption that opens the bar's
// compact window, which holds the bar's own controls in a copy of the bar named after it with
// "_SelfClone" (a control keeps its tool bar: ToolBarOf answers the folded bar).
//
// Changing the active tab, by a click or in code, first asks OnChanging (from page, to page,
// allow), which may refuse it; then the tab changes and OnChange runs.

#include "AdvStyler.h"
#include "TabStripScroll.h"

#include <QAbstractButton>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class TAdvGlowButton;
class TAdvPage;
class TAdvPreviewMenu;
class TAdvToolBar;

class TAdvToolBarPager : public QWidget {
    Q_OBJECT
public:
    using TChangingEvent =
        std::function<void(TAdvToolBarPager* Sender, int FromPage, int ToPage, bool& AllowChange)>;
    using TNotifyEvent = std::function<void(TAdvToolBarPager* Sender)>;

    explicit TAdvToolBarPager(QWidget* AParent = nullptr);
    ~TAdvToolBarPager() override;

    // A new page at the end, owned by the pager.
    TAdvPage* AddPage(const QString& ACaption);
    int PageCount() const { return int(FPages.size()); }
    TAdvPage* Pages(int Index) const;
    int IndexOfPage(const TAdvPage* Page) const;

    int ActivePageIndex() const { return FActivePageIndex; }
    TAdvPage* ActivePage() const { return Pages(FActivePageIndex); }
    // Asks OnChanging first; false (nothing changed) when it refused or the index is out of range.
    bool SetActivePageIndex(int Value);

    // The styler whose colours the pager, its pages and tool bars use; nullptr: a built-in default.
    TAdvToolBarOfficeStyler* ToolBarStyler() const;
    void SetToolBarStyler(TAdvToolBarOfficeStyler* Value);

    // Room left of the first tab for the menu button; at least the button's own width.
    int TabOffset() const { return FTabOffset; }
    int EffectiveTabOffset() const;
    void SetTabOffset(int Value);
    // The button at the left end of the tab strip; placed by the pager, not owned.
    void SetApplicationButton(QWidget* Value);
    bool MouseWheelEnabled() const { return FMouseWheelEnabled; }
    void SetMouseWheelEnabled(bool Value) { FMouseWheelEnabled = Value; }

    // Tab strip height, from the font.
    int TabHeight() const;
    // Tab i's rectangle; empty for a hidden tab. A tab scrolled out of the strip lies (partly)
    // left of it or under the scroll arrows.
    QRect TabRect(int Index) const;
    // The tab shown whole at Pos, or -1.
    int TabAt(const QPoint& Pos) const;
    // The part of the tab strip that shows tabs: right of the menu button, left of the arrows.
    QRect TabStripRect() const;
    // Whether the strip scrolls (its arrows show), and the first visible tab it shows.
    bool TabsScrolled() const { return FScroll->Scrolled(); }
    int FirstShownTab() const { return FScroll->FirstShown(); }
    // Scrolls the strip by Step visible tabs (negative: to the left), as the arrows do.
    void ScrollTabs(int Step);
    // Scrolls the strip so that tab Index shows whole.
    void EnsureTabVisible(int Index);

    // Every glow button at any depth, depth first in child order.
    std::vector<TAdvGlowButton*> GlowButtons() const;
    // The first of them that shows Action, or nullptr.
    TAdvGlowButton* FindGlowButton(const QAction* Action) const;
    // The tool bar a widget lies in, or nullptr.
    static TAdvToolBar* ToolBarOf(const QWidget* Control);

    // Lays out pages and tool bars again (after captions or fonts changed).
    void ArrangePages();

    TChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    friend class TAdvPage;
    void LayoutChildren();
    // The padding of the tabs and whether they scroll, from the room the strip has.
    void LayoutTabs();
    int TabPadding() const { return FTabPadding; }
    int TabWidth(const TAdvPage* Page) const;

    std::vector<TAdvPage*> FPages;
    std::unique_ptr<TTabStripScroll> FScroll;
    int FTabPadding = 0;
    int FActivePageIndex = -1;
    int FHotTab = -1;
    int FTabOffset = 0;
    bool FMouseWheelEnabled = false;
    QPointer<TAdvToolBarOfficeStyler> FStyler;
    QPointer<QWidget> FApplicationButton;
    QMetaObject::Connection FStylerConnection;
};

// One tab of the pager: its caption, whether its tab shows, and its tool bars.
class TAdvPage : public QWidget {
    Q_OBJECT
    // By name, so the interface's translation reaches the tab's caption.
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TAdvPage(TAdvToolBarPager* APager);

    TAdvToolBarPager* Pager() const { return FPager; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);

    // A new tool bar at the end of the page, owned by it.
    TAdvToolBar* AddToolBar(const QString& ACaption);
    std::vector<TAdvToolBar*> ToolBars() const;
    // Visible tool bars left to right, each at its own width and the page's height; when they do
    // not fit the page's width, tool bars fold into their compact form from the right until they
    // do (first those that give at least a quarter of their width), and unfold when the room is
    // back.
    void ArrangeToolBars();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    TAdvToolBarPager* FPager;
    QString FCaption;
    bool FTabVisible = true;
    bool FArranging = false;
};

// A group of buttons with a caption at its bottom. Large buttons (picture above the caption) take
// the full height; other controls are stacked three to a column.
class TAdvToolBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TAdvToolBar(QWidget* AParent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    // Puts a control into the tool bar (which becomes its parent, or its copy's while folded) at
    // the end.
    void AddControl(QWidget* Control);
    // Lays out the controls and takes the width they and the caption need (folded: the width of
    // the compact form, the copy in the compact window taking the controls' width).
    void UpdateSize();
    int CaptionHeight() const;

    // The width the bar takes unfolded at its present height, and folded.
    int ExpandedWidth() const;
    int CompactWidth() const;
    // Folded into the compact form: the controls stand in the compact window.
    bool Compact() const { return FCompact; }
    void SetCompact(bool Value);
    // The window a click on the folded bar opens (nullptr until the bar first folds), and the
    // copy of the bar in it; the bar that a copy stands for (nullptr for a bar of the ribbon).
    QWidget* CompactWindow() const { return FCompactWindow; }
    TAdvToolBar* SelfClone() const { return FSelfClone; }
    TAdvToolBar* CloneOf() const { return FCloneOf; }
    // Opens the compact window below the folded bar.
    void ShowCompactWindow();

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    // Lays the controls of Host out at this bar's height (moving them only with Apply); answers
    // the width they and the caption need.
    int LayoutControls(QWidget* Host, bool Apply) const;
    // Moves the controls from one host to the other, each keeping whether it was hidden.
    void MoveControls(QWidget* From, QWidget* To);
    void Adopt(QWidget* Control, QWidget* Host);
    void ArrangePage();
    void PaintCompact(QPainter& P);

    QString FCaption;
    bool FHot = false;
    bool FCompact = false;
    QPointer<QWidget> FCompactWindow;
    QPointer<TAdvToolBar> FSelfClone;
    QPointer<TAdvToolBar> FCloneOf;
};

// The round button at the left of the ribbon's tabs that opens the application menu. Its menu
// opens on the press of the left button, after OnMouseDown.
class TAdvShapeButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TAdvShapeButton(QWidget* AParent = nullptr);

    TAdvPreviewMenu* PreviewMenu() const { return FPreviewMenu; }
    void SetPreviewMenu(TAdvPreviewMenu* Value) { FPreviewMenu = Value; }

    TGradientColors Colors;  // normal face
    TGradientColors Hot;     // face under the mouse
    TColor TextColor = clWhite;
    bool ShowMenuShape = false;  // a drop-down mark beside the text

    std::function<void(TAdvShapeButton* Sender)> OnMouseDown;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    QPointer<TAdvPreviewMenu> FPreviewMenu;
    bool FHot = false;
};
