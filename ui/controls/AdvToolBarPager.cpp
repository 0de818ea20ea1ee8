/*
 * Builds a ribbon-like bar: a pager paints a row of tabs, with one page per tab beneath it, and
 * each page lays out tool bars from left to right. The pager keeps its pages in FPages and an
 * active index, and shows only the active page. It shrinks tab padding to fit the row and hands
 * overflow to a TTabStripScroll object, which reads the strip through callbacks. When the bars do
 * not fit, a page folds them from the right. A folded bar moves its controls into a copy of itself
 * inside a popup window, which opens below the bar on a click. Size changes flow upward: a bar's
 * UpdateSize resizes it and asks its page to rearrange, and FArranging stops the page from
 * re-entering.
 */
#include "AdvToolBarPager.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>

namespace {

// Starts at W's parent, not W itself, and returns the nearest pager ancestor, or null for a null W
// or when there is none.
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
    // Reuses a styler found among W's direct children, so that repeated painting outside a pager
    // does not create a new one each time.
    auto* own = W->findChild<TAdvToolBarOfficeStyler*>(QString(), Qt::FindDirectChildrenOnly);
    return own ? own : new TAdvToolBarOfficeStyler(W);
}

// Depth-first, so the output lists buttons in child order, each parent's match before the buttons
// inside it.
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
    // Tracking delivers mouseMoveEvent without a pressed button, which keeps FHotTab current for
    // hover painting.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // The scroller holds no tab data of its own; it reads the count, visibility, rectangles and
    // the strip's right edge through these callbacks and repaints through Changed.
    FScroll = std::make_unique<TTabStripScroll>(
        this, TTabStripScroll::TStrip{.Count = [this] { return PageCount(); },
                                      .Visible = [this](int Index) { return Pages(Index)->TabVisible(); },
                                      .TabRect = [this](int Index) { return TabRect(Index); },
                                      .RoomRight = [this] { return TabStripRect().right(); },
                                      .Changed = [this] { update(); }});
    // A null argument selects or creates the default styler, so FStyler is set before the first
    // paint and paintEvent can dereference it.
    SetToolBarStyler(nullptr);
}

TAdvToolBarPager::~TAdvToolBarPager() {
    // The pages go with the widget after this object's members; they must not report back.
    for (TAdvPage* page : FPages) {
        // Without this, each page's destroyed handler would run while the widget tears down its
        // children, erasing from FPages and laying out a pager that is half destroyed.
        disconnect(page, &QObject::destroyed, this, nullptr);
    }
    FPages.clear();
}

TAdvPage* TAdvToolBarPager::AddPage(const QString& ACaption) {
    auto* page = new TAdvPage(this);
    page->SetCaption(ACaption);
    FPages.push_back(page);
    // Removal clamps the active index to the new last page: with 3 pages and index 2, deleting one
    // gives min(2, 1) = 1; deleting the last page leaves -1.
    connect(page, &QObject::destroyed, this, [this, page] {
        std::erase(FPages, page);
        FActivePageIndex = std::min(FActivePageIndex, int(FPages.size()) - 1);
        LayoutTabs();
    });
    // The first page becomes active and stays visible; every later page starts hidden.
    if (FActivePageIndex < 0) {
        FActivePageIndex = 0;
    } else {
        page->hide();
    }
    // Gives the new page the page area's geometry and recomputes tab padding with the new caption
    // included.
    LayoutChildren();
    update();
    return page;
}

// Out-of-range indices give null rather than failing.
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

// Invalid indices and vetoes return false. Re-selecting the active page returns true without
// calling either callback.
bool TAdvToolBarPager::SetActivePageIndex(int Value) {
    if (Value < 0 || Value >= PageCount()) {
        return false;
    }
    if (Value == FActivePageIndex) {
        return true;
    }
    bool allow = true;
    if (OnChanging) {
        // OnChanging may delete the pager; the guarded pointer detects this before any member is
        // touched.
        const QPointer<TAdvToolBarPager> self(this);
        OnChanging(this, FActivePageIndex, Value, allow);
        if (!self) {
            return false;
        }
    }
    if (!allow) {
        return false;
    }
    // The old page is hidden before the index moves. LayoutChildren runs before show so the new
    // page appears at the current size.
    if (TAdvPage* old = ActivePage()) {
        old->hide();
    }
    FActivePageIndex = Value;
    LayoutChildren();
    ActivePage()->show();
    EnsureTabVisible(Value);
    update();
    // OnChange runs only after the index, visibility and scroll position have all been updated.
    if (OnChange) {
        OnChange(this);
    }
    return true;
}

