/*
 * Saves the program's settings to an INI-style settings file, which may be encrypted, and loads
 * them back after checking the file. Saving goes from PerformSaveSettingsFile through
 * FileSaveSettings, where the user picks a name and, on-line, the values are read again from the
 * controller. It then reaches SaveSettings, which builds the header, the variable sections and the
 * informational sections in memory and replaces the file only once that content is whole. Loading
 * goes from PerformLoadSettingsFile through FileLoadSettings to LoadSettings, which checks the
 * header, any predefined set and signs of damage, resets the chosen sections, reads each section
 * into the UI state and then copies the result to the device state or restores a snapshot taken
 * before. Flags on TOrvexLogic and TOrvexManager mark reading, writing and change sending while a
 * step runs, and small scope guards clear them on every way out. Where an FOn callback is set, it
 * takes the place of the default step.
 */
#include "App.SettingsFile.h"

#include "App.Preferences.h"
#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.Logging.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Platform.TextDamage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <exception>
#include <map>
#include <memory>

namespace {

// Whether Text is a number of the kind Variable reads from a settings file; any other variable
// takes any text.
bool IsNumberTextFor(TVariable* Variable, const QString& Text) {
    // Both locals only receive the result of the parse tries; the function returns whether the
    // text parses, never the parsed value.
    std::int32_t integer = 0;
    double real = 0;
    // This kind is tested first, so its own rule decides even for a variable that would also pass
    // a later cast. Worked values: "12.5" is parsed as a real; "200" passes as a raw byte; "300"
    // and "-1" fail the 0..255 check.
    if (dynamic_cast<TFileRawDataDoubleVariable*>(Variable)) {
        // A text without "." is the raw byte itself.
        return Text.contains(QLatin1Char('.'))
                   ? TCommon::TryStringToFloatEx(Text, QLatin1Char('.'), real)
                   : TCommon::TryStringToInt(Text, integer) && integer >= 0 && integer <= 255;
    }
    // Only the text's form is checked here; whether the integer fits the variable is left to
    // SetValueFromString, and ReadSection turns a failure there into an invalid entry.
    if (dynamic_cast<TBaseIntegerVariable*>(Variable)) {
        return TCommon::TryStringToInt(Text, integer);
    }
    // Real numbers are read with '.' as the decimal mark, whatever the system locale is, matching
    // the standard format the writer uses for _Calced values.
    if (dynamic_cast<TBaseRealVariable*>(Variable)) {
        return TCommon::TryStringToFloatEx(Text, QLatin1Char('.'), real);
    }
    // Strings and every other kind pass, so their own conversion alone decides whether the text is
    // taken.
    return true;
}

// The values Variable's raw bytes hold, for a file's value it cannot take ("0..255"); empty for a
// kind whose range its conversion decides.
QString ValueRangeOf(TVariable* Variable, const QString& Text) {
    // A text containing '.' is a real value whose range the conversion decides, so no range is
    // named; a text without it is the raw byte, so the byte range is named.
    if (dynamic_cast<TFileRawDataDoubleVariable*>(Variable)) {
        return Text.contains(QLatin1Char('.')) ? QString() : QStringLiteral("0..255");
    }
    // The first matching cast decides, so the order of these tests sets which range is named for a
    // variable that matches more than one kind. An empty result makes ReadSection keep the
    // conversion's own message.
    if (dynamic_cast<TByteVariable*>(Variable)) {
        return QStringLiteral("0..255");
    }
    if (dynamic_cast<TShortIntVariable*>(Variable)) {
        return QStringLiteral("-128..127");
    }
    if (dynamic_cast<TWordVariable*>(Variable)) {
        return QStringLiteral("0..65535");
    }
    if (dynamic_cast<TSmallIntVariable*>(Variable)) {
        return QStringLiteral("-32768..32767");
    }
    return QString();
}

// Uses the program's own Exception message when E is one; otherwise uses the standard what() text,
// read as UTF-8.
QString ExceptionText(const std::exception& E) {
    const auto* own = dynamic_cast<const Exception*>(&E);
    return own ? own->Message() : QString::fromUtf8(E.what());
}

// Line break used in every dialog text built in this file.
const QString KCrLf = QStringLiteral("\r\n");
// Suffix of the extra key written after each raw-data double variable, holding its computed value;
// on load such a key is only checked for a base variable in the same section.
const QString KCalced = QStringLiteral("_Calced");

// Includes every enum value from First to Last, both ends included, so the sections must be
// declared in that order. RangeOf(X, X) gives {X}; First after Last gives an empty set.
TSectionNames RangeOf(TSectionName First, TSectionName Last) {
    TSectionNames s;
    for (int i = First; i <= Last; ++i) {
        s.Include(static_cast<TSectionName>(i));
    }
    return s;
}

// Maps correction map n (1..12) to its pair of sections by offset from the first of each run. For
// example, n = 3 gives snTarvoMapCorrs1 + 2 and snTarvoMapCorrsVal1 + 2, so both runs must be
// declared consecutively.
TSectionNames CorrsMap(int n) {
    return {static_cast<TSectionName>(snTarvoMapCorrs1 + n - 1),
            static_cast<TSectionName>(snTarvoMapCorrsVal1 + n - 1)};
}

// The newer-version question around its first part and its advice line.
QString NewerVersionQuestion(const QString& Head, const QString& Advice) {
    // The same warning body is used for a newer device module, a program newer than this one and
    // firmware newer than the connected controller; only Head and Advice differ.
    return Head + KCrLf + KCrLf +
           Translate(
               "Some settings might not be loaded correctly and may not be supported by this program.") +
           KCrLf + KCrLf + Translate("CAUTION") + QStringLiteral("!!!") + KCrLf +
           Translate("It is highly NOT RECOMMENDED to continue loading settings.") + KCrLf + Advice + KCrLf +
           KCrLf + QStringLiteral("!!! ") +
           Translate("YOU LOAD THIS SETTINGS FILE ON YOUR OWN RESPONSIBILITY") + QStringLiteral(" !!!") +
           KCrLf + KCrLf + Translate("Continue?");
}

QString InvalidFormat(const QString& Reason) {
    return Translate("Invalid configuration file format:") + KCrLf + KCrLf + Reason;
}

// The first ten entries, each after a line break, and the count of those left out.
QString ListEntries(const QStringList& Entries) {
    // With 13 entries, this gives ten lines and then "(3 more...)". An empty list gives an empty
    // text, and each entry starts with a line break, so callers put their heading directly before
    // it.
    QString text;
    for (int i = 0; i < Entries.size() && i < 10; ++i) {
        text += KCrLf + Entries[i];
    }
    if (Entries.size() > 10) {
        text += KCrLf + Format(QStringLiteral("(%d %s)"), {int(Entries.size() - 10), Translate("more...")});
    }
    return text;
}

// No line a writer makes comes near this: the longest is a text value (80 bytes, each at most four
// characters in the value's text form) after its key.
constexpr qsizetype KMaxSettingsLine = 1024;

// "[A], [B], [C] (2 more...)": the first few of Entries.
QString SomeEntries(const QStringList& Entries) {
    constexpr qsizetype KShown = 5;
    // mid() takes fewer than five entries without complaint. With seven entries, the first five
    // are joined by ", " and " (2 more...)" follows.
    QString text = QStringList(Entries.mid(0, KShown)).join(QStringLiteral(", "));
    if (Entries.size() > KShown) {
        text += Format(QStringLiteral(" (%d %s)"), {int(Entries.size() - KShown), Translate("more...")});
    }
    return text;
}

// What shows that a settings file is no longer whole as a writer left it: the signs of any damaged
// text file, lines that are neither a section's name, a key with its value, a comment nor blank (a
// writer makes no other lines), and lines of a setting longer than a writer makes. A line is named
// for one sign only: a line cut by the file's end counts as cut, a line with NUL characters for
// those.
QStringList SettingsFileDamage(const TCryptableIniFile& Ini) {
    // Reasons from FindTextDamage come first; the line checks below only add their own counts
    // after them.
    const QStringList lines = Ini.GetStrings();
    const TTextDamage text = FindTextDamage(lines, Ini.LastLineCut());
    QStringList reasons = text.Reasons();
    int foreign = 0;
    int first = 0;
    int longLines = 0;
    int firstLong = 0;
    // A line cut by the file's end is already reported by FindTextDamage, so it is left out here
    // and is never counted twice.
    const qsizetype whole = text.CutLine > 0 ? lines.size() - 1 : lines.size();
    for (qsizetype i = 0; i < whole; ++i) {
        const QString t = lines[i].trimmed();
        // Accepted shapes are: blank, a comment starting with ';' or '#', a "[...]" header of at
        // least two characters, or a key followed by '='. indexOf > 0 means that a line such as
        // "=x", which has no key, counts as foreign.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')) ||
            (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) ||
            t.indexOf(QLatin1Char('=')) > 0) {
            // Only well-shaped lines are checked for length, and lines with NUL characters are
            // left to FindTextDamage, so each line is named for one sign only. longLines++ == 0
            // records the first long line as a 1-based line number.
            if (lines[i].size() > KMaxSettingsLine && !lines[i].contains(QChar(0)) && longLines++ == 0) {
                firstLong = static_cast<int>(i + 1);
            }
            continue;
        }
        // The first foreign line is kept as a 1-based number; the message below turns it back into
        // an index with first - 1.
        if (foreign++ == 0) {
            first = static_cast<int>(i + 1);
        }
    }
    if (foreign == 1) {
        reasons << Format(Translate("Line %d is not a setting: %s"), {first, QuoteLine(lines[first - 1])});
    } else if (foreign > 1) {
        reasons << Format(Translate("%d lines are not settings, the first is line %d: %s"),
                          {foreign, first, QuoteLine(lines[first - 1])});
    }
    if (longLines > 0) {
        reasons << Format(Translate("Lines longer than a settings file holds: %d, the first is line %d: %s"),
                          {longLines, firstLong, QuoteLine(lines[firstLong - 1])});
    }
    return reasons;
}

