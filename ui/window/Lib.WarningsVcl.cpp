/*
 * Gives each software warning of the base class its user-facing behaviour: the constructor binds
 * warning list entries, by position, to handlers that build a translated message or Yes/No
 * question and, on acceptance, open the matching configuration page or window through a named
 * action. Some questions add a third button whose callback applies recommended settings, and two
 * member flags carry what such a callback did back to the handler after the dialog returns.
 * Warnings that record repeated occurrences show their first and last occurrence, then clear their
 * present state and zero the module's local counter under the variable section lock. A debug popup
 * lists every warning by caption so each one can be triggered by hand.
 */
#include "Lib.WarningsVcl.h"

#include "AdvMenus.h"
#include "App.Custom.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.Presets.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <QCursor>
#include <QLocale>

namespace {

// C ends a line and B leaves a blank line between paragraphs; the message texts below are
// assembled from translated pieces joined by these two separators.
const QString C = QStringLiteral("\r\n");
const QString B = QStringLiteral("\r\n\r\n");

// Message ids are the English source texts, so the text passed here is also what shows when no
// translation exists.
QString T(const char* MsgId) {
    return ::Translate(MsgId);
}

// Reads under the variable section lock; a null variable counts as off instead of being
// dereferenced.
bool On(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable && Variable->IntValue() != 0;
}

// A null variable reads as 0, which the callers then print or compare like any other value.
int IntOf(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable ? Variable->IntValue() : 0;
}

// The names of the error actions, by TEepromErrorAction.
QString ErrorActionName(int Action) {
    // Any value other than the three listed actions falls to "Unknown", so a new action value
    // shows that label until a case is added here.
    switch (Action) {
        case ERR_ACTION_NONE:
            return T("Do not signal");
        case ERR_ACTION_SWITCH_TO_PETROL:
            return T("Switch to petrol");
        case ERR_ACTION_SWITCH_TO_PETROL_WITH_AUTORETURN:
            return T("Switch to petrol with auto-return");
        default:
            return T("Unknown");
    }
}

// Inner double quotes in Text are not escaped; the result is for display only.
QString Quoted(const QString& Text) {
    return QStringLiteral("\"") + Text + QStringLiteral("\"");
}

}  // namespace

// The debug popup is created here and owned by this object; the destructor deletes it.
TWarningsVcl::TWarningsVcl(TOrvexManager* AManager, TOrvexControllerVcl* AController, QObject* AOwner)
    : TWarnings(AManager, AController, AOwner), FControllerVcl(AController), FDebugPopup(new TAdvPopupMenu) {
    FDebugPopup->setObjectName(QStringLiteral("WarningsDebugPopup"));
    // Entry i of WarningList() gets handler i, so this order must match the base class's warning
    // order exactly and the list must hold at least 34 entries; inserting a warning there means
    // inserting its handler at the same position here.
    const std::array<bool (TWarningsVcl::*)(), 34> handlers = {
        &TWarningsVcl::ShowOneBankAssigned,
        &TWarningsVcl::ShowTwoBanksAssigned,
        &TWarningsVcl::ShowStandardOnTwoBanks,
        &TWarningsVcl::ShowBanksNotEqual,
        &TWarningsVcl::ShowWrongOBDController,
        &TWarningsVcl::ShowTwoAdaptations,
        &TWarningsVcl::ShowDISmallPetrolTime,
        &TWarningsVcl::ShowDIPressureSensTooHigh,
        &TWarningsVcl::ShowDIPressureSensTooLow,
        &TWarningsVcl::ShowPsysCorrNotZero,
        &TWarningsVcl::ShowStandardOnHemi,
        &TWarningsVcl::ShowIncorrectGasTab,
        &TWarningsVcl::ShowIncorrectPairsTab,
        &TWarningsVcl::ShowInvalidGasAngleDelay,
        &TWarningsVcl::ShowInvalidGasAngleOffsetMap,
        &TWarningsVcl::ShowRefAngleOffsetNotMatchGasTab,
        &TWarningsVcl::ShowUnsupportedIgnitionSequence,
        &TWarningsVcl::ShowIncorrectIgnitionSequence,
        &TWarningsVcl::ShowSuspiciousBankAssignment,
        &TWarningsVcl::ShowTengPidOrAllowDisabled,
        &TWarningsVcl::ShowOBDDisconnected,
        &TWarningsVcl::ShowInvalid12Vign,
        &TWarningsVcl::ShowObdRailPressPidOrAllowDisabled,
        &TWarningsVcl::ShowAnalogInput1HigherThanOutput,
        &TWarningsVcl::ShowEzpInputDiffersFromNominal,
        &TWarningsVcl::ShowIgnitionSeqNotDetected,
        &TWarningsVcl::ShowErrorsActions,
        &TWarningsVcl::ShowSuggestedAutoRetDisabled,
        &TWarningsVcl::ShowSoftwareUpdateAvailable,
        &TWarningsVcl::ShowWrongMapCorrsSettings,
        &TWarningsVcl::ShowFirmwareUpdateAvailable,
        &TWarningsVcl::ShowNoEzpCorrection,
        &TWarningsVcl::ShowEzpCorrectionButNoEzp,
        &TWarningsVcl::ShowManyObdControllers,
    };
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        // The lambda keeps the member-function pointer by value, so each warning calls its own
        // handler on this object and passes the handler's bool back as the show result.
        WarningList()[i]->FOnShowWarning = [this, handler = handlers[i]] { return (this->*handler)(); };
    }
    // The web updater's flag comes with the web updater; the automatic check is this action.
    FOnAutoCheckForUpdatesChecked = [this] {
        // The action is looked up by name on every call; if it does not exist the automatic check
        // counts as off.
        TAction* check = FControllerVcl->Action("ActTwoStWebUpdAutoCheckForUpdates");
        return check && check->isChecked();
    };
}

