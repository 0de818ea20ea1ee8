#pragma once
// The start-up object: it builds the program in fixed steps. DataModuleCreate makes the platform
// object, every application-wide object, the six protocols and the program modules and wires them;
// the main block then makes the main form and the pages; ProgramStart finishes (dependencies of
// the views, caption, INI settings, the initial page layout) and hands over to the main form.
// DataModuleDestroy waits for the polling thread before it frees the protocols that thread uses.
// Every step is a virtual operation; OnTrace hears the name of every object made and every step
// run, in order. Objects made here are freed in the reverse order of their making.
//
// TOrvexApplication keeps exceptions from crossing Qt's event dispatch: one that reaches the event
// loop (or a start-up step run through Guarded) is shown in the crash-report dialog, and the program
// goes on (or ends, as the user chooses there).
//
// Main thread only.

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TBaseModule;
class TBluetoothLayerQt;
class TBaseProtocol;
class TBinder;
class TImages;
class TOrvexControllerVcl;
class TCommon;
class TCommonUi;
class TConfig;
class TCustom;
class TDataRecorder;
class TExtraHints;
class TFormMainOrvex;
class TGlobalDevState;
class TGlobalUIState;
class TMessageQueue;
class TModuleBoot;
class TModuleCommon;
class TModuleDI;
class TModuleDevice;
class TModuleEmul;
class TModuleOBD;
class TModuleTarvo;
class TOrvexLogic;
class TOrvexManager;
class TOrvexMenus;
class TOrvexProtocol;
class TPlatformUtil;
class TPortFinder;
class TLoadChecks;
class TSettingsFile;
class TUpdater;
class TWebUpdater;
class TVclCommon;
class TStyles;
class TAppShortCutFilter;
class TCtlReadingsPanelGrid;
class TCtlStatusPanel;
class TCtlRecorderPanel;
class TCtlCorrectionsPanel;
class TCtlFeaturesPanel;
class TCtlWarningsPanel;

class TOrvexApplication : public QApplication {
    Q_OBJECT
public:
    TOrvexApplication(int& argc, char** argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
    // Runs Step; an exception is shown and swallowed. True when Step ended normally.
    static bool Guarded(const std::function<void()>& Step);
    // Shows the exception being handled: in the crash-report dialog, or its text to OnShowException.
    static void ShowCurrentException();
    // Shows an exception's text (to OnShowException, else a message box).
    static void ShowException(const QString& Text);
    // Set in tests: shown texts go here instead of the crash-report dialog.
    static std::function<void(const QString& Text)> OnShowException;
};

class TStartup : public QObject {
    Q_OBJECT
public:
    explicit TStartup(QObject* AOwner = nullptr);
    ~TStartup() override;

    // The creation handler: the core in its fixed steps.
    void DataModuleCreate();
    // The last phase, once every form exists.
    virtual void ProgramStart();
    // Before the owned objects go: the polling thread ends, then the protocols are freed.
    void DataModuleDestroy();

    // The splash screen's core progress (15, 20, 30, 50, then 75 and 100).
    std::function<void(int Percent)> OnCoreProgress;
    // Hears each object made and each step run, in order.
    std::function<void(const QString& What)> OnTrace;
    // The main form, once the main block has made it.
    void SetMainForm(TFormMainOrvex* Value);
    TFormMainOrvex* MainForm() const;

