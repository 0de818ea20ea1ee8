#pragma once
// TCommon: the program-wide utility object. Exactly one instance, created by the start-up object
// among the first application-wide objects and reached through the global `Common` until the
// program ends. Its services are grouped below by area; widget-facing services live in the UI
// library, since the core never includes a widget header.

#include "Lib.Types.h"

#include <QObject>
#include <QString>
#include <atomic>

ORVEX_ENUM(TProgramVersionFormatOption, pfoFull);

// --- messages and translation: their types
#include "Lib.GnuGetText.h"
#include "Lib.PlatformUtil.h"

#include <QHash>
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

// The program's title ("QUARN-ORVEX - 1.0.0.0"), kept as this dynamic property of the application
// object: dialogs without a caption of their own take it. It is not the application's display
// name, which Linux desktops append to every window title.
constexpr const char* ProgramTitleProperty = "ProgramTitle";
// That title, or the application's name before the start-up sets it.
QString ProgramTitle();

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

// --- files, shell and processes: their types
#include "Platform.IniFiles.h"

#include <QStringList>
#include <QUrl>

// Delphi's file attributes, as FindAll takes them. Plain files always match; a hidden file (name
// beginning with ".") needs faHidden, a folder faDirectory, anything neither file nor folder faSysFile.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faNormal = 0x80;
constexpr int faAnyFile = 0x1FF;

// OnCreateForm: the class of the form about to be created.
using TFormClassProcedure = std::function<void(const QMetaObject* AClass)>;

// Tells its creator when a component is freed: created owned by the component to watch, it is
// freed with it, and its destructor calls OnDestroy with the guard as sender. The freed component
// is the sender's OwnerRef; it is being destroyed then, so the handler only compares the pointer.
class TComponentDestroyGuard : public QObject {
    Q_OBJECT
public:
    explicit TComponentDestroyGuard(QObject* AOwner, TNotifyEvent ADestroyEvent = {});
    ~TComponentDestroyGuard() override;
    QObject* OwnerRef() const { return FOwnerRef; }

private:
    QObject* const FOwnerRef;
    TNotifyEvent FOnDestroy;
};

ORVEX_ENUM(TAppInstanceOption, aioCount, aioKill);
using TAppInstanceOptions = TSet<TAppInstanceOption>;

// This process's entry among the running copies of the program: a file in a private per-user
// folder, held under an exclusive lock while the process lives. The lock ends with the process,
// whatever way it ends, so an entry without its lock is a leftover.
class TAppInstanceLock {
public:
    TAppInstanceLock() = default;
    TAppInstanceLock(const TAppInstanceLock&) = delete;
    TAppInstanceLock& operator=(const TAppInstanceLock&) = delete;
    // Leaves the folder: the entry is removed and the lock given up.
    ~TAppInstanceLock();
    // Takes this process's entry in FolderPath (made when missing); true while it is held.
    bool Acquire(const QString& FolderPath);
    bool Held() const { return FFd >= 0; }

private:
    int FFd = -1;
    QString FPath;
};

// What the shell helpers ask of the desktop; the UI library installs the real one. Without one,
// nothing opens and Bluetooth counts as off.
class TShellServices {
public:
    virtual ~TShellServices() = default;
    // Hands a local file or folder (file: address) or a web address to the desktop's default
    // handler; on failure ErrorText says why.
    virtual bool OpenUrl(const QUrl& Url, QString& ErrorText) = 0;
    // The system's Bluetooth adapter exists and its radio is on.
    virtual bool IsBluetoothEnabled() = 0;
};

class QLocalServer;

class TCommon : public QObject {
    Q_OBJECT
public:
    explicit TCommon(QObject* Parent = nullptr);
    ~TCommon() override;

    // --- core, format settings, version texts

    // The fixed settings of everything the program writes for itself: no thousands separator,
    // decimal ".", dates "yyyy-mm-dd" with "-", times "hh:mm" and "hh:mm:ss.zzz" with ":".
    static TFormatSettings GetStandardFormatSettings();
    // Version texts are shown in captions: NUL, CR and LF become blanks.
    static QString CaptionText(QString Text);
    const TFormatSettings& FormatSettings() const { return FFormatSettings; }

