/*
 * Builds, runs and tears down the whole program around TStartup and RunProgram. DataModuleCreate
 * makes the platform, the shared core objects, the protocols, the modules and the controller, and
 * joins them through callbacks that capture raw pointers to objects TStartup owns. RunProgram then
 * makes the event engine, the main form, the two engines and the pages, calls ProgramStart for the
 * side panels, the preferences and the web updater, shows the window and runs the message loop.
 * Each of these steps runs through TOrvexApplication::Guarded, so a failing step is reported and
 * the start goes on with the next one. Tear-down runs in reverse: pages, side panels, main form,
 * engines, then the startup's owned objects newest first.
 */
#include "App.Startup.h"

#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.ActionCatalogue.h"
#include "App.Custom.h"
#include "App.CustomUi.h"
#include "App.ExtraHints.h"
#include "App.HardwareAdaptation.h"
#include "App.LoadChecks.h"
#include "App.MainMenus.h"
#include "App.Preferences.h"
#include "App.SettingsFile.h"
#include "App.SettingsFileUi.h"
#include "App.SplitViews.h"
#include "App.Styles.h"
#include "ExceptDlgMail.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.CommonWidgets.h"
#include "Lib.ControlRttiWidgets.h"
#include "Lib.DataRecorder.h"
#include "Lib.DataState.h"
#include "Lib.EventEngine.h"
#include "Lib.Images.h"
#include "Lib.Logging.h"
#include "Lib.MenuBinding.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.PlatformUtil.h"
#include "Lib.PortFinder.h"
#include "Lib.Protocols.h"
#include "Lib.Translate.h"
#include "Lib.Updater.h"
#include "Lib.VclCommon.h"
#include "Lib.Warnings.h"
#include "Modules.Boot.Module.h"
#include "Modules.Common.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.Presets.h"
#include "Modules.Emul.ViewHelper.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.BluetoothQt.h"
#include "Platform.Qt.h"
#include "RActions.h"
#include "RwNotebook.h"
#include "Upd.WebUpdater.h"
#include "Win.BaseSplashScreen.h"
#include "Win.CtlDriverPanel.h"
#include "Win.CtlReadingsPanelGrid.h"
#include "Win.CtlRecorderChart.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlStatusPanel.h"
// --- warnings, features and corrections side panels
#include "AdvSmoothPanel.h"
#include "Lib.WarningsVcl.h"
#include "Win.CtlCorrectionsPanel.h"
#include "Win.CtlFeaturesPanel.h"
#include "Win.CtlWarningsPanel.h"
// ---
#include "Win.EngineConfiguration.h"
#include "Win.EngineDI.h"
#include "Win.FormMain.h"
#include "Win.PageConfigAdvanced.h"
#include "Win.PageConfigAutoReturn.h"
#include "Win.PageConfigBasic.h"
#include "Win.PageConfigDriverPanel.h"
#include "Win.PageConfigExtended.h"
#include "Win.PageConfigInjectors.h"
#include "Win.PageConfigSwitching.h"
#include "Win.PageDIConfig.h"
#include "Win.PageDIEmulation.h"
#include "Win.PageDIExtended.h"
#include "Win.PageDIStrategies.h"
#include "Win.PageDebug.h"
#include "Win.PageDebugObd.h"
#include "Win.PageDiagnosticErrors.h"
#include "Win.PageDiagnosticInjsTest.h"
#include "Win.PageDiagnosticOtherTests.h"
#include "Win.PageEmulControl.h"
#include "Win.PageEmulFuncInOut1.h"
#include "Win.PageEmulFuncInOut2.h"
#include "Win.PageMap.h"
#include "Win.PageModel.h"
#include "Win.PageObdAutoClear.h"
#include "Win.PageObdConfig.h"
#include "Win.PageObdLiveData.h"
#include "Win.PageObdTroubleCodes.h"
#include "Win.PageOsaAdaptation.h"
#include "Win.PageRecorder.h"
#include "Win.PageStatusOrvexQuarn.h"
#include "Win.PageUpdate.h"
#include "Win.SplitPageAutoSetup.h"
// --- the DI angle and oscilloscope pages and the MOSA page
#include "Win.PageDIAngle.h"
#include "Win.PageDIOscilloscope.h"
#include "Win.PageMosaAdaptation.h"
// ---
#include "Win.PageWorkshop.h"
#include "Win.SplitPageCorrsMap.h"
#include "Win.SplitPageLinearCorrs.h"
#include "Win.SplitPageMap.h"
#include "Win.SplitPageModel.h"
#include "Win.ViewSwitcherRibbon.h"

#include <QAction>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <exception>

// --- TOrvexApplication

std::function<void(const QString& Text)> TOrvexApplication::OnShowException;

TOrvexApplication::TOrvexApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Every event delivery passes through here. An exception a handler throws is reported instead of
// leaving Qt's event loop, and the event then counts as not handled.
bool TOrvexApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        // ShowCurrentException rethrows the active exception, so it may only be called from inside
        // a catch block like this one.
        ShowCurrentException();
    }
    return false;
}

