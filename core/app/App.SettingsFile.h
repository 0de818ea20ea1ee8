#pragma once
// Settings files: one car's controller settings as an INI file, plain ("sdf", "spf") or scrambled
// as a whole ("sdc", "spc"). The writer builds the whole text in memory and replaces the target
// only when every step succeeded; the reader checks the header against the program and the
// connected controller, resets the sections it loads to their standard values, applies the
// file's keys to the UI state and then writes them to the controller (on-line, after a question)
// or keeps them in the program (OFF-LINE).
//
// What lives outside the core (dialogs, the views, the checks after loading, the main module's
// actions) comes in through the events below; an event that is not set does nothing (a check
// that is not set passes). Main thread only.

#include "App.DataConfig.h"
#include "Lib.Types.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TCryptableIniFile;
class TGlobalUIState;
class TConfig;
class TOrvexController;
class TOrvexLogic;
class TOrvexManager;
class TVariable;

// The header keys, in the order they are written.
struct TSettingsFileHeader {
    QString SaveDate, Device, Version, CompileDate, CompileTime, Product, SoftVersion, VersionSoftware,
        FirmwareAppVer, FirmwareBootVer, FirmwareInfo, FirmwareInfoExtd;
};

// The sections a full save writes ("DevInfo" included).
TSectionNames SettingsFullSaveSections();
// The sections a load option reads (without "DevInfo").
TSectionNames SettingsLoadSections(TDataTransferOption Option);
// "sdc", "sdf", "spc" or "spf".
QString SettingsFileExt(bool Encrypted, bool Predefined);
// "InformationsPred" or "Informations".
QString SettingsHeaderSection(bool Predefined);
// The question on-line and the information OFF-LINE after a load with Option.
QString SettingsLoadQuestion(TDataTransferOption Option);
QString SettingsLoadInformation(TDataTransferOption Option);

class TSettingsFile {
public:
    // The module versions this program knows.
    static constexpr int SupportedModuleVersion = 7;

    // UIState is required; Logic and Manager may be nullptr (then OFF-LINE, no standard settings).
    TSettingsFile(TGlobalUIState* UIState, TOrvexLogic* Logic, TOrvexManager* Manager);
    virtual ~TSettingsFile() = default;

    // The controller (timers, baud rate, reconnect, OFF-LINE) and the settings' folders; either
    // may be nullptr.
    void SetController(TOrvexController* Controller, TConfig* Config) {
        FController = Controller;
        FConfig = Config;
    }

    // --- user-level operations
    // The whole save ("Save settings"): allowed only when an OFF-LINE action is; OFF-LINE without
    // a controller identity after a question; timers stopped and the link at the safe rate
    // meanwhile. True when a file was written.
    bool PerformSaveSettingsFile(bool Encrypted, bool Predefined);
    // Asks for the name (FOnSelectSaveFile) and saves the full set. A file that cannot be written
    // (read-only, no such folder) is a warning with the reason, and false.
    bool FileSaveSettings(bool Encrypted, bool Predefined);
    // The whole load with one option; true when settings were taken over.
    bool PerformLoadSettingsFile(TDataTransferOption LoadOptions, bool RestoreAfterUpgrade, bool Encrypted,
                                 bool Silent, bool Predefined);
    bool FileLoadSettings(TDataTransferOption LoadOptions, bool& WasWrittingToDevice,
                          bool RestoreAfterUpgrade, bool Encrypted, bool Silent, bool Predefined);
    // The file name the open dialog holds: a Silent load reads this file without showing the
    // dialog (the predefined-settings list names its file this way). A shown dialog leaves its
    // choice here.
    void SetOpenDialogFileName(const QString& FileName) { FOpenDialogFileName = FileName; }
    const QString& OpenDialogFileName() const { return FOpenDialogFileName; }
    const QString& LastOpenSaveSettingsPath() const { return FLastOpenSaveSettingsPath; }
    void ForgetLastOpenSaveSettingsPath() { FLastOpenSaveSettingsPath.clear(); }
    const QString& LastLoadedSettingsFile() const { return FLastLoadedSettingsFile; }

    // --- saving
    // Writes the file: header, the variable sections of SaveSections (DevInfo always), the
    // "_Calced" companions, the informational sections. The file is replaced only when all of it
    // was built; the in-memory steps after the build run whatever happened. Exceptions pass on.
    void SaveSettings(const QString& FileName, TSectionNames SaveSections, bool Encrypted, bool Predefined);
    void SaveSettingsHeader(TCryptableIniFile& SettingsFile, bool Predefined);

    // --- loading
    // A file that cannot be read (no file, too large, no permission) is a warning with the reason,
    // and false; nothing in the program changes. Nor does anything change when the load does not
    // go through (No to any of its questions, a failed check after loading): both states get every
    // value back that they held when it began.
    bool LoadSettings(const QString& FileName, TSectionNames LoadSections,
                      const TDataTransferOptions& DataOptions, bool& WasWrittingToDevice,
                      const QString& QuestionAfterLoad, bool RestoreAfterUpgrade, bool SilentMode,
                      bool Encrypted, bool Predefined);
    bool LoadSettingsHeader(TCryptableIniFile& SettingsFile, bool& FileFromNewerSoft, bool Predefined,
                            bool Silent);
    // The file's predefined settings set: true when it carries none, or the set may be loaded with
    // DataOptions (the whole file only). Silent shows nothing but the refusal of a partial load,
    // and refuses a set that the user has modified since.
    bool LoadPredefinedSettingsInfo(TCryptableIniFile& SettingsFile, const TDataTransferOptions& DataOptions,
                                    bool Silent);
    void WriteParametersAfterLoadSettings(const TDataTransferOptions& DataOptions);

