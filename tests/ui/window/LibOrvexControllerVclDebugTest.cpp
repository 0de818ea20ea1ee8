// labels: ui
// The debug and documentation actions over the real action list and menus: each polling toggle
// adds and removes its own option of the manager, the options menu ticks what the manager polls
// (not the second-gas-times switches) and shows the unit headings by the hardware, each debug
// clear asks and sends action 6 with its data byte to the simulated controller, and each document
// action opens its file from the documents folder beside the program.

#include "AdvMenus.h"
#include "App.ActionCatalogue.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.CommonUi.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexMenus.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimTarvo.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Creates one QApplication the first time it is called and never deletes it. argc and argv are
// static because QApplication keeps referring to them for as long as it lives.
void App() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "LibOrvexControllerVclDebugTest";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// The request code that the simulator's action handler is installed for, and that the clearing
// test filters sent requests on.
constexpr std::uint8_t KActionCode = 4;

// The desktop: records what it is asked to open.
class TRecordingShell : public TShellServices {
public:
    // Opened belongs to the fixture; every URL the controller asks the desktop to open is appended
    // to it.
    explicit TRecordingShell(QList<QUrl>* Opened) : FOpened(Opened) {}
    // Reports success every time and leaves the error text untouched, so the controller never goes
    // down a failed-open path here.
    bool OpenUrl(const QUrl& Url, QString&) override {
        FOpened->append(Url);
        return true;
    }
    bool IsBluetoothEnabled() override { return true; }

private:
    QList<QUrl>* FOpened;
};

struct VclDebug : ::testing::Test {
    // Saving the preferences is turned off and the logic is started before the controller exists.
    // The debug handlers take the menus, so they are installed only after the action list is
    // attached and the menus are built.
    VclDebug() {
        Config.SetPreventSaveIniFile(true);
        Rig.Logic.OnProgramStart();
        // The catalogue gets a single handler, a no-op bound to ActDummyExecute; the debug and
        // document handlers are installed on top of it.
        BuildActionCatalogue(&Actions, {{QString::fromLatin1(ActDummyExecute), [](QObject*) {}}});
        Ctl = std::make_unique<TOrvexControllerVcl>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config,
                                                    &Queue);
        Ctl->AttachActionList(&Actions);
        Menus = std::make_unique<TOrvexMenus>(&Actions, nullptr);
        Ctl->InstallDebugHandlers(Menus.get());
        Ctl->InstallDocumentationHandlers();
        // Installed last, so every open made by a document action lands in Opened instead of
        // reaching a real desktop.
        Rig.Common.SetShellServices(std::make_unique<TRecordingShell>(&Opened));
    }
    // Destroys the menus, then the controller, in the destructor body, so both are gone before any
    // member is destroyed, Actions and Rig included.
    ~VclDebug() override {
        Menus.reset();
        Ctl.reset();
    }
    // findChild searches recursively by object name and returns nullptr when no action has that
    // name.
    TAction* Action(const char* Name) { return Actions.findChild<TAction*>(QLatin1String(Name)); }
    // The ASSERT ends only this helper on a missing name. Visibility and enabling are forced so
    // that state left by an earlier step (for example RefreshUIFlags hiding a heading) cannot keep
    // Execute from running.
    void Run(const char* Name) {
        TAction* action = Action(Name);
        ASSERT_NE(action, nullptr) << Name;
        action->setVisible(true);
        action->setEnabled(true);
        action->Execute();
    }
    // A main controller that carries out every action it is sent.
    void Connect() {
        TSimIdentity identity;
        identity.Record.AppType = 2;
        identity.Record.AppTarget = 1;
        identity.Record.BootTarget = 1;
        identity.Record.ApplicationType = AT_DI_M48_std;
        Rig.Sim.SetIdentity(identity);
        // The Tarvo simulation must outlive every request the rig sends, so the fixture keeps it.
        Tarvo = std::make_unique<TSimTarvo>(Rig.Sim, 7);
        Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
        // Replies to every action with its own first data byte and an empty payload, so each clear
        // succeeds at the controller.
        Rig.Sim.SetHandler(KActionCode, [](const TSimRequest& Request) {
            return TSimReply::Action(Request.Data().at(0), {});
        });
        Rig.Connect();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    }

    // Members are built in declaration order, so this initializer runs App before the rig, the
    // queue and the actions are constructed.
    bool appReady = (App(), true);
    std::unique_ptr<TSimTarvo> Tarvo;
    // The rig owns the manager, the logic, the simulator and the platform recorders that the tests
    // inspect.
    TConnectionRig Rig{60, false, true};
    TConfig Config;
    TMessageQueue Queue;
    // The parent object that BuildActionCatalogue fills; Action() looks names up under it.
    QObject Actions;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
    std::unique_ptr<TOrvexMenus> Menus;
    QList<QUrl> Opened;
};

