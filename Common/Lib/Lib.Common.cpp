/*
 * Carries the message, question, input-box and translation services of the program-wide TCommon
 * object, plus fixed warning texts built from translated sentences joined by untranslated marks
 * and line breaks. Every box goes through the platform object returned by Platform(), which throws
 * until PlatformUtil is set. Message boxes first ask the platform whether one may be shown; task
 * dialogs go straight to it. Input boxes need an executor installed with SetInputBoxExecutor, and
 * component texts need a translator installed with SetComponentTranslator. InitGnuGetText must run
 * before any Translate call; each translated component is kept in FTranslated so SwitchLanguage
 * can re-translate it, and ValidateMoFiles compares both catalogues' version headers with the
 * program's version.
 */
#include "Lib.Common.h"

// messages and translation
#include "Lib.Translate.h"

#include <cxxabi.h>
#include <QCoreApplication>
#include <cstdlib>
#include <limits>
#include <typeinfo>

// Null until the one TCommon is constructed and again after it is destroyed, so code reaching it
// outside that span sees nullptr.
TCommon* Common = nullptr;

TCommon::TCommon(QObject* Parent) : QObject(Parent) {
    // A second instance would overwrite the global pointer, so construction fails instead and the
    // first instance stays the one reached through Common.
    if (Common) {
        throw EProgrammingError(QStringLiteral("TCommon already exists"));
    }
    Common = this;
}

TCommon::~TCommon() {
    // Only the registered instance clears the pointer; another object's destruction leaves a live
    // Common in place.
    if (Common == this) {
        Common = nullptr;
    }
}

// --- core, format settings, version texts

// --- parsing and formatting

// --- messages, questions, input boxes and task dialogs

namespace {
// Every multi-line message below breaks its lines with this pair, including the blank lines
// between paragraphs.
const QString CRLF = QStringLiteral("\r\n");

// Takes a UTF-8 source sentence and returns its translation in the current language, so callers
// pass plain C string literals.
QString MsgTr(const char* Text) {
    return ::Translate(QString::fromUtf8(Text));
}

// The application's title, where a dialog needs one and no product name is set.
QString ApplicationTitle() {
    // Without a running application object there is no display name or application name to read,
    // so the title is empty.
    if (auto* app = QCoreApplication::instance()) {
        const QString display = app->property("applicationDisplayName").toString();
        // Prefers the display name and uses the plain application name only when no display name
        // was set.
        return display.isEmpty() ? QCoreApplication::applicationName() : display;
    }
    return QString();
}
}  // namespace

// The verdict is built in two stages: the numeric range test first, then the caller's handler,
// whose final value of Valid is what is returned.
bool TInputBoxRequest::IsValid(const QString& EditText) const {
    bool valid = true;
    if (Numeric) {
        std::int64_t value = 0;
        // A text that does not parse counts as out of range; for example, with Min 1 and Max 10,
        // "11" and "abc" both give false before the handler runs.
        valid = TryStrToInt(EditText, value) && value >= Min && value <= Max;
    }
    // The handler receives the verdict so far through a reference and may change it in either
    // direction.
    if (OnValidate) {
        OnValidate(EditText, valid);
    }
    return valid;
}

TPlatformUtil& TCommon::Platform() {
    // Every box, beep and dialog goes through this accessor, so any of them called before
    // PlatformUtil is set throws rather than dereferencing null.
    if (!PlatformUtil) {
        throw EProgrammingError(QStringLiteral("Platform object not created yet"));
    }
    return *PlatformUtil;
}

// Empty when no provider is installed; callers then fall back to their own caption.
QString TCommon::ProductName() {
    return OnDefaultProductName ? OnDefaultProductName() : QString();
}

// Refused is what the caller gets when the platform declines to show the box: mrNone for plain
// messages, QuestionSuppressed for questions.
int TCommon::MessageBox(const QString& Text, const QString& Caption, TMsgDlgType DlgType,
                        const TMsgDlgButtons& Buttons, TMsgDefaultButton DefButton, int Refused) {
    TPlatformUtil& platform = Platform();
    // While another box is open the platform refuses, so the text is dropped, not queued.
    if (!platform.CanShowMessageBox(Text)) {
        return Refused;
    }
    QString caption = Caption;
    // Caption chain: the given caption, then the product name, then a single NUL character.
    if (caption.isEmpty()) {
        caption = ProductName();
    }
    if (caption.isEmpty()) {
        caption = QString(QChar(0));  // the platform shows the application's title
    }
    // Before and after hooks bracket every shown box; the guard object below makes the after hook
    // run even when MessageBoxPos throws.
    platform.BeforeShowMessageBox();
    struct TAfterHide {
        TPlatformUtil& P;
        ~TAfterHide() { P.AfterHideMessageBox(); }
    } afterHide{platform};
    // -1 for both coordinates lets the platform choose where the box goes.
    return platform.MessageBoxPos(Text, caption, DlgType, Buttons, static_cast<std::uint8_t>(DefButton), -1,
                                  -1);
}

