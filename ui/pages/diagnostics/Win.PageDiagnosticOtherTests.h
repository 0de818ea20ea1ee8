#pragma once
// The other-tests page: per-channel switching between petrol and gas, the gas valve, the highest
// registered temperatures, the emergency starts with their limit, and the controller's reset
// count. The controls are bound to the main module's state and to the controller's actions; the
// page's own rules are the emergency-start limit's stepping and what the hardware shows. The
// extended readings are polled only while the page is active. Main thread only.

#include "Lib.BaseView.h"

#include <QPointer>
#include <array>

class QLabel;
class QLineEdit;
class TAdvGlowButton;
class TAdvGroupBox;
class TAdvSmoothStatusIndicator;
class TModuleTarvo;
class TUpDown;

namespace OtherTests {

// The emergency-start limit after one click: Current + Step when that lies in 0..255; otherwise
// the click changes nothing and Current comes back.
int SteppedLimit(int Current, int Step);

}  // namespace OtherTests

class TPageDiagnosticOtherTests : public TBaseView {
    Q_OBJECT
public:
    explicit TPageDiagnosticOtherTests(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageDiagnosticOtherTests() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override {}
    // Active: the extended readings are polled for this page; inactive: released.
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override {}
    // A direct-injection controller shows the two current-source temperatures and no emergency starts.
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    // One click of the limit's arrows; Shift steps by 5. Refused with a beep unless authorized.
    void LimitClicked(bool Up, Qt::KeyboardModifiers Modifiers);

private:
    TModuleTarvo* Module() const;
    void LinkActions();

    QPointer<QWidget> FPnlPage;
    std::array<TAdvSmoothStatusIndicator*, 8> FChannelIndicators{};
    TAdvSmoothStatusIndicator* StIGasValve;
    QWidget* PnlTemp1;
    QWidget* PnlTemp2;
    QWidget* PnlResetTemps;
    TAdvGroupBox* GrBEmergencyStarts;
    QLineEdit* EdtMaxNumOfEmergencyStart;
    TUpDown* UpDMaxNumOfEmergencyStart;
    bool FBound = false;
};
