/*
 * Keeps aligned children stuck to the edges of their parent through one shared event filter,
 * installed on each aligned child and on its parent. The alignment, the suspension count and the
 * re-entry guard are all dynamic properties on the widgets, so no widget needs a subclass.
 * Resizes, shows, hides and reparenting of watched widgets lead to Realign, which hands out the
 * parent's rectangle kind by kind.
 */
#include "ControlAlign.h"

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

const char* const AlignProperty = "Align";
const char* const DisabledProperty = "AlignDisabled";
const char* const RealigningProperty = "AlignRunning";

// One filter for every aligned child and its parent.
class TAligner : public QObject {
public:
    // Never consumes an event (always returns false); it only triggers layouts.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* widget = qobject_cast<QWidget*>(Watched);
        if (!widget) {
            return false;
        }
        switch (Event->type()) {
            // A watched widget may be a parent and an aligned child at once: its own aligned
            // children are laid out again, and so are its siblings if it is aligned.
            case QEvent::Resize:
                Realign(widget);
                if (GetAlign(widget) != alNone && widget->parentWidget()) {
                    Realign(widget->parentWidget());
                }
                break;
            case QEvent::Show:
            case QEvent::Hide:
                if (GetAlign(widget) != alNone && widget->parentWidget()) {
                    Realign(widget->parentWidget());
                }
                break;
            // Follows an aligned child to its new parent, which must now be watched for its own
            // resizes.
            case QEvent::ParentChange:
                if (GetAlign(widget) != alNone && widget->parentWidget()) {
                    widget->parentWidget()->installEventFilter(this);
                    Realign(widget->parentWidget());
                }
                break;
            default:
                break;
        }
        return false;
    }
};

TAligner* Aligner() {
    // One filter for the whole program, made on first use and never deleted.
    static TAligner* aligner = new TAligner;
    return aligner;
}

}  // namespace

void SetAlign(QWidget* Control, TAlign Align) {
    if (!Control) {
        return;
    }
    Control->setProperty(AlignProperty, int(Align));
    Control->installEventFilter(Aligner());
    if (QWidget* parent = Control->parentWidget()) {
        parent->installEventFilter(Aligner());
        Realign(parent);
    }
}

TAlign GetAlign(const QWidget* Control) {
    const QVariant value = Control ? Control->property(AlignProperty) : QVariant();
    // A widget that was never given an alignment reads as alNone.
    return value.isValid() ? TAlign(value.toInt()) : alNone;
}

void DisableAlign(QWidget* Parent) {
    if (Parent) {
        Parent->setProperty(DisabledProperty, AlignDisabledCount(Parent) + 1);
    }
}

void EnableAlign(QWidget* Parent) {
    if (!Parent) {
        return;
    }
    const int count = AlignDisabledCount(Parent);
    // At a count of 0 or 1 the property is removed and the layout runs, so an EnableAlign without
    // a matching DisableAlign still lays out once.
    if (count <= 1) {
        Parent->setProperty(DisabledProperty, QVariant());
        Realign(Parent);
    } else {
        Parent->setProperty(DisabledProperty, count - 1);
    }
}

int AlignDisabledCount(const QWidget* Parent) {
    return Parent ? Parent->property(DisabledProperty).toInt() : 0;
}

void Realign(QWidget* Parent) {
    if (!Parent || AlignDisabledCount(Parent) > 0 || Parent->property(RealigningProperty).toBool()) {
        return;
    }
    // Moving children fires their resize events, which ask for this again.
    Parent->setProperty(RealigningProperty, true);
    // r is the room still free, and each aligned child takes a strip from its edge. Example: in a
    // 200 x 100 parent, a top child 20 high gets (0, 0, 200, 20), a bottom child 10 high gets y
    // 90, and the client child gets (0, 20, 200, 70).
    QRect r = Parent->rect();
    const QObjectList children = Parent->children();
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (QObject* object : children) {
            auto* child = qobject_cast<QWidget*>(object);
            // Windows and hidden children take no room. The child list was copied before anything
            // moved.
            if (!child || child->isWindow() || child->isHidden() || GetAlign(child) != kind) {
                continue;
            }
            switch (kind) {
                case alTop:
                    child->setGeometry(r.left(), r.top(), r.width(), child->height());
                    r.setTop(r.top() + child->height());
                    break;
                case alBottom:
                    // r.bottom() is the last row inside r, hence the + 1; the same holds for
                    // r.right() below.
                    child->setGeometry(r.left(), r.bottom() + 1 - child->height(), r.width(),
                                       child->height());
                    r.setBottom(r.bottom() - child->height());
                    break;
                case alLeft:
                    child->setGeometry(r.left(), r.top(), child->width(), r.height());
                    r.setLeft(r.left() + child->width());
                    break;
                case alRight:
                    child->setGeometry(r.right() + 1 - child->width(), r.top(), child->width(), r.height());
                    r.setRight(r.right() - child->width());
                    break;
                case alClient:
                    // When the edges have eaten all the room the client child gets zero size, not
                    // a negative one. Every alClient child gets the same rectangle.
                    child->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
                    break;
                case alNone:
                    break;
            }
        }
    }
    Parent->setProperty(RealigningProperty, QVariant());
}
