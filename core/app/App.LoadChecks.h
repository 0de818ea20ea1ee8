#pragma once
// The controller's checks of settings that may come from an older or newer program, another
// edition or older firmware:
// - after a settings file was applied to the UI state: impossible configurations repaired or
//   reported, model, maps, linear corrections and correction-map ranges repaired, illegal
//   direct-injection gas and pairing tables refused unless the user insists, every emulation
//   type checked against the program's tables, the edition and the connected firmware, and one
//   summary message;
// - after a connection: the same kinds of problems in what was just read from the controller,
//   each repaired only when the user agrees. Repairs change UI-state variables only, so they
//   reach the controller through the pending writes.
//
// Questions and messages go through the platform object (Common). Main thread only.

#include "Lib.Types.h"

#include <QString>
#include <functional>

class IManager;
class TConfig;
class TCustom;
class TLinearCorrs;
class TMapCorrs;
class TModuleDI;
class TModuleDevice;
class TModuleEmul;
class TModuleTarvo;
class TOrvexController;
class TOrvexLogic;
class TSettingsFile;
class TVariable;

class TLoadChecks {
public:
    // Results of the emulation checks after loading.
    enum TEmulCheckResult {
        ecrValid = 0,
        ecrUnknownType = 1,   // type 0: the standard type was selected
        ecrNewerType = 2,     // above the last type this program knows: accepted
        ecrNotOffered = 3,    // the edition does not offer it
        ecrPresetDiffers = 4  // the selected values differ from the built-in preset
    };

    // Any module may be nullptr (its checks are skipped); Custom and Config too.
    TLoadChecks(TModuleTarvo* Tarvo, TModuleDI* DI, TModuleEmul* Emul, TModuleDevice* Device,
                IManager* Manager, TOrvexLogic* Logic, TCustom* ACustom, TConfig* AConfig);

    // --- after loading a settings file; false stops the load
    bool CheckLoadedVariablesAfterLoadConfig(const TDataTransferOptions& DataOptions, bool FileFromNewerSoft);
    void CheckLoadedConfiguration(bool FileFromNewerSoft);
    void CheckLoadedModel();
    void CheckLoadedMaps();
    void CheckLoadedLinearCorrs();
    // Also after every save (ranges repaired in memory).
    void CheckLoadedCorrsMaps();
    bool CheckLoadedGasAndPairsTabs();
    void CheckPetrolEmulationVersion();
    void CheckEzpVersion();
    int CheckPetrolEmulationValid(bool FileFromNewerSoft);
    int CheckEmulation1Valid(bool FileFromNewerSoft);
    int CheckEcwValid(bool FileFromNewerSoft);
    int CheckEzpValid(bool FileFromNewerSoft);
    int CheckEmulation2Valid(bool FileFromNewerSoft);
    int CheckEppValid(bool FileFromNewerSoft);
    int CheckEocValid(bool FileFromNewerSoft);
    // The local petrol and gas maps again from the UI state (after a load that did not go through).
    void UpdateLocalMaps();

    // --- after connecting
    // The main module works normally and the controller is not locked.
    bool CanCheckAfterConnect();
    void CheckVariablesAfterConnect();
    void CheckEmulationsAfterConnect();
    void CheckModelAfterConnect();
    void CheckLinearCorrsAfterConnect();
    void CheckLinearCorrAfterConnect(TLinearCorrs* Corr, const QString& AName);
    void CheckCorrsMapsAfterConnect();
    // Number: 1 to 12.
    void CheckCorrsMapAfterConnect(TMapCorrs* Corr, int Number);
    void CheckGasInjParamsAfterConnect();
    void CheckPetrolInjEmulationAfterConnectingToDevice();
    void CheckEcwAfterConnectingToDevice();
    void CheckEzpAfterConnectingToDevice();
    void CheckEppAfterConnectingToDevice();
    void CheckEocAfterConnectingToDevice();

    // --- what the program supplies
    // The controller's interface flags (uiAnalogOutput, uiDeviceUnlocked); without it all set.
    std::function<TUIFlags()> FOnGetUIFlags;
    // Runs the firmware-update action, or beeps when it is not available.
    TObjectProcedure FOnExecuteUpdateAction;
    // The notes after a load about the DI engine type (coils, R86, cut-out of unexpected injections).
    TObjectProcedure FOnAfterLoadNotes;
    // The question about the cut-out of unexpected injections, after the emulation checks.
    TObjectProcedure FOnAfterConnectCutoutQuestion;

private:
    struct TEmulKind;
    TEmulKind Kind(int Index);
    bool UIFlag(TUIFlag Flag) const;
    bool DirectInjectionConnected() const;
    QString ConnectedFirmwareVersion() const;
    QString GasInjectorName(int Code) const;
    int LoadedCheck(const TEmulKind& Kind, bool FileFromNewerSoft);
    void AfterConnectCheck(const TEmulKind& Kind);
    // The required firmware text when the selected type is refused by the connected module.
    QString RequiredFirmwareForEngine(int Type, bool WithCutSpike, bool& CutSpike) const;
    QString RequiredFirmwareForEzp(int Type) const;
    bool Ask(const QString& Text, bool Warning);

    TModuleTarvo* FTarvo;
    TModuleDI* FDI;
    TModuleEmul* FEmul;
    TModuleDevice* FDevice;
    IManager* FManager;
    TOrvexLogic* FLogic;
    TCustom* FCustom;
    TConfig* FConfig;
    // A prepared preset's details, kept for its copying.
    QString FEngineHint;
    bool FEngineStd = false;
    int FEcwSamples = 1;
};

// The checks hooked into a settings-file object (after loading, after saving, after a refused
// load) and into the controller's after-connect duties. Either may be nullptr.
void InstallLoadChecks(TLoadChecks* Checks, TSettingsFile* Files, TOrvexController* Controller);
