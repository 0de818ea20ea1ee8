#pragma once
// The program's own settings: one INI file per user with the window placement, the port and
// transport, the language, the user's preferences and the visibility of optional panels, and the
// folders where the program keeps its data. TConfig owns the file name, the folders and the
// registry of sections; each section (TConfigSection) reads and writes its own keys, key by key,
// so a save touches only the lines of the sections saved and a file with nothing changed stays
// byte for byte as it was. Other parts of the program add sections of their own. Main thread only;
// the setters write the file synchronously.

#include "Lib.Types.h"
#include "Modules.Types.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

class TMemIniFile;
class TConfig;

ORVEX_ENUM(TReadingsPanelLayout, READPNL_LAYOUT_LEFT, READPNL_LAYOUT_RIGHT);
ORVEX_ENUM(TReadingsPanelRawTbDI, rprtdSimple, rprtdExtendedFull, rprtdExtendedCompact);
ORVEX_ENUM(TReadingsPanelTemperatures, rptmTgasTred, rptmTgasTredTeng);
ORVEX_ENUM(TReadingsPanelTrims, rptSimple, rptExtended);
ORVEX_ENUM(TReadingsPanelLambda, rplFull, rplLambdas, rplLam2AndUego, rplOnlyUego);
ORVEX_ENUM(TReadingsPanelEmul, rpeFull, rpe_1_2, rpe_1_3, rpe_1_2_3, rpe_1_5);
ORVEX_ENUM(TMapLegend, mlHide, mlCompact, mlBasic, mlFull);

// One section of the INI file. Created once with its name, owned by a component that lives as long
// as the configuration, and registered with the configuration that owns it (or else the global
// one). A section that is freed first is forgotten by its configuration.
class TConfigSection : public QObject {
    Q_OBJECT
public:
    // Raises when the name is empty or already registered.
    TConfigSection(QObject* AOwner, const QString& ASectionName);
    ~TConfigSection() override;

    // Raises EProgrammingError "SectionName not given for class %s" for an empty name.
    QString SectionName() const;
    bool IsLoading() const { return FIsLoading; }
    bool IsSaving() const { return FIsSaving; }

    // Every descendant overrides both; the base raises "Load (Save) not implemented for class %s".
    virtual void Load(TMemIniFile& Ini);
    virtual void Save(TMemIniFile& Ini);

protected:
    // Writes this section to the file now (the setters call it when a value changed).
    void SaveSection();
    TConfig* Config() const { return FConfig; }

private:
    friend class TConfig;
    QString FSectionName;
    bool FIsLoading = false;
    bool FIsSaving = false;
    QPointer<TConfig> FConfig;
};

// Section "Settings". The port is the device path of the serial port (or a Bluetooth address), or
// empty for none; a port number left by an older file reads as none.
class TConfigSectionSettings : public TConfigSection {
    Q_OBJECT
public:
    explicit TConfigSectionSettings(QObject* AOwner);

    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    const QString& ComPortNumber() const { return FComPortNumber; }
    const QString& Communicator() const { return FCommunicator; }
    bool OfflineMode() const { return FOfflineMode; }
    const QString& Language() const { return FLanguage; }
    std::int32_t ViewMode() const { return FViewMode; }
    bool CheckVersionUpdate() const { return FCheckVersionUpdate; }
    bool ShowExtraHints() const { return FShowExtraHints; }
    bool SwitchToDiagnosticCodesAfterConnect() const { return FSwitchToDiagnosticCodesAfterConnect; }
    // The key of the scrambled files (key "ScrambleKey", 0 to 255, default 0x5E). Only read: the
    // program never writes it, so it stays out of the file unless someone set it there.
    std::uint8_t ScrambleKey() const { return FScrambleKey; }
    // The update service's address, user and password (keys "UpdateServiceAddress",
    // "UpdateServiceUser", "UpdateServicePassword"); defaults are the program's own. Only read, and
    // never written back or logged.
    const QString& UpdateServiceAddress() const { return FUpdateServiceAddress; }
    const QString& UpdateServiceUser() const { return FUpdateServiceUser; }
    const QString& UpdateServicePassword() const { return FUpdateServicePassword; }
    static constexpr const char* DefaultUpdateServiceAddress = "https://upd.orvex.example";
    static constexpr const char* DefaultUpdateServiceUser = "orvexquar";
    static constexpr const char* DefaultUpdateServicePassword = "Kq7#vRx2!mPw";
    // PEM certificates the update service's client trusts besides the system's CAs (key
    // "UpdateServiceCaFile"; empty: none), for a service whose certificate a private CA signed.
    const QString& UpdateServiceCaFile() const { return FUpdateServiceCaFile; }