TWarningsVcl::~TWarningsVcl() {
    delete FDebugPopup;
}

// The menu is cleared and rebuilt on each call so it follows the current warning list; item i
// carries tag i and runs the warning's Execute rather than calling the handler directly.
void TWarningsVcl::DebugPopup() {
    FDebugPopup->clear();
    for (std::size_t i = 0; i < WarningList().size(); ++i) {
        TSoftwareWarning* warning = WarningList()[i].get();
        TCommonUi::CreateMenuItem(FDebugPopup, warning->FCaption, static_cast<int>(i),
                                  [warning] { warning->Execute(); });
    }
    FDebugPopup->popup(QCursor::pos());
}

// --- helpers

bool TWarningsVcl::Ask(const QString& Text) {
    // True only when the user answers Yes; handlers return this as their result.
    return Common->YesNoQuestion(Text);
}

// The extra button is recognised by ID 100; OnExtra is captured by reference, so the callback must
// run before this function returns. The value returned is the Yes/No answer, which callers use
// separately from whatever the extra button did.
bool TWarningsVcl::AskCustom(const QString& Text, const char* Button, const std::function<void()>& OnExtra) {
    return Common->YesNoCustomQuestion(Text, QString(), T(Button), [&OnExtra](QObject*, int ButtonID) {
        if (ButtonID == 100) {
            OnExtra();
        }
    });
}

// In this file the deferred form is used for separate windows (banks, OBD configuration, error
// actions, update tray), while Run is used for switching pages.
void TWarningsVcl::OpenLater(const char* ActionName) {
    TCommonUi::InvokeLaterOrBeep(FControllerVcl->MainForm(), FControllerVcl->Action(ActionName));
}

void TWarningsVcl::Run(const char* ActionName) {
    TCommonUi::ExecuteActionOrBeep(FControllerVcl->Action(ActionName), this);
}

// Only the time of the timestamp is shown, the date is dropped. Every 't' is removed from the
// locale format and the rest trimmed, so for example "h:mm:ss AP t" becomes "h:mm:ss AP".
QString TWarningsVcl::OccuranceTime(const TWarningValueTimeInfo& Info) {
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Delphi's long time format has no time zone.
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(Info.ValueTimeStamp.time(), format.trimmed());
}

// Detected is a message id and is translated here. Layout: the detected line, a blank line, "This
// Gas ECU uses: STANDARD strategy." and "This car requires: ...", a blank line, then the question.
QString TWarningsVcl::StandardStrategyText(const char* Detected) const {
    return T(Detected) + B +
           Format(QStringLiteral("%s: %s."), {T("This Gas ECU uses"), T("STANDARD strategy")}) + C +
           Format(QStringLiteral("%s: %s."), {T("This car requires"), T("2-BANKS/HEMI/ECO strategy")}) + B +
           T("Open Auto-Setup page?");
}

// --- the handlers

bool TWarningsVcl::ShowOneBankAssigned() {
    // Returns the user's answer; the banks window opens only on Yes.
    const bool yes = Ask(T("OBD detected 2 banks, but only one has assigned injectors.") + B +
                         T("Open banks config window?"));
    if (yes) {
        OpenLater("ActDlgConfigBanks");
    }
    return yes;
}

bool TWarningsVcl::ShowTwoBanksAssigned() {
    const bool yes = Ask(T("OBD detected 1 bank, but injectors are assigned to bank 1 and bank 2.") + B +
                         T("Open banks config window?"));
    if (yes) {
        OpenLater("ActDlgConfigBanks");
    }
    return yes;
}

// The extra button selects a predefined gas table for the configured cylinder count and ignition
// sequence; the three trailing flags here are false, true, false, whereas the HEMI variant passes
// false, false, true.
bool TWarningsVcl::ShowStandardOnTwoBanks() {
    const bool yes = AskCustom(StandardStrategyText("OBD detected 2 banks."), "Correct values", [this] {
        TUIStateTarvo* tarvo = Tarvo()->UIState();
        DI()->SelectPredefinedGasTabForCylsAndSeq(IntOf(tarvo->FConfigCylindersCount),
                                                  tarvo->FConfigIgnitionSequence, false, true, false);
    });
    if (yes) {
        Run("ActAutoSetupDirect");
    }
    return yes;
}

bool TWarningsVcl::ShowBanksNotEqual() {
    const bool yes =
        Ask(T("Banks not equally assigned - this should not happen.") + B + T("Open banks config window?"));
    if (yes) {
        OpenLater("ActDlgConfigBanks");
    }
    return yes;
}

bool TWarningsVcl::ShowWrongOBDController() {
    // The message text comes entirely from the controller class; both flags are passed as true.
    const bool yes = Ask(TOrvexController::GetOBDUnavailableTrimsMessage(true, true));
    if (yes) {
        OpenLater("ActOBDConfig");
    }
    return yes;
}