    // Texts of the program's version block (read at start by the common services), with NUL, CR
    // and LF turned into blanks; empty before the common services exist.
    QString GetVerFileVersion() const;
    QString GetVerFileDescription() const;
    QString GetVerInternalName() const;
    QString GetVerProductName() const;
    QString GetVerProductVersion() const;
    QString GetVerComments() const;
    QString GetVerCompanyName() const;
    QString GetVerOriginalFilename() const;
    QString GetVerSpecialBuild() const;
    // The program's current version (its product version).
    QString CurrentVersion() const;
    QString DefaultProductName() const { return FCustomProductName; }
    // pfoFull: product name, " - ", file version.
    QString FormatProgramVersion(TProgramVersionFormatOption Option) const;

    // Compares two version texts part by part ("5.10" > "5.9"); texts with different part counts
    // are compared as plain text. Anything after the first blank is ignored. Never raises.
    static TValueRelationship SoftwareVersionCompare(const QString& Ver1, const QString& Ver2);

    // Milliseconds since this object was created (wraps after 49.7 days). Any thread.
    std::uint32_t GetMsFromProgramStart() const;
    std::uint32_t TickCountStart() const { return FTickCountStart; }
    // Milliseconds from creation to the end of the program's initialisation, stored once.
    std::int32_t TickCountStartup() const { return FTickCountStartup; }
    void SetTickCountStartup(std::int32_t Value) { FTickCountStartup = Value; }

    // (C2 × (100 − Percent) + C1 × Percent) / 100, halves to even.
    static std::uint8_t GradientColorByte(std::uint8_t C1, std::uint8_t C2, double Percent);
    // Channel by channel from CFrom (0) to CTo (100). Raises EProgrammingError outside 0 .. 100.
    static TColor GradientColorPercent(TColor CFrom, TColor CTo, double Perc);
    // The colour of Value on a scale with the negative end Min, the positive end Max and the
    // neutral point Default. Raises EProgrammingError when that gives no percentage in 0 .. 100.
    static TColor GradientColor(TColor CFrom, TColor CTo, double Min, double Max, double Value,
                                double Default);

    // True when Ref is set; the other arguments have no effect.
    static bool IsAssigned(const void* Ref, const QString& DebugMsg = {}, bool bDebug = false,
                           bool bRise = false);
    // Returns the flag and clears it. Flags another thread raises are atomics.
    static bool GetAndClear(bool& AField);
    static bool GetAndClear(bool* boolPtr);
    static bool GetAndClear(std::atomic<bool>& AField) { return AField.exchange(false); }
    // Screen pixels per inch / 96; 1 when unknown.
    double GetScreenRatio() const;
    // Waits Milliseconds on the main thread while still handling events every Interval ms,
    // optionally with the wait cursor.
    void Sleep(std::uint32_t Milliseconds, std::uint32_t Interval, bool ChangeCursor);
    // Forgets the reference without touching the object behind it.
    template <typename T>
    static void SafeReleaseInterface(T*& I) {
        I = nullptr;
    }

    const QString& CustomProductName() const { return FCustomProductName; }
    void SetCustomProductName(const QString& Value) { FCustomProductName = Value; }
    const QString& RegInstallPath() const { return FRegInstallPath; }
    void SetRegInstallPath(const QString& Value) { FRegInstallPath = Value; }
    const QString& DocsDir() const { return FDocsDir; }
    void SetDocsDir(const QString& Value) { FDocsDir = Value; }

    // --- parsing and formatting
    // None of these raises on bad text and all are safe from any thread.

