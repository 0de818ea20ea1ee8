/*
 * Hosts one TCtlLinearChart, hidden itself, whose content panel is reparented into
 * PnlEmulLinearChart and sized to match. Init and UpdateCyclicValues only forward to the chart.
 */
#include "Win.CtlEmulLinear.h"

TCtlEmulLinear::TCtlEmulLinear(QWidget* AOwner, const QString& Name) : QWidget(AOwner) {
    setObjectName(Name);
    FPnlEmulLinearChart = new QWidget(this);
    FPnlEmulLinearChart->setObjectName(QStringLiteral("PnlEmulLinearChart"));
    FCtlLinearChart = new TCtlLinearChart(this);
    FCtlLinearChart->setObjectName(Name + QStringLiteral("_CtlLinearChart"));
    FCtlLinearChart->hide();
    FCtlLinearChart->PnlEmulation()->setParent(FPnlEmulLinearChart);
    // The size is copied once here; later size changes of the chart's panel are not followed.
    FPnlEmulLinearChart->resize(FCtlLinearChart->PnlEmulation()->size());
}

TCtlEmulLinear::~TCtlEmulLinear() {
    // The chart first, while its content panel in ours still stands for its unbinding.
    delete FCtlLinearChart;
}

void TCtlEmulLinear::Init(const TLinearEmulationPointArray& APoints, TLinearChartVerticalType VertType,
                          TDoubleEmulVariable* ActualInput, TDoubleEmulVariable* ActualOutput) {
    FCtlLinearChart->Init(APoints, VertType, ActualInput, ActualOutput);
}

void TCtlEmulLinear::UpdateCyclicValues() {
    // Redrawing is left to the chart, which decides whether it is required.
    FCtlLinearChart->DrawChartIfRequired();
}