// Information only: no question and no navigation, and the handler reports true regardless of what
// the user does.
bool TWarningsVcl::ShowTwoAdaptations() {
    Common->WarningMessage(T("Detected") + QStringLiteral(": ") + C + QStringLiteral("  ") +
                           Quoted(T("MOSA - Map On-board System Adaptation")) + QStringLiteral(", ") + C +
                           QStringLiteral("  ") + Quoted(T("OSA - OBD System Adaptation")) +
                           QStringLiteral(".") + C + T("These features should not be enabled together.") + B +
                           T("Disable one of them immediately."));
    return true;
}

// Unlike the pressure-sensor handlers, this one re-evaluates presence after clearing, so an
// ongoing event is not lost.
bool TWarningsVcl::ShowDISmallPetrolTime() {
    TMultiOccuranceWarning* w = FWarnDISmallPetrolTime;
    const auto line = [](const char* Which, const TWarningValueTimeInfo& Info) {
        // Value is the petrol time in ms, Value2 and Value3 are printed as whole cylinder and
        // injector numbers, e.g. "First: 0.12 [ms] (cyl:3, Inj:3) - 10:15:02   ...".
        return Format(QStringLiteral("%s: %.2f [%s] (%s:%.0f, %s:%.0f) - %s   %s"),
                      {T(Which), Info.Value, T("ms"), T("cyl"), Info.Value2, T("Inj"), Info.Value3,
                       OccuranceTime(Info), Info.FormatOccuranceParameters()});
    };
    // The threshold 0.16 ms appears only in the header text; the detection itself happens in the
    // DI module.
    Common->WarningMessage(Format(QStringLiteral("%s (<%.2f [%s]):"),
                                  {T("Detected suspiciously small petrol time"), 0.16, T("ms")}) +
                           B + line("First", w->FFirst) + C + line("Last", w->FLast) + C +
                           w->DisplayOccuranceCount() + B + Common->CheckPetrolInjWiresConnectionsString());
    w->ClearPresent();
    {
        // The inner braces release the lock before the presence re-check below calls into the
        // modules.
        TVariable::TSectionLock lock;
        DI()->UIState()->FDILocalSuspPetrolTimeCounter->SetIntValue(0);
    }
    // An event still running counts again at once.
    w->SetPresent(Manager()->GetDirectInjection() &&
                  DI()->CheckSuspiciousPetrolTime(Tarvo()->SystemStateSleep()) &&
                  Manager()->IsApplicationModeActive());
    return true;
}

namespace {

// Shared by the pressure-sensor and EZP handlers; e.g. "First: 4.55 [V] - 10:15:02   " followed by
// the occurrence parameters.
QString VoltageLine(const char* Which, const TWarningValueTimeInfo& Info) {
    return Format(
        QStringLiteral("%s: %.2f [%s] - %s   %s"),
        {T(Which), Info.Value, T("V"), TWarningsVcl::OccuranceTime(Info), Info.FormatOccuranceParameters()});
}

}  // namespace

// The 4.49 V limit is only printed. Presence is cleared without a re-check, and the lock is held
// from the counter reset until return.
bool TWarningsVcl::ShowDIPressureSensTooHigh() {
    TMultiOccuranceWarning* w = FWarnDIPressureSensTooHigh;
    Common->WarningMessage(
        Format(QStringLiteral("%s (>%.2f [%s]):"),
               {T("Detected suspiciously HIGH values of high fuel pressure sensor"), 4.49, T("V")}) +
        B + VoltageLine("First", w->FFirst) + C + VoltageLine("Last", w->FLast) + C +
        w->DisplayOccuranceCount() + B + Common->CheckInOut1WiresConnectionsString() + C +
        Common->CheckInOutEmulParametersString(true));
    w->ClearPresent();
    TVariable::TSectionLock lock;
    Emul()->UIState()->FLocalWarnInput1TooHighCounter->SetIntValue(0);
    return true;
}

// Same as the HIGH case with the 0.6 V lower limit and the too-low counter.
bool TWarningsVcl::ShowDIPressureSensTooLow() {
    TMultiOccuranceWarning* w = FWarnDIPressureSensTooLow;
    Common->WarningMessage(
        Format(QStringLiteral("%s (<%.2f [%s]):"),
               {T("Detected suspiciously LOW values of high fuel pressure sensor"), 0.6, T("V")}) +
        B + VoltageLine("First", w->FFirst) + C + VoltageLine("Last", w->FLast) + C +
        w->DisplayOccuranceCount() + B + Common->CheckInOut1WiresConnectionsString() + C +
        Common->CheckInOutEmulParametersString(true));
    w->ClearPresent();
    TVariable::TSectionLock lock;
    Emul()->UIState()->FLocalWarnInput1TooLowCounter->SetIntValue(0);
    return true;
}

// Plain question; Yes opens the gas pressure correction page.
bool TWarningsVcl::ShowPsysCorrNotZero() {
    const bool yes = Ask(T("Gas pressure correction for working pressure should be 0.") + B +
                         T("Open gas pressure correction page?"));
    if (yes) {
        OpenLater("ActLinearCorrPsys");
    }
    return yes;
}