// "SoftVersion" split at its first blank into the program's version and its internal name (all of
// it when there is no blank).
void SplitSoftVersion(const QString& SoftVersion, QString& Version, QString& Internal) {
    // Worked values: "1.2.3 beta" gives Version "1.2.3" and Internal "beta"; "1.2.3" with no blank
    // gives an empty Version and Internal "1.2.3"; an empty text gives two empty texts.
    const int blank = SoftVersion.indexOf(QLatin1Char(' '));
    Version = blank < 0 ? QString() : SoftVersion.left(blank);
    Internal = blank < 0 ? SoftVersion : SoftVersion.mid(blank + 1);
}

// The values of both states when a load begins. A load that does not go through puts them back, so
// the program holds what it held (OFF-LINE the device state follows every value applied), with the
// marks of the user's changes as they were. Put back as copies: no change counts as the user's.
class TStatesSnapshot {
public:
    // Both lists are copied under TVariable's section lock. FDevState may be null; the snapshot
    // then holds only the UI state, and Restore leaves the device state alone.
    explicit TStatesSnapshot(TGlobalUIState* UIState)
        : FUIState(UIState), FDevState(UIState->DevState()), FModified(UIState->Modified()) {
        TVariable::TSectionLock lock("TStatesSnapshot");
        Take(FUIState, FUI);
        if (FDevState) {
            Take(FDevState, FDev);
        }
    }
    // Each round puts back the device state first and then the UI state. The loop stops after the
    // first round in which neither list had a value to put back, or after four rounds, and the UI
    // state's Modified flag is set back only after that.
    void Restore() {
        TVariable::TSectionLock lock("TStatesSnapshot.Restore");
        // A value put back may make a change handler work out another one again (a derived value
        // that was not what its sources give): put back again what changed, a few rounds at most.
        for (int round = 0; round < 4; ++round) {
            const bool devChanged = FDevState && Put(FDevState, FDev);
            if (!Put(FUIState, FUI) && !devChanged) {
                break;
            }
        }
        FUIState->SetModified(FModified);
    }

private:
    // One variable's raw bytes and its dirty mark, kept at the variable's position in its list.
    struct TValue {
        TRawData Raw;
        bool Dirty;
    };
    // Values are stored in the list's own order. Put matches them by index, so the list must keep
    // its variables in the same order between Take and Put.
    static void Take(const TVariableList* List, std::vector<TValue>& Values) {
        Values.reserve(List->Variables().size());
        for (TVariable* v : List->Variables()) {
            Values.push_back({v->RawData(), v->Dirty()});
        }
    }
    // Whether a value had to be put back.
    static bool Put(const TVariableList* List, const std::vector<TValue>& Values) {
        bool changed = false;
        const TVariables& variables = List->Variables();
        for (std::size_t i = 0; i < variables.size() && i < Values.size(); ++i) {
            TVariable* v = variables[i];
            if (v->RawData() != Values[i].Raw) {
                // Only values that differ are written, so change handlers run only for variables
                // the load actually changed; the return value tells Restore whether another round
                // is needed.
                v->SetRawData(Values[i].Raw, vcCopyData, true);
                changed = true;
            }
            // The dirty mark is put back even when the value was equal, because the reset and the
            // reads of the load may have changed it.
            v->SetDirty(Values[i].Dirty);
        }
        return changed;
    }

    TGlobalUIState* FUIState;
    TVariableList* FDevState;
    bool FModified;
    std::vector<TValue> FUI;
    std::vector<TValue> FDev;
};

// Module labels used in messages, indexed like KModuleVersionKeys: the same index names the same
// module in both arrays.
const char* const KModuleNames[4] = {"Tarvo", "DI", "OBD", "EMUL"};
// snDevInfo keys holding each module's version. PrepareOfflineDevInfo writes them, and
// LoadSettingsHeader compares them with SupportedModuleVersion and with the connected controller.
const char* const KModuleVersionKeys[4] = {"AppMainModuleVersion", "AppExt1ModuleVersion",
                                           "AppExt2ModuleVersion", "AppExt3ModuleVersion"};

}  // namespace

// Lists every section a full save writes, snDevInfo included; the map runs are added as ranges so
// they follow their enums.
TSectionNames SettingsFullSaveSections() {
    TSectionNames s{
        snDevInfo,          snTarvoDebugConfig, snTarvoConfig,      snTarvoPanel,       snTarvoBanks,
        snTarvoCalibration, snTarvoModel,       snTarvoModelIdle,   snTarvoMapPetrol,   snTarvoMapGas,
        snTarvoCorrPsys,    snTarvoCorrTgas,    snTarvoCorrRpm,     snTarvoCorrPcol,    snTarvoCorrTred,
        snTarvoCorrTeng,    snTarvoCorrPsysInt, snTarvoCorrUniver1, snTarvoCorrUniver2, snTarvoAdaptMosa,
        snTarvoDiagnostic,  snTarvoErrors,      snDIPredefined,     snDIConfig,         snDIEngineSelected,
        snDIEngineCustom,   snObdConfig,        snObdAdaptValues,   snObdAdaptRanges,   snEmulConfig,
        snEmulLinear1,      snEmulLinear2,      snEmulLinear6,      snEmulLinear7,      snEmulSlowOut,
        snEmulModulation,   snEmulEcw,          snEmulEzp,          snEmulEpp,          snEmulEcn,
        snEmulEzpRef,       snEmulEoc};
    s += RangeOf(snTarvoMapPetrol2000, snTarvoMapPetrol6000);
    s += RangeOf(snTarvoMapGas2000, snTarvoMapGas6000);
    s += RangeOf(snTarvoMapCorrs1, snTarvoMapCorrs12);
    s += RangeOf(snTarvoMapCorrsVal1, snTarvoMapCorrsVal12);
    return s;
}

// Gives the sections a load of the given kind resets and reads. snDevInfo is never among them,
// because LoadSettings adds or removes it according to whether the program is on-line.
TSectionNames SettingsLoadSections(TDataTransferOption Option) {
    switch (Option) {
        case dtoSettings: {
            TSectionNames s = SettingsFullSaveSections();
            s.Exclude(snDevInfo);
            return s;
        }
        case dtoConfig:
            return {snTarvoConfig, snTarvoPanel, snTarvoBanks};
        case dtoModel:
            return {snTarvoModel, snTarvoModelIdle};
        case dtoMaps:
            return TSectionNames{snTarvoMapPetrol, snTarvoMapGas} +
                   RangeOf(snTarvoMapPetrol2000, snTarvoMapPetrol6000) +
                   RangeOf(snTarvoMapGas2000, snTarvoMapGas6000);
        // The all-correction-maps load leaves out map 8; the default branch's range check still
        // reaches dtoCorrsMaps8 for loading that one map alone.
        case dtoCorrsMaps: {
            TSectionNames s;
            for (int n = 1; n <= 12; ++n) {
                if (n != 8) {
                    s += CorrsMap(n);
                }
            }
            return s;
        }
        case dtoConfigDI:
            return {snDIPredefined, snDIConfig, snDIEngineSelected, snDIEngineCustom};
        case dtoEngineManualDI:
            return {snDIEngineCustom};
        case dtoEmul:
            return {snEmulConfig,  snEmulLinear1,    snEmulLinear2, snEmulLinear6, snEmulLinear7,
                    snEmulSlowOut, snEmulModulation, snEmulEcw,     snEmulEzp,     snEmulEpp,
                    snEmulEcn,     snEmulEzpRef,     snEmulEoc};
        case dtoOBD:
            return {snObdConfig, snObdAdaptValues, snObdAdaptRanges};
        default:
            // dtoCorrsMaps1..dtoCorrsMaps12 map to maps 1..12 by offset, so these options must be
            // declared consecutively. Any other option gives an empty set.
            if (Option >= dtoCorrsMaps1 && Option <= dtoCorrsMaps12) {
                return CorrsMap(Option - dtoCorrsMaps1 + 1);
            }
            return {};
    }
}

// Four extensions: predefined or normal, each in an encrypted and a plain form.
QString SettingsFileExt(bool Encrypted, bool Predefined) {
    if (Predefined) {
        return Encrypted ? QStringLiteral("spc") : QStringLiteral("spf");
    }
    return Encrypted ? QStringLiteral("sdc") : QStringLiteral("sdf");
}

// The header section name; LoadSettingsHeader also accepts "Info" for a normal file whose header
// section is empty.
QString SettingsHeaderSection(bool Predefined) {
    return Predefined ? QStringLiteral("InformationsPred") : QStringLiteral("Informations");
}

// Asked only on-line, before loaded values are written to the controller. The default branch
// covers the single correction-map options.
QString SettingsLoadQuestion(TDataTransferOption Option) {
    switch (Option) {
        case dtoConfig:
            return Translate("Save configuration to device?");
        case dtoModel:
            return Translate("Save model to device?") + KCrLf +
                   Translate(
                       "Changing model invalidates GAS map, it will be cleared after writing settings.");
        case dtoMaps:
            return Translate("Save all petrol and gas maps to device?");
        case dtoCorrsMaps:
            return Translate("Save all correction maps to device?");
        case dtoConfigDI:
            return Translate("Save all direct injection settings to device?");
        case dtoEngineManualDI:
            return Translate("Save all configurable petrol injectors emulation settings to device?");
        case dtoEmul:
            return Translate("Save all input/output emulation settings to device?");
        case dtoOBD:
            return Translate("Save all OBD settings to device?");
        case dtoSettings:
            return Translate("Save settings to device?");
        default:
            return Translate("Save this correction map to device?");
    }
}

// Shown only off-line, after the values went into the program, where nothing is written to the
// controller.
QString SettingsLoadInformation(TDataTransferOption Option) {
    switch (Option) {
        case dtoConfig:
            return Translate("Configuration is loaded into Off-line mode and WILL NOT BE SAVED to device!");
        case dtoModel:
            return Translate("Model is loaded into Off-line mode and WILL NOT BE SAVED to device!");
        case dtoMaps:
            return Translate(
                "All petrol and gas maps are loaded into Off-line mode and WILL NOT BE SAVED to device!");
        case dtoCorrsMaps:
            return Translate(
                "All correction maps are loaded into Off-line mode and WILL NOT BE SAVED to device!");
        case dtoConfigDI:
            return Translate(
                "Direct injection settings are loaded into Off-line mode and WILL NOT BE SAVED to device!");
        case dtoEngineManualDI:
            return Translate(
                "Configurable petrol injectors emulation settings are loaded into Off-line mode and WILL NOT "
                "BE SAVED to device!");
        case dtoEmul:
            return Translate(
                "Input/output emulation settings are loaded into Off-line mode and WILL NOT BE SAVED to device!");
        case dtoOBD:
            return Translate("OBD settings are loaded into Off-line mode and WILL NOT BE SAVED to device!");
        case dtoSettings:
            return Translate("Settings are loaded into Off-line mode and WILL NOT BE SAVED to device!");
        default:
            return Translate(
                "This correction map is loaded into Off-line mode and WILL NOT BE SAVED to device!");
    }
}