void TCommon::InformationMessage(const QString& Text, const QString& Caption) {
    // The modal result of a plain message is not returned; mrNone is only used when the box is
    // refused.
    MessageBox(Text, Caption, mtInformation, {mbOK}, mbDefButton1, mrNone);
}

void TCommon::WarningMessage(const QString& Text, const QString& Caption) {
    MessageBox(Text, Caption, mtWarning, {mbOK}, mbDefButton1, mrNone);
}

void TCommon::ErrorMessage(const QString& Text, const QString& Caption) {
    MessageBox(Text, Caption, mtError, {mbOK}, mbDefButton1, mrNone);
}

int TCommon::OkCancelQuestion(const QString& Text, const QString& Caption, bool DefaultOK, bool Warning) {
    // DefaultOK picks the first button, OK; otherwise Cancel, the second.
    return MessageBox(Text, Caption, Warning ? mtWarning : mtConfirmation, {mbOK, mbCancel},
                      DefaultOK ? mbDefButton1 : mbDefButton2, QuestionSuppressed);
}

// Because Cancel is shown first, defaulting to Retry means mbDefButton2, and mbDefButton1 selects
// Cancel.
int TCommon::RetryCancelQuestion(const QString& Text, const QString& Caption, bool DefaultRetry,
                                 bool Warning) {
    // The dialog shows Cancel before Retry.
    return MessageBox(Text, Caption, Warning ? mtWarning : mtConfirmation, {mbRetry, mbCancel},
                      DefaultRetry ? mbDefButton2 : mbDefButton1, QuestionSuppressed);
}

// A suppressed question returns QuestionSuppressed, which is not mrYes, so it counts as No.
bool TCommon::YesNoQuestion(const QString& Text, const QString& Caption, bool DefaultYes, bool Warning) {
    return MessageBox(Text, Caption, Warning ? mtWarning : mtConfirmation, {mbYes, mbNo},
                      DefaultYes ? mbDefButton1 : mbDefButton2, QuestionSuppressed) == mrYes;
}

int TCommon::YesNoCancelQuestion(const QString& Text, const QString& Caption, bool DefaultYes, bool Warning) {
    return MessageBox(Text, Caption, Warning ? mtWarning : mtConfirmation, {mbYes, mbNo, mbCancel},
                      DefaultYes ? mbDefButton1 : mbDefButton2, QuestionSuppressed);
}

// Unlike MessageBox, an empty caption with no product name falls back to the application's title
// rather than to a NUL caption.
QString TCommon::TaskDialogCaption(const QString& ACaption) {
    if (!ACaption.isEmpty()) {
        return ACaption;
    }
    const QString product = ProductName();
    return product.isEmpty() ? ApplicationTitle() : product;
}

int TCommon::PrepareAndExecTaskDialogEx(const QString& AText, const QString& ACaption,
                                        const QString& ACustomButtons, const QString& ACheckboxText,
                                        bool& VerifyResult, const TCommonButtons& ACommonButtons,
                                        int ADefaultButton, TTaskDialogIcon AIcon,
                                        const TTaskDialogButtonClickEvent& AOnClick) {
    // Task dialogs skip the CanShowMessageBox check, so they show even while a message box is
    // open.
    return Platform().ExecuteTaskDialog(AText, TaskDialogCaption(ACaption), ACustomButtons, ACheckboxText,
                                        VerifyResult, ACommonButtons, ADefaultButton, AIcon, AOnClick);
}

int TCommon::PrepareAndExecTaskDialog(const QString& AText, const QString& ACaption,
                                      const QString& ACustomButtons, const TCommonButtons& ACommonButtons,
                                      int ADefaultButton, TTaskDialogIcon AIcon,
                                      const TTaskDialogButtonClickEvent& AOnClick) {
    // Without checkbox text no check box is shown, so the verify result is written to a local and
    // dropped.
    bool discarded = false;
    return PrepareAndExecTaskDialogEx(AText, ACaption, ACustomButtons, QString(), discarded, ACommonButtons,
                                      ADefaultButton, AIcon, AOnClick);
}

bool TCommon::YesNoCustomQuestion(const QString& AText, const QString& ACaption,
                                  const QString& ACustomButtons, const TTaskDialogButtonClickEvent& AOnClick,
                                  bool DefaultYes) {
    // The default button is given as a modal result (mrYes or mrNo), not as a button position as
    // in MessageBox.
    return PrepareAndExecTaskDialog(AText, ACaption, ACustomButtons, {cbYes, cbNo}, DefaultYes ? mrYes : mrNo,
                                    tiQuestion, AOnClick) == mrYes;
}