// Same dialog as the two-banks case, only the detected line and the gas-table flags differ.
bool TWarningsVcl::ShowStandardOnHemi() {
    const bool yes = AskCustom(StandardStrategyText("Option HEMI/ECO enabled."), "Correct values", [this] {
        TUIStateTarvo* tarvo = Tarvo()->UIState();
        DI()->SelectPredefinedGasTabForCylsAndSeq(IntOf(tarvo->FConfigCylindersCount),
                                                  tarvo->FConfigIgnitionSequence, false, false, true);
    });
    if (yes) {
        Run("ActAutoSetupDirect");
    }
    return yes;
}

// Shows cylinder count, ignition sequence and the current gas injector order side by side so the
// mismatch is visible.
bool TWarningsVcl::ShowIncorrectGasTab() {
    bool error = false;
    const QString sequence = Tarvo()->GetIgnitionSequenceString(error);
    const bool yes = Ask(
        T("Selected gas injectors triggering order does not match number of cylinders or ignition sequence.") +
        B +
        Format(QStringLiteral("%s: %d"),
               {T("Number of cylinders"), IntOf(Tarvo()->UIState()->FConfigCylindersCount)}) +
        C + Format(QStringLiteral("%s: %s"), {T("Ignition sequence"), sequence}) + C +
        Format(QStringLiteral("%s: %s"), {T("Gas injectors triggering"), DI()->GetGasTabString()}) + B +
        T("Open Auto-Setup page?"));
    if (yes) {
        Run("ActAutoSetupDirect");
    }
    return yes;
}

// Only in DI debug mode is the user offered the configuration page; otherwise an error asks for a
// factory reset and the handler returns false.
bool TWarningsVcl::ShowIncorrectPairsTab() {
    const QString problem = T("Selected patrol injectors pairing does not match number of cylinders.");
    if (DI()->Debug()) {
        const bool yes = Ask(problem + B + T("Open direct injection configuration page?"));
        if (yes) {
            Run("ActDIStrategies");
        }
        return yes;
    }
    Common->WarningMessage(problem + B + Common->UnexpectedError() + C +
                           T("It is required to reset factory settings."));
    return false;
}

namespace {

// The stated maximum is the current reference delay FDIRefDelay read at display time.
QString AngleMaximumLine(TModuleDI* DI) {
    return Format(QStringLiteral("%s: [%d]"),
                  {T("The maximum value of the gas angle offset can not be greater than"),
                   IntOf(DI->UIState()->FDIRefDelay)});
}

}  // namespace

// The extra button sets every angle delay to the reference delay, which also removes any
// decreasing steps.
bool TWarningsVcl::ShowInvalidGasAngleDelay() {
    const bool yes = AskCustom(T("Incorrect settings were detected in the gas angle offset mechanism.") + B +
                                   AngleMaximumLine(DI()) + C + T("Angle values can not be decreasing.") + B +
                                   T("Open direct injection configuration page?"),
                               "Correct values", [this] { DI()->SetAllAngleDelaysToRefDelay(); });
    if (yes) {
        Run("ActDIAngle");
    }
    return yes;
}

// The extra button resets the corrections of map index 7; the Yes path then opens shortcut 8, the
// same index-plus-one mapping used in ShowWrongMapCorrsSettings.
bool TWarningsVcl::ShowInvalidGasAngleOffsetMap() {
    const bool yes = AskCustom(T("Incorrect settings were detected in the gas angle offset mechanism.") + B +
                                   AngleMaximumLine(DI()) + B + T("Open gas angle offset page?"),
                               "Correct values", [this] {
                                   TVariable::TSectionLock lock;
                                   Tarvo()->UIState()->FMapCorrs[7]->ResetCorrValues();
                               });
    if (yes) {
        Run("ActCorrsMap");
        Run("ActCorrsMapShC8");
    }
    return yes;
}

// The valid offset is queried twice, once for the text and once in the button, so the button
// writes the value current when it is clicked.
bool TWarningsVcl::ShowRefAngleOffsetNotMatchGasTab() {
    const bool yes =
        AskCustom(T("Found invalid value of") + QStringLiteral(": ") + Quoted(T("Max. allowed angle")) + B +
                      Format(QStringLiteral("%s: [%d]"), {T("Value should be"), DI()->GetValidRefOffset()}) +
                      B + T("Open direct injection configuration page?"),
                  "Correct values", [this] {
                      // Computed before taking the lock, so only the write runs under it.
                      const int offset = DI()->GetValidRefOffset();
                      TVariable::TSectionLock lock;
                      DI()->UIState()->FDIRefDelay->SetIntValue(offset);
                  });
    if (yes) {
        Run("ActDIAngle");
    }
    return yes;
}

// The text comes from Tarvo; false is passed to it and Yes opens the first Auto-Setup parameters
// page.
bool TWarningsVcl::ShowUnsupportedIgnitionSequence() {
    const bool yes =
        Ask(Tarvo()->GetExpectedIgnitionSequencesErrorString(false) + B + T("Open Auto-Setup page?"));
    if (yes) {
        Run("ActAutoSetupParams1");
    }
    return yes;
}

