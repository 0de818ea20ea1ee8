#pragma once
// The software warnings: 34 known problems of the connected controller (or of the settings
// OFF-LINE) that the program watches and lists beside the readings. TWarnings owns them, evaluates
// their conditions in UpdateWarnings from the modules' UI states and the manager, counts the
// occurrences of transient events, and asks for one tone when a warning appears.
//
// What a click on a warning does (its show handler) belongs to the UI library, which installs
// the handlers into FOnShowWarning; a warning without one refuses Execute.
//
// Main thread only: updates, clears and handlers run there. The UI-state variables read here are
// the main thread's copies, written from the polling thread only through the data-state copies,
// so the warnings take no lock of their own.

#include "Lib.Types.h"
#include "Modules.Common.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TModuleDI;
class TModuleEmul;
class TModuleOBD;
class TModuleTarvo;
class TOrvexController;
class TOrvexManager;
class TVariable;

class TSoftwareWarning {
public:
    using TWarningEvent = std::function<void(TSoftwareWarning* Warning)>;

    TSoftwareWarning(const QString& AName, const QString& ACaption, TGetBooleanEvent OnShow);
    virtual ~TSoftwareWarning() = default;
    TSoftwareWarning(const TSoftwareWarning&) = delete;
    TSoftwareWarning& operator=(const TSoftwareWarning&) = delete;

    bool Present() const { return FPresent; }
    // Stores the condition; fires FOnOccured when the warning turns displayable.
    virtual void SetPresent(bool Value);
    virtual bool ShouldDisplay() const;
    // Not present any more; no event.
    virtual void ClearPresent();
    // The show handler's result; EProgrammingError "%s - OnShowWarning not assigned" without one.
    bool Execute();

    QString FName;
    QString FCaption;  // translated when the warning was made
    TGetBooleanEvent FOnShowWarning;
    bool FCanDisplay = true;
    bool FPresent = false;
    TColor FColor = 0xCCEAEA;
    TColor FColorTo = 0x5353D7;
    TColor FColorHover = 0x2B2BFF;
    TColor FColorHoverTo = 0xC4FFFF;
    TWarningEvent FOnOccured;
};

// A transient event: the first and the latest occurrence are kept and rising edges counted, and
// the warning stays listed after the event has passed until it is cleared.
class TMultiOccuranceWarning : public TSoftwareWarning {
public:
    // Fills the context fields of a snapshot (system state, readings) from the current UI states.
    using TSnapshotEvent = std::function<void(TWarningValueTimeInfo& Info)>;

    // ALastOccuranceInfo is the module's record that its check fills; it must outlive the warning.
    TMultiOccuranceWarning(const QString& AName, const QString& ACaption, TGetBooleanEvent OnShow,
                           TWarningValueTimeInfo* ALastOccuranceInfo);

    void SetPresent(bool Value) override;
    bool ShouldDisplay() const override;
    void ClearPresent() override;
    // "Occurrence count: n" (label translated).
    QString DisplayOccuranceCount() const;

    TWarningValueTimeInfo* FOriginalInfo;
    TWarningValueTimeInfo FFirst;
    TWarningValueTimeInfo FLast;
    bool FHasFirstInfo = false;
    int FCount = 0;
    TSnapshotEvent FOnSnapshot;
};

class TWarnings : public QObject {
    Q_OBJECT
public:
    // Finds the four modules among the manager's; the controller gives the interface flags, the
    // not-recommended error actions and the firmware-upgrade flag. Installs
    // ClearHighPressureEmulationWarnings as the emulation module's OnChangeEmulation1.
    TWarnings(TOrvexManager* AManager, TOrvexController* AController, QObject* AOwner = nullptr);
    ~TWarnings() override;

    // Whether the manager holds the four modules the warnings watch.
    static bool CanWatch(TOrvexManager* AManager);
    // Evaluates all 34 conditions (see the .cpp for the order); one tone of 5100 Hz for 1000 ms when
    // a warning appeared and the warnings are not locked.
    void UpdateWarnings();
    void ClearWarnings();
    // Warnings 24 and 25 with their counters and suspicion flags (output 1's emulation changed).
    void ClearHighPressureEmulationWarnings();
    // The emulation's own part of it: the two counters and suspicion flags. The start-up installs
    // this alone as OnChangeEmulation1 until the warnings exist.
    static void ClearHighPressureEmulationState(TModuleEmul* Emul);
    void LockWarnings() { ++FBlocker; }
    void UnlockWarnings() { --FBlocker; }
    // The lock counter is not 0 and the controller is locked.
    bool AreWarningsLocked() const;
    // 0 while locked; otherwise how many warnings are displayable.
    int GetVisibleCount() const;
    // Some warning is displayable, locked or not.
    bool IsAnyWarningPresent() const;
    // "*   " + caption + CR LF for each warning in order.
    QString WarningsListText() const;
    // The information box with WarningsListText.
    void ListAllWarnings();

