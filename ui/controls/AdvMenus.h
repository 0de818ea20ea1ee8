#pragma once
// Menus of the in-house controls: TAdvPopupMenu, a QMenu coloured by a menu styler that runs
// OnPopup before it shows; and TAdvPreviewMenu, the application menu that drops from the ribbon's
// menu button: a list of entries on the left, and on the right either the sub-items of the entry
// under the mouse (under the entry's sub-menu caption) or the menu's own sub-menu entries (the
// quick-switch panel, each opening its pop-up menu). Entries showing a hidden action are hidden.
// Main thread only.

#include "AdvStyler.h"

#include <QFrame>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QVBoxLayout;
class TAdvGlowButton;

class TAdvPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TAdvPopupMenu(QWidget* AParent = nullptr);

    TAdvMenuOfficeStyler* MenuStyler() const { return FStyler; }
    void SetMenuStyler(TAdvMenuOfficeStyler* Value);

    std::function<void(TAdvPopupMenu* Sender)> OnPopup;

    // Measured with its styler's present colours.
    QSize sizeHint() const override;

private:
    void ApplyStyler();
    void ApplyPendingStyler() const;

    QPointer<TAdvMenuOfficeStyler> FStyler;
    QMetaObject::Connection FStylerConnection;
    // A hidden menu takes its styler's colours when it is next measured or shown.
    mutable bool FStylerPending = false;
};

// An entry of the left list.
struct TAdvPreviewMenuItem {
    QAction* Action = nullptr;  // caption, image, enabled and visible follow it; a click triggers it
    QString Caption{};          // without an action
    QIcon Image{};
    std::function<void()> OnClick{};   // without an action
    QString SubMenuCaption{};          // the title above the sub-items
    std::vector<QAction*> SubItems{};  // nullptr: a separator
};

// An entry of the right (quick-switch) panel.
struct TAdvPreviewSubMenuItem {
    QString Title{};
    QIcon Image{};
    QPointer<QMenu> SubMenu{};  // opened beside the entry; not owned
    QAction* Action = nullptr;  // a direct entry instead of a sub-menu
    bool Visible = true;
};

class TAdvPreviewMenu : public QFrame {
    Q_OBJECT
public:
    explicit TAdvPreviewMenu(QWidget* AParent = nullptr);
    ~TAdvPreviewMenu() override;

    std::vector<TAdvPreviewMenuItem> MenuItems;
    QString SubMenuCaption;  // the title of the right panel
    std::vector<TAdvPreviewSubMenuItem> SubMenuItems;

    TAdvPreviewMenuOfficeStyler* Styler() const { return FStyler; }
    void SetStyler(TAdvPreviewMenuOfficeStyler* Value);

    // Builds the panels from the entries and opens at a global position.
    void ShowMenu(const QPoint& GlobalPos);
    void HideMenu();
    bool IsMenuVisible() const { return isVisible(); }

    // The right panel shows the sub-items of left entry Index (-1: the quick-switch entries).
    void ShowSubItems(int Index);
    int ShownSubItems() const { return FShownSubItems; }
    // The buttons now shown, for the panels' owners and tests.
    const std::vector<TAdvGlowButton*>& LeftButtons() const { return FLeftButtons; }
    const std::vector<TAdvGlowButton*>& RightButtons() const { return FRightButtons; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TAdvGlowButton* MakeButton(QWidget* Parent, const QString& Caption, const QIcon& Image);
    static void Discard(QWidget* W);
    void Rebuild();

    QPointer<TAdvPreviewMenuOfficeStyler> FStyler;
    QWidget* FLeft = nullptr;
    QWidget* FRight = nullptr;
    QVBoxLayout* FLeftLayout = nullptr;
    QVBoxLayout* FRightLayout = nullptr;
    QLabel* FRightCaption = nullptr;
    std::vector<TAdvGlowButton*> FLeftButtons;
    std::vector<TAdvGlowButton*> FRightButtons;
    std::vector<QFrame*> FRightLines;
    int FShownSubItems = -1;
};
