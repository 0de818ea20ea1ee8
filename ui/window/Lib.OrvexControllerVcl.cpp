/*
 * Implements the Qt-side controller: it binds handlers to named actions, watches the main form
 * through an event filter, shows the busy panel, asks the user before data could be lost, and does
 * the per-tick work in OnUpdateController. AttachActionList must run before action lookups find
 * anything, and RegisterMainForm may run only once. FTimerMainSemaphore is shared by the tick
 * questions and the close query, so that only one question runs at a time. FCloseAfterWrites and
 * FClosePosted pass a delayed close between CloseWaitsForWrites, the tick handler and the Close
 * event.
 */
#include "Lib.OrvexControllerVcl.h"

#include "AdvStyler.h"
#include "App.ActionCatalogue.h"
#include "App.DataConfig.h"
#include "App.Preferences.h"
#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Lib.Updater.h"
#include "Lib.WarningsVcl.h"
#include "Modules.Boot.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Platform.Qt.h"
#include "RActions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <utility>

// Points at the first controller constructed; the destructor clears it only while it still points
// at that instance.
TOrvexControllerVcl* OrvexControllerVcl = nullptr;

namespace {
const QString CrLf = QStringLiteral("\r\n");

}  // namespace

TOrvexControllerVcl::TOrvexControllerVcl(TOrvexManager* AManager, TOrvexLogic* ALogic, TBinder* ABinder,
                                         TPortFinder* AFinder, TConfig* AConfig, TMessageQueue* AQueue,
                                         QObject* AOwner)
    : TOrvexController(AManager, ALogic, ABinder, AFinder, AConfig, AQueue, AOwner) {
    // A second controller leaves the first one in place as the global one.
    if (!OrvexControllerVcl) {
        OrvexControllerVcl = this;
    }
    // Default recorder-save hook, used by RecorderQuestion through SaveQuestion.
    FOnSaveRecorderFile = [this] { return PerformSaveRecorderFile(); };
}

TOrvexControllerVcl::~TOrvexControllerVcl() {
    FDestroying = true;
    // Undoes the filter that RegisterMainForm installed.
    if (FMainForm) {
        FMainForm->removeEventFilter(this);
    }
    if (OrvexControllerVcl == this) {
        OrvexControllerVcl = nullptr;
    }
}

// --- the action list

TAction* TOrvexControllerVcl::Action(const char* Name) const {
    // Before AttachActionList there is no list, so every lookup gives null.
    if (!FActionList) {
        return nullptr;
    }
    const QString name = QString::fromLatin1(Name);
    // A cached entry is reused only while it still exists, is a direct child of the current list
    // and still has the same name. Otherwise the lookup falls through to a search.
    const auto known = FActionIndex.constFind(name);
    if (known != FActionIndex.cend()) {
        TAction* action = known.value().data();
        if (action && action->parent() == FActionList && action->objectName() == name) {
            return action;
        }
    }
    // Only direct children are searched. Hits are cached but misses are not, so an action added
    // later is still found.
    TAction* action = FActionList->findChild<TAction*>(name, Qt::FindDirectChildrenOnly);
    if (action) {
        FActionIndex.insert(name, action);
    }
    return action;
}

void TOrvexControllerVcl::AttachActionList(QObject* ActionList) {
    FActionList = ActionList;
    // The cache is cleared because its pointers belong to the previous list.
    FActionIndex.clear();
    const auto install = [this](const char* Name, TAction::TExecuteEvent Handler) {
        InstallActionHandler(Name, std::move(Handler));
    };
    install("ActGasEcuConnect", [this](QObject*) { ActGasEcuConnectExecute(); });
    install("ActGasEcuDisconnect", [this](QObject*) { ActGasEcuDisconnectExecute(); });
    // The action has toggled its own mark before this runs.
    install("ActGasEcuOffline", [this](QObject*) {
        TAction* offline = Action("ActGasEcuOffline");
        ActGasEcuOfflineExecute(offline && offline->isChecked());
    });
    install("ActGasEcuPort", [this](QObject*) { ActGasEcuPortExecute(); });
    install("ActSkipBluetoothPorts", [this](QObject*) { ActSkipBluetoothPortsExecute(); });
    install("ActFTDISpeedUp", [this](QObject*) { ActFTDISpeedUpExecute(); });
    install("ActFTDIResetDefaultSpeed", [this](QObject*) { ActFTDIResetDefaultSpeedExecute(); });
    install("ActDebugWarningsList", [this](QObject*) {
        if (FWarnings) {
            FWarnings->ListAllWarnings();
        }
    });
    install("ActDebugShowWarnings", [this](QObject*) {
        if (FWarnings) {
            FWarnings->DebugPopup();
        }
    });
    // Runs after the controller's own handlers are installed.
    InstallUpdateHandlers();
    // Makes the offline action's mark match the present state as soon as the list is attached.
    SetOfflineActionChecked(OfflineChecked());
}

void TOrvexControllerVcl::InstallActionHandler(const char* Name, std::function<void(QObject*)> Handler) {
    // A name that has no action in the list is skipped silently.
    TAction* action = Action(Name);
    if (!action) {
        return;
    }
    action->SetOnExecute(std::move(Handler));
    // No longer waiting for its handler: enabled where the set-up shows it.
    if (action->property("PendingHandler").toBool()) {
        action->setProperty("PendingHandler", false);
        action->setEnabled(action->isVisible());
    }
}