// Runs one start or tear-down step: true when Step returns normally, false after any exception,
// which is reported first. If DataModuleCreate throws in InitializeModules, the rest of that step
// is skipped, but RunProgram still goes on to make the main form and the pages.
bool TOrvexApplication::Guarded(const std::function<void()>& Step) {
    try {
        Step();
        return true;
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

void TOrvexApplication::ShowCurrentException() {
    // With OnShowException set, only the exception's text goes on: what() for a std::exception, a
    // fixed text for anything else. Without it, the exception object itself goes to the mail
    // dialog's handler.
    if (OnShowException) {
        try {
            // A bare throw rethrows the exception being handled. Outside a handler there is none,
            // and the language then calls std::terminate.
            throw;
        } catch (const std::exception& e) {
            ShowException(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowException(QStringLiteral("Unknown exception"));
        }
        return;
    }
    TExceptionDialogMail::ExceptionHandler(std::current_exception());
}

// The text is logged in every case, unquoted because of noquote. It is then shown through
// OnShowException, or else in a critical message box with no parent.
void TOrvexApplication::ShowException(const QString& Text) {
    qCWarning(lcUi).noquote() << "Unhandled exception:" << Text;
    if (OnShowException) {
        OnShowException(Text);
        return;
    }
    // Common can be null when an exception comes before CreateComponents made it. The box then
    // takes a fixed title.
    QMessageBox::critical(nullptr, Common ? Common->DefaultProductName() : QStringLiteral("Orvex"), Text);
}

// --- TStartup

TStartup::TStartup(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("Startup"));
}

// DataModuleDestroy runs first, while the owned objects are all still there; its FDestroyed flag
// makes any later call do nothing. The owned objects then go newest first, so an object goes
// before the ones it was given at its making (the controller before the manager, the logic and the
// binder).
TStartup::~TStartup() {
    DataModuleDestroy();
    // The owned objects in the reverse order of their making.
    for (auto it = FOwned.rbegin(); it != FOwned.rend(); ++it) {
        delete it->data();
    }
    // The global Bluetooth layer is cleared only while it still points at this startup's layer, so
    // a layer installed by someone else stays. The unique_ptr then frees the layer with the other
    // members, after this body.
    if (FBluetooth && BluetoothLayer() == FBluetooth.get()) {
        SetBluetoothLayer(nullptr);
    }
}

// Optional hook: without OnTrace the trace text is dropped.
void TStartup::Trace(const QString& What) const {
    if (OnTrace) {
        OnTrace(What);
    }
}

// Optional hook: RunProgram sets it to drive the splash screen's core bar; without it nothing
// happens.
void TStartup::Progress(int Percent) const {
    if (OnCoreProgress) {
        OnCoreProgress(Percent);
    }
}

TFormMainOrvex* TStartup::MainForm() const {
    return FMainForm;
}

// The form's UI-flags query is wired only when a controller exists and the form is not null. A
// null Value just clears the stored form.
void TStartup::SetMainForm(TFormMainOrvex* Value) {
    FMainForm = Value;
    if (FController && Value) {
        TOrvexControllerVcl* controller = FController;
        // The lambda holds a raw controller pointer. RunProgram frees the main form before it
        // deletes the startup, which owns the controller.
        Value->OnGetUIFlags = [controller] { return controller->UIFlags(); };
    }
}

// Six pointers in a fixed order: boot, main, DI, OBD, emulation, init. After DataModuleDestroy
// each of them is null.
std::vector<TBaseProtocol*> TStartup::Protocols() const {
    return {FBootProtocol.get(), FTarvoProtocol.get(), FDIProtocol.get(),
            FOBDProtocol.get(),  FEmulProtocol.get(),  FInitProtocol.get()};
}

// The order matters. The manager's communicator comes from the platform, the modules need the
// global UI state that InitializeLogic makes, and InitializeConfig reads the debug flags that
// InitializeDebugAndDocumentation sets.
void TStartup::DataModuleCreate() {
    // The TLS library is the system's (Qt Network); nothing to point at the program's folder.
    CreatePlatform();
    AfterCreatePlatform();
    // Qt has no program-wide hint delays; tool tips show and hide with the toolkit's timing.
    CreateComponents();
    // The splash screen's core bar: 15, 20, 30 and 50 here; ProgramStart goes on with 75 and 100.
    Progress(15);
    FCommon->SetCustomProductName(QStringLiteral("QUARN-ORVEX"));
    FCommon->SetDocsDir(QStringLiteral("Docs/"));
    FCommon->SetRegInstallPath(QStringLiteral("SOFTWARE\\QUARN\\QUARN-ORVEX"));
    // The program's scrambler serves both ways: it is symmetric.
    TCommon* common = FCommon;
    // Both lambdas capture TCommon as a raw pointer. RunProgram clears the handlers after the
    // startup is deleted, so they are not called once TCommon is gone.
    SetCryptStreamHandlers([common](QByteArray& Stream) { common->CryptStream(Stream); },
                           [common](QByteArray& Stream) { common->CryptStream(Stream); });
    InitializeEdition();
    InitializeManager();
    InitializeLogic();
    RegisterSplitViews();
    Progress(20);
    // Needs the manager's communicator from InitializeManager and the global UI state and logic
    // wiring from InitializeLogic.
    InitializeModules();
    Progress(30);
    // Runs before InitializeConfig because SetDebugCodes there is passed each module's Debug()
    // flag, which this step sets.
    InitializeDebugAndDocumentation();
    InitializeConfig();
    // Makes the settings file and the load checks. InitializeMenus needs the load checks, so it
    // has to come after this step.
    WireControllerEvents();
    InitializeMenus();
    InitializeRecorder();
    InitializeUpdater();
    // Translation stays off until ProgramStart turns it back on, so the objects translated during
    // the start are not translated into the saved language before it is selected.
    FCommon->SetTranslationEnabled(false);
    Progress(50);
}

void TStartup::CreatePlatform() {
    auto* platform = new TPlatformQt;
    // Own keeps the object for the destructor's newest-first deletion and hands it back with its
    // own type.
    FPlatform = Own(platform, "TPlatformQt");
    // Bluetooth through BlueZ: the Bluetooth transport, the devices dialog and the ports menu's
    // grouping of the rfcomm ports ask it.
    FBluetooth = std::make_unique<TBluetoothLayerQt>();
    // Made global so the transport, the devices dialog and the ports menu can reach it. The
    // destructor clears it again.
    SetBluetoothLayer(FBluetooth.get());
    // The classifier is given the accessor, not the layer, so each time it classifies it uses
    // whichever layer is installed then.
    platform->SetBluetoothPortClassifier(MakeBluetoothPortClassifier(&BluetoothLayer));
}

void TStartup::CreateComponents() {
    FVclCommon = Own(new TVclCommon, "TVclCommon");
    FCommon = Own(new TCommon, "TCommon");
    FCommonUi = Own(new TCommonUi, "TCommonUi");
    // The common widgets and the shell services are installed into TCommon, so TCommon has to
    // exist first.
    InstallCommonWidgets(*FCommon);
    TCommonUi::InstallShellServices(*FCommon);
    FCommon->RegisterApplicationInstance();
    FModuleCommon = Own(new TModuleCommon, "TModuleCommon");
    FBinder = Own(new TBinder, "TBinder");
    // Widget type registration follows the binder, which binds controls by those types.
    RegisterWidgetRtti();
    FImages = Own(new TImages, "TImages");
    Own(new TBindingUtils, "TBindingUtils");
    FExtraHints = Own(new TExtraHints, "TExtraHints");
    InstallMenuBindings();
    // A global hook: the custom parameters' pop-up menus are filled by CustomUi.
    CustomParamPopupFiller() = [](TCustomParamByte& Param, QMenu* Menu, const TNotifyEvent& ClickEvt) {
        CustomUi::UpdatePopup(Param, Menu, ClickEvt);
    };
    FStyles = Own(new TStyles, "TStyles");
    FCustom = Own(new TCustom, "TCustom");
    // The edition's look goes to the colour styles; the main window's registration applies it.
    TStyles* styles = FStyles;
    // The lambda holds the styles as a raw pointer. The styles were owned earlier than TCustom, so
    // they are deleted after it.
    FCustom->FOnApplyLook = [styles](const TCustomLook& Look) { styles->SetCustomLook(Look); };
    // Config, message queue, logic and manager all come before the controller, because its
    // constructor takes each of them.
    CreateConfig();
    FMessageQueue = Own(new TMessageQueue, "TMessageQueue");
    FLogic = Own(new TOrvexLogic, "TOrvexLogic");
    CreateManager();
    CreateController();
    // The controller's action list: the ribbon's buttons find their actions in it.
    FActionList = Own(new QObject, "ActionManagerMain");
    FActionList->setObjectName(QStringLiteral("ActionManagerMain"));
    // The handlers come with the controller; until then only the menu and group heads' empty one.
    BuildActionCatalogue(FActionList, {{QString::fromLatin1(ActDummyExecute), [](QObject*) {}}});
    // Plain set-up with every flag false. InitializeDebugAndDocumentation calls it again with
    // three flags set when debug mode is on.
    InitActions(FActionList, false, false, false, false, false);
    SetActionImages(FActionList, FImages->ActionsLarge());
    FController->AttachActionList(FActionList);
    // The menus are built over the action list and the styles, so both have to exist already.
    FMenus = Own(new TOrvexMenus(FActionList, FStyles), "TOrvexMenus");
    TOrvexMenus* menus = FMenus;
    // A global hook for the binder's pop-up menus. It captures the menus as a raw pointer.
    BinderPopupMenuProvider() = [menus] { return menus->PopupMenuProvider(); };
    FPortFinder = Own(new TPortFinder(FManager), "TPortFinder");
    FController->SetPortFinder(FPortFinder);
    // The recorder is made with a null first argument, over the logic and the manager made above.
    FDataRecorder = Own(new TDataRecorder(nullptr, FLogic, FManager), "TDataRecorder");
    FUpdater = Own(new TUpdater, "TUpdater");
    // Held by unique_ptr rather than by Own, so it outlives the owned objects: members are
    // destroyed after the destructor's body.
    FWebUpdater = std::make_unique<TWebUpdater>();
    // The emulation pages' shared bindings and handlers.
    Own(new TEmulViewHelper, "TEmulViewHelper");
}

void TStartup::CreateConfig() {
    FConfig = Own(new TConfig, "TConfig");
}

void TStartup::CreateManager() {
    FManager = Own(new TOrvexManager, "TOrvexManager");
}

void TStartup::CreateController() {
    // The fourth argument is null. Every other argument was made earlier in CreateComponents.
    FController = Own(new TOrvexControllerVcl(FManager, FLogic, FBinder, nullptr, FConfig, FMessageQueue),
                      "TOrvexControllerVcl");
}

void TStartup::InitializeEdition() {
    Trace(QStringLiteral("InitializeEdition"));
    // The edition's look and languages before translation starts: the system's language is the
    // first one only when the edition offers it.
    FCustom->Initialize(CPV_QUARN_ORVEX, true);
    TCustom* custom = FCustom;
    // English is the fallback language. The validator lets the edition reject the system's
    // language as the first one.
    FCommon->InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"),
                            [custom](const QString& Lang) { return custom->ValidateInitialLanguage(Lang); });
}

void TStartup::InitializeManager() {
    Trace(QStringLiteral("InitializeManager"));
    // The communicator comes from the platform, so CreatePlatform must have run.
    FManager->SetCommunicator(FPlatform->PrepareCommunicator(false), true);
    // The global device state is owned here and shared with the manager.
    FGlobalDevState = Own(new TGlobalDevState, "TGlobalDevState");
    FManager->SetGlobalDevState(FGlobalDevState);
    FManager->SetLogic(FLogic);
}

// Makes an owned UI state in which each variable change makes the logic mark the bindings that
// depend on it.
TGlobalUIState* TStartup::CreateGlobalUIState(TOrvexLogic* ALogic) {
    auto* state = Own(new TGlobalUIState, "TGlobalUIState");
    state->SetOnVariableChange(
        [ALogic](TVariable* Variable) { ALogic->OnLogicMarkBindingsWhenVariableChanges(Variable); });
    return state;
}

void TStartup::InitializeLogic() {
    Trace(QStringLiteral("InitializeLogic"));
    FGlobalUIState = CreateGlobalUIState(FLogic);
    TOrvexLogic* logic = FLogic;
    // The UI state copies its extra data through the logic.
    FGlobalUIState->SetOnCopyExtraFromDevState([logic] { logic->CopyExtraFromDevState(); });
    FLogic->SetGlobalUIState(FGlobalUIState);
    FLogic->SetManager(FManager);
    TCustom* custom = FCustom;
    // These forwarders capture TCustom as a raw pointer; TCustom was owned before the logic, so it
    // is deleted after it.
    FLogic->FOnCustomizeParams = [custom](TCustomProductVersion Edition) {
        custom->CustomizeParams(Edition);
    };
    FLogic->FOnAllResetDefaultValues = [custom](const QString& Section) {
        custom->AllResetDefaultValues(Section);
    };
    // No reading is coloured while a firmware update runs.
    TUpdater* updater = FUpdater;
    FLogic->FOnFirmwareUpdateInProgress = [updater] { return updater->UpdateInProgress(); };
    // The binder gets the logic last, once the logic has its UI state and its manager.
    FBinder->AttachLogic(FLogic);
}

void TStartup::RegisterSplitViews() {
    Trace(QStringLiteral("RegisterSplitViews"));
    // The list of available classes replaces whatever was registered before; the sub-view classes
    // are then added to it.
    SplitViewClasses() = TSplitViewConfig::AvailableSplitViewClasses();
    // --- sub-view classes of the split pages (a class registered before stays)
    if (!FindSplitViewClass(QStringLiteral("TPageModel"))) {
        RegisterSplitViewClass<TPageModel>(QStringLiteral("TPageModel"));
    }
    RegisterSplitViewClass<TPageMap>(QStringLiteral("TPageMap"));
    if (!FindSplitViewClass(QStringLiteral("TCtlRecorderChart"))) {
        RegisterSplitViewClass<TCtlRecorderChart>(QStringLiteral("TCtlRecorderChart"));
    }
    // ---
}

void TStartup::InitializeModules() {
    Trace(QStringLiteral("InitializeModules"));
    FModuleCommon->SetLogic(FLogic);
    // The protocols come before the modules because each module is made over one of them.
    CreateProtocols();
    CreateModules();
    // The modules' variables exist only now, so they can be merged into the global UI state.
    FManager->MergeVariables(FGlobalUIState);
    FGlobalUIState->PrepareTranslatableStrings();
    // The extra hints are prepared with translation off, then translation is turned back on for
    // the steps after.
    FCommon->SetTranslationEnabled(false);
    InitializeExtraHints();
    FCommon->SetTranslationEnabled(true);
    // The device, boot and main modules are handed to the manager as its main modules.
    FManager->InitMainModules(FModuleDevice, FModuleBoot, FModuleTarvo);
    FManager->ModulesCreated();
    TOrvexManager* manager = FManager;
    // The reconfigure hook captures the manager itself, so the manager's own method serves its
    // event.
    FManager->FOnReconfigure = [manager](TAnswerArray& Answer, const TFirmwareTypes& ToFirmware) {
        manager->ReconfigureGasEcu(Answer, ToFirmware);
    };
    // Last, because it needs the UI states of all four modules made above.
    WireModuleDependencies();
}

void TStartup::WireModuleDependencies() {
    // Each dependant is refreshed whenever the variable it depends on changes.
    TUIStateTarvo* tarvo = FModuleTarvo->UIState();
    TUIStateOBD* obd = FModuleOBD->UIState();
    TUIStateDI* di = FModuleDI->UIState();
    Trace(QStringLiteral("CorrsMapsDependencies"));
    // Each correction map's bit options and row and column ranges get four OBD variables as
    // dependants.
    for (TMapCorrs* map : tarvo->FMapCorrs) {
        for (TVariable* v :
             {static_cast<TVariable*>(map->FCorrsBitOptions), static_cast<TVariable*>(map->FCorrsRangeRows),
              static_cast<TVariable*>(map->FCorrsRangeCols)}) {
            v->AddDependentVariables(
                {obd->FOBDCoolantTemp, obd->FOBDAutoConnectType, obd->FOBDSpeed, obd->FOBDLoad});
        }
    }
    // Correction map 8 holds gas angle offsets: no cell may lie beyond the DI reference delay.
    Trace(QStringLiteral("CorrsMap8RefDelay"));
    // Index 7 is the eighth correction map, so FMapCorrs needs at least eight entries. Each of its
    // cells gets the DI reference delay as an override variable, with null as the first one.
    for (TMapCorrsValueVariable* cell : tarvo->FMapCorrs[7]->FCorrValue) {
        cell->InitOverrideVariables(nullptr, di->FDIRefDelay);
    }
    Trace(QStringLiteral("ModuleDependencies"));
    tarvo->FOptionTengCorrActive->AddDependentVariables({obd->FOBDCoolantTemp, obd->FOBDAutoConnectType});
    for (TVariable* v : {static_cast<TVariable*>(tarvo->FOptionUniver1CorrActive),
                         static_cast<TVariable*>(tarvo->FOptionUniver2CorrActive),
                         static_cast<TVariable*>(tarvo->FUniver1RangeType),
                         static_cast<TVariable*>(tarvo->FUniver2RangeType)}) {
        v->AddDependentVariables(
            {obd->FOBDCoolantTemp, obd->FOBDAutoConnectType, obd->FOBDSpeed, obd->FOBDLoad});
    }
    tarvo->FOptionStrategiesActive->AddDependentVariables({obd->FOBDCoolantTemp, obd->FOBDAutoConnectType});
    tarvo->FConfigAutoRetColdEngRpm->AddDependentVariables({obd->FOBDCoolantTemp, obd->FOBDAutoConnectType});
    tarvo->FConfigCalcedPcolType->AddDependentVariables({obd->FOBDLoad, obd->FOBDAutoConnectType});
    obd->FOBDEngineHybrid->AddDependentVariables({obd->FOBDSpeed, obd->FOBDAutoConnectType});
    tarvo->FConfigMasterModeType->AddDependentVariables({obd->FOBDAutoConnectType});
    // The OBD features of their own that keep the auto-connect choice locked.
    obd->FOBDAutoClearErrorsType->AddDependentVariables({obd->FOBDAutoConnectType});
    obd->FOBDConfig_1_EE_isAdaptationEnabled->AddDependentVariables({obd->FOBDAutoConnectType});
    // The DI flag for an unsupported injection sequence depends on the local ignition-sequence
    // change.
    di->FDILocalUnsupportedInjSeq->AddDependentVariables({tarvo->FLocalIgnitionSequenceChanged});
    // Average Tg and the DI raw Tb W1 depend on gas angle delay times 1 to 4 and on the actual
    // angle; entry 0 is not in the list.
    for (TVariable* v :
         {static_cast<TVariable*>(tarvo->FRealAvgTg), static_cast<TVariable*>(di->FDILocalAvgRawTbW1)}) {
        v->AddDependentVariables({di->FDILocalGasAngleDelayTime[1], di->FDILocalGasAngleDelayTime[2],
                                  di->FDILocalGasAngleDelayTime[3], di->FDILocalGasAngleDelayTime[4],
                                  di->FDIRealActualAngle});
    }
    // Emulation type 1 depends on the coolant temperature and on the auto-connect type.
    FModuleEmul->UIState()->FEmulationTypes[eot1]->AddDependentVariables(
        {obd->FOBDCoolantTemp, obd->FOBDAutoConnectType});

    Trace(QStringLiteral("ModuleHooks"));
    TModuleTarvo* tarvoModule = FModuleTarvo;
    TModuleDI* diModule = FModuleDI;
    // The emulation module reaches the main module only through these hooks. Each hook holds a raw
    // module pointer.
    FModuleEmul->FOnSelectEzpRef = [tarvoModule] { tarvoModule->PrepareCorrsMapsForEzpRef(); };
    FModuleEmul->FOnDisableEzpRef = [tarvoModule] { tarvoModule->DisableEzpRefMapCorrs(); };
    // Until the warnings exist (they come with the main form), a change of emulation 1 clears only
    // the emulation's own high-pressure counters.
    TModuleEmul* emulModule = FModuleEmul;
    FModuleEmul->FOnChangeEmulation1 = [emulModule] {
        TWarnings::ClearHighPressureEmulationState(emulModule);
    };
    // The main module asks the DI module whether the ignition sequence can be detected.
    FModuleTarvo->FOnCheckIfCanDetectIgnSeqDI = [diModule] { return diModule->CanDetectIgnitionSequence(); };
    FModuleEmul->FOnAddHardwareFlags = [tarvoModule](TVariableRecList* RecList) {
        tarvoModule->AddEmulRecorderFlags(RecList);
    };
    // The model points the "Automatic model save" preference marks, and the correction maps'
    // functions an application with five maps switches off.
    FLogic->FOnGetModelPointVariables = [tarvo] {
        TVariables points;
        for (TModelPoint* point : tarvo->FModelPoints) {
            points.push_back(point->FTb);
            points.push_back(point->FTg);
        }
        return points;
    };
    // One function variable per correction map, in the maps' order.
    FLogic->FOnGetMapCorrsFunctionVariables = [tarvo] {
        TVariables functions;
        for (TMapCorrs* map : tarvo->FMapCorrs) {
            functions.push_back(map->FCorrsFunction);
        }
        return functions;
    };
    // The OBD module asks from the polling thread; the recorder's views hear it on the main thread.
    TDataRecorder* recorder = FDataRecorder;
    // The call is queued with the recorder as context, so RefreshRequired runs in the recorder's
    // thread through its event loop, not in the polling thread.
    FModuleOBD->FOnDataRecorderRefreshRequired = [recorder] {
        QMetaObject::invokeMethod(
            recorder, [recorder] { recorder->RefreshRequired(); }, Qt::QueuedConnection);
    };
}

// All six protocols share the manager's communicator and the same constructor arguments. They
// differ only in the field they fill and the module they later serve.
void TStartup::CreateProtocols() {
    TCommunicator* communicator = FManager->Communicator();
    // Fills one field, traces its name and wires the protocol's error events to the manager.
    const auto make = [this, communicator](std::unique_ptr<TOrvexProtocol>& Field, const char* Name) {
        Field = std::make_unique<TOrvexProtocol>(communicator, 0x77, 0x66, 0xEE, 7);
        Trace(QString::fromLatin1(Name));
        WireProtocolErrorEvents(Field.get(), FManager);
    };
    // DataModuleDestroy frees the protocols in this same order.
    make(FBootProtocol, "FBootProtocol");
    make(FTarvoProtocol, "FTarvoProtocol");
    make(FDIProtocol, "FDIProtocol");
    make(FOBDProtocol, "FOBDProtocol");
    make(FEmulProtocol, "FEmulProtocol");
    make(FInitProtocol, "FInitProtocol");
}

// Passes the protocol on to the manager's WireProtocol.
void TStartup::WireProtocolErrorEvents(TBaseProtocol* AProtocol, TOrvexManager* AManager) {
    AManager->WireProtocol(AProtocol);
}

void TStartup::CreateModules() {
    // Translation is off while the modules are made and is turned back on at the end of this
    // method.
    FCommon->SetTranslationEnabled(false);
    TDevStateDevice* ui = nullptr;
    // The device module comes first: every other module's version variable lives in its UI state.
    FModuleDevice = TBaseModule::Create<TModuleDevice>(FManager, FGlobalUIState, FManager->InternalDevState(),
                                                       FInitProtocol.get(), QStringLiteral("DevGasECU"));
    Trace(QStringLiteral("TModuleDevice"));
    FModuleDevice->SetUpdaterFileExtension(QStringLiteral("*.sua"));
    // The device module is limited to the two gas controller types.
    FModuleDevice->FSupportedDevices = {ftGasEcu_DI, ftGasEcu_MPI};
    ui = FModuleDevice->UIState();
    FModuleTarvo = TBaseModule::Create<TModuleTarvo>(FManager, FGlobalUIState, FManager->InternalDevState(),
                                                     FTarvoProtocol.get(), QStringLiteral("Tarvo"));
    Trace(QStringLiteral("TModuleTarvo"));
    FModuleTarvo->SetVersionVariable(ui->FAppMainModuleVersion);
    FModuleDI = TBaseModule::Create<TModuleDI>(FManager, FGlobalUIState, FManager->InternalDevState(),
                                               FDIProtocol.get(), QStringLiteral("DI"));
    Trace(QStringLiteral("TModuleDI"));
    // DI, OBD and emulation are made children of the main module.
    FModuleDI->SetParent(FModuleTarvo);
    FModuleDI->SetVersionVariable(ui->FAppExt1ModuleVersion);
    FModuleOBD = TBaseModule::Create<TModuleOBD>(FManager, FGlobalUIState, FManager->InternalDevState(),
                                                 FOBDProtocol.get(), QStringLiteral("OBD"));
    Trace(QStringLiteral("TModuleOBD"));
    FModuleOBD->SetParent(FModuleTarvo);
    FModuleOBD->SetVersionVariable(ui->FAppExt2ModuleVersion);
    FModuleEmul = TBaseModule::Create<TModuleEmul>(FManager, FGlobalUIState, FManager->InternalDevState(),
                                                   FEmulProtocol.get(), QStringLiteral("EMUL"));
    Trace(QStringLiteral("TModuleEmul"));
    FModuleEmul->SetParent(FModuleTarvo);
    FModuleEmul->SetVersionVariable(ui->FAppExt3ModuleVersion);
    FModuleBoot = TBaseModule::Create<TModuleBoot>(FManager, FGlobalUIState, FManager->InternalDevState(),
                                                   FBootProtocol.get(), QStringLiteral("BOOT"));
    Trace(QStringLiteral("TModuleBoot"));
    // The boot module is given the device module and the main application module directly.
    FModuleBoot->FModuleDevice = FModuleDevice;
    FModuleBoot->SetVersionVariable(ui->FBootModuleVersion);
    FModuleBoot->FMainAppModule = FModuleTarvo;
    FCommon->SetTranslationEnabled(true);
}

// Needs the main, OBD and DI UI states, so it runs after CreateModules.
void TStartup::InitializeExtraHints() {
    Trace(QStringLiteral("InitializeExtraHints"));
    FExtraHints->FManager = FManager;
    FExtraHints->PrepareHints(FModuleTarvo->UIState(), FModuleOBD->UIState(), FModuleDI->UIState());
}

void TStartup::InitializeConfig() {
    Trace(QStringLiteral("InitializeConfig"));
    TCustom* custom = FCustom;
    custom->FManager = FManager;
    // The second Initialize call, with false, made after the manager is set on TCustom.
    custom->Initialize(CPV_QUARN_ORVEX, false);
    // The parameters over the main module's and the OBD module's settings.
    TModuleTarvo* tarvoModule = FModuleTarvo;
    TUIStateTarvo* tarvo = tarvoModule->UIState();
    TUIStateOBD* obd = FModuleOBD->UIState();
    // Each custom parameter is bound to the variable it sets; the modules' own variables serve as
    // the targets.
    custom->FCustomGasLevelSensorTypes->FVariable = tarvo->FConfigGasLevelSensor;
    custom->FCustomReducerTempSensorTypes->FVariable = tarvo->FConfigReducerTempSensor;
    custom->FCustomRpmSourceTypes->FVariable = tarvo->FConfigRpmSource;
    custom->FCustomGasInjectorTypes->FVariable = tarvo->FConfigGasInjectors;
    custom->FCustomGasInjectorTypes->FOnSetDefaultValue = [tarvoModule](std::uint8_t Code) {
        tarvoModule->SelectGasInjectors(Code);
    };
    custom->FCustomPressureSensorTypes->FVariable = tarvo->FConfigPressureSensor;
    // The debug codes are shown or hidden by the main module's debug flag, which
    // InitializeDebugAndDocumentation set before this step.
    custom->FCustomPressureSensorTypes->SetDebugCodes({PST_CCT6_FXPS, PST_CCT6D_FXPS}, tarvoModule->Debug());
    custom->FCustomDriverPanelTypes->FVariable = tarvo->FDriverPanelType;
    custom->FCustomCylinderCount->FVariable = tarvo->FConfigCylindersCount;
    // Only what the connected hardware can drive is offered.
    TOrvexController* controller = FController;
    // Only cylinder counts the controller's filter accepts are offered.
    custom->FCustomCylinderCount->FApplyPredicate = [controller](std::uint8_t Code) {
        return controller->FilterCylinders(Code);
    };
    // The driver panels' filter is a static member function; no controller object is bound to it.
    custom->FCustomDriverPanelTypes->FApplyPredicate = &TOrvexController::FilterDriverPanels;
    custom->FCustomMasterModeTypes->FVariable = tarvo->FConfigMasterModeType;
    custom->FCustomGasTempSensorTypes->FVariable = tarvo->FConfigGasTempSensor;
    custom->FCustomCalcedPcolForMaps->FVariable = tarvo->FConfigCalcedPcolType;
    // Assumes the three custom per-map arrays have at least as many entries as FMapCorrs.
    for (std::size_t map = 0; map < tarvo->FMapCorrs.size(); ++map) {
        custom->FCustomMapCorrsFunction[map]->FVariable = tarvo->FMapCorrs[map]->FCorrsFunction;
        custom->FCustomMapCorrsValuesRW[map]->FVariable = tarvo->FMapCorrs[map]->FCorrsValuesTypeRW;
        custom->FCustomMapCorrsBank[map]->FVariable = tarvo->FMapCorrs[map]->FCorrsBank;
    }
    custom->FCustomUniver1CorrFunc->FVariable = tarvo->FUniver1CorrFunc;
    custom->FCustomUniver2CorrFunc->FVariable = tarvo->FUniver2CorrFunc;
    custom->FCustomUniver1RangeType->FVariable = tarvo->FUniver1RangeType;
    custom->FCustomUniver2RangeType->FVariable = tarvo->FUniver2RangeType;
    custom->FCustomUniver1RangeType->SetDebugCodes(UniverRangeDebugList(), tarvoModule->Debug());
    custom->FCustomUniver2RangeType->SetDebugCodes(UniverRangeDebugList(), tarvoModule->Debug());
    custom->FCustomUniver1ValueType->FVariable = tarvo->FUniver1ValueType;
    custom->FCustomUniver2ValueType->FVariable = tarvo->FUniver2ValueType;
    custom->FCustomOBDAdaptType->FVariable = obd->FOBDAdaptType;
    custom->FCustomOBDACEType->FVariable = obd->FOBDAutoClearErrorsType;
    custom->FCustom12VOut1->SetDebugCodes(Out12VDebugList(), FModuleEmul->Debug());
    custom->FCustom12VOut2->SetDebugCodes(Out12VDebugList(), FModuleEmul->Debug());
    // The filter applies only to the first universal correction's range type.
    custom->FCustomUniver1RangeType->FApplyPredicate = [tarvoModule](std::uint8_t Code) {
        return tarvoModule->FilterUniversalCorr1RangeType(Code);
    };
    // The parameters over the emulation module's settings.
    TModuleEmul* emulModule = FModuleEmul;
    TUIStateEmul* emul = emulModule->UIState();
    // Emulations 1 and 2 bind to entries eot1 and eot2 of the same table; the 12 V outputs follow
    // the same pattern.
    custom->FCustomEmulation1->FVariable = emul->FEmulationTypes[eot1];
    custom->FCustomEmulation2->FVariable = emul->FEmulationTypes[eot2];
    custom->FCustomEcwTypes->FVariable = emul->FEmulEcwType;
    custom->FCustomEzpTypes->FVariable = emul->FEmulEzpType;
    custom->FCustomEppTypes->FVariable = emul->FEmulEppType;
    custom->FCustomEocTypes->FVariable = emul->FEmulEocType;
    custom->FCustomEzpInputType->FVariable = emul->FEmulEzpSelected->FInputType;
    custom->FCustomEppRType->FVariable = emul->FEmulEppSelected->FRType;
    custom->FCustom12VOut1->FVariable = emul->FOut12vType[eot1];
    custom->FCustom12VOut2->FVariable = emul->FOut12vType[eot2];
    // A default type applies its preset through the module, as a user's selection does.
    custom->FCustomEmulation1->FOnSetDefaultValue = [emulModule](std::uint8_t Code) {
        emulModule->SelectEmulation1(Code);
    };
    custom->FCustomEcwTypes->FOnSetDefaultValue = [emulModule](std::uint8_t Code) {
        emulModule->SelectEcwType(Code);
    };
    custom->FCustomEzpTypes->FOnSetDefaultValue = [emulModule](std::uint8_t Code) {
        emulModule->SelectEzpType(Code);
    };
    custom->FCustomEmulation2->FOnSetDefaultValue = [emulModule](std::uint8_t Code) {
        emulModule->SelectEmulation2(Code);
    };
    custom->FCustomEppTypes->FOnSetDefaultValue = [emulModule](std::uint8_t Code) {
        emulModule->SelectEppType(Code);
    };
    custom->FCustomEocTypes->FOnSetDefaultValue = [emulModule](std::uint8_t Code) {
        emulModule->SelectEocType(Code);
    };
    custom->FCustomEmulation1->FApplyPredicate = [emulModule](std::uint8_t Code) {
        return emulModule->FilterInOut1(Code);
    };
    // The DI engine type: its default prepares the engine's settings through the module.
    TModuleDI* diModule = FModuleDI;
    custom->FCustomDIEngineTypeTypes->FVariable = diModule->UIState()->FDIEngineType;
    custom->FCustomDIEngineTypeTypes->FOnSetDefaultValue = [diModule](std::uint8_t Code) {
        // The stored byte is cast to the engine-type enumeration before selection.
        diModule->SelectEngineType(static_cast<TDIEngineType>(Code));
    };
    // A universal correction's default also lays out its standard correction.
    custom->FCustomUniver1RangeType->FOnSetDefaultValue = [tarvoModule](std::uint8_t Code) {
        tarvoModule->SelectCorrUniver1RangeType(Code);
    };
    custom->FCustomUniver2RangeType->FOnSetDefaultValue = [tarvoModule](std::uint8_t Code) {
        tarvoModule->SelectCorrUniver2RangeType(Code);
    };
    custom->FCustomUniver1ValueType->FOnSetDefaultValue = [tarvoModule](std::uint8_t Code) {
        tarvoModule->SelectCorrUniver1ValueType(Code);
    };
    custom->FCustomUniver2ValueType->FOnSetDefaultValue = [tarvoModule](std::uint8_t Code) {
        tarvoModule->SelectCorrUniver2ValueType(Code);
    };
    // The names the modules' own tables give (the catalogue alone knows only the identifiers).
    custom->FOnGetGasInjectorName = [](TGasInjectorTypeCode Code) {
        return TModuleTarvo::GasInjectorName(Code);
    };
    // A non-empty caption wins; a null or empty caption falls back to the engine type's text.
    custom->FCustomDIEngineTypeTypes->FNameMapper = [](std::uint8_t Code) {
        const char* caption = TDevStateDI::EngineTypeCaption(Code);
        return caption && *caption ? QString::fromUtf8(caption) : TDevStateDI::EngineTypeText(Code);
    };
    // The ECW and EZP names come from the functions of the same names.
    custom->FCustomEcwTypes->FNameMapper = [](std::uint8_t Code) { return EcwTypeName(Code); };
    custom->FCustomEzpTypes->FNameMapper = [](std::uint8_t Code) { return EzpTypeName(Code); };
    // Every parameter is bound now: a missing one is a set-up fault found at start.
    custom->ValidateCustomParams();
}

void TStartup::WireControllerEvents() {
    Trace(QStringLiteral("WireControllerEvents"));
    TOrvexControllerVcl* controller = FController;
    // The port finder's port-change handler is the controller's since SetPortFinder.
    // The action list belongs to the controller: translated with it from now on.
    FCommon->Translate(FActionList);
    controller->PrepareLanguages();
    // The form creation and close validators are static members of the controller class.
    FCommon->SetOnCreateForm(&TOrvexControllerVcl::ValidateFormCreate);
    FCommon->SetOnCloseForm(&TOrvexControllerVcl::ValidateFormClose);
    // The connection is stored so that DataModuleDestroy can cut it before the controller goes;
    // the controller is also its context object.
    FActiveControlChange =
        connect(qApp, &QApplication::focusChanged, controller,
                [controller](QWidget*, QWidget* Now) { controller->ScreenOnChangeActiveControl(Now); });
    // The port search's dialog, shown modally by the port finder.
    controller->FOnSearchDialog = [controller] { return controller->ExecuteSearchGasEcuDialog(); };
    // ViewSwitcher is global and may still be null when the controller fires; the call is then
    // skipped.
    controller->FOnActiveViewsUpdateCyclicValues = [] {
        if (ViewSwitcher) {
            ViewSwitcher->ActiveViewsUpdateCyclicValues();
        }
    };
    controller->FOnActiveViewsUpdateView = [] {
        if (ViewSwitcher) {
            ViewSwitcher->ActiveViewsUpdateView(true);
        }
    };
    // A refused installation check ends the program the start-up's way.
    controller->FOnTerminate = [this] { RequestTerminate(); };
    // Settings files: the load and save actions, their dialogs over the active window.
    FSettingsFile = std::make_unique<TSettingsFile>(FGlobalUIState, FLogic, FManager);
    TSettingsFile* files = FSettingsFile.get();
    files->SetController(controller, FConfig);
    TModuleTarvo* tarvo = FModuleTarvo;
    TModuleDevice* device = FModuleDevice;
    TBinder* binder = FBinder;
    // Clearing errors runs the main module's action for clearing all errors and returns its
    // result.
    files->FOnClearAllErrors = [tarvo] { return tarvo->FDoAction->Execute(doACT_Tarvo_clearAllErrors); };
    files->FOnGetAppDesignInfo = [device] { return device->GetAppDesignInfo(); };
    files->FOnCheckAppInfoData = [device] { return device->CheckAppInfoData(); };
    files->FOnGetConnectedFirmwareVersion = [device] { return device->GetAppFirmwareVersion(foFull); };
    files->FOnGetActualErrorsPresence = [tarvo] { return tarvo->GetActualErrorsPresenceArray(); };
    // After a load that did not go through, the maps are rebuilt from the values kept.
    files->FOnUpdateLocalMaps = [tarvo] {
        tarvo->UpdateLocalMapPetrol();
        tarvo->UpdateLocalMapGas();
    };
    // After a successful load: the original model is refreshed, every binding fires (the empty
    // name stands for all), then the active views redraw.
    files->FOnUpdateUIAfterLoadSettings = [tarvo, binder] {
        tarvo->UpdateOriginalModel();
        binder->ForceBindingEvents(QString());
        if (ViewSwitcher) {
            ViewSwitcher->ActiveViewsUpdateView(true);
            ViewSwitcher->ActiveViewsUpdateCyclicValues();
        }
    };
    // The controller's function is copied here, so a later change to the controller's callback
    // does not reach the settings file.
    files->FOnActiveViewsUpdateView = controller->FOnActiveViewsUpdateView;
    // The controller information just read: the program takes the file's application type.
    files->FOnUpdateGUIToGasEcuInfo = [controller] { controller->UpdateGUIToGasEcuInfo(); };
    // Milliseconds go on to Common's Sleep as an unsigned count.
    files->FOnSleep = [](int Ms) { Common->Sleep(static_cast<std::uint32_t>(Ms), 10, false); };
    // With a null parent, the dialogs open over the active window.
    InstallSettingsFileDialogs(files, nullptr);
    InstallSettingsFileActions(FActionList, files, FMessageQueue);
    // The controller saves through the settings file with the arguments true and false.
    controller->FOnSaveSettingsFile = [files] { return files->PerformSaveSettingsFile(true, false); };
    controller->FOnGetLastLoadedSettingsFile = [files] { return files->LastLoadedSettingsFile(); };
    // Every setting saved before a firmware update, loaded back as a restore after it.
    controller->FOnRestoreSettingsAfterUpdate = [files] {
        // Restores the settings after a firmware update with the arguments dtoSettings, true,
        // true, false and false.
        files->PerformLoadSettingsFile(dtoSettings, true, true, false, false);
    };
    // The checks after loading a file and after connecting.
    FLoadChecks = std::make_unique<TLoadChecks>(tarvo, FModuleDI, FModuleEmul, device, FManager, FLogic,
                                                FCustom, FConfig);
    TOrvexManager* manager = FManager;
    FLoadChecks->FOnGetUIFlags = [manager, tarvo] {
        // The application type comes from the manager; the second argument is true when the
        // device-locked value is not zero.
        return UIFlagsForApplicationType(manager->GetSoftwareApplicationType(),
                                         tarvo->UIState()->FRealDeviceIsLocked->IntValue() != 0);
    };
    QObject* actions = FActionList;
    FLoadChecks->FOnExecuteUpdateAction = [actions] {
        // ActUpdate is looked up by name at each call, so the action's current state is the one
        // used.
        TCommonUi::ExecuteActionOrBeep(actions->findChild<QAction*>(QStringLiteral("ActUpdate")), nullptr);
    };
    // The load checks are hooked into the settings file and the controller.
    InstallLoadChecks(FLoadChecks.get(), files, controller);
    // The hardware adaptation and the view modes work on the main window's actions.
    controller->InstallViewModeHandlers();
    controller->InstallViewHandlers();
    controller->InstallPreferenceHandlers();
    controller->InstallDeviceHandlers();
    controller->InstallDetectionHandlers();
    controller->InstallRecorderViewHandlers();
    controller->InstallLanguageHandlers();
    controller->InstallObdHandlers();
    controller->InstallRecorderActionHandlers();
    // --- recorder windows and the recorder search dialog
    controller->InstallRecorderWindowHandlers();
    // ---
    // --- readings windows
    controller->InstallReadingsHandlers();
    // --- recorder colours and map, the emulation options dialog
    controller->InstallRecorderDialogHandlers();
    controller->InstallEmulationOptionsDialog();
    // ---
    // The error-actions dialog of the configuration pages.
    controller->InstallConfigurationHandlers();
    // The cylinders breaker, In/Out breaker and gas-injector cleaning dialogs.
    controller->InstallBreakerHandlers();
    // --- automatic setup and the car and workshop details
    controller->InstallAutoSetupHandlers();
    // ---
    // The banks dialog and the DI further-injections correction window.
    controller->InstallInjectorCorrectionHandlers();
    // A new data folder makes the settings file forget the last path it opened or saved.
    controller->FOnDataDirChanged = [files] { files->ForgetLastOpenSaveSettingsPath(); };

    // Predefined and factory settings, the predefined tables' pop-ups, the workshop file and the
    // conversion of plain and scrambled files.
    controller->SetSettingsFile(files);
    controller->InstallPredefinedHandlers();
    // The predefined tables' pop-ups are wired only when menus exist.
    if (FMenus) {
        FMenus->Controller.UpdatePopMnPredefinedGasTab = [controller](QMenu* Menu) {
            controller->UpdatePopMnPredefinedGasTab(Menu);
        };
        FMenus->Controller.UpdatePopMnPredefinedPairTab = [controller](QMenu* Menu) {
            controller->UpdatePopMnPredefinedPairTab(Menu);
        };
    }
}

void TStartup::InitializeMenus() {
    Trace(QStringLiteral("InitializeMenus"));
    TOrvexControllerVcl* controller = FController;
    TOrvexMenus* menus = FMenus;
    // The port finder shows its ports in the menus' ports pop-up.
    FPortFinder->FPortsViewComponent = menus->AdvPopMnPorts();
    menus->Controller.ActGasEcuPortExecute = [controller](QMenu*) { controller->ActGasEcuPortExecute(); };
    menus->Controller.UpdateComFTDIActions = [controller] { controller->UpdateComFTDIActions(); };
    menus->Controller.UpdatePopMnPanelCylSwitch = [controller](QMenu* Menu) {
        controller->UpdatePopMnPanelCylSwitch(Menu);
    };
    // The test rates of the fast-link and fast-update buttons' menus.
    menus->Controller.TestFastCommunicationRate = [controller] {
        return controller->TestFastCommunicationRate();
    };
    menus->Controller.ChangeTestFastCommunicationRate = [controller](TBaudRateType Rate) {
        controller->ChangeTestFastCommunicationRate(Rate);
    };
    menus->Controller.TestFastUpdateRate = [controller] { return controller->TestFastUpdateRate(); };
    menus->Controller.ChangeTestFastUpdateRate = [controller](TBaudRateType Rate) {
        controller->ChangeTestFastUpdateRate(Rate);
    };
    // The shortcut filter and the controller both ask the menus whether the ribbon's preview menu
    // is visible.
    FShortCuts = Own(new TAppShortCutFilter, "TAppShortCutFilter");
    FShortCuts->FOnRibbonPreviewMenuVisible = [menus] { return menus->IsRibbonPreviewMenuVisible(); };
    controller->FOnRibbonPreviewMenuVisible = [menus] { return menus->IsRibbonPreviewMenuVisible(); };
    // The DI engine-type, emulation-preset and universal-correction menus, the petrol-adding actions
    // and the engine-type notes of the checks after loading and connecting.
    controller->InstallEmulationHandlers(menus, FLoadChecks.get());
    // The OBD protocol and auto-connect menus.
    menus->Controller.UpdatePopMnObdProtocol = [controller](QMenu* Menu) {
        controller->UpdatePopMnObdProtocol(Menu);
    };
    menus->Controller.UpdatePopMnObdAutoConnect = [controller](QMenu* Menu) {
        controller->UpdatePopMnObdAutoConnect(Menu);
    };
    // Translates the menus object itself; the loop after it translates each top-level pop-up.
    FCommon->Translate(menus);
    // The shared menus are top-level widgets, not children of the module: each on its own.
    for (TAdvPopupMenu* menu : menus->Menus()) {
        FCommon->Translate(menu);
    }
}

// --- debug mode and documentation

bool TStartup::DebugModeArgument(const QStringList& Arguments) {
    return Arguments.contains(QStringLiteral("--debug"));
}

// The file description from the version info, trimmed; a description that is empty or all spaces
// gives the fixed fallback name.
QString TStartup::ConfigProductName() const {
    const QString product = FVclCommon->VerInfo->FileDescription().trimmed();
    return product.isEmpty() ? QStringLiteral("ORVEX") : product;
}

void TStartup::InitializeDebugAndDocumentation() {
    // The debug and documentation handlers are installed whether or not debug mode is on.
    FController->InstallDebugHandlers(FMenus);
    FController->InstallDocumentationHandlers();
    // Either the command-line request or the debug setting in the product's ini file turns debug
    // mode on. The ini file is read directly here, before InitializePreferences loads the
    // configuration.
    const bool debug =
        FDebugModeRequested || TConfig::ReadDebugModeSetting(FConfig->IniFileFor(ConfigProductName()));
    FConfig->SetDebugMode(debug);
    if (!debug) {
        return;
    }
    Trace(QStringLiteral("DebugMode"));
    // Only these four modules get the debug flag; the device and boot modules keep theirs.
    for (TBaseModule* module :
         std::initializer_list<TBaseModule*>{FModuleTarvo, FModuleDI, FModuleOBD, FModuleEmul}) {
        module->SetDebug(true);
    }
    // Runs the action set-up again, now with three of the flags set.
    InitActions(FActionList, false, true, true, true, false);
    if (FMenus) {
        FController->AppendDebugMenuFileActions(FMenus->Menu(QStringLiteral("PopMnSoftDebug")));
    }
}

void TStartup::InitializeRecorder() {
    Trace(QStringLiteral("InitializeRecorder"));
    // The recorder's settings are prepared with false before the manager is hooked in.
    FDataRecorder->PrepareSettings(false);
    // The polling step records, and the OFF-LINE change starts and stops, through these hooks.
    FDataRecorder->HookManager(FManager);
}

void TStartup::InitializeUpdater() {
    Trace(QStringLiteral("InitializeUpdater"));
    // The updater is translated, then reconfigured with the boot module when a controller exists.
    FCommon->Translate(FUpdater);
    if (FController) {
        FController->ReconfigureUpdater(FModuleBoot);
    }
}

// --- ProgramStart

void TStartup::ProgramStart() {
    Trace(QStringLiteral("ProgramStart"));
    // Turns translation back on; DataModuleCreate left it off.
    FCommon->SetTranslationEnabled(true);
    // The side panels come before the corrections and warnings panels; the features panel needs
    // the readings grid, which this call makes.
    CreateSidePanels();
    CreateCorrectionsAndWarningsPanels();
    Progress(75);
    if (ViewSwitcher) {
        // The views set up their dependencies once every panel exists.
        ViewSwitcher->AllViewsInitDependencies();
    }
    const QString caption = FCommon->FormatProgramVersion(pfoFull);
    // Not the display name: the desktop would append it to every window's own title.
    qApp->setProperty(ProgramTitleProperty, caption);
    if (FMainForm) {
        FMainForm->setWindowTitle(caption);
        FCommon->Translate(FMainForm);
        // Platform set-up, then the actions and menus are attached to the main window.
        FPlatform->ReconfigureMainForm(FMainForm, FActionList);
        FMainForm->AttachActions(FActionList);
        AttachMainWindowMenus(FMainForm, FMenus);
    }
    // The view switcher is set up first, then the preferences (language, window position), then
    // the web updater.
    InitializeViewSwitcher();
    InitializePreferences();
    InitializeWebUpdater();
    if (FMainForm) {
        TCommonUi::CreateAllChildControls(FMainForm);
    }
    if (FModuleOBD) {
        // A QPointer, so the OBD hook does nothing once the controller has been deleted.
        const QPointer<TOrvexControllerVcl> controller(FController);
        FModuleOBD->UIState()->FOnOBDConnectInvokeLater = [controller](QObject* Sender) {
            if (controller) {
                controller->OBDConnectInvokeLater(Sender);
            }
        };
    }
    if (FMainForm) {
        FMainForm->FormStart();
    }
    // Tells the message queue's subscribers that the resize helper is ready.
    FMessageQueue->Publish(this, QStringLiteral("RESIZE_HELPER_READY"));
    Progress(100);
}

void TStartup::CreateSidePanels() {
    Trace(QStringLiteral("CreateSidePanels"));
    // The readings side panel's values panel: a view that refreshes itself, its channels kept in
    // "ReadingsPanel"; the readings grid prepares it and hosts what it shows.
    if (ViewSwitcher && FController && !FCtlRecorderPanel) {
        TCtlRecorderPanel* panel = nullptr;
        // CreateView fills the pointer passed by reference with the new view.
        ViewSwitcher->CreateView(panel);
        FCtlRecorderPanel = panel;
        // Put into FOwned, so the startup's destructor deletes it.
        FOwned.push_back(panel);
        panel->SetSelfHandled(true);
        // The panel keeps its channels in the "ReadingsPanel" section, and the reset action is
        // linked to it.
        panel->InitConfigSection(QStringLiteral("ReadingsPanel"),
                                 FController->Action("ActReadingsRecorderPanelReset"));
        const QPointer<TCtlRecorderPanel> guarded(panel);
        // The controller's reset goes through a QPointer and does nothing once the panel is gone.
        FController->FOnCtlRecorderPanelResetDefaults = [guarded] {
            if (guarded) {
                guarded->ResetDefaults();
            }
        };
        // Published through the global, which FreeSidePanels clears while it still points here.
        ReadingsRecorderPanel = panel;
    }
    // --- readings panel: made through the view switcher; the main window hosts its content and
    // the wheel scrolls it from anywhere in the window.
    if (ViewSwitcher && FCtlRecorderPanel && !FCtlReadingsPanelGrid) {
        TCtlReadingsPanelGrid* panel = nullptr;
        ViewSwitcher->CreateView(panel);
        FCtlReadingsPanelGrid = panel;
        if (FController) {
            FController->RegisterMouseWheelTarget(panel);
        }
    }
    if (FMainForm && FCtlReadingsPanelGrid) {
        const QPointer<TCtlReadingsPanelGrid> panel(FCtlReadingsPanelGrid);
        // The content hook returns null once the grid has been deleted.
        FMainForm->OnReadingsContent = [panel]() -> QWidget* { return panel ? panel->Panel() : nullptr; };
    }
    // Both need the readings grid and return early without it.
    CreateStatusPanel();
    CreateFeaturesPanel();
}

// --- warnings, features and corrections side panels

void TStartup::CreateFeaturesPanel() {
    // Its buttons stand in the readings panel's features column.
    if (!ViewSwitcher || !FCtlReadingsPanelGrid || FCtlFeaturesPanel) {
        return;
    }
    TCtlFeaturesPanel* features = nullptr;
    ViewSwitcher->CreateView(features);
    FCtlFeaturesPanel = features;
    // The features panel's content is moved into the readings grid's features column.
    TCommonUi::ChangeViewFormToShow(FCtlReadingsPanelGrid->MainAdvPanelFeatures(),
                                    features->MainPnlFeatures());
}

void TStartup::CreateCorrectionsAndWarningsPanels() {
    // The corrections panel needs only the view switcher.
    if (!ViewSwitcher) {
        return;
    }
    if (!FCtlCorrectionsPanel) {
        TCtlCorrectionsPanel* corrections = nullptr;
        ViewSwitcher->CreateView(corrections);
        FCtlCorrectionsPanel = corrections;
    }
    // The warnings model is made when the main form registers with the controller.
    if (!FCtlWarningsPanel && FController && FController->Warnings()) {
        TCtlWarningsPanel* warnings = nullptr;
        ViewSwitcher->CreateView(warnings);
        FCtlWarningsPanel = warnings;
    }
    if (!FMainForm) {
        return;
    }
    // Every main-form hook below goes through a QPointer, so a deleted panel gives null or no
    // action.
    const QPointer<TCtlCorrectionsPanel> corrections(FCtlCorrectionsPanel);
    const QPointer<TCtlWarningsPanel> warnings(FCtlWarningsPanel);
    FMainForm->OnWarningsContent = [warnings]() -> QWidget* {
        return warnings ? warnings->PnlControl() : nullptr;
    };
    FMainForm->OnWarningsForceHide = [warnings](bool Value) {
        if (warnings) {
            warnings->SetForceHide(Value);
        }
    };
    FMainForm->OnStatusBarDefaultSize = [corrections](int Width) {
        if (corrections) {
            corrections->CalculateDefaultSize(Width);
        }
    };
    FMainForm->OnStatusBarContent = [corrections]() -> QWidget* {
        return corrections ? corrections->PnlCorrectionsContent() : nullptr;
    };
    FMainForm->OnStatusBarResize = [corrections](QWidget* StatusBar) {
        if (corrections) {
            corrections->ResizeCorrectionsPanel(StatusBar);
        }
    };
}

TCtlCorrectionsPanel* TStartup::CorrectionsPanel() const {
    return FCtlCorrectionsPanel;
}

TCtlWarningsPanel* TStartup::WarningsPanel() const {
    return FCtlWarningsPanel;
}

TCtlFeaturesPanel* TStartup::FeaturesPanel() const {
    return FCtlFeaturesPanel;
}

// ---

void TStartup::CreateStatusPanel() {
    // --- status panel: its content stands in the readings panel's switch area, the switch
    // picture in the switch styler's colours; it blinks for the software warnings.
    if (!ViewSwitcher || !FCtlReadingsPanelGrid || FCtlStatusPanel) {
        return;
    }
    TCtlStatusPanel* status = nullptr;
    ViewSwitcher->CreateView(status);
    FCtlStatusPanel = status;
    // Also published through the global CtlStatusPanel.
    CtlStatusPanel = status;
    // The status panel's switch area is moved into the readings grid's switch area and sized to
    // that area's rectangle.
    TCommonUi::ChangeViewFormToShow(FCtlReadingsPanelGrid->MainPanelSwitch(), status->MainPanelSwitch());
    status->MainPanelSwitch()->setGeometry(FCtlReadingsPanelGrid->MainPanelSwitch()->rect());
    // Without styles the panels keep their default look.
    if (FStyles) {
        FCtlReadingsPanelGrid->SetPanelReadingsStyler(FStyles->PanelReadingsStyler);
        status->SetPanelStatusStyler(FStyles->PanelSwitchStyler);
        status->CtlDriverPanel()->SetPanelSwitchStyler(FStyles->PanelSwitchStyler);
        FStyles->InitStyler(FCtlReadingsPanelGrid, FStyles->PanelReadingsStyler);
        FStyles->InitStyler(FCtlReadingsPanelGrid, FStyles->PanelSwitchStyler);
    }
    // The status panel blinks for warnings.
    status->SetWarningNotifyType(wntBlink);
}

TCtlStatusPanel* TStartup::StatusPanel() const {
    return FCtlStatusPanel;
}

TCtlReadingsPanelGrid* TStartup::ReadingsPanel() const {
    return FCtlReadingsPanelGrid;
}

// Called twice: from RunProgram before the main form goes, and again from DataModuleDestroy. The
// second call finds the panels already gone.
void TStartup::FreeSidePanels() {
    // --- warnings, features and corrections side panels: their contents lie in the main window
    // and the readings panel, and go with them.
    if (FMainForm) {
        // These two hooks are emptied; the content hooks stay and return null through their guards
        // once the panels are gone.
        FMainForm->OnWarningsForceHide = nullptr;
        FMainForm->OnStatusBarResize = nullptr;
    }
    for (QObject* panel :
         std::initializer_list<QObject*>{FCtlWarningsPanel, FCtlCorrectionsPanel, FCtlFeaturesPanel}) {
        if (panel) {
            // deleteLater followed by sending the posted DeferredDelete events deletes the panel
            // at once, through the path its own release would take, rather than at the next pass
            // of the loop.
            panel->deleteLater();
            QCoreApplication::sendPostedEvents(panel, QEvent::DeferredDelete);
        }
    }
    delete FCtlWarningsPanel.data();
    delete FCtlCorrectionsPanel.data();
    delete FCtlFeaturesPanel.data();
    // ---
    // The status panel first: its content lies in the readings panel.
    if (FCtlStatusPanel) {
        FCtlStatusPanel->deleteLater();
        QCoreApplication::sendPostedEvents(FCtlStatusPanel, QEvent::DeferredDelete);
    }
    delete FCtlStatusPanel.data();
    // The grid is removed from the wheel targets before it is deleted.
    if (FCtlReadingsPanelGrid && FController) {
        FController->UnregisterMouseWheelTarget(FCtlReadingsPanelGrid);
    }
    // The global is cleared only while it is still this startup's recorder panel. The panel itself
    // is in FOwned, and the destructor deletes it.
    if (ReadingsRecorderPanel == FCtlRecorderPanel) {
        ReadingsRecorderPanel = nullptr;
    }
    if (FCtlReadingsPanelGrid) {
        FCtlReadingsPanelGrid->deleteLater();
        QCoreApplication::sendPostedEvents(FCtlReadingsPanelGrid, QEvent::DeferredDelete);
    }
    delete FCtlReadingsPanelGrid.data();
}

void TStartup::InitializeViewSwitcher() {
    if (!ViewSwitcher) {
        return;
    }
    Trace(QStringLiteral("InitializeViewSwitcher"));
    ViewSwitcher->SetActionList(FActionList);
    ViewSwitcher->PrepareInitialPageLayout();
    // Only a concrete TViewSwitcher gets the unbind, permission and logic hooks.
    if (auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher)) {
        TBinder* binder = FBinder;
        // A destroyed view's controls are unbound from the binder.
        switcher->OnDestroyView = [binder](QWidget* Form) { binder->UnbindControls(Form); };
        const QPointer<TOrvexControllerVcl> controller(FController);
        // Without a controller, changing the view is allowed.
        switcher->OnCanChangeView = [controller] { return !controller || controller->CanChangeView(); };
        switcher->SetLogic(FLogic);
    }
    InitializeHiddenActions();
}

