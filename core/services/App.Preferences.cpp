/*
 * Persists the program's user settings in one INI file split into named sections, and works out
 * the folders the program uses for data, updates and temporary files. TConfig is the registry:
 * each TConfigSection registers itself on construction with its owning TConfig, or with the global
 * Config when its owner is not one, and unregisters when destroyed. Loading and saving go through
 * TConfig, which opens the file as a TMemIniFile, visits the requested sections in
 * case-insensitive name order and calls each one's Load or Save, flagging it as loading or saving
 * meanwhile. The three built-in sections hold connection and window state, a table-driven set of
 * preferences, and named visibility flags; the settings section's setters write it back as soon as
 * a value changes. Init must run before any load or save, since without an INI path both do
 * nothing.
 */
#include "App.Preferences.h"

#include "Lib.Common.h"
#include "Lib.Translate.h"
#include "Platform.IniFiles.h"

#include <cxxabi.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <typeinfo>

// Global configuration: the first TConfig constructed sets it and its destructor clears it;
// sections whose owner is not a TConfig register with the configuration it points to.
TConfig* Config = nullptr;

namespace {

const QString SettingsName = QStringLiteral("Settings");
const QString PreferencesName = QStringLiteral("Preferences");
const QString ShowHideName = QStringLiteral("ShowHide");

// Gives the dynamic type's demangled name for error messages, falling back to the mangled name
// when demangling fails; the buffer from __cxa_demangle is malloc'd, and freeing a null one is
// harmless.
QString ClassName(const QObject* Object) {
    const char* mangled = typeid(*Object).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

// Adds a trailing slash unless one is there: "a/b" gives "a/b/", "a/b/" stays as it is, and an
// empty path gives "/".
QString WithDelimiter(const QString& Path) {
    return Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

// A 32-bit value as the INI functions read it: anything that is not a number in range is Default.
std::int32_t ReadInt32(const TMemIniFile& Ini, const QString& Section, const QString& Key,
                       std::int32_t Default) {
    const std::int64_t value = Ini.ReadInteger(Section, Key, Default);
    // A stored 3000000000 exceeds the int32 maximum, so Default is returned instead of a wrapped
    // negative number.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return Default;
    }
    return static_cast<std::int32_t>(value);
}

// A port key of an older file holds a COM port number; on this system ports are device paths.
QString PortFromKey(const QString& Value) {
    std::int64_t number = 0;
    // Any text that parses as an integer yields an empty port, so "3" becomes "" while
    // "/dev/ttyUSB0" is kept unchanged.
    return TryStrToInt(Value, number) ? QString() : Value;
}

}  // namespace

// --- TConfigSection

TConfigSection::TConfigSection(QObject* AOwner, const QString& ASectionName)
    : QObject(AOwner), FSectionName(ASectionName) {
    // The configuration's own sections belong to it; any other section to the program's.
    TConfig* config = qobject_cast<TConfig*>(AOwner);
    if (!config) {
        config = ::Config;
    }
    // With no configuration at all there is nowhere to register, so construction fails with an
    // exception.
    if (!config) {
        throw EProgrammingError(QStringLiteral("Configuration not created for section %s"), {ASectionName});
    }
    // AddSection calls SectionName and throws for an empty or already registered name; FConfig is
    // set only after it succeeds, so a section that failed to register never points at a
    // configuration.
    config->AddSection(this);
    FConfig = config;
}

TConfigSection::~TConfigSection() {
    // FConfig is null once the owning TConfig has been destroyed, which it signals by clearing
    // this pointer in its destructor.
    if (FConfig) {
        FConfig->RemoveSection(this);
    }
}

QString TConfigSection::SectionName() const {
    // An empty name is a programming error, so registration and every load or save of such a
    // section throw.
    if (FSectionName.isEmpty()) {
        throw EProgrammingError(QStringLiteral("SectionName not given for class %s"), {ClassName(this)});
    }
    return FSectionName;
}

// The base Load and Save throw; each concrete section must override both, since TConfig calls them
// for every registered section when no names are given.
void TConfigSection::Load(TMemIniFile&) {
    throw EProgrammingError(QStringLiteral("Load not implemented for class %s"), {ClassName(this)});
}

void TConfigSection::Save(TMemIniFile&) {
    throw EProgrammingError(QStringLiteral("Save not implemented for class %s"), {ClassName(this)});
}

// Saves only this section through the owning configuration; a detached section writes nothing.
void TConfigSection::SaveSection() {
    if (FConfig) {
        FConfig->SaveIniFile({SectionName()});
    }
}

// --- TConfigSectionSettings

TConfigSectionSettings::TConfigSectionSettings(QObject* AOwner) : TConfigSection(AOwner, SettingsName) {
    // Without Common the language starts empty until Load supplies a value.
    if (Common) {
        FLanguage = Common->InitialLanguage();
    }
}

// Assigns and immediately writes the Settings section only when the value differs, so storing the
// current value causes no file access; Load assigns fields directly and so never triggers a save.
template <class T>
void TConfigSectionSettings::Store(T& Field, const T& Value) {
    if (Field != Value) {
        Field = Value;
        SaveSection();
    }
}

void TConfigSectionSettings::StoreComPortNumber(const QString& Value) {
    Store(FComPortNumber, Value);
}
void TConfigSectionSettings::StoreCommunicator(const QString& Value) {
    Store(FCommunicator, Value);
}
void TConfigSectionSettings::StoreOfflineMode(bool Value) {
    Store(FOfflineMode, Value);
}
void TConfigSectionSettings::StoreLanguage(const QString& Value) {
    Store(FLanguage, Value);
}
void TConfigSectionSettings::StoreViewMode(std::int32_t Value) {
    Store(FViewMode, Value);
}
void TConfigSectionSettings::StoreCheckVersionUpdate(bool Value) {
    Store(FCheckVersionUpdate, Value);
}
void TConfigSectionSettings::StoreShowExtraHints(bool Value) {
    Store(FShowExtraHints, Value);
}
void TConfigSectionSettings::StoreSwitchToDiagnosticCodesAfterConnect(bool Value) {
    Store(FSwitchToDiagnosticCodesAfterConnect, Value);
}

// Maps port numbers below 2 to 1: 0 and -5 give 1, while 3 stays 3.
int TConfigSectionSettings::IntToPort(int Num) {
    return Num < 2 ? 1 : Num;
}

void TConfigSectionSettings::Load(TMemIniFile& Ini) {
    const QString s = SectionName();
    // The ComDevice key wins; only when it is missing or literally "Unknown" is the legacy
    // ComMultiPort key read, whose default "1" is numeric and therefore ends up as an empty port.
    QString port = Ini.ReadString(s, QStringLiteral("ComDevice"), QStringLiteral("Unknown"));
    if (port == QLatin1String("Unknown")) {
        port = Ini.ReadString(s, QStringLiteral("ComMultiPort"), QStringLiteral("1"));
    }
    FComPortNumber = PortFromKey(port);
    FCommunicator =
        Ini.ReadString(s, QStringLiteral("Communicator"), QStringLiteral("CommunicatorSerialCom"));
    FOfflineMode = Ini.ReadBool(s, QStringLiteral("OfflineMode"), false);
    FLanguage = Ini.ReadString(s, QStringLiteral("Language"), Common ? Common->InitialLanguage() : QString());
    FCheckVersionUpdate = Ini.ReadBool(s, QStringLiteral("CheckVersionUpdate"), true);
    PosCenter = Ini.ReadBool(s, QStringLiteral("PosCenter"), true);
    // Out-of-range geometry numbers fall back to 0 through ReadInt32.
    PosTop = ReadInt32(Ini, s, QStringLiteral("PosTop"), 0);
    PosLeft = ReadInt32(Ini, s, QStringLiteral("PosLeft"), 0);
    PosWidth = ReadInt32(Ini, s, QStringLiteral("PosWidth"), 0);
    PosHeight = ReadInt32(Ini, s, QStringLiteral("PosHeight"), 0);
    Maximized = Ini.ReadBool(s, QStringLiteral("Maximized"), false);
    FViewMode = ReadInt32(Ini, s, QStringLiteral("ViewMode"), 1);
    FShowExtraHints = Ini.ReadBool(s, QStringLiteral("ShowExtraHints"), true);
    FSwitchToDiagnosticCodesAfterConnect = Ini.ReadBool(s, QStringLiteral("DiagnCodesAfterConnect"), true);
    // ScrambleKey values outside 0..255 revert to the default instead of being truncated, so 300
    // gives the default rather than 44.
    const std::int64_t key = Ini.ReadInteger(s, QStringLiteral("ScrambleKey"), 0x5E);
    FScrambleKey = static_cast<std::uint8_t>(key >= 0 && key <= 0xFF ? key : 0x5E);
    // The ScrambleKey and update-service values are read only here; Save writes none of them back,
    // so they change only by editing the file.
    FUpdateServiceAddress = Ini.ReadString(s, QStringLiteral("UpdateServiceAddress"),
                                           QString::fromLatin1(DefaultUpdateServiceAddress));
    FUpdateServiceUser =
        Ini.ReadString(s, QStringLiteral("UpdateServiceUser"), QString::fromLatin1(DefaultUpdateServiceUser));
    FUpdateServicePassword = Ini.ReadString(s, QStringLiteral("UpdateServicePassword"),
                                            QString::fromLatin1(DefaultUpdateServicePassword));
    FUpdateServiceCaFile = Ini.ReadString(s, QStringLiteral("UpdateServiceCaFile"), QString());
}

void TConfigSectionSettings::Save(TMemIniFile& Ini) {
    const QString s = SectionName();
    // Only the newer ComDevice key is written, even when empty, so after one save the legacy
    // ComMultiPort key is never consulted again.
    Ini.WriteString(s, QStringLiteral("ComDevice"), FComPortNumber);
    Ini.WriteString(s, QStringLiteral("Communicator"), FCommunicator);
    Ini.WriteBool(s, QStringLiteral("OfflineMode"), FOfflineMode);
    Ini.WriteString(s, QStringLiteral("Language"), FLanguage);
    Ini.WriteBool(s, QStringLiteral("CheckVersionUpdate"), FCheckVersionUpdate);
    Ini.WriteBool(s, QStringLiteral("PosCenter"), PosCenter);
    Ini.WriteInteger(s, QStringLiteral("PosTop"), PosTop);
    Ini.WriteInteger(s, QStringLiteral("PosLeft"), PosLeft);
    Ini.WriteInteger(s, QStringLiteral("PosWidth"), PosWidth);
    Ini.WriteInteger(s, QStringLiteral("PosHeight"), PosHeight);
    Ini.WriteBool(s, QStringLiteral("Maximized"), Maximized);
    Ini.WriteInteger(s, QStringLiteral("ViewMode"), FViewMode);
    Ini.WriteBool(s, QStringLiteral("ShowExtraHints"), FShowExtraHints);
    Ini.WriteBool(s, QStringLiteral("DiagnCodesAfterConnect"), FSwitchToDiagnosticCodesAfterConnect);
}

// --- TConfigSectionPreferences

// One preference: its key and the field behind it, a switch or a one-byte layout choice.
struct TPreferenceKey {
    const char* Key;
    // Default acts as a boolean for switches (non-zero is true) and as the ordinal for choices.
    std::uint8_t Default;
    // Each row in the table fills exactly one of Switch and Choice; Load and Save call Choice
    // whenever Switch is null, so every new row must set one of them.
    bool& (*Switch)(TConfigSectionPreferences&);          // a switch: "1" or "0"
    std::uint8_t& (*Choice)(TConfigSectionPreferences&);  // otherwise a choice's ordinal
    bool AlwaysOnLoad;                                    // written only; every load sets it

