#pragma once
// TEngineDI: what the direct-injection pages do, declared once. Its tab sheets (TbDIStrategies,
// TbDIEmulation, TbDIConfig, TbDIExtended, TbDIAngle under PgCEvents) hold copies of the pages'
// controls, made by the pages' own layout functions; the engine registers its click handlers and
// declares its bindings on those copies, and the event engine replays them on every wired page that
// has controls of the same names (the four DI pages, and the DI controls other pages carry).
// Made once by the main block after the configuration engine and before the pages; the modules
// must exist. Main thread only.
//
// The groups live in their own files: Win.EngineDI.Emulation.cpp (emulation type, configurable
// emulation, spike limiting, user cut), Win.EngineDI.Strategies.cpp (tables, strategy, readings
// time-out, gas angle), Win.EngineDI.Corrections.cpp (further injections, injection-time check,
// cut-off, second gas injector, petrol dose coefficient).

#include "Modules.Types.h"
#include "Win.BaseEngineOrvex.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class TBoolByteVariable;
class TModuleDI;
class TModuleTarvo;
class TModuleDevice;

class TEngineDI : public TBaseEngineOrvex {
public:
    explicit TEngineDI(QWidget* Parent = nullptr);
    ~TEngineDI() override;

    // --- IBaseView (called by a page's wrapper with that page as target page)
    void InitDependencies() override;
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void UpdateGUIToHardware() override;

    // The gas-angle controls (tab sheet TbDIAngle), for the engine and the page that carries them.
    static void BuildAngleLayout(QWidget* Parent);

    // The status indicators sized by the engine, with the panel each stands in.
    static const std::vector<TIndicator>& Indicators();

    // --- rules of the emulation (public for the tests)
    // The spike-limiting twin of Type: with limiting (1 -> 66, 3 -> 67, 69 -> 68, 73 -> 74) or
    // without (66 -> 1, 67 -> 3, 68 -> 69, 74 -> 73); none for any other type.
    static std::optional<int> LimitingTwin(int Type, bool WithLimiting);
    // The user's spike cut time (steps of 10 us) for a measured spike width in us.
    static int CutDelayForSpikeWidth(double SpikeWidthUs);
    // The quick strategy change: a minus-2 variant goes to the sequence one before it, any other
    // to the one after it; none outside the quick-strategy set.
    static std::optional<TDIIgnitionSequence> QuickStrategySwap(TDIIgnitionSequence Sequence, bool Minus2);

    // --- handlers reached from the pages (public for the tests)
    void LimitingSpikeStateChanged(QObject* Sender);
    void StrategyDblClick(QObject* Sender);

private:
    void FormCreate();
    void BuildTabSheets();
    void AssignEmulationHandlers();
    void AssignStrategiesHandlers();
    void AssignCorrectionsHandlers();
    void DeclareEmulation();
    void DeclareStrategies();
    void DeclareAngle();
    void DeclareCorrections();
    void DeclareSecondGasAndDose();

    // The handlers of the groups.
    void CustomEngCountClick(TUDBtnType Button);
    void LimitingSpikeClick(const TVariableChange& Change);
    void DiffCutClick(const TVariableChange& Change);
    void UserDelayStep(int Step);
    void UserCutSpikeDelayStep(int Step);
    void UserCutSpikeCurrentStep(int Step);
    void GasTabClick(int Cylinder, const TVariableChange& Change);
    void AngleRpmClick(int Point, TUDBtnType Button);
    void AngleClick(QObject* Sender, TUDBtnType Button);
    void AngleOffsetSimpleClick(const TVariableChange& Change);
    void AngleOffsetMapClick(const TVariableChange& Change);
    void SubstClick(QObject* Sender, TUDBtnType Button);
    void AllowCutNextInjsClick(const TVariableChange& Change);
    void NoticeOffClick(const QString& Title, TBoolByteVariable* Option);
    void PetrolDosePressClick(int Point, TUDBtnType Button);
    // Variable += Step x (Shift ? ShiftFactor : 1), clamped to Min .. Max with a warning beep at a
    // bound (Low is what a result at or below LowFrom becomes, for the bounds the Parts give as
    // "0 or less becomes 1").
    static void StepClamped(TVariable* Variable, double Step, double ShiftFactor, double Min, double Max,
                            const QString& Caller);

    // The page's control of the engine control Name, typed; nullptr when the page lacks it.
    template <class T>
    T* PageControl(const char* Name) {
        QObject* mine = findChild<QObject*>(QLatin1String(Name));
        return mine ? FindTargetPageControl<T>(mine) : nullptr;
    }
    void PageVisible(const char* Name, bool Visible);
    void PageGate(const char* Name, int Version);
    static bool Shift();

    TModuleDI* FDi = nullptr;
    TModuleTarvo* FTarvo = nullptr;
    TModuleDevice* FDevice = nullptr;
    // The up/down buttons of the further-injection rows by name, to the variable each steps.
    std::map<QString, TVariable*> FUpDownVariableDict;
};

// The program's DI engine, while it exists.
extern TEngineDI* EngineDI;