    // Empty text: 0 and true. Decimal with optional sign, or hexadecimal after "$"; 32 bits.
    static bool TryStringToInt(const QString& Value, std::int32_t& IntValue);
    static std::int32_t StringToInt(const QString& Value);
    // Empty text: 0 and true. The process-wide (interface language's) decimal separator.
    static bool TryStringToFloat(const QString& Value, double& DoubleValue);
    // As TryStringToFloat with separator as the only decimal separator.
    static bool TryStringToFloatEx(const QString& Value, QChar separator, double& DoubleValue);
    // For text typed by a user: tries ",", then ".", then the language's separator.
    static bool TryStringToFloatWithCommonSeparators(const QString& Value, double& DoubleValue);
    static double StringToFloat(const QString& Value);
    // With "." as decimal separator, whatever the language.
    static double StringAsDouble(const QString& Value);
    // True exactly for "On".
    static bool StringAsBool(const QString& Value);
    // A date in DateFormat's order with "-", optionally followed by a time with ":".
    bool TryStringToDateTime(const QString& DtString, const QString& DateFormat, const QString& TimeFormat,
                             TDateTime& Res) const;
    // "Dec  7 2014" -> "2014" + delimiter + "12" + delimiter + " 7"; empty for 10 characters or fewer.
    static QString DecodeShortDate(const QString& Buffer, const QString& delimiter);
    // "2014-12-07" -> "Dec" + delimiter + "07" + delimiter + "2014"; empty unless 10 characters.
    static QString EncodeShortDate(const QString& Buffer, const QString& delimiter);
    // Strings := the parts of Input split at Delimiter and at blanks and control characters; a part
    // in double quotes is taken whole ("" inside stands for one quote).
    static void StringSplit(QChar Delimiter, const QString& Input, QStringList& Strings);
    // The same, but only Delimiter splits.
    static void StringSplitEx(QChar Delimiter, const QString& Input, QStringList& Strings);
    static bool CharInSet(QChar C, std::initializer_list<QChar> CharSet);

    // Fixed notation, 2 decimals, fixed settings: 3.14159 -> "3.14".
    static QString DoubleAsString(double Value);
    QString DoubleAsStringPrecision(double Value, int Precision, int Digits) const;
    static QString BoolAsString(bool Value);
    // Bit (Bit and 31) of Number, bit 0 the least significant.
    static bool BitToBoolBigEndian(std::uint32_t Number, std::uint8_t Bit);
    // The controller's 32-bit date and time to the minute: year (bits 31-20), month (19-16),
    // day (15-11), hour (10-6), minute (5-0).
    static std::uint32_t EncodeTimeAndDate(TDateTime time);
    static void DecodeTimeAndDate(std::uint32_t deviceTime, std::uint16_t& Year, std::uint16_t& Month,
                                  std::uint16_t& Day, std::uint16_t& Hour, std::uint16_t& Min);
    // "yyyy-mm-dd hh:mm" of a device time.
    static QString DecodeTimeAndDateStr(std::uint32_t deviceTime);
    // "mm:ss" between two 32-bit tick counts (minutes not limited to two digits), across a wrap.
    static QString FormatElapsedTime(std::uint32_t StartTime, std::uint32_t StopTime);
    // Hint text "Title|Line 1|Line 2" as HTML paragraphs with a bold title; "<" and ">" escaped.
    static QString FormatHTMLHint(const QString& S);
    // The line through (x1, y1) and (x2, y2): y = a × x + b; a = 0 when x1 = x2.
    static void CalculateStraightLineParameters(double& a, double& b, double x1, double x2, double y1,
                                                double y2);
    static double EstimateValue(double x1, double x2, double y1, double y2, double RealValue);

    // --- messages, questions, input boxes and task dialogs
    // Boxes are shown by the platform object (PlatformUtil), main thread only. One message box at
    // a time: a message or question that comes while one is open is not shown (questions then
    // give their refusal result). Task dialogs always show. Callers translate their texts.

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
    // Whether the component is kept for re-translation (and so translated on its own, not as a
    // part of the window it sits in).
    bool IsKeptForTranslation(const QObject* AComponent) const;
    // While off (the start-up switches it off while it makes the modules and pages) Translate
    // only keeps components; they are translated with the others on the next language switch.
    bool TranslationEnabled() const { return FTranslationEnabled; }
    void SetTranslationEnabled(bool Value) { FTranslationEnabled = Value; }
    void FixTranslations(QObject* AComponent);
    // The number and date conventions of the language's locale (the current default locale for
    // a language the program does not know).
    QLocale GetLangSpecyficFormatSettings(const QString& Lang);
    // Delphi's format settings of a locale: separators, date and time patterns, names.
    static TFormatSettings FormatSettingsFromLocale(const QLocale& Locale);
    // Whether the domain's catalogue was made for ASoftVer; AFileVer gets its version (the
    // translated "Unknown" when it has none, as a missing catalogue has none).
    bool ValidateMoFile(const QString& ADomain, const QString& ASoftVer, QString& AFileVer);
    // Checks both catalogues against the program's version and warns when one differs.
    void ValidateMoFiles();

