#include "ScrollHost.h"

#include "ControlAlign.h"
#include "ResizeHelper.h"

#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cmath>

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
        "QWidget",         "QFrame",         "QGroupBox", "TAdvGroupBox",       "TAdvPanel",
        "TAdvSmoothPanel", "TRWNotebook",    "TRWPage",   "TAdvSmoothTabPager", "TPlaceHolder",
        "QTabWidget",      "QStackedWidget", "QLabel"};
    return containers.contains(QLatin1String(Control->metaObject()->className()));
}

}  // namespace

QSize TScrollHost::ChildrenExtent(const QWidget* Control) {
    // Controls at places of their own.
    int right = 0;
    int bottom = 0;
    int left = -1;
    int top = -1;
    // Aligned panels, laid out as the alignment does: top and bottom ones stacked, left and right
    // ones side by side in what remains, the client one in the rest. In the stretched direction a
    // panel counts with what it holds.
    int stackedHeight = 0;
    int stackedWidth = 0;
    int sideWidth = 0;
    int sideHeight = 0;
    QSize client;
    // A notebook's pages count all, shown or not: the one brought forward next needs its room.
    const bool pages = Control->inherits("QStackedWidget") || Control->inherits("TRWNotebook") ||
                       Control->inherits("TAdvSmoothTabPager");
    for (const QObject* object : Control->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (!child || child->isWindow() || (child->isHidden() && !pages)) {
            continue;
        }
        const QSize inner = IsContainer(child) ? ChildrenExtent(child) : QSize();
        switch (GetAlign(child)) {
            case alNone: {
                // A container's room is at least what its controls take.
                const QSize size = child->size().expandedTo(inner);
                right = std::max(right, child->x() + size.width());
                bottom = std::max(bottom, child->y() + size.height());
                left = left < 0 ? child->x() : std::min(left, child->x());
                top = top < 0 ? child->y() : std::min(top, child->y());
                break;
            }
            case alTop:
            case alBottom:
                stackedHeight += child->height();
                stackedWidth = std::max(stackedWidth, inner.width());
                break;
            case alLeft:
            case alRight:
                sideWidth += child->width();
                sideHeight = std::max(sideHeight, inner.height());
                break;
            case alClient:
                client = client.expandedTo(inner);
                break;
        }
    }
    const int alignedWidth = std::max(stackedWidth, sideWidth + client.width());
    const int alignedHeight = stackedHeight + std::max(sideHeight, client.height());
    // The margin kept at the top left, at most 8 px, is kept at the bottom right as well.
    return {std::max(right + std::clamp(left, 0, 8), alignedWidth),
            std::max(bottom + std::clamp(top, 0, 8), alignedHeight)};
}

void TScrollHost::Fit() {
    FFitQueued = false;
    TResizeHelper* helper = TResizeHelper::RecordingHelper(viewport());
    // A helper that recorded the area before PrepareControls reached it.
    if (const TResizeInfo* info = helper ? helper->GetControlInfo(viewport()) : nullptr;
        info && !info->FIsIgnored) {
        PrepareControls(helper);
    }
    // The room is taken once, from the layout as first shown, and follows the helper's factors
    // from then on: a panel a page sizes to its parent in code would otherwise keep a larger
    // window's room.
    const double width = helper ? helper->FWidthScale : 1.0;
    const double height = helper ? helper->FHeightScale : 1.0;
    if (!FDesignedExtent.isValid()) {
        const QSize now = ChildrenExtent(widget());
        FDesignedExtent =
            QSize(int(std::lround(now.width() / width)), int(std::lround(now.height() / height)));
    }
    // Contents as wide as the area itself give up the vertical scroll bar's width rather than
    // scroll sideways for it.
    const int least = int(std::lround(FDesignedExtent.width() * width));
    widget()->setMinimumSize(least <= this->width() ? 0 : least,
                             int(std::lround(FDesignedExtent.height() * height)));
}

void TScrollHost::Remeasure() {
    FDesignedExtent = QSize();
    if (!FFitQueued) {
        FFitQueued = true;
        QTimer::singleShot(0, this, [this] { Fit(); });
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
