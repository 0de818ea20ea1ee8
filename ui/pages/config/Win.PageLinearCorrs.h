#pragma once
// The linear-corrections page: the nine correction curves of the main controller, one tab each,
// with the curve editor (TCtlCorrsChart), the enable switch, the standard-curve buttons, the
// working-pressure choice of the gas-pressure corrections and the function button of the two
// universal corrections. Named messages "LINEAR_CORR_*" bring a tab to the front; while the page
// is active and the current correction is enabled, the application's short-cut keys go to that
// tab's chart. The tab table below is the page's data; every tab's enable flag drives its chart's
// visibility and its tab colour. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QTabWidget;
class TAdvGlowButton;
class TBoolVariable;
class TCtlCorrsChart;
class TLinearCorrs;
class TMessageParams;
struct TVariableChange;

// One tab of the page: its sheet, chart, enable flag and colour while enabled.
struct TLinearCorrTabInfo {
    QWidget* TabSheet = nullptr;
    TCtlCorrsChart* CtlCorrs = nullptr;
    TBoolVariable* CorrActive = nullptr;
    TColor EnabledColor = clSilver;
};
using TLinearCorrTabInfoArray = std::vector<TLinearCorrTabInfo>;

// The untranslated caption of a universal correction's function button for function F and range
// type R, with the colour it is shown in (red for an unknown part, else fuchsia for a part the
// edition does not offer, else black). The two tests say what the edition offers.
QString FormatUniverCorrCaption(int F, int R, const std::function<bool(int)>& FuncAllowed,
                                const std::function<bool(int)>& RangeAllowed,
                                const std::function<QString(int)>& RangeShortName, TColor& Color);

// The warning beside the engine-temperature correction: empty (hidden) while OBD is connected and
// the coolant temperature is both supported by the car and allowed.
QString TengWarningText(bool Connected, bool PidSupported, bool Allowed);

class TPageLinearCorrs : public TBaseView, public IShortCutTarget {
    Q_OBJECT
public:
    explicit TPageLinearCorrs(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageLinearCorrs() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;

    // --- IShortCutTarget
    bool OnAppShortCut(QKeyEvent* Event) override;

    const TLinearCorrTabInfoArray& Tabs() const { return FTabs; }
    QTabWidget* AdvPgCLinearCorrs() const { return FAdvPgCLinearCorrs; }
    // The chart of a correction.
    TCtlCorrsChart* Chart(TCorrType Type) const { return FCharts[std::size_t(Type)]; }
    // The colour each tab shows now.
    TColor TabColor(int Index) const;

    QWidget* PnlAutoJumpWarning = nullptr;
    QWidget* PnlLinearCorrsRangeError = nullptr;
    QLabel* PnlTengWarningOBD = nullptr;
    TAdvGlowButton* AdvGwBUniver1CorrFunction = nullptr;
    TAdvGlowButton* AdvGwBUniver2CorrFunction = nullptr;
    TAdvGlowButton* GwBConfWorkingPressurePsysInt = nullptr;
    TAdvGlowButton* GwBConfWorkingPressurePsys = nullptr;
    QCheckBox* ChBPcolEngineTurbo = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateLinearCorrs(TLinearCorrs* ACorrStruct, TCtlCorrsChart*& CtlCorrs, QWidget* APnlCorr,
                           QWidget* AParent);
    void ShowCorrectionTab(const TMessageParams& Params);
    void UpdateTabColors();
    void UniverCorrFuncChanged(int Curve);
    void PnlTengWarningOBDClick();

    QWidget* PnlPage = nullptr;
    QTabWidget* FAdvPgCLinearCorrs = nullptr;
    std::array<TCtlCorrsChart*, 9> FCharts{};
    TLinearCorrTabInfoArray FTabs;
    std::vector<TColor> FTabColors;
    bool FUpdateTabColorsRequired = false;
    bool FShortCutRegistered = false;
};