    // The Language property: the engine's language; setting it switches the language and
    // re-translates every kept component in order.
    QString CurrentLanguage() const { return FGnuGetText.GetCurrentLanguage(); }
    void SwitchLanguage(const QString& Value);
    // The switch without the re-translation, for a start whose first showing translates every
    // kept component anyway: the texts asked for from now on are in the language.
    void SelectLanguage(const QString& Value);
    // Re-translates every kept component in order into the current language (what SwitchLanguage
    // does after switching): texts made since the last translation get theirs, the rest stay.
    void RetranslateComponents();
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

    // The file name without folder and without its last extension.
    static QString ExtractBaseName(const QString& FilePath);
    // List := the names (without folder) of the entries matching the mask Path ("dir/*.txt") with
    // the attributes Attr, sorted without regard to case (soAscending), in the reverse of that
    // order (soDescending) or as found (soUnsorted). "." and ".." are never listed.
    static void FindAll(const QString& Path, int Attr, QStringList& List, TFileSortOrder SortOrder);
    // After a save dialog was confirmed: a name whose extension is not "." + DefaultExt (case
    // counts) gets that extension, numbered " (1)", " (2)", ... while such a file exists, and the
    // user is warned of the change. True when FileName was changed. Nothing without a default
    // extension.
    bool VerifySaveFileName(QString& FileName, const QString& DefaultExt);
    // "All files (*.*)|*.*|" with "All files" translated: the first entry of a dialog filter.
    static QString DialogFilterAllFiles();
    // A name that stays inside the folder it is put into: not empty, not "." or "..", no ".."
    // part and no path separator.
    static bool IsPlainFileName(const QString& Name);

    // Forms are created and closed through these two so that the start-up's checks (which refuse
    // views) run and the form is translated. Raise EProgrammingError "Form already assigned" for a
    // set Reference and "Form not assigned" for an empty one; nothing is created or freed then.
    template <class T>
    void CreateForm(T*& Reference, bool Check = true) {
        if (Reference) {
            throw EProgrammingError(QStringLiteral("Form already assigned"));
        }
        if (Check && FOnCreateForm) {
            FOnCreateForm(&T::staticMetaObject);
        }
        Reference = new T();
        Translate(Reference);
    }
    // A widget is freed once its pending events are handled, any other object at once.
    template <class T>
    void CloseForm(T*& Reference, bool Check = true) {
        CloseObject(Reference, Check);
        Reference = nullptr;
    }
    // Frees the items from the front one by one; with FreeList also the list, and Reference
    // becomes nullptr. The list must not own its items.
    template <class T>
    static void ClearList(QList<T*>*& Reference, bool FreeList) {
        if (!Reference) {
            return;
        }
        while (!Reference->isEmpty()) {
            delete Reference->takeFirst();
        }
        if (FreeList) {
            delete Reference;
            Reference = nullptr;
        }
    }
    const TFormClassProcedure& OnCreateForm() const { return FOnCreateForm; }
    void SetOnCreateForm(TFormClassProcedure Value) { FOnCreateForm = std::move(Value); }
    const TNotifyEvent& OnCloseForm() const { return FOnCloseForm; }
    void SetOnCloseForm(TNotifyEvent Value) { FOnCloseForm = std::move(Value); }

    // --- shell and processes
    // Main thread. Documents and folders open only through the installed shell services, and only
    // an existing local file or folder or an http(s) address; names where a file name is expected
    // must be plain (IsPlainFileName). Failures are shown as warnings, never raised.

    // The program's file (full path) and its folder with a trailing "/".
    static QString GetExeName();
    static QString GetExePath();
    // The program folder + "Resource/"; a resource file there is "_" + FileName.
    static QString AppRelativeResourcesDir();
    static QString AppRelativeResourcePath(const QString& FileName);
    // The resource folder + "_" + LanguageCode + "_" + FileNamePart + FileExt.
    static QString GetResourceImagePath(const QString& FileNamePart, const QString& FileExt,
                                        const QString& LanguageCode);