void TOrvexControllerVcl::SetOfflineActionChecked(bool Checked) {
    // The base class records the state first; the action's mark then follows it.
    TOrvexController::SetOfflineActionChecked(Checked);
    if (TAction* offline = Action("ActGasEcuOffline")) {
        offline->SetChecked(Checked);
    }
}

void TOrvexControllerVcl::ShowPreference(const char* ActionName, bool Value) {
    // Shows a stored preference as the check mark of its action; a missing action is ignored.
    if (TAction* action = Action(ActionName)) {
        action->SetChecked(Value);
    }
}

void TOrvexControllerVcl::ExecuteAction(const char* Name) {
    TCommonUi::ExecuteActionOrBeep(Action(Name), this);
}

// --- start-up hooks

void TOrvexControllerVcl::EnableLanguageActions(const TSupportedLanguages& Languages) {
    // In the order of TLangCodes.
    static const char* const names[] = {
        "ActLanguageEnglish",    "ActLanguagePolish",   "ActLanguageGerman",  "ActLanguageRussian",
        "ActLanguageLithuanian", "ActLanguageItalian",  "ActLanguageCzech",   "ActLanguageGreek",
        "ActLanguageHungarian",  "ActLanguageSpanish",  "ActLanguageThai",    "ActLanguageBulgarian",
        "ActLanguageFrench",     "ActLanguageRomanian", "ActLanguageTurkish", "ActLanguageUkrainian"};
    // There must be one name per language enumerator, so adding a language without its action name
    // stops the build.
    static_assert(std::size(names) == static_cast<std::size_t>(EnumCount<TLangCodes>()));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // Index i is paired with the i-th enumerator, for example i = 1 gives ActLanguagePolish.
        // Each action is shown and enabled only for the languages in the set.
        SetActionVisibleAndEnabled(Action(names[i]), Languages.Contains(static_cast<TLangCodes>(i)));
    }
}

void TOrvexControllerVcl::ValidateFormCreate(const QMetaObject* AClass) {
    // A null class, or a class that does not derive from TBaseView, passes without error.
    if (AClass && AClass->inherits(&TBaseView::staticMetaObject)) {
        throw EProgrammingError(
            QStringLiteral(
                "Do not use Common.CreateForm for BaseView [%s]. Use ViewSwitcher.CreateView instead"),
            {QString::fromLatin1(AClass->className())});
    }
}

void TOrvexControllerVcl::ValidateFormClose(QObject* AForm) {
    // Any object implementing IBaseView is refused.
    if (dynamic_cast<IBaseView*>(AForm)) {
        throw EProgrammingError(
            QStringLiteral(
                "Do not use Common.CloseForm on BaseView [%s]. Use ViewSwitcher.CloseView instead"),
            {AForm->objectName()});
    }
}

void TOrvexControllerVcl::OBDConnectInvokeLater(QObject* Sender) {
    // Called where the OBD state changes, also on the polling thread: the work is the main thread's.
    QPointer<QObject> sender(Sender);
    QMetaObject::invokeMethod(
        this,
        [this, sender] {
            auto* obd = dynamic_cast<TUIStateOBD*>(sender.data());
            // exchange both reads and clears the flag, so a silent connect suppresses the wait and
            // the question only once.
            const bool silent = obd && obd->FOBDConnectSilent.exchange(false);
            if (!silent) {
                if (Common) {
                    Common->Sleep(1000, 10, true);
                }
                FAskForOBDConnection = true;
            }
            // The OBD state changed since the last binding pass: a connect action still disabled
            // by the connected state would ignore the trigger and the reconnect would never come.
            if (TAction* connect = Action("ActOBDConnect"); connect && !connect->isEnabled()) {
                UpdateOBDConnectionActions();
            }
            // With no main form, a null parent is passed.
            TCommonUi::InvokeLater(FMainForm ? FMainForm.data() : nullptr, Action("ActOBDConnect"));
        },
        Qt::QueuedConnection);
}

// --- the busy panel

