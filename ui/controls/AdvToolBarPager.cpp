#include "AdvToolBarPager.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace {

TAdvToolBarPager* PagerOf(const QWidget* W) {
    for (QWidget* p = W ? W->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* pager = qobject_cast<TAdvToolBarPager*>(p)) {
            return pager;
        }
    }
    return nullptr;
}

// The styler that draws W: its pager's, or a default one of its own outside any pager.
TAdvToolBarOfficeStyler* StylerOf(QWidget* W) {
    if (TAdvToolBarPager* pager = PagerOf(W)) {
        return pager->ToolBarStyler();
    }
    auto* own = W->findChild<TAdvToolBarOfficeStyler*>(QString(), Qt::FindDirectChildrenOnly);
    return own ? own : new TAdvToolBarOfficeStyler(W);
}

void CollectGlowButtons(const QObject* Parent, std::vector<TAdvGlowButton*>& Out) {
    for (QObject* child : Parent->children()) {
        if (auto* b = qobject_cast<TAdvGlowButton*>(child)) {
            Out.push_back(b);
        }
        CollectGlowButtons(child, Out);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------- pager

TAdvToolBarPager::TAdvToolBarPager(QWidget* AParent) : QWidget(AParent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    SetToolBarStyler(nullptr);
}

TAdvToolBarPager::~TAdvToolBarPager() {
    // The pages go with the widget after this object's members; they must not report back.
    for (TAdvPage* page : FPages) {
        disconnect(page, &QObject::destroyed, this, nullptr);
    }
    FPages.clear();
}

TAdvPage* TAdvToolBarPager::AddPage(const QString& ACaption) {
    auto* page = new TAdvPage(this);
    page->SetCaption(ACaption);
    FPages.push_back(page);
    connect(page, &QObject::destroyed, this, [this, page] {
        std::erase(FPages, page);
        FActivePageIndex = std::min(FActivePageIndex, int(FPages.size()) - 1);
        update();
    });
    if (FActivePageIndex < 0) {
        FActivePageIndex = 0;
    } else {
        page->hide();
    }
    LayoutChildren();
    update();
    return page;
}

TAdvPage* TAdvToolBarPager::Pages(int Index) const {
    return Index >= 0 && Index < PageCount() ? FPages[std::size_t(Index)] : nullptr;
}

int TAdvToolBarPager::IndexOfPage(const TAdvPage* Page) const {
    for (int i = 0; i < PageCount(); ++i) {
        if (FPages[std::size_t(i)] == Page) {
            return i;
        }
    }
    return -1;
}

bool TAdvToolBarPager::SetActivePageIndex(int Value) {
    if (Value < 0 || Value >= PageCount()) {
        return false;
    }
    if (Value == FActivePageIndex) {
        return true;
    }
    bool allow = true;
    if (OnChanging) {
        const QPointer<TAdvToolBarPager> self(this);
        OnChanging(this, FActivePageIndex, Value, allow);
        if (!self) {
            return false;
        }
    }
    if (!allow) {
        return false;
    }
    if (TAdvPage* old = ActivePage()) {
        old->hide();
    }
    FActivePageIndex = Value;
    LayoutChildren();
    ActivePage()->show();
    update();
    if (OnChange) {
        OnChange(this);
    }
    return true;
}

TAdvToolBarOfficeStyler* TAdvToolBarPager::ToolBarStyler() const {
    return FStyler;
}

void TAdvToolBarPager::SetToolBarStyler(TAdvToolBarOfficeStyler* Value) {
    disconnect(FStylerConnection);
    if (!Value) {
        Value =
            findChild<TAdvToolBarOfficeStyler*>(QStringLiteral("DefaultStyler"), Qt::FindDirectChildrenOnly);
        if (!Value) {
            Value = new TAdvToolBarOfficeStyler(this);
            Value->setObjectName(QStringLiteral("DefaultStyler"));
        }
    }
    FStyler = Value;
    FStylerConnection = connect(Value, &TAdvCustomStyler::StyleChanged, this, [this] {
        update();
        for (QWidget* w : findChildren<QWidget*>()) {
            if (qobject_cast<TAdvPage*>(w) || qobject_cast<TAdvToolBar*>(w)) {
                w->update();
            }
        }
    });
    update();
}

void TAdvToolBarPager::SetTabOffset(int Value) {
    FTabOffset = Value;
    LayoutChildren();
    update();
}

void TAdvToolBarPager::SetApplicationButton(QWidget* Value) {
    FApplicationButton = Value;
    LayoutChildren();
}

int TAdvToolBarPager::EffectiveTabOffset() const {
    return FApplicationButton ? std::max(FTabOffset, FApplicationButton->sizeHint().width() + 4) : FTabOffset;
}

int TAdvToolBarPager::TabHeight() const {
    return fontMetrics().height() + 8;
}

QRect TAdvToolBarPager::TabRect(int Index) const {
    const TAdvPage* page = Pages(Index);
    if (!page || !page->TabVisible()) {
        return {};
    }
    const QFontMetrics fm = fontMetrics();
    int x = EffectiveTabOffset() + 4;
    for (int i = 0; i < PageCount(); ++i) {
        const TAdvPage* p = FPages[std::size_t(i)];
        if (!p->TabVisible()) {
            continue;
        }
        const int w = fm.horizontalAdvance(p->Caption()) + fm.height() * 3 / 2;
        if (i == Index) {
            return {x, 2, w, TabHeight() - 2};
        }
        x += w + 2;
    }
    return {};
}

int TAdvToolBarPager::TabAt(const QPoint& Pos) const {
    for (int i = 0; i < PageCount(); ++i) {
        if (TabRect(i).contains(Pos)) {
            return i;
        }
    }
    return -1;
}

std::vector<TAdvGlowButton*> TAdvToolBarPager::GlowButtons() const {
    std::vector<TAdvGlowButton*> out;
    CollectGlowButtons(this, out);
    return out;
}

TAdvGlowButton* TAdvToolBarPager::FindGlowButton(const QAction* Action) const {
    if (!Action) {
        return nullptr;
    }
    for (TAdvGlowButton* b : GlowButtons()) {
        if (b->Action() == Action) {
            return b;
        }
    }
    return nullptr;
}

TAdvToolBar* TAdvToolBarPager::ToolBarOf(const QWidget* Control) {
    for (QWidget* p = Control ? Control->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* bar = qobject_cast<TAdvToolBar*>(p)) {
            return bar;
        }
    }
    return nullptr;
}

void TAdvToolBarPager::ArrangePages() {
    LayoutChildren();
    for (TAdvPage* page : FPages) {
        for (TAdvToolBar* bar : page->ToolBars()) {
            bar->UpdateSize();
        }
        page->ArrangeToolBars();
    }
    update();
}

void TAdvToolBarPager::LayoutChildren() {
    const int top = TabHeight();
    for (TAdvPage* page : FPages) {
        page->setGeometry(0, top, width(), std::max(0, height() - top));
    }
    if (FApplicationButton) {
        FApplicationButton->setGeometry(2, 1, std::max(0, EffectiveTabOffset() - 2), top - 1);
        FApplicationButton->raise();
    }
}

void TAdvToolBarPager::resizeEvent(QResizeEvent* /*Event*/) {
    LayoutChildren();
}

void TAdvToolBarPager::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange) {
        for (TAdvPage* page : FPages) {
            page->setFont(font());
        }
        LayoutChildren();
        ArrangePages();
    }
    QWidget::changeEvent(Event);
}