    // Each stores a changed value and saves the section at once; an equal value changes nothing.
    void StoreComPortNumber(const QString& Value);
    void StoreCommunicator(const QString& Value);
    void StoreOfflineMode(bool Value);
    void StoreLanguage(const QString& Value);
    void StoreViewMode(std::int32_t Value);
    void StoreCheckVersionUpdate(bool Value);
    void StoreShowExtraHints(bool Value);
    void StoreSwitchToDiagnosticCodesAfterConnect(bool Value);

    // The window placement, written when the program closes.
    bool Maximized = false;
    bool PosCenter = true;
    std::int32_t PosTop = 0;
    std::int32_t PosLeft = 0;
    std::int32_t PosWidth = 0;   // client width
    std::int32_t PosHeight = 0;  // client height

    // Num, but 1 for anything below 2.
    static int IntToPort(int Num);

private:
    template <class T>
    void Store(T& Field, const T& Value);

    QString FComPortNumber;
    QString FCommunicator = QStringLiteral("CommunicatorSerialCom");
    bool FOfflineMode = false;
    QString FLanguage;
    std::int32_t FViewMode = 1;
    bool FCheckVersionUpdate = true;
    bool FShowExtraHints = true;
    bool FSwitchToDiagnosticCodesAfterConnect = true;
    std::uint8_t FScrambleKey = 0x5E;
    QString FUpdateServiceAddress = QString::fromLatin1(DefaultUpdateServiceAddress);
    QString FUpdateServiceUser = QString::fromLatin1(DefaultUpdateServiceUser);
    QString FUpdateServicePassword = QString::fromLatin1(DefaultUpdateServicePassword);
    QString FUpdateServiceCaFile;
};

// Section "Preferences": 24 switches and six layout choices, each read and written under its key in
// a fixed order.
class TConfigSectionPreferences : public TConfigSection {
    Q_OBJECT
public:
    explicit TConfigSectionPreferences(QObject* AOwner);

    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    bool MultiplierOnModel() const { return FMultiplierOnModel; }
    TReadingsPanelLayout ReadingsPanelLayout() const { return FReadingsPanelLayout; }
    bool SelectAllLevelLeds() const { return FSelectAllLevelLeds; }
    bool PermitPointAutoJump() const { return FPermitPointAutoJump; }
    bool PermitModelAutoSave() const { return FPermitModelAutoSave; }
    bool InvertedCorrsMap() const { return FInvertedCorrsMap; }
    bool SmoothingCorrsMap() const { return FSmoothingCorrsMap; }
    bool Input1OnCorrsMap() const { return FInput1OnCorrsMap; }
    bool Output1OnCorrsMap() const { return FOutput1OnCorrsMap; }
    bool CustomUpdFilesOnTop() const { return FCustomUpdFilesOnTop; }
    bool AutoCheckForWebUpdates() const { return FAutoCheckForWebUpdates; }
    bool KeepOldUpdateFiles() const { return FKeepOldUpdateFiles; }
    bool RememberWindowLocation() const { return FRememberWindowLocation; }
    bool ConfirmApplicationClose() const { return FConfirmApplicationClose; }
    bool AskIfSaveSettings() const { return FAskIfSaveSettings; }
    bool AskIfSaveRecorder() const { return FAskIfSaveRecorder; }
    bool SyncMap67Ranges() const { return FSyncMap67Ranges; }
    bool ClearInvalidGasMap() const { return FClearInvalidGasMap; }
    bool GasEcuAutoConnect() const { return FGasEcuAutoConnect; }
    bool PreventScreenLock() const { return FPreventScreenLock; }
    bool RpmMapBeep() const { return FRpmMapBeep; }
    bool UseDifferDirForProds() const { return FUseDifferDirForProds; }
    bool SkipBluetoothPorts() const { return FSkipBluetoothPorts; }
    bool ReadPanelShowLoad() const { return FReadPanelShowLoad; }
    TReadingsPanelRawTbDI ReadPanelExtendedDI() const { return FReadPanelExtendedDI; }
    TReadingsPanelTemperatures ReadingsPanelTemperatures() const { return FReadingsPanelTemperatures; }
    TReadingsPanelTrims ReadingsPanelTrims() const { return FReadingsPanelTrims; }
    TReadingsPanelLambda ReadingsPanelLambda() const { return FReadingsPanelLambda; }
    TReadingsPanelEmul ReadingsPanelEmul() const { return FReadingsPanelEmul; }
    TMapLegend MapLegend() const { return FMapLegend; }