void TOrvexControllerVcl::SetWaitPanel(QWidget* APanel) {
    FWaitStatusPanel = APanel;
    // Without a panel, the remembered colour falls back to clWindow.
    if (!APanel) {
        FWaitStatusPanelColor = clWindow;
        return;
    }
    const QColor c = APanel->palette().color(QPalette::Window);
    // Packs the colour with red in the low byte and blue in bits 16 to 23; for example RGB 0x12,
    // 0x34, 0x56 gives 0x563412.
    FWaitStatusPanelColor = static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

QWidget* TOrvexControllerVcl::WaitPanelParent() const {
    return FWaitStatusPanel ? FWaitStatusPanel->parentWidget() : nullptr;
}

void TOrvexControllerVcl::ShowWaitPanel(TColor Color, const QString& Text) {
    QWidget* panel = FWaitStatusPanel;
    QWidget* parent = WaitPanelParent();
    // Without a panel or a parent to centre it in, nothing is shown.
    if (!panel || !parent) {
        return;
    }
    // The label is created once and found again by its object name on later calls.
    auto* label = panel->findChild<QLabel*>(QStringLiteral("LblWaitStatus"), Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(panel);
        label->setObjectName(QStringLiteral("LblWaitStatus"));
        label->setAlignment(Qt::AlignCenter);
    }
    label->setText(Text);
    const QSize text = parent->fontMetrics().size(Qt::TextSingleLine, Text);
    // The panel only ever grows: it is at least the text width plus 128 and the text height plus
    // 64, and is never shrunk by a shorter text.
    panel->resize(std::max(panel->width(), text.width() + 128),
                  std::max(panel->height(), text.height() + 64));
    label->setGeometry(panel->rect());
    const QRect client = parent->rect();
    // Centred in the parent; for example a parent 800 wide and a panel 300 wide give x = 250.
    panel->move((client.width() - panel->width()) / 2, (client.height() - panel->height()) / 2);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    panel->show();
    panel->raise();
    // repaint paints at once, so the panel is visible even before control returns to the event
    // loop.
    panel->repaint();
}

void TOrvexControllerVcl::HideWaitPanel() {
    if (FWaitStatusPanel) {
        FWaitStatusPanel->hide();
    }
}

void TOrvexControllerVcl::ShowWaitStatusPanel() {
    QString text;
    TColor color = FWaitStatusPanelColor;
    const auto choose = [&text, &color](const char* Text, TColor Color) {
        text = ::Translate(QString::fromLatin1(Text));
        color = Color;
    };
    // The first state that matches wins, in this order. The first six states keep the remembered
    // panel colour.
    if (FLogic->ResettingDeviceSettings()) {
        choose("Factory settings...", color);
    } else if (FLogic->ReadingSettingsFromFile()) {
        choose("Reading settings from file...", color);
    } else if (FLogic->WritingSettingsToFile()) {
        choose("Writing settings to file...", color);
    } else if (FLogic->ReadingRecorderFromFile()) {
        choose("Reading recorder data from file...", color);
    } else if (FLogic->WritingRecorderToFile()) {
        choose("Writing recorder data to file...", color);
    } else if (FCloseAfterWrites) {
        choose("The window closes once the changes are written to the device...", color);
    } else if (FManager->GetHardwareRestarted() && FManager->GetInitCommunicationInProgress()) {
        choose("Reading settings after hardware restart...", 0xF9C8E0);
    } else if (FManager->RestoringCommunicationByThread()) {
        choose("Restoring connection after communication error...", 0x9FCFFF);
    } else if (ChangingView()) {
        choose("Changing view...", 0x00D5D5);
    }
    QWidget* parent = WaitPanelParent();
    // Shown only while the panel's window is the active window. Otherwise it is hidden, and it is
    // also hidden when no state matched and the text is empty.
    if (!text.isEmpty() && parent && parent->window() == QApplication::activeWindow()) {
        ShowWaitPanel(color, text);
    } else {
        HideWaitPanel();
    }
}

// --- the main form

void TOrvexControllerVcl::RegisterMainForm(QWidget* AMainForm) {
    // A controller registers one main form; a second call throws.
    if (FMainForm) {
        throw EProgrammingError(QStringLiteral("Main form already exists"));
    }
    // The controller takes the form's context menu (it shows none): a form that arranged a menu of
    // its own would lose it without a word.
    const Qt::ContextMenuPolicy policy = AMainForm->contextMenuPolicy();
    if (policy == Qt::CustomContextMenu || policy == Qt::ActionsContextMenu) {
        throw EProgrammingError(QStringLiteral("Unable to set OnContextPopup on FMain"));
    }
    FMainForm = AMainForm;
    if (ViewSwitcher) {
        if (auto* view = dynamic_cast<IBaseView*>(AMainForm)) {
            ViewSwitcher->RegisterView(view, true);
        }
    }
    // Named for debuggers.
    QThread::currentThread()->setObjectName(AMainForm->objectName() + QStringLiteral("_Thread"));
    // In place of the form's OnShow and OnCloseQuery: the filter sees both events first.
    AMainForm->installEventFilter(this);
    // In place of the window's device-change message: the platform watches the device folders.
    if (auto* platform = dynamic_cast<TPlatformQt*>(PlatformUtil)) {
        // Only sets a flag, which OnUpdateController consumes. The QPointer makes a call after the
        // controller is gone do nothing.
        platform->SetDevicesChangedHandler([self = QPointer<TOrvexControllerVcl>(this)] {
            if (self) {
                self->FDevicesChanged = true;
            }
        });
    }
    if (Styles) {
        Styles->InitStylers(AMainForm);
    }
    QFont font = AMainForm->font();
    // Fixes the main form's font at 9 points.
    font.setPointSize(9);
    AMainForm->setFont(font);
    // A program without the controller modules (some tests) has nothing to watch.
    if (TWarnings::CanWatch(FManager)) {
        FWarnings = new TWarningsVcl(FManager, this, this);
    }
}

bool TOrvexControllerVcl::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FMainForm) {
        switch (Event->type()) {
            case QEvent::Show: {
                // The form's own show handling first, then the controller's.
                const bool handled = static_cast<QObject*>(FMainForm.data())->event(Event);
                OrvexFormShow();
                return handled;
            }
            case QEvent::Close: {
                // Both marks are cleared on every close attempt; CloseWaitsForWrites may set
                // FCloseAfterWrites again during the query.
                FCloseAfterWrites = false;
                FClosePosted = false;
                bool canClose = true;
                {
                    // The close's questions and dialogs are not covered by a question of the tick.
                    const bool semaphore = std::exchange(FTimerMainSemaphore, true);
                    auto restore = qScopeGuard([this, semaphore] { FTimerMainSemaphore = semaphore; });
                    FormCloseQuery(FMainForm, canClose);
                }
                if (!canClose) {
                    // A refused close is ignored, and returning true stops its delivery.
                    Event->ignore();
                    return true;
                }
                // The form's own close handling, then the program's close.
                const bool handled = static_cast<QObject*>(FMainForm.data())->event(Event);
                // FProgramClosed makes ProgramClose run once, even if several closes are accepted.
                if (Event->isAccepted() && !FProgramClosed) {
                    FProgramClosed = true;
                    ProgramClose();
                    // Qt's own quit after the last window can be lost when the close lands in a
                    // nested event loop of the program's: it would run on with no window.
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                }
                return handled;
            }
            case QEvent::ContextMenu:
                // The main form shows no context menu of its own.
                Event->accept();
                return true;
            default:
                break;
        }
    }
    // Other windows are asked about closing only when IsActiveDialog accepts them.
    if (Event->type() == QEvent::Close && Watched != FMainForm && IsActiveDialog(Watched)) {
        bool canClose = true;
        FormCloseQuery(Watched, canClose);
        if (!canClose) {
            Event->ignore();
            return true;
        }
    }
    return TOrvexController::eventFilter(Watched, Event);
}