TEST_F(VclDebug, EachPollingToggleAddsAndRemovesItsOwnOption) {
    // Each action name is paired with the ordinal of the TTimerThreadOption it should add; the
    // ordinal is cast at the top of the loop.
    const std::pair<const char*, int> toggles[] = {
        {"ActDebugGetCyclicReadingsTarvo", 0},       {"ActDebugGetCyclicLinPanelInfo", 21},
        {"ActDebugGetCyclicEepromSizeInfo", 22},     {"ActDebugGetCyclicActualCorrs", 23},
        {"ActDebugGetCyclicAtdValues", 24},          {"ActDebugGetCyclicEmulatorsState", 25},
        {"ActDebugGetCyclicDelayPetrolToLpg", 26},   {"ActDebugGetMapCorrsIdx", 27},
        {"ActDebugGetCyclicTbAddParams", 29},        {"ActDebugGetCyclicDeltaTbCyl", 30},
        {"ActDebugGetCyclicGasInjPwmReg", 31},       {"ActDebugGetCyclicTimeModelDI", 34},
        {"ActDebugGetCyclicTimeInjectorDI", 35},     {"ActDebugGetCyclicTempTimeInjectorDI", 36},
        {"ActDebugGetCyclicReadingsErrorsDI", 38},   {"ActDebugGetCyclicDeltaRawTbCylDI", 39},
        {"ActDebugGetCyclicSecondGasTimes4cyl", 40}, {"ActDebugGetCyclicSecondGasTimes8cyl", 41},
        {"ActDebugGetCyclicReadingsOBD", 44},
    };
    // Options the program polls anyway stay as they are.
    const TThreadOptions base{optRealVarsStd, optRealVarsMaps, optEmulManualMode};
    // The options are reset to base on every pass, so a toggle that leaked its option would show
    // up in its own pass and not in a later one.
    for (const auto& [name, ordinal] : toggles) {
        SCOPED_TRACE(name);
        const auto option = static_cast<TTimerThreadOption>(ordinal);
        Rig.Manager->SetThreadOptions(base);
        Run(name);
        EXPECT_TRUE(Action(name)->isChecked());
        // The first run checks the action and adds exactly its own option to base; the second run
        // unchecks it and takes away only that option.
        EXPECT_EQ(Rig.Manager->GetThreadOptions(), base + TThreadOptions{option});
        Run(name);
        EXPECT_FALSE(Action(name)->isChecked());
        EXPECT_EQ(Rig.Manager->GetThreadOptions(), base);
    }
}

