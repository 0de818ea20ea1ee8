#pragma once
// TCtlEmulLinear: the thin host form the emulation output pages embed: one TCtlLinearChart, owned
// and named after the host with "_CtlLinearChart", whose content panel moves into
// PnlEmulLinearChart. Main thread only.

#include "Win.CtlLinearChart.h"

#include <QWidget>

class TCtlEmulLinear : public QWidget {
public:
    explicit TCtlEmulLinear(QWidget* AOwner, const QString& Name);
    ~TCtlEmulLinear() override;
    void Init(const TLinearEmulationPointArray& APoints, TLinearChartVerticalType VertType,
              TDoubleEmulVariable* ActualInput, TDoubleEmulVariable* ActualOutput);
    void UpdateCyclicValues();
    TCtlLinearChart* CtlLinearChart() const { return FCtlLinearChart; }
    QWidget* PnlEmulLinearChart() const { return FPnlEmulLinearChart; }

private:
    TCtlLinearChart* FCtlLinearChart = nullptr;
    QWidget* FPnlEmulLinearChart = nullptr;
};