int TCommon::YesNoCancelCustomQuestion(const QString& AText, const QString& ACaption,
                                       const QString& ACustomButtons,
                                       const TTaskDialogButtonClickEvent& AOnClick, bool DefaultYes) {
    return PrepareAndExecTaskDialog(AText, ACaption, ACustomButtons, {cbYes, cbNo, cbCancel},
                                    DefaultYes ? mrYes : mrNo, tiQuestion, AOnClick);
}

bool TCommon::YesNoCheckboxQuestion(const QString& AText, const QString& ACheckboxText, bool& VerifyResult,
                                    const QString& ACaption, bool DefaultYes) {
    // Only a Yes result counts; No, and any closing that gives neither button, give false, while
    // VerifyResult still receives the check box state.
    return PrepareAndExecTaskDialogEx(AText, ACaption, QString(), ACheckboxText, VerifyResult, {cbYes, cbNo},
                                      DefaultYes ? mrYes : mrNo, tiQuestion, nullptr) == mrYes;
}

int TCommon::YesNoCancelCheckboxQuestion(const QString& AText, const QString& ACheckboxText,
                                         bool& VerifyResult, const QString& ACaption, bool DefaultYes) {
    return PrepareAndExecTaskDialogEx(AText, ACaption, QString(), ACheckboxText, VerifyResult,
                                      {cbYes, cbNo, cbCancel}, DefaultYes ? mrYes : mrNo, tiQuestion,
                                      nullptr);
}

bool TCommon::YesNoDoNotAskAgainQuestion(const QString& AText, bool& bDoNotAsk, const QString& ACaption,
                                         bool DefaultYes) {
    // The check box label is translated here, so callers pass only the question text.
    return YesNoCheckboxQuestion(AText, MsgTr("Do not ask again"), bDoNotAsk, ACaption, DefaultYes);
}

int TCommon::YesNoCancelDoNotAskAgainQuestion(const QString& AText, bool& bDoNotAsk, const QString& ACaption,
                                              bool DefaultYes) {
    return YesNoCancelCheckboxQuestion(AText, MsgTr("Do not ask again"), bDoNotAsk, ACaption, DefaultYes);
}

bool TCommon::OkCheckboxMessage(const QString& AText, const QString& ACheckboxText, const QString& ACaption,
                                bool bWarning) {
    // The check box starts unticked; which button closed the dialog is ignored and only the box's
    // final state is returned.
    bool checked = false;
    PrepareAndExecTaskDialogEx(AText, ACaption, QString(), ACheckboxText, checked, {cbOK}, mrOk,
                               bWarning ? tiWarning : tiInformation, nullptr);
    return checked;
}

bool TCommon::OkDoNotShowAgainMessage(const QString& AText, const QString& ACaption, bool bWarning) {
    return OkCheckboxMessage(AText, MsgTr("Do not show again"), ACaption, bWarning);
}

void TCommon::OkCustomMessage(const QString& AText, const QString& ACustomButtons,
                              const TTaskDialogButtonClickEvent& AOnClick, const QString& ACaption) {
    PrepareAndExecTaskDialog(AText, ACaption, ACustomButtons, {cbOK}, mrOk, tiInformation, AOnClick);
}

int TCommon::MessageBoxPos(const QString& Msg, const QString& Capt, TMsgDlgType DlgType,
                           const TMsgDlgButtons& Buttons, TMsgDefaultButton DefButton, int X, int Y) {
    // Bypasses the refusal check, the before and after hooks and the caption fallback that
    // MessageBox applies.
    return Platform().MessageBoxPos(Msg, Capt, DlgType, Buttons, static_cast<std::uint8_t>(DefButton), X, Y);
}

bool TCommon::CanShowMessageBox(const QString& Msg) {
    return Platform().CanShowMessageBox(Msg);
}
void TCommon::PlayBeep(TMsgDlgType ActionType) {
    Platform().PlayBeep(ActionType);
}
void TCommon::WarningBeep(const QString& Caller, bool DebugComm) {
    Platform().WarningBeep(Caller, DebugComm);
}

void TCommon::Beep(std::uint32_t Freq, std::uint32_t Duration) {
    // Frequency and duration are narrowed from unsigned to int for the platform call.
    Platform().Beep(static_cast<int>(Freq), static_cast<int>(Duration));
}

bool TCommon::TextInputBox(QObject* AOwner, const QString& ATitle, const QString& AText, QString& Value,
                           int MaxLength, const TInputBoxValidateEvent& ValidateHandler, bool bPassword) {
    // The executor comes from the UI library; asking for a box before it is installed is treated
    // as a programming error.
    if (!FInputBoxExecutor) {
        throw EProgrammingError(QStringLiteral("Missing input box implementation"));
    }
    TInputBoxRequest request;
    request.Owner = AOwner;
    request.Title = ATitle;
    request.Text = AText;
    request.MaxLength = MaxLength;
    request.Password = bPassword;
    request.OnValidate = ValidateHandler;
    // The executor edits a copy, so Value keeps its old text when the box is cancelled.
    QString text = Value;
    if (!FInputBoxExecutor(request, text)) {
        return false;
    }
    Value = text;
    return true;
}