    // The objects made, for the program-wide references and for checks.
    TPlatformUtil* Platform() const { return FPlatform; }
    TConfig* ConfigObject() const { return FConfig; }
    TOrvexManager* Manager() const { return FManager; }
    TOrvexLogic* Logic() const { return FLogic; }
    TGlobalDevState* GlobalDevState() const { return FGlobalDevState; }
    TGlobalUIState* GlobalUIState() const { return FGlobalUIState; }
    TModuleDevice* ModuleDevice() const { return FModuleDevice; }
    TModuleDI* ModuleDI() const { return FModuleDI; }
    TModuleOBD* ModuleOBD() const { return FModuleOBD; }
    TModuleEmul* ModuleEmul() const { return FModuleEmul; }
    TModuleBoot* ModuleBoot() const { return FModuleBoot; }
    TModuleTarvo* ModuleTarvo() const { return FModuleTarvo; }
    TSettingsFile* SettingsFile() const { return FSettingsFile.get(); }
    TLoadChecks* LoadChecks() const { return FLoadChecks.get(); }
    TStyles* StylesObject() const { return FStyles; }
    TOrvexMenus* Menus() const { return FMenus; }
    // The six protocols in creation order: boot, Tarvo, DI, OBD, emulation, initial.
    std::vector<TBaseProtocol*> Protocols() const;
    // Where the main form's ribbon finds its actions (the controller's action list once it exists).
    QObject* ActionList() const { return FActionList; }
    // --- side panels
    // The readings panel beside every page (made by CreateSidePanels through the view switcher).
    TCtlReadingsPanelGrid* ReadingsPanel() const;
    // The status panel beside every page (its content in the readings panel).
    TCtlStatusPanel* StatusPanel() const;
    // The warnings (under the readings), features (beside the grid) and corrections (in the status
    // bar) panels.
    TCtlCorrectionsPanel* CorrectionsPanel() const;
    TCtlWarningsPanel* WarningsPanel() const;
    TCtlFeaturesPanel* FeaturesPanel() const;
    // Frees the side panels while the main window that hosts their contents is still whole.
    void FreeSidePanels();

    // The update service's address and credentials as the start-up assembles them.
    QString UpdateServiceAddress() const;

    // The main window's placement from the settings (also used by checks).
    static QPoint CentredTopLeft(const QSize& FormSize, const QSize& ScreenSize);

    // --- debug mode: asked for before DataModuleCreate (the command line's --debug, which
    // RunProgram passes on); the setting "DebugMode=1" of the INI file's "Settings" also turns it
    // on. It sets the modules' debug flags, shows the debug actions, the "..Debug" tab and the
    // debug menu's file actions, for this run only.
    void SetDebugModeRequested(bool Value) { FDebugModeRequested = Value; }
    static bool DebugModeArgument(const QStringList& Arguments);
    // Test programs run without the on-line updater: its actions disabled, no automatic check.
    static inline bool WithoutWebUpdater = false;
    TWebUpdater* WebUpdater() const { return FWebUpdater.get(); }
    // The start was told to end the program (a refused start-up question): no message loop follows,
    // and the INI file is not written back.
    bool TerminateRequested() const { return FTerminateRequested; }
    // Ends the program from any step of the start, also from the main window's first showing: a
    // quit request alone is lost before the message loop runs.
    void RequestTerminate();
    // The product name the INI file and the folders are named after.
    QString ConfigProductName() const;

protected:
    virtual void CreatePlatform();
    virtual void AfterCreatePlatform() {}
    virtual void CreateComponents();
    virtual void CreateConfig();
    virtual void CreateManager();
    virtual void CreateController();
    virtual void InitializeEdition();
    virtual void InitializePreferences();
    virtual void WireControllerEvents();
    virtual void InitializeConfig();
    virtual void InitializeExtraHints();
    virtual void InitializeLogic();
    virtual void InitializeManager();
    virtual void InitializeMenus();
    virtual void InitializeRecorder();
    virtual void RegisterSplitViews();
    virtual void InitializeUpdater();
    virtual void InitializeWebUpdater();
    // Whether TLS is there for the update service (Qt's TLS back end loaded).
    virtual bool TlsSupported() const;
    // The update service's address, credentials and extra CA file, from the settings.
    struct TWebUpdateService {
        QString Address;
        QString User;
        QString Password;
        QString CaFile;
    };
    virtual TWebUpdateService WebUpdateService() const;
    virtual void InitializeViewSwitcher();
    virtual void InitializeHiddenActions();
    virtual void InitializeModules();
    virtual void CreateProtocols();
    virtual void CreateSidePanels();
    virtual TGlobalUIState* CreateGlobalUIState(TOrvexLogic* ALogic);
    virtual void WireProtocolErrorEvents(TBaseProtocol* AProtocol, TOrvexManager* AManager);
    virtual void CreateModules();
    // The dependencies between the modules' variables (part of InitializeModules).
    void WireModuleDependencies();
    // The debug and documentation actions' handlers, then debug mode when asked for: after the
    // modules, before anything reads their debug flags.
    virtual void InitializeDebugAndDocumentation();
    bool FDebugModeRequested = false;

    void Trace(const QString& What) const;
    void Progress(int Percent) const;
    // Keeps an object for freeing in reverse order.
    template <class T>
    T* Own(T* Object, const char* Name) {
        FOwned.push_back(Object);
        Trace(QString::fromLatin1(Name));
        return Object;
    }

