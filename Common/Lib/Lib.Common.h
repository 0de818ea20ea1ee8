#pragma once
// TCommon: the program-wide utility object. Exactly one instance, created by the start-up object
// among the first application-wide objects and reached through the global `Common` until the
// program ends. Its services are grouped below by area; widget-facing services live in the UI
// library, since the core never includes a widget header.

#include "Lib.Types.h"

#include <QObject>
#include <QString>

// --- messages and translation: their types
#include "Lib.GnuGetText.h"
#include "Lib.PlatformUtil.h"

#include <QList>
#include <QLocale>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The caller's extra check of an input box's text; it may clear Valid.
using TInputBoxValidateEvent = std::function<void(const QString& Text, bool& Valid)>;

// One input box as the UI library shows it (a text box, or a number box when Numeric).
struct TInputBoxRequest {
    QObject* Owner = nullptr;  // the form it is centred on
    QString Title;             // window caption
    QString Text;              // prompt above the edit field
    int MaxLength = 0;         // most characters the field accepts
    bool Password = false;
    bool Numeric = false;  // digits only, Min <= value <= Max
    int Min = 0;
    int Max = 0;
    TInputBoxValidateEvent OnValidate;
    // Whether OK may be pressed with this edit text; checked before showing and on every change.
    bool IsValid(const QString& EditText) const;
};
// Shows the box modally; true (and Value set to the edit text) when it closed with OK.
using TInputBoxExecutor = std::function<bool(const TInputBoxRequest& Request, QString& Value)>;

// True when the edition offers the language code.
using TValidateLanguageEvent = std::function<bool(const QString& Lang)>;

// One interface language: the program's code, the font character set, the Windows locale
// identifier and the locale name, as the program's settings and catalogues know them.
struct TLangDetails {
    QString ShortLang;
    std::uint8_t Charset = 0;
    std::uint32_t LocaleId = 0;
    QString LocaleName;
};
// The sixteen languages, in the program's order.
const std::vector<TLangDetails>& LangDetailsTable();

// Translates the texts of a component and of everything it holds. The UI library installs the
// widget-aware one; the core keeps widget headers out.
class TComponentTranslator {
public:
    virtual ~TComponentTranslator() = default;
    // The first time a component is seen its texts are remembered as the texts it was created
    // with; every later translation starts again from those.
    virtual void TranslateComponent(QObject* AComponent) = 0;
    virtual void RetranslateComponent(QObject* AComponent) = 0;
    // Repairs what translating leaves behind (controls showing an action's texts).
    virtual void FixTranslations(QObject* AComponent) = 0;
};

class TCommon : public QObject {
    Q_OBJECT
public:
    explicit TCommon(QObject* Parent = nullptr);
    ~TCommon() override;

    // --- core, format settings, version texts

    // --- parsing and formatting

    // --- messages, questions, input boxes and task dialogs
    // Boxes are shown by the platform object (PlatformUtil), main thread only. One message box at
    // a time: a message or question that comes while one is open is not shown (questions then
    // give their refusal result). Task dialogs always show. Callers translate their texts.

    // Seams to this object's core services, filled where those are built: the product name shown
    // in captions, the program's file version and the HTML hint formatter. Unset: an empty text,
    // and the hint unchanged.
    std::function<QString()> OnDefaultProductName;
    std::function<QString()> OnFileVersion;
    std::function<QString(const QString&)> OnFormatHTMLHint;

    // The result of a question that was not shown; matches none of the offered buttons.
    static constexpr int QuestionSuppressed = 10;

    void InformationMessage(const QString& Text, const QString& Caption = QString());
    void WarningMessage(const QString& Text, const QString& Caption = QString());
    void ErrorMessage(const QString& Text, const QString& Caption = QString());
    // Buttons OK, Cancel; the modal result.
    int OkCancelQuestion(const QString& Text, const QString& Caption = QString(), bool DefaultOK = true,
                         bool Warning = false);
    // Buttons Cancel, Retry (in that order); the modal result.
    int RetryCancelQuestion(const QString& Text, const QString& Caption = QString(), bool DefaultRetry = true,
                            bool Warning = false);
    // True for Yes.
    bool YesNoQuestion(const QString& Text, const QString& Caption = QString(), bool DefaultYes = true,
                       bool Warning = false);
    int YesNoCancelQuestion(const QString& Text, const QString& Caption = QString(), bool DefaultYes = true,
                            bool Warning = false);

