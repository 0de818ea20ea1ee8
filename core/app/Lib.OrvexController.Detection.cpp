// The controller's configuration detection, form-free part: the camshaft RPM divider, the question
// before the ignition sequence or the cylinder count changes, the petrol-injector pairing and the
// gas-injector triggering chosen for what was detected, and the information texts of the
// configuration pages. Main thread; the polling thread keeps running while the wait dialog waits
// and is stopped only around the controller's commands.

#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"

#include <array>

namespace {

// Single and double line breaks used to join every message built here.
const QString KCrLf = QStringLiteral("\r\n");
const QString KTwoLines = QStringLiteral("\r\n\r\n");

// The highest engine speed two data bytes carry; above it the high byte would overflow.
constexpr int KMaxRpm = 65535;

// A parameter's translated name in double quotation marks.
QString Quoted(const char* Name) {
    return QStringLiteral("\"") + ::Translate(Name) + QStringLiteral("\"");
}

// The wait dialog's status while a parameter is checked.
QString CheckingStatus(const char* Name) {
    return ::Translate("Checking") + QStringLiteral("...") + KCrLf + Quoted(Name);
}

// Takes the lock itself and treats a null variable as disabled.
bool Enabled(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable && Variable->IntValue() != 0;
}

}  // namespace

// Stops the timers with the hourglass on construction and restores them in the destructor with the
// saved flags and caller name, so every exit path after construction restores them.
TOrvexController::TTimersSuspended::TTimersSuspended(TOrvexController* AController, QString ACaller)
    : FController(AController), FCaller(std::move(ACaller)) {
    FController->StopTimersHourglass(FMainTimer, FThreadTimer, FCaller);
}

TOrvexController::TTimersSuspended::~TTimersSuspended() {
    FController->RestoreTimersHourglass(FMainTimer, FThreadTimer, FCaller);
}

// --- the camshaft divider

int TOrvexController::DividerRpmFromText(const QString& Text) {
    // Zero marks invalid text: "850" gives 850, while "0" and "70000" both give 0 because the
    // speed must fit two bytes.
    const int rpm = TCommon::StringToInt(Text);
    return rpm > 0 && rpm <= KMaxRpm ? rpm : 0;
}

// Needs a Tarvo module and an authorized action. The speed comes either from OBD, after its own
// question, or from the typed field. It is validated before any command, and each No answer
// returns with nothing changed.
void TOrvexController::ActConfigDetermineCamshaftDividerExecute(bool FromObd) {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo || !FLogic->AuthorizedAction()) {
        Common->WarningBeep(QStringLiteral("ActConfigDetermineCamshaftDividerExecute"), false);
        return;
    }
    TVariable* typed = tarvo->UIState()->FLocalCamshaftRpmValue;
    QString text;
    if (FromObd) {
        if (!Common->YesNoQuestion(::Translate("Determine RPM divider using OBD RPM?"))) {
            return;
        }
        auto* obd = FManager->FindModule<TModuleOBD>();
        TVariable::TSectionLock lock;
        // The speed is taken from OBD's own text: the page's four characters would cut a longer one.
        text = obd ? obd->UIState()->FOBDRPM->Formatted() : QString();
        // The OBD speed is also stored in the typed variable, so both paths end with the field
        // holding the value that was used.
        typed->SetValueFromString(text);
    } else if (!Common->YesNoQuestion(::Translate("Determine RPM divider?"))) {
        return;
    } else {
        TVariable::TSectionLock lock;
        text = typed->GetValueAsString();
    }
    const int rpm = DividerRpmFromText(text);
    if (rpm == 0) {
        Common->WarningMessage(::Translate("Incorrect actual RPM value"));
        return;
    }
    // The timers stay suspended until this object is destroyed at the method's end, covering both
    // the configuration write and the action command.
    TTimersSuspended suspended(this, QStringLiteral("ActConfigDetermineCamshaftDividerExecute"));
    tarvo->FReadWriteConfig->Write();
    // The speed is sent high byte first: 850 becomes 0x03, 0x52.
    tarvo->FDoAction->Execute(doACT_Tarvo_determineCamshaftRpmDivider,
                              {static_cast<std::uint8_t>(rpm >> 8), static_cast<std::uint8_t>(rpm & 0xFF)});
}