    // Opens Path (a relative one inside Dir) with the desktop's default handler; true when the
    // handler took it. LastShellError then tells why not.
    bool ShellOpen(const QString& Path, const QString& Dir);
    // On failure: a file browser on the file's folder with a warning when OpenExplorerOnError and
    // the file exists, otherwise the warning alone.
    void ShellOpenFile(const QString& Path, bool OpenExplorerOnError);
    // Shows Warning (when not empty), then opens the file browser on Path's folder.
    bool OpenExplorerOnFile(const QString& Path, const QString& Warning);
    void ShellOpenDir(const QString& Path);
    void ShellOpenWeb(const QString& Address);
    // The wiring-schema document "_<lang>_" + SchemaName in DocsDir, falling back to Russian for
    // Ukrainian and then to English; read-me documents likewise with "<LANG>_".
    void ShellOpenSchemaFile(const QString& SchemaName);
    void ShellOpenReadMeFile(const QString& SchemaName);
    const QString& LastShellError() const { return FLastShellError; }
    // The platform's ExecuteSysCommand: a program started without a shell.
    bool ShellExec(const QString& Path, const QString& Dir, bool Wait, int WaitTimeout, int ShowMode);
    void RestartApplication();

    // Running copies of the program are the entries of a private per-user folder, one per copy of
    // a program file, each held by its process (RegisterApplicationInstance, called once at
    // start). Only the same user's copies of the same program file are seen, never other
    // programs; no process is found by its name.
    bool RegisterApplicationInstance();
    // aioCount: the number of live copies of ExeFullPath (this one included when registered);
    // aioKill: asks every other copy to quit over its local socket (nothing is signalled or
    // killed); the copy ends on its own, so callers count again. Never raises.
    int ForEachInstanceOfApp(const QString& ExeFullPath, const TAppInstanceOptions& Options);
    int CountThisApplicationInstances();
    int KillOtherInstancesOfThisApplication();
    // The private per-user folder of the copies of ExeFullPath.
    static QString InstancesFolder(const QString& ExeFullPath);
    // Runs on the main thread when another copy asks this one to quit (its update is about to
    // start): stop polling, close the port and quit without questions. Without a handler the
    // application quits.
    std::function<void()> OnQuitRequested;

    bool IsBluetoothEnabled();
    // The per-user settings stand in for the registry: Key is a section and Value a key of the
    // file UserSettingsFile (the program's INI file, set by the configuration). Nothing when the
    // file or the section does not exist.
    void DeleteRegistryValue(const QString& Key, const QString& Value);
    const QString& UserSettingsFile() const { return FUserSettingsFile; }
    void SetUserSettingsFile(const QString& Value) { FUserSettingsFile = Value; }
    // The installation is the program's own folder and version: "NotInstalled" without a version
    // block.
    QString GetRegInstalledVersion() const;
    QString GetRegInstallationPath() const;
    void SetShellServices(std::unique_ptr<TShellServices> Services);

    // --- OBD trouble-code texts
    // Trouble codes are two bytes: code0 bits 7-6 the system letter (P, C, B, U), bits 5-4 the
    // first digit, bits 3-0 the second; code1 the third and fourth digit. Decoding and encoding
    // keep no state and are safe from any thread; the code list is main thread only.

    // The code list of the interface language from the resource folder ("OBD-Codes-<lang>.lng",
    // scrambled), else the English one; a list that is missing or cannot be read leaves no texts.
    void LoadOBDErrorCodes();
    // The same from Folder (with its trailing "/").
    void LoadOBDErrorCodes(const QString& Folder);
    const QStringList& OBDErrorCodes() const { return FOBDErrorCodes; }
    // "P0301" of the value in the low two bytes of code (code0 = bits 15-8, code1 = bits 7-0).
    static QString DecodeOBDTroubleCodes(std::int32_t code);
    static QString DecodeOBDTroubleCodes(std::uint8_t code0, std::uint8_t code1);
    // The value of a valid text (five characters, P/C/B/U, 0-3, then three upper-case hexadecimal
    // digits); 0 for anything else.
    static std::uint16_t EncodeOBDTroubleCodes(const QString& Code);
    // The code (upper case) with the first description of the list that starts with it:
    // "P0301 (text)" when Formatted, "P0301 text" otherwise; Code unchanged when it is not five
    // characters with 0-3 second, or the list has no line for it.
    QString ExplainOBDErrorCode(const QString& Code, bool Formatted) const;

