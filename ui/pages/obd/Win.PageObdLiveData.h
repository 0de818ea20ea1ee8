#pragma once
// The OBD live-data page: the car's live OBD readings (fuel trims, engine readings, oxygen sensors,
// the fuel-system status and one extra reading of the user's choice), each with a "Read from OBD"
// box that switches the controller's reading of that PID on or off. The page decides whether a box
// may be switched off (some gas-controller functions need the reading) and hands the bindings of
// its boxes to the application controller, so every "Read from OBD" box of the program behaves the
// same. Which PIDs are read follows the allow flags alone: the page requests no polled readings.
//
// The rows are data (TObdReadingRow): caption, unit, variable, PID and the rule that makes the
// reading needed. A box's state and enabling come from AllowBoxState over the facts the modules
// give (GatherAllowFacts). Main thread only.

#include "Lib.BaseView.h"
#include "Lib.OrvexController.h"

#include <QPointer>
#include <QString>
#include <vector>

class QCheckBox;
class QLabel;
class QWidget;
class TModuleOBD;
class TVariable;
struct TVariableChange;

// When a reading may not be switched off.
enum TObdReadingNeed { onNever, onOsaAdaptation, onSpeedRule, onLoadRule, onCoolantRule, onFuelRailRule };

// What decides the boxes besides the PID's own support and allow bits.
struct TObdAllowFacts {
    bool ApplicationMode = false;
    bool ObdConnected = false;  // with the compatibility requirement
    bool SlaveListenMode = false;
    bool OsaAdaptation = false;
    // Hybrid valve, a universal correction or an active correction map uses the OBD speed.
    bool SpeedUsed = false;
    // Calculated pressure from OBD load, a universal correction or an active correction map.
    bool LoadUsed = false;
    // Engine-temperature correction, a universal correction, the cold-engine return, the EZP
    // reference emulation or an active correction map (OSA adaptation counts by itself).
    bool CoolantUsed = false;
    bool HpObdEmulation = false;
};

struct TObdAllowBoxState {
    Qt::CheckState State = Qt::PartiallyChecked;
    bool Enabled = false;
    QString DisabledHint;  // translated; empty while enabled
};

struct TObdReadingRow {
    const char* Suffix;    // PnlOBD_<Suffix>, ShpOBD_<Suffix>, DgDOBD<Suffix>, ChBOBD<Suffix>
    const char* Variable;  // the OBD module's UI variable
    int Pid;
    TObdReadingNeed Need;
    const char* SecondSuffix;    // UEGO ratio or bank 2 fuel status: a second display, same box
    const char* SecondVariable;  // nullptr without
    int ExtraPage;               // page of the extra-reading notebook, -1 outside it
};

class TPageObdLiveData : public TBaseView {
    Q_OBJECT
public:
    explicit TPageObdLiveData(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageObdLiveData() override;

    // The page's readings, in the order of the form.
    static const std::vector<TObdReadingRow>& Rows();
    static bool MayBeSwitchedOff(TObdReadingNeed Need, const TObdAllowFacts& Facts);
    // First match wins: not in application mode, OBD not connected, listen mode, switchable,
    // needed, not supported.
    static TObdAllowBoxState AllowBoxState(TObdReadingNeed Need, bool Supported, bool Allowed,
                                           const TObdAllowFacts& Facts);
    // The facts as the modules hold them now.
    static TObdAllowFacts GatherAllowFacts();

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    // The displays keep their own proportions: the resize helper leaves them alone.
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    // Fits each display into its shape (all when AControl is none).
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    QWidget* PnlPage() const { return FPnlPage; }
    const TOrvexController::TAllowsBindings& AllowsBindings() const { return FAllowsBindings; }

    // The binder's handlers of every "Read from OBD" box (other views copy them): the reading
    // update for a change of a reading or an allow flag, and the click.
    void ReadingUpdate(const TVariableChange& Change);
    void ChBOBDAllowsClick(const TVariableChange& Change);

private:
    struct TRowControls {
        const TObdReadingRow* Row = nullptr;
        TVariable* Variable = nullptr;
        TVariable* Second = nullptr;
        TVariable* AllowFlag = nullptr;
        // Seven-segment displays; the fuel-system status, a text, in labels.
        QWidget* Display = nullptr;
        QWidget* SecondDisplay = nullptr;
        QCheckBox* Box = nullptr;
    };
    void CreateControls();
    void BindControls();
    // Every row again (a change of the connection or of the settings the rules read).
    void RefreshAllRows();
    void UpdateRow(const TRowControls& Row, QCheckBox* Box, bool First, bool Second,
                   const TObdAllowFacts& Facts);
    void FuelStatusColorChanged(const TVariableChange& Change);
    TModuleOBD* Module() const;

    QPointer<QWidget> FPnlPage;
    std::vector<TRowControls> FRows;
    TOrvexController::TAllowsBindings FAllowsBindings;
    std::vector<std::pair<QWidget*, QWidget*>> FDisplays;  // display, shape
};