    TPlatformUtil* FPlatform = nullptr;
    std::unique_ptr<TBluetoothLayerQt> FBluetooth;  // the program's Bluetooth layer, installed while it lives
    std::unique_ptr<TSettingsFile> FSettingsFile;   // the settings files' load and save actions
    std::unique_ptr<TLoadChecks> FLoadChecks;       // after loading a file and after connecting
    TVclCommon* FVclCommon = nullptr;
    TCommon* FCommon = nullptr;
    TCommonUi* FCommonUi = nullptr;
    TModuleCommon* FModuleCommon = nullptr;
    TCustom* FCustom = nullptr;
    TStyles* FStyles = nullptr;
    TOrvexMenus* FMenus = nullptr;
    TAppShortCutFilter* FShortCuts = nullptr;
    TBinder* FBinder = nullptr;
    TImages* FImages = nullptr;
    TConfig* FConfig = nullptr;
    TMessageQueue* FMessageQueue = nullptr;
    TOrvexLogic* FLogic = nullptr;
    TOrvexManager* FManager = nullptr;
    TPortFinder* FPortFinder = nullptr;
    TOrvexControllerVcl* FController = nullptr;
    TDataRecorder* FDataRecorder = nullptr;
    TUpdater* FUpdater = nullptr;
    std::unique_ptr<TWebUpdater> FWebUpdater;  // outlives the controller, which uses it
    bool FTerminateRequested = false;
    TGlobalDevState* FGlobalDevState = nullptr;
    TGlobalUIState* FGlobalUIState = nullptr;
    QObject* FActionList = nullptr;
    QMetaObject::Connection FActiveControlChange;  // the screen's active-control change

    std::unique_ptr<TOrvexProtocol> FBootProtocol;
    std::unique_ptr<TOrvexProtocol> FTarvoProtocol;
    std::unique_ptr<TOrvexProtocol> FDIProtocol;
    std::unique_ptr<TOrvexProtocol> FOBDProtocol;
    std::unique_ptr<TOrvexProtocol> FEmulProtocol;
    std::unique_ptr<TOrvexProtocol> FInitProtocol;

    TModuleDevice* FModuleDevice = nullptr;
    TModuleTarvo* FModuleTarvo = nullptr;
    TModuleDI* FModuleDI = nullptr;
    TModuleOBD* FModuleOBD = nullptr;
    TExtraHints* FExtraHints = nullptr;  // the long descriptions of options and the hint window
    TModuleEmul* FModuleEmul = nullptr;
    TModuleBoot* FModuleBoot = nullptr;

    QPointer<TFormMainOrvex> FMainForm;
    QPointer<TCtlReadingsPanelGrid> FCtlReadingsPanelGrid;
    QPointer<TCtlRecorderPanel> FCtlRecorderPanel;  // the readings values panel, in FOwned
    // --- status panel: made by CreateSidePanels, its content in the readings panel.
    QPointer<TCtlStatusPanel> FCtlStatusPanel;
    void CreateStatusPanel();
    // --- warnings, features and corrections side panels: the features panel with the status panel
    // (CreateSidePanels), the corrections and warnings panels right after them (ProgramStart), each
    // handed to the main window's hooks.
    QPointer<TCtlFeaturesPanel> FCtlFeaturesPanel;
    QPointer<TCtlCorrectionsPanel> FCtlCorrectionsPanel;
    QPointer<TCtlWarningsPanel> FCtlWarningsPanel;
    void CreateFeaturesPanel();
    void CreateCorrectionsAndWarningsPanels();
    // ---

private:
    std::vector<QPointer<QObject>> FOwned;  // some move to other owners (the action list)
    bool FDestroyed = false;
};

// The main block: the start-up object, the event engine, the main form and the pages in their
// order, ProgramStart; then the message loop, and the forms freed in reverse order. Returns the
// loop's result. OnShown (for checks and pictures) runs once the main window is shown, before the
// loop starts; OnTrace hears the start-up's steps and each object the main block makes, in order.
// Startup (taken over; a new TStartup when nullptr) lets a test start the program on its own
// platform object.
int RunProgram(TOrvexApplication& App, const std::function<void(TFormMainOrvex* MainForm)>& OnShown = {},
               const std::function<void(const QString& What)>& OnTrace = {}, TStartup* Startup = nullptr);
