#pragma once
// The developers' page of the OBD module: its debug and option switches (forced reading of
// trouble codes, waiting on errors, the smart gas valve with its delay, the engine-temperature
// monitor with its beep level), the OBD simulation states and the OBD debug report, refilled by
// "Refresh". The smart gas valve is switched on only after the user's confirmation; the four
// controls of the valve and the monitor need OBD module version 7. Locked while predefined
// settings are active. Its designed captions are not translated, except "Smart gas valve".
// Main thread only.

#include "Lib.BaseView.h"

#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TAdvGlowButton;
class TAdvSmoothMultiStatusIndicator;
class TAdvSmoothStatusIndicator;
class TModuleOBD;
class TPageDebugPanel;
struct TVariableChange;

class TPageDebugObd : public TBaseView {
    Q_OBJECT
public:
    explicit TPageDebugObd(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageDebugObd() override;

    // --- IBaseView
    void InitDependencies() override {}
    // Empties the report.
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    // The valve and monitor controls enabled from OBD module version 7 (always OFF-LINE).
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    // The report built again by the OBD module replaces the memo's text.
    void BtnRefreshClick();

    QWidget* PnlPage() const;
    QCheckBox* ChBOBDForceReadCodes;
    QCheckBox* ChBOBDWaitIfError;
    QCheckBox* ChBIgnitionAutoClearOBD;
    TAdvSmoothStatusIndicator* StIIsOBDSimActive;
    TAdvSmoothStatusIndicator* StIIsOBDSimPidsInActive;
    TAdvGlowButton* AdvGwBObdSim;
    QCheckBox* ChBOptionHybrid;
    TAdvSmoothMultiStatusIndicator* StIHybridActive;
    QLineEdit* EdtHybridIdleTimeout;
    QCheckBox* ChBTengMonitor;
    TAdvSmoothMultiStatusIndicator* StIIsTengMonitorSignalized;
    QLineEdit* EdtTengMonitorThreshold;
    QPlainTextEdit* MemOBDInfo;
    QPushButton* BtnRefresh;
    QPushButton* BtBOBDSaveInfo;

private:
    void BuildForm();
    void BindControls();
    // The smart gas valve's own control-to-variable step: switching on asks first.
    void OptionHybridChanged(const TVariableChange& Change);
    TModuleOBD* Module() const;

    QPointer<TPageDebugPanel> FPnlPage;
};