bool TCommon::NumInputBox(QObject* AOwner, const QString& ATitle, const QString& AText, int AMin, int AMax,
                          int& Value, int MaxLength, const TInputBoxValidateEvent& ValidateHandler) {
    if (!FInputBoxExecutor) {
        throw EProgrammingError(QStringLiteral("Missing input box implementation"));
    }
    TInputBoxRequest request;
    request.Owner = AOwner;
    request.Title = ATitle;
    request.Text = AText;
    request.MaxLength = MaxLength;
    request.Numeric = true;
    request.Min = AMin;
    request.Max = AMax;
    request.OnValidate = ValidateHandler;
    // The box opens showing the current number, for example "5" for Value 5.
    QString text = QString::number(Value);
    if (!FInputBoxExecutor(request, text)) {
        return false;
    }
    // OK is only enabled for a number in range; a caller's handler may have passed other text.
    std::int64_t number = 0;
    // A text outside int range, such as "3000000000" (above 2147483647), is refused and Value
    // stays unchanged, so the cast below cannot overflow.
    if (!TryStrToInt(text, number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return false;
    }
    Value = static_cast<int>(number);
    return true;
}

QString TCommon::CheckInOut1WiresConnectionsString() {
    return QStringLiteral("!!! ") + MsgTr("Please check high pressure sensor wires connection.");
}

QString TCommon::CheckEzpWiresConnectionsString() {
    return QStringLiteral("!!! ") + MsgTr("Please check pump valve emulator (EZP) wires connection.");
}

QString TCommon::CheckPetrolInjWiresConnectionsString() {
    return QStringLiteral("!!! ") + MsgTr("Please check petrol injectors wires connection.");
}

QString TCommon::CheckPetrolInjWiresConnectionsAndDetectString() {
    return QStringLiteral("!!! ") +
           MsgTr("Please check petrol injectors wires connection and detect ignition sequence again.");
}

QString TCommon::Check12VignWiresConnectionsString() {
    return QStringLiteral("!!! ") + MsgTr("Please check 12V ignition wire connection.");
}

QString TCommon::CheckInOutEmulParametersString(bool AddExclamation) {
    const QString text = MsgTr("Please check input/output emulation parameters.");
    // The same sentence with or without the leading marks, for texts that add their own emphasis.
    return AddExclamation ? QStringLiteral("!!! ") + text : text;
}

QString TCommon::RequireVer(const QString& sVer) {
    // Joins the translated sentence and the version around ": >= ", for example sVer "2.5" gives
    // "...: >= 2.5"; RequireSingleVer below omits the ">=".
    return Format(QStringLiteral("%s: >= %s"), {MsgTr("This option requires gas ECU version"), sVer});
}

QString TCommon::RequireSingleVer(const QString& sVer) {
    return Format(QStringLiteral("%s: %s"), {MsgTr("This option requires gas ECU version"), sVer});
}

QString TCommon::TestSolutionString() {
    return QStringLiteral("     ****** ") + MsgTr("TEST SOLUTION") + QStringLiteral(" ******");
}

QString TCommon::YouActivateOnYourOwnResp() {
    return QStringLiteral("!!! ") + MsgTr("YOU ACTIVATE THIS MECHANISM ON YOUR OWN RESPONSIBILITY") +
           QStringLiteral(" !!!");
}

QString TCommon::ForVeryAdvancedUsers() {
    return QStringLiteral("!!! ") + MsgTr("THIS MECHANISM IS DEDICATED ONLY FOR ADVANCED USERS") +
           QStringLiteral(" !!!");
}

QString TCommon::IgnoringCausesProblems() {
    return QStringLiteral("!!! ") +
           MsgTr("IGNORING THIS PROBLEMS MAY CAUSE INCORRECT BEHAVIOR OF THE GAS ECU") +
           QStringLiteral(" !!!");
}

QString TCommon::CheckSettingAfterRepair() {
    return MsgTr(
               "After modifications, you will need to check settings manually and make appropriate "
               "corrections") +
           QStringLiteral(".");
}

QString TCommon::DoYouWantToRepair() {
    return MsgTr("Should the program perform an automatic repair?");
}

QString TCommon::ProgramForcedRepair() {
    return MsgTr("Program performed automatic repair of corrupted settings") + QStringLiteral(".");
}

QString TCommon::UnexpectedError() {
    return QStringLiteral("!!! ") + MsgTr("UNEXPECTED ERROR") + QStringLiteral(" !!!");
}

QString TCommon::EnableBluetoothWarning() {
    return MsgTr(".You must enable Bluetooth first");
}
QString TCommon::RequiredDefaultValues() {
    return MsgTr("REQUIRED RESTORATION OF DEFAULT VALUES");
}
QString TCommon::ForcedChangingParams() {
    return MsgTr("FORCED CHANGING PARAMETERS TO") + QStringLiteral(": ");
}
QString TCommon::OptionUnavailableInSlaveEcu() {
    return MsgTr("Option unavailable in SLAVE gas ECU");
}

QString TCommon::UnavailableInObdMasterSlaveString() {
    return MsgTr("Unavailable with OBD MASTER-SLAVE") + QStringLiteral(".");
}

QString TCommon::UnavailableInObdSlaveListenModeString() {
    // Listen mode reports the same text as master-slave mode.
    return UnavailableInObdMasterSlaveString();
}

QString TCommon::ClearAndReadObdOnlyInMasterGasEcuString() {
    return QStringLiteral("!!! ") +
           MsgTr("READING AND CLEARING OBD TROUBLE CODES IS ONLY AVAILABLE IN MASTER GAS ECU") +
           QStringLiteral(" !!!");
}

QString TCommon::OperationAborted() {
    return MsgTr("Operation aborted");
}

QString TCommon::MasterSlaveSynchronisationEnabled() {
    return MsgTr("MASTER-SLAVE synchronization mechanism is enabled");
}

QString TCommon::MasterSlaveSyncOperationAborted() {
    // Gives two lines: "Operation aborted." and then the synchronization sentence after a "*  "
    // bullet, each sentence translated separately.
    return OperationAborted() + QStringLiteral(".") + CRLF + QStringLiteral("*  ") +
           MasterSlaveSynchronisationEnabled() + QStringLiteral(".");
}

namespace {
// The three sentences that open the emulation-parameter warnings, with their breaks.
QString EmulationIntro(const char* First, const char* Third) {
    // Layout: first sentence and a blank line, then the fixed version sentence, then the third
    // sentence and a blank line, so callers append directly after it.
    return MsgTr(First) + QStringLiteral(".") + CRLF + CRLF +
           MsgTr("It was probably set using different software version") + QStringLiteral(".") + CRLF +
           MsgTr(Third) + QStringLiteral(".") + CRLF + CRLF;
}
}  // namespace

// Builds the intro, the manual-check and ignoring warnings, then ends with the question that the
// Yes button answers.
QString TCommon::EmulationParametersDiffString() {
    return EmulationIntro(
               "Emulation parameters in gas ECU are different from those embedded into the program",
               "If you have the MOST RECENT software version it is HIGHLY RECOMMENDED to update those "
               "parameters") +
           CheckSettingAfterRepair() + CRLF + IgnoringCausesProblems() + CRLF + CRLF +
           MsgTr("Do you want to update parameters?");
}

// Used when the connected firmware is too old to accept the correction; the question at the end
// asks about the firmware page instead of an update.
QString TCommon::EmulationParametersDiffStringOldFirmware(const QString& sActual, const QString& sRequired) {
    return EmulationIntro(
               "Emulation parameters in gas ECU are different from those embedded into the program",
               "If you have the MOST RECENT software version it is HIGHLY RECOMMENDED to update those "
               "parameters") +
           QStringLiteral("!!!!! ") +
           MsgTr("THIS PROGRAM WILL NOT BE ABLE TO CORRECT ALL REQUIRED PARAMETERS") +
           QStringLiteral(" !!!!!") + CRLF + QStringLiteral("!!!!! ") +
           MsgTr("IT IS REQUIRED TO UPDATE GAS ECU FIRMWARE VERSION FIRST") + QStringLiteral(" !!!!!") +
           CRLF + RequireVer(sRequired) + CRLF +
           Format(QStringLiteral("%s: %s"), {MsgTr("Connected gas ECU has version"), sActual}) + CRLF + CRLF +
           IgnoringCausesProblems() + CRLF + CRLF + MsgTr("Show update firmware page?");
}

QString TCommon::EmulationParametersNotSupportedAnymore() {
    return EmulationIntro(
               "Emulation type stored in gas ECU is not supported by this software",
               "If you have the MOST RECENT software version it is HIGHLY RECOMMENDED to disable this "
               "emulation") +
           CheckSettingAfterRepair() + CRLF + IgnoringCausesProblems() + CRLF + CRLF +
           MsgTr("Do you want to disable emulation?");
}

QString TCommon::OptionCutoutUnexpectedInjsString(bool bAfterConnect) {
    QString text =
        MsgTr("This option changes the strategy of handling another injections in the cycle") +
        QStringLiteral(".") + CRLF + CRLF + MsgTr("Enabling this option is required for some engines eg.") +
        CRLF + QStringLiteral(" *   VAG 2.0TSI 140kW(190HP) [DKZA] 2018 DUAL (DI+MPI) [DIGITAL]") + CRLF +
        MsgTr(
            "Without this option, cars with this engine will have troubles with random and hard to "
            "diagnose cylinder misfires") +
        QStringLiteral(".") + CRLF + CRLF;
    // After a connection the text urges enabling; otherwise it warns about other engines instead.
    if (bAfterConnect) {
        text += MsgTr("It is HIGHLY RECOMMENDED to enable this option") + QStringLiteral(".") + CRLF +
                IgnoringCausesProblems();
    } else {
        text +=
            MsgTr(
                "Enabling this option in another engines may lead to troubles with their work, especially in "
                "cars that often change number of injections in the cycle") +
            QStringLiteral(".");
    }
    return text;
}

QString TCommon::OptionHybridHint(bool bControlHint) {
    QString text =
        MsgTr("Smart gas valve") + QStringLiteral(" - ") + MsgTr("HYBRID") + CRLF +
        MsgTr(
            "When this option is enabled gas valve will not be closed after RPM has disappeared when the "
            "car is moving (vehicle speed read from OBD >0)") +
        QStringLiteral(".") + CRLF + CRLF +
        MsgTr("This option requires active OBD connection and \"Vehicle speed\" parameter available in OBD") +
        QStringLiteral(".");
    if (bControlHint) {
        // Hint controls take "|" as their line break, so each CRLF becomes one bar, and a blank
        // line becomes "||".
        text.replace(CRLF, QStringLiteral("|"));
        // Without a formatter the bar-separated text is returned as it is.
        if (OnFormatHTMLHint) {
            text = OnFormatHTMLHint(text);
        }
    }
    return text;
}

// --- translation

namespace {
const QString InterfaceDomain = QStringLiteral("Darudedo");
const QString HintsDomain = QStringLiteral("Duvivuzuda");

// The locale behind each Windows locale identifier of the language table.
QLocale LocaleFromId(std::uint32_t LocaleId) {
    // Every LocaleId in LangDetailsTable has a row here, each with a language and a territory.
    static const struct {
        std::uint32_t Id;
        QLocale::Language Language;
        QLocale::Territory Territory;
    } rows[] = {
        {0x0415, QLocale::Polish, QLocale::Poland},       {0x0409, QLocale::English, QLocale::UnitedStates},
        {0x0419, QLocale::Russian, QLocale::Russia},      {0x0427, QLocale::Lithuanian, QLocale::Lithuania},
        {0x0405, QLocale::Czech, QLocale::CzechRepublic}, {0x0407, QLocale::German, QLocale::Germany},
        {0x0410, QLocale::Italian, QLocale::Italy},       {0x041E, QLocale::Thai, QLocale::Thailand},
        {0x040E, QLocale::Hungarian, QLocale::Hungary},   {0x0408, QLocale::Greek, QLocale::Greece},
        {0x0C0A, QLocale::Spanish, QLocale::Spain},       {0x0402, QLocale::Bulgarian, QLocale::Bulgaria},
        {0x040C, QLocale::French, QLocale::France},       {0x0418, QLocale::Romanian, QLocale::Romania},
        {0x041F, QLocale::Turkish, QLocale::Turkey},      {0x0422, QLocale::Ukrainian, QLocale::Ukraine},
    };
    for (const auto& row : rows) {
        if (row.Id == LocaleId) {
            return QLocale(row.Language, row.Territory);
        }
    }
    // An unknown identifier gives the current default locale, not the C locale.
    return QLocale();
}

QString ExceptionClassName(const std::exception& E) {
    const char* mangled = typeid(E).name();
    int status = 0;
    // Passing null buffers makes the demangler allocate the result, which must be released with
    // free.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // When demangling fails the raw name from typeid is shown instead.
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // Freeing null is allowed, so the failure path needs no separate check.
    std::free(demangled);
    return name;
}

QString ExceptionMessage(const std::exception& E) {
    // The program's own exceptions carry a QString message; others only offer what().
    if (const auto* own = dynamic_cast<const Exception*>(&E)) {
        return own->Message();
    }
    return QString::fromUtf8(E.what());
}
}  // namespace

const std::vector<TLangDetails>& LangDetailsTable() {
    // Sixteen rows; FindLangDetails returns the first row whose ShortLang matches, and LocaleId is
    // the key LocaleFromId looks up.
    static const std::vector<TLangDetails> table = {
        {QStringLiteral("pl"), 238, 0x0415, QStringLiteral("pl-PL")},
        {QStringLiteral("en"), 0, 0x0409, QStringLiteral("en-US")},
        {QStringLiteral("ru"), 204, 0x0419, QStringLiteral("ru-RU")},
        {QStringLiteral("lt"), 186, 0x0427, QStringLiteral("lt-LT")},
        {QStringLiteral("cz"), 238, 0x0405, QStringLiteral("cs-CZ")},
        {QStringLiteral("de"), 0, 0x0407, QStringLiteral("de-DE")},
        {QStringLiteral("it"), 0, 0x0410, QStringLiteral("it-IT")},
        {QStringLiteral("th"), 222, 0x041E, QStringLiteral("th-TH")},
        {QStringLiteral("hu"), 0, 0x040E, QStringLiteral("hu-HU")},
        {QStringLiteral("gr"), 161, 0x0408, QStringLiteral("el-GR")},
        {QStringLiteral("es"), 0, 0x0C0A, QStringLiteral("es-ES")},
        {QStringLiteral("bg"), 0, 0x0402, QStringLiteral("bg-BG")},
        {QStringLiteral("fr"), 0, 0x040C, QStringLiteral("fr-FR")},
        {QStringLiteral("ro"), 0, 0x0418, QStringLiteral("ro-RO")},
        {QStringLiteral("tr"), 162, 0x041F, QStringLiteral("tr-TR")},
        {QStringLiteral("ua"), 204, 0x0422, QStringLiteral("ua-UA")},
    };
    return table;
}

bool TCommon::FindLangDetails(const QString& Lang, TLangDetails& Details) {
    // Only the part before the first underscore is compared, so "pl_PL" finds "pl" and a code
    // without an underscore is compared whole.
    const QString code = Lang.section(QLatin1Char('_'), 0, 0);
    for (const TLangDetails& row : LangDetailsTable()) {
        if (row.ShortLang == code) {
            Details = row;
            return true;
        }
    }
    // On a miss Details is reset so the caller never keeps a previous row's values.
    Details = TLangDetails();
    return false;
}

void TCommon::InitGnuGetText(const QString& GnuGetTextDomain, const QString& DefaultLanguage,
                             const TValidateLanguageEvent& ValidateLangProc) {
    // Stored separately so ValidateMoFile can reach the interface catalogue after the engine's
    // domain has been switched.
    FDefaultGnuGetTextDomain = GnuGetTextDomain;
    FGnuGetText.SetTextDomain(GnuGetTextDomain);
    // The engine's own exclusions (action categories, help keywords, fonts) have no Qt
    // counterpart; the platform adds those of its controls.
    if (PlatformUtil) {
        PlatformUtil->InitGnuGettextIgnores();
    }
    // Read before UseLanguage below, while the engine still holds the system's language; reading
    // it later would give the default language.
    FInitialLanguage = LanguageShortCode();
    // Maps the standard Czech code to the program's own code used in the language table.
    if (FInitialLanguage == QLatin1String("cs")) {
        FInitialLanguage = QStringLiteral("cz");
    }
    // A system language the edition does not offer is replaced by the default, so InitialLanguage
    // always passes the validator when one is given.
    if (ValidateLangProc && !ValidateLangProc(FInitialLanguage)) {
        FInitialLanguage = DefaultLanguage;
    }
    // An empty default leaves the engine on the system's language, while ApplyLanguage still runs
    // with the empty text.
    if (!DefaultLanguage.isEmpty()) {
        FGnuGetText.UseLanguage(DefaultLanguage);
    }
    // Format settings follow DefaultLanguage, not FInitialLanguage, which is only recorded here.
    ApplyLanguage(DefaultLanguage);
}

QString TCommon::LanguageShortCode() const {
    // For example "pl_PL" gives "pl" and "EN" gives "en".
    return CurrentLanguage().left(2).toLower();
}

QLocale TCommon::GetLangSpecyficFormatSettings(const QString& Lang) {
    TLangDetails details;
    // Languages missing from the table get the current default locale.
    return FindLangDetails(Lang, details) ? LocaleFromId(details.LocaleId) : QLocale();
}

void TCommon::ApplyLanguage(const QString& Lang) {
    // The stored settings are replaced even for an unknown language, then holding the current
    // default locale.
    FSpecyficFormatSettings = GetLangSpecyficFormatSettings(Lang);
    TLangDetails details;
    // The process default locale changes only for a language in the table, so an unknown language
    // leaves it as it was.
    if (FindLangDetails(Lang, details)) {
        // The process-wide conventions follow the language; the program's own fixed settings
        // do not.
        QLocale::setDefault(FSpecyficFormatSettings);
    }
}

void TCommon::SwitchLanguage(const QString& Value) {
    // Setting the current language again returns early, so components are not re-translated.
    if (Value == CurrentLanguage()) {
        return;
    }
    FGnuGetText.UseLanguage(Value);
    ApplyLanguage(Value);
    // Deleted components leave null pointers; they are dropped first so the list does not grow
    // with dead entries.
    FTranslated.removeAll(QPointer<QObject>());
    // Iterates over a copy, so Translate or UnTranslate calls made while re-translating do not
    // disturb the loop.
    const QList<QPointer<QObject>> components = FTranslated;
    for (qsizetype i = 0; i < components.size(); ++i) {
        QObject* component = components[i];
        // A component may be deleted by an earlier component's re-translation, so each entry is
        // checked again.
        if (!component) {
            continue;
        }
        try {
            if (FComponentTranslator) {
                FComponentTranslator->RetranslateComponent(component);
            }
        } catch (const std::exception& e) {
            // The index is the component's position in the copied list; the original exception's
            // class and message are wrapped into the programming error, ending the loop.
            throw EProgrammingError(
                QStringLiteral("Unable to translate component [%d] - %s. Cause: (%s) %s"),
                {static_cast<long long>(i), QString::fromLatin1(component->metaObject()->className()),
                 ExceptionClassName(e), ExceptionMessage(e)});
        }
        FixTranslations(component);
    }
}

void TCommon::Translate(QObject* AComponent) {
    if (FGnuGetText.TextDomain() == QLatin1String(TGnuGetText::NoDomain)) {
        throw EProgrammingError(QStringLiteral("GnuGetText domain not assigned yet"));
    }
    if (!AComponent || FTranslated.contains(AComponent)) {
        return;
    }
    // Appended before translating, so the list keeps the order of first translation that
    // SwitchLanguage follows.
    FTranslated.append(AComponent);
    // Without an installed translator the component is only recorded, and its texts stay
    // unchanged.
    if (FComponentTranslator) {
        FComponentTranslator->TranslateComponent(AComponent);
    }
    FixTranslations(AComponent);
}

void TCommon::UnTranslate(QObject* AComponent) {
    // Only stops future re-translation; texts already translated stay as they are.
    FTranslated.removeAll(AComponent);
}

void TCommon::FixTranslations(QObject* AComponent) {
    // Font character sets need no repair: Qt fonts cover every script.
    if (FComponentTranslator && AComponent) {
        // Null components and a missing translator are both skipped silently.
        FComponentTranslator->FixTranslations(AComponent);
    }
}

void TCommon::SetComponentTranslator(std::unique_ptr<TComponentTranslator> Translator) {
    // Replacing the translator destroys the previous one.
    FComponentTranslator = std::move(Translator);
}

bool TCommon::ValidateMoFile(const QString& ADomain, const QString& ASoftVer, QString& AFileVer) {
    // The guard restores the engine's previous domain on every exit, including an exception from
    // Header or DGetText.
    struct TRestoreDomain {
        TGnuGetText& Engine;
        QString Domain;
        ~TRestoreDomain() { Engine.SetTextDomain(Domain); }
    } restore{FGnuGetText, FGnuGetText.TextDomain()};
    FGnuGetText.SetTextDomain(ADomain);

    // The catalogue header is searched line by line for this key, case-insensitively; the first
    // match wins and its value is trimmed.
    static const QString key = QStringLiteral("Compatible-Software-Version:");
    AFileVer.clear();
    const QStringList lines = FGnuGetText.Header(ADomain).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(key, Qt::CaseInsensitive)) {
            AFileVer = line.mid(key.size()).trimmed();
            break;
        }
    }
    // Compared before the fallback below, so the "Unknown" text never counts as a matching
    // version.
    const bool result = ASoftVer == AFileVer;
    if (AFileVer.isEmpty()) {
        // In the interface's catalogue: the domain checked may be the one that is missing.
        AFileVer = FGnuGetText.DGetText(
            FDefaultGnuGetTextDomain.isEmpty() ? InterfaceDomain : FDefaultGnuGetTextDomain,
            QStringLiteral("Unknown"));
    }
    return result;
}