TSettingsFile::TSettingsFile(TGlobalUIState* UIState, TOrvexLogic* Logic, TOrvexManager* Manager)
    : FUIState(UIState), FLogic(Logic), FManager(Manager) {}

// False without a manager. This is the on-line test used throughout the file: it decides whether
// values are read from or written to the controller, and whether snDevInfo is read from a file.
bool TSettingsFile::ApplicationMode() const {
    return FManager && FManager->IsApplicationModeActive();
}

// A missing variable gives an empty text, so header fields built from it come out empty instead of
// failing.
QString TSettingsFile::UIText(const QString& Name) {
    TVariable* v = FUIState->GetVariableByName(Name);
    return v ? v->Formatted() : QString();
}

// A missing variable reads as 0; the callers use this for counters and for the connected identity.
int TSettingsFile::UIInt(const QString& Name) {
    TVariable* v = FUIState->GetVariableByName(Name);
    return v ? v->IntValue() : 0;
}

// Silent suppresses the message, and nothing is shown when Common is not set; callers return their
// failure either way.
void TSettingsFile::Warning(const QString& Text, bool Silent) {
    if (!Silent && Common) {
        Common->WarningMessage(Text);
    }
}

// ------------------------------------------------------------------------------------------------
// User-level operations

namespace {

// Stops both timers and shows the hourglass for the time of an operation; restores exactly the
// timers it stopped and takes the hourglass away on every path out.
class TTimersStopped {
public:
    // StopTimers records in FMain and FThread which timers it stopped, and the destructor restores
    // just those. The hourglass is switched on after the timers stop.
    TTimersStopped(TOrvexController* Controller, const std::function<void(bool)>& Hourglass,
                   const QString& Caller)
        : FController(Controller), FHourglass(Hourglass), FCaller(Caller) {
        if (FController) {
            FController->StopTimers(FMain, FThread, FCaller);
        }
        if (FHourglass) {
            FHourglass(true);
        }
    }
    // The hourglass goes away first, then the timers come back. The object cannot be copied, so
    // the timers are restored once.
    ~TTimersStopped() {
        if (FHourglass) {
            FHourglass(false);
        }
        if (FController) {
            // After KeepThreadStopped, the polling thread's flag is passed as false, so the thread
            // stays stopped while the main timer still comes back as it was.
            FController->RestoreTimers(FMain, FKeepThreadStopped ? false : FThread, FCaller);
        }
    }
    TTimersStopped(const TTimersStopped&) = delete;
    TTimersStopped& operator=(const TTimersStopped&) = delete;
    void KeepThreadStopped() { FKeepThreadStopped = true; }

private:
    TOrvexController* FController;
    std::function<void(bool)> FHourglass;
    QString FCaller;
    bool FMain = false;
    bool FThread = false;
    bool FKeepThreadStopped = false;
};

}  // namespace

// Refuses with a beep unless an off-line action is authorized. Exceptions from the save are held
// until the timers are back and any deferred correction-map check has run, and are then rethrown.
bool TSettingsFile::PerformSaveSettingsFile(bool Encrypted, bool Predefined) {
    if (!FLogic || !FLogic->AuthorizedOfflineAction()) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("PerformSaveSettingsFile /1"), false);
        }
        return false;
    }
    // Off-line, the user is asked only when the app-info check is missing or reports no valid
    // data; without Common the save goes on without asking.
    if (!ApplicationMode() && !(FOnCheckAppInfoData && FOnCheckAppInfoData()) && Common &&
        !Common->YesNoQuestion(Translate("Saving settings in OFF-LINE mode.") + KCrLf + KCrLf +
                                   Translate("These settings does not come from the Gas ECU.") + KCrLf +
                                   KCrLf + Translate("Continue?"),
                               QString(), true, false)) {
        return false;
    }
    // On-line, the correction maps' repairs after the save are writes to the controller: they are
    // made once the polling thread runs again, so they leave as ordinary pending writes instead of
    // waiting, queued, in the window where the save has stopped it.
    FDeferCorrectionMapsCheck = ApplicationMode();
    FCorrectionMapsCheckDeferred = false;
    // Clears both deferral flags on every exit, including an exception rethrown below, so a later
    // direct call to SaveSettings runs the check at once.
    auto undefer = qScopeGuard([this] {
        FDeferCorrectionMapsCheck = false;
        FCorrectionMapsCheckDeferred = false;
    });
    bool saved = false;
    std::exception_ptr failure;
    {
        // Scoped to this block: the timers and the polling thread are running again before the
        // deferred correction-map check below runs.
        TTimersStopped stopped(FController, FOnHourglass, QStringLiteral("PerformSaveSettingsFile"));
        if (FController) {
            FController->DeviceSetSafeBaudRate(andReopenPort);
        }
        try {
            saved = FileSaveSettings(Encrypted, Predefined);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // SaveSettings sets the deferred flag when it skipped the check; it is cleared before the
    // callback, so the check runs once.
    if (FCorrectionMapsCheckDeferred && FOnCheckCorrectionMaps) {
        FCorrectionMapsCheckDeferred = false;
        FOnCheckCorrectionMaps();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return saved;
}

// Returns false when no file is chosen or the file cannot be written; any other exception from the
// on-line read or from building the content is passed to the caller.
bool TSettingsFile::FileSaveSettings(bool Encrypted, bool Predefined) {
    if (!FOnSelectSaveFile) {
        if (Common) {
            Common->WarningMessage(QStringLiteral("Missing FileSaveSettings implementation"));
        }
        return false;
    }
    const QString ext = SettingsFileExt(Encrypted, Predefined);
    QString fileName;
    // The dialog starts in the predefined folder or in the last settings folder; without a
    // configuration it starts with no path.
    if (FConfig) {
        fileName = (Predefined ? FConfig->PredefinedDir() : FConfig->ProgramDataDir());
    }
    if (!FOnSelectSaveFile(fileName, ext)) {
        return false;
    }
    // On-line, all parameters are read from the controller first, so the file holds what the
    // controller holds. The init-communication flag is set for the read and cleared whether or not
    // it throws.
    if (ApplicationMode() && FManager && FLogic) {
        FManager->SetInitCommunicationInProgress(true);
        try {
            FLogic->AllGetParametersDependingOnThreadOpts();
        } catch (...) {
            FManager->SetInitCommunicationInProgress(false);
            throw;
        }
        FManager->SetInitCommunicationInProgress(false);
    }
    if (FLogic) {
        FLogic->SetWritingSettingsToFile(true);
    }
    // Clears the writing-to-file flag on every exit, including an exception from SaveSettings that
    // is not an EIniFileException.
    struct TClear {
        TOrvexLogic* Logic;
        ~TClear() {
            if (Logic) {
                Logic->SetWritingSettingsToFile(false);
            }
        }
    } clear{FLogic};
    // Only a normal save remembers the folder and the full path. FileLoadSettings uses them as the
    // next starting folder and as the file proposed after an upgrade.
    if (!Predefined) {
        if (FConfig) {
            FConfig->SetProgramDataDir(QFileInfo(fileName).absolutePath() + QLatin1Char('/'));
        }
        FLastOpenSaveSettingsPath = QFileInfo(fileName).absoluteFilePath();
    }
    if (Common) {
        Common->VerifySaveFileName(fileName, ext);
    }
    try {
        // Only an EIniFileException is turned into a warning and false; other exceptions are
        // passed on to PerformSaveSettingsFile.
        SaveSettings(fileName, SettingsFullSaveSections(), Encrypted, Predefined);
    } catch (const EIniFileException& e) {
        // The file there is as it was; the settings are still only in the program.
        Warning(Translate("Could not save settings to file") + QStringLiteral(":") + KCrLf + fileName +
                    KCrLf + KCrLf + e.Message(),
                false);
        return false;
    }
    return true;
}

// Returns false when the load is refused or stopped, and true once values were taken, even if
// writing them to the controller failed afterwards.
bool TSettingsFile::PerformLoadSettingsFile(TDataTransferOption LoadOptions, bool RestoreAfterUpgrade,
                                            bool Encrypted, bool Silent, bool Predefined) {
    // When the controller's last-chance step returns false, the load stops before anything is
    // read. A restore after an upgrade skips that step.
    if (!RestoreAfterUpgrade && FController &&
        !FController->LastChanceForSavingOfflineSettings(lcaConnecting)) {
        return false;
    }
    // While a predefined set is active, only a full settings load is allowed.
    if (FLogic && FLogic->IsPredefinedSettingsActive() && LoadOptions != dtoSettings) {
        if (Common) {
            Common->WarningMessage(
                Translate("..Cannot load settings file partially when predefined settings are active."));
        }
        return false;
    }
    // A restore after an upgrade skips the authorization check; every other load needs it.
    if (!RestoreAfterUpgrade && (!FLogic || !FLogic->AuthorizedOfflineAction())) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("PerformLoadSettingsFile"), false);
        }
        return false;
    }
    // The reading flag is set in FileLoadSettings; this guard clears it on every exit. It is
    // declared before stopped, so it is cleared after the timers are restored.
    struct TClear {
        TOrvexLogic* Logic;
        ~TClear() {
            if (Logic) {
                Logic->SetReadingSettingsFromFile(false);
            }
        }
    } clear{FLogic};
    TTimersStopped stopped(FController, FOnHourglass, QStringLiteral("PerformLoadSettingsFile"));
    if (FController) {
        FController->DeviceSetSafeBaudRate(andReopenPort);
    }
    bool written = false;
    if (!FileLoadSettings(LoadOptions, written, RestoreAfterUpgrade, Encrypted, Silent, Predefined)) {
        return false;
    }
    // Nothing was written: this is an off-line load, or the user accepted but the values stayed in
    // the program. It counts as success, and the link is left as it is.
    if (!written) {
        return true;
    }
    // After writing, the program connects to the controller again while still in application mode,
    // so the controller's state is read back.
    if (ApplicationMode()) {
        if (FController) {
            FController->ConnectToGasEcuFromMainThread(QString());
        }
        return true;
    }
    // Values were written but application mode is no longer active: the program reports it, keeps
    // the polling thread stopped once the timers come back and marks the controller off-line.
    if (Common) {
        Common->ErrorMessage(Translate("Could not write all settings. Switching to OFF-LINE mode.") + KCrLf +
                             KCrLf + Translate("Try to reconnect and load settings again"));
    }
    stopped.KeepThreadStopped();
    if (FController) {
        FController->MarkGasEcuOffline(true, false, false);
    }
    return true;
}