// Continues only when an OBD module exists and reports its speed usable for the divider; otherwise
// it only beeps.
void TOrvexController::ActConfigDetermineCamshaftDividerObdExecute() {
    auto* obd = FManager->FindModule<TModuleOBD>();
    if (!obd || !obd->CanUseRpmToDetermineDivider(true)) {
        Common->WarningBeep(QStringLiteral("ActConfigDetermineCamshaftDividerObdExecute"), false);
        return;
    }
    ActConfigDetermineCamshaftDividerExecute(true);
}

// --- ignition sequence, pairing and triggering

bool TOrvexController::QuestionBeforeCylChangeOrDetSequence(bool WithPairing) {
    // Builds the list of what may change. Without direct injection it is just the ignition
    // sequence. With it, gas triggering is added unless the DI module's no-change-gas-pairs option
    // is on; pairing is prepended only with WithPairing in debug, and the angle offset is added
    // only in debug.
    const QString head = ::Translate("Continuation may result in changing following parameters") +
                         QStringLiteral(": ") + KCrLf;
    const auto line = [](const char* Name) { return QStringLiteral("   ") + Quoted(Name) + KCrLf; };
    QString question;
    if (FManager->GetDirectInjection()) {
        TModuleDI* di = ModuleDI();
        const bool debug = di && di->Debug();
        QString list = line("Ignition sequence");
        // A missing DI module counts as not locked, so gas triggering is still listed, but with
        // debug false neither pairing nor angle is.
        if (!di || !Enabled(di->UIState()->FDILocalNoChangeGasPairsTab)) {
            if (WithPairing && debug) {
                list = line("Petrol injectors pairing") + list;
            }
            list += line("Gas injectors triggering");
            if (debug) {
                list += line("Maximum possible gas angle offset");
            }
        }
        question = head + list + KCrLf + ::Translate("Continue?");
    } else {
        question =
            head + QStringLiteral("   ") + Quoted("Ignition sequence") + KTwoLines + ::Translate("Continue?");
    }
    return Common->YesNoQuestion(question);
}

// Runs only for direct injection with an authorized offline action and both modules present.
// Settings are written only when the DI module reports that it selected a predefined pairing tab
// for the configured cylinder count.
void TOrvexController::CheckPetrolInjectorsPairing() {
    TModuleDI* di = ModuleDI();
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!di || !tarvo || !FLogic->AuthorizedOfflineAction() || !FManager->GetDirectInjection()) {
        return;
    }
    // In debug the wait status and the result message are shown; otherwise the check runs
    // silently.
    const bool debug = di->Debug();
    if (debug) {
        WaitDialogSleep(300, CheckingStatus("Petrol injectors pairing"));
    }
    int cylinders = 0;
    {
        TVariable::TSectionLock lock;
        cylinders = tarvo->UIState()->FConfigCylindersCount->IntValue();
    }
    if (!di->SelectPredefinedPairTabForCylCount(cylinders)) {
        return;
    }
    FManager->WritePendingSettings();
    if (debug) {
        Common->InformationMessage(::Translate("Automatically changed") + QStringLiteral(":") + KCrLf +
                                   Quoted("Petrol injectors pairing"));
    }
}