// Lists the 1-based ignition position of each active cylinder among 1 to 8. Example: active
// cylinders 1 to 4 with sequence values 0, 2, 3, 1 give " 1 3 4 2", shown as "[ 1 3 4 2 ]".
// Without OrvexLogic the brackets are empty.
bool TWarningsVcl::ShowIncorrectIgnitionSequence() {
    QString list;
    for (int cylinder = 1; cylinder <= 8; ++cylinder) {
        if (OrvexLogic && OrvexLogic->IsActiveCylinder(cylinder)) {
            list = Format(QStringLiteral("%s %d"),
                          {list, IntOf(Tarvo()->UIState()->FConfigIgnitionSequence[cylinder - 1]) + 1});
        }
    }
    const bool yes = Ask(Format(QStringLiteral("%s\r\n[%s ]\r\n\r\n%s"),
                                {T("Invalid ignition sequence"), list,
                                 Common->CheckPetrolInjWiresConnectionsAndDetectString()}) +
                         B + T("Open Auto-Setup page?"));
    if (yes) {
        Run("ActAutoSetupParams1");
    }
    return yes;
}

// Both banks are printed in compact form next to the assignment Tarvo expects, e.g. "B1: ...   B2:
// ....".
bool TWarningsVcl::ShowSuspiciousBankAssignment() {
    const bool yes = Ask(
        T("Assignment injectors to banks seems to be invalid.") + B +
        Format(QStringLiteral("%s: %s: %s   %s: %s."),
               {T("Actual assignment"), T("B1"), Tarvo()->GetBankInjectorsString(1, bfCompactNumbers),
                T("B2"), Tarvo()->GetBankInjectorsString(2, bfCompactNumbers)}) +
        C +
        Format(QStringLiteral("%s: %s."), {T("Expected assignment"), Tarvo()->GetExpectedBankAssignment()}) +
        B + T("Open banks config window?"));
    if (yes) {
        OpenLater("ActDlgConfigBanks");
    }
    return yes;
}

// Collects every enabled option that reads engine temperature from OBD; if none matches, the
// message has only its header.
bool TWarningsVcl::ShowTengPidOrAllowDisabled() {
    TUIStateTarvo* tarvo = Tarvo()->UIState();
    QStringList users;
    if (On(tarvo->FOptionTengCorrActive)) {
        users << T("Teng corr.");
    }
    if (Tarvo()->IsUniverCorr1UsingTeng()) {
        users << T("Universal corr.") + QStringLiteral(" 1");
    }
    if (Tarvo()->IsUniverCorr2UsingTeng()) {
        users << T("Universal corr.") + QStringLiteral(" 2");
    }
    for (TMapCorrs* map : tarvo->FMapCorrs) {
        if (map->IsCorrActiveAndUsingTeng()) {
            users << ::Translate(map->FActualValue->VarDesc());
        }
    }
    // Auto-return counts here when its cold-engine rpm strategy is active; the disconnected-OBD
    // handler uses IsAutoRetColdEngActive instead.
    if (TModuleTarvo::CheckActiveStrategy(tarvo->FConfigAutoRetColdEngRpm)) {
        users << T("Auto-return");
    }
    if (Emul()->UIState()->IsEzpRefActive()) {
        users << ::Translate(Emulation1TypeName(EMU_Out1_EZP_REFERENCE));
    }
    if (OBD()->IsOsaMinTengActive()) {
        users << T("OSA Adaptation") + QStringLiteral(" - ") + T("Min. Teng");
    }
    Common->WarningMessage(
        T("The following options are using OBD engine coolant temperature, but they can not work "
          "properly, because read of this parameter is disabled") +
        QStringLiteral(":") + B + users.join(C));
    return true;
}

// Same idea as the temperature list but for any OBD use, so it also covers OSA trim control,
// hybrid mode and HP OBD emulation; names are indented and quoted.
bool TWarningsVcl::ShowOBDDisconnected() {
    TUIStateTarvo* tarvo = Tarvo()->UIState();
    TUIStateEmul* emul = Emul()->UIState();
    QStringList users;
    const auto add = [&users](const QString& Name) { users << QStringLiteral("   ") + Quoted(Name); };
    if (OBD()->IsOsaControlStft()) {
        add(T("OSA Adaptation") + QStringLiteral(" - ") +
            ::Translate(TModuleOBD::AdaptTypeName(adaptType_OBD_ControlStFt)));
    }
    if (OBD()->IsOsaControlRtft()) {
        add(T("OSA Adaptation") + QStringLiteral(" - ") +
            ::Translate(TModuleOBD::AdaptTypeName(adaptType_OBD_ControlRtFt)));
    }
    if (OBD()->IsOsaMinTengActive()) {
        add(T("OSA Adaptation") + QStringLiteral(" - ") + T("Min. Teng"));
    }
    if (On(tarvo->FOptionTengCorrActive)) {
        add(T("Teng corr."));
    }
    if (Tarvo()->IsUniverCorr1UsingTeng()) {
        add(T("Universal corr.") + QStringLiteral(" 1"));
    }
    if (Tarvo()->IsUniverCorr2UsingTeng()) {
        add(T("Universal corr.") + QStringLiteral(" 2"));
    }
    for (TMapCorrs* map : tarvo->FMapCorrs) {
        if (map->IsCorrActiveAndUsingTeng()) {
            add(::Translate(map->FActualValue->VarDesc()));
        }
    }
    if (Tarvo()->IsAutoRetColdEngActive()) {
        add(T("Auto-return"));
    }
    if (On(OBD()->UIState()->FOBDEngineHybrid)) {
        add(T("HYBRID"));
    }
    if (emul->IsEzpRefActive()) {
        add(::Translate(Emulation1TypeName(EMU_Out1_EZP_REFERENCE)));
    }
    if (emul->IsHpObdActive()) {
        add(::Translate(Emulation1TypeName(EMU_Out1_HP_OBD)));
    }
    Common->WarningMessage(
        T("The following options require connection with OBD to work properly, but OBD is disconnected") +
        QStringLiteral(":") + B + users.join(C));
    return true;
}