// Picks the file and hands it to LoadSettings with one option. WasWrittingToDevice is false unless
// LoadSettings wrote values to the controller.
bool TSettingsFile::FileLoadSettings(TDataTransferOption LoadOptions, bool& WasWrittingToDevice,
                                     bool RestoreAfterUpgrade, bool Encrypted, bool Silent, bool Predefined) {
    WasWrittingToDevice = false;
    // The folder of the last file opened or saved becomes the starting folder before the dialog
    // opens.
    if (FConfig && !FLastOpenSaveSettingsPath.isEmpty()) {
        FConfig->SetProgramDataDir(QFileInfo(FLastOpenSaveSettingsPath).absolutePath() + QLatin1Char('/'));
    }
    const QString ext = SettingsFileExt(Encrypted, Predefined);
    QString fileName;
    if (FConfig) {
        fileName = Predefined ? FConfig->PredefinedDir() : FConfig->ProgramDataDir();
    }
    // After an upgrade, the last file's name is proposed in the current folder instead of its old
    // full path.
    if (RestoreAfterUpgrade && !FLastOpenSaveSettingsPath.isEmpty()) {
        fileName = QDir(fileName).filePath(QFileInfo(FLastOpenSaveSettingsPath).fileName());
    }
    // Silent skips only the dialog and reuses the name chosen by the last dialog; the questions of
    // the load itself are still asked.
    if (!Silent) {
        if (!FOnSelectLoadFile) {
            if (Common) {
                Common->WarningMessage(QStringLiteral("Missing FileLoadSettings implementation"));
            }
            return false;
        }
        if (!FOnSelectLoadFile(fileName, ext)) {
            return false;
        }
        FOpenDialogFileName = fileName;
    } else if (FOpenDialogFileName.isEmpty()) {
        return false;  // nothing named to load
    } else {
        fileName = FOpenDialogFileName;
    }
    // Set only once a file is named; the caller's guard clears it.
    if (FLogic) {
        FLogic->SetReadingSettingsFromFile(true);
    }
    // Only a load the user picked in the dialog moves the remembered folder and path; silent and
    // predefined loads leave them.
    if (!Silent && !Predefined) {
        if (FConfig) {
            FConfig->SetProgramDataDir(QFileInfo(fileName).absolutePath() + QLatin1Char('/'));
        }
        FLastOpenSaveSettingsPath = QFileInfo(fileName).absoluteFilePath();
    }
    // No custom question is passed, so the standard one for LoadOptions is asked; SilentMode is
    // false here.
    const bool loaded =
        LoadSettings(fileName, SettingsLoadSections(LoadOptions), {LoadOptions}, WasWrittingToDevice,
                     QString(), RestoreAfterUpgrade, false, Encrypted, Predefined);
    // Only a successful load records the file's name.
    if (loaded) {
        FLastLoadedSettingsFile = fileName;
    }
    return loaded;
}

// ------------------------------------------------------------------------------------------------
// Saving

TSettingsFileHeader TSettingsFile::DefaultHeader() {
    // The date is in the system locale's format, so it is meant for people; the reader only checks
    // that it is not empty.
    TSettingsFileHeader h;
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    h.SaveDate = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(now.time(), QLocale::LongFormat);
    // Without a manager or a device module, the device-dependent fields stay empty, and the header
    // is still written.
    auto* device = FManager
                       ? dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")))
                       : nullptr;
    const QString internalName = Common ? Common->GetVerInternalName() : QString();
    h.Device = Format(QStringLiteral("%s %s"), {Common ? Common->GetVerFileDescription() : QString(),
                                                device ? device->GetConnectedDeviceInfoString() : QString()});
    h.Version = device ? device->GetFullSN(false) : QString();
    h.CompileDate = UIText(QStringLiteral("AppDateCompilation"));
    h.CompileTime = UIText(QStringLiteral("AppTimeCompilation"));
    h.Product = Common ? Common->GetVerProductName() : QString();
    // Version and internal name are joined by one blank, which SplitSoftVersion splits again when
    // the file is read.
    h.SoftVersion =
        Format(QStringLiteral("%s %s"), {Common ? Common->GetVerFileVersion() : QString(), internalName});
    // The program line and the firmware lines of the link's mode.
    TProductInfoArray info;
    // Fills the product lines according to whether the link is in bootloader or application mode.
    TOrvexController::PrepareProductInfo(info, device, FManager && FManager->IsBootloaderModeActive(),
                                         ApplicationMode());
    h.VersionSoftware = info[piSoftVer].Text;
    h.FirmwareAppVer = info[piFirmAppVer].Text;
    h.FirmwareBootVer = info[piFirmBootVer].Text;
    h.FirmwareInfo = info[piFirmInfo].Text;
    h.FirmwareInfoExtd = info[piFirmInfoExtd].Text;
    return h;
}

// The callback decides when set. Otherwise the answer is never true on-line, and off-line it is
// true when the app info is missing or invalid.
bool TSettingsFile::ShouldPrepareOfflineData() {
    if (FOnShouldPrepareOfflineData) {
        return FOnShouldPrepareOfflineData();
    }
    if (ApplicationMode()) {
        return false;
    }
    if (FOnCheckAppInfoData) {
        return !FOnCheckAppInfoData();
    }
    auto* device = FManager
                       ? dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")))
                       : nullptr;
    // No device module means there is no need to prepare off-line data.
    return device && !device->CheckAppInfoData();
}

// Writes the identity variables (type, target, application kind, module versions and product) that
// a file saved off-line carries in snDevInfo. SaveSettings puts back the standard snDevInfo values
// after the save.
void TSettingsFile::PrepareOfflineDevInfo() {
    if (FOnPrepareOfflineDevInfo) {
        FOnPrepareOfflineDevInfo();
        return;
    }
    // The view mode comes from the callback, then from the configuration, and otherwise from this
    // default.
    int viewMode = AT_MPI_M48_std;
    if (FOnGetViewMode) {
        viewMode = FOnGetViewMode();
    } else if (FConfig && FConfig->Settings()) {
        viewMode = FConfig->Settings()->ViewMode();
    }
    // Type, target and application kind by view mode; a mode outside the table counts as the
    // standard multi-point controller, so the file always carries an identity the reader accepts.
    int type = 3, target = 1, kind = 2;
    switch (viewMode) {
        case AT_DI_M48_std:
            type = 2;
            target = 1;
            kind = 1;
            break;
        case AT_MPI_S24_std:
            target = 2;
            kind = 3;
            break;
        case AT_MPI_M32_eco:
            target = 3;
            kind = 4;
            break;
        case AT_MPI_M32M32_basic:
            target = 4;
            kind = 5;
            break;
        case AT_MPI_M32M32_obd:
            target = 4;
            kind = 6;
            break;
        case AT_MPI_M32M32_expert:
            target = 4;
            kind = 7;
            break;
        case AT_DIESEL_M48_std:
            type = 5;
            target = 1;
            kind = 8;
            break;
        default:
            break;
    }
    // Variables that are not found are passed over without note.
    auto set = [this](const char* Name, int Value) {
        if (TVariable* v = FUIState->GetVariableByName(QString::fromLatin1(Name))) {
            v->SetIntValue(Value);
        }
    };
    set("AppType", type);
    set("AppTarget", target);
    set("TesterApplicationType", kind);
    // Every module version key gets the same value, so a file saved off-line names no module as
    // newer than another.
    for (const char* key : KModuleVersionKeys) {
        set(key, 7);
    }
    set("TesterProductName", 2);
}

// The off-line identity must be in place before the header and the snDevInfo section are written,
// which is why this step comes first.
void TSettingsFile::SaveSettingsHeader(TCryptableIniFile& SettingsFile, bool Predefined) {
    if (ShouldPrepareOfflineData()) {
        PrepareOfflineDevInfo();
    }
    // The callback's header takes the place of the default one when set.
    const TSettingsFileHeader h = FOnPrepareHeader ? FOnPrepareHeader() : DefaultHeader();
    const QString section = SettingsHeaderSection(Predefined);
    // Each key is paired with a pointer into h, which lives until the loop ends; the order of this
    // table is the order of the keys in the file.
    const std::pair<const char*, const QString*> keys[] = {
        {"SaveDate", &h.SaveDate},
        {"Device", &h.Device},
        {"Version", &h.Version},
        {"CompileDate", &h.CompileDate},
        {"CompileTime", &h.CompileTime},
        {"Product", &h.Product},
        {"SoftVersion", &h.SoftVersion},
        {"VersionSoftware", &h.VersionSoftware},
        {"FirmwareAppVer", &h.FirmwareAppVer},
        {"FirmwareBootVer", &h.FirmwareBootVer},
        {"FirmwareInfo", &h.FirmwareInfo},
        {"FirmwareInfoExtd", &h.FirmwareInfoExtd},
    };
    for (const auto& [key, value] : keys) {
        SettingsFile.WriteString(section, QString::fromLatin1(key), *value);
    }
}

