// labels: e2e
// The whole program offscreen, connected to a simulated controller with OBD. "Detect" sends the
// detection; the status field leaves "UNKNOWN"; once the controller reports CAN_11_500k found, the
// program asks about a second later whether to connect, and Yes sends the connect. "Read" shows the
// trouble-code page and starts the read. With the link up, the Auto-Clear templates: too little
// room refuses with the slot arithmetic and adds nothing, a table with a gap keeps its codes, and a
// template already present only informs; a non-CAN protocol is refused in master-broadcast mode and
// the current one changes nothing. The enabling of the connection actions in each OBD state, on a
// locked controller and in slave-listen mode; the OSA reset and the Auto-Clear clearing are refused
// on a locked controller; a clear waits at most 3 s for the polling thread's own read.

#include "AdvSmoothStatusIndicator.h"
#include "AdvStyler.h"
#include "App.ExtraHints.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "HTMLHint.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.SerialPorts.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlRecorderView.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Detection is reported finished by writing 4 here; FOBDProtocol_EE later reads back 4 and the
// connect question names CAN_11_500k, so 4 is the protocol value this scenario treats as the
// detected and current one.
constexpr int KProtocolOffset = 63;  // OBDactualProtocol in the live readings

// Searches every action byte the simulated OBD block has recorded since it was built, not only the
// newest one, so once an action was sent the result stays true. Steps that must see a new send
// compare against a saved count of actions instead (actionsBefore, sentBefore).
bool Sent(const TSimObd& Obd, std::uint8_t Action) {
    const std::vector<std::uint8_t> actions = Obd.Actions();
    return std::find(actions.begin(), actions.end(), Action) != actions.end();
}

