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

class QLabel;
class TModuleDI;
class TModuleEmul;
class TModuleOBD;
class TModuleTarvo;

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
    struct TIndicator {
        const char* Panel;
        const char* Indicator;
    };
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

private:
    void FormCreate();
    void BuildTabSheets();
    void AssignHandlers();
    void DeclareBasic();
    void DeclareRestrictedOptions();
    void DeclareExtendedShared();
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
};

// The program's configuration engine, while it exists.
extern TEngineConfiguration* EngineConfiguration;