// Only persistable variables of the listed sections, in the UI state's order. A variable whose
// section text names no known section is never saved.
std::vector<TVariable*> TSettingsFile::SavedVariables(const TSectionNames& Sections) const {
    std::vector<TVariable*> saved;
    // Variables come section by section: the section's name is looked up once per run.
    QString lastText;
    TSectionName lastSection = snUnknown;
    for (TVariable* v : FUIState->Variables()) {
        if (!v->Persistable()) {
            continue;
        }
        // The section name is looked up only when the text changes; sections A, A, B cost two
        // lookups.
        if (v->Section() != lastText) {
            lastText = v->Section();
            lastSection = SectionNameFromText(lastText);
        }
        if (lastSection != snUnknown && Sections.Contains(lastSection)) {
            saved.push_back(v);
        }
    }
    return saved;
}

// Values are written in their text form, and raw-data double variables get their computed value in
// a second pass.
void TSettingsFile::WriteVariableSections(TCryptableIniFile& Ini, const TSectionNames& SaveSections) {
    std::vector<TVariable*> calced;
    for (TVariable* v : SavedVariables(SaveSections)) {
        // A text that begins or ends with blanks, or is in quotes itself, comes back whole.
        Ini.WriteString(v->Section(), v->Name(), TCryptableIniFile::QuotedValue(v->GetValueAsString()));
        if (dynamic_cast<TFileRawDataDoubleVariable*>(v)) {
            calced.push_back(v);
        }
    }
    const TFormatSettings standard = TCommon::GetStandardFormatSettings();
    // The computed value is written in the standard format with '.' as the decimal mark and three
    // decimals, so 12.5 becomes "12.500". The reader never takes it back as a value.
    for (TVariable* v : calced) {
        Ini.WriteString(v->Section(), v->Name() + KCalced,
                        FloatToStrF(v->DoubleValue(), ffFixed, 8, 3, standard));
    }
}

// Writes read-only information: error counters, OBD counters and trouble codes. These lines are
// for people reading the file; the loader resets the matching variables instead of reading them
// back.
void TSettingsFile::WriteInformationalSections(TCryptableIniFile& Ini) {
    std::vector<bool> presence;
    if (FOnGetActualErrorsPresence) {
        presence = FOnGetActualErrorsPresence();
    }
    // Codes run from 1 to 39, while the variable names count from 0. Code 1 reads
    // "EepromError_0_..." and is written as "Error_1".
    for (int code = 1; code <= 39; ++code) {
        const QString prefix = QStringLiteral("EepromError_%1_").arg(code - 1);
        const int count = UIInt(prefix + QStringLiteral("OccursCount"));
        // Only errors that occurred at least once are written.
        if (count <= 0) {
            continue;
        }
        const std::size_t bit = static_cast<std::size_t>(code - 1);
        // The presence list may be shorter or empty; a code beyond its end counts as not present.
        const int present = bit < presence.size() && presence[bit] ? 1 : 0;
        Ini.WriteString(QStringLiteral("TarvoCustomErrors"), QStringLiteral("Error_") + QString::number(code),
                        Format(QStringLiteral(" cnt [%d], last [%d], overflow [%d], present [%d], desc: %s"),
                               {count, UIInt(prefix + QStringLiteral("TimeOfLastOccur")),
                                UIInt(prefix + QStringLiteral("TimeOfLastOccurOverflow")), present,
                                FOnGetErrorName ? FOnGetErrorName(code) : EepromErrorDescription(code)}));
    }
    // Each counter is written only when the variable exists in this UI state.
    for (const char* name : {"OBDAutoClearErrorsCountERR", "OBDAutoClearErrorsCountOK",
                             "OBDAutoClearErrorsIgnWithoutCodesCount"}) {
        const QString key = QString::fromLatin1(name);
        if (FUIState->GetVariableByName(key)) {
            Ini.WriteString(QStringLiteral("OBDaceCustomVars_Counters"), key, QString::number(UIInt(key)));
        }
    }
    // Writes each table row that exists as its decoded trouble code followed by its counter in
    // brackets; rows run from 1 to Count.
    auto table = [&](const QString& Section, const char* Codes, const char* Counters, int Count) {
        for (int i = 1; i <= Count; ++i) {
            const QString key = QString::fromLatin1(Codes).arg(i);
            if (!FUIState->GetVariableByName(key)) {
                continue;
            }
            Ini.WriteString(Section, key,
                            Format(QStringLiteral("%s [%d]"), {TCommon::DecodeOBDTroubleCodes(UIInt(key)),
                                                               UIInt(QString::fromLatin1(Counters).arg(i))}));
        }
    };
    table(QStringLiteral("OBDaceCustomVars_UserTable"), "OBDACEUserTable%1", "OBDACEcntUserTable%1", 20);
    table(QStringLiteral("OBDaceCustomVars_SaveTable"), "OBDACEsaveTable%1", "OBDACEcntSaveTable%1", 10);
    // Seven recorded and seven pending trouble codes, indexed from 0, each written only when its
    // variable exists.
    for (int i = 0; i < 7; ++i) {
        for (const auto& [section, prefix] :
             {std::pair{"OBDcustomTroubleCodes", "OBDRecordedError_"},
              std::pair{"OBDcustomPendingTroubleCodes", "OBDPendingError_"}}) {
            const QString key = QString::fromLatin1(prefix) + QString::number(i);
            if (FUIState->GetVariableByName(key)) {
                Ini.WriteString(QString::fromLatin1(section), key,
                                TCommon::DecodeOBDTroubleCodes(UIInt(key)));
            }
        }
    }
}

// SaveSections is taken by value, so adding snDevInfo below leaves the caller's set alone.
void TSettingsFile::SaveSettings(const QString& FileName, TSectionNames SaveSections, bool Encrypted,
                                 bool Predefined) {
    // A normal save of direct-injection settings while a predefined set is active marks the set as
    // modified by the user.
    if (!Predefined && FManager && FLogic && FManager->GetDirectInjection() &&
        FLogic->IsPredefinedSettingsActive()) {
        FLogic->SetPredefinedSettingsuserMod();
        // The controller learns at once that its set was changed.
        auto* di = dynamic_cast<TModuleDI*>(FManager->GetModuleByName(QStringLiteral("DI")));
        if (ApplicationMode() && di) {
            di->FReadWriteDoAction_PredefinedSettingsId->Write();
        }
    }
    // The content is built in memory and replaces the file only once it is whole; the file there
    // is never read (the user may write it and not read it).
    TCryptableIniFile ini(QString(), false);
    ini.Rename(FileName, false);
    std::exception_ptr failure;
    try {
        SaveSettingsHeader(ini, Predefined);
        // Every save holds the device identity, whatever sections were asked for.
        SaveSections.Include(snDevInfo);
        WriteVariableSections(ini, SaveSections);
        WriteInformationalSections(ini);
    } catch (...) {
        failure = std::current_exception();
    }
    // PerformSaveSettingsFile asks for the check to be deferred on-line and runs it itself once
    // the timers are back.
    if (FDeferCorrectionMapsCheck) {
        FCorrectionMapsCheckDeferred = true;
    } else if (FOnCheckCorrectionMaps) {
        FOnCheckCorrectionMaps();
    }
    // Asks ShouldPrepareOfflineData again and puts back the standard snDevInfo values replaced by
    // PrepareOfflineDevInfo in SaveSettingsHeader.
    if (ShouldPrepareOfflineData()) {
        SetStandardSettings({snDevInfo});
    }
    // A failed build is rethrown before UpdateFile, so the file on disk is left untouched.
    if (failure) {
        std::rethrow_exception(failure);
    }
    ini.UpdateFile(Encrypted);
}

// ------------------------------------------------------------------------------------------------
// Loading