void TStartup::InitializeHiddenActions() {
    FController->EnableHiddenModelActions();
}

// The centred top-left corner. For a form of 800×600 on a 1024×768 screen: ((1024−800)/2,
// (768−600)/2) = (112, 84). A screen 600 high or less puts the top at 0: 800×500 on 1024×600 gives
// (112, 0). A form wider than the screen gets a negative left.
QPoint TStartup::CentredTopLeft(const QSize& FormSize, const QSize& ScreenSize) {
    const int left = (ScreenSize.width() - FormSize.width()) / 2;
    const int top = ScreenSize.height() <= 600 ? 0 : (ScreenSize.height() - FormSize.height()) / 2;
    return {left, top};
}

void TStartup::InitializePreferences() {
    Trace(QStringLiteral("InitializePreferences"));
    // The configuration is started with the product name and then its ini file is loaded;
    // everything below reads from it.
    FConfig->Init(ConfigProductName());
    FConfig->LoadIniFile();
    TConfigSectionSettings* settings = FConfig->Settings();
    // The scramble key comes from the loaded settings; the crypt stream handlers set in
    // DataModuleCreate use it.
    FCommon->SetCryptKey(settings->ScrambleKey());
    // The first showing translates every page and form into it (ProgramInit): a pass here as well
    // would translate the whole interface twice at a start in another language than English.
    FCommon->SelectLanguage(settings->Language());
    FCommon->LoadOBDErrorCodes();
    if (FMainForm) {
        const bool remember = FConfig->Preferences()->RememberWindowLocation();
        // The window is centred when the settings ask for it or when the location is not
        // remembered.
        const bool centre = settings->PosCenter || !remember;
        // A stored width or height of zero also centres the window.
        if (centre || settings->PosWidth == 0 || settings->PosHeight == 0) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            // Without a primary screen, a screen of 1024×768 is assumed.
            const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
            FMainForm->move(CentredTopLeft(FMainForm->frameGeometry().size(), screenSize));
        }
        // Maximized only when the location is remembered. Otherwise, if not centred, the window
        // goes to the stored position; with remember on, PosCenter off, Maximized off and a
        // non-zero size, it is placed at PosLeft, PosTop.
        if (settings->Maximized && remember) {
            FMainForm->setWindowState(FMainForm->windowState() | Qt::WindowMaximized);
        } else if (!centre) {
            TCommonUi::PlaceFormOnScreen(FMainForm, settings->PosLeft, settings->PosTop, 0, 0);
        }
    }
    // The view mode comes from the ini file, then the preferences are applied to the actions.
    FController->SetViewModeFromIniFile();
    FController->ApplyPreferencesToActions(true);
    // The recorder actions show the recorder's stored settings.
    if (TConfigSectionRecorder* recorder = FDataRecorder->RecorderSettings()) {
        const std::pair<const char*, bool> checked[] = {
            {"ActRecorderAutostart", recorder->AutoStart()},
            {"ActRecorderShowBackground", recorder->ShowBackground()},
            {"ActRecorderShowGrid", recorder->ShowGrid()},
            {"ActRecorderTwinView", recorder->TwinView()},
            {"ActRecorderViewScalePanel", recorder->ShowScalePanel()},
            {"ActRecorderViewValuePanel", recorder->ShowValuesPanel()},
            {"ActRecorderViewFullGraphsRange", recorder->FullGraphRange()},
            {"ActRecorderLoadOrderWhenBuffer", recorder->LoadOrderWhenBuffer()},
        };
        for (const auto& [name, value] : checked) {
            // Only direct children of the action list are searched.
            auto* action = FActionList->findChild<TAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
            if (!action) {
                // A missing name throws. Guarded in RunProgram reports it, and the rest of
                // InitializePreferences and ProgramStart is skipped.
                throw EProgrammingError(QStringLiteral("Action not found: %s"), {QString::fromLatin1(name)});
            }
            action->SetChecked(value);
        }
    }
    // Without an updater, the update folder is passed as an empty string.
    FController->SetUpdateFileDialogFolders(FUpdater ? FUpdater->UpdateFilesLocation() : QString(),
                                            FConfig->ProgramDataDir());
    auto* platform = dynamic_cast<TPlatformQt*>(FPlatform);
    // The temporary folder is set through the base platform; the screen-lock preference needs the
    // Qt platform.
    FPlatform->SetTempDir(FConfig->TempFilesDir());
    if (platform) {
        TConfig* config = FConfig;
        // The preference is read at each call, so a change in the preferences takes effect without
        // wiring it again.
        platform->SetPreventScreenLockPreference(
            [config] { return config->Preferences()->PreventScreenLock(); });
    }
}

