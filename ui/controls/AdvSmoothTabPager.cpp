/*
 * A tab control that keeps one child page per tab, with a strip of rounded tabs along the top.
 * Layout flows from LayoutPages, which sizes the pages, to LayoutTabs, which sets the padding
 * beside the captions, places the arrows and decides whether the strip scrolls. TabRect rebuilds
 * each tab's place from the widths and the scroll's first shown tab. TTabStripScroll reads the
 * tabs through the callbacks given in the constructor, and TabRect, TabAt, StatusRect and
 * paintEvent all take their geometry from TabRect. The active page is the only page shown.
 */
#include "AdvSmoothTabPager.h"

#include "AdvStyler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>

TAdvSmoothTabPager::TAdvSmoothTabPager(QWidget* AParent) : QWidget(AParent) {
    // The scroll object asks the pager for tab count, visibility, rectangles and the strip's right
    // edge, and calls Changed to repaint.
    FScroll = std::make_unique<TTabStripScroll>(
        this, TTabStripScroll::TStrip{.Count = [this] { return PageCount(); },
                                      .Visible = [this](int Index) { return Tab(Index).TabVisible; },
                                      .TabRect = [this](int Index) { return TabRect(Index); },
                                      .RoomRight = [this] { return TabStripRect().right(); },
                                      .Changed = [this] { update(); }});
}

QWidget* TAdvSmoothTabPager::AddPage(const QString& ACaption) {
    TTab tab;
    tab.Caption = ACaption;
    tab.Font = font();
    tab.Status.Font = font();
    tab.Page = new QWidget(this);
    // Only the pointer is copied into FTabs, so tab.Page still names the same widget after the
    // push.
    FTabs.push_back(tab);
    // The first page becomes active and stays shown; every later page starts hidden, which keeps
    // exactly one page visible.
    if (FActivePageIndex < 0) {
        FActivePageIndex = 0;
    } else {
        tab.Page->hide();
    }
    LayoutPages();
    update();
    return tab.Page;
}

void TAdvSmoothTabPager::TabsChanged() {
    LayoutPages();
    update();
}

void TAdvSmoothTabPager::SetActivePageIndex(int Value) {
    // Out-of-range, already active and hidden tabs are ignored without firing OnChange.
    if (Value < 0 || Value >= PageCount() || Value == FActivePageIndex ||
        !FTabs[std::size_t(Value)].TabVisible) {
        return;
    }
    FTabs[std::size_t(FActivePageIndex)].Page->hide();
    FActivePageIndex = Value;
    FTabs[std::size_t(Value)].Page->show();
    FScroll->EnsureVisible(Value);
    update();
    if (OnChange) {
        OnChange(this);
    }
}

void TAdvSmoothTabPager::SetTabHeight(int Value) {
    FTabHeight = std::max(0, Value);
    LayoutPages();
    update();
}

void TAdvSmoothTabPager::SetTabMargins(int Left, int Right, int Start, int Spacing) {
    FTabMarginLeft = Left;
    FTabMarginRight = Right;
    FTabMarginStart = Start;
    FTabSpacing = Spacing;
    LayoutTabs();
}

int TAdvSmoothTabPager::TabWidth(const TTab& Tab) const {
    const QFontMetrics fm(Tab.Font);
    return fm.horizontalAdvance(Tab.Caption) + FTabMarginLeft + FTabMarginRight +
           std::min(FTabPadding, fm.height());
}

QRect TAdvSmoothTabPager::TabStripRect() const {
    const int right = FScroll->Scrolled() ? FScroll->LeftArrow()->x() - 2 : width();
    return {0, 0, std::max(0, right), FTabHeight};
}

void TAdvSmoothTabPager::LayoutTabs() {
    // The room beside the captions shrinks to what lets every tab fit, down to none; tabs that
    // still do not fit scroll.
    int captions = 0;
    int full = 0;
    int count = 0;
    for (const TTab& t : FTabs) {
        if (t.TabVisible) {
            const QFontMetrics fm(t.Font);
            captions += fm.horizontalAdvance(t.Caption) + FTabMarginLeft + FTabMarginRight;
            full = std::max(full, fm.height());
            ++count;
        }
    }
    const int room = width() - FTabMarginStart;
    const int gaps = FTabSpacing * std::max(0, count - 1);
    // Example: width 300 and start 4 give room 296; three tabs whose captions plus margins total
    // 240, with spacing 4, have 8 of gaps, so the padding is (296 - 240 - 8) / 3 = 16, capped at a
    // 14 px font height. If the captions total 300 instead, the result is negative, so the padding
    // becomes 0.
    FTabPadding = count > 0 ? std::clamp((room - captions - gaps) / count, 0, full) : full;
    // The arrows are square, 6 px shorter than the tab height, placed 3 px from the top with the
    // right arrow 1 px from the widget's edge.
    const int side = std::max(0, FTabHeight - 6);
    FScroll->RightArrow()->setGeometry(width() - side - 1, 3, side, side);
    FScroll->LeftArrow()->setGeometry(width() - 2 * side - 1, 3, side, side);
    // Scrolling starts only when the tabs still overflow after the padding has shrunk; the active
    // index is passed so it can be kept in view.
    FScroll->SetScrolled(count > 0 && captions + gaps + FTabPadding * count > room, FActivePageIndex);
    update();
}

