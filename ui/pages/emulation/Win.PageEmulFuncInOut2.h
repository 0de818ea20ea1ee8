#pragma once
// TPageEmulFuncInOut2: the page of emulation output 2: linear (ELN), EPP, ECN and EOC, with the
// chart of inputs 2 and 4 and output 2, hidden while EPP drives the output (except in debug
// mode). Main thread only.

#include "Win.PageEmulFuncInOut.h"

#include "Lib.ControlRtti.h"

#include <QtGlobal>

class TCtlEmulEoc;
class TCtlEmulEpp;

class TPageEmulFuncInOut2 : public TPageEmulFuncInOut {
    Q_OBJECT
public:
    explicit TPageEmulFuncInOut2(QObject* AOwner = nullptr, bool AutoCreateView = true);

    TCtlEmulEpp* FCtlEmulEpp = nullptr;
    TCtlEmulEoc* FCtlEmulEoc = nullptr;

    // Steps the ECN voltage by 0.01 V, 0.1 V with Shift, within 0 .. 5 V.
    void UpdEcnValueClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers);

    // --- IBaseView
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;

private:
    void FormCreate();
    void CreateEcn();
};