TEST_F(VclDebug, OptionsMenuTicksWhatIsPolledAndShowsTheUnitsTheHardwareHas) {
    // The debug options popup, looked up by object name; its submenus hold the unit headings.
    TAdvPopupMenu* popup = Menus->Menu(QStringLiteral("PopMnDebugOpt"));
    ASSERT_NE(popup, nullptr);
    // Searches the popup's submenus too, so headings such as MnIDebugDebugOptTarvo are found
    // wherever they sit.
    const auto heading = [popup](const char* Name) {
        return popup->findChild<QAction*>(QLatin1String(Name), Qt::FindChildrenRecursively);
    };
    // The user's own marks on the second-gas-times switches, against what the manager polls.
    Action("ActDebugGetCyclicSecondGasTimes4cyl")->SetChecked(true);
    // The user's marks on the switches disagree with the manager: 4cyl is marked but not polled,
    // 8cyl is polled but not marked. OBD and its heading are marked but not polled.
    Action("ActDebugGetCyclicSecondGasTimes8cyl")->SetChecked(false);
    Action("ActDebugGetCyclicReadingsOBD")->SetChecked(true);
    Action("ActDebugDebugOptOBD")->SetChecked(true);
    Rig.Manager->SetThreadOptions({optAtdValues, optDITimeModel, optDISecondGasTimes8cyl});

    // Without DI, OBD and emulation units only the main module's heading shows.
    Rig.Manager->SetSoftwareApplicationType(AT_MPI_M32_eco);
    // RefreshUIFlags runs before the popup opens, so the heading visibility follows the software
    // type just set.
    Ctl->RefreshUIFlags();
    // Opening the popup is what re-ticks the actions; all the checks below read the state it
    // leaves.
    popup->popup(QPoint(0, 0));
    EXPECT_TRUE(Action("ActDebugGetCyclicAtdValues")->isChecked());
    EXPECT_TRUE(Action("ActDebugGetCyclicTimeModelDI")->isChecked());
    // The OBD readings action loses the tick set above, because the manager does not poll it.
    EXPECT_FALSE(Action("ActDebugGetCyclicReadingsOBD")->isChecked());
    EXPECT_FALSE(Action("ActDebugGetCyclicActualCorrs")->isChecked());
    // The second-gas-times switches keep the user's own marks whatever the manager polls.
    EXPECT_TRUE(Action("ActDebugGetCyclicSecondGasTimes4cyl")->isChecked());
    EXPECT_FALSE(Action("ActDebugGetCyclicSecondGasTimes8cyl")->isChecked());
    EXPECT_FALSE(Action("ActDebugDebugOptDI")->isVisible());
    EXPECT_FALSE(Action("ActDebugDebugOptOBD")->isVisible());
    EXPECT_FALSE(Action("ActDebugDebugOptEmul")->isVisible());
    EXPECT_TRUE(Action("ActDebugDebugOptTarvo")->isVisible());
    // A heading is ticked when one of its options is: the DI one by the time model (the 4-cylinder
    // switch alone would tick it too), the OBD one by nothing.
    EXPECT_TRUE(Action("ActDebugDebugOptTarvo")->isChecked());
    // The DI heading is ticked even though it is hidden.
    EXPECT_TRUE(Action("ActDebugDebugOptDI")->isChecked());
    EXPECT_FALSE(Action("ActDebugDebugOptOBD")->isChecked());
    EXPECT_FALSE(Action("ActDebugDebugOptEmul")->isChecked());
    EXPECT_TRUE(heading("MnIDebugDebugOptTarvo")->isChecked());
    EXPECT_FALSE(heading("MnIDebugDebugOptOBD")->isChecked());
    popup->close();

    // A direct-injection controller has all three; nothing polled, nothing ticked.
    Rig.Manager->SetSoftwareApplicationType(AT_DI_M48_std);
    Ctl->RefreshUIFlags();
    // Removes the 4cyl mark, which alone would still tick the DI heading.
    Action("ActDebugGetCyclicSecondGasTimes4cyl")->SetChecked(false);
    Rig.Manager->SetThreadOptions({});
    popup->popup(QPoint(0, 0));
    for (const char* name : {"ActDebugDebugOptDI", "ActDebugDebugOptOBD", "ActDebugDebugOptEmul"}) {
        EXPECT_TRUE(Action(name)->isVisible()) << name;
        EXPECT_FALSE(Action(name)->isChecked()) << name;
    }
    EXPECT_FALSE(Action("ActDebugDebugOptTarvo")->isChecked());
    EXPECT_FALSE(heading("MnIDebugDebugOptTarvo")->isChecked());
    popup->close();
}

