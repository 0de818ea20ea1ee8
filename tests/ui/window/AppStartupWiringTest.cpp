// labels: e2e
// What the start-up hands the controller, reached through the real program objects: the port
// button drops the shared ports menu (the port finder's view) with the Bluetooth-skip entry on
// top, and that entry reaches the port finder; the language actions of the edition; pages refused
// by the form hooks; the focus rule of the marking short-cut, dropped with the start-up's data
// modules; the OBD side's deferred connect; the main window's busy panel shown by the controller; and
// the window drawn before a chosen port's connection attempt holds the main thread.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.Common.h"
#include "Lib.DataRecorder.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.PortFinder.h"
#include "Lib.Types.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.SerialPorts.h"
#include "RActions.h"
#include "Win.FormMain.h"
#include "Win.PageUpdate.h"

#include "Lib.Updater.h"
#include "TestApplication.h"
#include "UpdateFiles.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Counts the paint events of a window and its controls.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* Window) : FWindow(Window) { qApp->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* widget = qobject_cast<QWidget*>(Watched);
        if (Event->type() == QEvent::Paint && widget && FWindow &&
            (widget == FWindow || FWindow->isAncestorOf(widget))) {
            ++Count;
        }
        return false;
    }

private:
    QPointer<QWidget> FWindow;
};

class StartupWiring : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication("AppStartupWiringTest");
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        TOrvexApplication::OnShowException = [this](const QString& Text) { Shown << Text; };
        Startup = std::make_unique<TStartup>();
        Startup->DataModuleCreate();
        Form = new TFormMainOrvexQuarn;
        Startup->SetMainForm(Form);
        Startup->ProgramStart();
        Controller = OrvexControllerVcl;
        ASSERT_NE(Controller, nullptr);
    }
    void TearDown() override {
        if (Controller && Form && Form->isVisible()) {
            Controller->ProgramClose();
        }
        delete Form.data();
        Startup.reset();
        TOrvexApplication::OnShowException = nullptr;
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join('\n').toStdString();
    }
    TAction* Action(const char* Name) const { return Controller->Action(Name); }
    // The first showing initialises the controller: OFF-LINE, and the build tree's incomplete
    // installation is accepted (its question answered Yes).
    void ShowWindow() {
        Config->Preferences()->StoreGasEcuAutoConnect(false);
        QObject::connect(&Answer, &QTimer::timeout, [] {
            QWidget* box = QApplication::activeModalWidget();
            if (auto* yes = box ? box->findChild<QPushButton*>(QStringLiteral("Yes")) : nullptr) {
                yes->click();
            }
        });
        Answer.start(5);
        Form->show();
        Answer.stop();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    }

    QTemporaryDir Home;
    QStringList Shown;
    std::unique_ptr<TStartup> Startup;
    QPointer<TFormMainOrvex> Form;
    TOrvexControllerVcl* Controller = nullptr;
    QTimer Answer;
};

TEST_F(StartupWiring, ThePortButtonDropsThePortsMenuWithTheBluetoothSkipOnTop) {
    ASSERT_NE(OrvexMenus, nullptr);
    EXPECT_EQ(PortFinder->FPortsViewComponent, OrvexMenus->AdvPopMnPorts());
    auto* button = Form->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBGasEcuPort"));
    ASSERT_NE(button, nullptr);
    ShowWindow();
    button->setEnabled(true);
    button->click();
    TAdvPopupMenu* menu = OrvexMenus->AdvPopMnPorts();
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }, 2s));
    // Filled as it opened: the skip entry first, then the ports (or the note that there are none).
    const QList<QAction*> items = menu->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.first(), Action("ActSkipBluetoothPorts"));
    EXPECT_EQ(OrvexControllerVcl->FOnRibbonPreviewMenuVisible(), false);
    menu->hide();
    // The first showing also made new recorder views follow the recorder.
    EXPECT_TRUE(DataRecorder->AutoSyncNewViews());
}