TAdvToolBarOfficeStyler* TAdvToolBarPager::ToolBarStyler() const {
    return FStyler;
}

void TAdvToolBarPager::SetToolBarStyler(TAdvToolBarOfficeStyler* Value) {
    // Drops the previous styler's connection so its StyleChanged no longer repaints this pager.
    disconnect(FStylerConnection);
    if (!Value) {
        // The default styler is looked up by name among direct children, so repeated null calls
        // share a single instance.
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
        // The search is recursive, so it also reaches bar copies inside compact windows, since
        // those windows are children of their bars.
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
}

void TAdvToolBarPager::SetApplicationButton(QWidget* Value) {
    FApplicationButton = Value;
    LayoutChildren();
}

int TAdvToolBarPager::EffectiveTabOffset() const {
    // The application button reserves its hint width plus 4 when that is wider: an offset of 20
    // and a hint of 60 give 64.
    return FApplicationButton ? std::max(FTabOffset, FApplicationButton->sizeHint().width() + 4) : FTabOffset;
}

int TAdvToolBarPager::TabHeight() const {
    return fontMetrics().height() + 8;
}

// Uses the current FTabPadding, so widths are only consistent after LayoutTabs has run.
int TAdvToolBarPager::TabWidth(const TAdvPage* Page) const {
    return fontMetrics().horizontalAdvance(Page->Caption()) + FTabPadding;
}

QRect TAdvToolBarPager::TabStripRect() const {
    const int left = EffectiveTabOffset() + 4;
    // While scrolled, the strip stops 2 px short of the left arrow, so tabs never draw under the
    // arrows.
    const int right = FScroll->Scrolled() ? FScroll->LeftArrow()->x() - 2 : width() - 2;
    return {left, 0, std::max(0, right - left), TabHeight()};
}

void TAdvToolBarPager::LayoutTabs() {
    // The padding shrinks to what lets every tab fit, down to a quarter of the full one; tabs that
    // still do not fit scroll.
    const QFontMetrics fm = fontMetrics();
    const int full = fm.height() * 3 / 2;
    const int least = std::max(4, full / 4);
    int captions = 0;
    int count = 0;
    for (const TAdvPage* page : FPages) {
        if (page->TabVisible()) {
            captions += fm.horizontalAdvance(page->Caption());
            ++count;
        }
    }
    const int room = width() - 2 - (EffectiveTabOffset() + 4);
    const int gaps = 2 * std::max(0, count - 1);
    // Example: font height 16 gives full 24 and least 6. With room 600, captions 400 across 4 tabs
    // and gaps 6, (600-400-6)/4 = 48 clamps to 24. With room 420, 14/4 = 3 clamps to 6, and
    // 400+6+24 = 430 > 420 turns scrolling on.
    FTabPadding = count > 0 ? std::clamp((room - captions - gaps) / count, least, full) : full;
    // The arrows are squares of side TabHeight-4 at the right edge, the left arrow directly beside
    // the right one.
    const int side = std::max(0, TabHeight() - 4);
    FScroll->RightArrow()->setGeometry(width() - side - 1, 2, side, side);
    FScroll->LeftArrow()->setGeometry(width() - 2 * side - 1, 2, side, side);
    FScroll->SetScrolled(captions + gaps + FTabPadding * count > room, FActivePageIndex);
    update();
}

QRect TAdvToolBarPager::TabRect(int Index) const {
    const TAdvPage* page = Pages(Index);
    if (!page || !page->TabVisible()) {
        return {};
    }
    // Laid out from the strip's left edge, then moved left by the tabs scrolled out of it.
    int x = TabStripRect().left();
    int shift = 0;
    QRect found;
    for (int i = 0; i < PageCount(); ++i) {
        const TAdvPage* p = FPages[std::size_t(i)];
        if (!p->TabVisible()) {
            continue;
        }
        const int w = TabWidth(p);
        if (i == FScroll->FirstShown() && FScroll->Scrolled()) {
            shift = x - TabStripRect().left();
        }
        if (i == Index) {
            found = QRect(x, 2, w, TabHeight() - 2);
        }
        x += w + 2;
    }
    return found.translated(-shift, 0);
}

int TAdvToolBarPager::TabAt(const QPoint& Pos) const {
    // Points outside the strip, such as over the arrows or over tab parts scrolled off, hit no
    // tab.
    if (!TabStripRect().contains(Pos)) {
        return -1;
    }
    for (int i = 0; i < PageCount(); ++i) {
        if (TabRect(i).contains(Pos)) {
            return i;
        }
    }
    return -1;
}

void TAdvToolBarPager::ScrollTabs(int Step) {
    FScroll->Scroll(Step);
}

void TAdvToolBarPager::EnsureTabVisible(int Index) {
    FScroll->EnsureVisible(Index);
}

// Includes buttons in compact windows, because those windows are descendants of their bars.
std::vector<TAdvGlowButton*> TAdvToolBarPager::GlowButtons() const {
    std::vector<TAdvGlowButton*> out;
    CollectGlowButtons(this, out);
    return out;
}

TAdvGlowButton* TAdvToolBarPager::FindGlowButton(const QAction* Action) const {
    // A null action matches nothing, even buttons that have no action.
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
    // A control in a folded bar's compact window belongs to the folded bar, not to its copy.
    for (QWidget* p = Control ? Control->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* bar = qobject_cast<TAdvToolBar*>(p)) {
            // Returns the nearest bar ancestor, or, for a copy, the bar recorded in its CloneOf.
            return bar->CloneOf() ? bar->CloneOf() : bar;
        }
    }
    return nullptr;
}