TEST_F(VclDebug, EachDebugClearAsksAndSendsActionSixWithItsByte) {
    // Connects first so that the clears reach the simulated controller.
    Connect();
    // Each clear is paired with the data byte expected after action 6: 0 to 12, in table order.
    const std::pair<const char*, std::uint8_t> clears[] = {
        {"ActClearDebugCounters1", 0}, {"ActClearDebugCounters2", 1}, {"ActClearDebugCounters3", 2},
        {"ActClearDebugCounters4", 3}, {"ActClearDebugCounters5", 4}, {"ActClearDebugCounters6", 5},
        {"ActClearDebugTimes1", 6},    {"ActClearDebugTimes2", 7},    {"ActClearDebugTimes3", 8},
        {"ActClearDebugBits1", 9},     {"ActClearDebugBits2", 10},    {"ActClearDebugBits3", 11},
        {"ActClearDebugBits4", 12},
    };
    // The dialog names follow the same order as the clears; row walks both tables together.
    const char* const names[] = {"..Debug counters 1", "..Debug counters 2", "..Debug counters 3",
                                 "..Debug counters 4", "..Debug counters 5", "..Debug counters 6",
                                 "..Debug times 1",    "..Debug times 2",    "..Debug times 3",
                                 "..Debug bits 1",     "..Debug bits 2",     "..Debug bits 3",
                                 "..Debug bits 4"};
    // Every confirmation is answered Yes until the No case below.
    Rig.Platform.MessageBoxResult = mrYes;
    int row = 0;
    for (const auto& [name, data] : clears) {
        SCOPED_TRACE(name);
        Rig.Platform.MessageBoxes.clear();
        // The request count before the action, so only requests sent by this clear are examined.
        const std::size_t mark = Rig.Sim.Requests().size();
        Run(name);
        // Exactly one question per clear, made up of its name and a fixed reset question.
        ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(
            Rig.Platform.MessageBoxes[0].Msg,
            QString::fromLatin1(names[row++]) + QStringLiteral(":\r\n\r\nReset information in device?"));
        std::vector<TSimBytes> actions;
        const std::vector<TSimRequest> all = Rig.Sim.Requests();
        for (std::size_t i = mark; i < all.size(); ++i) {
            // Only action-code requests are kept; any other request sent meanwhile is ignored.
            if (all[i].Code() == KActionCode) {
                actions.push_back(all[i].Data());
            }
        }
        // One action and only one: code 6 followed by the row's byte, e.g. ActClearDebugTimes1
        // sends {6, 6}.
        EXPECT_EQ(actions, (std::vector<TSimBytes>{{6, data}}));
    }
    // No: nothing is sent.
    Rig.Platform.MessageBoxResult = mrNo;
    std::size_t mark = Rig.Sim.Requests().size();
    Run("ActClearDebugBits1");
    // Answering No sends no request of any code.
    EXPECT_EQ(Rig.Sim.Requests().size(), mark);

    // The OBD simulation switches and the developer tools send nothing and ask nothing.
    Rig.Platform.MessageBoxes.clear();
    mark = Rig.Sim.Requests().size();
    for (const char* name :
         {"ActDebugObdPidsInactive", "ActDebugObdPidsActive", "ActDebugObdDisableSim", "ActDebugObdEnableSim",
          "ActDebugActiveViews", "ActDebugAllViews", "ActDebugCommands", "ActDebugVariablesToFile",
          "ActDebugBindings", "ActDebugBindingsSave", "ActDebugSaveExtraHints", "ActDebugLoadExtraHints",
          "ActDebugAlwaysSyncCommands", "ActTwoStFastReconnect", "ActTwoStAllowUpdateOnGas"}) {
        Run(name);
    }
    EXPECT_EQ(Rig.Sim.Requests().size(), mark);
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
    // Besides sending and asking nothing, none of these actions beeps.
    EXPECT_TRUE(Rig.Platform.WarningBeeps.empty());
}

