#pragma once
// Replots of the charts that nobody sees yet. A chart's replot lays it out and draws every layer
// into paint buffers the size of the chart; for a chart on a page not shown (every page but one
// at start-up) both are wasted. Main thread only.

#include <qcustomplot.h>

// A chart that is neither replotted nor given full-size paint buffers before its first showing:
// QCustomPlot queues a replot as it is made, but a chart is replotted anyway as it first shows
// (by the resize it hears of then, which also sets its viewport).
class TCustomPlot : public QCustomPlot {
public:
    explicit TCustomPlot(QWidget* Parent = nullptr);
};

// Queues the replot of a shown chart as QCustomPlot does; a hidden chart is replotted when it is
// next shown instead.
void QueueReplot(QCustomPlot* Chart);
// Redraws one buffered layer of a shown chart; a hidden chart is replotted whole when shown.
void ReplotLayer(QCPLayer* Layer);