    template <class E>
    static std::uint8_t& Ordinal(E& Field) {
        // The enum's storage is treated as a byte only for one-byte types, which the assertion
        // enforces at compile time.
        static_assert(sizeof(E) == 1);
        return reinterpret_cast<std::uint8_t&>(Field);
    }

    // The keys in the order they are read and written.
    static const std::vector<TPreferenceKey>& Table() {
        using P = TConfigSectionPreferences;
        // Built once on first use; a new preference needs only a row here with its key, default
        // and accessor.
        static const std::vector<TPreferenceKey> table = {
            {"MultiplierOnModel", 1, [](P& p) -> bool& { return p.FMultiplierOnModel; }, nullptr, false},
            {"ReadingsPanelLayout", 1, nullptr,
             [](P& p) -> std::uint8_t& { return Ordinal(p.FReadingsPanelLayout); }, false},
            {"SelectAllLevelLeds", 0, [](P& p) -> bool& { return p.FSelectAllLevelLeds; }, nullptr, false},
            {"PermitPointAutoJump", 0, [](P& p) -> bool& { return p.FPermitPointAutoJump; }, nullptr, false},
            {"PermitModelAutoSave", 0, [](P& p) -> bool& { return p.FPermitModelAutoSave; }, nullptr, false},
            {"InvertedCorrsMap", 1, [](P& p) -> bool& { return p.FInvertedCorrsMap; }, nullptr, false},
            {"SmoothingCorrsMap", 0, [](P& p) -> bool& { return p.FSmoothingCorrsMap; }, nullptr, false},
            {"Input1OnCorrsMap", 1, [](P& p) -> bool& { return p.FInput1OnCorrsMap; }, nullptr, true},
            {"Output1OnCorrsMap", 1, [](P& p) -> bool& { return p.FOutput1OnCorrsMap; }, nullptr, true},
            {"CustomUpdFilesOnTop", 1, [](P& p) -> bool& { return p.FCustomUpdFilesOnTop; }, nullptr, false},
            {"AutoCheckForWebUpdates", 1, [](P& p) -> bool& { return p.FAutoCheckForWebUpdates; }, nullptr,
             false},
            {"KeepOldUpdateFiles", 1, [](P& p) -> bool& { return p.FKeepOldUpdateFiles; }, nullptr, false},
            {"RememberWindowLocation", 1, [](P& p) -> bool& { return p.FRememberWindowLocation; }, nullptr,
             false},
            {"ConfirmApplicationClose", 1, [](P& p) -> bool& { return p.FConfirmApplicationClose; }, nullptr,
             false},
            {"AskIfSaveSettings", 1, [](P& p) -> bool& { return p.FAskIfSaveSettings; }, nullptr, false},
            {"AskIfSaveRecorder", 1, [](P& p) -> bool& { return p.FAskIfSaveRecorder; }, nullptr, false},
            {"SyncMap67Ranges", 1, [](P& p) -> bool& { return p.FSyncMap67Ranges; }, nullptr, false},
            {"ClearInvalidGasMap", 0, [](P& p) -> bool& { return p.FClearInvalidGasMap; }, nullptr, false},
            {"GasEcuAutoConnect", 1, [](P& p) -> bool& { return p.FGasEcuAutoConnect; }, nullptr, false},
            {"PreventScreenLock", 1, [](P& p) -> bool& { return p.FPreventScreenLock; }, nullptr, false},
            {"RpmMapBeep", 1, [](P& p) -> bool& { return p.FRpmMapBeep; }, nullptr, false},
            {"UseDifferDirForProds", 1, [](P& p) -> bool& { return p.FUseDifferDirForProds; }, nullptr,
             false},
            {"SkipBluetoothPorts", 0, [](P& p) -> bool& { return p.FSkipBluetoothPorts; }, nullptr, false},
            {"ReadPanelShowLoad", 1, [](P& p) -> bool& { return p.FReadPanelShowLoad; }, nullptr, false},
            {"ReadPanelExtendedDI_new", 2, nullptr,
             [](P& p) -> std::uint8_t& { return Ordinal(p.FReadPanelExtendedDI); }, false},
            {"ReadingsPanelTemperatures", 1, nullptr,
             [](P& p) -> std::uint8_t& { return Ordinal(p.FReadingsPanelTemperatures); }, false},
            {"ReadingsPanelTrims", 1, nullptr,
             [](P& p) -> std::uint8_t& { return Ordinal(p.FReadingsPanelTrims); }, false},
            {"ReadingsPanelLambda", 0, nullptr,
             [](P& p) -> std::uint8_t& { return Ordinal(p.FReadingsPanelLambda); }, false},
            {"ReadingsPanelEmul", 0, nullptr,
             [](P& p) -> std::uint8_t& { return Ordinal(p.FReadingsPanelEmul); }, false},
            {"MapLegend", 1, nullptr, [](P& p) -> std::uint8_t& { return Ordinal(p.FMapLegend); }, false},
        };
        return table;
    }
};

TConfigSectionPreferences::TConfigSectionPreferences(QObject* AOwner)
    : TConfigSection(AOwner, PreferencesName) {}

void TConfigSectionPreferences::Load(TMemIniFile& Ini) {
    const QString s = SectionName();
    for (const TPreferenceKey& row : TPreferenceKey::Table()) {
        const QString key = QString::fromLatin1(row.Key);
        if (row.AlwaysOnLoad) {
            // Rows marked AlwaysOnLoad ignore the file: Input1OnCorrsMap and Output1OnCorrsMap
            // come back true after every load, whatever was saved.
            row.Switch(*this) = true;
        } else if (row.Switch) {
            row.Switch(*this) = Ini.ReadBool(s, key, row.Default != 0);
        } else {
            // A number outside the choices is kept as read, in its low byte.
            row.Choice(*this) = static_cast<std::uint8_t>(ReadInt32(Ini, s, key, row.Default));
        }
    }
}

void TConfigSectionPreferences::Save(TMemIniFile& Ini) {
    const QString s = SectionName();
    for (const TPreferenceKey& row : TPreferenceKey::Table()) {
        const QString key = QString::fromLatin1(row.Key);
        if (row.Switch) {
            // Switches are written even for AlwaysOnLoad rows, whose stored value is then never
            // read back.
            Ini.WriteBool(s, key, row.Switch(*this));
        } else {
            // The byte is written as an unsigned number, so a choice read from -1 is saved back as
            // 255.
            Ini.WriteInteger(s, key, row.Choice(*this));
        }
    }
}

// --- TConfigSectionShowHide

TConfigSectionShowHide::TConfigSectionShowHide(QObject* AOwner) : TConfigSection(AOwner, ShowHideName) {}

// The hash is created on first use; each setting starts visible with its load handler, and
// registering the same name twice throws.
void TConfigSectionShowHide::AddSetting(const QString& SettingName, TNotifyEvent OnLoadEvent) {
    if (!FSettings) {
        FSettings = std::make_unique<QHash<QString, TShowHideSetting>>();
    }
    if (FSettings->contains(SettingName)) {
        throw Exception(QStringLiteral("Duplicates not allowed"));
    }
    FSettings->insert(SettingName, TShowHideSetting{true, std::move(OnLoadEvent)});
}

// Unknown names, or none registered yet, read as hidden (false) rather than failing.
bool TConfigSectionShowHide::GetShowHideSetting(const QString& SettingName) const {
    if (!FSettings) {
        return false;
    }
    const auto it = FSettings->constFind(SettingName);
    return it != FSettings->constEnd() && it->Visible;
}

void TConfigSectionShowHide::SetShowHideSetting(const QString& SettingName, bool Value) {
    // Only registered names can be set; unlike the getter, this throws for an unknown name.
    if (!FSettings || !FSettings->contains(SettingName)) {
        throw EProgrammingError(
            QStringLiteral("Unknown ShowHide setting \"%s\" - try to call AddSetting first"), {SettingName});
    }
    (*FSettings)[SettingName].Visible = Value;
}

// QHash key order is unspecified, so names are sorted case-insensitively to make load and save
// visit settings in a fixed order.
QStringList TConfigSectionShowHide::SortedNames() const {
    QStringList names = FSettings ? FSettings->keys() : QStringList();
    std::sort(names.begin(), names.end(),
              [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return names;
}

void TConfigSectionShowHide::Load(TMemIniFile& Ini) {
    const QString s = SectionName();
    // The names are a copy taken before the loop, so settings a handler adds are not read in this
    // pass and keep their initial visible state; with no settings the list is empty and FSettings
    // is never dereferenced.
    for (const QString& name : SortedNames()) {
        TShowHideSetting& setting = (*FSettings)[name];
        setting.Visible = Ini.ReadBool(s, name, true);
        if (setting.OnLoad) {
            // Inserting into the QHash can rehash it and leave the reference setting pointing at
            // freed storage, so the handler is copied before the call.
            const TNotifyEvent onLoad = setting.OnLoad;  // the handler may add settings
            onLoad(this);
        }
    }
}

void TConfigSectionShowHide::Save(TMemIniFile& Ini) {
    const QString s = SectionName();
    for (const QString& name : SortedNames()) {
        // Every name comes from the key list, so value() always finds it; each flag is written as
        // a boolean under its own name.
        Ini.WriteBool(s, name, FSettings->value(name).Visible);
    }
}

// --- TConfig

TConfig::TConfig(QObject* AOwner) : QObject(AOwner) {
    // Only the first configuration becomes the global one; later instances serve only their own
    // sections.
    if (!::Config) {
        ::Config = this;
    }
    FSections.reserve(8);
    // Passing this as owner makes each section register here rather than with the global, and
    // makes them QObject children destroyed after this destructor's body.
    FSectionSettings = new TConfigSectionSettings(this);
    FSectionPreferences = new TConfigSectionPreferences(this);
    FSectionShowHide = new TConfigSectionShowHide(this);
}

TConfig::~TConfig() {
    // The sections are freed with this object after it is gone; they find nothing to leave.
    for (TConfigSection* section : std::as_const(FSections)) {
        section->FConfig = nullptr;
    }
    FSections.clear();
    // The global is cleared only if it names this object, leaving another instance's registration
    // alone.
    if (::Config == this) {
        ::Config = nullptr;
    }
}

void TConfig::AddSection(TConfigSection* ASection) {
    // Sections are keyed by exact name; a second section with the same name is rejected.
    const QString name = ASection->SectionName();
    if (FSections.contains(name)) {
        throw Exception(QStringLiteral("Duplicates not allowed"));
    }
    FSections.insert(name, ASection);
}

void TConfig::RemoveSection(TConfigSection* ASection) {
    // Uses the stored name directly, because SectionName would throw for an empty one, and removes
    // the entry only if it is this very object.
    const auto it = FSections.constFind(ASection->FSectionName);
    if (it != FSections.constEnd() && it.value() == ASection) {
        FSections.erase(it);
    }
}

TConfigSection* TConfig::Section(const QString& SectionName) const {
    // Returns null for a name that was never registered.
    return FSections.value(SectionName, nullptr);
}

QString TConfig::GetIniFileName() const {
    QString name = Common ? Common->GetVerProductName().trimmed() : QString();
    if (name.isEmpty()) {
        name = TCommon::GetExeName();
    }
    // completeBaseName drops the path and the last suffix: "Tuner.exe" gives "Tuner.ini", but
    // "Tuner 2.5" also loses ".5" and gives "Tuner 2.ini".
    return QFileInfo(name).completeBaseName() + QStringLiteral(".ini");
}

QString TConfig::IniFileFor(const QString& ProductName) const {
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a writable data location the INI file sits in the program folder; otherwise in a
    // folder named after the product under that location.
    const QString folder =
        appData.isEmpty() ? TCommon::GetExePath() : WithDelimiter(appData) + ProductName + QLatin1Char('/');
    return folder + GetIniFileName();
}

bool TConfig::ReadDebugModeSetting(const QString& Path) {
    // An empty path or an unreadable file means debug mode is off; only the exact value 1 turns it
    // on, so 2 or a missing key gives false.
    if (Path.isEmpty()) {
        return false;
    }
    try {
        const TMemIniFile ini(Path);
        return ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("DebugMode"), 0) == 1;
    } catch (const EIniFileException&) {
        return false;
    }
}

void TConfig::Init(const QString& ProductName) {
    FProductName = ProductName;
    const QString programDir = TCommon::GetExePath();
    // The user's own folders exist on Windows; here the standard location may still be missing, so
    // the whole path is made.
    auto userFolder = [](const QString& Path) {
        QDir().mkpath(Path);
        return Path;
    };
    auto lastLevel = [](const QString& Path) {
        // lastLevel makes only the final folder; when its parent is missing nothing is created,
        // yet the path is still returned and used.
        QDir().mkdir(Path);
        return Path;
    };

    const QString iniName = GetIniFileName();
    FIniFile = IniFileFor(ProductName);
    // The folder holding the INI file, with a trailing slash; it is created only when it differs
    // from the program folder.
    FDefaultIniPath = QFileInfo(FIniFile).path() + QLatin1Char('/');
    if (FDefaultIniPath != programDir) {
        userFolder(FDefaultIniPath);
    }
    // The workshop file sits next to the INI file and shares its base name, so Tuner.ini gives
    // Tuner_Workshop.wsif.
    FWorkshopInfoFile =
        FDefaultIniPath + QFileInfo(iniName).completeBaseName() + QStringLiteral("_Workshop.wsif");

    const QString personal = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents location data goes to the program's Data folder; otherwise to "<product>
    // Data/" there, created with all its parents.
    FDefaultDataDir = personal.isEmpty()
                          ? lastLevel(programDir + QStringLiteral("Data/"))
                          : userFolder(WithDelimiter(personal) + ProductName + QStringLiteral(" Data/"));
    // FDataDir starts equal to the default and is later changed only by CheckAndChangeDataDir.
    FDataDir = FDefaultDataDir;
    FUpdateDataDir = programDir + QStringLiteral("Data/");
    FPredefinedDir = programDir + QStringLiteral("Predef/");
    FDefaultResourceDir = programDir + QStringLiteral("Resource/");
    // Web update files get an empty folder path when there is no documents location.
    FWebUpdateFilesDir = personal.isEmpty()
                             ? QString()
                             : userFolder(WithDelimiter(personal) + ProductName + QStringLiteral(" Update/"));

    // Temporary files live in a folder only this user can enter, with a name nobody can predict.
    FTempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + ProductName +
                                               QStringLiteral("-XXXXXX"));
    // QTemporaryDir replaces the X's with random characters and by default removes the folder when
    // FTempDir is destroyed; if creation fails the object is dropped and a fixed folder under the
    // program is used instead.
    if (FTempDir->isValid()) {
        FTempFilesDir = WithDelimiter(FTempDir->path());
    } else {
        FTempDir.reset();
        FTempFilesDir = lastLevel(programDir + QStringLiteral("Temp/") + ProductName + QLatin1Char('/'));
    }
    // The AutoAssembly folder is made inside whichever temporary folder was chosen, as a single
    // level.
    FAutoAssemblyFilesDir = lastLevel(FTempFilesDir + QStringLiteral("AutoAssembly/"));
    if (Common) {
        Common->SetUserSettingsFile(FIniFile);
    }
}

TStringArray TConfig::PrepareSectionNames(const QStringList& Sections) const {
    TStringArray names;
    // An empty list means every registered section; given names are passed through unchecked, and
    // unknown ones fail later in Registered.
    if (Sections.isEmpty()) {
        for (auto it = FSections.constBegin(); it != FSections.constEnd(); ++it) {
            names.push_back(it.key());
        }
    } else {
        names.assign(Sections.begin(), Sections.end());
    }
    // Sorting gives a fixed order, Preferences, Settings, ShowHide for the built-in sections,
    // whatever the hash order or letter case.
    std::sort(names.begin(), names.end(),
              [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return names;
}

namespace {
// Throws for an unknown name, which stops a load or save partway after the sections earlier in
// sorted order have been handled.
TConfigSection* Registered(const QHash<QString, TConfigSection*>& Sections, const QString& Name) {
    TConfigSection* section = Sections.value(Name, nullptr);
    if (!section) {
        throw Exception(QStringLiteral("Item not found"));
    }
    return section;
}

// Read-only in the Windows sense: the file's owner may not write it (the permission bits decide,
// also for root); for another user the file's permissions for that user.
bool IsReadOnlyFile(const QString& Path) {
    const QFileInfo info(Path);
    if (info.ownerId() == ::geteuid()) {
        return !(info.permissions() & QFileDevice::WriteOwner);
    }
    return !info.isWritable();
}
}  // namespace

void TConfig::LoadIniFile(const QStringList& Sections) {
    // Before Init there is no INI path, so loading does nothing and every field keeps its
    // constructor value.
    if (FIniFile.isEmpty()) {
        return;
    }
    std::unique_ptr<TMemIniFile> ini;
    try {
        ini = std::make_unique<TMemIniFile>(FIniFile);
    } catch (const EIniFileException&) {
        ini = std::make_unique<TMemIniFile>(QString());  // an unreadable file reads as empty: the defaults
    }
    for (const QString& name : PrepareSectionNames(Sections)) {
        TConfigSection* section = Registered(FSections, name);
        // The flag is cleared on both paths; an exception from Load still propagates and stops the
        // remaining sections.
        section->FIsLoading = true;
        try {
            section->Load(*ini);
        } catch (...) {
            section->FIsLoading = false;
            throw;
        }
        section->FIsLoading = false;
    }
}

void TConfig::FileError(const char* Text) {
    if (Common) {
        Common->MessageBoxPos(Translate(QString::fromUtf8(Text)), Translate(QStringLiteral("Error!")),
                              mtError, {mbOK}, mbDefButton1, -1, -1);
    }
}

void TConfig::SaveError(const char* Text) {
    const QString text = QString::fromUtf8(Text);
    // Repeats of the last reported message are suppressed; a successful write clears
    // FLastSaveError, so the same failure is shown again after one.
    if (text == FLastSaveError) {
        return;
    }
    FLastSaveError = text;
    FileError(Text);
}

void TConfig::SaveIniFile(const QStringList& Sections) {
    if (FIniFile.isEmpty()) {
        return;
    }
    const bool existed = QFileInfo::exists(FIniFile);
    bool writable = false;
    if (existed) {
        writable = !IsReadOnlyFile(FIniFile);
    } else {
        // A missing file is created empty first; NewOnly makes open fail if the file appeared
        // meanwhile, and QFile closes it when leaving the block.
        QFile file(FIniFile);
        writable = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!writable) {
            SaveError("Cannot create INI file");
        }
    }
    // The check comes after creation, so with saving prevented an empty INI file can still be
    // created and creation errors still reported.
    if (FPreventSaveIniFile) {
        return;
    }
    if (writable) {
        std::unique_ptr<TMemIniFile> ini;
        try {
            // The current file is read first so sections not being saved keep their stored lines;
            // only the named sections are rewritten.
            ini = std::make_unique<TMemIniFile>(FIniFile);
        } catch (const EIniFileException&) {
            // Not readable: writing would replace what we cannot see.
            SaveError("Cannot write INI file");
            return;
        }
        for (const QString& name : PrepareSectionNames(Sections)) {
            TConfigSection* section = Registered(FSections, name);
            section->FIsSaving = true;
            try {
                // A throwing Save propagates before UpdateFile, so nothing from this call reaches
                // the disk.
                section->Save(*ini);
            } catch (...) {
                section->FIsSaving = false;
                throw;
            }
            section->FIsSaving = false;
        }
        try {
            ini->UpdateFile();  // only when a line changed; the old file stays whole on failure
            FLastSaveError.clear();
        } catch (const EIniFileException&) {
            SaveError("Cannot write INI file");
        }
    } else if (existed) {
        SaveError("INI file is read only");
    }
}

bool TConfig::DeleteIniFile() {
    // A missing file counts as deleted and returns true; only a failed removal reports an error
    // and returns false.
    if (QFileInfo::exists(FIniFile) && !QFile::remove(FIniFile)) {
        FileError("Unable to delete INI file");
        return false;
    }
    return true;
}

bool TConfig::CheckAndChangeDataDir(TApplicationType NewMode, const QString& SubDirName) {
    // A per-product folder is used only with the preference on and a plain, non-empty name not
    // starting with '?'.
    if (FSectionPreferences->UseDifferDirForProds() && !SubDirName.isEmpty() &&
        !SubDirName.startsWith(QLatin1Char('?')) && TCommon::IsPlainFileName(SubDirName)) {
        // Asking again for the current mode changes nothing and returns false, so true means the
        // data folder has just changed.
        if (NewMode == FLastViewMode) {
            return false;
        }
        FLastViewMode = NewMode;
        // For example a default ".../Tuner Data/" and "Bench" give ".../Tuner Data/Bench/", made
        // as one level.
        FDataDir = FDefaultDataDir + SubDirName + QLatin1Char('/');
        QDir().mkdir(FDataDir);
        return true;
    }
    // Otherwise the mode is reset to production and FDataDir is left as it was, not returned to
    // the default.
    FLastViewMode = AT_PRODUCTION;
    return false;
}