void TOrvexControllerVcl::CloseWaitsForWrites(QObject* Sender) {
    // Only the main form can wait for writes; the panel at once shows the closing text.
    if (Sender && Sender == FMainForm) {
        FCloseAfterWrites = true;
        ShowWaitStatusPanel();
    }
}

bool TOrvexControllerVcl::CanCloseForm(QObject* Sender) {
    // Windows other than the main form always close without a question.
    return Sender && Sender == FMainForm ? LastChanceForSavingOfflineSettings(lcaAppClosing) : true;
}

void TOrvexControllerVcl::RestoreWindowSizeFromConfig() {
    // Nothing happens when the preference is off or the form is maximized; only the size is
    // restored here.
    if (!FMainForm || !FConfig || !FConfig->Preferences()->RememberWindowLocation() ||
        FMainForm->isMaximized()) {
        return;
    }
    const TConfigSectionSettings* settings = FConfig->Settings();
    // A stored width or height of zero or less is ignored.
    if (settings->PosWidth > 0 && settings->PosHeight > 0) {
        FMainForm->resize(settings->PosWidth, settings->PosHeight);
    }
}

void TOrvexControllerVcl::AfterProgramClose() {
    if (!FConfig) {
        return;
    }
    TConfigSectionSettings* settings = FConfig->Settings();
    if (FMainForm) {
        // For a maximized form only the flags are stored, and the earlier geometry is kept.
        if (FMainForm->isMaximized()) {
            settings->Maximized = true;
            settings->PosCenter = true;
        } else {
            settings->Maximized = false;
            settings->PosCenter = false;
            settings->PosTop = FMainForm->y();
            settings->PosLeft = FMainForm->x();
            settings->PosWidth = FMainForm->width();
            settings->PosHeight = FMainForm->height();
        }
    }
    SetConfigViewModeFromAction();
    StoreOfflineMode(OfflineChecked());
    // The file is saved last, so it holds the geometry, the view mode and the offline mode stored
    // just above.
    FConfig->SaveIniFile();
}

// --- the firmware updater

void TOrvexControllerVcl::ReconfigureUpdater(TModuleBoot* ABootloader) {
    if (Updater) {
        Updater->PrepareUpdater(FManager, ABootloader, this, FLogic,
                                [this] { return SaveSettingsFileBeforeUpdateQuestion(); });
    }
}

// Any answer other than Yes is returned unchanged. Yes becomes mrYes only when the save succeeds;
// a failed save or a missing hook gives mrCancel.
int TOrvexControllerVcl::SaveSettingsFileBeforeUpdateQuestion() {
    const int answer = Common->YesNoCancelQuestion(
        Format(QStringLiteral("%s\r\n%s\r\n\r\n%s"),
               {::Translate("Attention! Update process will write default settings into Gas ECU."),
                ::Translate("It is recommended to save settings to a file and load them back after update."),
                ::Translate("Save settings to file before update")}));
    if (answer != mrYes) {
        return answer;
    }
    if (!FOnSaveSettingsFile) {
        Common->WarningMessage(QStringLiteral("Missing FileSaveSettings implementation"));
        return mrCancel;
    }
    return FOnSaveSettingsFile() ? mrYes : mrCancel;
}

// --- the installation

QString TOrvexControllerVcl::LocaleFolder() const {
    return Common ? Common->GnuGetText().LocaleDir() : QString();
}

QString TOrvexControllerVcl::ResourceFolder() const {
    return TCommon::AppRelativeResourcesDir();
}