// Empty without a configuration.
QString TStartup::UpdateServiceAddress() const {
    return FConfig ? FConfig->Settings()->UpdateServiceAddress() : QString();
}

// Address, user, password and CA file from the settings; all empty without a configuration.
TStartup::TWebUpdateService TStartup::WebUpdateService() const {
    if (!FConfig) {
        return {};
    }
    const TConfigSectionSettings* settings = FConfig->Settings();
    return {settings->UpdateServiceAddress(), settings->UpdateServiceUser(),
            settings->UpdateServicePassword(), settings->UpdateServiceCaFile()};
}

// False without a web updater or without TLS support.
bool TStartup::TlsSupported() const {
    return FWebUpdater && FWebUpdater->OpenSSLAvailable();
}

void TStartup::RequestTerminate() {
    // The start finishes and RunProgram then enters no message loop; a loop already running (a
    // test's) is left. A quit asked for outside any loop would end every modal question until the
    // next message loop starts.
    FTerminateRequested = true;
    // Quits only a running loop. RunProgram reads the flag before exec and also skips saving the
    // ini file.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
}

void TStartup::InitializeWebUpdater() {
    Trace(QStringLiteral("InitializeWebUpdater"));
    // Without a controller or a web updater nothing is set up, not even the quit hook.
    if (!FController || !FWebUpdater) {
        return;
    }
    FController->InstallWebUpdateHandlers();
    FController->SetWebUpdater(FWebUpdater.get());
    // Another copy's update asks this one to quit over the instances' local socket.
    FCommon->OnQuitRequested = [controller = QPointer<TOrvexControllerVcl>(FController)] {
        if (controller) {
            controller->QuitOnRequest();
        }
    };
    // With the global switch set, the handlers and the quit hook stay, but the update actions are
    // disabled and nothing further is set up.
    if (WithoutWebUpdater) {
        FController->DisableWebUpdaterActions();
        return;
    }
    const auto translate = [](const char* Text) { return ::Translate(QString::fromLatin1(Text)); };
    // When the minimum OS version is not met, the actions are disabled and a warning is shown; the
    // program still starts.
    if (!FWebUpdater->MinOsVersionSatisfied()) {
        FController->DisableWebUpdaterActions();
        FCommon->WarningMessage(translate("Software updates functionality requires at least Windows XP.") +
                                QStringLiteral("\r\n\r\n") +
                                translate("Automatic update service will be unavailable."));
        return;
    }
    // Without TLS the update actions are disabled and the user is asked whether to go on.
    if (!TlsSupported()) {
        FController->DisableWebUpdaterActions();
        const QString text =
            translate("This program was installed incorrectly.") + QStringLiteral("\r\n\r\n") +
            translate(
                "Files required to establish safe connection with software provider server are missing.") +
            QStringLiteral("\r\n\r\n") + translate("Required files") +
            QStringLiteral(": \r\n   * ssleay32.dll\r\n") + QStringLiteral("   * libeay32.dll\r\n\r\n") +
            translate("Automatic update service will be unavailable.") + QStringLiteral("\r\n\r\n") +
            translate("Application may not work properly and should be reinstalled") +
            QStringLiteral(".\r\n\r\n") + translate("Do you want to start application anyway?");
        // The second button, No, is the default; any answer other than Yes ends the start through
        // RequestTerminate.
        if (FCommon->MessageBoxPos(text, QString(), mtError, {mbYes, mbNo}, mbDefButton2, -1, -1) != mrYes) {
            RequestTerminate();
            return;
        }
    }
    const QPointer<TOrvexControllerVcl> controller(FController);
    FWebUpdater->OnNotificationClick = [controller] {
        if (controller) {
            controller->OnUpdateTrayClick();
        }
    };
    // After the installer started the program ends (the message loop, then the usual tear-down).
    FWebUpdater->OnTerminate = [] { QCoreApplication::exit(0); };
    // The installed version is the program's own; the service's newest one is compared with it.
    FWebUpdater->Common().InstalledVersion = FCommon->CurrentVersion();
    const TWebUpdateService service = WebUpdateService();
    // A CA file that fails to load only gives a warning; the updater is still initialized.
    try {
        FWebUpdater->Service().SetExtraCaFile(service.CaFile);
    } catch (const Exception& e) {
        // The service then answers only with a certificate the system trusts.
        FCommon->WarningMessage(e.Message());
    }
    FWebUpdater->Initialize(service.Address, service.User, service.Password, 2, FConfig->WebUpdateFilesDir(),
                            86400000u);
    // Old update files are deleted unless the keep action exists and is checked; a missing action
    // deletes nothing. The count deleted is not used.
    TAction* keep = FController->Action("ActTwoStWebUpdKeepOldUpdateFiles");
    if (keep && !keep->isChecked()) {
        int deleted = 0;
        FController->DeleteOldWebUpdateFiles(deleted);
    }
}

