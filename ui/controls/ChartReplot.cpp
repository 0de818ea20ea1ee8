#include "ChartReplot.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Watches one chart for its next showing while a replot waits. A chart replots fully on every
// resize it hears of (a hidden one hears of its resizes as it is shown, before the show event),
// so a waiting replot is dropped then.
class TReplotWhenShown : public QObject {
public:
    explicit TReplotWhenShown(QCustomPlot* Chart) : QObject(Chart), FChart(Chart) {
        setObjectName(QStringLiteral("ReplotWhenShown"));
        Chart->installEventFilter(this);
    }

    void Wait() { FWaiting = true; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == FChart && FWaiting) {
            if (Event->type() == QEvent::Resize) {
                FWaiting = false;
            } else if (Event->type() == QEvent::Show) {
                FWaiting = false;
                FChart->replot(QCustomPlot::rpQueuedRefresh);
            }
        }
        return false;
    }

private:
    QCustomPlot* FChart;
    bool FWaiting = false;
};

TReplotWhenShown* Watcher(QCustomPlot* Chart) {
    auto* watcher =
        Chart->findChild<TReplotWhenShown*>(QStringLiteral("ReplotWhenShown"), Qt::FindDirectChildrenOnly);
    return watcher ? watcher : new TReplotWhenShown(Chart);
}

}  // namespace

TCustomPlot::TCustomPlot(QWidget* Parent) : QCustomPlot(Parent) {
    // The only call posted to the new chart is the replot its constructor queued.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    mReplotQueued = false;
    // Paint buffers take the viewport's size, and adding a layer makes them: until the resize of
    // its first showing, a chart made without a parent would hold 640 x 480 buffers for nothing.
    setViewport(QRect(0, 0, 1, 1));
}

void QueueReplot(QCustomPlot* Chart) {
    if (Chart->isVisible()) {
        Chart->replot(QCustomPlot::rpQueuedReplot);
    } else {
        Watcher(Chart)->Wait();
    }
}

void ReplotLayer(QCPLayer* Layer) {
    if (Layer->parentPlot()->isVisible()) {
        Layer->replot();
    } else {
        Watcher(Layer->parentPlot())->Wait();
    }
}