bool TOrvexControllerVcl::AnalyzeExeComponents() {
    // Entries marked "*  " and "** " are collected into one text; an empty text means nothing is
    // missing.
    QString missing;
    // Each missing item, then the folders its files belong in, one a line, indented.
    auto item = [&missing](const char* Mark, const char* What, const QStringList& Folders) {
        missing += QLatin1String(Mark) + ::Translate(What) + CrLf;
        for (const QString& folder : Folders) {
            // Each folder is cleaned and given native separators, with a five-space indent; for
            // example "a/b/../c" becomes "a\c" on Windows.
            missing += QStringLiteral("     ") + QDir::toNativeSeparators(QDir::cleanPath(folder)) + CrLf;
        }
    };
    // Without the updater nothing can list the update files: they count as missing.
    bool firmware = false;
    QStringList updateFolders;
    if (Updater) {
        // File information is reloaded before checking. Firmware counts as present when either
        // list is non-empty.
        Updater->ReloadFileInfo(false);
        firmware = !Updater->UpdateFiles().empty() || !Updater->ExtraFiles().empty();
        updateFolders = Updater->UpdateFilesLocations();
    }
    if (!firmware) {
        item("*  ", "Firmware update files", updateFolders);
    }
    const QDir locale(LocaleFolder());
    // The translations count as present when this catalogue exists under the locale folder.
    if (!QFileInfo(locale.filePath(QStringLiteral("en/LC_MESSAGES/Darudedo.mo"))).isFile()) {
        item("*  ", "Language translation files", {locale.filePath(QStringLiteral("en/LC_MESSAGES"))});
    }
    const QDir resources(ResourceFolder());
    if (!QFileInfo(resources.filePath(QStringLiteral("OBD-Codes-en.lng"))).isFile()) {
        item("*  ", "OBD trouble codes translations", {resources.path()});
    }
    if (!QFileInfo(resources.filePath(QStringLiteral("OBD-Codes-AutoClear.lng"))).isFile()) {
        item("** ", "OBD trouble codes cleared automatically", {resources.path()});
    }
    // With nothing missing, start-up goes on without a question.
    if (missing.isEmpty()) {
        return true;
    }
    // Without Common no question can be asked, so start-up is refused.
    if (!Common) {
        return false;
    }
    return Common->YesNoQuestion(
        ::Translate("The following components could not be found") + QStringLiteral(":") + CrLf + missing +
        CrLf + ::Translate("Application may not work properly and should be reinstalled") +
        QStringLiteral(".") + CrLf + CrLf + ::Translate("Do you want to start application anyway?"));
}

// --- questions before data could be lost

TModuleDevice* TOrvexControllerVcl::DeviceModule() const {
    // May return null; callers check for it.
    return FManager->FindModule<TModuleDevice>();
}

bool TOrvexControllerVcl::LastChanceForSavingOfflineSettings(TLastChanceAction Action) {
    QString caption;
    // Any action other than connecting or closing is captioned as an update.
    switch (Action) {
        case lcaConnecting:
            caption = ::Translate("Connecting to device");
            break;
        case lcaAppClosing:
            caption = ::Translate("Closing application");
            break;
        default:
            caption = ::Translate("Updating application");
            break;
    }
    caption += QStringLiteral("...");
    const bool closing = Action == lcaAppClosing;
    TModuleDevice* device = DeviceModule();
    const bool blocked = Updater && Updater->QuestionBlocker();
    // The guard clears the blocker on every return, whether or not it was set on entry.
    auto unblock = qScopeGuard([] {
        if (Updater) {
            Updater->SetQuestionBlocker(false);
        }
    });
    const bool recorderHasSamples = DataRecorder && DataRecorder->DataCount() > 0;
    TConfigSectionPreferences* prefs = FConfig ? FConfig->Preferences() : nullptr;
    const bool askRecorder = prefs && prefs->AskIfSaveRecorder();

    // Changes no controller has taken (refused, or held OFF-LINE when the link was given up) go
    // with the window or with the values a connect clears: asked for whatever the preference.
    const bool unwritten = FManager->ChangesHeldOffLine() || (closing && !FManager->IsOffLineModeActive() &&
                                                              !FManager->UnwrittenChanges().empty());

    bool result = true;
    // Settings questions are asked only in OFF-LINE mode, or when closing outside the boot loader,
    // with a device module holding app info and no blocker. Otherwise only a close asks, and then
    // only about the recorder and about closing.
    if ((FManager->IsOffLineModeActive() || (closing && !FManager->IsBootloaderModeActive())) && device &&
        device->CheckAppInfoData() && !blocked) {
        bool settingsAsked = false;
        // Unwritten changes take precedence over the preference-driven settings question.
        if (unwritten) {
            result = UnwrittenChangesQuestion(caption);
            settingsAsked = true;
        } else if (prefs && prefs->AskIfSaveSettings()) {
            bool doNotAsk = false;
            result = SaveQuestion(::Translate("Do you want to save settings to file?"), FOnSaveSettingsFile,
                                  "FileSaveSettings", caption, doNotAsk);
            // The "do not ask again" tick is stored inverted, as the ask-again preference.
            prefs->StoreAskIfSaveSettings(!doNotAsk);
            ShowPreference("ActTwoStAskIfSaveSettings", !doNotAsk);
            settingsAsked = true;
        }
        if (result && recorderHasSamples && askRecorder) {
            result = RecorderQuestion(caption);
        }
        // The close confirmation is skipped when a settings question was already asked. For
        // example, a close while online with no unwritten changes and the settings question turned
        // off asks about the recorder (if it has samples) and then whether to close.
        if (closing && result && !settingsAsked) {
            result = AppCloseQuestion();
        }
    } else if (closing) {
        if (recorderHasSamples && askRecorder) {
            result = RecorderQuestion(caption);
        }
        if (result) {
            result = AppCloseQuestion();
        }
    }
    return result;
}