// --- tear-down

void TStartup::DataModuleDestroy() {
    // The flag makes the tear-down run once, whether it comes from the destructor or from an
    // earlier call.
    if (FDestroyed) {
        return;
    }
    FDestroyed = true;
    Trace(QStringLiteral("DataModuleDestroy"));
    // The side panels' bindings and subscriptions go while the binder and the modules exist.
    FreeSidePanels();
    // The focus handler points into the controller, which is about to go.
    QObject::disconnect(FActiveControlChange);
    // The polling thread uses the protocols for its requests: it ends first.
    if (FManager) {
        // Waits for the polling thread, which sends its requests through the protocols, before any
        // protocol is freed.
        FManager->TimerThread->WaitFor();
        Trace(QStringLiteral("TimerThread.WaitFor"));
    }
    // The protocol is moved out of its field first, so the field is already null while the
    // protocol's destructor runs.
    const auto free = [this](std::unique_ptr<TOrvexProtocol>& Field, const char* Name) {
        std::unique_ptr<TOrvexProtocol> protocol = std::move(Field);
        protocol.reset();
        Trace(QStringLiteral("free ") + QString::fromLatin1(Name));
    };
    free(FBootProtocol, "FBootProtocol");
    free(FTarvoProtocol, "FTarvoProtocol");
    free(FDIProtocol, "FDIProtocol");
    free(FOBDProtocol, "FOBDProtocol");
    free(FEmulProtocol, "FEmulProtocol");
    free(FInitProtocol, "FInitProtocol");
}