TEST_F(StartupWiring, TheBluetoothSkipPreferenceReachesThePortFinder) {
    TAction* skip = Action("ActSkipBluetoothPorts");
    ASSERT_FALSE(skip->isChecked());
    EXPECT_FALSE(PortFinder->SkipBluetoothPorts());
    // From the application menu's two-state twin and from the ports menu's entry alike.
    Action("ActTwoStSkipBluetooth")->trigger();
    EXPECT_TRUE(skip->isChecked());
    EXPECT_TRUE(Config->Preferences()->SkipBluetoothPorts());
    EXPECT_TRUE(PortFinder->SkipBluetoothPorts());
    skip->trigger();
    EXPECT_FALSE(Config->Preferences()->SkipBluetoothPorts());
    EXPECT_FALSE(PortFinder->SkipBluetoothPorts());
    // A stored preference reaches the finder with the preferences at start.
    Config->Preferences()->StoreSkipBluetoothPorts(true);
    Controller->ApplyPreferencesToActions(true);
    EXPECT_TRUE(skip->isChecked());
    EXPECT_TRUE(PortFinder->SkipBluetoothPorts());
}

TEST_F(StartupWiring, OnlyTheEditionsLanguagesAreOffered) {
    // Shown; enabled once its handler exists.
    EXPECT_TRUE(Action("ActLanguageEnglish")->isVisible());
    for (const char* name : {"ActLanguageGerman", "ActLanguageGreek", "ActLanguageThai"}) {
        EXPECT_FALSE(Action(name)->isVisible()) << name;
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    }
}

TEST_F(StartupWiring, PagesAreNeverMadeOrClosedThroughTheCommonFormHelpers) {
    TPageUpdate* page = nullptr;
    try {
        Common->CreateForm(page);
        ADD_FAILURE() << "a page was made";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "$$$$ Do not use Common.CreateForm for BaseView [TPageUpdate]. Use ViewSwitcher.CreateView "
                  "instead");
    }
    EXPECT_EQ(page, nullptr);
    QWidget* dialog = nullptr;
    Common->CreateForm(dialog);
    ASSERT_NE(dialog, nullptr);
    Common->CloseForm(dialog);
    EXPECT_EQ(dialog, nullptr);
    TFormMainOrvex* form = Form;
    EXPECT_THROW(Common->CloseForm(form), EProgrammingError);
    EXPECT_EQ(form, Form.data());
}

TEST_F(StartupWiring, AnEditableFieldTakesTheSpaceBarFromTheMarkingAction) {
    QWidget window;
    auto* editable = new QLineEdit(&window);
    auto* readOnly = new QLineEdit(&window);
    readOnly->setReadOnly(true);
    TAction* marking = Action("ActMarkingsAdd");
    struct Case {
        QWidget* Now;
        int ShortCut;
    };
    for (const Case& c : {Case{editable, 0}, Case{readOnly, ' '}, Case{&window, ' '}, Case{editable, 0},
                          Case{nullptr, ' '}}) {
        emit qApp->focusChanged(nullptr, c.Now);
        EXPECT_EQ(marking->ShortCut(), c.ShortCut);
    }
    // The controller is going: focus changes no longer reach it.
    Startup->DataModuleDestroy();
    emit qApp->focusChanged(nullptr, editable);
    EXPECT_EQ(marking->ShortCut(), ' ');
}

TEST_F(StartupWiring, TheOBDSideConnectsLaterThroughTheConnectAction) {
    TAction* connect = Action("ActOBDConnect");
    int connects = 0;
    connect->SetOnExecute([&connects](QObject*) { ++connects; });
    connect->setEnabled(true);
    TUIStateOBD* obd = Startup->ModuleOBD()->UIState();
    ASSERT_TRUE(obd->FOnOBDConnectInvokeLater);
    // A reconnect asks nothing: the connect follows at once.
    obd->FOBDConnectSilent.store(true);
    obd->FOnOBDConnectInvokeLater(obd);
    EXPECT_EQ(connects, 0);  // never inside the caller's step
    ASSERT_TRUE(WaitFor([&connects] { return connects == 1; }, 1s));
    EXPECT_FALSE(obd->FOBDConnectSilent.load());
    EXPECT_FALSE(Controller->AskForOBDConnection());
    // A detected protocol: a second later, with the question pending.
    obd->FOnOBDConnectInvokeLater(obd);
    ASSERT_TRUE(WaitFor([&connects] { return connects == 2; }, 3s));
    EXPECT_TRUE(Controller->AskForOBDConnection());
}