bool TOrvexControllerVcl::SaveQuestion(const QString& Text, const TGetBooleanEvent& Save,
                                       const char* SaveName, const QString& Caption, bool& DoNotAsk) {
    const int answer = Common->YesNoCancelDoNotAskAgainQuestion(Text, DoNotAsk, Caption);
    // Cancel or a suppressed question stops the action.
    if (answer == mrCancel || answer == TCommon::QuestionSuppressed) {
        return false;
    }
    // No lets the action go on without saving.
    if (answer != mrYes) {
        return true;
    }
    if (!Save) {
        Common->WarningMessage(QStringLiteral("Missing %1 implementation").arg(QLatin1String(SaveName)));
        return false;
    }
    return Save();
}

bool TOrvexControllerVcl::UnwrittenChangesQuestion(const QString& Caption) {
    const int answer = Common->YesNoCancelQuestion(UnwrittenChangesText() + QStringLiteral("\r\n\r\n") +
                                                       ::Translate("Do you want to save settings to file?"),
                                                   Caption);
    // Returns false on Cancel, a suppressed question, a missing hook or a failed save.
    if (answer == mrCancel || answer == TCommon::QuestionSuppressed) {
        return false;
    }
    if (answer == mrYes) {
        if (!FOnSaveSettingsFile) {
            Common->WarningMessage(QStringLiteral("Missing FileSaveSettings implementation"));
            return false;
        }
        if (!FOnSaveSettingsFile()) {
            return false;
        }
    }
    // Reached on No or after a successful save; the held changes are forgotten, so they are not
    // asked about again.
    FManager->ForgetChangesHeldOffLine();
    return true;
}

bool TOrvexControllerVcl::RecorderQuestion(const QString& Caption) {
    bool doNotAsk = false;
    const bool result = SaveQuestion(::Translate("Do you want to save recorder buffer to file?"),
                                     FOnSaveRecorderFile, "PerformSaveRecorderFile", Caption, doNotAsk);
    // The preference is stored even when the answer was Cancel.
    if (FConfig) {
        FConfig->Preferences()->StoreAskIfSaveRecorder(!doNotAsk);
    }
    ShowPreference("ActTwoStAskIfSaveRecorder", !doNotAsk);
    return result;
}

bool TOrvexControllerVcl::AppCloseQuestion() {
    // Without a configuration, or with confirmation turned off, the close goes on without a
    // question.
    if (!FConfig || !FConfig->Preferences()->ConfirmApplicationClose()) {
        return true;
    }
    bool doNotAsk = false;
    const bool yes =
        Common->YesNoDoNotAskAgainQuestion(::Translate("Do you want to close application?"), doNotAsk);
    FConfig->Preferences()->StoreConfirmApplicationClose(!doNotAsk);
    ShowPreference("ActTwoStAskBeforeClosing", !doNotAsk);
    return yes;
}

// --- message-queue handlers

void TOrvexControllerVcl::OnUpdateController() {
    if (FDevicesChanged) {
        UpdatePortLists();
        // The flag is cleared only after the port lists are rebuilt.
        FDevicesChanged = false;
    }
    UpdatePortActions();
    UpdateFormCaption(FManager->IsApplicationModeActive());
    // A close that waited for changes to be written goes on once they are (its questions
    // included); when the link was given up instead, the user has been told and decides again.
    if (FCloseAfterWrites && !QApplication::activeModalWidget() &&
        (!PlatformUtil || PlatformUtil->MessageCount() == 0) && !FManager->GetPendingSettingsWrite()) {
        // Outside application mode, or without a form, the waiting close is dropped.
        if (!FManager->IsApplicationModeActive() || !FMainForm) {
            FCloseAfterWrites = false;
        } else if (!FClosePosted) {
            // Outside this handler; the close event clears the mark, or sets it again.
            FClosePosted = true;
            // The slot is called by name through a queued connection.
            QMetaObject::invokeMethod(FMainForm.data(), "close", Qt::QueuedConnection);
        }
    }
    ShowWaitStatusPanel();
    UpdateFastBaudRateBlockers();
    UpdateBaudRateStatus();
    const bool updating = Updater && (Updater->PrepareBootloaderInProgress() ||
                                      Updater->PrepareApplicationInProgress() || Updater->UpdateInProgress());
    // Warnings are cleared in boot mode, during an update or while the device is locked. Otherwise
    // they are refreshed only when the manager allows it.
    if (FManager->IsBootloaderModeActive() || updating || !UIFlags()[uiDeviceUnlocked]) {
        ClearWarningsList();
    } else if (FManager->CanUpdateWarningsAfterThread()) {
        UpdateWarningsList();
    }
    WebUpdaterTimerQueue();
}

void TOrvexControllerVcl::UpdateWarningsList() {
    if (FWarnings) {
        FWarnings->UpdateWarnings();
    }
}