// The paragraph about petrol injector wiring is added only with direct injection; the message is
// an error, and presence is re-evaluated from the current 12Vign state afterwards.
bool TWarningsVcl::ShowInvalid12Vign() {
    QString text =
        T("Wrong 12Vign signal") + QStringLiteral(".") + B +
        T("12V after ignition must appear after turn on the key and disappear immediatly after turn off.") +
        C + T("Can not disappear while starts the engine.") + B;
    if (Manager()->GetDirectInjection()) {
        text +=
            T("It is not allowed to connect the wire +12V after ignition to petrol injectors - such connection "
              "may damage or reset gas controller.") +
            B;
    }
    Common->ErrorMessage(text + Common->Check12VignWiresConnectionsString());
    FWarnInvalid12Vign->SetPresent(Tarvo()->Is12VignErrorPresent());
    return true;
}

// Only HP OBD emulation is checked; if it is inactive the message shows the header alone.
bool TWarningsVcl::ShowObdRailPressPidOrAllowDisabled() {
    QString text =
        T("The following options are using OBD fuel rail pressure (high), but they can not work properly, "
          "because read of this parameter is disabled") +
        QStringLiteral(":") + B;
    if (Emul()->UIState()->IsHpObdActive()) {
        text += QStringLiteral("   ") + Quoted(::Translate(Emulation1TypeName(EMU_Out1_HP_OBD)));
    }
    Common->WarningMessage(text);
    return true;
}

bool TWarningsVcl::ShowAnalogInput1HigherThanOutput() {
    TMultiOccuranceWarning* w = FWarnAnalogInput1HigherThanOutput;
    // Shows input against output plus the fixed 0.2 V margin, e.g. "First: 3.10 > 2.80(+0.20) [V]
    // - ...".
    const auto line = [](const char* Which, const TWarningValueTimeInfo& Info) {
        return Format(QStringLiteral("%s: %.2f > %.2f(+%.2f) [%s] - %s   %s"),
                      {T(Which), Info.Value, Info.Value2, 0.2, T("V"), OccuranceTime(Info),
                       Info.FormatOccuranceParameters()});
    };
    const bool yes =
        Ask(T("The voltage value at the high pressure sensor (analog input 1) is greater than the value "
              "of the pressure emulation voltage (analog output 1)") +
            B + line("First", w->FFirst) + C + line("Last", w->FLast) + C + w->DisplayOccuranceCount() + B +
            Common->CheckInOutEmulParametersString(true) + B + T("Open input/output emulation page?"));
    if (yes) {
        Run("ActEmulFuncInOut1");
    }
    // Clearing and the counter reset happen whatever the answer, after any page switch.
    w->ClearPresent();
    TVariable::TSectionLock lock;
    Emul()->UIState()->FLocalWarnInput1HigherOutputCounter->SetIntValue(0);
    return yes;
}

// Nominal value and deviation come from the first occurrence only. Example: nominal 2.50 and
// deviation 0.30 give "Allowed range: 2.20 [V] - 2.80 [V]".
bool TWarningsVcl::ShowEzpInputDiffersFromNominal() {
    TMultiOccuranceWarning* w = FWarnEzpInputDiffersFromNominal;
    const double nominal = w->FFirst.Value2;
    const double deviation = w->FFirst.Value3;
    const bool yes = Ask(
        T("Detected inconsistency of analog input 3 value from nominal EZP value, when working on idle on petrol") +
        QStringLiteral(".") + B +
        T("If the car was in motion when an error occurred, the following indications may be disturbed.") +
        C + T("Check the correctness of the EZP voltage only when the car is stopped and has a low vacuum.") +
        B + Format(QStringLiteral("%s: %.2f [%s]"), {T("Nominal value"), nominal, T("V")}) + C +
        Format(QStringLiteral("%s: %.2f [%s]"), {T("Allowed deviation"), deviation, T("V")}) + C +
        Format(QStringLiteral("%s: %.2f [%s] - %.2f [%s]"),
               {T("Allowed range"), nominal - deviation, T("V"), nominal + deviation, T("V")}) +
        B + VoltageLine("First", w->FFirst) + C + VoltageLine("Last", w->FLast) + C +
        w->DisplayOccuranceCount() + B + Common->CheckEzpWiresConnectionsString() + C +
        Common->CheckInOutEmulParametersString(true) + B + T("Open input/output emulation page?"));
    if (yes) {
        Run("ActEmulFuncInOut1");
    }
    w->ClearPresent();
    TVariable::TSectionLock lock;
    Emul()->UIState()->FLocalWarnInput3DiffersNominalCounter->SetIntValue(0);
    return yes;
}

// The extra button runs sequence detection at once; Yes separately opens the Auto-Setup page.
bool TWarningsVcl::ShowIgnitionSeqNotDetected() {
    const bool yes =
        AskCustom(T("Ignition sequence was not detected yet") + QStringLiteral(".") + C +
                      T("Correct ignition sequence is required for correct work of the gas controller") +
                      QStringLiteral(".") + B +
                      T("Please detect ignition sequence (eg. click \"Detect\" button on Auto-Setup page)") +
                      QStringLiteral(".") + B + T("Open Auto-Setup page?"),
                  "Detect", [this] { Run("ActConfigDetectIgnitionSeq"); });
    if (yes) {
        Run("ActAutoSetupParams1");
    }
    return yes;
}