QRect TAdvSmoothTabPager::TabRect(int Index) const {
    if (Index < 0 || Index >= PageCount() || !FTabs[std::size_t(Index)].TabVisible) {
        return {};
    }
    // Laid out from the strip's start, then moved left by the tabs scrolled out of it.
    int x = FTabMarginStart;
    int shift = 0;
    QRect found;
    for (int i = 0; i < PageCount(); ++i) {
        const TTab& t = FTabs[std::size_t(i)];
        if (!t.TabVisible) {
            continue;
        }
        const int w = TabWidth(t);
        // Everything before the first shown tab is the shift. With start 4, tab widths 50 and
        // spacing 4, tab 2 starts at 112; if it is the first shown, the shift is 108, so tab 2
        // moves to 4 and tab 0 to -104.
        if (i == FScroll->FirstShown() && FScroll->Scrolled()) {
            shift = x - FTabMarginStart;
        }
        if (i == Index) {
            found = QRect(x, 0, w, FTabHeight);
        }
        x += w + FTabSpacing;
    }
    return found.translated(-shift, 0);
}

int TAdvSmoothTabPager::TabAt(const QPoint& Pos) const {
    // Tabs pushed left of the strip or under the arrows must not take clicks, so hits outside the
    // strip are rejected first.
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

void TAdvSmoothTabPager::LayoutPages() {
    for (const TTab& t : FTabs) {
        // Every page fills the area below the strip; the height is clamped so a widget shorter
        // than the strip gives no negative size.
        t.Page->setGeometry(0, FTabHeight, width(), std::max(0, height() - FTabHeight));
    }
    LayoutTabs();
}

void TAdvSmoothTabPager::resizeEvent(QResizeEvent* /*Event*/) {
    LayoutPages();
}

QRect TAdvSmoothTabPager::StatusRect(int Index) const {
    if (Index < 0 || Index >= PageCount() || !FTabs[std::size_t(Index)].Status.Visible) {
        return {};
    }
    const TTabStatus& status = FTabs[std::size_t(Index)].Status;
    const QFontMetrics fm(status.Font);
    const QRect tab = TabRect(Index);
    // The badge is at least as wide as it is tall, so a short caption gives a circle. A 12 px font
    // with a 7 px caption gives max(12, 11) = 12.
    const int side = std::max(fm.height(), fm.horizontalAdvance(status.Caption) + 4);
    // The badge's right edge meets the tab's right edge, and the status offsets then shift it.
    return {tab.right() + 1 - side + status.OffsetLeft, tab.top() + status.OffsetTop, side, fm.height()};
}

void TAdvSmoothTabPager::mousePressEvent(QMouseEvent* Event) {
    // Status marks are tested before tabs and the handler returns early, so a click on a mark
    // never activates its tab.
    if (OnStatusClick && Event->button() == Qt::LeftButton) {
        for (int i = 0; i < PageCount(); ++i) {
            if (StatusRect(i).contains(Event->position().toPoint())) {
                OnStatusClick(this, i);
                return;
            }
        }
    }
    const int tab = TabAt(Event->position().toPoint());
    if (tab >= 0 && Event->button() == Qt::LeftButton) {
        SetActivePageIndex(tab);
        return;
    }
    QWidget::mousePressEvent(Event);
}

bool TAdvSmoothTabPager::event(QEvent* Event) {
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const int tab = TabAt(help->pos());
        // A point outside any tab, or a tab without a hint, hides any tip already showing.
        if (tab >= 0 && !FTabs[std::size_t(tab)].Hint.isEmpty()) {
            QToolTip::showText(help->globalPos(), FTabs[std::size_t(tab)].Hint, this);
        } else {
            QToolTip::hideText();
            Event->ignore();
        }
        return true;
    }
    return QWidget::event(Event);
}

void TAdvSmoothTabPager::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor border(150, 160, 175);
    p.setPen(border);
    // The baseline under the strip, which inactive tabs leave visible and the active tab covers.
    p.drawLine(0, FTabHeight - 1, width(), FTabHeight - 1);
    // Tabs scrolled partly out of the strip show only what lies in it.
    p.setClipRect(TabStripRect());
    for (int i = 0; i < PageCount(); ++i) {
        const TTab& t = FTabs[std::size_t(i)];
        if (!t.TabVisible) {
            continue;
        }
        // The rectangle reaches 4 px below the strip so its rounded bottom corners fall outside
        // the clip and the tab looks open at the bottom.
        const QRectF r = QRectF(TabRect(i)).adjusted(0.5, 2.5, -0.5, 4);
        const bool active = i == FActivePageIndex;
        QPainterPath path;
        path.addRoundedRect(r, 5, 5);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, active ? QColor(255, 255, 255) : QColor(232, 236, 242));
        g.setColorAt(1, active ? QColor(236, 242, 250) : QColor(208, 214, 224));
        p.save();
        // The inactive tabs are clipped 1 px short so the baseline stays visible under them. The
        // active tab reaches the full height, covering the line and joining its page. save/restore
        // takes this per-tab clip back off and returns to the strip clip.
        p.setClipRect(QRectF(r.left() - 1, 0, r.width() + 2, FTabHeight - (active ? 0 : 1)),
                      Qt::IntersectClip);
        p.setPen(border);
        p.setBrush(g);
        p.drawPath(path);
        p.restore();
        p.setFont(t.Font);
        p.setPen(active ? QColor(0, 0, 0) : QColor(60, 60, 60));
        p.drawText(QRectF(r.left() + FTabMarginLeft, r.top(), r.width() - FTabMarginLeft - FTabMarginRight,
                          FTabHeight - r.top()),
                   Qt::AlignCenter, t.Caption);
        if (t.Status.Visible) {
            const QRectF badge = StatusRect(i);
            p.setPen(Qt::NoPen);
            p.setBrush(StyleColor(t.Status.Color));
            p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
            p.setFont(t.Status.Font);
            p.setPen(StyleColor(t.Status.FontColor));
            p.drawText(badge, Qt::AlignCenter, t.Status.Caption);
        }
    }
}