void TAdvToolBarPager::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    const TAdvToolBarOfficeStyler& s = *ToolBarStyler();
    const TTabAppearance& tabs = s.TabAppearance;
    PaintGradient(p, QRectF(0, 0, width(), TabHeight()), s.Background);
    PaintGradient(p, QRectF(0, 0, width(), TabHeight()), tabs.Background);
    p.setFont(font());
    for (int i = 0; i < PageCount(); ++i) {
        const QRect r = TabRect(i);
        if (r.isEmpty()) {
            continue;
        }
        const bool active = i == FActivePageIndex;
        const bool hot = i == FHotTab;
        QPainterPath path;
        const QRectF rf = QRectF(r).adjusted(0.5, 0.5, -0.5, 3);  // open at the bottom into the page
        path.addRoundedRect(rf, 3, 3);
        if (active || hot) {
            p.save();
            p.setClipRect(QRect(r.left(), 0, r.width(), TabHeight() + 1));
            PaintGradient(p, rf, active ? tabs.Selected : tabs.Hot, 255, 255, 3);
            if (tabs.BorderColor != clNone) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(StyleColor(tabs.BorderColor));
                p.drawPath(path);
            }
            p.restore();
        }
        p.setPen(StyleColor(active ? tabs.TextColorSelected : hot ? tabs.TextColorHot : tabs.TextColor));
        p.drawText(r, Qt::AlignCenter, FPages[std::size_t(i)]->Caption());
    }
}