void TAdvToolBarPager::ArrangePages() {
    LayoutChildren();
    for (TAdvPage* page : FPages) {
        // Each bar re-measures first so that the page folds against current widths.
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
        // Every page gets the same geometry below the tab row; visibility alone decides which one
        // is seen.
        page->setGeometry(0, top, width(), std::max(0, height() - top));
    }
    if (FApplicationButton) {
        FApplicationButton->setGeometry(2, 1, std::max(0, EffectiveTabOffset() - 2), top - 1);
        // Raised above its siblings so that pages never cover it.
        FApplicationButton->raise();
    }
    // Tabs come last because their padding depends on the width and offset just applied.
    LayoutTabs();
}

void TAdvToolBarPager::resizeEvent(QResizeEvent* /*Event*/) {
    LayoutChildren();
}

void TAdvToolBarPager::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange) {
        for (TAdvPage* page : FPages) {
            // Pages get the pager's font explicitly. ArrangePages then repeats LayoutChildren and
            // re-measures every bar at the new font.
            page->setFont(font());
        }
        LayoutChildren();
        ArrangePages();
    }
    QWidget::changeEvent(Event);
}

bool TAdvToolBarPager::event(QEvent* Event) {
    // The menu button's new caption (another language) moves the tabs.
    if (Event->type() == QEvent::LayoutRequest) {
        // This also picks up a new size hint from the application button, which changes
        // EffectiveTabOffset.
        LayoutChildren();
    }
    return QWidget::event(Event);
}

void TAdvToolBarPager::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    const TAdvToolBarOfficeStyler& s = *ToolBarStyler();
    const TTabAppearance& tabs = s.TabAppearance;
    PaintGradient(p, QRectF(0, 0, width(), TabHeight()), s.Background);
    // Two layers: the styler's general background, then the tab row's own gradient over it.
    PaintGradient(p, QRectF(0, 0, width(), TabHeight()), tabs.Background);
    p.setFont(font());
    // Tabs scrolled partly out of the strip show only what lies in it.
    p.setClipRect(QRect(TabStripRect().left(), 0, TabStripRect().width(), TabHeight() + 1));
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
            // Clipped to the tab's column and to the row's height, which cuts off the lower
            // rounded corners so the tab opens into the page.
            p.setClipRect(QRect(r.left(), 0, r.width(), TabHeight() + 1), Qt::IntersectClip);
            PaintGradient(p, rf, active ? tabs.Selected : tabs.Hot, 255, 255, 3);
            if (tabs.BorderColor != clNone) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(StyleColor(tabs.BorderColor));
                p.drawPath(path);
            }
            p.restore();
        }
        // Colour priority: selected, then hot, then normal.
        p.setPen(StyleColor(active ? tabs.TextColorSelected : hot ? tabs.TextColorHot : tabs.TextColor));
        p.drawText(r, Qt::AlignCenter, FPages[std::size_t(i)]->Caption());
    }
}

