/*
 * Implements both menus. TAdvPopupMenu defers its style sheet: a styler change only marks it
 * pending, and the sheet is set at once when the menu is visible, otherwise in aboutToShow or
 * sizeHint. TAdvPreviewMenu rebuilds both panels from MenuItems and SubMenuItems as glow buttons
 * on each ShowMenu, and entering a left button with sub-items swaps the right panel through the
 * event filter. Old buttons are hidden, unparented and deleted later; clicks that run something
 * hide the menu first.
 */
#include "AdvMenus.h"

#include "AdvGlowButton.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

// ------------------------------------------------------------------------------------ pop-up menu

TAdvPopupMenu::TAdvPopupMenu(QWidget* AParent) : QMenu(AParent) {
    // The pending sheet is set before OnPopup runs, so the menu shows with its styler's present
    // colours.
    connect(this, &QMenu::aboutToShow, this, [this] {
        ApplyPendingStyler();
        if (OnPopup) {
            OnPopup(this);
        }
    });
}

void TAdvPopupMenu::SetMenuStyler(TAdvMenuOfficeStyler* Value) {
    disconnect(FStylerConnection);
    FStyler = Value;
    if (Value) {
        FStylerConnection =
            connect(Value, &TAdvCustomStyler::StyleChanged, this, &TAdvPopupMenu::ApplyStyler);
    }
    ApplyStyler();
}

void TAdvPopupMenu::ApplyStyler() {
    // A style sheet costs each menu its own parsed rules and style object: the program makes a
    // few hundred menus and restyles them as the colours are set, yet shows few of them.
    FStylerPending = true;
    // A hidden menu keeps the flag until aboutToShow or sizeHint.
    if (isVisible()) {
        ApplyPendingStyler();
    }
}

void TAdvPopupMenu::ApplyPendingStyler() const {
    if (FStylerPending) {
        FStylerPending = false;
        // The method is const so that sizeHint can call it, hence the const_cast; without a styler
        // the menu gets no style sheet.
        const_cast<TAdvPopupMenu*>(this)->setStyleSheet(FStyler ? FStyler->MenuStyleSheet() : QString());
    }
}

QSize TAdvPopupMenu::sizeHint() const {
    // The sheet changes fonts and margins, so it has to be in place before the size is measured.
    ApplyPendingStyler();
    return QMenu::sizeHint();
}

// ---------------------------------------------------------------------------- application menu

TAdvPreviewMenu::TAdvPreviewMenu(QWidget* AParent) : QFrame(AParent, Qt::Popup | Qt::FramelessWindowHint) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    FLeft = new QWidget(this);
    FRight = new QWidget(this);
    FLeftLayout = new QVBoxLayout(FLeft);
    FRightLayout = new QVBoxLayout(FRight);
    for (QVBoxLayout* l : {FLeftLayout, FRightLayout}) {
        l->setContentsMargins(2, 2, 2, 2);
        l->setSpacing(1);
    }
    FRightCaption = new QLabel(FRight);
    FRightLayout->addWidget(FRightCaption);
    layout->addWidget(FLeft);
    layout->addWidget(FRight, 1);
    // Passing nullptr gives the menu a default styler, so MakeButton, Rebuild and paintEvent have
    // one to read from the start.
    SetStyler(nullptr);
}

TAdvPreviewMenu::~TAdvPreviewMenu() = default;

void TAdvPreviewMenu::SetStyler(TAdvPreviewMenuOfficeStyler* Value) {
    if (!Value) {
        // A direct child styler, made on first need and owned by the menu, is reused by later
        // calls with nullptr.
        Value = findChild<TAdvPreviewMenuOfficeStyler*>(QString(), Qt::FindDirectChildrenOnly);
        if (!Value) {
            Value = new TAdvPreviewMenuOfficeStyler(this);
        }
    }
    FStyler = Value;
    update();
}

void TAdvPreviewMenu::Discard(QWidget* W) {
    // The panels are rebuilt from the buttons' own click handlers; a button goes once that is over.
    W->hide();
    // Unparenting takes the widget out of the panel at once; deleteLater keeps it alive until the
    // click handler that caused the rebuild has returned.
    W->setParent(nullptr);
    W->deleteLater();
}