// The scenario lambda runs inside the program's event loop once the main window is shown. It only
// copies what it sees into the locals declared here, and the checks run after RunProgram returns.
// A step that goes wrong records its reason in failure and ends the scenario early.
TEST(ObdConnectionE2E, DetectAsksToConnectReadStartsAndTemplatesKeepTheTable) {
    TOrvexApplication& app = TestApplication("WinObdConnectionE2ETest");
    QStringList shown;
    // Exceptions the program would show are collected rather than displayed; the list must be
    // empty at the end. The handler captures shown by reference, so it is reset to nullptr on the
    // test's last line.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    // One simulated controller with all four blocks. Each block gets the module version from the
    // same identity record, so the blocks agree with what the controller reports about itself.
    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    // Disconnected, detection idle, no protocol.
    obd.SetReading(SimObdReadings::ActionMain, 1);
    // ActionMain 1 with ActionDetect 1 are the same values the enabling row for "disconnected"
    // uses below; Detect must become enabled with them.
    obd.SetReading(SimObdReadings::ActionDetect, 1);

    // Passed to RunProgram. Its Beeper keeps the names of the beeps, which the locked-write and
    // clear-wait steps compare after clearing it.
    auto* startup = new TBeepRecordingStartup;
    // Null until onShown stores the shown main window; the scenario only runs after that.
    TFormMainOrvex* form = nullptr;
    // Empty on success; otherwise it holds the reason of the step where the scenario stopped, and
    // it is printed by the check after RunProgram.
    QString failure;
    QStringList texts;  // every message box's text, in order
    // Stays invalid until detection is reported as found. The answering timer only measures the
    // connect question's delay once it is valid, so a question asked earlier cannot set
    // askedAfterMs.
    QElapsedTimer sinceDetected;
    // -1 means the connect question was never seen after detection, which fails the check of at
    // least 900 ms.
    qint64 askedAfterMs = -1;

    // Every 5 ms the timer looks at the active modal dialog, notes the text of its "Message"
    // label, and clicks one button. Yes is tried before OK, so each confirmation is accepted and
    // the program goes on without a person.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("Message"))) {
            texts << label->text();
            // Only the connect question sets the delay, measured from the moment the found
            // readings were written.
            if (label->text().contains(QStringLiteral("Connect to the OBD?")) && sinceDetected.isValid()) {
                askedAfterMs = sinceDetected.elapsed();
            }
        }
        // One click per tick at most; a dialog with neither button stays open until a later tick
        // finds one.
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    // Each result starts at the value opposite to the one expected where that matters:
    // clearSentWhileReading and lockedWriteSent start true, osaResetSent false, the counts -1. A
    // scenario that stops before a step therefore fails that step's check instead of passing by
    // default.
    QString statusWhileDetecting;
    QStringList connectTexts;
    QList<int> zooms;
    int countAfterClear = -1;
    bool recordingAfterClear = false;
    bool grewAfterClear = false;
    bool pageShownBeforeRead = false;
    // 21 entries so the Auto-Clear entries 1 to 20 are indexed by their own numbers; index 0 stays
    // unused and zero.
    std::array<int, 21> tableAfterRenault{};
    std::array<int, 21> tableAfterGapFill{};
    int protocolAfterRefusal = -1;
    QStringList autoConnectItems;
    bool autoConnectFree = false;
    bool autoConnectLocked = false;
    QString autoConnectHint;
    QString autoConnectCover;
    QStringList textsTemplates;
    QList<QList<bool>> enablingRows;
    qint64 clearWaitMs = -1;
    QStringList clearWaitTexts, clearWaitBeeps;
    bool clearSentWhileReading = true;
    QStringList currentProtocolTexts;
    int protocolAfterCurrent = -1;
    QStringList lockedWriteBeeps;
    QStringList lockedWriteTexts;
    bool lockedWriteSent = true;
    QStringList unlockedWriteTexts;
    bool osaResetSent = false;
    bool aceClearSent = false;
    const auto scenario = [&] {
        // The guard closes the window on every way out of the scenario, including each early
        // return through fail, so RunProgram always returns.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        // Returns void, so return fail("...") both records the reason and leaves the scenario in
        // one statement.
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        // The connection is made synchronously here; application mode must be active right after
        // it.
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        auto* status = form->findChild<QLineEdit*>(QStringLiteral("EdtOBDStatus"));
        TAction* detect = controller->Action("ActOBDDetect");
        // Detect is enabled by the program's ticks, not at once, hence the wait.
        if (!WaitFor([&] { return detect->isEnabled(); }, 10s)) {
            return fail("Detect stayed disabled while OBD is disconnected");
        }
        // Unlike the later enabling row for "disconnected", which has Connect enabled, no protocol
        // has been detected yet, so Connect must still be off here.
        if (controller->Action("ActOBDConnect")->isEnabled() ||
            controller->Action("ActOBDDisconnect")->isEnabled()) {
            return fail("Connect or Disconnect enabled while disconnected without a protocol");
        }
        // Execute runs the handler synchronously, so the detection byte must already be recorded
        // when it returns.
        detect->Execute();
        if (!Sent(obd, doACT_OBD_DETECT_PROTOCOL)) {
            return fail("Detect sent no detection");
        }
        // The same readings as the "detecting" enabling row below (24, 2).
        obd.SetReading(SimObdReadings::ActionMain, 24);
        obd.SetReading(SimObdReadings::ActionDetect, 2);
        if (!WaitFor([&] { return status->text() != QLatin1String("UNKNOWN") && !status->text().isEmpty(); },
                     10s)) {
            return fail("the status field stayed UNKNOWN");
        }
        statusWhileDetecting = status->text();
        // While detecting, Disconnect is the way out and Detect must not start a second detection.
        if (!WaitFor(
                [&] { return controller->Action("ActOBDDisconnect")->isEnabled() && !detect->isEnabled(); },
                10s)) {
            return fail("Disconnect not enabled (or Detect still enabled) while detecting");
        }
        // Found: the controller is disconnected again with the detected protocol.
        obd.SetReading(KProtocolOffset, 4);
        obd.SetReading(SimObdReadings::ActionDetect, 8);
        obd.SetReading(SimObdReadings::ActionMain, 1);
        // The timer starts at the instant the found readings are written; the program is expected
        // to ask about a second later and the answering timer clicks Yes.
        sinceDetected.start();
        // The longer wait covers the delay before the question, the answer and the connect send.
        if (!WaitFor([&] { return Sent(obd, doACT_OBD_CONNECT); }, 15s)) {
            return fail("no connect after the detection");
        }
        // The controller now reports connected, the values of the "connected" enabling row (4, 1).
        obd.SetReading(SimObdReadings::ActionDetect, 1);
        obd.SetReading(SimObdReadings::ActionMain, 4);
        TModuleOBD* module = manager->FindModule<TModuleOBD>();
        // OBDSystemConnected(true) is polled, since the program sees the new readings only at its
        // next ticks.
        if (!WaitFor([&] { return module->UIState()->OBDSystemConnected(true); }, 10s)) {
            return fail("the program did not see the connection");
        }
        if (!WaitFor([&] { return controller->Action("ActOBDReconnect")->isEnabled(); }, 10s)) {
            return fail("Reconnect not enabled while connected");
        }

        // "Read": the trouble-code page first, then the read.
        connectTexts = texts;
        // Read must be enabled while connected; it is checked after the connection is seen.
        TAction* read = controller->Action("ActOBDReadErrors");
        if (!WaitFor([&] { return read->isEnabled(); }, 5s)) {
            return fail("Read disabled while connected");
        }
        // Only bytes after this count belong to the read; earlier ones come from detection and
        // connection.
        const std::size_t actionsBefore = obd.Actions().size();
        // The page action keeps its handler; the wrapper notes that it ran before anything was sent.
        TAction* page = controller->Action("ActOBDTroubleCodes");
        // The original handler is kept and called from the wrapper, so the page still opens as
        // usual.
        const TAction::TExecuteEvent pageHandler = page->OnExecute();
        // The wrapper runs inside read->Execute; if no OBD byte was added yet at that point, the
        // page was shown before the read was sent.
        page->SetOnExecute([&](QObject* Sender) {
            pageShownBeforeRead = obd.Actions().size() == actionsBefore;
            if (pageHandler) {
                pageHandler(Sender);
            }
        });
        read->Execute();
        // The original handler is put back so later steps do not run the wrapper.
        page->SetOnExecute(pageHandler);
        const std::vector<std::uint8_t> after = obd.Actions();
        // The search starts at actionsBefore, so a read sent earlier in the run cannot satisfy it.
        if (!(after.size() > actionsBefore &&
              std::find(after.begin() + static_cast<std::ptrdiff_t>(actionsBefore), after.end(),
                        doACT_OBD_READ_ALL_ERRORS) != after.end())) {
            return fail("Read did not start the read of all trouble codes");
        }

        // The recorder's zoom: in five times from 1, then out five times from 16.
        RecorderZoom = 1;
        // From 1 the zoom doubles to 2, 4, 8, 16; the fifth zoom-in stays at 16, then halving goes
        // 8, 4, 2, 1 and the fifth zoom-out stays at 1, giving the expected list.
        for (const char* name :
             {"ActRecorderZoomIn", "ActRecorderZoomIn", "ActRecorderZoomIn", "ActRecorderZoomIn",
              "ActRecorderZoomIn", "ActRecorderZoomOut", "ActRecorderZoomOut", "ActRecorderZoomOut",
              "ActRecorderZoomOut", "ActRecorderZoomOut"}) {
            controller->Action(name)->Execute();
            zooms << RecorderZoom;
        }
        // Clearing during a recording: the recording goes on, on an empty buffer.
        DataRecorder->StartRecording(false);
        // At least 30 samples are collected first, so a count below 30 after the clear shows the
        // buffer was emptied.
        if (!WaitFor([] { return DataRecorder->Buffer()->DataCount() >= 30; }, 10s)) {
            return fail("the recording collected no samples");
        }
        controller->Action("ActRecordClear")->Execute();
        countAfterClear = DataRecorder->Buffer()->DataCount();
        recordingAfterClear = DataRecorder->Recording();
        // The buffer growing again proves the recording went on after the clear.
        grewAfterClear = WaitFor([&] { return DataRecorder->Buffer()->DataCount() > countAfterClear; }, 10s);
        DataRecorder->StopRecording();

        // Templates. 15 other codes (P0A01 .. P0A0F): the Renault one needs 8 entries, 3 more than free.
        TUIStateOBD* ui = module->UIState();
        // Zeroes entries 1 to 20 and then writes the given ones, all under one section lock, so
        // each template starts from exactly the listed entries.
        const auto setTable = [&](std::initializer_list<std::pair<int, int>> Entries) {
            TVariable::TSectionLock lock;
            for (int i = 1; i <= 20; ++i) {
                ui->FOBDACEUserTable[static_cast<std::size_t>(i)]->SetIntValue(0);
            }
            for (const auto& [index, value] : Entries) {
                ui->FOBDACEUserTable[static_cast<std::size_t>(index)]->SetIntValue(value);
            }
        };
        // Reads entries 1 to 20 under the lock into an array indexed like the table.
        const auto table = [&] {
            std::array<int, 21> values{};
            TVariable::TSectionLock lock;
            for (int i = 1; i <= 20; ++i) {
                values[static_cast<std::size_t>(i)] =
                    ui->FOBDACEUserTable[static_cast<std::size_t>(i)]->IntValue();
            }
            return values;
        };
        // 15 codes leave 20 - 15 = 5 free entries; the Renault group needs 8, so 8 - 5 = 3 slots
        // are missing, the numbers the expected refusal text shows.
        setTable({{1, 0x0A01},
                  {2, 0x0A02},
                  {3, 0x0A03},
                  {4, 0x0A04},
                  {5, 0x0A05},
                  {6, 0x0A06},
                  {7, 0x0A07},
                  {8, 0x0A08},
                  {9, 0x0A09},
                  {10, 0x0A0A},
                  {11, 0x0A0B},
                  {12, 0x0A0C},
                  {13, 0x0A0D},
                  {14, 0x0A0E},
                  {15, 0x0A0F}});
        // Cleared before each template so that textsTemplates gathers just the messages of these
        // steps.
        texts.clear();
        controller->Action("ActOBDACETemplateRenault")->Execute();
        // After the refusal, entries 16 to 20 must still be zero and entry 15 unchanged.
        tableAfterRenault = table();
        textsTemplates << texts;

        // A gap at entry 2: the VAG codes fill entries 2 and 4, entry 3 keeps its code.
        setTable({{1, 0x0101}, {3, 0x0103}});
        texts.clear();
        // Entries 1 and 3 are used, so the two new codes go into 2 and 4, the first free entries,
        // while entry 3 keeps 0x0103.
        controller->Action("ActOBDACETemplateVagDual")->Execute();
        tableAfterGapFill = table();
        textsTemplates << texts;

        // All Jaguar codes present: information only.
        setTable({{1, 0x1000}, {2, 0x1111}, {3, 0x0191}});
        texts.clear();
        // The three codes written above make up the whole Jaguar group, so only the information
        // text is expected and no table change is read.
        controller->Action("ActOBDACETemplateJaguar")->Execute();
        textsTemplates << texts;

        // Master-broadcast: ISO9141 is refused and the protocol stays.
        {
            TVariable::TSectionLock lock;
            // Master-broadcast mode is switched on only around the protocol choice and off again
            // right after it.
            ui->FOBDConfig_1_EE_isMasterBroadcast->SetIntValue(1);
        }
        texts.clear();
        // The refusal text expected later begins with "Protocol: ISO9141", and the protocol read
        // back must still be 4.
        controller->SelectObdProtocol(1);
        textsTemplates << texts;
        {
            TVariable::TSectionLock lock;
            protocolAfterRefusal = ui->FOBDProtocol_EE->IntValue();
            ui->FOBDConfig_1_EE_isMasterBroadcast->SetIntValue(0);
            // Choosing another protocol would now ask first.
            ui->FOBDConnectToSelectedEcu->SetIntValue(1);
        }
        // The current protocol again: no question, nothing changes.
        texts.clear();
        // Choosing 4, the protocol already set, while ConnectToSelectedEcu is 1 must neither ask
        // nor change anything.
        controller->SelectObdProtocol(4);
        currentProtocolTexts = texts;
        {
            TVariable::TSectionLock lock;
            protocolAfterCurrent = ui->FOBDProtocol_EE->IntValue();
            ui->FOBDConnectToSelectedEcu->SetIntValue(0);
        }

        // The auto-connect choice: free while no feature needs OBD data, chosen from its menu; the
        // Auto-Clear mechanism switched on locks it with the reason.
        TAction* autoConnect = controller->Action("ActOBDAutoConnect");
        // Used only to find the button's parent, which holds the label covering the disabled
        // button.
        auto* autoButton = form->findChild<QWidget*>(QStringLiteral("AdvGwBObdAutoConnect"));
        {
            // Nothing that needs OBD data: the simulated settings are all zero, which makes the
            // cold-engine auto-return threshold active (it is off at 0xFFFF).
            TVariable::TSectionLock lock;
            // Auto-Clear off and the cold-engine threshold at 0xFFFF, so no feature needs OBD data
            // and auto-connect stays free.
            ui->FOBDAutoClearErrorsType->SetIntValue(0);
            manager->FindModule<TModuleTarvo>()->UIState()->FConfigAutoRetColdEngRpm->SetIntValue(0xFFFF);
        }
        // A local menu filled by the same routine the button's drop-down uses; its three texts are
        // checked after RunProgram.
        QMenu menu;
        controller->UpdatePopMnObdAutoConnect(&menu);
        for (QAction* item : menu.actions()) {
            autoConnectItems << item->text();
        }
        // The second of the three items is "always"; it is triggered only when the list has the
        // expected shape, so a wrong list cannot pick something else.
        if (menu.actions().size() == 3) {
            menu.actions()[1]->trigger();
        }
        autoConnectFree = WaitFor(
            [&] {
                return autoConnect->isEnabled() &&
                       autoConnect->text() == QLatin1String("Auto-Connect - always");
            },
            10s);
        {
            TVariable::TSectionLock lock;
            // Switching Auto-Clear on must disable auto-connect, and the reason appears both as
            // the action's tooltip and on the cover label.
            ui->FOBDAutoClearErrorsType->SetIntValue(1);
        }
        autoConnectLocked = WaitFor([&] { return !autoConnect->isEnabled(); }, 10s);
        autoConnectHint = autoConnect->toolTip();
        // The cover label sits next to the button under the same parent and is named after it with
        // "_DisabledHintLabel".
        if (auto* cover = autoButton ? autoButton->parentWidget()->findChild<QLabel*>(
                                           QStringLiteral("AdvGwBObdAutoConnect_DisabledHintLabel"))
                                     : nullptr) {
            autoConnectCover = cover->toolTip();
        }
        {
            TVariable::TSectionLock lock;
            ui->FOBDAutoClearErrorsType->SetIntValue(0);
        }

        // The enabling rows of a locked controller and of the slave-listen mode, with the polling
        // held so that the state set here is the one the program sees.
        TVariable* locked = manager->FindModule<TModuleTarvo>()->UIState()->FRealDeviceIsLocked;
        // Writes one state under the lock, then calls RefreshUIFlags and
        // UpdateOBDConnectionActions directly so the enabling is recomputed at once. Returns
        // Protocol, Detect, Connect, Disconnect and Reconnect in the column order of expectedRows.
        const auto row = [&](int Main, int Detect, bool Locked, bool SlaveListen) {
            {
                TVariable::TSectionLock lock;
                ui->FOBDactionMain->SetIntValue(Main);
                ui->FOBDactionDetect->SetIntValue(Detect);
                locked->SetIntValue(Locked ? 1 : 0);
                ui->FOBDConfig_1_EE_isSlaveListenMode->SetIntValue(SlaveListen ? 1 : 0);
            }
            controller->RefreshUIFlags();
            controller->UpdateOBDConnectionActions();
            QList<bool> enabled;
            for (const char* name :
                 {"ActOBDProtocol", "ActOBDDetect", "ActOBDConnect", "ActOBDDisconnect", "ActOBDReconnect"}) {
                enabled << controller->Action(name)->isEnabled();
            }
            return enabled;
        };
        // Connected and unlocked, the OSA reset and the Auto-Clear clearing ask and are sent.
        texts.clear();
        // Both actions ask first; the answering timer clicks Yes, so both questions land in texts
        // and both writes are sent.
        controller->Action("ActOsaAdaptReset")->Execute();
        controller->Action("ActOBDACEClearCodesAndCounters")->Execute();
        unlockedWriteTexts = texts;
        osaResetSent = Sent(obd, doACT_OBD_clearOsaTables);
        aceClearSent = Sent(obd, doACT_OBD_ACE_ClearCodesAndCounters);

        bool mainTimer = false;
        bool threadTimer = false;
        // StopTimers stores in mainTimer and threadTimer which timers were running, and
        // RestoreTimers at the end starts the same ones again.
        controller->StopTimers(mainTimer, threadTimer, QStringLiteral("WinObdConnectionE2ETest"));
        // Disconnected, detecting, connecting, connected; then locked and slave-listen.
        enablingRows << row(1, 1, false, false) << row(24, 2, false, false) << row(2, 1, false, false)
                     << row(4, 1, false, false) << row(1, 1, true, false) << row(4, 1, true, false)
                     << row(1, 1, false, true) << row(4, 1, false, true);

        // The OSA reset and the Auto-Clear clearing write to the controller: refused while it is
        // locked.
        row(4, 1, true, false);
        // Both actions were already sent while unlocked, so Sent would find them; only a change in
        // the count shows a new send.
        const std::size_t sentBefore = obd.Actions().size();
        // The beeps of the refused actions are named after their Execute handlers, as the expected
        // list shows.
        startup->Beeper->Beeps.clear();
        texts.clear();
        controller->Action("ActOsaAdaptReset")->Execute();
        controller->Action("ActOBDACEClearCodesAndCounters")->Execute();
        lockedWriteBeeps = startup->Beeper->Beeps;
        lockedWriteTexts = texts;
        lockedWriteSent = obd.Actions().size() != sentBefore;
        // Unlocked again and back to connected, the state the clear step below starts from.
        row(4, 1, false, false);

        // Clearing while the polling thread reads the codes by itself waits for that read to end,
        // at most 3 s; a read that never ends: the beep, and nothing is cleared.
        {
            TVariable::TSectionLock lock;
            // The read state is set to 2 and left there during the clear, so the read never ends
            // and the wait runs to its limit.
            ui->FOBDstateReadTroubleCodes->SetIntValue(2);
        }
        TThreadOptions autoRead;
        autoRead.Include(optOBDAutoReadErrors);
        // With automatic reading of the codes on, the clear has to wait for that read; the option
        // is removed again right after.
        manager->ChangeThreadOptions(autoRead, {});
        startup->Beeper->Beeps.clear();
        texts.clear();
        QElapsedTimer clearing;
        clearing.start();
        // Execute blocks through the wait; the elapsed time must lie between 2900 and 6000 ms
        // around the 3 s limit.
        controller->Action("ActOBDClearErrorsNoChangePage")->Execute();
        clearWaitMs = clearing.elapsed();
        clearWaitTexts = texts;
        clearWaitBeeps = startup->Beeper->Beeps;
        clearSentWhileReading = Sent(obd, doACT_OBD_CLEAR_ERRORS);
        manager->ChangeThreadOptions({}, autoRead);
        {
            TVariable::TSectionLock lock;
            ui->FOBDstateReadTroubleCodes->SetIntValue(0);
        }
        // Restarts only the timers StopTimers found running.
        controller->RestoreTimers(mainTimer, threadTimer, QStringLiteral("WinObdConnectionE2ETest"));
    };
    // Marking the controller offline first keeps the program from connecting by itself; the
    // scenario connects explicitly.
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // RunProgram returns once the guard in the scenario has closed the window.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    // Checked first, because a stopped scenario leaves the later results at their defaults.
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Protocol, Detect, Connect, Disconnect, Reconnect; the protocol is CAN_11_500k.
    const QList<QList<bool>> expectedRows = {{true, true, true, false, false},    // disconnected
                                             {false, false, false, true, false},  // detecting
                                             {false, false, false, true, false},  // connecting
                                             {false, false, false, true, true},   // connected
                                             {false, false, true, false, false},  // locked, disconnected
                                             {false, false, false, true, true},   // locked, connected
                                             {true, false, true, false, false},  // slave-listen, disconnected
                                             {false, false, false, true, false}};  // slave-listen, connected
    // Asserted so that a missing row stops here instead of indexing past the end.
    ASSERT_EQ(enablingRows.size(), expectedRows.size());
    for (qsizetype i = 0; i < expectedRows.size(); ++i) {
        EXPECT_EQ(enablingRows[i], expectedRows[i]) << "row " << i;
    }
    EXPECT_TRUE(currentProtocolTexts.isEmpty()) << currentProtocolTexts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(protocolAfterCurrent, 4);
    // One beep for each of the two refused writes, in the order they were executed.
    EXPECT_EQ(lockedWriteBeeps, (QStringList{QStringLiteral("ActOsaAdaptResetExecute"),
                                             QStringLiteral("ActOBDACEClearCodesAndCountersExecute")}));
    EXPECT_TRUE(lockedWriteTexts.isEmpty()) << lockedWriteTexts.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(lockedWriteSent);
    EXPECT_EQ(unlockedWriteTexts,
              (QStringList{QStringLiteral("Reset OSA adaptation?"),
                           QStringLiteral("Clear saved OBD trouble codes and all counters?")}));
    EXPECT_TRUE(osaResetSent);
    EXPECT_EQ(clearWaitTexts, QStringList{QStringLiteral("Clear OBD trouble codes and freeze frame?")});
    // The clear waited about the full 3 s; the upper bound leaves room for a slow run.
    EXPECT_GE(clearWaitMs, 2900);
    EXPECT_LT(clearWaitMs, 6000);
    // The beep of the clear that gave up; clearSentWhileReading must also stay false.
    EXPECT_EQ(clearWaitBeeps, QStringList{QStringLiteral("ClearOBDErrors /2")});
    EXPECT_FALSE(clearSentWhileReading);
    EXPECT_TRUE(aceClearSent);
    EXPECT_FALSE(statusWhileDetecting.isEmpty());
    EXPECT_TRUE(connectTexts.contains(
        QStringLiteral("Detected OBD protocol: CAN_11_500k\r\n\r\nConnect to the OBD?")))
        << connectTexts.join(QLatin1Char('\n')).toStdString();
    // About one second: the wait of the connect-later path, not at once.
    EXPECT_GE(askedAfterMs, 900);
    // Far above the expected delay of about one second, only to catch a question that never comes
    // in time.
    EXPECT_LT(askedAfterMs, 8000);
    EXPECT_TRUE(pageShownBeforeRead);

    // Doubling capped at 16 and halving capped at 1, as traced above.
    EXPECT_EQ(zooms, (QList<int>{2, 4, 8, 16, 16, 8, 4, 2, 1, 1}));
    EXPECT_TRUE(recordingAfterClear);
    EXPECT_GE(countAfterClear, 0);
    // Below the 30 samples collected before the clear, so the buffer was emptied.
    EXPECT_LT(countAfterClear, 30);
    EXPECT_TRUE(grewAfterClear);

    // Max 20, 15 other codes, 8 new; missing = 8 - (20 - 15) = 3.
    const QString renaultError = QStringLiteral(
        "Not enough space in OBD Auto-Clear to add all trouble codes from this group.\r\n\r\n"
        "Maximum allowed number of codes = [20]\r\n"
        "Already added number of other codes = [15]\r\n"
        "Number of new codes to add = [8]\r\n"
        "Missing number of free slots = [3]\r\n\r\n"
        "No new error codes have been added to the OBD Auto-Clear mechanism.");
    EXPECT_TRUE(textsTemplates.contains(renaultError))
        << textsTemplates.join(QLatin1Char('\n')).toStdString();
    // Nothing was added: the free entries 16 to 20 stay zero.
    for (std::size_t i = 16; i <= 20; ++i) {
        EXPECT_EQ(tableAfterRenault[i], 0) << "entry " << i;
    }
    EXPECT_EQ(tableAfterRenault[15], 0x0A0F);
    // P2539 = 0x2539, P2541 = 0x2541.
    EXPECT_EQ(tableAfterGapFill[1], 0x0101);
    EXPECT_EQ(tableAfterGapFill[2], 0x2539);
    EXPECT_EQ(tableAfterGapFill[3], 0x0103);
    EXPECT_EQ(tableAfterGapFill[4], 0x2541);
    EXPECT_TRUE(textsTemplates.contains(QStringLiteral(
        "JAGUAR\r\n\r\nAll trouble codes from this group are already present in OBD Auto-Clear.")))
        << textsTemplates.join(QLatin1Char('\n')).toStdString();
    // Only the start of the refusal text is checked.
    EXPECT_TRUE(std::any_of(textsTemplates.begin(), textsTemplates.end(), [](const QString& Text) {
        return Text.startsWith(QStringLiteral("Protocol: ISO9141\r\n\r\n"));
    })) << textsTemplates.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(protocolAfterRefusal, 4);
    // The menu's three items in order; the second one was triggered above.
    EXPECT_EQ(autoConnectItems,
              (QStringList{QStringLiteral("Auto-Connect - disabled"), QStringLiteral("Auto-Connect - always"),
                           QStringLiteral("Auto-Connect - on GAS")}));
    EXPECT_TRUE(autoConnectFree);
    EXPECT_TRUE(autoConnectLocked);
    // The tooltip of the disabled action and the cover label must both give the same reason.
    EXPECT_EQ(autoConnectHint, QStringLiteral("Auto-Clear - option enabled"));
    EXPECT_EQ(autoConnectCover, QStringLiteral("Auto-Clear - option enabled"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

// OFF-LINE, with no polling to overwrite them, the flags are set by hand: the signalisation's
// priority, its DI rows only on a direct-injection controller, the legend and its right click, and
// the gas-injectors hint with its restore question; the cylinder, valve and activity indicators.
TEST(StatusIndicatorsE2E, SignalizationPriorityLegendAndInjectorsHint) {
    // The same application name as the first test.
    TOrvexApplication& app = TestApplication("WinObdConnectionE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    // A plain TStartup; this test checks no beeps.
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    // Expected at the end of the bound label's hint, after a blank line.
    const QString more = QStringLiteral("Right-click for more info");
    // What the start asks or warns about is answered, so that the program goes on.
    QStringList texts;
    // Clicks Yes, OK or Cancel in that order, so the restore question is accepted and other
    // messages are dismissed.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("Message"))) {
                texts << label->text();
            }
            for (const char* name : {"Yes", "OK", "Cancel"}) {
                if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                    button->click();
                    return;
                }
            }
        }
    });
    answer.start(5);

    // The color and hint last handed to the ProcessSignalizationFlags callback; clNoColor and an
    // empty hint mean no flag applies.
    struct TSeen {
        TColor Color = 0;
        QString Hint;
    };
    // One evaluation per flag combination, taken in the order the scenario sets the flags.
    TSeen none, both, minOnly, diOnNonDi, diOnDi;
    QString cutOffHint, minHint, labelHint, legend, legendRow9, restoredHint;
    bool legendShown = false;
    int legendWidth = 0, widthAfterLeave = 0;
    QString coefficientHint, unknownHint, presetHint;
    QStringList presetDblClickTexts, restoreTexts;
    // A snapshot of one status indicator after an update call.
    struct TIndicatorSeen {
        bool Shown = false;
        QString Caption;
        QString Hint;
        TColor Fill = 0;
        TColor Font = 0;
        Qt::CursorShape Cursor = Qt::ArrowCursor;
    };
    TIndicatorSeen onGas, alwaysPetrol, onPetrolSmall, beyondCount, valveOpen, valveClosedSmall;
    // Activity: OFF-LINE only-online, then with OFF-LINE at 1 and at 0.
    QStringList activityCaptions;
    // Three entries each: only-online while offline, then with-offline at 1 and at 0.
    QList<TColor> activityFills;
    QList<int> activityStatuses;
    // -1 until read back after the restore question.
    int coefficientAfterRestore = -1;
    QColor presetColor, parentColor, coefficientColor;
    // Starts opposite to the expected value, so the check fails if the scenario never reads the
    // cursor.
    bool presetHandCursor = true;

    // The window is OFF-LINE, so no polling overwrites the variables written here.
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexManager* manager = startup->Manager();
        // Looks up a UI variable by module and variable name.
        const auto var = [](const char* Module, const char* Name) {
            return OrvexLogic->ModuleUIVariable(QLatin1String(Module), QLatin1String(Name));
        };
        // Each single write is done under its own section lock.
        const auto set = [](TVariable* Variable, int Value) {
            TVariable::TSectionLock lock;
            Variable->SetIntValue(Value);
        };
        // Runs the signalization rules on the current flags and keeps what the callback receives
        // last.
        const auto evaluate = [] {
            TSeen seen;
            BindingUtils->ProcessSignalizationFlags([&](TColor Color, const QString& Hint) {
                seen.Color = Color;
                seen.Hint = Hint;
            });
            return seen;
        };
        TVariable* cutOff = var("Tarvo", "RealCutOffState");
        TVariable* minGas = var("Tarvo", "RealWasMinGasTime");
        TVariable* shortGas = var("DI", "DIShortGasTimeAfterW1");
        // ASSERT_TRUE returns from the scenario lambda, and the guard still closes the window.
        ASSERT_TRUE(cutOff && minGas && shortGas);
        cutOffHint = cutOff->VarHint();
        minHint = minGas->VarHint();
        // A multipoint application type, so rows meant for direct injection must not apply.
        manager->SetSoftwareApplicationType(AT_MPI_M48_std);
        none = evaluate();
        set(shortGas, 1);
        // Only the DI flag is set; on this controller it must give no color.
        diOnNonDi = evaluate();
        set(cutOff, 1);
        set(minGas, 1);
        // Cut-off and minimum gas time both set: the cut-off color and hint must win.
        both = evaluate();
        // A probe label owned by the form; it receives the binding so the hint and clicks can be
        // seen on a real widget.
        auto* label = new QLabel(form);
        label->setObjectName(QStringLiteral("LblSignalizationProbe"));
        label->setGeometry(10, 10, 40, 20);
        label->show();
        BindingUtils->BindSignalization(
            label, BindingUtils->Handler(&TBindingUtils::SignalizationFlagChanged_JustHint), true);
        // Forces the binding to run now instead of waiting for a change, so the tooltip is filled
        // at once.
        Binder->ForceBindingEvents(cutOff, label);
        labelHint = label->toolTip();
        // A left click shows nothing; a right click the legend.
        QTest::mouseClick(label, Qt::LeftButton);
        // After the left click no control may hold the override hint.
        const bool leftIgnored = BindingUtils->SignalizationControlOverrideHint() == nullptr;
        QTest::mouseClick(label, Qt::RightButton);
        legendShown = leftIgnored && BindingUtils->SignalizationControlOverrideHint() == label;
        legend = label->toolTip();
        // The legend widens the main HTML hint to 480; the Leave event must bring it back to 320
        // and restore the plain hint.
        legendWidth = ExtraHints->MainHTMLHint()->MaxWidth;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(label, &leave);
        widthAfterLeave = ExtraHints->MainHTMLHint()->MaxWidth;
        restoredHint = label->toolTip();
        set(cutOff, 0);
        // Only minimum gas time left, so its own color and hint are expected.
        minOnly = evaluate();
        set(minGas, 0);
        // With the direct-injection type and the DI flag still at 1, the DI row now applies.
        manager->SetSoftwareApplicationType(AT_DI_M48_std);
        diOnDi = evaluate();
        // The DI flag's hint, which the legend's last row must show after "[DIRECT] ".
        legendRow9 = shortGas->VarHint();
        set(shortGas, 0);

        // The gas-injectors label.
        auto* tarvo = manager->FindModule<TModuleTarvo>();
        TUIStateTarvo* ui = tarvo->UIState();
        auto* injectors = new QLabel(form);
        injectors->setObjectName(QStringLiteral("LblInjectorsProbe"));
        injectors->setGeometry(60, 10, 40, 20);
        injectors->show();
        // Calls the injectors handler directly for the probe label, then returns the tooltip it
        // set.
        const auto hintNow = [&] {
            BindingUtils->InjectorsControlChanged(
                TVariableChange{injectors, var("Tarvo", "LocalGasInjParamsChanged")});
            return injectors->toolTip();
        };
        {
            // All advanced injector parameters at their defaults (coefficient 100): no hint, no
            // hand cursor, the parent's color, and a double click that asks nothing.
            TVariable::TSectionLock lock;
            ui->FConfigGasInjectors->SetIntValue(0);
            tarvo->SelectGasInjectors(0);
            ui->FOptionGasInjPwmDutyCoeffActive->SetIntValue(0);
            ui->FOptionAccelTbInjsCorrectEnabled->SetIntValue(0);
            ui->FConfigGasInjDeadTime->SetIntValue(0);
            ui->FConfigPetrolInjDeadTime->SetIntValue(0);
            ui->FConfigPetrolAddCoefficient->SetIntValue(100);
        }
        presetHint = hintNow();
        presetHandCursor = injectors->cursor().shape() == Qt::PointingHandCursor;
        presetColor = injectors->palette().color(injectors->foregroundRole());
        parentColor = form->palette().color(injectors->foregroundRole());
        texts.clear();
        QTest::mouseDClick(injectors, Qt::LeftButton);
        presetDblClickTexts = texts;
        set(ui->FConfigPetrolAddCoefficient, 120);
        // 120 against the default 100 is shown as "120 (20%)", i.e. 120 - 100 = 20.
        coefficientHint = hintNow();
        coefficientColor = injectors->palette().color(injectors->foregroundRole());
        // A double click asks, and Yes puts the coefficient back to its default.
        texts.clear();
        // Now the double click asks; Yes puts the coefficient back to 100.
        QTest::mouseDClick(injectors, Qt::LeftButton);
        restoreTexts = texts;
        {
            TVariable::TSectionLock lock;
            coefficientAfterRestore = ui->FConfigPetrolAddCoefficient->IntValue();
        }
        set(ui->FConfigPetrolAddCoefficient, 100);
        set(ui->FConfigGasInjectors, 43);
        // 43 is expected to produce the "Unknown injectors type" text in the hint.
        unknownHint = hintNow();
        set(ui->FConfigGasInjectors, 0);

        // Cylinder and valve indicators: four cylinders, cylinder 2 always on petrol.
        auto* indicator = new TAdvSmoothStatusIndicator(form);
        // Reads visibility, caption, tooltip, colors and cursor of the shared indicator.
        const auto seen = [&] {
            return TIndicatorSeen{!indicator->isHidden(), indicator->Caption(),
                                  indicator->toolTip(),   indicator->FillColor(),
                                  indicator->FontColor(), indicator->cursor().shape()};
        };
        // Updates the one indicator from the flag RealEmulatorMask<N>; Big selects the larger form
        // of the caption.
        const auto cylinder = [&](int N, bool Big) {
            auto* flag = dynamic_cast<TBoolVariable*>(
                var("Tarvo", qPrintable(QStringLiteral("RealEmulatorMask%1").arg(N))));
            TBindingUtils::UpdateCylMaskStI(indicator, flag, Big);
            return seen();
        };
        // Cylinder count 4 and the always-on-petrol mask 0xFD, which clears only the second bit;
        // cylinder 2 alone is expected as always on petrol.
        manager->SetSoftwareApplicationType(AT_MPI_M48_std);
        set(ui->FConfigCylindersCount, 4);
        set(ui->FConfigAlwaysOnPetrolEmulMask, 0xFD);
        set(var("Tarvo", "RealEmulatorMask1"), 1);
        set(var("Tarvo", "RealEmulatorMask3"), 0);
        onGas = cylinder(1, true);
        alwaysPetrol = cylinder(2, true);
        onPetrolSmall = cylinder(3, false);
        // Cylinder 5 is past the count of 4, so the indicator must be hidden.
        beyondCount = cylinder(5, true);
        auto* valve = dynamic_cast<TBoolVariable*>(var("Tarvo", "RealGasValvePin"));
        set(valve, 1);
        // Open, large: caption "Valve OPEN"; closed, small: no caption, and the state moves into
        // the hint.
        TBindingUtils::UpdateGasValveStateStI(indicator, valve, true);
        valveOpen = seen();
        set(valve, 0);
        TBindingUtils::UpdateGasValveStateStI(indicator, valve, false);
        valveClosedSmall = seen();

        // Activity indicators, OFF-LINE.
        TVariable* activity = var("Tarvo", "RealCutOffState");
        // A lamp and a multi-state indicator fed the same variable through the only-online and the
        // with-offline handlers.
        auto* lamp = new TAdvSmoothStatusIndicator(form);
        auto* multi = new TAdvSmoothMultiStatusIndicator(form);
        set(activity, 1);
        // Only-online while OFF-LINE: the lamp shows "-" and the multi indicator status -1.
        BindingUtils->ProcessActiveChangedOnlyOnline(TVariableChange{lamp, activity});
        BindingUtils->ProcessActiveStateChangedOnlyOnline(TVariableChange{multi, activity});
        activityCaptions << lamp->Caption();
        activityFills << lamp->FillColor();
        activityStatuses << multi->Status();
        // With-offline shows the value itself, 1 now and 0 after the write below.
        BindingUtils->ProcessActiveChangedWithOffline(TVariableChange{lamp, activity});
        BindingUtils->ProcessActiveStateChangedWithOffline(TVariableChange{multi, activity});
        activityCaptions << lamp->Caption();
        activityFills << lamp->FillColor();
        activityStatuses << multi->Status();
        set(activity, 0);
        BindingUtils->ProcessActiveChangedWithOffline(TVariableChange{lamp, activity});
        BindingUtils->ProcessActiveStateChangedWithOffline(TVariableChange{multi, activity});
        activityCaptions << lamp->Caption();
        activityFills << lamp->FillColor();
        activityStatuses << multi->Status();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_EQ(none.Color, TBindingUtils::clNoColor);
    EXPECT_TRUE(none.Hint.isEmpty());
    EXPECT_EQ(diOnNonDi.Color, TBindingUtils::clNoColor) << "a DI row applied on a non-DI controller";
    // Cut-off before minimum gas time: RGB #3179ED.
    EXPECT_EQ(both.Color, TColor(15563057));
    // TColor stores blue in its high byte and red in its low one: 15563057 is 0xED7931, which
    // converts to #3179ED.
    EXPECT_EQ(ColorToQColor(both.Color), QColor(0x31, 0x79, 0xED));
    EXPECT_EQ(both.Hint, cutOffHint);
    EXPECT_FALSE(cutOffHint.isEmpty());
    // The hint followed by a blank line and the right-click note.
    EXPECT_EQ(labelHint, cutOffHint + QStringLiteral("\r\n\r\n") + more);
    EXPECT_EQ(minOnly.Color, TColor(33023));
    EXPECT_EQ(minOnly.Hint, minHint);
    EXPECT_EQ(diOnDi.Color, TColor(0xFFFF00));
    EXPECT_TRUE(legendShown);
    // The legend widens the hint; after Leave it is 320 again.
    EXPECT_EQ(legendWidth, 480);
    EXPECT_EQ(widthAfterLeave, 320);
    EXPECT_EQ(restoredHint, labelHint);
    // The legend is HTML starting with the header; its rows follow.
    EXPECT_TRUE(legend.startsWith(QStringLiteral(
        "<BODY bgcolor=\"clSilver\"><FONT size=\"11\"><B>The meaning of colors that appear in this place:</B>"
        "</FONT>\r\n\r\n<HR COLOR=\"clBlack\">\r\n")))
        << legend.toStdString();
    // The DIRECT row comes last, filled with its variable's hint.
    EXPECT_TRUE(legend.endsWith(QStringLiteral("<P indent=\"5\" bgcolor=\"#00FFFF\"><FONT size=\"10\" "
                                               "color=\"#000000\"><B>[DIRECT] ") +
                                legendRow9 + QStringLiteral("</B></FONT><BR></P>\r\n</BODY>")))
        << legend.toStdString();
    EXPECT_TRUE(legend.contains(QStringLiteral("<P indent=\"5\" bgcolor=\"#3179ED\"><FONT size=\"10\" "
                                               "color=\"#FFFFFF\"><B>") +
                                cutOffHint + QStringLiteral("</B></FONT><BR></P>\r\n")));

    // On gas: clickable, white text, and a hint offering the switch to petrol.
    EXPECT_TRUE(onGas.Shown);
    EXPECT_EQ(onGas.Caption, QStringLiteral("1: Gas"));
    EXPECT_EQ(onGas.Hint, QStringLiteral("1: Click to switch to PETROL"));
    EXPECT_EQ(onGas.Fill, TColor(0x8000));
    EXPECT_EQ(onGas.Font, clWhite);
    EXPECT_EQ(onGas.Cursor, Qt::PointingHandCursor);
    EXPECT_EQ(alwaysPetrol.Caption, QStringLiteral("2: Petrol"));
    EXPECT_EQ(alwaysPetrol.Hint, QStringLiteral("2: Always on petrol"));
    EXPECT_EQ(alwaysPetrol.Fill, TColor(758760));
    EXPECT_EQ(alwaysPetrol.Cursor, Qt::ForbiddenCursor);
    EXPECT_EQ(onPetrolSmall.Hint, QStringLiteral("3: Petrol"));
    EXPECT_EQ(onPetrolSmall.Fill, TColor(255));
    EXPECT_EQ(onPetrolSmall.Cursor, Qt::PointingHandCursor);
    EXPECT_FALSE(beyondCount.Shown);
    EXPECT_EQ(valveOpen.Caption, QStringLiteral("Valve OPEN"));
    EXPECT_EQ(valveOpen.Hint, QStringLiteral("Valve power PLUS is ON"));
    EXPECT_EQ(valveOpen.Fill, TColor(0xFFFF));
    EXPECT_EQ(valveClosedSmall.Caption, QString());
    EXPECT_EQ(valveClosedSmall.Hint, QStringLiteral("Valve CLOSED"));
    EXPECT_EQ(valveClosedSmall.Fill, TColor(0x8080));
    EXPECT_EQ(valveClosedSmall.Font, clWhite);

    EXPECT_EQ(activityCaptions, (QStringList{QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("0")}));
    // The same fill for both "-" and "0"; a different fill for "1".
    EXPECT_EQ(activityFills, (QList<TColor>{TColor(10789024), TColor(255), TColor(10789024)}));
    // -1 only-online while OFF-LINE, then the raw values 1 and 0.
    EXPECT_EQ(activityStatuses, (QList<int>{-1, 1, 0}));

    EXPECT_TRUE(presetHint.isEmpty()) << presetHint.toStdString();
    EXPECT_TRUE(presetDblClickTexts.isEmpty()) << presetDblClickTexts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        restoreTexts,
        QStringList{QStringLiteral(
            "Advanced injectors parameters\r\n\r\nYou do not have permissions to modify these "
            "parameters.\r\nContinuation will result in setting default values of these options.\r\n\r\n"
            "CAUTION!!! This operation cannot be reversed in this software.\r\n\r\nContinue?")});
    // Yes to the restore question put the coefficient back to 100.
    EXPECT_EQ(coefficientAfterRestore, 100);
    EXPECT_FALSE(presetHandCursor);
    EXPECT_EQ(presetColor, parentColor);
    EXPECT_TRUE(coefficientHint.contains(QStringLiteral("Coefficient [%]: 120 (20%)")))
        << coefficientHint.toStdString();
    EXPECT_TRUE(coefficientHint.endsWith(QStringLiteral("\r\nDouble-click to restore default values")));
    EXPECT_EQ(coefficientColor, QColor(Qt::blue));
    EXPECT_TRUE(
        unknownHint.contains(QStringLiteral("<b><FONT color=\"clRed\">Unknown injectors type</FONT></b>")))
        << unknownHint.toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // Reset so the handler no longer refers to this test's list.
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
