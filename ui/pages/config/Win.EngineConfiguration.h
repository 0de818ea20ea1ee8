#pragma once
// TEngineConfiguration: what the six configuration pages do, declared once. Its tab sheets
// (TbConfigBasic ... TbConfigExtended under PgCEvents) hold copies of the pages' controls, made
// by the pages' own layout functions; the engine registers its click handlers and declares its
// bindings on those copies, and the event engine replays them on each page at the page's creation.
// Made once by the main block after the event engine and the main form and before the pages; the
// modules must exist (they are made first). Main thread only.
//
// A later page adds its rows: its bindings in a Declare... function called from FormCreate in
// page order, its click handlers in AssignHandlers, its rules in the view operations (each
// skips a control the target page lacks) and its status indicators in the indicator table.

#include "Win.BaseEngineOrvex.h"

#include <functional>
#include <initializer_list>
#include <vector>

class QLabel;
class TModuleDI;
class TModuleEmul;
class TModuleOBD;
class TModuleTarvo;

// The values of the configuration pages' value menus.
namespace EngineMenuValues {
// From, From + Step, ... To; each value rounded to six decimals so that 0.3 + 0.05 k lands on the
// menu's listed values.
std::vector<double> Range(double From, double To, double Step);
// The parts one after the other.
std::vector<double> Join(std::initializer_list<std::vector<double>> Parts);
}  // namespace EngineMenuValues

class TEngineConfiguration : public TBaseEngineOrvex {
public:
    explicit TEngineConfiguration(QWidget* Parent = nullptr);
    ~TEngineConfiguration() override;

    // --- IBaseView (called by a page's wrapper with that page as target page)
    void InitDependencies() override;
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;

    // The status indicators sized by the engine, with the panel each stands in.
    static const std::vector<TIndicator>& Indicators();

    // --- handlers (public for the pages' tests)
    void FuelTypeClick(const TVariableChange& Change);
    void CylindersCountClick(const TVariableChange& Change);
    void ReducerTempSensorClick(const TVariableChange& Change);
    void PressureSensorClick(const TVariableChange& Change);
    void RpmConfigurationChanged(const TVariableChange& Change);
    void HemiAllowedChanged(const TVariableChange& Change);
    void ObdRpmLabelChanged(const TVariableChange& Change);
    void CamshaftDividerFromObdChanged(const TVariableChange& Change);
    void PressureSensorInputChanged(const TVariableChange& Change);
    void RestoreRpmFilterChanged(const TVariableChange& Change);
    void IgnitionSequenceChanged(const TVariableChange& Change);

    // --- switch-over (Win.EngineConfiguration.Switching.cpp)
    // The EZP slider's state s by the user: 1 switches the correction off, 0 sets it up and opens
    // universal linear correction 1 later; the slider then shows the flag again.
    void EzpSwitchCorrStateChanged(QObject* Sender);
    void EzpThresholdEquationChanged(const TVariableChange& Change);
    // "+%.1f=%.1f [%s]": the minimal pressure, it plus the threshold, the translated unit.
    static QString EzpThresholdEquation(double MinimalPressure, double Threshold);

    // --- automatic return (Win.EngineConfiguration.AutoReturn.cpp)
    // LocalEditErrorAction := Code, then the error-actions dialog.
    void ErrorActionClick(int Code, QObject* Sender);
    // Blue while the threshold's raw bytes are not all 0xFF (one- and two-byte variables only).
    void AutoRetBorderChanged(const TVariableChange& Change);

    // --- advanced (Win.EngineConfiguration.Advanced.cpp)
    void EnrichmentClick(const TVariableChange& Change);
    void CutOffLabelHintChanged(const TVariableChange& Change);
    // Asks and resets the three cut-off values when one is off its default.
    void CutOffRestore();
    void MasterModeClick(const TVariableChange& Change);
    void ObdListenOrBroadcastClick(const TVariableChange& Change);
    // What the OBD-safe change uses of the program; the engine fills them with the real objects,
    // tests replace them. Wait(Ms) lets the program run meanwhile on the replaceable clock.
    struct TObdHooks {
        std::function<bool()> HasObd;       // uiOBD
        std::function<bool()> IsCan;        // the configured protocol is a CAN one
        std::function<QString()> Protocol;  // the configured protocol, formatted
        std::function<bool()> Connected;    // OBD connected (compatibility required)
        std::function<bool()> Connecting;
        std::function<bool()> Compatible;
        std::function<void()> Disconnect;  // the controller's ActOBDDisconnect
        std::function<void()> Connect;     // ActOBDConnect
        std::function<void(std::uint32_t Ms)> Wait;
    };
    TObdHooks ObdHooks;
    // Makes Change with OBD disconnected around it (a CAN protocol only); refused, Control's
    // binding shows the unchanged value again. A second one while one waits is refused with a beep.
    // True when the change was made.
    bool ObdSafeChange(const QString& Title, const QString& Extra, const std::function<void()>& Change,
                       const TVariableChange& Control);
    void AlwaysOnPetrolChanged(const TVariableChange& Change);
    void AlwaysOnPetrolLabelChanged(const TVariableChange& Change);

    // --- injectors (Win.EngineConfiguration.Injectors.cpp)
    void GasInjManualClick(const TVariableChange& Change);
    // The injector type's name for the question; "Unknown [%d]" for a code without an entry.
    QString GasInjectorName(int Code) const;

    // --- extended (Win.EngineConfiguration.Extended.cpp)
    // Position (1 .. 8) chose the zero-based cylinder index Index.
    void IgnitionSequenceClick(int Position, const TVariableChange& Change);

private:
    void FormCreate();
    void BuildTabSheets();
    void AssignHandlers();
    void DeclareBasic();
    void DeclareRestrictedOptions();
    void DeclareExtendedShared();
    void DeclareSwitching();
    void DeclareAutoReturn();
    void DeclareAdvanced();
    void DeclareInjectors();
    void DeclareExtended();
    void AssignSwitchingHandlers();
    void AssignAutoReturnHandlers();
    void AssignAdvancedHandlers();
    void AssignInjectorsHandlers();
    void InitObdHooks();
    // The pages' rows of the view operations.
    void InitDependenciesPages();
    void RetranslatePages();
    void HardwarePages(const TUIFlags& Flags);
    // The page's control of the engine control Name, typed; nullptr when the page lacks it.
    template <class T>
    T* PageControl(const char* Name) {
        QObject* mine = findChild<QObject*>(QLatin1String(Name));
        return mine ? FindTargetPageControl<T>(mine) : nullptr;
    }
    void PageGateModule(const char* Name, TBaseModule* Module, int Version);
    // Writes under the variables section.
    static void WriteLocked(const std::function<void()>& Change);
    // The sensor choice of code Code, unless the connected firmware is below Version, where the
    // update offer is asked instead and nothing is written.
    void SensorClick(const TVariableChange& Change, int Code1, int Code2, int Version, const QString& Text);
    // Hides or shows the page's control of Name; nothing when the page lacks it.
    void PageVisible(const char* Name, bool Visible);
    void PageGate(const char* Name, int Version);

    TModuleTarvo* FTarvo = nullptr;
    TModuleOBD* FObd = nullptr;
    TModuleDI* FDi = nullptr;
    TModuleEmul* FEmul = nullptr;
    bool FObdChangeRunning = false;
};

// The program's configuration engine, while it exists.
extern TEngineConfiguration* EngineConfiguration;
