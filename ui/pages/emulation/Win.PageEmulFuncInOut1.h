#pragma once
// TPageEmulFuncInOut1: the page of emulation output 1: linear (ELN), ECW, EZP, EZP reference and
// high pressure from OBD, with the chart of inputs 1 and 3 and output 1; the chart shows value
// labels with the second input while the output runs an EZP type. Main thread only.

#include "Win.PageEmulFuncInOut.h"

class TCtlEmulEcw;
class TCtlEmulEzp;
class TCtlEmulEzpRef;
class TCtlEmulHpObd;

class TPageEmulFuncInOut1 : public TPageEmulFuncInOut {
    Q_OBJECT
public:
    explicit TPageEmulFuncInOut1(QObject* AOwner = nullptr, bool AutoCreateView = true);

    TCtlEmulEcw* FCtlEmulEcw = nullptr;
    TCtlEmulEzp* FCtlEmulEzp = nullptr;
    TCtlEmulEzpRef* FCtlEmulEzpRef = nullptr;
    TCtlEmulHpObd* FCtlEmulHpObd = nullptr;

    // --- IBaseView
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;

private:
    void FormCreate();
};