// Petrol (E001 to E008) and gas (E009 to E016) injector errors are reported as groups; errors 17
// to 39 are checked one by one.
bool TWarningsVcl::ShowErrorsActions() {
    const bool petrol = Tarvo()->IsPetrolInjErrorsActionNotRecommended();
    const bool gas = Tarvo()->IsGasInjErrorsActionNotRecommended();
    std::vector<int> errors;
    for (int error = 17; error <= 39; ++error) {
        if (Controller()->IsNotRecommendedErrorsAction(error)) {
            errors.push_back(error);
        }
    }
    const auto entry = [](const QString& Code, const QString& Name, const QString& Action) {
        return QStringLiteral("*   [") + Code + QStringLiteral("] ") + Quoted(Name) + C +
               Format(QStringLiteral("     %s: %s"), {T("Suggested"), Action});
    };
    QStringList entries;
    if (petrol) {
        entries << entry(QStringLiteral(" E001 - E008 "), T("Petrol injector no signal"),
                         T("Switch to petrol"));
    }
    if (gas) {
        entries << entry(QStringLiteral(" E009 - E016 "), T("Gas injector malfunction"),
                         T("Switch to petrol"));
    }
    for (int error : errors) {
        int recommended = ERR_ACTION_NONE;
        {
            TVariable::TSectionLock lock;
            // FEepromErrors is zero-based while error codes start at 1, so error 17 reads entry
            // 16.
            recommended =
                Tarvo()->UIState()->FEepromErrors[static_cast<std::size_t>(error - 1)]->FRecommendedAction;
        }
        // The code is zero-padded to two digits after "E0", so error 17 becomes "E017".
        entries << entry(QStringLiteral("E0") + Format(QStringLiteral("%.2d"), {error}),
                         ::Translate(EepromErrorDescription(error)), ErrorActionName(recommended));
    }
    const bool yes = AskCustom(
        T("The following diagnostic errors (gas ECU) have actions that are not recommended for them") +
            QStringLiteral(": ") + B + entries.join(B) + B +
            T("Open diagnostic errors configuration window?"),
        "Use recommended settings", [this, petrol, gas, &errors] {
            if (petrol) {
                Tarvo()->UsePetrolInjRecommendedErrorsAction();
            }
            if (gas) {
                Tarvo()->UseGasInjRecommendedErrorsAction();
            }
            for (int error : errors) {
                Tarvo()->UseRecommendedErrorsAction(error);
            }
        });
    if (yes) {
        OpenLater("ActDlgErrorsActions");
    }
    return yes;
}

// A minimum temperature of 65535 marks that auto-return condition as disabled.
bool TWarningsVcl::ShowSuggestedAutoRetDisabled() {
    TUIStateTarvo* tarvo = Tarvo()->UIState();
    const bool strategiesOff = !On(tarvo->FOptionStrategiesActive);
    const bool tgasOff = IntOf(tarvo->FConfigAutoRetTgasMin) == 65535;
    const bool tredOff = IntOf(tarvo->FConfigAutoRetTredMin) == 65535;
    const auto item = [](const QString& Text) { return Format(QStringLiteral("   * %s"), {Text}); };
    QStringList lines;
    if (strategiesOff) {
        lines << item(T("Activate strategies"));
    }
    if (tgasOff) {
        lines << item(T("Gas temperature <"));
    }
    if (tredOff) {
        lines << item(T("Reducer temperature <"));
    }
    QString list = lines.join(C);
    // When only strategies are off, an extra paragraph names the two temperature options that need
    // them.
    if (strategiesOff && !tgasOff && !tredOff) {
        list +=
            B +
            T("Enabling this option is required for the correct behavior of the \"auto-return\" strategy") +
            QStringLiteral(": ") + C + QStringLiteral("   * ") + T("Gas temperature <") + C +
            QStringLiteral("   * ") + T("Reducer temperature <");
    }
    const bool yes =
        AskCustom(T("The following \"auto-return\" options are disabled, but this is not recommended") +
                      QStringLiteral(": ") + C + list + B + T("Open configuration page?"),
                  "Use recommended settings", [this, tarvo, strategiesOff, tgasOff, tredOff] {
                      if (strategiesOff) {
                          {
                              TVariable::TSectionLock lock;
                              tarvo->FOptionStrategiesActive->SetEnabled(true);
                          }
                          // Records whether other auto-return options are active, so after the
                          // dialog the notify action can run even if the answer was not Yes.
                          FAutoRetSwitchAndNotify = Tarvo()->IsAnyAutoRetExceptTgasLoadAndTredLoadActive();
                      }
                      // One lock covers both default resets; each listed trio of min, load type
                      // and load value is restored together.
                      TVariable::TSectionLock lock;
                      if (tgasOff) {
                          for (TVariable* v : {static_cast<TVariable*>(tarvo->FConfigAutoRetTgasMin),
                                               static_cast<TVariable*>(tarvo->FConfigAutoRetTgasLoadType),
                                               static_cast<TVariable*>(tarvo->FConfigAutoRetTgasLoadValue)}) {
                              v->ResetDefault(true);
                          }
                      }
                      if (tredOff) {
                          for (TVariable* v : {static_cast<TVariable*>(tarvo->FConfigAutoRetTredMin),
                                               static_cast<TVariable*>(tarvo->FConfigAutoRetTredLoadType),
                                               static_cast<TVariable*>(tarvo->FConfigAutoRetTredLoadValue)}) {
                              v->ResetDefault(true);
                          }
                      }
                  });
    if (yes) {
        Run("ActConfigSwitching");
        return true;
    }
    // The flag is cleared before use so the switching page and notify action run only once per
    // callback.
    if (FAutoRetSwitchAndNotify) {
        FAutoRetSwitchAndNotify = false;
        Run("ActConfigSwitching");
        Run("ActConfigAutoRetNotifyEnabled");
        return true;
    }
    return false;
}