// --- the main block

namespace {

// The program's pages in the order the main block makes them; the pages that later work builds
// join this list at their place.
struct TProgramPage {
    const char* ClassName;
    TBaseViewClass Class;
};

// Built once, at the first call. An entry with a null class is skipped by RunProgram.
const std::array<TProgramPage, 36>& ProgramPages() {
    static const std::array<TProgramPage, 36> pages = {{
        {"TPageStatusOrvexQuarn", TBaseView::ClassOf<TPageStatusOrvexQuarn>()},
        {"TPageUpdate", TBaseView::ClassOf<TPageUpdate>()},
        {"TPageRecorder", TBaseView::ClassOf<TPageRecorder>()},
        {"TPageDiagnosticErrors", TBaseView::ClassOf<TPageDiagnosticErrors>()},
        {"TPageDiagnosticInjsTest", TBaseView::ClassOf<TPageDiagnosticInjsTest>()},
        {"TPageDiagnosticOtherTests", TBaseView::ClassOf<TPageDiagnosticOtherTests>()},
        {"TPageWorkshop", TBaseView::ClassOf<TPageWorkshop>()},
        {"TPageConfigDriverPanel", TBaseView::ClassOf<TPageConfigDriverPanel>()},
        {"TPageConfigBasic", TBaseView::ClassOf<TPageConfigBasic>()},
        {"TPageConfigSwitching", TBaseView::ClassOf<TPageConfigSwitching>()},
        {"TPageConfigAutoReturn", TBaseView::ClassOf<TPageConfigAutoReturn>()},
        {"TPageConfigAdvanced", TBaseView::ClassOf<TPageConfigAdvanced>()},
        {"TPageConfigExtended", TBaseView::ClassOf<TPageConfigExtended>()},
        {"TPageConfigInjectors", TBaseView::ClassOf<TPageConfigInjectors>()},
        {"TSplitPageAutoSetup", TBaseView::ClassOf<TSplitPageAutoSetup>()},
        {"TSplitPageModel", TBaseView::ClassOf<TSplitPageModel>()},
        {"TSplitPageMap", TBaseView::ClassOf<TSplitPageMap>()},
        {"TSplitPageCorrsMap", TBaseView::ClassOf<TSplitPageCorrsMap>()},
        {"TSplitPageLinearCorrs", TBaseView::ClassOf<TSplitPageLinearCorrs>()},
        {"TPageMosaAdaptation", TBaseView::ClassOf<TPageMosaAdaptation>()},
        {"TPageDIEmulation", TBaseView::ClassOf<TPageDIEmulation>()},
        {"TPageDIStrategies", TBaseView::ClassOf<TPageDIStrategies>()},
        {"TPageDIConfig", TBaseView::ClassOf<TPageDIConfig>()},
        {"TPageDIOscilloscope", TBaseView::ClassOf<TPageDIOscilloscope>()},
        {"TPageDIExtended", TBaseView::ClassOf<TPageDIExtended>()},
        {"TPageObdConfig", TBaseView::ClassOf<TPageObdConfig>()},
        {"TPageDIAngle", TBaseView::ClassOf<TPageDIAngle>()},
        {"TPageObdLiveData", TBaseView::ClassOf<TPageObdLiveData>()},
        {"TPageObdTroubleCodes", TBaseView::ClassOf<TPageObdTroubleCodes>()},
        {"TPageObdAutoClear", TBaseView::ClassOf<TPageObdAutoClear>()},
        {"TPageOsaAdaptation", TBaseView::ClassOf<TPageOsaAdaptation>()},
        {"TPageEmulControl", TBaseView::ClassOf<TPageEmulControl>()},
        {"TPageEmulFuncInOut1", TBaseView::ClassOf<TPageEmulFuncInOut1>()},
        {"TPageEmulFuncInOut2", TBaseView::ClassOf<TPageEmulFuncInOut2>()},
        {"TPageDebug", TBaseView::ClassOf<TPageDebug>()},
        {"TPageDebugObd", TBaseView::ClassOf<TPageDebugObd>()},
    }};
    return pages;
}

// Frees a form the way its own release would, so the view switcher's destroy handling runs while
// the form is whole.
void FreeForm(QWidget* Form) {
    if (Form) {
        Form->deleteLater();
        QCoreApplication::sendPostedEvents(Form, QEvent::DeferredDelete);
    }
}

}  // namespace