TAdvGlowButton* TAdvPreviewMenu::MakeButton(QWidget* Parent, const QString& Caption, const QIcon& Image) {
    auto* b = new TAdvGlowButton(Parent);
    b->SetCaption(Caption);
    b->SetPicture(Image);
    TGlowButtonAppearance a;
    a.Hot = FStyler->ItemHot;
    a.Down = FStyler->ItemHot;
    a.BorderColorHot = FStyler->BorderColor;
    a.TextColor = FStyler->TextColor;
    b->SetAppearance(a);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(font());
    b->installEventFilter(this);
    return b;
}

void TAdvPreviewMenu::Rebuild() {
    for (TAdvGlowButton* b : FLeftButtons) {
        Discard(b);
    }
    FLeftButtons.clear();
    while (QLayoutItem* stretch = FLeftLayout->takeAt(0)) {
        delete stretch;
    }
    for (int i = 0; i < int(MenuItems.size()); ++i) {
        const TAdvPreviewMenuItem& item = MenuItems[std::size_t(i)];
        QAction* act = item.Action;
        auto* b = MakeButton(FLeft, act ? act->text() : item.Caption, act ? act->icon() : item.Image);
        // eventFilter reads this index to learn which left entry the mouse entered; right-panel
        // buttons have none and are ignored there.
        b->setProperty("PreviewIndex", i);
        b->setVisible(!act || act->isVisible());
        b->setEnabled(!act || act->isEnabled());
        b->setMinimumHeight(b->sizeHint().height() * 3 / 2);
        // The lambda captures the index and reads MenuItems at click time; an entry with sub-items
        // only shows them and keeps the menu open.
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            const TAdvPreviewMenuItem& it = MenuItems[std::size_t(i)];
            if (!it.SubItems.empty()) {
                ShowSubItems(i);
                return;
            }
            HideMenu();
            if (it.Action) {
                it.Action->trigger();
            } else if (it.OnClick) {
                it.OnClick();
            }
        });
        FLeftLayout->addWidget(b);
        FLeftButtons.push_back(b);
    }
    FLeftLayout->addStretch(1);
    QFont caption = font();
    caption.setPointSize(FStyler->SubMenuCaptionFontSize);
    caption.setBold(FStyler->SubMenuCaptionBold);
    caption.setItalic(FStyler->SubMenuCaptionItalic);
    // A pixel-sized font scales the caption by its point size over 8: a 12-pixel font with caption
    // size 10 gives 15 pixels, and the result is never below 1.
    if (font().pixelSize() > 0) {  // a rescaled menu keeps the caption in proportion
        caption.setPixelSize(std::max(1, font().pixelSize() * FStyler->SubMenuCaptionFontSize / 8));
    }
    FRightCaption->setFont(caption);
    ShowSubItems(-1);
}