void TAdvToolBarPager::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        const int tab = TabAt(Event->position().toPoint());
        if (tab >= 0) {
            SetActivePageIndex(tab);
            return;
        }
    }
    QWidget::mousePressEvent(Event);
}

void TAdvToolBarPager::mouseMoveEvent(QMouseEvent* Event) {
    const int tab = TabAt(Event->position().toPoint());
    if (tab != FHotTab) {
        FHotTab = tab;
        update();
    }
    QWidget::mouseMoveEvent(Event);
}

void TAdvToolBarPager::leaveEvent(QEvent* Event) {
    FHotTab = -1;
    update();
    QWidget::leaveEvent(Event);
}

void TAdvToolBarPager::wheelEvent(QWheelEvent* Event) {
    if (!FMouseWheelEnabled) {
        Event->ignore();
        return;
    }
    const int step = Event->angleDelta().y() < 0 ? 1 : -1;
    for (int i = FActivePageIndex + step; i >= 0 && i < PageCount(); i += step) {
        if (FPages[std::size_t(i)]->TabVisible()) {
            SetActivePageIndex(i);
            break;
        }
    }
    Event->accept();
}

// ----------------------------------------------------------------------------------------- page

TAdvPage::TAdvPage(TAdvToolBarPager* APager) : QWidget(APager), FPager(APager) {
    setFont(APager->font());
}

void TAdvPage::SetCaption(const QString& Value) {
    FCaption = Value;
    FPager->update();
}

void TAdvPage::SetTabVisible(bool Value) {
    FTabVisible = Value;
    FPager->update();
}

TAdvToolBar* TAdvPage::AddToolBar(const QString& ACaption) {
    auto* bar = new TAdvToolBar(this);
    bar->SetCaption(ACaption);
    bar->show();
    ArrangeToolBars();
    return bar;
}

std::vector<TAdvToolBar*> TAdvPage::ToolBars() const {
    std::vector<TAdvToolBar*> out;
    for (QObject* child : children()) {
        if (auto* bar = qobject_cast<TAdvToolBar*>(child)) {
            out.push_back(bar);
        }
    }
    return out;
}

void TAdvPage::ArrangeToolBars() {
    const int gap = 3;
    int x = gap;
    for (TAdvToolBar* bar : ToolBars()) {
        if (bar->isHidden()) {
            continue;
        }
        bar->move(x, 2);
        bar->resize(bar->width(), std::max(0, height() - 4));
        bar->UpdateSize();
        x += bar->width() + gap;
    }
}

void TAdvPage::resizeEvent(QResizeEvent* /*Event*/) {
    ArrangeToolBars();
}

void TAdvPage::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    const TAdvToolBarOfficeStyler& s = *FPager->ToolBarStyler();
    PaintGradient(p, QRectF(rect()), s.PageAppearance);
    if (s.TabAppearance.BorderColor != clNone) {
        p.setPen(StyleColor(s.TabAppearance.BorderColor));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// ------------------------------------------------------------------------------------- tool bar

TAdvToolBar::TAdvToolBar(QWidget* AParent) : QWidget(AParent) {
    setAttribute(Qt::WA_Hover);
}

void TAdvToolBar::SetCaption(const QString& Value) {
    FCaption = Value;
    UpdateSize();
    update();
}

void TAdvToolBar::AddControl(QWidget* Control) {
    Control->setParent(this);
    Control->show();
    UpdateSize();
}

int TAdvToolBar::CaptionHeight() const {
    return fontMetrics().height() + 2;
}

void TAdvToolBar::UpdateSize() {
    const int pad = 3;
    const int areaTop = pad;
    const int areaHeight = std::max(0, height() - CaptionHeight() - 2 * pad);
    const int rowHeight = areaHeight / 3;
    int x = pad;
    int row = 0;
    int columnWidth = 0;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isHidden() || w->isWindow()) {
            continue;
        }
        const auto* glow = qobject_cast<TAdvGlowButton*>(w);
        const bool large = (glow && glow->Layout() == TAdvGlowButton::blGlyphTop) || !glow;
        if (large) {
            if (row > 0) {  // close the column of small buttons
                x += columnWidth + 1;
                row = 0;
                columnWidth = 0;
            }
            // A panel without a size hint of its own keeps the width it was given.
            const int own = w->sizeHint().isValid() ? w->sizeHint().width() : w->width();
            const int width = std::max(own, fontMetrics().height() * 2);
            w->setGeometry(x, areaTop, width, areaHeight);
            x += width + 1;
            continue;
        }
        const int width = w->sizeHint().width();
        w->setGeometry(x, areaTop + row * rowHeight, width, rowHeight);
        columnWidth = std::max(columnWidth, width);
        if (++row == 3) {
            x += columnWidth + 1;
            row = 0;
            columnWidth = 0;
        }
    }
    if (row > 0) {
        x += columnWidth + 1;
    }
    const int captionWidth = fontMetrics().horizontalAdvance(FCaption) + 2 * pad + 4;
    const int newWidth = std::max(x + pad, captionWidth);
    if (newWidth != width()) {
        resize(newWidth, height());
        if (auto* page = qobject_cast<TAdvPage*>(parentWidget())) {
            page->ArrangeToolBars();
        }
    }
}

