// labels: e2e
// The whole program offscreen, connected to a simulated controller whose OBD module is version 7:
// "Auto-Clear" on the OBD tab shows the auto-clear page; choosing P0133 and P0420 in "Basic" and
// "-> Select ->" writes the user table with them in entries 1 and 2; "Remove selected" of the first
// leaves P0420 in entry 1 and entry 2 empty; advanced mode against OBD module version 4 offers the
// firmware update and keeps the mode. "OSA" shows the OSA page; Ctrl+Up on a speed breakpoint
// writes the OSA ranges once; "Reset" asks and sends OBD action 19.

#include "AdvStringGrid.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.Device.Module.h"
#include "Modules.OBD.Module.h"
#include "RActions.h"
#include "RecordingStartup.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"
#include "Win.PageObdAutoClear.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QScopeGuard>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// Request codes that the simulator records. KConfigWrite and KRangesWrite filter the recorded
// requests into writes. KRangesRead is the section the simulator serves when the program reads the
// OSA ranges.
constexpr std::uint8_t KConfigWrite = 166;
constexpr std::uint8_t KRangesRead = 172;
constexpr std::uint8_t KRangesWrite = 173;
// The user table's first entry in the configuration section (after 15 bytes of settings), two
// bytes each, high byte first.
constexpr std::size_t KUserTable = 15;

// Gathers the data of every recorded request with that code, in the order Requests() lists them.
// The callers treat back() as the newest write and size() as the number of writes so far.
std::vector<TSimBytes> Writes(const TSimulatedController& Sim, std::uint8_t Code) {
    std::vector<TSimBytes> writes;
    for (const TSimRequest& request : Sim.Requests()) {
        if (request.Code() == Code) {
            writes.push_back(request.Data());
        }
    }
    return writes;
}

// Entries 1 and 2 of the user table in a configuration write.
std::pair<int, int> FirstEntries(const TSimBytes& Config) {
    // Entries 1 and 2 need offsets 15 to 18, so at least 19 bytes. A shorter write gives (-1, -1),
    // the same pair the scenario uses for "no write yet", so it can never match an expected pair.
    if (Config.size() < KUserTable + 4) {
        return {-1, -1};
    }
    // Each entry is high byte first. Bytes 0x01 and 0x33 at offsets 15 and 16 give 0x0133, the
    // value for P0133.
    return {Config[KUserTable] << 8 | Config[KUserTable + 1],
            Config[KUserTable + 2] << 8 | Config[KUserTable + 3]};
}

