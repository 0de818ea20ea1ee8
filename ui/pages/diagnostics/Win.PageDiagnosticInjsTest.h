#pragma once
// The gas-injector efficiency test page: the user chooses the injectors, starts the test (the
// controller runs it by itself on petrol), follows its progress with the injector under test
// blinking and reads the verdict with a suggested multiplier correction per injector, which one
// button adds, once per finished test, to the controller's injector corrections.
//
// The page drives the main module through its action command with the timers stopped; the
// polling thread keeps the test readings current by itself, so the page asks for no polling.
// Main thread only.

#include "Lib.BaseView.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QCheckBox;
class QCustomPlot;
class QCPBars;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TAdvGlowButton;
class TAdvGroupBox;
class TAdvSmoothStatusIndicator;
class TModuleTarvo;
class TW7TaskBarList;

namespace InjsTest {

// The controller's highest cycle count: an injector that never opened.
constexpr int KMaxCycles = 350;

// The verdict of a finished test over the eight injectors.
struct TResult {
    int Result = 0;     // 1 in norm, 2 corrections, 3 replace, 4 check the gas valve; 0 none
    int Reference = 0;  // cylinder (1..8) whose count is the reference; 0 when none is active
    double Mean = 0;
    std::array<double, 8> Corrections{};  // percent, active cylinders only
    std::array<int, 8> Classes{};         // 1..3, active cylinders only
};

// Counts[i] and Active[i] belong to cylinder i + 1; the mean divides by the configured count.
TResult Evaluate(const std::array<int, 8>& Counts, const std::array<bool, 8>& Active, int CylindersCount);
// The chart's bar for one count: 1000 / count inside (0, 350), else 0.
double BarHeight(int Count);

}  // namespace InjsTest

class TPageDiagnosticInjsTest : public TBaseView {
    Q_OBJECT
public:
    explicit TPageDiagnosticInjsTest(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageDiagnosticInjsTest() override;

    // --- IBaseView
    // The controller's detection of a running test posts ActInjTestContinue.
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    // Control states, progress, chart, result and status, in this order.
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;

    // The start/stop button. FromUser: a stop asks first. Runs once at a time: the 100-ms waits
    // inside keep the interface alive but a second call meanwhile is dropped.
    void StartStop(bool FromUser);
    // Adds the last finished result's corrections to the injector multipliers, once per result.
    void CopyCorrectionsToDevice();
    // The wait dialog over a running test (posted after a start and on detection).
    void ContinueTest();

    const InjsTest::TResult& LastResult() const { return FResult; }
    QAction* ActInjTestContinue() const { return FActInjTestContinue; }

private:
    TModuleTarvo* Module() const;
    bool TestRunning() const;
    bool ActiveCylinder(int Cylinder) const;
    void ApplyCylinderVisibility();
    void SetCheckBoxesFromMask();
    void CheckBoxClicked(int Cylinder, bool Checked);
    void SetAllCylinders(bool Active);
    void UpdateControlStates(bool Running);
    void UpdateProgress(bool Running);
    void UpdateChart(bool Running);
    void UpdateResult();
    void UpdateStatus(bool Running);
    void ShowDeviceCorrection(int Index);
    QString StatusText() const;
    QString ElapsedText() const;
    void WaitKeepingAlive(int Ms);

    QPointer<QWidget> FPnlPage;
    TAdvGroupBox* GrBInjectorsBeingTested;
    QWidget* PnlSelectedInjectors;
    TAdvGroupBox* GrBTestStatus;
    QLabel* LblTestElapsedTime;
    QLabel* LblTestPercentProgress;
    QProgressBar* PrBGasInjTest;
    QPushButton* BtnStartStopTest;
    TAdvGroupBox* GrBCalcCorrections;
    QPushButton* BtBCopyCorrToDevice;
    TAdvGroupBox* GrBDeviceCorrections;
    QLabel* LblBank2Correction;
    TAdvGlowButton* BtBBanksConfig;
    QWidget* PnlGasInjTestStatus;
    QLabel* PnlGasInjTestInfo;
    QLabel* PnlGasInjTestInProgress;
    QCustomPlot* ChtGasEfficiencyTest;
    QCPBars* FBars;
    TW7TaskBarList* TbLGasInjTest;
    QAction* FActInjTestContinue;

    std::array<QCheckBox*, 8> FTestSelectedCylChBoxCtrlsTab{};
    std::array<QWidget*, 8> FConfGasInjCorrPanelCtrlsTab{};
    std::array<QLabel*, 8> FConfGasInjCorrLabelCtrlsTab{};
    std::array<QWidget*, 8> FCalcGasInjCorrPanelCtrlsTab{};
    std::array<QLineEdit*, 8> FCalcGasInjCorrEditCtrlsTab{};
    std::array<QLabel*, 8> FCalcGasInjCorrLabelCtrlsTab{};
    std::array<TAdvSmoothStatusIndicator*, 8> FActiveGasInjStIndicatorCtrlsTab{};
    std::array<double, 8> FTestInjsCalculatedCorrValuesTab{};

    std::uint64_t FInjTestInfoTick = 0;
    // When this page saw the test start; empty while no test is timed.
    std::optional<std::uint64_t> FInjTestStartTime;
    double FInjTestStartPcolValue = 0;
    bool FInjTestPcolAborted = false;
    std::uint64_t FGasInjsTestTickCount = 0;
    bool FBlinkingActiveGasInj = false;
    bool FBannerShown = false;
    bool FGroupsDisabled = false;

    InjsTest::TResult FResult;
    // The corrections of the shown result were copied; cleared by the next running test.
    bool FCorrectionsCopied = false;
    bool FInStartStop = false;
    bool FBound = false;
};
