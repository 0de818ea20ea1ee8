#include "ScrollHost.h"

#include "ControlAlign.h"
#include "ResizeHelper.h"

#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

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

constexpr int KRoundingSlack = 2;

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
    return Extents(Control).second;
}

std::pair<QSize, QSize> TScrollHost::Extents(const QWidget* Control) {
    // Controls at places of their own.
    int right = 0;
    int bottom = 0;
    int left = -1;
    int top = -1;
    // Aligned panels, laid out as the alignment does: top and bottom ones stacked, left and right
    // ones side by side in what remains, the client one in the rest. In the stretched direction a
    // panel counts with what it holds.
    int stackedHeight = 0;
    int sideWidth = 0;
    // In the stretched direction, without and with the margins kept inside.
    QSize stacked[2] = {QSize(0, 0), QSize(0, 0)};
    QSize side[2] = {QSize(0, 0), QSize(0, 0)};
    QSize client[2] = {QSize(0, 0), QSize(0, 0)};
    // A notebook's pages count all, shown or not: the one brought forward next needs its room.
    const bool stack = Control->inherits("QStackedWidget");
    const bool pages = stack || Control->inherits("TRWNotebook") || Control->inherits("TAdvSmoothTabPager");
    for (const QObject* object : Control->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (!child || child->isWindow() || (child->isHidden() && !pages)) {
            continue;
        }
        const auto [raw, inner] = IsContainer(child) ? Extents(child) : std::pair<QSize, QSize>();
        const QSize held[2] = {raw, inner};
        switch (GetAlign(child)) {
            case alNone: {
                // A page of a Qt tab widget is as large as the widget makes it, so it counts by
                // its controls alone (one never shown yet still has the size Qt made it with); an
                // in-house notebook's page keeps its designed size. Any other container counts by
                // its own size where its controls lie inside it, else by what they take with the
                // margin they keep.
                const auto dimension = [&](int Own, int Raw, int Inner) {
                    if (stack) {
                        return Inner;
                    }
                    return Raw <= Own && !pages ? Own : std::max(Own, Inner);
                };
                const QSize size(dimension(child->width(), raw.width(), inner.width()),
                                 dimension(child->height(), raw.height(), inner.height()));
                right = std::max(right, child->x() + size.width());
                bottom = std::max(bottom, child->y() + size.height());
                left = left < 0 ? child->x() : std::min(left, child->x());
                top = top < 0 ? child->y() : std::min(top, child->y());
                break;
            }
            case alTop:
            case alBottom:
                stackedHeight += child->height();
                for (int i = 0; i < 2; ++i) {
                    stacked[i] = stacked[i].expandedTo(QSize(held[i].width(), 0));
                }
                break;
            case alLeft:
            case alRight:
                sideWidth += child->width();
                for (int i = 0; i < 2; ++i) {
                    side[i] = side[i].expandedTo(QSize(0, held[i].height()));
                }
                break;
            case alClient:
                for (int i = 0; i < 2; ++i) {
                    client[i] = client[i].expandedTo(held[i]);
                }
                break;
        }
    }
    QSize result[2];
    for (int i = 0; i < 2; ++i) {
        const int alignedWidth = std::max(stacked[i].width(), sideWidth + client[i].width());
        const int alignedHeight = stackedHeight + std::max(side[i].height(), client[i].height());
        // The margin kept at the top left, at most 8 px, is kept at the bottom right as well.
        const int margin = i == 0 ? 0 : 1;
        result[i] = QSize(std::max(right + margin * std::clamp(left, 0, 8), alignedWidth),
                          std::max(bottom + margin * std::clamp(top, 0, 8), alignedHeight));
    }
    return {result[0], result[1]};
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
        const auto [raw, kept] = Extents(widget());
        const auto designed = [&](QSize Now) {
            return QSize(int(std::lround(Now.width() / width)), int(std::lround(Now.height() / height)));
        };
        FDesignedRaw = designed(raw);
        FDesignedExtent = designed(kept);
    }
    // The margin at the bottom right makes nothing scroll that would fit without it. Contents as
    // wide as the area itself give up the vertical scroll bar's width rather than scroll sideways
    // for it; a pixel or two more is the rounding of the designed extent.
    const QSize raw(int(std::lround(FDesignedRaw.width() * width)),
                    int(std::lround(FDesignedRaw.height() * height)));
    const QSize kept(int(std::lround(FDesignedExtent.width() * width)),
                     int(std::lround(FDesignedExtent.height() * height)));
    widget()->setMinimumSize(
        raw.width() <= this->width() + KRoundingSlack ? 0 : kept.width(),
        kept.height() > this->height() && raw.height() <= this->height() ? raw.height() : kept.height());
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
