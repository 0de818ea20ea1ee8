#include "ScrollHost.h"

#include "ControlAlign.h"
#include "ResizeHelper.h"

#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <algorithm>

TScrollHost::TScrollHost(QWidget* Parent, const QString& Name) : QScrollArea(Parent) {
    setObjectName(Name);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The page's own colour shows through.
    viewport()->setAutoFillBackground(false);
    viewport()->setObjectName(Name + QStringLiteral("Viewport"));
    auto* contents = new QWidget;
    contents->setObjectName(Name + QStringLiteral("Contents"));
    contents->setAutoFillBackground(false);
    setWidget(contents);
    viewport()->installEventFilter(this);
}

namespace {

// A panel that holds controls at places of their own; a control made of parts (an edit with
// arrows, a scrolled area) is measured by its own size.
bool IsContainer(const QWidget* Control) {
    static const QStringList containers = {
        "QWidget",     "QFrame",  "QGroupBox",          "TAdvGroupBox", "TAdvPanel",  "TAdvSmoothPanel",
        "TRWNotebook", "TRWPage", "TAdvSmoothTabPager", "TPlaceHolder", "QTabWidget", "QStackedWidget"};
    return containers.contains(QLatin1String(Control->metaObject()->className()));
}

}  // namespace

QSize TScrollHost::ChildrenExtent(const QWidget* Control) {
    int right = 0;
    int bottom = 0;
    int left = -1;
    int top = -1;
    // A notebook's pages count all, shown or not: the one brought forward next needs its room.
    const bool pages = Control->inherits("QStackedWidget") || Control->inherits("TRWNotebook") ||
                       Control->inherits("TAdvSmoothTabPager");
    for (const QObject* object : Control->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (!child || child->isWindow() || (child->isHidden() && !pages)) {
            continue;
        }
        const QSize inner = IsContainer(child) ? ChildrenExtent(child) : QSize();
        const TAlign align = GetAlign(child);
        if (align == alNone) {
            // A container's room is at least what its controls take.
            const QSize size = child->size().expandedTo(inner);
            right = std::max(right, child->x() + size.width());
            bottom = std::max(bottom, child->y() + size.height());
            left = left < 0 ? child->x() : std::min(left, child->x());
            top = top < 0 ? child->y() : std::min(top, child->y());
            continue;
        }
        // An aligned panel's size follows its parent's in the stretched direction: what it holds
        // counts there. Stacked panels add up.
        const int width = align == alLeft || align == alRight ? child->width() : inner.width();
        const int height = align == alTop || align == alBottom ? child->height() : inner.height();
        if (align == alTop || align == alBottom) {
            bottom += height;
            right = std::max(right, width);
        } else if (align == alLeft || align == alRight) {
            right += width;
            bottom = std::max(bottom, height);
        } else {
            right = std::max(right, width);
            bottom = std::max(bottom, height);
        }
    }
    // The margin kept at the top left, at most 8 px, is kept at the bottom right as well.
    return {right + std::clamp(left, 0, 8), bottom + std::clamp(top, 0, 8)};
}

void TScrollHost::Fit() {
    FFitQueued = false;
    widget()->setMinimumSize(ChildrenExtent(widget()));
    // A helper that recorded the area before PrepareControls reached it.
    if (TResizeHelper* helper = TResizeHelper::RecordingHelper(viewport())) {
        if (const TResizeInfo* info = helper->GetControlInfo(viewport()); info && !info->FIsIgnored) {
            PrepareControls(helper);
        }
    }
}

void TScrollHost::PrepareControls(TResizeHelper* AHelper) {
    if (AHelper) {
        AHelper->AddIgnoredControl(viewport(), false, false);
        AHelper->AddIgnoredControl(widget(), false, false);
    }
}

bool TScrollHost::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == viewport() && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show) &&
        !FFitQueued) {
        // After the rescaling that resized the area has placed the controls.
        FFitQueued = true;
        QTimer::singleShot(0, this, [this] { Fit(); });
    }
    return QScrollArea::eventFilter(Watched, Event);
}