TEST_F(VclDebug, DocumentsOpenFromTheFolderBesideTheProgram) {
    // The XXXXXX template makes a unique folder beside the program. QTemporaryDir removes it, and
    // the files made below, when docs goes out of scope.
    QTemporaryDir docs(TCommon::GetExePath() + QStringLiteral("DocsXXXXXX"));
    ASSERT_TRUE(docs.isValid());
    // DocsDir is relative to the program's path and ends with a slash; folder joins the two the
    // same way for the comparisons.
    Rig.Common.SetDocsDir(QFileInfo(docs.path()).fileName() + QLatin1Char('/'));
    const QString folder = TCommon::GetExePath() + Rig.Common.DocsDir();

    // An empty folder still opens.
    Run("ActManuals");
    Run("ActQuickManuals");
    ASSERT_EQ(Opened.size(), 2);
    for (const QUrl& url : Opened) {
        // cleanPath drops the trailing slash on both sides, so the folder URL matches however it
        // was joined.
        EXPECT_EQ(QDir::cleanPath(url.toLocalFile()), QDir::cleanPath(folder));
    }

    // Each document action with the file name it must open in the docs folder.
    const std::pair<const char*, const char*> documents[] = {
        {"ActSchemasDirect", "_en_schema_DIRECT.pdf"},
        {"ActSchemasVorda", "_en_schema_VORDA.pdf"},
        {"ActSchemasTovel", "_en_schema_Dravik.pdf"},
        {"ActSchemasBrantEco", "_en_schema_ORVEX_32.pdf"},
        {"ActSchemasBrant", "_en_schema_ORVEX_64.pdf"},
        {"ActSchemasDiesel", "_en_schema_DIESEL.pdf"},
        {"ActSchemasEzp", "_en_schema_EZP.pdf"},
        {"ActSchemasEpp", "_en_schema_EPP.pdf"},
        {"ActSchemasMasterSlave", "_en_schema_MASTER_SLAVE.pdf"},
        {"ActSchemasAssemblyManual", "_en_assembly_manual.pdf"},
        {"ActSchemasFeskOrvexFamily", "_en_info.txt"},
        {"ActSchemasChangelog", "EN_ReadMe.txt"},
    };
    for (const auto& [action, file] : documents) {
        // Creates each file empty; the QFile closes it when the iteration ends.
        QFile touch(folder + QLatin1String(file));
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    for (const auto& [action, file] : documents) {
        SCOPED_TRACE(action);
        Opened.clear();
        Run(action);
        // Each action opens exactly one URL, its own file in the folder.
        EXPECT_EQ(Opened, QList<QUrl>{QUrl::fromLocalFile(folder + QLatin1String(file))});
    }
    // No document raised a message box.
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());

    // Both engine-type actions must throw EProgrammingError whose text ends with "Not implemented
    // yet"; returning normally is a failure.
    for (const char* name : {"ActEnginesTypesFile", "ActEnginesTypesWeb"}) {
        try {
            Run(name);
            ADD_FAILURE() << name << " ran";
        } catch (const EProgrammingError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QStringLiteral("Not implemented yet")))
                << e.what();
        }
    }
    // sheet.pdf is never created in the folder; the call is expected to end with a warning beep
    // tagged with the method's name.
    Ctl->SendEAssemblyManual(folder + QStringLiteral("sheet.pdf"), true);
    ASSERT_FALSE(Rig.Platform.WarningBeeps.empty());
    EXPECT_EQ(Rig.Platform.WarningBeeps.back().first, QStringLiteral("SendEAssemblyManual"));
}

}  // namespace