// A non-empty Message is a caller's problem text. It is shown whatever the outcome unless the
// settings changed, and, like off-line mode, it is passed to the selection as the third argument.
// When the preconditions fail, only that text is shown.
void TOrvexController::CheckGasInjectorsTriggering(const QString& Message) {
    TModuleDI* di = ModuleDI();
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!di || !tarvo || !FLogic->AuthorizedOfflineAction() || !FManager->GetDirectInjection()) {
        if (!Message.isEmpty()) {
            Common->WarningMessage(Message);
        }
        return;
    }
    // With gas pairs locked nothing is checked or reported, not even the caller's message.
    if (Enabled(di->UIState()->FDILocalNoChangeGasPairsTab)) {
        return;
    }
    WaitDialogSleep(300, CheckingStatus("Gas injectors triggering"));
    const bool debug = di->Debug();
    const bool offline = FManager->IsOffLineModeActive();
    const QString angle = debug ? Quoted("Maximum possible gas angle offset") : QString();
    const QString before = Message.isEmpty() ? QString() : Message + KTwoLines;
    TUIStateTarvo* ui = tarvo->UIState();
    int cylinders = 0;
    bool hemi = false;
    {
        TVariable::TSectionLock lock;
        cylinders = ui->FConfigCylindersCount->IntValue();
        hemi = ui->FOptionEngineHemi->IntValue() != 0;
    }
    auto* obd = FManager->FindModule<TModuleOBD>();
    // Two banks count only when OBD is connected and reports them; without an OBD module this is
    // false.
    const bool twoBanks = obd && obd->ObdConnectedAndTwoBanksPresent();
    const TDISelectIgnitionSequenceResult result = di->SelectPredefinedGasTabForCylsAndSeq(
        cylinders, ui->FConfigIgnitionSequence, !Message.isEmpty() || offline, twoBanks, hemi);
    const QString changed = ::Translate("Automatically changed") + QStringLiteral(":") + KCrLf;
    // Both changed outcomes write the pending settings and report only in debug. An unchanged
    // result shows just the caller's message. A sequence that cannot be found builds an error
    // report.
    switch (result) {
        case sisr_NotChanged:
            if (!Message.isEmpty()) {
                Common->WarningMessage(Message);
            }
            break;
        case sisr_Changed:
            FManager->WritePendingSettings();
            if (debug) {
                Common->InformationMessage(before + changed + Quoted("Gas injectors triggering") + KCrLf +
                                           angle);
            }
            break;
        case sisr_CouldNotFindSequence: {
            QString report =
                KTwoLines +
                ::Translate("Correct ignition sequence is required for correct work of the gas controller") +
                QStringLiteral(".");
            // The manual-change hint, with the angle line when in debug, appears only in debug or
            // off-line mode.
            if (debug || offline) {
                report += KTwoLines + ::Translate("Following parameters probably must be changed manually") +
                          QStringLiteral(":") + KCrLf + Quoted("Gas injectors triggering");
                if (!angle.isEmpty()) {
                    report += KCrLf + angle;
                }
            }
            // In application mode the warnings list is refreshed before the error. Off-line mode
            // shows a warning instead, and any other mode shows nothing.
            if (FManager->IsApplicationModeActive()) {
                UpdateWarningsList();
                if (!Message.isEmpty()) {
                    Common->ErrorMessage(Message + KTwoLines +
                                         Common->CheckPetrolInjWiresConnectionsString() + report);
                } else {
                    bool sequenceError = false;
                    bool unsupported = false;
                    {
                        TVariable::TSectionLock lock;
                        sequenceError = di->UIState()->FDILocalIgnitionSeqError->IntValue() != 0;
                        unsupported = di->UIState()->FDILocalUnsupportedInjSeq->IntValue() != 0;
                    }
                    // The flag is true only when a sequence error is set and the sequence is not
                    // flagged unsupported; for example, with both variables set it is false.
                    Common->ErrorMessage(
                        tarvo->GetExpectedIgnitionSequencesErrorString(sequenceError && !unsupported) +
                        report);
                }
            } else if (offline) {
                Common->WarningMessage(
                    before + ::Translate("It is not possible to detect ignition sequence in off-line mode") +
                    QStringLiteral(".") + report);
            }
            break;
        }
        case sisr_ChangedOnlyAngle:
            FManager->WritePendingSettings();
            if (debug && !angle.isEmpty()) {
                Common->InformationMessage(before + changed + angle);
            }
            break;
    }
    // A correct but unusual sequence that miswiring often produces.
    constexpr std::array<int, 8> KSequence1243 = {1, 2, 4, 3, 0, 0, 0, 0};
    // Runs after every selection outcome, but only with a direct-injection controller connected,
    // four cylinders and ModuleCommon present. The configured sequence is compared under the lock
    // with 1-2-4-3 padded to eight entries.
    if (FManager->IsDirectInjectionConnected() && cylinders == 4 && ModuleCommon) {
        bool unusual = false;
        {
            TVariable::TSectionLock lock;
            unusual = ModuleCommon->CheckIgnitionSequence(KSequence1243, ui->FConfigIgnitionSequence);
        }
        if (unusual) {
            Common->InformationMessage(
                ::Translate("Detected ignition sequence") + QStringLiteral(": 1 - 2 - 4 - 3") + KTwoLines +
                ::Translate("This ignition sequence is correct, but not popular") + QStringLiteral(".") +
                KCrLf +
                ::Translate(
                    "It may appear when actual sequence is \"1 - 3 - 4 - 2\", but wires for cylinders 2 "
                    "and 3 were swapped") +
                QStringLiteral(".") + KTwoLines +
                ::Translate("Please use cylinder breaker to make sure that wires are correctly connected") +
                QStringLiteral("."));
        }
    }
}

// --- information