    // Task dialogs; ACustomButtons holds one extra caption a line, AOnClick may be empty.
    bool YesNoCustomQuestion(const QString& AText, const QString& ACaption, const QString& ACustomButtons,
                             const TTaskDialogButtonClickEvent& AOnClick, bool DefaultYes = true);
    int YesNoCancelCustomQuestion(const QString& AText, const QString& ACaption,
                                  const QString& ACustomButtons, const TTaskDialogButtonClickEvent& AOnClick,
                                  bool DefaultYes = true);
    bool YesNoCheckboxQuestion(const QString& AText, const QString& ACheckboxText, bool& VerifyResult,
                               const QString& ACaption = QString(), bool DefaultYes = true);
    int YesNoCancelCheckboxQuestion(const QString& AText, const QString& ACheckboxText, bool& VerifyResult,
                                    const QString& ACaption = QString(), bool DefaultYes = true);
    bool YesNoDoNotAskAgainQuestion(const QString& AText, bool& bDoNotAsk,
                                    const QString& ACaption = QString(), bool DefaultYes = true);
    int YesNoCancelDoNotAskAgainQuestion(const QString& AText, bool& bDoNotAsk,
                                         const QString& ACaption = QString(), bool DefaultYes = true);
    // The final state of the check box (not the button).
    bool OkCheckboxMessage(const QString& AText, const QString& ACheckboxText,
                           const QString& ACaption = QString(), bool bWarning = false);
    bool OkDoNotShowAgainMessage(const QString& AText, const QString& ACaption = QString(),
                                 bool bWarning = false);
    void OkCustomMessage(const QString& AText, const QString& ACustomButtons,
                         const TTaskDialogButtonClickEvent& AOnClick, const QString& ACaption = QString());
    int PrepareAndExecTaskDialogEx(const QString& AText, const QString& ACaption,
                                   const QString& ACustomButtons, const QString& ACheckboxText,
                                   bool& VerifyResult, const TCommonButtons& ACommonButtons,
                                   int ADefaultButton, TTaskDialogIcon AIcon,
                                   const TTaskDialogButtonClickEvent& AOnClick);
    int PrepareAndExecTaskDialog(const QString& AText, const QString& ACaption, const QString& ACustomButtons,
                                 const TCommonButtons& ACommonButtons, int ADefaultButton,
                                 TTaskDialogIcon AIcon, const TTaskDialogButtonClickEvent& AOnClick);

    // Straight to the platform: no suppression, no counting, no caption default.
    int MessageBoxPos(const QString& Msg, const QString& Capt, TMsgDlgType DlgType,
                      const TMsgDlgButtons& Buttons, TMsgDefaultButton DefButton, int X, int Y);
    bool CanShowMessageBox(const QString& Msg);
    void PlayBeep(TMsgDlgType ActionType);
    void WarningBeep(const QString& Caller, bool DebugComm);
    void Beep(std::uint32_t Freq, std::uint32_t Duration);

    // Modal input boxes, shown by the executor the UI library installs; true when closed with OK
    // (Value then takes the edit text or number). ValidateHandler may be empty.
    bool TextInputBox(QObject* AOwner, const QString& ATitle, const QString& AText, QString& Value,
                      int MaxLength, const TInputBoxValidateEvent& ValidateHandler, bool bPassword);
    bool NumInputBox(QObject* AOwner, const QString& ATitle, const QString& AText, int AMin, int AMax,
                     int& Value, int MaxLength, const TInputBoxValidateEvent& ValidateHandler);
    void SetInputBoxExecutor(TInputBoxExecutor Executor) { FInputBoxExecutor = std::move(Executor); }

