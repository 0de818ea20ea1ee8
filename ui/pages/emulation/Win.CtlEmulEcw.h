#pragma once
// TCtlEmulEcw: the ECW (high-pressure emulation) panel of output 1: the type, the characteristic
// editor of the selected points, the point presets 0 % .. 40 %, the "Renault group" modulation and,
// for the developers, the time constant and max. steps. See TCtlEmulPanel. Main thread only.

#include "Win.CtlEmulPanel.h"

class TCtlLinearChart;

class TCtlEmulEcw : public TCtlEmulPanel {
public:
    TCtlEmulEcw(QWidget* AOwner, const QString& Name);
    ~TCtlEmulEcw() override;

    // The percentage's question, then the five (input, output) points of the preset; 0 puts the
    // points' defaults back. Presets other than 0, 10, 20, 30 and 40 do nothing.
    void PresetClick(int Percent);
    void RetranslateUI() override;
    void UpdateCyclicValues() override;
    TCtlLinearChart* FCtlLinearChart = nullptr;

protected:
    void PanelUpdated(bool OptionsVisible) override;
};