// The scenario only stores its outcomes in the locals below. Every expectation runs after
// RunProgram returns, so a step that stops early shows up as failed checks rather than a hang
// inside the program.
TEST(ObdAutoClearOsaE2E, CodesReachTheUserTableAndTheOsaKeysAndResetReachTheController) {
    TOrvexApplication& app = TestApplication("WinObdAutoClearOsaE2ETest");
    QStringList shown;
    // Every exception text the program would show is collected, and the list must be empty at the
    // end. The hook is cleared again on the last line.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    // The identity and the simulated OBD module both report version 7. That is at or above the 5
    // that advanced mode needs, until the scenario lowers the recorded version itself.
    identity.Record.AppExt2ModuleVersion = 7;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, 7);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    // Speed breakpoints 400 .. 2000 rpm (in 25 rpm), injection times 2.0 .. 6.0 ms (in 0.1 ms).
    sim.SetSection(KRangesRead, {16, 32, 48, 64, 80, 20, 30, 40, 50, 60});

    auto* startup = new TRecordingStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    QTimer answer;
    AnswerModalDialogs(answer);

    // Every result starts at a value its expectation rejects: (-1, -1) pairs, false flags, and
    // secondRangesWrite true. A scenario that returns early therefore fails each check it did not
    // reach.
    std::pair<int, int> selected{-1, -1};
    std::pair<int, int> afterRemove{-1, -1};
    bool advancedKept = false;
    bool updateOffered = false;
    TSimBytes rangesWrite;
    bool secondRangesWrite = true;
    bool resetAsked = false;
    bool resetSent = false;

    const auto scenario = [&] {
        // The guard closes the form on every way out of the scenario, including each early return
        // through fail.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        // fail returns nothing, so "return fail(...)" records the reason and ends the scenario in
        // one statement.
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        TRecordingPlatform& platform = *startup->Recorder;
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        TModuleOBD* module = manager->FindModule<TModuleOBD>();
        TUIStateOBD* ui = module->UIState();
        // Looks up the active view with that name and returns its panel, or null when no such view
        // is active. The callers turn null into a failure.
        const auto page = [&](const char* Name) {
            TBaseView* view = ViewSwitcher->FindActiveView(QLatin1String(Name));
            return view ? view->PnlView() : static_cast<QWidget*>(nullptr);
        };

        // --- auto-clear: choose two codes
        controller->Action("ActOBDAutoClear")->Execute();
        QWidget* autoClear = page("PageObdAutoClear");
        if (!autoClear) {
            return fail("the auto-clear page is not shown");
        }
        auto* basic = autoClear->findChild<QListWidget*>(QStringLiteral("LiBAllowedCodesCommon"));
        auto* chosen = autoClear->findChild<QListWidget*>(QStringLiteral("LiBSelectedCodes"));
        // The checks after connecting ask their questions and write their repairs first.
        WaitFor(
            [&] {
                // Waits up to 10 s for three things: no modal dialog is open, no settings write is
                // pending, and at least one configuration write has been recorded. The result is
                // not checked; a timeout only shows later as wrong entries.
                return !QApplication::activeModalWidget() && !manager->GetPendingSettingsWrite() &&
                       !Writes(sim, KConfigWrite).empty();
            },
            10s);
        basic->item(0)->setSelected(true);   // P0133
        basic->item(22)->setSelected(true);  // P0420
        // Entries 1 and 2 of the newest configuration write, or (-1, -1) while there is none.
        const auto lastEntries = [&] {
            const std::vector<TSimBytes> writes = Writes(sim, KConfigWrite);
            return writes.empty() ? std::make_pair(-1, -1) : FirstEntries(writes.back());
        };
        autoClear->findChild<QAbstractButton*>(QStringLiteral("BtnSelectCodes"))->click();
        // The wait's result is ignored because selected is read right after it and compared at the
        // end.
        WaitFor([&] { return lastEntries() == std::make_pair(0x0133, 0x0420); }, 10s);
        selected = lastEntries();

        // --- remove the first
        if (!WaitFor([&] { return chosen->count() == 2; }, 5s)) {
            return fail("the selected list does not show both codes");
        }
        // The selection is cleared first so that only row 0 is removed. The table then compacts:
        // P0420 moves to entry 1 and entry 2 reads 0.
        chosen->clearSelection();
        chosen->item(0)->setSelected(true);
        autoClear->findChild<QAbstractButton*>(QStringLiteral("BtnRemoveCodes"))->click();
        WaitFor([&] { return lastEntries() == std::make_pair(0x0420, 0); }, 10s);
        afterRemove = lastEntries();

        // --- advanced mode needs OBD module version 5
        auto* device = manager->FindModule<TModuleDevice>();
        {
            // Variables are changed under a section lock. Version 4 is below the 5 that advanced
            // mode needs, so choosing it must raise the update question.
            TVariable::TSectionLock lock;
            device->UIState()->FAppExt2ModuleVersion->SetIntValue(4);
        }
        platform.Messages.clear();
        // The recording platform answers the next question with No. Messages records each question
        // asked.
        platform.Answer = mrNo;
        // The change is built as the mode menu would send it: the mode button as control, the
        // auto-clear type variable, the advanced-table tag and a user reason.
        TVariableChange change;
        change.Control = autoClear->findChild<QWidget*>(QStringLiteral("GwBOBDACEtype"));
        change.Variable = ui->FOBDAutoClearErrorsType;
        change.Tag = type_OBD_AUTO_CLR_ERS_TABLE;
        change.Reason = crUserChange;
        const int modeBefore = ui->FOBDAutoClearErrorsType->IntValue();
        qobject_cast<TPageObdAutoClear*>(ViewSwitcher->FindActiveView(QStringLiteral("PageObdAutoClear")))
            ->CmBOBDACEtypeChanged(change);
        advancedKept = ui->FOBDAutoClearErrorsType->IntValue() == modeBefore;
        // Exactly one message must have been shown, and it must name the firmware that the update
        // offers.
        updateOffered =
            platform.Messages.size() == 1 && platform.Messages[0].contains(QStringLiteral("5.1B r2"));
        // The fixed answer is removed and the recorded version goes back to 7, so the OSA steps
        // run against the same state as before.
        platform.Answer = mrNone;
        {
            TVariable::TSectionLock lock;
            device->UIState()->FAppExt2ModuleVersion->SetIntValue(7);
        }

        // --- OSA: one breakpoint up
        controller->Action("ActOsaAdaptation")->Execute();
        QWidget* osa = page("PageOsaAdaptation");
        if (!osa) {
            return fail("the OSA page is not shown");
        }
        auto* grid = osa->findChild<TAdvStringGrid*>(QStringLiteral("AStGOBDAdaptB1"));
        // Cells(2, 0) is column 2, row 0: the second speed breakpoint. The ranges section holds
        // 32, and 32 × 25 = 800 rpm, so "800" means the page has read the section.
        if (!WaitFor([&] { return grid->Cells(2, 0) == QStringLiteral("800"); }, 10s)) {
            return fail("the speed breakpoints are not shown");
        }
        // Only writes made after this count, so earlier ranges writes cannot satisfy the wait.
        const std::size_t rangesBefore = Writes(sim, KRangesWrite).size();
        grid->setFocus();
        // setCurrentCell takes the row first, so this is row 0, column 2: the 800 rpm breakpoint
        // checked above.
        grid->setCurrentCell(0, 2);
        // Ctrl+Up adds 25 rpm: 800 becomes 825, which is written as 825 / 25 = 33 in the second
        // byte.
        QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
        if (!WaitFor([&] { return Writes(sim, KRangesWrite).size() > rangesBefore; }, 10s)) {
            return fail("no ranges write");
        }
        rangesWrite = Writes(sim, KRangesWrite).back();
        // A second write within 1.5 s would mean one key press wrote twice. The expectation wants
        // false.
        secondRangesWrite =
            WaitFor([&] { return Writes(sim, KRangesWrite).size() > rangesBefore + 1; }, 1500ms);

        // --- Reset
        platform.Messages.clear();
        // Only OBD actions sent after the click count; the search below starts at this index.
        const std::size_t actionsBefore = obd.Actions().size();
        QTest::mouseClick(osa->findChild<QAbstractButton*>(QStringLiteral("BtBOBDAdaptClearCorrs")),
                          Qt::LeftButton);
        resetAsked = platform.Messages.contains(QStringLiteral("Reset OSA adaptation?"));
        const auto actions = obd.Actions();
        resetSent =
            actions.size() > actionsBefore &&
            std::find(actions.begin() + std::ptrdiff_t(actionsBefore), actions.end(), 19) != actions.end();
    };
    // Runs when the main form is shown. It keeps the form for the closing guard, marks the gas ECU
    // offline and starts the scenario.
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(selected, std::make_pair(0x0133, 0x0420));
    EXPECT_EQ(afterRemove, std::make_pair(0x0420, 0));
    EXPECT_TRUE(advancedKept);
    EXPECT_TRUE(updateOffered);
    // Only the second byte differs from the section that was read: 32 became 33, that is 800
    // became 825 rpm. The other nine bytes are unchanged.
    EXPECT_EQ(rangesWrite, (TSimBytes{16, 33, 48, 64, 80, 20, 30, 40, 50, 60}));
    EXPECT_FALSE(secondRangesWrite);
    EXPECT_TRUE(resetAsked);
    EXPECT_TRUE(resetSent);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // The hook is cleared so later tests in the same process do not write into this test's list.
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