    // Fixed texts: each sentence translated, the marks, punctuation and line breaks not.
    QString CheckInOut1WiresConnectionsString();
    QString CheckEzpWiresConnectionsString();
    QString CheckPetrolInjWiresConnectionsString();
    QString CheckPetrolInjWiresConnectionsAndDetectString();
    QString Check12VignWiresConnectionsString();
    QString CheckInOutEmulParametersString(bool AddExclamation);
    QString RequireVer(const QString& sVer);
    QString RequireSingleVer(const QString& sVer);
    QString TestSolutionString();
    QString YouActivateOnYourOwnResp();
    QString ForVeryAdvancedUsers();
    QString IgnoringCausesProblems();
    QString CheckSettingAfterRepair();
    QString DoYouWantToRepair();
    QString ProgramForcedRepair();
    QString UnexpectedError();
    QString EnableBluetoothWarning();
    QString RequiredDefaultValues();
    QString ForcedChangingParams();
    QString OptionUnavailableInSlaveEcu();
    QString UnavailableInObdMasterSlaveString();
    QString UnavailableInObdSlaveListenModeString();
    QString ClearAndReadObdOnlyInMasterGasEcuString();
    QString OperationAborted();
    QString MasterSlaveSynchronisationEnabled();
    QString MasterSlaveSyncOperationAborted();
    QString EmulationParametersDiffString();
    QString EmulationParametersDiffStringOldFirmware(const QString& sActual, const QString& sRequired);
    QString EmulationParametersNotSupportedAnymore();
    QString OptionCutoutUnexpectedInjsString(bool bAfterConnect);
    QString OptionHybridHint(bool bControlHint);

    // --- translation
    // Main thread only. The engine starts with the system's language; set-up runs once at start,
    // before any component is translated.
    void InitGnuGetText(const QString& GnuGetTextDomain, const QString& DefaultLanguage,
                        const TValidateLanguageEvent& ValidateLangProc);
    // Translates a component now and keeps it for re-translation when the language changes;
    // raises EProgrammingError before set-up. A component already kept is left alone.
    void Translate(QObject* AComponent);
    void UnTranslate(QObject* AComponent);
    void FixTranslations(QObject* AComponent);
    // The number and date conventions of the language's locale (the current default locale for
    // a language the program does not know).
    QLocale GetLangSpecyficFormatSettings(const QString& Lang);
    // Whether the domain's catalogue was made for ASoftVer; AFileVer gets its version (the
    // translated "Unknown" when it has none, as a missing catalogue has none).
    bool ValidateMoFile(const QString& ADomain, const QString& ASoftVer, QString& AFileVer);
    // Checks both catalogues against the program's version and warns when one differs.
    void ValidateMoFiles();

    // The Language property: the engine's language; setting it switches the language and
    // re-translates every kept component in order.
    QString CurrentLanguage() const { return FGnuGetText.GetCurrentLanguage(); }
    void SwitchLanguage(const QString& Value);
    // The first two characters of the language, lower case.
    QString LanguageShortCode() const;
    const QString& InitialLanguage() const { return FInitialLanguage; }
    const QString& DefaultGnuGetTextDomain() const { return FDefaultGnuGetTextDomain; }
    // The language's number and date conventions, also made the process-wide default locale.
    const QLocale& LangSpecyficFormatSettings() const { return FSpecyficFormatSettings; }
    // The row of the language (cut at its first "_"); false when it has none.
    static bool FindLangDetails(const QString& Lang, TLangDetails& Details);
    TGnuGetText& GnuGetText() { return FGnuGetText; }
    void SetComponentTranslator(std::unique_ptr<TComponentTranslator> Translator);

    // --- files and folders

    // --- shell and processes

    // --- OBD trouble-code texts

    // --- stream scrambler

private:
    // --- core fields

    // --- messages fields
    TPlatformUtil& Platform();
    int MessageBox(const QString& Text, const QString& Caption, TMsgDlgType DlgType,
                   const TMsgDlgButtons& Buttons, TMsgDefaultButton DefButton, int Refused);
    QString TaskDialogCaption(const QString& ACaption);
    QString ProductName();
    TInputBoxExecutor FInputBoxExecutor;

    // --- translation fields
    void ApplyLanguage(const QString& Lang);
    QString FInitialLanguage;
    QList<QPointer<QObject>> FTranslated;  // kept for re-translation, in order; not owned
    QString FDefaultGnuGetTextDomain;
    QLocale FSpecyficFormatSettings;
    TGnuGetText FGnuGetText;
    std::unique_ptr<TComponentTranslator> FComponentTranslator;

    // --- files and shell fields

    // --- further fields
};

// The one instance; set by its constructor, cleared by its destructor.
extern TCommon* Common;