    // Each stores a changed value and saves the section at once; an equal value changes nothing.
    void StoreMultiplierOnModel(bool Value) { Store(FMultiplierOnModel, Value); }
    void StoreReadingsPanelLayout(TReadingsPanelLayout Value) { Store(FReadingsPanelLayout, Value); }
    void StoreSelectAllLevelLeds(bool Value) { Store(FSelectAllLevelLeds, Value); }
    void StorePermitPointAutoJump(bool Value) { Store(FPermitPointAutoJump, Value); }
    void StorePermitModelAutoSave(bool Value) { Store(FPermitModelAutoSave, Value); }
    void StoreInvertedCorrsMap(bool Value) { Store(FInvertedCorrsMap, Value); }
    void StoreSmoothingCorrsMap(bool Value) { Store(FSmoothingCorrsMap, Value); }
    void StoreInput1OnCorrsMap(bool Value) { Store(FInput1OnCorrsMap, Value); }
    void StoreOutput1OnCorrsMap(bool Value) { Store(FOutput1OnCorrsMap, Value); }
    void StoreCustomUpdFilesOnTop(bool Value) { Store(FCustomUpdFilesOnTop, Value); }
    void StoreAutoCheckForWebUpdates(bool Value) { Store(FAutoCheckForWebUpdates, Value); }
    void StoreKeepOldUpdateFiles(bool Value) { Store(FKeepOldUpdateFiles, Value); }
    void StoreRememberWindowLocation(bool Value) { Store(FRememberWindowLocation, Value); }
    void StoreConfirmApplicationClose(bool Value) { Store(FConfirmApplicationClose, Value); }
    void StoreAskIfSaveSettings(bool Value) { Store(FAskIfSaveSettings, Value); }
    void StoreAskIfSaveRecorder(bool Value) { Store(FAskIfSaveRecorder, Value); }
    void StoreSyncMap67Ranges(bool Value) { Store(FSyncMap67Ranges, Value); }
    void StoreClearInvalidGasMap(bool Value) { Store(FClearInvalidGasMap, Value); }
    void StoreGasEcuAutoConnect(bool Value) { Store(FGasEcuAutoConnect, Value); }
    void StorePreventScreenLock(bool Value) { Store(FPreventScreenLock, Value); }
    void StoreRpmMapBeep(bool Value) { Store(FRpmMapBeep, Value); }
    void StoreUseDifferDirForProds(bool Value) { Store(FUseDifferDirForProds, Value); }
    void StoreSkipBluetoothPorts(bool Value) { Store(FSkipBluetoothPorts, Value); }
    void StoreReadPanelShowLoad(bool Value) { Store(FReadPanelShowLoad, Value); }
    void StoreReadPanelExtendedDI(TReadingsPanelRawTbDI Value) { Store(FReadPanelExtendedDI, Value); }
    void StoreReadingsPanelTemperatures(TReadingsPanelTemperatures Value) {
        Store(FReadingsPanelTemperatures, Value);
    }
    void StoreReadingsPanelTrims(TReadingsPanelTrims Value) { Store(FReadingsPanelTrims, Value); }
    void StoreReadingsPanelLambda(TReadingsPanelLambda Value) { Store(FReadingsPanelLambda, Value); }
    void StoreReadingsPanelEmul(TReadingsPanelEmul Value) { Store(FReadingsPanelEmul, Value); }
    void StoreMapLegend(TMapLegend Value) { Store(FMapLegend, Value); }

private:
    template <class T>
    void Store(T& Field, T Value) {
        if (Field != Value) {
            Field = Value;
            SaveSection();
        }
    }