bool TSettingsFile::LoadSettingsHeader(TCryptableIniFile& SettingsFile, bool& FileFromNewerSoft,
                                       bool Predefined, bool Silent) {
    // Returns false on a format error or a refused identity, with a warning unless Silent, or when
    // the user answers No. FileFromNewerSoft is set only when the newer-program check ran and
    // matched.
    FileFromNewerSoft = false;
    QString header = SettingsHeaderSection(Predefined);
    // A normal file whose header section is empty is read from "Info"; a predefined file has no
    // fallback.
    if (!Predefined && SettingsFile.ReadSection(header).isEmpty()) {
        header = QStringLiteral("Info");
    }
    const QString missing = Translate("Missing some parameters");
    // Both keys must hold a non-empty text; their values are not checked further.
    if (SettingsFile.ReadString(header, QStringLiteral("SaveDate"), QString()).isEmpty() ||
        SettingsFile.ReadString(header, QStringLiteral("VersionSoftware"), QString()).isEmpty()) {
        Warning(InvalidFormat(missing + QStringLiteral(" [SaveDate, VersionSoftware]")), Silent);
        return false;
    }
    const QString devInfo = SectionNameToText(snDevInfo);
    // Present tells whether the key exists, because an absent key would otherwise read the same as
    // a value that converts to a number.
    auto devInt = [&](const QString& Key, bool& Present) {
        Present = SettingsFile.ValueExists(devInfo, Key);
        return TCommon::StringToInt(SettingsFile.ReadString(devInfo, Key, QString()));
    };
    bool present = false;
    const int appType = devInt(QStringLiteral("AppType"), present);
    if (!present) {
        Warning(InvalidFormat(missing + QStringLiteral(" [AppType]")), Silent);
        return false;
    }
    const QString unsupported = Translate("File contains settings for unsupported device");
    // Only types 2 and 3 are read. Type 2 takes target 1 only, and type 3 takes targets 1 to 4;
    // for example, type 3 with target 5 is refused with "[Target: 5]".
    if (appType != 2 && appType != 3) {
        Warning(InvalidFormat(unsupported + Format(QStringLiteral(" [Type: %d]"), {appType})), Silent);
        return false;
    }
    const int appTarget = devInt(QStringLiteral("AppTarget"), present);
    if (!present) {
        Warning(InvalidFormat(missing + QStringLiteral(" [AppTarget]")), Silent);
        return false;
    }
    if ((appType == 2 && appTarget != 1) || (appType == 3 && (appTarget < 1 || appTarget > 4))) {
        Warning(InvalidFormat(unsupported + Format(QStringLiteral(" [Target: %d]"), {appTarget})), Silent);
        return false;
    }

    // A silent caller, or one without Common, gets a Yes to every question, so questions never
    // stop a silent load.
    auto ask = [&](const QString& Text, bool DefaultYes, bool WarningIcon) {
        if (Silent || !Common) {
            return true;
        }
        return Common->YesNoQuestion(Text, QString(), DefaultYes, WarningIcon);
    };

    // A version that is not an integer counts as 0 and is never reported as newer. Versions above
    // SupportedModuleVersion are listed, one line each.
    int fileVersions[4] = {0, 0, 0, 0};
    QString lines;
    for (int i = 0; i < 4; ++i) {
        std::int32_t v = 0;
        const bool isInt = TCommon::TryStringToInt(
            SettingsFile.ReadString(devInfo, QString::fromLatin1(KModuleVersionKeys[i]), QString()), v);
        fileVersions[i] = isInt ? v : 0;
        if (isInt && v > SupportedModuleVersion) {
            lines += Format(QStringLiteral("%s: [%d], %s: [%d]"),
                            {QString::fromLatin1(KModuleNames[i]), v, Translate("Supported version"),
                             SupportedModuleVersion}) +
                     KCrLf;
        }
    }
    bool result = true;
    // chopped(2) removes the last line break. A No leaves result false, and the checks below then
    // neither set anything nor ask.
    if (!lines.isEmpty()) {
        result = ask(
            NewerVersionQuestion(Translate("* Selected file contains settings for newer version of device") +
                                     QStringLiteral(":") + KCrLf + KCrLf + lines.chopped(2),
                                 Translate("Please update your PC SOFTWARE first and try again.")),
            false, true);
    }

    QString fileVersion, fileInternal;
    SplitSoftVersion(SettingsFile.ReadString(header, QStringLiteral("SoftVersion"), QString()), fileVersion,
                     fileInternal);
    const QString ownVersion = Common ? Common->GetVerFileVersion() : QString();
    const QString ownInternal = Common ? Common->GetVerInternalName() : QString();
    // The file counts as newer when its version is greater than this program's, or when its
    // internal name sorts after this program's by case-sensitive text order.
    if (result && (TCommon::SoftwareVersionCompare(fileVersion, ownVersion) == GreaterThanValue ||
                   QString::compare(fileInternal, ownInternal, Qt::CaseSensitive) > 0)) {
        FileFromNewerSoft = true;
        // A silent load is marked as coming from a newer program without being asked, so
        // ReadSection then reports empty sections.
        if (!Silent) {
            result = ask(NewerVersionQuestion(
                             Format(QStringLiteral("%s [%s %s]"),
                                    {Translate("* Selected file contains settings saved in newer program:"),
                                     QuoteLine(fileVersion), QuoteLine(fileInternal)}),
                             Translate("Please update your PC SOFTWARE first and try again.")),
                         false, true);
        }
    }

    // Only on-line is the file's identity compared with the connected controller's, which is read
    // from the UI state.
    if (result && ApplicationMode()) {
        const int ownType = UIInt(QStringLiteral("AppType"));
        const int ownTarget = UIInt(QStringLiteral("AppTarget"));
        if (appType != ownType || appTarget != ownTarget) {
            const QString fileDesign =
                (TModuleCommon::GetTesterProductNameStringInt(
                     devInt(QStringLiteral("TesterProductName"), present), false) +
                 QLatin1Char(' ') +
                 TModuleCommon::GetDevAppDesignatorInt(appType, appTarget,
                                                       devInt(QStringLiteral("TesterProductName"), present)) +
                 QLatin1Char(' ') +
                 TModuleCommon::GetTesterApplicationTypeStringInt(
                     devInt(QStringLiteral("TesterApplicationType"), present),
                     devInt(QStringLiteral("TesterProductName"), present), false))
                    .trimmed();
            const QString text = Translate("* Selected file contains settings for different device.") +
                                 KCrLf + KCrLf + Translate("Connected device") + QStringLiteral(": ") +
                                 (FOnGetAppDesignInfo ? FOnGetAppDesignInfo() : QString()) + KCrLf +
                                 Translate("Settings file") + QStringLiteral(": ") + fileDesign;
            // A different identity is only asked about when both are type 3 and the connected
            // target is 3 or 4; any other difference is refused outright, even for a silent
            // caller, whose warning is just not shown.
            if (appType == 3 && ownType == 3 && (ownTarget == 3 || ownTarget == 4)) {
                result = ask(Format(QStringLiteral("%s\r\n\r\n%s\r\n\r\n%s"),
                                    {text, Translate("It may contain incompatible settings."),
                                     Translate("Do you wish to continue?")}),
                             true, false);
            } else {
                Warning(text + KCrLf + KCrLf + Translate("File will not be loaded"), Silent);
                return false;
            }
        }
        if (result) {
            QString own;
            // Each module version in the file is compared with the connected controller's own.
            // Versions read as 0 never count as newer.
            for (int i = 0; i < 4; ++i) {
                const int connected = UIInt(QString::fromLatin1(KModuleVersionKeys[i]));
                if (fileVersions[i] > connected) {
                    own += Format(QStringLiteral("%s: [%d], %s: [%d]"),
                                  {QString::fromLatin1(KModuleNames[i]), fileVersions[i],
                                   Translate("Connected device"), connected}) +
                           KCrLf;
                }
            }
            if (!own.isEmpty()) {
                result = ask(NewerVersionQuestion(
                                 Translate("* Selected file contains settings for newer version of device") +
                                     QStringLiteral(":") + KCrLf + KCrLf + own.chopped(2),
                                 Translate("Please update your GAS ECU FIRMWARE first and try again.")),
                             false, true);
            }
        }
    }
    return result;
}

// Returns true when the file holds no predefined set, or when the user accepts it.
bool TSettingsFile::LoadPredefinedSettingsInfo(TCryptableIniFile& SettingsFile,
                                               const TDataTransferOptions& DataOptions, bool Silent) {
    const QString diagnostic = SectionNameToText(snTarvoDiagnostic);
    auto readInt = [&](const QString& Section, const char* Key) {
        return static_cast<int>(SettingsFile.ReadInteger(Section, QString::fromLatin1(Key), 0));
    };
    // A zero word means the file holds no predefined set, so there is nothing to check.
    const int word = readInt(SectionNameToText(snDIPredefined), "PredefinedSettings");
    if (word == 0) {
        return true;
    }
    QString carInfo = TStringVariable::ValueStringToText(
        SettingsFile.ReadString(diagnostic, QStringLiteral("CarInfo"), QString()));
    // Shown no longer than the variable holds it.
    const TVariable* carVariable = FUIState->GetVariableByName(QStringLiteral("CarInfo"));
    // Truncated to the variable's data length, or to 80 characters when that variable does not
    // exist; fewer than three characters remaining counts as missing car information.
    carInfo.truncate(carVariable ? carVariable->DataLength() : 80);
    if (carInfo.size() < 3) {
        Warning(Translate("Invalid settings file. Missing car informations."), Silent);
        return false;
    }
    // The options must be exactly the full settings load; a set of any other options is refused.
    if (DataOptions != TDataTransferOptions{dtoSettings}) {
        // Shown also to a silent caller: a set is never loaded in parts.
        Warning(Translate("..Cannot load file containg predefined settings partially."), false);
        return false;
    }
    QString text =
        Translate("This settigns file contains predefined settings") + QStringLiteral(": ") + KCrLf +
        TOrvexLogic::FormatPredefinedSettingsInfo(word, carInfo, readInt(diagnostic, "ConfigEnginePower"),
                                                  readInt(diagnostic, "ConfigEngineCubicCapacity"),
                                                  readInt(diagnostic, "ConfigYearOfProduction")) +
        KCrLf + KCrLf + Translate("It will not be possible to edit some parameters");
    // When bit 0x8000 is set, the set is marked as modified by the user: a silent caller refuses
    // it, and otherwise the user decides. The default answer is Yes.
    if (word & 0x8000) {
        text += KCrLf + KCrLf + Translate("These settings have been modified by user.") + KCrLf + KCrLf +
                Translate("Continue?");
        if (Silent) {
            return false;
        }
        // Without Common, the modified set is accepted without a question.
        return !Common || Common->YesNoQuestion(text, QString(), true, false);
    }
    if (!Silent && Common) {
        Common->InformationMessage(text);
    }
    return true;
}