    const std::vector<std::unique_ptr<TSoftwareWarning>>& WarningList() const { return FWarningList; }

    // The web updater's update-available flag and whether its automatic check is on (warning 29);
    // false while not set.
    TGetBooleanEvent FOnWebUpdateAvailable;
    TGetBooleanEvent FOnAutoCheckForUpdatesChecked;

    TModuleTarvo* Tarvo() const { return FTarvo; }
    TModuleDI* DI() const { return FDI; }
    TModuleOBD* OBD() const { return FOBD; }
    TModuleEmul* Emul() const { return FEmul; }
    TOrvexManager* Manager() const { return FManager; }
    TOrvexController* Controller() const { return FController; }

    int FBlocker = 0;
    // Hand-over flags of two show handlers: the extra button's decision, read after the dialog.
    bool FAutoRetSwitchAndNotify = false;
    bool FCorrUniver1Switch = false;
    // A warning appeared during the last update (while not locked).
    bool FChanged = false;

    TSoftwareWarning* FWarnOneBankAssigned;
    TSoftwareWarning* FWarnTwoBanksAssigned;
    TSoftwareWarning* FWarnStandardOnTwoBanks;
    TSoftwareWarning* FWarnBanksNotEqual;
    TSoftwareWarning* FWarnWrongOBDController;
    TSoftwareWarning* FWarnTwoAdaptations;
    TMultiOccuranceWarning* FWarnDISmallPetrolTime;
    TMultiOccuranceWarning* FWarnDIPressureSensTooHigh;
    TMultiOccuranceWarning* FWarnDIPressureSensTooLow;
    TSoftwareWarning* FWarnPsysCorrNotZero;
    TSoftwareWarning* FWarnStandardOnHemi;
    TSoftwareWarning* FWarnIncorrectGasTab;
    TSoftwareWarning* FWarnIncorrectPairsTab;
    TSoftwareWarning* FWarnInvalidGasAngleDelay;
    TSoftwareWarning* FWarnInvalidGasAngleOffsetMap;
    TSoftwareWarning* FWarnRefAngleOffsetNotMatchGasTab;
    TSoftwareWarning* FWarnUnsupportedIgnitionSequence;
    TSoftwareWarning* FWarnIncorrectIgnitionSequence;
    TSoftwareWarning* FWarnSuspiciousBankAssignment;
    TSoftwareWarning* FWarnTengPidOrAllowDisabled;
    TSoftwareWarning* FWarnOBDDisconnected;
    TSoftwareWarning* FWarnInvalid12Vign;
    TSoftwareWarning* FWarnObdRailPressPidOrAllowDisabled;
    TMultiOccuranceWarning* FWarnAnalogInput1HigherThanOutput;
    TMultiOccuranceWarning* FWarnEzpInputDiffersFromNominal;
    TSoftwareWarning* FWarnIgnitionSeqNotDetected;
    TSoftwareWarning* FWarnErrorsActions;
    TSoftwareWarning* FWarnSuggestedAutoRetDisabled;
    TSoftwareWarning* FWarnSoftwareUpdateAvailable;
    TSoftwareWarning* FWarnWrongMapCorrsSettings;
    TSoftwareWarning* FWarnFirmwareUpdateAvailable;
    TSoftwareWarning* FWarnNoEzpCorrection;
    TSoftwareWarning* FWarnEzpCorrectionButNoEzp;
    TSoftwareWarning* FWarnManyObdControllers;

    // The consecutive-condition counter: Counter counts updates with Condition up to 5 and drops
    // to 0 without it; true once it has reached 5.
    static bool ConsecutiveCondition(bool Condition, TVariable* Counter);
    // Direct injection with the engine running and, under HP-OBD emulation, OBD connected.
    bool HighPressureGate() const;

private:
    TSoftwareWarning* Add(std::unique_ptr<TSoftwareWarning> Warning);
    TSoftwareWarning* Plain(const char* Name, const char* Caption);
    TMultiOccuranceWarning* Multi(const char* Name, const char* Caption, TWarningValueTimeInfo* Info);
    void FillSnapshot(TWarningValueTimeInfo& Info) const;
    void WarningOccured(TSoftwareWarning* Warning);
    bool DIVersionAtLeast4() const;
    bool AnyObdDataUser() const;
    bool AnyObdTengUser() const;

    TOrvexManager* FManager;
    TOrvexController* FController;
    TModuleTarvo* FTarvo = nullptr;
    TModuleDI* FDI = nullptr;
    TModuleOBD* FOBD = nullptr;
    TModuleEmul* FEmul = nullptr;
    std::vector<std::unique_ptr<TSoftwareWarning>> FWarningList;
};