void TAdvToolBarPager::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        const int tab = TabAt(Event->position().toPoint());
        if (tab >= 0) {
            // A left click on a tab is consumed here; clicks elsewhere go to QWidget.
            SetActivePageIndex(tab);
            return;
        }
    }
    QWidget::mousePressEvent(Event);
}

void TAdvToolBarPager::mouseMoveEvent(QMouseEvent* Event) {
    const int tab = TabAt(Event->position().toPoint());
    // Repaints only when the tab under the cursor changes.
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
    // Scrolling down steps right. Hidden tabs are skipped, and the ends stop the walk without
    // wrapping.
    const int step = Event->angleDelta().y() < 0 ? 1 : -1;
    for (int i = FActivePageIndex + step; i >= 0 && i < PageCount(); i += step) {
        if (FPages[std::size_t(i)]->TabVisible()) {
            SetActivePageIndex(i);
            break;
        }
    }
    // The event is accepted even when no page changed, so it does not reach the parent.
    Event->accept();
}

// ----------------------------------------------------------------------------------------- page

TAdvPage::TAdvPage(TAdvToolBarPager* APager) : QWidget(APager), FPager(APager) {
    setFont(APager->font());
}

void TAdvPage::SetCaption(const QString& Value) {
    FCaption = Value;
    // The caption feeds the tab widths, so the strip is recomputed.
    FPager->LayoutTabs();
}

void TAdvPage::SetTabVisible(bool Value) {
    FTabVisible = Value;
    FPager->LayoutTabs();
}

TAdvToolBar* TAdvPage::AddToolBar(const QString& ACaption) {
    auto* bar = new TAdvToolBar(this);
    bar->SetCaption(ACaption);
    bar->show();
    ArrangeToolBars();
    return bar;
}

// Direct children only, so the copies inside compact windows, which sit in popups under the bars,
// are not listed.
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
    // Resizing a bar below raises its Resize event, which goes through UpdateSize and ArrangePage
    // back to this method; the flag stops that recursion.
    if (FArranging) {
        return;
    }
    FArranging = true;
    const int gap = 3;
    // Bars are 4 px shorter than the page and placed at y 2.
    const int height = std::max(0, this->height() - 4);
    std::vector<TAdvToolBar*> bars;
    for (TAdvToolBar* bar : ToolBars()) {
        if (!bar->isHidden()) {
            bars.push_back(bar);
            if (bar->height() != height) {
                bar->resize(bar->width(), height);  // the widths are measured at this height
            }
        }
    }
    std::vector<int> expanded;
    std::vector<int> compact;
    // Starts with the leading gap and adds one gap after each bar.
    int total = gap;
    for (TAdvToolBar* bar : bars) {
        expanded.push_back(bar->ExpandedWidth());
        compact.push_back(bar->CompactWidth());
        total += expanded.back() + gap;
    }
    // From the right, as long as they do not fit: first the bars that give at least a quarter of
    // their width, then any that gives room (a bar of one button folds only when it must).
    std::vector<bool> fold(bars.size(), false);
    for (const int least : {4, 0}) {
        // Example: width 300, expanded 120, 100 and 90, all compact 60, total 322. In the first
        // pass the rightmost bar gains 30, and 30*4 >= 90, so it folds and the total drops to 292.
        // A gain of 10 on 100 is skipped in that pass.
        for (int i = int(bars.size()) - 1; i >= 0 && total > width(); --i) {
            const auto at = std::size_t(i);
            const int gain = expanded[at] - compact[at];
            if (!fold[at] && gain > 0 && (least == 0 || gain * least >= expanded[at])) {
                fold[at] = true;
                total -= gain;
            }
        }
    }
    int x = gap;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        TAdvToolBar* bar = bars[i];
        // Folding moves controls and changes what UpdateSize measures, so it comes before the
        // geometry.
        bar->SetCompact(fold[i]);
        const int width = fold[i] ? compact[i] : expanded[i];
        bar->setGeometry(x, 2, width, height);
        bar->UpdateSize();
        // Advances by the width UpdateSize actually set, which can differ from the planned one.
        x += bar->width() + gap;
    }
    FArranging = false;
}