TEST_F(StartupWiring, TheMainWindowsBusyPanelShowsWhileAFileIsRead) {
    QWidget* panel = Form->WaitStatusPanel();
    ASSERT_EQ(Controller->WaitStatusPanel(), panel);
    ShowWindow();
    Startup->Logic()->SetReadingSettingsFromFile(true);
    Controller->OnUpdateController();
    ASSERT_TRUE(panel->isVisible());
    auto* text = panel->findChild<QLabel*>(QStringLiteral("LblWaitStatus"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Reading settings from file...");
    EXPECT_GE(panel->width(), text->fontMetrics().horizontalAdvance(text->text()) + 128);
    Startup->Logic()->SetReadingSettingsFromFile(false);
    Controller->OnUpdateController();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(StartupWiring, TheCorrectionMapsInputAndOutputAreCheckedAfterTheStartAndStaySo) {
    ShowWindow();
    TUIStateTarvo* tarvo = Startup->ModuleTarvo()->UIState();
    for (int adaptation = 0; adaptation < 3; ++adaptation) {
        EXPECT_TRUE(Action("ActPreferenceInput1OnCorrsMap")->isChecked()) << adaptation;
        EXPECT_TRUE(Action("ActPreferenceOutput1OnCorrsMap")->isChecked()) << adaptation;
        EXPECT_TRUE(Config->Preferences()->Input1OnCorrsMap()) << adaptation;
        EXPECT_TRUE(Config->Preferences()->Output1OnCorrsMap()) << adaptation;
        EXPECT_EQ(tarvo->FLocalShowMapFuelPressure->IntValue(), 1) << adaptation;
        EXPECT_EQ(tarvo->FLocalShowMapEmulPressure->IntValue(), 1) << adaptation;
        Controller->UpdateSoftwareToHardware(false);
    }
}

TEST_F(StartupWiring, AutomaticModelSaveMarksTheFifteenModelPoints) {
    TUIStateTarvo* tarvo = Startup->ModuleTarvo()->UIState();
    // How many of the model's petrol and gas times the autosave may write.
    const auto saved = [tarvo] {
        int count = 0;
        for (TModelPoint* point : tarvo->FModelPoints) {
            count += (point->FTb->PreventAutoSave() ? 0 : 1) + (point->FTg->PreventAutoSave() ? 0 : 1);
        }
        return count;
    };
    ShowWindow();  // the stored preference (off) applied at the start
    EXPECT_EQ(saved(), 0);
    Action("ActPreferenceModelAutoSave")->trigger();
    ASSERT_TRUE(Config->Preferences()->PermitModelAutoSave());
    EXPECT_EQ(saved(), 30);
    Action("ActPreferenceModelAutoSave")->trigger();
    EXPECT_EQ(saved(), 0);
}

TEST_F(StartupWiring, FiveMapApplicationsSwitchOffCorrectionMaps6To12AfterConnecting) {
    Startup->Manager()->SetSoftwareApplicationType(AT_MPI_S24_std);
    Startup->Logic()->ReconfigureAfterConnect();
    QList<int> functions;
    for (TMapCorrs* map : Startup->ModuleTarvo()->UIState()->FMapCorrs) {
        functions << map->FCorrsFunction->IntValue();
    }
    // Maps 1 to 5 keep their functions; 6 to 12 are "unavailable" (1).
    EXPECT_EQ(functions.mid(5), QList<int>(7, 1));
}

// The OBD module asks from its polling step; the recorder's views hear it on the main thread.
TEST_F(StartupWiring, AResumedOBDConnectionRefreshesTheRecorderViews) {
    struct TView : IRecorderView {
        void RefreshView(bool, bool) override {}
        void RefreshValues() override {}
        void RequireRefresh() override {
            ++Refreshes;
            OnMainThread = QThread::currentThread() == qApp->thread();
        }
        void GetVariablesOrder(TOrderArray&) override {}
        void SetVariablesOrder(const TOrderArray&) override {}
        void SyncView(const TRecorderSyncData&) override {}
        void SendSync(const TRecorderSyncParams&) override {}
        void RecorderSettingsChanged() override {}
        int Refreshes = 0;
        bool OnMainThread = false;
    } view;
    DataRecorder->RegisterView(&view);
    auto cleanup = qScopeGuard([&view] { DataRecorder->UnregisterView(&view); });
    const std::function<void()>& refresh = Startup->ModuleOBD()->FOnDataRecorderRefreshRequired;
    ASSERT_TRUE(refresh);
    std::thread polling([&refresh] { refresh(); });
    polling.join();
    ASSERT_TRUE(WaitFor([&view] { return view.Refreshes == 1; }, 2s));
    EXPECT_TRUE(view.OnMainThread);
}

// "Additional updates..." opens in the update-data folder, or in the data folder while there is none.
TEST_F(StartupWiring, TheAdditionalUpdateFileDialogOpensInTheUpdateDataFolder) {
    const QString expected =
        QFileInfo(Config->UpdateDataDir()).isDir() ? Config->UpdateDataDir() : Config->ProgramDataDir();
    ASSERT_FALSE(QDir(expected).canonicalPath().isEmpty());
    ASSERT_NE(QDir(expected).canonicalPath(), QDir::current().canonicalPath());
    QString opened;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&opened] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == QLatin1String("OpenDialogUpdate")) {
            opened = dialog->directory().canonicalPath();
            dialog->reject();
        }
    });
    look.start(5);
    Controller->ActUpdateOpenFileExecute();
    look.stop();
    EXPECT_EQ(opened, QDir(expected).canonicalPath());
}