// Reads each "key=value" line of one section into the variable of that name. Values that could not
// be taken go to Invalid, corrections made by the controller's validation to Corrected, and
// unknown _Calced keys to Unrecognized.
void TSettingsFile::ReadSection(TCryptableIniFile& Ini, TSectionName Section, bool FileFromNewerSoft,
                                QStringList& Corrected, QStringList& Invalid, QStringList& Unrecognized) {
    const QString text = SectionNameToText(Section);
    const QStringList lines = Ini.ReadSectionValues(text);
    // Only for a file from a newer program is an empty or absent section worth noting.
    if (FileFromNewerSoft && lines.isEmpty()) {
        Unrecognized << Format(QStringLiteral("[%s] - %s"), {text, Translate("empty or unknown section")});
    }
    const bool appMode = ApplicationMode();
    for (const QString& line : lines) {
        // A line without '=' is taken whole as the key, with an empty value.
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        TVariable* v = FUIState->GetVariableByName(key);
        // Only a persistable variable of the section being read takes a value from it.
        if (v && (!v->Persistable() || v->Section() != text)) {
            v = nullptr;
        }
        if (v) {
            // A value the variable cannot hold is named with the values it can: the user decides
            // whether the load goes on, and the loaded values are thrown away if it does not.
            // Any failure counts: a converter may raise anything (a rounding range error, say);
            // so does a number the variable would silently take as 0 (1e20 for an integer).
            QString reason;
            try {
                // Checking the text first keeps SetValueFromString from taking text that is not a
                // number, which could be read as 0.
                if (!IsNumberTextFor(v, value)) {
                    reason = Translate("not a number");  // or, with a range, out of it
                } else {
                    v->SetValueFromString(value);
                }
            } catch (const std::exception& e) {
                reason = ExceptionText(e);
            } catch (...) {
                reason = Translate("not a number");
            }
            if (!reason.isEmpty()) {
                // Only the beginning of a value is quoted: a file may hold megabytes in one.
                qCWarning(lcUi) << "settings value not taken:" << key << QuoteLine(value)
                                << QuoteLine(reason, 200);
                // For a kind with a known range, the named range replaces the conversion's
                // message; the log line above still holds the original reason.
                const QString range = ValueRangeOf(v, value);
                if (!range.isEmpty()) {
                    reason = Translate("valid range") + QStringLiteral(": ") + range;
                }
                Invalid << Format(QStringLiteral("[%s] %s = %s (%s)"),
                                  {text, key, QuoteLine(value), QuoteLine(reason, 200)});
                continue;
            }
            // Off-line there is no connected firmware to validate against, so a value taken is
            // final.
            if (!appMode) {
                continue;
            }
            // A bool variable's masked views are validated too, since a value written to the flag
            // word changes them as well.
            std::vector<TVariable*> checked{v};
            if (auto* flags = dynamic_cast<TBoolVariable*>(v)) {
                for (TBoolVariable* view : flags->MaskedVariables()) {
                    checked.push_back(view);
                }
            }
            for (TVariable* c : checked) {
                QString oldValue, newValue, availableFrom;
                // A validator that returns true has changed the value and fills the old value, the
                // new value and the version from which the old value is available for the
                // Corrected entry.
                if (c->OnValidateValue() && c->OnValidateValue()(c, oldValue, newValue, availableFrom)) {
                    Corrected << Format(QStringLiteral("[%s] %s: [%s] --> [%s]"),
                                        {availableFrom, c->VarDesc(), oldValue, newValue});
                }
            }
        } else if (key.contains(KCalced)) {
            // The base name is the text before the first "_Calced"; "Foo_Calced" checks for "Foo".
            const QString base = key.left(key.indexOf(KCalced));
            TVariable* named = FUIState->GetVariableByName(base);
            if (!named || named->Section() != text) {
                Unrecognized << QuoteLine(key);
            }
        }
    }
}

// The logic's own reset is used when set. Otherwise each listed section is reset to its default
// values through the UI state, section by section in enum order.
void TSettingsFile::SetStandardSettings(const TSectionNames& Sections) {
    if (FLogic) {
        FLogic->SetStandardSettings(Sections, false);
        return;
    }
    for (int i = 0; i < TSectionNames::Size; ++i) {
        if (Sections.Contains(static_cast<TSectionName>(i))) {
            FUIState->ResetDefaultValues(SectionNameToText(static_cast<TSectionName>(i)));
        }
    }
}

// Off-line loads set the informational error bytes and OBD counters to 0, since a settings file
// never gives their values back.
void TSettingsFile::ZeroOfflineInformational() {
    auto zero = [this](const QString& Name) {
        if (TVariable* v = FUIState->GetVariableByName(Name)) {
            v->SetIntValue(0);
        }
    };
    // Indexes 0 to 38 match the 39 error codes that WriteInformationalSections writes.
    for (int i = 0; i < 39; ++i) {
        zero(QStringLiteral("EepromError_%1_ErrorByte1").arg(i));
    }
    for (int i = 1; i <= 20; ++i) {
        zero(QStringLiteral("OBDACEcntUserTable%1").arg(i));
    }
    for (int i = 1; i <= 10; ++i) {
        zero(QStringLiteral("OBDACEsaveTable%1").arg(i));
        zero(QStringLiteral("OBDACEcntSaveTable%1").arg(i));
    }
    zero(QStringLiteral("OBDAutoClearErrorsCountERR"));
    zero(QStringLiteral("OBDAutoClearErrorsCountOK"));
    zero(QStringLiteral("OBDAutoClearErrorsIgnWithoutCodesCount"));
}

// Called only on-line, after all sections are read. It shows one entry alone and more as a list of
// at most ten.
void TSettingsFile::ShowCorrected(const QStringList& Corrected) {
    if (Corrected.isEmpty() || !Common) {
        return;
    }
    QString text = Format(QStringLiteral("%s [%s]"),
                          {Translate("Found values unsupported by this gas ECU firmware"),
                           FOnGetConnectedFirmwareVersion ? FOnGetConnectedFirmwareVersion() : QString()}) +
                   KCrLf + KCrLf;
    if (Corrected.size() == 1) {
        text += Translate("Corrected setting:") + KCrLf + Corrected.first();
    } else {
        text += Translate("Corrected settings:") + ListEntries(Corrected);
    }
    Common->WarningMessage(text);
}

// The default answer is Yes, because the invalid values are dropped and the standard values stay
// in their place; without Common the load goes on.
bool TSettingsFile::AskInvalid(const QStringList& Invalid) {
    QString text;
    if (Invalid.size() == 1) {
        text = Translate("Invalid value found:") + QLatin1Char(' ') + Invalid.first();
    } else {
        text = Translate("Invalid values found:") + KCrLf + ListEntries(Invalid);
    }
    text += KCrLf + KCrLf + Translate("These values will not be loaded.") + KCrLf + KCrLf +
            Translate("Continue?");
    return !Common || Common->YesNoQuestion(text, QString(), true, true);
}

// True only when both versions are known and compare as equal; the internal name plays no part
// here. The "Info" header fallback is not read.
bool TSettingsFile::FromOwnVersion(const TCryptableIniFile& Ini, bool Predefined) const {
    QString version, internal;
    SplitSoftVersion(
        Ini.ReadString(SettingsHeaderSection(Predefined), QStringLiteral("SoftVersion"), QString()), version,
        internal);
    const QString own = Common ? Common->GetVerFileVersion() : QString();
    return !version.isEmpty() && !own.isEmpty() &&
           TCommon::SoftwareVersionCompare(version, own) == EqualsValue;
}

// Finds what a file of this program's own version should hold but does not: sections and keys the
// writer writes that are absent, and keys naming no saved variable of their section.
QStringList TSettingsFile::OwnVersionDamage(const TCryptableIniFile& Ini,
                                            const TSectionNames& Sections) const {
    // What the writer writes of Sections: each section's keys, the sections in the writer's order
    // (a section's variables need not stand together).
    std::vector<std::pair<QString, QStringList>> written;
    QHash<QString, std::size_t> at;
    // Variables are grouped by section in the order each section is first met, with the hash
    // giving each group's index. Variables A.x, B.y and A.z give [A: x, z] and [B: y].
    for (TVariable* v : SavedVariables(Sections)) {
        auto it = at.find(v->Section());
        if (it == at.end()) {
            it = at.insert(v->Section(), written.size());
            written.emplace_back(v->Section(), QStringList());
        }
        written[*it].second << v->Name();
    }
    QStringList missingSections;
    int missing = 0;
    int foreign = 0;
    QString firstMissing, firstForeign;
    for (const auto& [section, names] : written) {
        const QString head = QLatin1Char('[') + section + QStringLiteral("] ");
        // An absent section is listed once, and its keys are not counted as missing as well.
        if (!Ini.SectionExists(section)) {
            missingSections << head.trimmed();
            continue;
        }
        // Keys as the reader takes them: exactly as the variables are named.
        const QStringList keys = Ini.ReadSection(section);
        const QSet<QString> present(keys.cbegin(), keys.cend());
        const QSet<QString> known(names.cbegin(), names.cend());
        for (const QString& name : names) {
            // Each missing key is counted, but only the first is named.
            if (!present.contains(name) && missing++ == 0) {
                firstMissing = head + name;
            }
        }
        for (const QString& key : keys) {
            // A computed-value key counts as known when its base is a saved variable of this
            // section.
            const bool calced = key.endsWith(KCalced) && known.contains(key.chopped(KCalced.size()));
            if (!known.contains(key) && !calced && foreign++ == 0) {
                firstForeign = head + QuoteLine(key);
            }
        }
    }
    QStringList reasons;
    if (!missingSections.isEmpty()) {
        reasons << Format(Translate("Sections missing that a file of this version holds: %s"),
                          {SomeEntries(missingSections)});
    }
    if (missing > 0) {
        reasons << Format(Translate("Settings missing that a file of this version holds: %d, the first %s"),
                          {missing, firstMissing});
    }
    if (foreign > 0) {
        reasons << Format(Translate("Keys that name no setting of their section: %d, the first %s"),
                          {foreign, firstForeign});
    }
    return reasons;
}

// Returns the user's answer to loading a damaged file; the default answer is No. Without Common
// the load goes on.
bool TSettingsFile::AskDamaged(const QStringList& Damage, const TCryptableIniFile& Ini,
                               const TSectionNames& ReadSections) {
    // What the load would take: the values of the file's sections that a variable takes, and the
    // last of those sections in the file's order (where a cut file stops).
    int values = 0;
    QStringList sections;
    for (int i = 0; i < TSectionNames::Size; ++i) {
        const auto section = static_cast<TSectionName>(i);
        if (!ReadSections.Contains(section)) {
            continue;
        }
        const QString text = SectionNameToText(section);
        int taken = 0;
        // Counts only keys a variable would take: persistable and of this section, the same test
        // ReadSection uses.
        for (const QString& key : Ini.ReadSection(text)) {
            TVariable* v = FUIState->GetVariableByName(key);
            taken += v && v->Persistable() && v->Section() == text ? 1 : 0;
        }
        if (taken > 0) {
            values += taken;
            sections << text;
        }
    }
    QString last;
    // The last matching section in the file's own order is named, compared without case, since a
    // cut file loses what follows it.
    for (const QString& name : Ini.ReadSections()) {
        if (sections.contains(name, Qt::CaseInsensitive)) {
            last = name;
        }
    }
    const QString read = sections.isEmpty()
                             ? Translate("Read: no values.")
                             : Format(Translate("Read: %d values in %d sections, the last one [%s]."),
                                      {values, static_cast<int>(sections.size()), last});
    const QString text = Translate("Damaged settings file") + QStringLiteral(":") + KCrLf + KCrLf +
                         QStringLiteral(" * ") + Damage.join(KCrLf + QStringLiteral(" * ")) + KCrLf + KCrLf +
                         read + KCrLf + KCrLf +
                         Translate("Settings the file does not hold get their standard values.") + KCrLf +
                         KCrLf + Translate("Continue?");
    return !Common || Common->YesNoQuestion(text, QString(), false, true);
}