    // The table of keys (in the .cpp) reaches the fields through member pointers.
    friend struct TPreferenceKey;

    bool FMultiplierOnModel = true;
    TReadingsPanelLayout FReadingsPanelLayout = READPNL_LAYOUT_RIGHT;
    bool FSelectAllLevelLeds = false;
    bool FPermitPointAutoJump = false;
    bool FPermitModelAutoSave = false;
    bool FInvertedCorrsMap = true;
    bool FSmoothingCorrsMap = false;
    bool FInput1OnCorrsMap = true;
    bool FOutput1OnCorrsMap = true;
    bool FCustomUpdFilesOnTop = true;
    bool FAutoCheckForWebUpdates = true;
    bool FKeepOldUpdateFiles = true;
    bool FRememberWindowLocation = true;
    bool FConfirmApplicationClose = true;
    bool FAskIfSaveSettings = true;
    bool FAskIfSaveRecorder = true;
    bool FSyncMap67Ranges = true;
    bool FClearInvalidGasMap = false;
    bool FGasEcuAutoConnect = true;
    bool FPreventScreenLock = true;
    bool FRpmMapBeep = true;
    bool FUseDifferDirForProds = true;
    bool FSkipBluetoothPorts = false;
    bool FReadPanelShowLoad = true;
    TReadingsPanelRawTbDI FReadPanelExtendedDI = rprtdExtendedCompact;
    TReadingsPanelTemperatures FReadingsPanelTemperatures = rptmTgasTredTeng;
    TReadingsPanelTrims FReadingsPanelTrims = rptExtended;
    TReadingsPanelLambda FReadingsPanelLambda = rplFull;
    TReadingsPanelEmul FReadingsPanelEmul = rpeFull;
    TMapLegend FMapLegend = mlCompact;
};

struct TShowHideSetting {
    bool Visible = true;
    TNotifyEvent OnLoad;  // called with the section after the setting was loaded
};

// Section "ShowHide": one switch per registered setting, keyed by the setting's name (default
// visible). Loaded and saved in the names' order without regard to case.
class TConfigSectionShowHide : public TConfigSection {
    Q_OBJECT
public:
    explicit TConfigSectionShowHide(QObject* AOwner);

    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    // Registers a visible setting; a name registered twice raises.
    void AddSetting(const QString& SettingName, TNotifyEvent OnLoadEvent);
    // False for a name that is not registered.
    bool GetShowHideSetting(const QString& SettingName) const;
    // Written at the next save. Raises EProgrammingError for a name that is not registered.
    void SetShowHideSetting(const QString& SettingName, bool Value);

private:
    QStringList SortedNames() const;
    std::unique_ptr<QHash<QString, TShowHideSetting>> FSettings;  // created on the first AddSetting
};

class TConfig : public QObject {
    Q_OBJECT
public:
    // Becomes the global configuration when there is none; creates "Settings", "Preferences" and
    // "ShowHide".
    explicit TConfig(QObject* AOwner = nullptr);
    ~TConfig() override;

    // Stores the product name and computes the INI file's name and every folder. Per-user folders
    // come from the desktop's standard locations; temporary files go to a private folder of this
    // run, removed with the configuration.
    virtual void Init(const QString& ProductName);
    // Load or save the named sections, or every registered one for an empty list, in the order of
    // PrepareSectionNames. File errors are shown as message boxes, never raised.
    virtual void LoadIniFile(const QStringList& Sections = {});
    virtual void SaveIniFile(const QStringList& Sections = {});
    bool DeleteIniFile();

    // Registers a section under its name; a second section of the same name raises.
    void AddSection(TConfigSection* ASection);
    // The registered section, or nullptr.
    TConfigSection* Section(const QString& SectionName) const;