    // --- events
    // The file dialogs: FileName holds the proposal (folder and name) and receives the choice;
    // Ext is the variant's extension. False when cancelled. Without them nothing is saved or
    // loaded (a warning names what is missing), unless a load is Silent with FileName given.
    std::function<bool(QString& FileName, const QString& Ext)> FOnSelectSaveFile;
    std::function<bool(QString& FileName, const QString& Ext)> FOnSelectLoadFile;
    // Whether the identity in the UI state is a controller's (connected or from a file).
    std::function<bool()> FOnCheckAppInfoData;
    // The header values (SaveDate and the rest); without it they come from the program's version
    // texts and the UI state's identity.
    std::function<TSettingsFileHeader()> FOnPrepareHeader;
    // OFF-LINE without an identified controller: whether to fill in an identity, and doing it.
    // Without them: OFF-LINE and the device module's identity not plausible; the identity of the
    // view mode (FOnGetViewMode, else the setting ViewMode) with module versions 7.
    std::function<bool()> FOnShouldPrepareOfflineData;
    std::function<void()> FOnPrepareOfflineDevInfo;
    std::function<int()> FOnGetViewMode;
    // The untranslated name of a controller error code (1..39; without it the program's table), and
    // the presence of the actual errors (56 flags, bit j of byte i at 8 i + j).
    std::function<QString(int Code)> FOnGetErrorName;
    std::function<std::vector<bool>()> FOnGetActualErrorsPresence;
    // Repairs the ranges of the correction maps after a save (in memory only; after an on-line
    // PerformSaveSettingsFile, once the timers are restored, so the repairs are written).
    std::function<void()> FOnCheckCorrectionMaps;
    // The connected controller's full application firmware version (warning of corrections).
    std::function<QString()> FOnGetConnectedFirmwareVersion;
    // The connected controller's design text (different-device message).
    std::function<QString()> FOnGetAppDesignInfo;
    // The interface shows the controller information.
    std::function<void()> FOnUpdateGUIToGasEcuInfo;
    // The checks after loading; true when not set.
    std::function<bool(const TDataTransferOptions& DataOptions, bool FileFromNewerSoft)>
        FOnCheckLoadedVariables;
    // The interface after a load (original model, bindings, active views) and after a refresh.
    std::function<void()> FOnUpdateUIAfterLoadSettings;
    std::function<void()> FOnActiveViewsUpdateView;
    // Rebuilds the local petrol and gas maps after a load that did not go through.
    std::function<void()> FOnUpdateLocalMaps;
    // Sends the main module's clear-all-errors action; true when the controller accepted it.
    std::function<bool()> FOnClearAllErrors;
    // Waits with the interface alive.
    std::function<void(int Milliseconds)> FOnSleep;
    // The hourglass while a save or load runs (after its questions): true shows it, false takes
    // it away again, on every path out.
    std::function<void(bool Busy)> FOnHourglass;

protected:
    // The manager's application mode; OFF-LINE without a manager.
    virtual bool ApplicationMode() const;

private:
    // The variables a save writes of Sections: the persistable ones, in the UI state's order.
    std::vector<TVariable*> SavedVariables(const TSectionNames& Sections) const;
    void WriteVariableSections(TCryptableIniFile& Ini, const TSectionNames& SaveSections);
    void WriteInformationalSections(TCryptableIniFile& Ini);
    TSettingsFileHeader DefaultHeader();
    QString UIText(const QString& Name);
    int UIInt(const QString& Name);
    // Applies one section's lines. Values a variable cannot take go to Invalid (with the values
    // it can), keys that name nothing to Unrecognized.
    void ReadSection(TCryptableIniFile& Ini, TSectionName Section, bool FileFromNewerSoft,
                     QStringList& Corrected, QStringList& Invalid, QStringList& Unrecognized);
    void ZeroOfflineInformational();
    bool ShouldPrepareOfflineData();
    void PrepareOfflineDevInfo();
    // Through the logic, or straight on the UI state without one.
    void SetStandardSettings(const TSectionNames& Sections);
    void ShowCorrected(const QStringList& Corrected);
    bool AskInvalid(const QStringList& Invalid);
    // Whether the file's header names this program's version (not a newer or older one).
    bool FromOwnVersion(const TCryptableIniFile& Ini, bool Predefined) const;
    // The signs that a file of this program's version is not what its writer wrote: sections and
    // keys of Sections it lacks, keys there that name no setting of their section.
    QStringList OwnVersionDamage(const TCryptableIniFile& Ini, const TSectionNames& Sections) const;
    // Whether to load a damaged file anyway (No is the default), asked with the signs of the
    // damage and what the load would read of ReadSections.
    bool AskDamaged(const QStringList& Damage, const TCryptableIniFile& Ini,
                    const TSectionNames& ReadSections);
    bool AskUnrecognized(const QStringList& Unrecognized);
    void Warning(const QString& Text, bool Silent);

    TGlobalUIState* FUIState;
    TOrvexLogic* FLogic;
    TOrvexManager* FManager;
    TOrvexController* FController = nullptr;
    // Set by an on-line PerformSaveSettingsFile: SaveSettings leaves the correction maps' check to
    // it, for after the timers are restored (Deferred: the save got that far).
    bool FDeferCorrectionMapsCheck = false;
    bool FCorrectionMapsCheckDeferred = false;
    TConfig* FConfig = nullptr;
    QString FLastOpenSaveSettingsPath;
    QString FOpenDialogFileName;
    QString FLastLoadedSettingsFile;
};