void TOrvexControllerVcl::ClearWarningsList() {
    if (FWarnings) {
        FWarnings->ClearWarnings();
    }
}

void TOrvexControllerVcl::ExecuteActUpdateAction() {
    ExecuteAction("ActUpdate");
}

void TOrvexControllerVcl::ThreadOptionsChanged() {
    TAction* read = Action("ActOBDReadErrors");
    if (!read) {
        return;
    }
    // Reading errors by hand is enabled only while automatic reading is off and no handler is
    // pending. The no-page-change variant follows it.
    read->setEnabled(!FManager->GetThreadOptions().Contains(optOBDAutoReadErrors) &&
                     !read->property("PendingHandler").toBool());
    if (TAction* noChange = Action("ActOBDReadErrorsNoChangePage")) {
        noChange->setEnabled(read->isEnabled() && !noChange->property("PendingHandler").toBool());
    }
}

// --- main tick duties

void TOrvexControllerVcl::ShowBootloaderWarningIfPresent(bool BootMode) {
    // Returns when not in boot mode, when no warning is requested, or when another tick question
    // is already open.
    if (!BootMode || !FManager->SearchBootloaderModeWarning() || FTimerMainSemaphore) {
        return;
    }
    FTimerMainSemaphore = true;
    auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
    // The request is cleared before asking so the warning shows once; a suppressed question sets
    // it again so it is retried.
    FManager->SetSearchBootloaderModeWarning(false);
    TModuleBoot* boot = FManager->FindModule<TModuleBoot>();
    QString text = ::Translate("Firmware updater mode. Do you want to update the Gas ECU?") + CrLf +
                   (boot ? boot->GetEmergencyActiveStatus() : QString());
    if (boot && boot->IsEmergencyUser()) {
        text += CrLf + CrLf + QStringLiteral("!!! ") + ::Translate("CAUTION") + QStringLiteral(":") + CrLf +
                ::Translate("Forced activation of the gas ECU firmware updater mode was detected.") + CrLf +
                ::Translate(
                    "This can be caused by shorting to ground Rx and Tx signals via a communication "
                    "interface that is unplugged from the USB port.") +
                CrLf +
                ::Translate(
                    "If forced activation of the gas ECU firmware updater mode is not the intended "
                    "action then") +
                QStringLiteral(":") + CrLf;
        for (const char* step : {"turn off the ignition", "unplug the USB interface from the gas ECU harness",
                                 "turn on the engine again",
                                 "plug in the communication interface to USB port and gas ECU harness"}) {
            text += QStringLiteral("  * ") + ::Translate(step) + CrLf;
        }
        text += ::Translate(
            "Constant forcing the gas ECU firmware updater mode prevents correct operating on gas.");
    }
    text += CrLf + CrLf + ::Translate("YES - show update firmware page") + CrLf +
            ::Translate("NO - reset device") + CrLf + ::Translate("CANCEL - switch to OFF-LINE mode");
    const int answer = Common->YesNoCancelQuestion(text);
    // Since the last adaptation the program may have left and re-entered the boot loader (a reset
    // hides "Reset device"): the actions follow the present mode before one of them runs.
    UpdateDeviceResetAndGoToBootActions();
    // Cancel switches to OFF-LINE, Yes opens the update, No resets the device; any other answer
    // does nothing.
    switch (answer) {
        case mrCancel:
            MarkGasEcuOffline(true, true, false);
            break;
        case mrYes:
            ExecuteAction("ActUpdate");
            break;
        case mrNo:
            ExecuteAction("ActResetDevice");
            break;
        case TCommon::QuestionSuppressed:
            FManager->SetSearchBootloaderModeWarning(true);
            break;
        default:
            break;
    }
}

void TOrvexControllerVcl::SoftAutoConnectToOBD() {
    if (FTimerMainSemaphore) {
        return;
    }
    TModuleOBD* obd = FManager->FindModule<TModuleOBD>();
    // Asking consumes the request.
    if (!obd || !obd->ShouldPerformSoftAutoConnect()) {
        return;
    }
    // When this is checked, the connect request has already been consumed and is dropped.
    TAction* noAuto = Action("ActTwoStObdNoSoftAutoConnect");
    if (noAuto && noAuto->isChecked()) {
        return;
    }
    FTimerMainSemaphore = true;
    auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
    // Reconnect is used when the OBD state asks for a delayed connect.
    TAction* action = Action(obd->UIState()->OBDSystemDelayConnect() ? "ActOBDReconnect" : "ActOBDConnect");
    if (action) {
        action->Execute();
    }
}

// --- ports

void TOrvexControllerVcl::EnablePortActions(const QString& Caption) {
    // Port and connect are disabled during an update or while a handler is pending.
    const bool updating = Updater && Updater->UpdateInProgress();
    if (TAction* port = Action("ActGasEcuPort")) {
        port->SetCaption(Caption);
        port->setEnabled(!updating && !port->property("PendingHandler").toBool());
    }
    if (TAction* connect = Action("ActGasEcuConnect")) {
        connect->setEnabled(!updating && !connect->property("PendingHandler").toBool());
    }
    if (TAction* offline = Action("ActGasEcuOffline")) {
        // Offline is enabled when any port is known or an update is running.
        offline->setEnabled(!FCommPorts.empty() || updating);
    }
}