// Measured once, when the first showing has initialised the program.
TEST_F(StartupWiring, TheStartUpDurationIsStoredOnce) {
    EXPECT_EQ(Common->TickCountStartup(), 0);
    ShowWindow();
    const std::int32_t duration = Common->TickCountStartup();
    EXPECT_GT(duration, 0);
    EXPECT_LE(duration, std::int32_t(Common->GetMsFromProgramStart()));
}

// A port chosen from the ports menu is tried under the busy cursor, its failure reported under it
// too; the cursor is back once the attempt has ended.
TEST_F(StartupWiring, ChoosingAPortShowsTheBusyCursorUntilTheAttemptEnds) {
    ShowWindow();
    QStringList messages;
    QList<int> cursors;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        auto* ok = box ? box->findChild<QPushButton*>(QStringLiteral("OK")) : nullptr;
        if (!ok) {
            return;
        }
        auto* text = box->findChild<QLabel*>(QStringLiteral("Message"));
        messages << (text ? text->text() : QString());
        cursors << (QGuiApplication::overrideCursor() ? int(QGuiApplication::overrideCursor()->shape()) : -1);
        ok->click();
    });
    look.start(5);
    auto* serial = Startup->Manager()->Communicator()->findChild<TCommunicator*>(CommunicatorSerialComName);
    ASSERT_NE(serial, nullptr);
    Controller->ActGasEcuChangePortExecute(serial, Home.filePath(QStringLiteral("ttyNone")));
    look.stop();
    // The port's own reason follows the sentence.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages[0].startsWith("Program is unable to connect with device. Switching to OFF-LINE mode."))
        << messages[0].toStdString();
    EXPECT_EQ(cursors, QList<int>{int(Qt::WaitCursor)});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The window is drawn once a port is chosen, before the attempt to connect holds the main thread
// (nothing is painted while it runs).
TEST_F(StartupWiring, ChoosingAPortDrawsTheWindowBeforeTheAttempt) {
    ShowWindow();
    TPaintCounter paints(Form);
    TOrvexManager* manager = Startup->Manager();
    const TObjectProcedure hook = manager->FOnChangeMainPort;
    auto restore = qScopeGuard([manager, hook] { manager->FOnChangeMainPort = hook; });
    int paintedAtAttempt = -1;
    manager->FOnChangeMainPort = [&] {
        paintedAtAttempt = paints.Count;
        if (hook) {
            hook();
        }
    };
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [] {
        QWidget* box = QApplication::activeModalWidget();
        if (auto* ok = box ? box->findChild<QPushButton*>(QStringLiteral("OK")) : nullptr) {
            ok->click();
        }
    });
    look.start(5);
    auto* serial = manager->Communicator()->findChild<TCommunicator*>(CommunicatorSerialComName);
    ASSERT_NE(serial, nullptr);
    Controller->ActGasEcuChangePortExecute(serial, Home.filePath(QStringLiteral("ttyNone")));
    look.stop();
    EXPECT_GT(paintedAtAttempt, 0);
}

// Readings are coloured while the main module runs, never while a firmware update runs.
TEST_F(StartupWiring, NoReadingIsColouredWhileAFirmwareUpdateRuns) {
    Startup->ModuleTarvo()->UIState()->FRealSystemState->SetIntValue(1);
    ASSERT_TRUE(Startup->Logic()->CheckCanColorValue());
    QTemporaryDir files;
    QFile file(files.filePath(QStringLiteral("fw.sub")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(UpdateFile(Body(720), {}));
    file.close();
    // The update's timer started, its stream not (nothing is sent).
    ASSERT_TRUE(Updater->StartUpdateTimer(TUpdateFile(file.fileName()), false));
    EXPECT_FALSE(Startup->Logic()->CheckCanColorValue());
    Updater->StopUpdateTimer();
    EXPECT_TRUE(Startup->Logic()->CheckCanColorValue());
}

}  // namespace