void TAdvPreviewMenu::ShowSubItems(int Index) {
    FShownSubItems = Index;
    for (TAdvGlowButton* b : FRightButtons) {
        Discard(b);
    }
    FRightButtons.clear();
    for (QFrame* line : FRightLines) {
        Discard(line);
    }
    FRightLines.clear();
    // Item 0 of the right layout is the caption label, so taking from index 1 clears everything
    // after it and keeps the caption.
    while (QLayoutItem* stretch = FRightLayout->takeAt(1)) {
        delete stretch;
    }
    auto add = [this](TAdvGlowButton* b) {
        FRightLayout->addWidget(b);
        FRightButtons.push_back(b);
    };
    if (Index >= 0 && Index < int(MenuItems.size())) {
        const TAdvPreviewMenuItem& item = MenuItems[std::size_t(Index)];
        FRightCaption->setText(item.SubMenuCaption);
        for (QAction* sub : item.SubItems) {
            if (!sub) {
                auto* line = new QFrame(FRight);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Sunken);
                FRightLayout->addWidget(line);
                FRightLines.push_back(line);
                continue;
            }
            TAdvGlowButton* b = MakeButton(FRight, sub->text(), sub->icon());
            b->setVisible(sub->isVisible());
            b->setEnabled(sub->isEnabled());
            if (sub->isCheckable() && sub->isChecked()) {
                b->SetFontColor(RGBToColor(0, 0, 160));
                b->SetCaption(QStringLiteral("\u2713 ") + sub->text());
            }
            connect(b, &QAbstractButton::clicked, this, [this, sub] {
                HideMenu();
                sub->trigger();
            });
            add(b);
        }
    } else {
        FRightCaption->setText(SubMenuCaption);
        for (const TAdvPreviewSubMenuItem& entry : SubMenuItems) {
            QMenu* menu = entry.SubMenu;
            QAction* act = entry.Action;
            // An entry bound to an action shows the action, as a menu item bound to it would.
            const bool direct = !menu && act;
            TAdvGlowButton* b =
                MakeButton(FRight, direct && entry.Title.isEmpty() ? act->text() : entry.Title,
                           direct && entry.Image.isNull() ? act->icon() : entry.Image);
            b->setVisible(entry.Visible && (!direct || act->isVisible()));
            if (menu) {
                b->SetDropDownMenu(menu);
                b->SetDropDownButton(true);
                // UniqueConnection keeps repeated rebuilds from connecting the same menu twice, so
                // one choice in the sub-menu hides this menu once.
                connect(menu, &QMenu::triggered, this, &TAdvPreviewMenu::HideMenu, Qt::UniqueConnection);
            } else if (act) {
                b->setEnabled(act->isEnabled());
                connect(b, &QAbstractButton::clicked, this, [this, act] {
                    HideMenu();
                    act->trigger();
                });
            }
            add(b);
        }
    }
    FRightLayout->addStretch(1);
}

void TAdvPreviewMenu::ShowMenu(const QPoint& GlobalPos) {
    Rebuild();
    // The layout's size is raised to at least 30 line heights wide and 18 high, e.g. 480 by 288
    // pixels for a 16-pixel line height.
    adjustSize();
    const QFontMetrics fm = fontMetrics();
    resize(std::max(width(), fm.height() * 30), std::max(height(), fm.height() * 18));
    QPoint pos = GlobalPos;
    if (const QScreen* screen = QGuiApplication::screenAt(GlobalPos)) {
        const QRect avail = screen->availableGeometry();
        // The menu is kept inside the screen's available area; for a menu larger than the screen
        // the bounds collapse to the left or top edge so clamp's range stays valid. With no screen
        // at the point the position is used as given.
        pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() - width())));
        pos.setY(std::clamp(pos.y(), avail.top(), std::max(avail.top(), avail.bottom() - height())));
    }
    move(pos);
    show();
}

void TAdvPreviewMenu::HideMenu() {
    hide();
}

bool TAdvPreviewMenu::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Enter) {
        const QVariant index = Watched->property("PreviewIndex");
        if (index.isValid() && !MenuItems[std::size_t(index.toInt())].SubItems.empty() &&
            FShownSubItems != index.toInt()) {
            ShowSubItems(index.toInt());
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

void TAdvPreviewMenu::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    // Painted back to front: the gradient over everything, the two panel fills, the outer and
    // panel borders, then a strip behind the right caption 4 pixels taller than its label.
    PaintGradient(p, QRectF(rect()), FStyler->Frame);
    p.fillRect(FLeft->geometry(), StyleColor(FStyler->LeftFrameColor));
    p.fillRect(FRight->geometry(), StyleColor(FStyler->RightFrameColor));
    p.setPen(StyleColor(FStyler->BorderColor));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawRect(FLeft->geometry().adjusted(-1, -1, 0, 0));
    p.drawRect(FRight->geometry().adjusted(-1, -1, 0, 0));
    if (FStyler->FrameCaptionBackground != clNone) {
        p.fillRect(QRect(FRight->x(), FRight->y(), FRight->width(), FRightCaption->height() + 4),
                   StyleColor(FStyler->FrameCaptionBackground));
    }
}