void TOrvexControllerVcl::ActGasEcuPortExecute() {
    GasEcuPortExecute();
    auto* menu = FPortFinder ? qobject_cast<QMenu*>(FPortFinder->FPortsViewComponent) : nullptr;
    TAction* skip = Action("ActSkipBluetoothPorts");
    if (menu && skip) {
        const QList<QAction*> items = menu->actions();
        // Puts the skip action first in the port menu; with an empty menu, a null position appends
        // it.
        menu->insertAction(items.isEmpty() ? nullptr : items.first(), skip);
    }
}

void TOrvexControllerVcl::ActSkipBluetoothPortsExecute() {
    TAction* skip = Action("ActSkipBluetoothPorts");
    if (!skip) {
        return;
    }
    // Not an auto-check action: the handler toggles its mark.
    const bool value = !skip->isChecked();
    skip->SetChecked(value);
    if (FConfig) {
        FConfig->Preferences()->StoreSkipBluetoothPorts(value);
    }
    if (FPortFinder) {
        FPortFinder->SetSkipBluetoothPorts(value);
    }
}

void TOrvexControllerVcl::UpdateComFTDIActions() {
    const QString device = FManager->GetComPortDevice();
    if (TAction* up = Action("ActFTDISpeedUp")) {
        // Each action is enabled only when PlatformUtil exists and reports the change as possible
        // for the current device.
        up->setEnabled(PlatformUtil && PlatformUtil->CanSpeedUpCommunicationPort(device));
    }
    if (TAction* reset = Action("ActFTDIResetDefaultSpeed")) {
        reset->setEnabled(PlatformUtil && PlatformUtil->CanResetDefaultCommunicationDeviceSpeed(device));
    }
}

void TOrvexControllerVcl::ActFTDISpeedUpExecute() {
    ChangeFtdiSpeed(true);
}

void TOrvexControllerVcl::ActFTDIResetDefaultSpeedExecute() {
    ChangeFtdiSpeed(false);
}

void TOrvexControllerVcl::ChangeFtdiSpeed(bool SpeedUp) {
    const QString device = FManager->GetComPortDevice();
    const bool possible =
        PlatformUtil && (SpeedUp ? PlatformUtil->CanSpeedUpCommunicationPort(device)
                                 : PlatformUtil->CanResetDefaultCommunicationDeviceSpeed(device));
    // Checked again on execution; when the change is not possible, the user gets a warning beep
    // instead of a question.
    if (!possible) {
        Common->WarningBeep(SpeedUp ? QStringLiteral("ActFTDISpeedUpExecute")
                                    : QStringLiteral("ActFTDIResetDefaultSpeedExecute"),
                            false);
        return;
    }
    const QString line =
        Format(QStringLiteral("%s (%s) [%d]."),
               {SpeedUp ? ::Translate(".Selected USB serial port can communicate faster")
                        : ::Translate(".Selected USB serial port has non-standard communication speed"),
                device, PlatformUtil->GetCommunicationSpeed(device)});
    const QString text =
        (SpeedUp ? ::Translate(".Speed up FTDI") : ::Translate(".Reset default FTDI speed")) + CrLf + CrLf +
        line + CrLf +
        (SpeedUp ? ::Translate(".Do you want to speed up communication?")
                 : ::Translate(".Do you want to reset default device speed?")) +
        CrLf + CrLf + ::Translate(".You may be prompted multiple times for perimissions to apply changes") +
        QStringLiteral(".") + CrLf + ::Translate(".You must confirm each time, that you allow for them") +
        QStringLiteral(".");
    if (!Common->YesNoQuestion(text)) {
        return;
    }
    // errno is reset so an old value is not reported, and it is read right after the call, before
    // anything else can change it.
    errno = 0;
    const bool done = SpeedUp ? PlatformUtil->SpeedUpCommunicationPort(device)
                              : PlatformUtil->ResetDefaultCommunicationSpeed(device);
    const int error = errno;
    if (!done) {
        // An errno of zero gives an empty reason.
        const QString reason = error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
        Common->ErrorMessage((SpeedUp ? ::Translate(".Could not speed up communication") + QStringLiteral("!")
                                      : ::Translate(".Could not reset default communication speed!")) +
                             CrLf + CrLf + reason);
        return;
    }
    // In OFF-LINE mode the success message and the reconnect are skipped.
    if (FManager->IsOffLineModeActive()) {
        return;
    }
    Common->InformationMessage((SpeedUp ? ::Translate(".Sucessfully accelerated communication")
                                        : ::Translate(".Sucessfully restored default device speed")) +
                               QStringLiteral(".") + CrLf + CrLf +
                               ::Translate("Program will automatically connect to device again") +
                               QStringLiteral("."));
    // The two actions swap: after a speed-up only the reset is enabled, and after a reset only the
    // speed-up is.
    if (TAction* up = Action("ActFTDISpeedUp")) {
        up->setEnabled(!SpeedUp);
    }
    if (TAction* reset = Action("ActFTDIResetDefaultSpeed")) {
        reset->setEnabled(SpeedUp);
    }
    // Disconnects now and connects again later so that the new speed is used.
    ActGasEcuDisconnectExecute();
    ConnectToDeviceLater();
}
