#pragma once
// The ribbon: TAdvToolBarPager is a tab control whose pages (TAdvPage) hold tool bars
// (TAdvToolBar) of glow buttons; TAdvShapeButton is the round menu button at the left end of its
// tab strip. The pager lays out its tab strip and pages from its own size and font, a page lays out
// its visible tool bars left to right, and a tool bar sizes itself to its buttons and its caption
// (shown at its bottom), so a new language or a rescaled font re-measures everything. The colours
// come from a TAdvToolBarOfficeStyler. Main thread only.
//
// Changing the active tab, by a click or in code, first asks OnChanging (from page, to page,
// allow), which may refuse it; then the tab changes and OnChange runs.

#include "AdvStyler.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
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
    // Tab i's rectangle; empty for a hidden tab.
    QRect TabRect(int Index) const;
    int TabAt(const QPoint& Pos) const;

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

private:
    friend class TAdvPage;
    void LayoutChildren();

    std::vector<TAdvPage*> FPages;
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
    // Visible tool bars left to right, each at its own width and the page's height.
    void ArrangeToolBars();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    TAdvToolBarPager* FPager;
    QString FCaption;
    bool FTabVisible = true;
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
    // Puts a control into the tool bar (which becomes its parent) at the end.
    void AddControl(QWidget* Control);
    // Lays out the controls and takes the width they and the caption need.
    void UpdateSize();
    int CaptionHeight() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    QString FCaption;
    bool FHot = false;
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
