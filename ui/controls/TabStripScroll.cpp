/*
 * Scrolls a tab strip by moving FFirstShown over visible tabs only. The strip's callbacks give the
 * tab count, each tab's visibility, tab rectangles and the right end of the room for tabs. The two
 * arrow buttons made in the constructor call Scroll(-1) and Scroll(1). Each scroll refreshes the
 * arrows' visibility and enabled state, then calls Changed so the strip repaints.
 */
#include "TabStripScroll.h"

#include <QToolButton>
#include <QWidget>
#include <cstdlib>

TTabStripScroll::TTabStripScroll(QWidget* Owner, TStrip Strip) : FStrip(std::move(Strip)) {
    const auto arrow = [this, Owner](const char* Name, Qt::ArrowType Type, int Step) {
        auto* button = new QToolButton(Owner);
        button->setObjectName(QLatin1String(Name));
        button->setArrowType(Type);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        // Each arrow moves the strip by one visible tab.
        QObject::connect(button, &QToolButton::clicked, Owner, [this, Step] { Scroll(Step); });
        return button;
    };
    FLeft = arrow("BtnTabsScrollLeft", Qt::LeftArrow, -1);
    FRight = arrow("BtnTabsScrollRight", Qt::RightArrow, 1);
}

void TTabStripScroll::SetScrolled(bool Value, int ActiveIndex) {
    FScrolled = Value;
    if (!FScrolled) {
        FFirstShown = 0;
    } else if (FFirstShown < FStrip.Count() && !FStrip.Visible(FFirstShown)) {
        Scroll(1);
    }
    EnsureVisible(ActiveIndex);
    UpdateArrows();
}

void TTabStripScroll::Scroll(int Step) {
    if (!FScrolled) {
        return;
    }
    const int count = FStrip.Count();
    const int direction = Step < 0 ? -1 : 1;
    for (int steps = std::abs(Step); steps > 0; --steps) {
        // Not further right than needed to show the last tab whole.
        int last = -1;
        for (int i = 0; i < count; ++i) {
            last = FStrip.Visible(i) ? i : last;
        }
        // Example: with the last visible tab's right edge at 300 and the room ending at 310, a
        // step right does nothing. With no visible tab at all, it does nothing either.
        if (direction > 0 && (last < 0 || FStrip.TabRect(last).right() <= FStrip.RoomRight())) {
            break;
        }
        // Hidden tabs are skipped, so one step reaches the next visible tab. Running off either
        // end stops the remaining steps.
        int next = FFirstShown + direction;
        while (next >= 0 && next < count && !FStrip.Visible(next)) {
            next += direction;
        }
        if (next < 0 || next >= count) {
            break;
        }
        FFirstShown = next;
    }
    UpdateArrows();
    if (FStrip.Changed) {
        FStrip.Changed();
    }
}

void TTabStripScroll::EnsureVisible(int Index) {
    if (!FScrolled || Index < 0 || Index >= FStrip.Count() || !FStrip.Visible(Index)) {
        return;
    }
    // A tab left of the first shown becomes the first shown itself.
    if (Index < FFirstShown) {
        FFirstShown = Index;
    }
    // Steps right one tab at a time until the tab's right edge lies within the room. It stops when
    // the first shown reaches the tab, or when Scroll no longer moves because the last tab already
    // fits.
    while (FFirstShown < Index && FStrip.TabRect(Index).right() > FStrip.RoomRight()) {
        const int before = FFirstShown;
        Scroll(1);
        if (FFirstShown == before) {
            break;
        }
    }
    UpdateArrows();
    if (FStrip.Changed) {
        FStrip.Changed();
    }
}

void TTabStripScroll::UpdateArrows() {
    FLeft->setVisible(FScrolled);
    FRight->setVisible(FScrolled);
    if (!FScrolled) {
        return;
    }
    int first = -1;
    int last = -1;
    for (int i = 0; i < FStrip.Count(); ++i) {
        if (FStrip.Visible(i)) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    // Left is enabled only while a visible tab lies left of the first shown; right only while the
    // last visible tab reaches past the room.
    FLeft->setEnabled(first >= 0 && FFirstShown > first);
    FRight->setEnabled(last >= 0 && FStrip.TabRect(last).right() > FStrip.RoomRight());
}