void TCommon::ValidateMoFiles() {
    QString softVer = OnFileVersion ? OnFileVersion() : QString();
    // Keeps only the part before the first dash, for example "3.2.1-beta" becomes "3.2.1".
    if (const int dash = softVer.indexOf(QLatin1Char('-')); dash >= 0) {
        softVer.truncate(dash);
    }
    QString appVer;
    QString hintsVer;
    // Both catalogues are checked, even when the first fails, so one warning can name both.
    const bool app = ValidateMoFile(InterfaceDomain, softVer, appVer);
    const bool hints = ValidateMoFile(HintsDomain, softVer, hintsVer);
    // The warning is shown only when at least one catalogue differs, and it lists only the
    // differing ones.
    if (app && hints) {
        return;
    }
    // The header line names the program's version; each differing catalogue then gets a bulleted
    // line with its own version.
    QString text = Format(QStringLiteral("%s [%s]:"),
                          {MsgTr("The following translations are for different software version"), softVer}) +
                   CRLF;
    if (!app) {
        text += Format(QStringLiteral("   * %s: %s"), {MsgTr("Language translation files"), appVer}) + CRLF;
    }
    if (!hints) {
        text += Format(QStringLiteral("   * %s: %s"),
                       {MsgTr("Long descriptions of options translation files"), hintsVer}) +
                CRLF;
    }
    text += CRLF + MsgTr("It is suggested to reinstall application.");
    WarningMessage(text, ProductName());
}

// --- files and folders

// --- shell and processes

// --- OBD trouble-code texts

// --- stream scrambler