    // With the preference UseDifferDirForProds and a plain SubDirName not beginning with "?", each
    // production mode gets the data folder DefaultDataDir + SubDirName: true when the mode changed.
    // Otherwise the last mode becomes AT_PRODUCTION and the result is false.
    bool CheckAndChangeDataDir(TApplicationType NewMode, const QString& SubDirName);

    // The product name of the program's version block (or the program file's name) + ".ini".
    QString GetIniFileName() const;
    // The INI file Init gives ProductName, without making any folder.
    QString IniFileFor(const QString& ProductName) const;
    // Whether the INI file at Path asks for debug mode ("DebugMode=1" in section "Settings"); a
    // missing or unreadable file does not. The key is only read, never written.
    static bool ReadDebugModeSetting(const QString& Path);
    // Debug mode for this run: set by the start-up before the main window is made (the command
    // line's --debug or the INI setting), never stored.
    bool DebugMode() const { return FDebugMode; }
    void SetDebugMode(bool Value) { FDebugMode = Value; }
    // The given names, or all registered ones, sorted without regard to case.
    TStringArray PrepareSectionNames(const QStringList& Sections) const;

    const QString& ProductName() const { return FProductName; }
    const QString& DefaultIniPath() const { return FDefaultIniPath; }
    const QString& IniFilePath() const { return FIniFile; }
    const QString& WorkshopInfoFilePath() const { return FWorkshopInfoFile; }
    const QString& DefaultDataDir() const { return FDefaultDataDir; }
    const QString& ProgramDataDir() const { return FDataDir; }
    void SetProgramDataDir(const QString& Value) { FDataDir = Value; }
    const QString& PredefinedDir() const { return FPredefinedDir; }
    void SetPredefinedDir(const QString& Value) { FPredefinedDir = Value; }
    const QString& UpdateDataDir() const { return FUpdateDataDir; }
    const QString& DefaultResourceDir() const { return FDefaultResourceDir; }
    const QString& TempFilesDir() const { return FTempFilesDir; }
    const QString& AutoAssemblyFilesDir() const { return FAutoAssemblyFilesDir; }
    const QString& WebUpdateFilesDir() const { return FWebUpdateFilesDir; }
    TApplicationType LastViewMode() const { return FLastViewMode; }
    bool PreventSaveIniFile() const { return FPreventSaveIniFile; }
    void SetPreventSaveIniFile(bool Value) { FPreventSaveIniFile = Value; }

    TConfigSectionSettings* Settings() const { return FSectionSettings; }
    TConfigSectionPreferences* Preferences() const { return FSectionPreferences; }
    TConfigSectionShowHide* ShowHide() const { return FSectionShowHide; }

private:
    friend class TConfigSection;
    void RemoveSection(TConfigSection* ASection);
    void FileError(const char* Text);
    // FileError for a save: every view saves its own section at exit, so an error the last save
    // already reported is not shown again until a save has worked.
    void SaveError(const char* Text);

    QString FProductName;
    QString FDefaultIniPath;
    QString FIniFile;
    QString FWorkshopInfoFile;
    QString FDefaultDataDir;
    QString FDataDir;
    TApplicationType FLastViewMode = AT_PRODUCTION;
    QString FPredefinedDir;
    QString FUpdateDataDir;
    QString FDefaultResourceDir;
    QString FTempFilesDir;
    QString FAutoAssemblyFilesDir;
    QString FWebUpdateFilesDir;
    QHash<QString, TConfigSection*> FSections;
    TConfigSectionSettings* FSectionSettings = nullptr;
    TConfigSectionPreferences* FSectionPreferences = nullptr;
    TConfigSectionShowHide* FSectionShowHide = nullptr;
    bool FPreventSaveIniFile = false;
    QString FLastSaveError;  // reported and not yet followed by a save that worked
    bool FDebugMode = false;
    std::unique_ptr<QTemporaryDir> FTempDir;  // the private folder behind FTempFilesDir
};

// The program's configuration: the first one created; cleared when that one is destroyed.
extern TConfig* Config;