void TAdvPage::resizeEvent(QResizeEvent* /*Event*/) {
    ArrangeToolBars();
}

void TAdvPage::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    const TAdvToolBarOfficeStyler& s = *FPager->ToolBarStyler();
    PaintGradient(p, QRectF(rect()), s.PageAppearance);
    // The page border reuses the tab border colour, so the tab outline and the page outline match.
    if (s.TabAppearance.BorderColor != clNone) {
        p.setPen(StyleColor(s.TabAppearance.BorderColor));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// ------------------------------------------------------------------------------------- tool bar

TAdvToolBar::TAdvToolBar(QWidget* AParent) : QWidget(AParent) {
    setAttribute(Qt::WA_Hover);
    // The compact window and the copy in it are named after the bar.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& Name) {
        // The window and the copy are created together, so renaming both is only needed once the
        // window exists.
        if (FCompactWindow) {
            FCompactWindow->setObjectName(Name + QStringLiteral("_CompactWindow"));
            FSelfClone->setObjectName(Name + QStringLiteral("_SelfClone"));
        }
    });
}

void TAdvToolBar::SetCaption(const QString& Value) {
    FCaption = Value;
    // The copy mirrors the caption so that its measured width stays right.
    if (FSelfClone) {
        FSelfClone->SetCaption(Value);
    }
    UpdateSize();
    update();
}

void TAdvToolBar::AddControl(QWidget* Control) {
    // While folded the control joins the others in the compact window.
    Adopt(Control, FCompact && FSelfClone ? FSelfClone.data() : this);
    Control->show();
    if (FCompact && FSelfClone) {
        // The copy is re-measured before the bar, since a folded bar's size follows from the copy.
        FSelfClone->UpdateSize();
    }
    UpdateSize();
}

int TAdvToolBar::CaptionHeight() const {
    return fontMetrics().height() + 2;
}

// Measures the visible, non-window child widgets of Host and, with Apply set, also places them.
// This bar's height drives the rows even when Host is another widget. Example: height 80 and
// caption 18 give area 56 and rows 18. Small widths 40, 50, 30 form one column (x to 54), a fourth
// of 60 ends at 115, and the result is max(118, caption width).
int TAdvToolBar::LayoutControls(QWidget* Host, bool Apply) const {
    const int pad = 3;
    const int areaTop = pad;
    const int areaHeight = std::max(0, height() - CaptionHeight() - 2 * pad);
    const int rowHeight = areaHeight / 3;
    int x = pad;
    int row = 0;
    int columnWidth = 0;
    for (QObject* child : Host->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Skipping windows keeps the compact popup, a window child of the bar, out of the layout.
        if (!w || w->isHidden() || w->isWindow()) {
            continue;
        }
        const auto* glow = qobject_cast<TAdvGlowButton*>(w);
        // Widgets that are not glow buttons, and glow buttons with the glyph on top, take the full
        // height; other glow buttons stack three to a column.
        const bool large = (glow && glow->Layout() == TAdvGlowButton::blGlyphTop) || !glow;
        if (large) {
            if (row > 0) {  // close the column of small buttons
                x += columnWidth + 1;
                row = 0;
                columnWidth = 0;
            }
            // A panel without a size hint of its own keeps the width it was given.
            const int own = w->sizeHint().isValid() ? w->sizeHint().width() : w->width();
            // A large control is at least two font heights wide.
            const int width = std::max(own, fontMetrics().height() * 2);
            if (Apply) {
                w->setGeometry(x, areaTop, width, areaHeight);
            }
            x += width + 1;
            continue;
        }
        const int width = w->sizeHint().width();
        if (Apply) {
            w->setGeometry(x, areaTop + row * rowHeight, width, rowHeight);
        }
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
    // The bar is never narrower than its caption plus padding.
    return std::max(x + pad, captionWidth);
}

int TAdvToolBar::ExpandedWidth() const {
    // A folded bar's controls stand in its copy, laid out at the bar's height.
    if (FCompact && FSelfClone) {
        return FSelfClone->LayoutControls(FSelfClone, false);
    }
    return LayoutControls(const_cast<TAdvToolBar*>(this), false);
}

int TAdvToolBar::CompactWidth() const {
    // The caption under a button face with the bar's first picture and the drop-down mark.
    const QFontMetrics fm = fontMetrics();
    // Example: a caption of 50 and a font height of 16 give max(60, 48) = 60.
    return std::max(fm.horizontalAdvance(FCaption) + 2 * 3 + 4, fm.height() * 3);
}

void TAdvToolBar::MoveControls(QWidget* From, QWidget* To) {
    // Works on a copy of the list, because Adopt reparents and so changes From's children during
    // the loop.
    const QObjectList children = From->children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow()) {
            Adopt(w, To);
        }
    }
}