// No question is asked; the update tray action is queued and the handler reports true.
bool TWarningsVcl::ShowSoftwareUpdateAvailable() {
    OpenLater("ActWebUpdUpdateTrayClick");
    return true;
}

// Collects maps whose function or values were flagged as problematic; the first flagged index
// picks the page shortcut, e.g. flags on maps 2 and 5 open "ActCorrsMapShC3", and with none
// flagged index 0 gives ShC1.
bool TWarningsVcl::ShowWrongMapCorrsSettings() {
    TUIStateTarvo* tarvo = Tarvo()->UIState();
    QStringList list;
    int first = -1;
    std::vector<int> flagged;
    for (int i = 0; i < static_cast<int>(tarvo->FMapCorrs.size()); ++i) {
        TMapCorrs* map = tarvo->FMapCorrs[static_cast<std::size_t>(i)];
        if (On(map->FLocalProblemsWithFuncOrValueRW)) {
            list << QStringLiteral("* ") + map->FormatMapCorrsName(cfoFullDesc);
            flagged.push_back(i);
            if (first < 0) {
                first = i;
            }
        }
    }
    if (first < 0) {
        first = 0;
    }
    const bool yes = AskCustom(
        T("Detected unsupported settings of correction maps") + QStringLiteral(": ") + C + list.join(C) + B +
            T("The probable reason of this problem may be reading old settings file.") + C +
            T("You should necessarily check and correct their settings manually.") + B +
            Common->IgnoringCausesProblems() + B + T("Open correction maps page?"),
        "Correct values", [tarvo, &flagged] {
            // For each flagged map, a function or value selection that is no longer available is
            // reset to its default, and the map's read-only flag is cleared under the lock.
            for (int i : flagged) {
                const auto index = static_cast<std::size_t>(i);
                if (Custom) {
                    if (auto* function = Custom->FCustomMapCorrsFunction[index];
                        function && !function->IsSelectedAvailable()) {
                        function->ResetDefaultValue();
                    }
                    if (auto* values = Custom->FCustomMapCorrsValuesRW[index];
                        values && !values->IsSelectedAvailable()) {
                        values->ResetDefaultValue();
                    }
                }
                TVariable::TSectionLock lock;
                tarvo->FMapCorrs[index]->FCorrsReadOnly->SetEnabled(false);
            }
        });
    if (yes) {
        Run("ActCorrsMap");
        const QByteArray shortcut = QByteArrayLiteral("ActCorrsMapShC") + QByteArray::number(first + 1);
        Run(shortcut.constData());
    }
    return yes;
}

// Plain question; Yes opens the firmware update page.
bool TWarningsVcl::ShowFirmwareUpdateAvailable() {
    const bool yes =
        Ask(T("* A new firmware version for gas ECU is available.") + B +
            T("It is recommended to update the firmware of gas ECU.") + B + T("Show update firmware page?"));
    if (yes) {
        Run("ActUpdate");
    }
    return yes;
}

// The button enables the switching correction and sets FCorrUniver1Switch, so the universal
// correction page opens even when the answer is not Yes; the flag is cleared before the page runs.
bool TWarningsVcl::ShowNoEzpCorrection() {
    const bool yes = AskCustom(T("EZP emulation is active but switching correction for EZP is DISABLED.") +
                                   B + T("Show universal correction page?"),
                               "Correct values", [this] {
                                   Controller()->EnableEzpSwitchingCorr();
                                   FCorrUniver1Switch = true;
                               });
    if (yes || FCorrUniver1Switch) {
        FCorrUniver1Switch = false;
        Run("ActLinearCorrUniver1");
        return true;
    }
    return false;
}

// The button only disables the correction; only Yes opens the page.
bool TWarningsVcl::ShowEzpCorrectionButNoEzp() {
    const bool yes = AskCustom(T("Switching correction for EZP is ACTIVE but EZP emulation is disabled.") +
                                   B + T("Show universal correction page?"),
                               "Correct values", [this] { Controller()->DisableEzpSwitchingCorr(); });
    if (yes) {
        Run("ActLinearCorrUniver1");
    }
    return yes;
}

// Suggests limiting the connection to one OBD controller; Yes opens the OBD configuration window.
bool TWarningsVcl::ShowManyObdControllers() {
    const bool yes = Ask(T("Detected more than one OBD controller") + QStringLiteral(".") + B +
                         T("It is suggested to use the following mechanism") + QStringLiteral(":") + C +
                         QStringLiteral(" *   \"") + T("Connect only to this OBD controller") +
                         QStringLiteral("\"") + B + T("Open OBD configuration?"));
    if (yes) {
        OpenLater("ActOBDConfig");
    }
    return yes;
}