bool TAdvToolBar::event(QEvent* Event) {
    const bool result = QWidget::event(Event);
    switch (Event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (auto* page = qobject_cast<TAdvPage*>(parentWidget())) {
                page->ArrangeToolBars();
            }
            break;
        case QEvent::FontChange:
        case QEvent::LayoutRequest:
        case QEvent::Resize:
            // A rescaled bar never gets narrower than its buttons and caption.
            UpdateSize();
            break;
        default:
            break;
    }
    return result;
}

void TAdvToolBar::enterEvent(QEnterEvent* Event) {
    FHot = true;
    update();
    QWidget::enterEvent(Event);
}

void TAdvToolBar::leaveEvent(QEvent* Event) {
    FHot = false;
    update();
    QWidget::leaveEvent(Event);
}

void TAdvToolBar::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    const TAdvToolBarOfficeStyler& s = *StylerOf(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (FHot) {
        PaintGradient(p, r, s.BackgroundHot, 80, 80, 3);
    }
    if (s.ToolBarBorderColor != clNone) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(StyleColor(s.ToolBarBorderColor));
        p.drawRoundedRect(r, 3, 3);
    }
    p.setFont(font());
    p.setPen(StyleColor(s.ToolBarCaptionColor));
    p.drawText(QRect(0, height() - CaptionHeight() - 1, width(), CaptionHeight()), Qt::AlignCenter, FCaption);
}

// --------------------------------------------------------------------------------- shape button

TAdvShapeButton::TAdvShapeButton(QWidget* AParent) : QAbstractButton(AParent) {
    setAttribute(Qt::WA_Hover);
    Colors = {RGBToColor(40, 90, 170), RGBToColor(30, 70, 140)};
    Hot = {clNone};
}

QSize TAdvShapeButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(text()) + fm.height() * 2, fm.height() + 8};
}

void TAdvShapeButton::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool hot = FHot && Hot.Color != clNone;
    PaintGradient(p, r, hot || isDown() ? Hot : Colors, 255, 255, std::min(r.height(), r.width()) / 3);
    p.setFont(font());
    p.setPen(StyleColor(TextColor));
    QString caption = text();
    if (ShowMenuShape) {
        caption += QStringLiteral(" \u25BE");
    }
    p.drawText(rect(), Qt::AlignCenter, caption);
}

void TAdvShapeButton::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        const QPointer<TAdvShapeButton> self(this);
        if (OnMouseDown) {
            OnMouseDown(this);
        }
        if (self && FPreviewMenu) {
            FPreviewMenu->ShowMenu(mapToGlobal(QPoint(0, height())));
        }
        if (!self) {
            return;
        }
    }
    QAbstractButton::mousePressEvent(Event);
}

void TAdvShapeButton::enterEvent(QEnterEvent* Event) {
    FHot = true;
    update();
    QAbstractButton::enterEvent(Event);
}

void TAdvShapeButton::leaveEvent(QEvent* Event) {
    FHot = false;
    update();
    QAbstractButton::leaveEvent(Event);
}