void TAdvToolBar::Adopt(QWidget* Control, QWidget* Host) {
    // Hidden on purpose stays hidden; anything else shows with its new parent.
    const bool hidden = Control->testAttribute(Qt::WA_WState_ExplicitShowHide) && Control->isHidden();
    Control->setParent(Host);
    Control->setVisible(!hidden);
    // A click on a control of the compact window closes it, as a menu closes on its choice.
    QList<QAbstractButton*> buttons = Control->findChildren<QAbstractButton*>();
    if (auto* button = qobject_cast<QAbstractButton*>(Control)) {
        buttons << button;
    }
    for (QAbstractButton* button : buttons) {
        // UniqueConnection prevents duplicate connections after repeated folding. Moving a control
        // back removes the connection so that ribbon clicks do not hide the popup.
        if (FCompactWindow && Host == FSelfClone) {
            connect(button, &QAbstractButton::clicked, FCompactWindow.data(), &QWidget::hide,
                    Qt::UniqueConnection);
        } else if (FCompactWindow) {
            disconnect(button, &QAbstractButton::clicked, FCompactWindow.data(), nullptr);
        }
    }
}

void TAdvToolBar::SetCompact(bool Value) {
    if (Value == FCompact) {
        return;
    }
    if (Value && !FCompactWindow) {
        // The popup is created on the first fold as a child of the bar, which deletes it with the
        // bar, and is reused on later folds.
        FCompactWindow = new QWidget(this, Qt::Popup);
        FCompactWindow->setObjectName(objectName() + QStringLiteral("_CompactWindow"));
        // The window takes the ribbon's font like the bar's own controls.
        FCompactWindow->setAttribute(Qt::WA_WindowPropagation);
        FSelfClone = new TAdvToolBar(FCompactWindow);
        FSelfClone->setObjectName(objectName() + QStringLiteral("_SelfClone"));
        // FCloneOf marks the copy, so that ToolBarOf and UpdateSize route back to this bar.
        FSelfClone->FCloneOf = this;
        // Assigned directly instead of through SetCaption, so UpdateSize does not run before the
        // controls arrive.
        FSelfClone->FCaption = FCaption;
        // The width of 1 is only a placeholder; UpdateSize after the move sets the measured width.
        FSelfClone->resize(1, height());
    }
    FCompact = Value;
    // The copy shows only while it holds the controls (whoever looks for the ribbon's tool bars
    // finds it hidden otherwise).
    if (Value) {
        MoveControls(this, FSelfClone);
        FSelfClone->show();
        FSelfClone->UpdateSize();
    } else {
        // Unfolding hides the popup and the copy before the controls return.
        FCompactWindow->hide();
        FSelfClone->hide();
        MoveControls(FSelfClone, this);
    }
    update();
}

void TAdvToolBar::ShowCompactWindow() {
    if (!FCompact || !FCompactWindow) {
        return;
    }
    // The copy takes the bar's height and its measured width, and the popup is sized to the copy.
    FSelfClone->resize(FSelfClone->width(), height());
    FSelfClone->UpdateSize();
    FCompactWindow->resize(FSelfClone->size());
    // Below the bar, kept on its screen.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Example: available x 0..1919 and a popup 300 wide give at most 1620. The max keeps the
        // range valid when the popup is wider than the screen, pinning it to the left edge.
        at.setX(std::clamp(at.x(), area.left(),
                           std::max(area.left(), area.right() + 1 - FCompactWindow->width())));
        at.setY(std::clamp(at.y(), area.top(),
                           std::max(area.top(), area.bottom() + 1 - FCompactWindow->height())));
    }
    FCompactWindow->move(at);
    FCompactWindow->show();
}

