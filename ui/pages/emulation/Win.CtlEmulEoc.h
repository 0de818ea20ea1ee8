#pragma once
// TCtlEmulEoc: the EOC (inverted-sensor emulation) panel of output 2: the type, multiplier and
// offset of the manual type with the parameters calculator, the notice that emulation 1 must
// emulate the fuel pressure, and the instruction. "Copy to manual" switches no option of output 2
// on and announces none. See TCtlEmulPanel. Main thread only.

#include "Win.CtlEmulPanel.h"

class TEmulParamsCalculator;

class TCtlEmulEoc : public TCtlEmulPanel {
public:
    TCtlEmulEoc(QWidget* AOwner, const QString& Name);
    TEmulParamsCalculator* Calculator() const { return FCalculator; }
    void RetranslateUI() override;
    void UpdateCyclicValues() override;

protected:
    void PanelUpdated(bool OptionsVisible) override;

private:
    TEmulParamsCalculator* FCalculator = nullptr;
};