// The default answer is Yes; without Common the load goes on.
bool TSettingsFile::AskUnrecognized(const QStringList& Unrecognized) {
    QString text;
    if (Unrecognized.size() == 1) {
        text =
            Translate("Unrecognized or obsolete parameter found:") + QLatin1Char(' ') + Unrecognized.first();
    } else {
        text = Translate("Unrecognized or obsolete parameters found:") + KCrLf + ListEntries(Unrecognized);
    }
    text += KCrLf + KCrLf + Translate("Continue?");
    return !Common || Common->YesNoQuestion(text, QString(), true, true);
}

// Returns true only when values were taken over. Any other ending leaves the program's values as
// they were before the load and shows an error only when no question or earlier warning explained
// it.
bool TSettingsFile::LoadSettings(const QString& FileName, TSectionNames LoadSections,
                                 const TDataTransferOptions& DataOptions, bool& WasWrittingToDevice,
                                 const QString& QuestionAfterLoad, bool RestoreAfterUpgrade, bool SilentMode,
                                 bool Encrypted, bool Predefined) {
    WasWrittingToDevice = false;
    // Change sending is switched off while values are reset and read, and the guard restores its
    // earlier state on every exit.
    const bool sendChanges = FLogic && FLogic->SendUIStateChange();
    if (FLogic) {
        FLogic->SetSendUIStateChange(false);
    }
    struct TRestore {
        TOrvexLogic* Logic;
        bool Send;
        ~TRestore() {
            if (Logic) {
                Logic->SetSendUIStateChange(Send);
            }
        }
    } restore{FLogic, sendChanges};

    std::unique_ptr<TCryptableIniFile> file;
    try {
        // Constructing the file reads it whole; an EIniFileException here means nothing was read.
        file = std::make_unique<TCryptableIniFile>(FileName, Encrypted);
    } catch (const EIniFileException& e) {
        // Nothing was read, so nothing in the program changed.
        Warning(Translate("Error while reading settings file.") + KCrLf + KCrLf + e.Message(), false);
        return false;
    }
    TCryptableIniFile& ini = *file;
    bool fromNewer = false;
    // Header questions are always asked here, as SilentMode is not passed on. The predefined check
    // gets Predefined as its silent flag, so for a predefined file its message is not shown and a
    // set modified by the user is refused.
    const bool headerOk = LoadSettingsHeader(ini, fromNewer, Predefined, false) &&
                          LoadPredefinedSettingsInfo(ini, DataOptions, Predefined);
    const bool appMode = ApplicationMode();
    // On-line the connected controller's identity stays; OFF-LINE the program takes the file's.
    TSectionNames readSections = LoadSections;
    if (appMode) {
        readSections.Exclude(snDevInfo);
    } else {
        readSections.Include(snDevInfo);
    }
    bool loaded = false;
    QStringList unrecognized;
    QStringList damage;
    // Damage is only looked for in a file whose header passed.
    if (headerOk) {
        damage = SettingsFileDamage(ini);
        // A file of this program's version holds what its writer writes, and nothing else (a newer
        // program's sections are asked about below, an older one's may lack some by design).
        if (!fromNewer && FromOwnVersion(ini, Predefined)) {
            damage += OwnVersionDamage(ini, readSections);
        }
        // The cut line is dropped only after SettingsFileDamage and OwnVersionDamage have seen the
        // file whole.
        if (ini.LastLineCut()) {
            // A line cut by the file's end is never read: its value may be cut too.
            QStringList lines = ini.GetStrings();
            lines.removeLast();
            ini.SetStrings(lines);
        }
    }
    // A damaged file is named before anything of it is taken over.
    if (!damage.isEmpty() && !AskDamaged(damage, ini, readSections)) {
        unrecognized << Translate("Cancel");  // the user stopped it: no error follows
    } else if (headerOk) {
        // A load that does not go through (a No to any question below, a failed check) leaves the
        // program's values as they were.
        TStatesSnapshot before(FUIState);
        // The application type is kept, because reading snDevInfo off-line may change it and
        // Restore alone does not put it back.
        const TApplicationType typeBefore = FManager ? FManager->GetSoftwareApplicationType() : AT_PRODUCTION;
        // Loaded sections and all session sections start from their standard values, so settings
        // the file lacks do not keep earlier values. snDevInfo is left as it is.
        TSectionNames reset = LoadSections;
        reset.Exclude(snDevInfo);
        reset += TSectionNames{snTarvoSession, snDISession, snObdSession, snEmulSession};
        SetStandardSettings(reset);
        if (!appMode) {
            ZeroOfflineInformational();
        }
        QStringList corrected;
        QStringList invalid;
        // Sections are read in enum order. The GUI is updated at snDevInfo's place in that order,
        // even when snDevInfo is not read, so later sections are read with the identity already in
        // place.
        for (int i = 0; i < TSectionNames::Size; ++i) {
            const auto section = static_cast<TSectionName>(i);
            if (readSections.Contains(section)) {
                ReadSection(ini, section, fromNewer, corrected, invalid, unrecognized);
            }
            if (section == snDevInfo && FOnUpdateGUIToGasEcuInfo) {
                FOnUpdateGUIToGasEcuInfo();
            }
        }
        if (appMode) {
            ShowCorrected(corrected);
        }
        // A No here adds the Cancel marker, so AskUnrecognized is skipped and no error message
        // follows.
        bool goOn = invalid.isEmpty() || AskInvalid(invalid);
        if (!goOn) {
            unrecognized << Translate("Cancel");  // the user stopped it: no error follows
        }
        goOn = goOn && (unrecognized.isEmpty() || AskUnrecognized(unrecognized));
        if (goOn && FOnCheckLoadedVariables) {
            goOn = FOnCheckLoadedVariables(DataOptions, fromNewer);
        }
        if (goOn) {
            if (FOnUpdateUIAfterLoadSettings) {
                FOnUpdateUIAfterLoadSettings();
            }
            // The lowest option in DataOptions chooses the question and the information text; an
            // empty set counts as a full settings load.
            TDataTransferOption option = dtoSettings;
            for (int i = 0; i < TDataTransferOptions::Size; ++i) {
                if (DataOptions.Contains(static_cast<TDataTransferOption>(i))) {
                    option = static_cast<TDataTransferOption>(i);
                    break;
                }
            }
            bool accepted = true;
            // Off-line nothing is written to the controller: the device state takes the values,
            // and the user is told so.
            if (!appMode) {
                FUIState->CopyToDevState({vcopyWriteOnly});
                if (FOnUpdateGUIToGasEcuInfo) {
                    FOnUpdateGUIToGasEcuInfo();
                }
                if (Common) {
                    Common->InformationMessage(SettingsLoadInformation(option));
                }
            } else {
                // Silent loads, restores after an upgrade and a missing Common write without
                // asking.
                if (SilentMode || RestoreAfterUpgrade || !Common) {
                    accepted = true;
                } else {
                    const QString question =
                        QuestionAfterLoad.isEmpty() ? SettingsLoadQuestion(option) : QuestionAfterLoad;
                    accepted = Common->YesNoQuestion(question, QString(), true, false);
                }
                WasWrittingToDevice = accepted;
            }
            // A No on-line adds the Cancel marker, and the load is undone below.
            if (accepted) {
                if (FLogic) {
                    // The UI state is marked unmodified before being copied to the device state,
                    // so the loaded values do not count as the user's changes.
                    FLogic->SetUIStateModified(false);
                }
                FUIState->CopyToDevState({vcopyWriteOnly});
                if (WasWrittingToDevice) {
                    WriteParametersAfterLoadSettings(DataOptions);
                }
                if (FLogic) {
                    FLogic->ForceRefreshUI();
                }
                if (FOnActiveViewsUpdateView) {
                    FOnActiveViewsUpdateView();
                }
                loaded = true;
            } else {
                unrecognized << Translate("Cancel");
            }
        }
        // Every path that took no values comes here: a No to a question, a failed check or a
        // refused write.
        if (!loaded) {
            // The interface as it was for the program's controller (OFF-LINE the file's identity
            // took its place), then the values: adapting may change some.
            if (FManager && FManager->GetSoftwareApplicationType() != typeBefore) {
                FManager->SetSoftwareApplicationType(typeBefore);
                if (FController) {
                    FController->UpdateGUIToSoftwareApplicationType();
                }
            }
            before.Restore();
        }
    }
    // Also reached when the header failed, where the program's values were never touched; the maps
    // and views are refreshed from whatever values the program now holds.
    if (!loaded) {
        if (FOnUpdateLocalMaps) {
            FOnUpdateLocalMaps();
        }
        if (FOnActiveViewsUpdateView) {
            FOnActiveViewsUpdateView();
        }
        // A failed header was already reported, and a Cancel marker or unrecognized entries mean
        // the user decided, so the generic error appears only in the remaining cases.
        if (headerOk && unrecognized.isEmpty() && Common) {
            Common->WarningMessage(Translate("Error while reading settings file."));
        }
    }
    return loaded;
}

// Writes the loaded values to the controller with the manager's writing flag set; the guard clears
// it on every exit, including an exception from the writes.
void TSettingsFile::WriteParametersAfterLoadSettings(const TDataTransferOptions& DataOptions) {
    if (FManager) {
        FManager->SetWritingSettingsToDevice(true);
    }
    struct TClear {
        TOrvexManager* Manager;
        ~TClear() {
            if (Manager) {
                Manager->SetWritingSettingsToDevice(false);
            }
        }
    } clear{FManager};
    if (FLogic) {
        // Modules are put in their neutral state before the parameters for DataOptions are
        // written.
        FLogic->AllSetNeutralModuleState();
        FLogic->AllWriteParameters(DataOptions);
    }
    if (FOnSleep) {
        FOnSleep(50);
    }
    // Clearing errors is tried at most twice, and is followed by a pause only when it was sent.
    if (FOnClearAllErrors) {
        bool sent = FOnClearAllErrors();
        if (!sent) {
            sent = FOnClearAllErrors();
        }
        if (sent && FOnSleep) {
            FOnSleep(50);
        }
    }
}