void TAdvToolBar::ArrangePage() {
    // Does nothing unless the parent is a page; a copy's parent is its popup.
    if (auto* page = qobject_cast<TAdvPage*>(parentWidget())) {
        page->ArrangeToolBars();
    }
}

void TAdvToolBar::UpdateSize() {
    int newWidth = 0;
    if (FCompact && FSelfClone) {
        if (FSelfClone->height() != height()) {
            FSelfClone->resize(FSelfClone->width(), height());
        }
        FSelfClone->UpdateSize();
        newWidth = CompactWidth();
    } else {
        newWidth = LayoutControls(this, true);
    }
    // Resizing only on a real change ends the chain of Resize events that leads back into this
    // method.
    if (newWidth != width()) {
        resize(newWidth, height());
        if (FCloneOf) {
            // The copy's width is the folded bar's width unfolded: the page may have room for it.
            if (parentWidget()) {
                // The popup follows the copy's size, and the original bar's page rearranges
                // because the unfolded width changed.
                parentWidget()->resize(size());
            }
            FCloneOf->ArrangePage();
        } else {
            ArrangePage();
        }
    }
}

bool TAdvToolBar::event(QEvent* Event) {
    // The base class runs first, so a Resize handled below already sees the new size.
    const bool result = QWidget::event(Event);
    switch (Event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            ArrangePage();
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

void TAdvToolBar::mousePressEvent(QMouseEvent* Event) {
    // On a folded bar, a left click opens the popup instead of the default handling.
    if (FCompact && Event->button() == Qt::LeftButton) {
        ShowCompactWindow();
        return;
    }
    QWidget::mousePressEvent(Event);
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
    if (FCompact) {
        PaintCompact(p);
    }
    p.setFont(font());
    p.setPen(StyleColor(s.ToolBarCaptionColor));
    p.drawText(QRect(0, height() - CaptionHeight() - 1, width(), CaptionHeight()), Qt::AlignCenter, FCaption);
}

void TAdvToolBar::PaintCompact(QPainter& P) {
    const TAdvToolBarOfficeStyler& s = *StylerOf(this);
    // The face is inset 3.5 px and stops above the caption band.
    const QRectF face = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -(CaptionHeight() + 2.5));
    PaintGradient(P, face, FHot ? s.GlowButtonAppearance.Hot : s.GlowButtonAppearance.Normal, 255, 255, 3);
    // The picture of the bar's first button that has one, above the drop-down mark.
    const int mark = fontMetrics().height();
    // Example: a face 54 by 50 with mark 16 gives min(32, 50, 32) = 32.
    const int side = std::max(0, std::min({32, int(face.width()) - 4, int(face.height()) - mark - 2}));
    for (TAdvGlowButton* button :
         FSelfClone ? FSelfClone->findChildren<TAdvGlowButton*>() : QList<TAdvGlowButton*>()) {
        if (!button->Picture().isNull()) {
            button->Picture().paint(
                &P, QRect(int(face.center().x()) - side / 2, int(face.top()) + 2, side, side));
            break;
        }
    }
    P.setFont(font());
    P.setPen(StyleColor(s.ToolBarCaptionColor));
    P.drawText(QRectF(face.left(), face.bottom() - mark, face.width(), mark), Qt::AlignCenter,
               QStringLiteral("\u25BE"));
}

// --------------------------------------------------------------------------------- shape button

TAdvShapeButton::TAdvShapeButton(QWidget* AParent) : QAbstractButton(AParent) {
    setAttribute(Qt::WA_Hover);
    // The Hot colour starts as clNone, which turns the hover look off.
    Colors = {RGBToColor(40, 90, 170), RGBToColor(30, 70, 140)};
    Hot = {clNone};
}

QSize TAdvShapeButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // Width is the text plus two font heights; height is the font height plus 8.
    return {fm.horizontalAdvance(text()) + fm.height() * 2, fm.height() + 8};
}

void TAdvShapeButton::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Hover changes the look only once a Hot colour is set; pressing uses the Hot colours either
    // way.
    const bool hot = FHot && Hot.Color != clNone;
    // The corner radius is a third of the shorter side.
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
        // OnMouseDown may delete the button; the guarded pointer is checked before the menu opens
        // and before base handling.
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
