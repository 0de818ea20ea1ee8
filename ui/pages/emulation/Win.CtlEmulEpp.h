#pragma once
// TCtlEmulEpp: the EPP (fuel-level emulation) panel of output 2: the type, the resistor and the
// three times of the manual type, the output and relay-pin indicators and the instruction. See
// TCtlEmulPanel. Main thread only.

#include "Win.CtlEmulPanel.h"

class TCtlEmulEpp : public TCtlEmulPanel {
public:
    TCtlEmulEpp(QWidget* AOwner, const QString& Name);
    void RetranslateUI() override;
};