// Drives the whole run: the startup, the engines, the main form and the pages, the message loop,
// then the tear-down. Returns the loop's result, or 0 when termination was requested before the
// loop.
int RunProgram(TOrvexApplication& App, const std::function<void(TFormMainOrvex* MainForm)>& OnShown,
               const std::function<void(const QString& What)>& OnTrace, TStartup* Startup) {
    Q_UNUSED(App);
    const auto trace = [&OnTrace](const char* What) {
        if (OnTrace) {
            OnTrace(QString::fromLatin1(What));
        }
    };
    // A startup the caller passes in is taken over as well and deleted at the end with the rest.
    auto* startup = Startup ? Startup : new TStartup;
    startup->OnTrace = OnTrace;
    // --- splash screen: the core's and the pages' progress (nothing while none is shown)
    startup->OnCoreProgress = [](int Percent) { TBaseSplashScreen::UpdateCoreProgressInit(Percent); };
    // ---
    if (TStartup::DebugModeArgument(QCoreApplication::arguments())) {
        startup->SetDebugModeRequested(true);
    }
    // Even if this step fails, the engines, the main form and the pages are still attempted.
    TOrvexApplication::Guarded([startup] { startup->DataModuleCreate(); });
    // The engine forms and the pages they serve register with the event engine as they are made.
    QPointer<TEventEngine> eventEngine;
    // The engines and the main form are kept in QPointers or null-initialized pointers, so a step
    // that fails leaves null, and the later delete or FreeForm does nothing.
    TOrvexApplication::Guarded([&eventEngine, &trace] {
        eventEngine = new TEventEngine;
        trace("TEventEngine");
    });
    TFormMainOrvex* mainForm = nullptr;
    TOrvexApplication::Guarded([&mainForm, startup, &trace] {
        // The main form is registered with the startup at once, so the controller's UI-flags query
        // is wired before the pages are made.
        mainForm = new TFormMainOrvexQuarn;
        startup->SetMainForm(mainForm);
        trace("TFormMainOrvexQuarn");
        // --- splash screen: each page made advances its bar
        if (mainForm->Switcher()) {
            // Each view that is made advances the splash screen's view bar.
            mainForm->Switcher()->OnViewCreationProgress = [](double Percent) {
                TBaseSplashScreen::UpdateViewProgressInit(Percent);
            };
        }
        // ---
    });
    // --- configuration engine: after the event engine and the main form, before the pages it serves
    QPointer<TEngineConfiguration> engineConfiguration;
    TOrvexApplication::Guarded([&engineConfiguration, &trace] {
        engineConfiguration = new TEngineConfiguration;
        trace("TEngineConfiguration");
    });
    // --- DI engine: after the configuration engine, before the pages it serves
    QPointer<TEngineDI> engineDI;
    TOrvexApplication::Guarded([&engineDI, &trace] {
        engineDI = new TEngineDI;
        trace("TEngineDI");
    });
    // ---
    std::vector<QPointer<TBaseView>> pages;
    // A page that fails to build is reported and left out; the remaining pages are still made.
    for (const TProgramPage& page : ProgramPages()) {
        if (page.Class) {
            TOrvexApplication::Guarded([&pages, &page, &trace] {
                // Each page is made with a null parent and true.
                pages.emplace_back(page.Class(nullptr, true));
                trace(page.ClassName);
            });
        }
    }
    // Runs after the main form and every page exist.
    TOrvexApplication::Guarded([startup] { startup->ProgramStart(); });
    if (mainForm) {
        mainForm->show();
        // The first showing starts the controller: the logic's start, then its main timer.
        TOrvexApplication::Guarded([] {
            if (OrvexController) {
                // The global controller may be null if DataModuleCreate failed early; the call is
                // then skipped.
                OrvexController->OrvexFormShow();
            }
        });
        if (OnShown) {
            OnShown(mainForm);
        }
    }
    // The catalogues are checked once the window is up, so a warning has a window to sit on.
    QTimer::singleShot(0, Common, [] {
        if (Common) {
            Common->ValidateMoFiles();
        }
    });
    // A termination requested during the start skips exec, and the result is 0.
    const int result = startup->TerminateRequested() ? 0 : QApplication::exec();
    // --- splash screen: gone at the latest with the loop (a window never painted)
    TBaseSplashScreen::HideSplashScreen();
    // ---
    TOrvexApplication::Guarded([startup] {
        if (ViewSwitcher) {
            // The views drop their dependencies while every form and panel still exists.
            ViewSwitcher->AllViewsCleanDependencies();
        }
        // The ini file is not saved after a requested termination.
        if (Config && !startup->TerminateRequested()) {
            Config->SaveIniFile();
        }
    });
    // The pages go in the reverse of their making order.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        FreeForm(*it);
    }
    // The side panels go before the main form because their contents lie in it.
    startup->FreeSidePanels();
    FreeForm(mainForm);
    // The engines go in the reverse of their making order: DI, configuration, event engine.
    delete engineDI.data();
    delete engineConfiguration.data();
    delete eventEngine.data();
    // Cleared before the delete, so the destructor's traces (DataModuleDestroy, the freed
    // protocols) do not reach the caller's callback.
    startup->OnTrace = nullptr;
    delete startup;
    // The crypt handlers captured TCommon, which the startup's deletion just freed, so they are
    // reset to empty.
    SetCryptStreamHandlers({}, {});
    return result;
}