void TOrvexController::ActShowAutoSetupInfoExecute() {
    // Each block is a translated title, a blank line, a translated body and a line break; the
    // three blocks are separated by another blank line.
    const auto block = [](const char* Title, const char* Body) {
        return ::Translate(Title) + KTwoLines + ::Translate(Body) + KCrLf;
    };
    Common->InformationMessage(
        block(
            "Auto-Config",
            "The system automatically checks and adjusts the parametersof the gas controller (connection of "
            "RPM, ignition and injection system type, the number of cylinders etc.)") +
        KTwoLines +
        block(
            "Auto-Calibration",
            "The system automatically adjusts the dose of gas on the basis of data from idling. If there is no "
            "possibility of switching fuels sequentially select option 'Switch all cylinders at the same "
            "time'.") +
        KTwoLines +
        block("Auto-Verification",
              "The system automatically tests to see and adjusts settings of Auto-configuration and "
              "Auto-Calibration during use of the car in traffic conditions.Auto-verification process is an "
              "integral part of the Auto-Setup and ensures optimal gas system settings."));
}

void TOrvexController::ActConfigShowDriveGasInjFromRpmInfoExecute() {
    // Each sentence is translated on its own and then joined with spaces, line breaks or blank
    // lines, so spacing never depends on the translations.
    const auto t = [](const char* Text) { return ::Translate(Text); };
    const QString blank = QStringLiteral(" ");
    const QString text =
        t("* This feature can operate correct working on gas during the occurrence of time petrol injection "
          "merge.") +
        KTwoLines +
        t("* The gas ECU through proper interpretation of petrol injection time finds that there is merge and "
          "automatically starts control gas based on rpm pulses.") +
        blank + t("The engine still runs on gas and there is no need to switch it on petrol during merge.") +
        blank +
        t("When is detected that petrol injectors are no longer merged, it automatically returns to dosing gas in "
          "the standard way.") +
        blank +
        t("Working on this mode is signaled by lighting up the red circle with the number 1 in the middle placed "
          "next to option.") +
        KTwoLines +
        t("* !!! NOTE: For proper operation of petrol merge mode NECESSARY TO CONNECT RPM WIRE to the ignition "
          "coil or a Hall sensor and selecting the appropriate type of ignition system.") +
        blank +
        t("Enabling the option \"Petrol injection merge mode\" forces changing the option \"RPM wire connection\" "
          "on \"RPM signal\".") +
        KTwoLines +
        t("* Controlling the gas based on rpm pulses (because petrol injectors are merged) we are not able to "
          "correctly detect the occurrence of cut-off petrol by petrol ECU") +
        blank + t("(in this way it does not allow to reach very high rpm by engine).") + KCrLf +
        t("!!! NOTE: For safety of engine enabling the option \"Petrol injection merge mode\" causes the "
          "activation of strategy \"Switch on petrol with automatic return to gas when RPM> 6000\" (you can "
          "change value of rpm).") +
        KTwoLines +
        t("* Ensure efficiency of gas system (reducer, injectors) at the level which does not merge gas injectors "
          "or their merge occurred after petrol merge (it can cause too lean mixture).") +
        blank + t("The best solution is if gas injection time is shorter then petrol time.") + KCrLf +
        t("!!! NOTE: After entering the merge mode gas ECU can register errors \"Petrol/Gas injectors merged\", "
          "but prevents from switch the whole system to petrol.");
    Common->WarningMessage(t("Petrol injection merge mode") + KTwoLines + text);
}

void TOrvexController::ActConfigAutoRetNotifyEnabledExecute() {
    const auto t = [](const char* Text) { return ::Translate(Text); };
    // Format fills the two %s in order, for example giving: Automatically activated option:
    // "Activate strategies".
    const QString pair = QStringLiteral("%s: \"%s\".");
    Common->WarningMessage(
        t("Switching to PETROL with automatic return to GAS") + KTwoLines +
        Format(pair, {t("Automatically activated option"), t("Activate strategies")}) + KTwoLines +
        t("Detected active \"auto-return\" strategies other than") + QStringLiteral(":") + KCrLf +
        QStringLiteral("   * ") + t("Gas temperature <") + KCrLf + QStringLiteral("   * ") +
        t("Reducer temperature <") + KCrLf +
        Format(pair, {t("Their activity has been enabled automatically along with option"),
                      t("Activate strategies")}) +
        KTwoLines +
        t("Check settings manually to make sure that other \"auto-return\" strategies still should be enabled."));
}