    // --- stream scrambler
    // The program's own symmetric scrambling of settings files and code lists: byte i is XORed
    // with the key and with the low byte of ((i mod 4859) + 1) mod 633. Applying it twice gives
    // the bytes back. The key is a setting (default 0x5E); files scrambled with another key read
    // as nonsense. Keeps no state beyond the key; safe from any thread.
    static constexpr std::uint8_t DefaultCryptKey = 0x5E;
    void CryptStream(QByteArray& Stream) const;
    static void CryptStream(QByteArray& Stream, std::uint8_t Key);
    std::uint8_t CryptKey() const { return FCryptKey.load(); }
    void SetCryptKey(std::uint8_t Value) { FCryptKey.store(Value); }
    // Kept for callers of the language-file tools: they do nothing.
    static void CryptLangFiles(const QStringList& FileList, QStringList& OutputList);
    static void EncryptLangFiles();

private:
    // --- core fields
    std::uint64_t FPerformanceTimer = 0;  // TickCount64 at creation: the stopwatch's start
    TFormatSettings FFormatSettings;
    QString FCustomProductName;
    QString FRegInstallPath;
    QString FDocsDir;
    std::uint32_t FTickCountStart = 0;
    std::int32_t FTickCountStartup = 0;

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
    bool FTranslationEnabled = true;
    QList<QPointer<QObject>> FTranslated;  // kept for re-translation, in order; not owned
    // The same components by address, in step with FTranslated; an entry whose pointer is null
    // belongs to a component freed without being taken off, whose address may be reused.
    QHash<const QObject*, QPointer<QObject>> FTranslatedIndex;
    QString FDefaultGnuGetTextDomain;
    QLocale FSpecyficFormatSettings;
    TGnuGetText FGnuGetText;
    std::unique_ptr<TComponentTranslator> FComponentTranslator;

    // --- files and shell fields
    void CloseObject(QObject* Reference, bool Check);
    bool OpenLocalOrWeb(const QString& Path, const QString& Dir);
    void OpenDocument(const QString& Folder, const QStringList& Candidates);
    TFormClassProcedure FOnCreateForm;
    TNotifyEvent FOnCloseForm;
    std::unique_ptr<TShellServices> FShellServices;
    QString FLastShellError;
    QString FUserSettingsFile;
    TAppInstanceLock FInstanceLock;
    // Every registered copy listens here (<folder>/<pid>.sock, in the user's private folder) for
    // the request to quit.
    QLocalServer* FQuitServer = nullptr;
    void ListenForQuitRequests(const QString& Folder);

    // --- OBD and scrambler fields
    QStringList FOBDErrorCodes;
    std::atomic<std::uint8_t> FCryptKey{DefaultCryptKey};
};

// The one instance; set by its constructor, cleared by its destructor.
extern TCommon* Common;

// --- scrambled INI files

// Scrambles or unscrambles a whole file's bytes in place.
using TStreamHandler = std::function<void(QByteArray& Stream)>;
// The handlers TCryptableIniFile loads and saves with; the start-up installs the common services'
// CryptStream in both before any scrambled file is read. Main thread.
void SetCryptStreamHandlers(TStreamHandler Decrypt, TStreamHandler Encrypt);
const TStreamHandler& DecryptStreamHandler();
const TStreamHandler& EncryptStreamHandler();

// An INI file held in memory that is read from and written to a scrambled file. Whether a file is
// scrambled is the caller's choice (by its extension); a plain file read as scrambled, or the other
// way round, gives nonsense text with no sections. Lives for one load or save; main thread.
class TCryptableIniFile : public TMemIniFile {
public:
    // With DecryptWhenLoading and an existing file: its bytes unscrambled by the decrypt handler
    // (EProgrammingError "Uncertain how to decrypt file: [%s]" without one); otherwise the plain
    // file, or empty when it does not exist. File errors raise EIniFileException.
    TCryptableIniFile(const QString& AFileName, bool DecryptWhenLoading);
    // Writes the whole content (always, changed or not), scrambled by the encrypt handler when
    // Encrypt (EProgrammingError "Uncertain how to encrypt file: [%s]" without one, the file left
    // alone). The file is replaced atomically; EIniFileException when it cannot be written.
    void UpdateFile(bool Encrypt);
    // Refused: EProgrammingError "Use TCryptableIniFile.UpdateFile(Encrypt: Boolean)".
    void UpdateFile() override;
};
