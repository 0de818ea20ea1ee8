// labels: e2e
// The whole program offscreen, connected to the simulated controller, drives the three test
// dialogs through their actions and checks what reaches the controller:
// - cylinders breaker: OFF-LINE a click changes only the mask; on petrol Ctrl+F6 and cylinder 3
//   send 54/04 and the result byte is shown, a second click sends 00; on gas nothing is sent; Esc
//   sends 00 once, and a refused 00 is reported; a slave in OBD listen mode cannot read the codes;
// - In/Out breaker: "high" is one write of the manual mode, twice releases, "low" after "high"
//   keeps the channel forced at 0, closing writes the defaults once;
// - gas-injector cleaning on a clock the test moves: the masks of a cycle, the valve by the
//   pressure, the status texts, Stop, the close question, a petrol start and a lost right to act.

#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Startup.h"
#include "Lib.Clock.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "MainWindowScenario.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.DlgBreaker.h"
#include "Win.DlgEmulManual.h"
#include "Win.DlgGasInjClean.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <deque>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Main-module actions reach the simulated controller as requests with this code. Their data start
// with the action number and carry one byte after it, which Sent and ValveAndMasks pick out.
constexpr std::uint8_t KActionCode = 4;
constexpr std::uint8_t KValve = 15;       // doACT_Tarvo_setGasValveState
constexpr std::uint8_t KEmulators = 16;   // doACT_Tarvo_setGasEmulatorState
constexpr std::uint8_t KGetBreaker = 53;  // doAct_Tarvo_getBreakerCylsState
constexpr std::uint8_t KSetBreaker = 54;  // doAct_Tarvo_setBreakerCylsState
// Requests to the emulation module use this code, with the manual-mode write as their first data
// byte; ManualModeWrites counts exactly these.
constexpr std::uint8_t KEmulActionCode = 193;
constexpr std::uint8_t KSetManual = 3;        // the emulation module's manual-mode write
constexpr std::size_t KAvgTgOffset = 18;      // RealAvgTg in the standard readings: gas is injected
constexpr std::size_t KPsysOffset = 26;       // RealPsys in the standard readings, raw bar x 100
constexpr std::size_t KLockFlagsOffset = 85;  // bit 0: the controller is locked
constexpr std::size_t KEmulatorsStateBreakerOffset = 7;  // BreakerCylindersMask, the eighth flag byte

// The simulated controller with its four modules at the identity's versions.
struct TSimRig {
    // The simulators are declared after sim and identity, so they are built with both already in
    // place before this body runs. The main module starts on petrol, which the breaker needs
    // before it will send anything.
    TSimRig() {
        sim.SetIdentity(identity);
        tarvo.SetSystemState(3);  // on petrol
    }
    // The data bytes after the action byte of every main-module action Action sent so far.
    std::vector<std::uint8_t> Sent(std::uint8_t Action, std::size_t From = 0) const {
        // From lets a caller count only the requests made after a snapshot of Requests().size().
        // Requests with fewer than two data bytes are skipped.
        std::vector<std::uint8_t> bytes;
        const std::vector<TSimRequest> requests = sim.Requests();
        for (std::size_t i = From; i < requests.size(); ++i) {
            const TSimBytes data = requests[i].Data();
            if (requests[i].Code() == KActionCode && data.size() >= 2 && data[0] == Action) {
                bytes.push_back(data[1]);
            }
        }
        return bytes;
    }
    // The main-module actions 15 and 16 in the order sent, as (action, byte).
    std::vector<std::pair<int, int>> ValveAndMasks(std::size_t From) const {
        // Valve and emulator writes stay interleaved in the order sent, because the cleaning test
        // compares whole sequences, not counts.
        std::vector<std::pair<int, int>> sent;
        const std::vector<TSimRequest> requests = sim.Requests();
        for (std::size_t i = From; i < requests.size(); ++i) {
            const TSimBytes data = requests[i].Data();
            if (requests[i].Code() == KActionCode && data.size() >= 2 &&
                (data[0] == KValve || data[0] == KEmulators)) {
                sent.emplace_back(data[0], data[1]);
            }
        }
        return sent;
    }
    // Reads the whole standard readings image, changes one byte and stores the image back, so
    // every other reading keeps its value.
    void SetReadingByte(std::size_t Offset, std::uint8_t Value) {
        TSimBytes bytes = tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
        bytes[Offset] = Value;
        tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), bytes);
    }
    // Stores the pressure as a big-endian count of hundredths, rounded to the nearest. For
    // example, 1.5 bar gives raw 150, bytes 0x00 and 0x96, and 2.0 bar gives 200, bytes 0x00 and
    // 0xC8.
    void SetPsys(double Bar) {
        const int raw = int(Bar * 100 + 0.5);
        TSimBytes bytes = tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
        bytes[KPsysOffset] = std::uint8_t(raw >> 8);
        bytes[KPsysOffset + 1] = std::uint8_t(raw & 0xFF);
        tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), bytes);
    }

    TSimulatedController sim;
    TSimIdentity identity;
    TSimTarvo tarvo{sim, identity.Record.AppMainModuleVersion};
    TSimDi di{sim, identity.Record.AppExt1ModuleVersion};
    TSimObd obd{sim, identity.Record.AppExt2ModuleVersion};
    TSimEmul emul{sim, identity.Record.AppExt3ModuleVersion};
};

// Answers the program's message boxes (Yes or OK; No to the unlock offer and, while NoToClose is
// set, to the cleaning's close question) and keeps their texts. Dialogs under test are left alone.
struct TAnswers {
    // Every 5 ms the timer looks at the active modal dialog. A breaker or cleaning dialog is left
    // for the test to drive; any other box is answered.
    TAnswers() {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || qobject_cast<TDlgBreakerBase*>(box) || qobject_cast<TDlgGasInjClean*>(box)) {
                return;
            }
            QString text;
            // Only a box with a label named Message has its text kept. A box without that label is
            // answered Yes or OK, since its empty text matches neither No case.
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("Message"))) {
                text = label->text();
                Texts << text;
            }
            const bool no =
                text.contains(QStringLiteral("unlock")) ||
                (NoToClose && text.contains(QStringLiteral("Do you want to cancel it and close window?")));
            // The first of the two buttons that exists is clicked, so one list serves both
            // question boxes and notice boxes.
            for (const char* name : no ? std::initializer_list<const char*>{"No", "Cancel"}
                                       : std::initializer_list<const char*>{"Yes", "OK"}) {
                if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                    button->click();
                    return;
                }
            }
        });
        Timer.start(5);
    }
    // Matches a part of any text kept so far. Texts are never cleared, so a later check also sees
    // boxes that were answered long before.
    bool Saw(const QString& Part) const {
        return std::any_of(Texts.begin(), Texts.end(), [&](const QString& T) { return T.contains(Part); });
    }
    QTimer Timer;
    QStringList Texts;
    bool NoToClose = false;
};

// Connects to the simulated controller and waits until the checks after connecting have ended
// (user edits count as writes only from then on). Checked is set by the after-connect hook.
bool ConnectAndSettle(TStartup& Startup, TSimRig& Rig, const bool& Checked) {
    // ConnectToPort must leave the program in application mode at once. Then up to 20 s are
    // allowed for the after-connect check to run and for every box it raised to be answered, and 5
    // s for any settings write it queued to finish. The && stops at the first step that fails.
    ConnectToPort(Startup, Rig.sim.PortPath());
    return Startup.Manager()->IsApplicationModeActive() &&
           WaitFor([&] { return Checked && !QApplication::activeModalWidget(); }, 20s) &&
           WaitFor([&] { return !Startup.Manager()->GetPendingSettingsWrite(); }, 5s);
}

// Polls the active modal widget for up to 10 s until it is a T; on timeout the result stays null.
template <class T>
T* ModalDialog() {
    T* dialog = nullptr;
    WaitFor([&] { return (dialog = qobject_cast<T*>(QApplication::activeModalWidget())) != nullptr; }, 10s);
    return dialog;
}

// Runs Inside once the dialog Open shows is up; the dialog is then closed with Esc unless Inside
// closed it. A failure inside is kept in Failure.
template <class T>
void WithDialog(const std::function<void()>& Open, const std::function<void(T*)>& Inside, QString& Failure) {
    bool ran = false;
    // The check is queued before Open runs, because Open may not return until the dialog closes.
    // The queued call then runs inside the dialog's own event loop, where it finds the dialog and
    // drives it.
    QTimer::singleShot(0, [&] {
        // The guard marks the check as run on every way out, the early return included, so the
        // wait below ends as soon as the check has finished.
        auto done = qScopeGuard([&] { ran = true; });
        T* dialog = ModalDialog<T>();
        if (!dialog) {
            Failure = QStringLiteral("the dialog did not open");
            return;
        }
        Inside(dialog);
        // Esc is sent only if the dialog is still up and in front: Inside may have closed it, or a
        // box may sit over it.
        if (dialog->isVisible() && QApplication::activeModalWidget() == dialog) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    Open();
    // Open may have shown nothing: the check above still runs before its references go.
    WaitFor([&] { return ran; }, 30s);
}

TEST(BreakerDialogsE2E, CylindersBreakerSendsTheMaskAndPutsEveryCylinderBack) {
    TOrvexApplication& app = TestApplication("WinBreakerDialogsE2ETest");
    QStringList shown;
    // Any exception the program would show is collected here instead; each test expects none.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimRig rig;
    // The breaker's answers: scripted for the set, the mask last set for the polled get.
    std::mutex scriptLock;
    // Replies queued for the next breaker-set requests, oldest first; a set that finds the queue
    // empty gets a default one-byte answer. The queue is guarded by scriptLock and the mask is
    // atomic, because both the controller's handler and the scenario use them.
    std::deque<TSimReply> script;
    std::atomic<int> mask{0};
    rig.sim.SetHandler(KActionCode, [&](const TSimRequest& Request) {
        const TSimBytes data = Request.Data();
        // A set request carries the new mask as its data byte.
        if (data.size() >= 2 && data[0] == KSetBreaker) {
            std::lock_guard lock(scriptLock);
            TSimReply reply = TSimReply::Action(KSetBreaker, {0xA5});
            if (!script.empty()) {
                reply = script.front();
                script.pop_front();
            }
            // Only an answered set changes the mask. An error frame leaves both the mask and the
            // emulators state as they were.
            if (reply.Kind == TSimReply::rkAnswer) {
                mask = data[1];
                // A controller reports the one mask it holds also in its emulators state, which is
                // polled always: a stale byte there would flip the program's mask back between polls.
                TSimBytes state = rig.tarvo.Bytes(QStringLiteral("TarvoEmulatorsState"));
                state[KEmulatorsStateBreakerOffset] = data[1];
                rig.tarvo.SetBytes(QStringLiteral("TarvoEmulatorsState"), state);
            }
            return reply;
        }
        if (!data.empty() && data[0] == KGetBreaker) {
            // A get is answered with the mask last set, followed by a zero byte.
            return TSimReply::Action(KGetBreaker, {std::uint8_t(mask.load()), 0});
        }
        // Every other main-module action is served by the main-module simulator.
        return rig.tarvo.Serve(Request);
    });
    // Puts the reply for the next set request at the back of the script.
    const auto queue = [&](TSimReply Reply) {
        std::lock_guard lock(scriptLock);
        script.push_back(std::move(Reply));
    };

    auto* startup = new TBeepRecordingStartup;
    TFormMainOrvex* form = nullptr;
    bool checked = false;
    TAnswers answers;
    QString failure;
    // These results are filled in by the scenario and checked only after RunProgram returns.
    int offlineMask = -1;
    std::vector<std::uint8_t> offlineSent;
    QStringList offlineBeeps;
    bool sevenAndEightHidden = false;
    bool sixShown = false;
    std::vector<std::uint8_t> clicks;
    QString resultAfterSix;
    QString resultAfterFive;
    bool disabledOnGas = false;
    QString gasHint;
    std::vector<std::uint8_t> forcedOnGas;
    std::vector<std::uint8_t> afterEsc;
    bool refusalWarned = false;
    bool autoReadRefused = false;
    bool autoReadUnticked = false;
    bool autoReadTickedOnMaster = false;
    QString memoNotice;
    QColor memoColor;

    const auto scenario = [&] {
        // Whichever way the scenario ends, the form is closed, so the program can finish and the
        // checks below run.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        auto* tarvo = manager->FindModule<TModuleTarvo>();
        TUIStateTarvo* ui = tarvo->UIState();

        // OFF-LINE: the variable only, with a beep.
        WithDialog<TDlgBreaker>([&] { controller->Action("ActDlgBreaker")->Execute(); },
                                [&](TDlgBreaker* Dialog) {
                                    // Before connecting, clicking cylinder 3 only sets bit 2 of
                                    // the mask variable, 1 << 2 = 4, and beeps. The beeps are
                                    // cleared first so that only this click's beep is kept.
                                    startup->Beeper->Beeps.clear();
                                    Dialog->BreakerClick(3);
                                    // Program variables are read and written under the section
                                    // lock throughout this file.
                                    TVariable::TSectionLock lock;
                                    offlineMask = ui->FBreakerCylindersMask->IntValue();
                                    offlineBeeps = startup->Beeper->Beeps;
                                },
                                failure);
        // Taken after the dialog closed, so it also covers anything Esc sent while off line;
        // nothing is expected.
        offlineSent = rig.Sent(KSetBreaker);
        if (!failure.isEmpty()) {
            failure = QStringLiteral("OFF-LINE: ") + failure;
            return;
        }

        if (!ConnectAndSettle(*startup, rig, checked)) {
            failure = QStringLiteral("not connected to the simulated controller");
            return;
        }
        {
            TVariable::TSectionLock lock;
            // With six cylinders configured, indicators 7 and 8 must be hidden and indicator 6
            // kept.
            ui->FConfigCylindersCount->SetIntValue(6);
        }
        // Ctrl+F6 is a key of the main form, so the form must be the active window for the key to
        // open the dialog.
        form->activateWindow();
        WaitFor([&] { return QApplication::activeWindow() == form; }, 2s);
        WithDialog<TDlgBreaker>(
            [&] { QTest::keyClick(form, Qt::Key_F6, Qt::ControlModifier); },
            [&](TDlgBreaker* Dialog) {
                sevenAndEightHidden = WaitFor(
                    [&] { return Dialog->Indicator(7)->isHidden() && Dialog->Indicator(8)->isHidden(); }, 5s);
                sixShown = !Dialog->Indicator(6)->isHidden();
                // The mask OFF-LINE left is replaced by the controller's, polled while the dialog is open.
                if (!WaitFor([&] { return Dialog->Indicator(3)->Status() == 0; }, 10s)) {
                    failure = QStringLiteral("the polled breaker state never reached the indicator");
                    return;
                }
                // The first click's set is answered with 0x0A, and UpdateCyclicValues refreshes
                // the result label right away, so the label must read "0A".
                queue(TSimReply::Action(KSetBreaker, {0x0A}));
                QTest::mouseClick(Dialog->Indicator(3), Qt::LeftButton);
                Dialog->UpdateCyclicValues();
                resultAfterSix = Dialog->LblLastBreakerResult->text();
                // The second click toggles the mask the program holds: the controller's new one,
                // which every later poll of either state reports alike.
                if (!WaitFor(
                        [&] {
                            TVariable::TSectionLock lock;
                            return Dialog->Indicator(3)->Status() == 1 &&
                                   ui->FBreakerCylindersMask->IntValue() == 4;
                        },
                        10s)) {
                    failure = QStringLiteral("cylinder 3 was not shown broken");
                    return;
                }
                // After cylinder 3 shows broken, at least six more requests are let through, so
                // several polls of both states pass before the mask is checked again.
                const std::size_t settled = rig.sim.Requests().size();
                WaitFor([&] { return rig.sim.Requests().size() >= settled + 6; }, 10s);
                if (!WaitFor(
                        [&] {
                            TVariable::TSectionLock lock;
                            return ui->FBreakerCylindersMask->IntValue() == 4;
                        },
                        10s)) {
                    failure = QStringLiteral("the controller did not keep cylinder 3 broken");
                    return;
                }
                // The second set is answered with no data bytes, and the label then reads "00".
                queue(TSimReply::Action(KSetBreaker, {}));
                QTest::mouseClick(Dialog->Indicator(3), Qt::LeftButton);
                Dialog->UpdateCyclicValues();
                resultAfterFive = Dialog->LblLastBreakerResult->text();
                // The two clicks must have sent 0x04 and then 0x00.
                clicks = rig.Sent(KSetBreaker);

                // System state 5 is gas. The breaker group must become disabled, covered by a
                // label whose tooltip starts "Available with: ".
                rig.tarvo.SetSystemState(5);
                disabledOnGas = WaitFor([&] { return !Dialog->GrBBreaker->isEnabled(); }, 10s);
                if (auto* cover = Dialog->GrBBreaker->parentWidget()->findChild<QLabel*>(
                        QStringLiteral("GrBBreaker_DisabledHintLabel"))) {
                    gasHint = cover->toolTip();
                }
                // Requests are counted from here, so only a set caused by the forced click on gas
                // would show up; none may.
                const std::size_t before = rig.sim.Requests().size();
                Dialog->BreakerClick(3);
                forcedOnGas = rig.Sent(KSetBreaker, before);
            },
            failure);
        // Closing with Esc adds one 0x00 set after the two clicks, giving 04, 00, 00.
        afterEsc = rig.Sent(KSetBreaker);
        if (!failure.isEmpty()) {
            return;
        }

        // A slave whose OBD listens: the codes are the master's to read; the 00 at closing is refused.
        {
            TVariable::TSectionLock lock;
            // Slave master mode together with OBD listen mode. The dialog must open with auto-read
            // unticked and refuse ticking it with the listen-refusal box. Its troubles memo must
            // show a red notice that starts with six empty lines.
            ui->FConfigMasterModeType->SetIntValue(mmtSlave1);
            manager->FindModule<TModuleOBD>()->UIState()->FOBDConfig_1_EE_isSlaveListenMode->SetIntValue(1);
        }
        WithDialog<TDlgBreaker>(
            [&] { controller->Action("ActDlgBreaker")->Execute(); },
            [&](TDlgBreaker* Dialog) {
                autoReadUnticked = !Dialog->ChBAutoReadErrors->isChecked();
                QTest::mouseClick(Dialog->ChBAutoReadErrors, Qt::LeftButton);
                autoReadRefused =
                    WaitFor([&] { return answers.Saw(TDlgBreakerBase::SlaveListenRefusal()); }, 5s) &&
                    !Dialog->ChBAutoReadErrors->isChecked();
                Dialog->UpdateCyclicValues();
                memoNotice = Dialog->MemOBDTroubles->toPlainText();
                memoColor = Dialog->MemOBDTroubles->palette().color(QPalette::Text);
                // The 0x00 set sent when this dialog closes gets an error frame, so the program
                // must warn that the cylinders could not all be turned back on.
                queue(TSimReply::ErrorFrame(1, 1));
            },
            failure);
        refusalWarned = WaitFor(
            [&] {
                return answers.Saw(
                    QStringLiteral("Unable to turn all cylinders back on.\r\n\r\n"
                                   "Check the connection and open Cylinders breaker again."));
            },
            5s);
        {
            TVariable::TSectionLock lock;
            // With master mode disabled, the dialog must open with auto-read ticked.
            ui->FConfigMasterModeType->SetIntValue(mmtDisabled);
        }
        WithDialog<TDlgBreaker>(
            [&] { controller->Action("ActDlgBreaker")->Execute(); },
            [&](TDlgBreaker* Dialog) { autoReadTickedOnMaster = Dialog->ChBAutoReadErrors->isChecked(); },
            failure);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // NoteWhenRun sets checked once the after-connect check has run, which ConnectAndSettle
        // waits for.
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checked);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // The program's exit code must be 0.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(offlineMask, 4);
    EXPECT_TRUE(offlineSent.empty());
    EXPECT_TRUE(offlineBeeps.contains(QStringLiteral("StIBreakerMaskClick / offline")))
        << offlineBeeps.join(',').toStdString();
    EXPECT_TRUE(sevenAndEightHidden);
    EXPECT_TRUE(sixShown);
    // Cylinder 3 is bit 2, so the first click sends 0x04 and the second, which undoes it, sends
    // 0x00.
    EXPECT_EQ(clicks, (std::vector<std::uint8_t>{0x04, 0x00}));
    EXPECT_EQ(resultAfterSix, QStringLiteral("0A"));
    EXPECT_EQ(resultAfterFive, QStringLiteral("00"));
    EXPECT_TRUE(disabledOnGas);
    EXPECT_TRUE(gasHint.startsWith(QStringLiteral("Available with: "))) << gasHint.toStdString();
    EXPECT_TRUE(forcedOnGas.empty());
    // Esc: one 00 more than the two clicks.
    EXPECT_EQ(afterEsc, (std::vector<std::uint8_t>{0x04, 0x00, 0x00}));
    EXPECT_TRUE(autoReadUnticked);
    EXPECT_TRUE(autoReadRefused);
    EXPECT_TRUE(memoNotice.startsWith(QStringLiteral("\n\n\n\n\n\n"))) << memoNotice.toStdString();
    EXPECT_EQ(memoColor, QColor(Qt::red));
    EXPECT_TRUE(refusalWarned) << answers.Texts.join('|').toStdString();
    EXPECT_TRUE(autoReadTickedOnMaster);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // The hook captures the local list by reference, so it is cleared before that list goes out of
    // scope.
    TOrvexApplication::OnShowException = nullptr;
}

// The writes of the emulation module's manual mode so far.
int ManualModeWrites(const TSimRig& Rig) {
    // Counts over the whole request history, so callers compare counts taken at two moments
    // instead of resetting anything.
    int writes = 0;
    for (const TSimRequest& request : Rig.sim.Requests()) {
        const TSimBytes data = request.Data();
        writes += request.Code() == KEmulActionCode && !data.empty() && data[0] == KSetManual ? 1 : 0;
    }
    return writes;
}

TEST(BreakerDialogsE2E, InOutBreakerForcesAChannelAndReleasesItWhenClosed) {
    TOrvexApplication& app = TestApplication("WinBreakerDialogsE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimRig rig;
    // A plain startup is enough here, since this test records no beeps.
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool checked = false;
    TAnswers answers;
    QString failure;
    QString highCaption;
    QString lowCaption;
    int writesAfterHigh = -1;
    TSimBytes writtenHigh;
    std::pair<int, int> afterSecondHigh{-1, -1};
    std::pair<int, int> afterLowOverHigh{-1, -1};
    int writesBeforeClose = -1;
    int writesAfterClose = -1;
    TSimBytes writtenAtClose;

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        TUIStateEmul* ui = manager->FindModule<TModuleEmul>()->UIState();
        // Reads channel 1's act flag and its forced output level under one lock, as a pair.
        const auto channel1 = [&] {
            TVariable::TSectionLock lock;
            return std::pair<int, int>{ui->FEmulManualInOut1Act->IntValue(),
                                       ui->FEmulManualAtdOutput1->IntValue()};
        };
        if (!ConnectAndSettle(*startup, rig, checked)) {
            failure = QStringLiteral("not connected to the simulated controller");
            return;
        }
        WithDialog<TDlgEmulManual>([&] { controller->Action("ActDlgEmulManualMode")->Execute(); },
                                   [&](TDlgEmulManual* Dialog) {
                                       // The level captions are read first: high must read about 5
                                       // V and low about 0 V.
                                       highCaption = Dialog->StIOut1High->Caption();
                                       lowCaption = Dialog->StIOut1Low->Caption();
                                       // Channel 1's group must be enabled, since the rig is on
                                       // petrol.
                                       if (!WaitFor([&] { return Dialog->GrBOut1->isEnabled(); }, 10s)) {
                                           failure = QStringLiteral("channel 1 disabled on petrol");
                                           return;
                                       }
                                       QTest::mouseClick(Dialog->StIOut1High, Qt::LeftButton);
                                       if (!WaitFor([&] { return ManualModeWrites(rig) >= 1; }, 10s)) {
                                           failure = QStringLiteral("the forced level was never written");
                                           return;
                                       }
                                       // Nothing else changed: no second write follows.
                                       WaitFor([] { return false; }, 800ms);
                                       writesAfterHigh = ManualModeWrites(rig);
                                       // The module's manual mode as last written. Bit 0 of byte 0
                                       // is channel 1's act flag, and byte 1 is its output, 255
                                       // for high.
                                       writtenHigh = rig.emul.ManualMode();
                                       // A second click on high releases the channel, so act must
                                       // read 0.
                                       QTest::mouseClick(Dialog->StIOut1High, Qt::LeftButton);
                                       afterSecondHigh = channel1();
                                       // High followed by low keeps the channel forced (act 1) but
                                       // at output 0.
                                       QTest::mouseClick(Dialog->StIOut1High, Qt::LeftButton);
                                       QTest::mouseClick(Dialog->StIOut1Low, Qt::LeftButton);
                                       afterLowOverHigh = channel1();
                                       // Forcing high again and waiting until the module holds the
                                       // first high image makes the state before closing known.
                                       // The count is taken after a further 800 ms.
                                       QTest::mouseClick(Dialog->StIOut1High, Qt::LeftButton);
                                       WaitFor([&] { return rig.emul.ManualMode() == writtenHigh; }, 10s);
                                       WaitFor([] { return false; }, 800ms);
                                       writesBeforeClose = ManualModeWrites(rig);
                                   },
                                   failure);
        // WithDialog closed the dialog with Esc. Closing must add exactly one manual-mode write,
        // still just one after 800 ms, with every byte 0.
        if (!WaitFor([&] { return ManualModeWrites(rig) > writesBeforeClose; }, 10s)) {
            failure = QStringLiteral("closing wrote nothing");
            return;
        }
        WaitFor([] { return false; }, 800ms);
        writesAfterClose = ManualModeWrites(rig);
        writtenAtClose = rig.emul.ManualMode();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checked);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(highCaption, QStringLiteral("~5.0 [V]"));
    EXPECT_EQ(lowCaption, QStringLiteral("~0.0 [V]"));
    EXPECT_EQ(writesAfterHigh, 1);
    ASSERT_GE(writtenHigh.size(), 2u);
    EXPECT_EQ(writtenHigh[0] & 1, 1);  // EmulManualInOut1Act
    EXPECT_EQ(writtenHigh[1], 255);    // EmulManualAtdOutput1
    EXPECT_EQ(afterSecondHigh.first, 0);
    EXPECT_EQ(afterLowOverHigh, (std::pair<int, int>{1, 0}));
    EXPECT_EQ(writesAfterClose, writesBeforeClose + 1);
    EXPECT_EQ(writtenAtClose, TSimBytes(writtenAtClose.size(), 0));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

// The program's clock, held still by the test between its steps and moved by hand; it goes on
// from where it was held once thawed, so it never runs backwards.
struct THeldClock {
    // Milliseconds of the steady clock, which never goes back.
    static std::uint64_t Real() {
        return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
    }
    // While frozen, the program sees Held; otherwise it sees the real clock shifted by Offset.
    static std::uint64_t Now() {
        return Frozen ? Held.load() : std::uint64_t(std::int64_t(Real()) + Offset.load());
    }
    // Freezes at the current reading, so holding causes no jump, and installs Now as the program's
    // tick source.
    static void Hold() {
        Held = Now();
        Frozen = true;
        SetTickSource(&Now);
    }
    // Affects Now only while the clock is frozen.
    static void Advance(std::uint64_t Ms) { Held += Ms; }
    // Sets Offset so the thawed clock starts from the held value. For example, held 1000 with the
    // real clock at 800 gives Offset 200, and Now reads 1000 at the moment of thawing. Offset is
    // signed because real time may have passed further than the test advanced.
    static void Thaw() {
        Offset = std::int64_t(Held.load()) - std::int64_t(Real());
        Frozen = false;
    }
    // Atomics, because the program reads Now through its tick source while the test changes these
    // values.
    static inline std::atomic<bool> Frozen{false};
    static inline std::atomic<std::uint64_t> Held{0};
    static inline std::atomic<std::int64_t> Offset{0};
};

TEST(BreakerDialogsE2E, CleaningDrivesOneCylinderAtATimeAndPutsTheEmulatorsBack) {
    TOrvexApplication& app = TestApplication("WinBreakerDialogsE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimRig rig;
    // The rig starts on gas with a nonzero average injection time, so gas counts as injected, and
    // with 2.0 bar of pressure. The main-module simulator answers the valve and emulator writes.
    rig.tarvo.SetSystemState(5);  // on gas, injecting it
    rig.SetReadingByte(KAvgTgOffset, 0x10);
    rig.SetPsys(2.0);
    rig.tarvo.AnswerActions({KValve, KEmulators});
    auto* startup = new TBeepRecordingStartup;
    TFormMainOrvex* form = nullptr;
    bool checked = false;
    TAnswers answers;
    QString failure;
    using TSent = std::vector<std::pair<int, int>>;
    TSent firstCycle;
    std::uint32_t countAfterDelay = 0;
    TSent secondCycleEnd;
    QString statusInCylinder3;
    QString progressInCylinder3;
    QString progressInDelay;
    QString elapsed;
    TSent stopped;
    TSent onlyEight;
    TSent noneChecked;
    bool askedToClose = false;
    bool runningAfterNo = false;
    TSent stoppedOnPetrol;
    bool petrolWarned = false;
    bool petrolButtonUp = false;
    bool stoppedByLoss = false;
    bool beepedOnLoss = false;
    TSent onReturn;

    const auto scenario = [&] {
        // The clock is thawed before the form closes, whichever way the scenario ends, so the
        // program's timers move on again while it closes.
        auto close = qScopeGuard([&] {
            THeldClock::Thaw();
            KeepClosing(form);
        });
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        TUIStateTarvo* ui = manager->FindModule<TModuleTarvo>()->UIState();
        const auto set = [&](TVariable* Variable, int Value) {
            TVariable::TSectionLock lock;
            Variable->SetIntValue(Value);
        };
        const auto psys = [&] {
            TVariable::TSectionLock lock;
            return ui->FRealPsys->DoubleValue();
        };
        if (!ConnectAndSettle(*startup, rig, checked)) {
            failure = QStringLiteral("not connected to the simulated controller");
            return;
        }
        // A settings write waits for the clock: none may be pending while the test holds it.
        const auto setCylinders = [&](int Count) {
            set(ui->FConfigCylindersCount, Count);
            // Changing the count queues a settings write that waits for the clock. The helper
            // waits for the write to appear and then to finish, so it must run while the clock is
            // running.
            return WaitFor([&] { return manager->GetPendingSettingsWrite(); }, 2s) &&
                   WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 10s);
        };
        if (!setCylinders(4)) {
            failure = QStringLiteral("four cylinders were not written");
            return;
        }
        if (!WaitFor([&] { return std::abs(psys() - 2.0) < 1e-9; }, 10s)) {
            failure = QStringLiteral("the gas pressure never read 2.0 bar");
            return;
        }
        WithDialog<TDlgGasInjClean>(
            [&] { controller->Action("ActDlgCleanGasInj")->Execute(); },
            [&](TDlgGasInjClean* Dialog) {
                const auto fail = [&](const QString& What) { failure = What; };
                // Cylinder 2 is unchecked, so a cycle on four cylinders drives 1, 3 and 4 for 500
                // ms each, then waits 1000 ms. One cycle is therefore 3 x 500 + 1000 = 2500 ms.
                Dialog->ChBCleaningCylinder[1]->setChecked(false);
                set(ui->FLocalCleaningGasInjCylTime, 500);
                set(ui->FLocalCleaningGasInjCycleDelay, 1000);
                // The masks sent from index From on, once they are Count long.
                const auto sentFrom = [&](std::size_t From, std::size_t Count) {
                    // Waits up to 10 s for at least Count writes since From and returns what is
                    // there. On timeout the shorter list is returned, and the comparison below
                    // fails.
                    TSent sent;
                    WaitFor([&] { return (sent = rig.ValveAndMasks(From)).size() >= Count; }, 10s);
                    return sent;
                };
                // Sets the pressure and waits until the program reads the same value back.
                const auto waitPsys = [&](double Bar) {
                    rig.SetPsys(Bar);
                    return WaitFor([&] { return std::abs(psys() - Bar) < 1e-9; }, 10s);
                };
                // From here on, time moves only by Advance, so each step below lands at a known
                // point of the cycle.
                THeldClock::Hold();
                const std::uint64_t start = THeldClock::Now();
                std::size_t from = rig.sim.Requests().size();
                QTest::mouseClick(Dialog->SpBStartStopCleaning, Qt::LeftButton);
                // All off, then cylinder 1 at once.
                sentFrom(from, 2);
                THeldClock::Advance(500);  // cylinder 3
                sentFrom(from, 3);
                // 200 ms into cylinder 3, 300 of its 500 ms are left. 700 ms of the 2500 ms cycle
                // have passed, and 700 / 2500 = 28 %.
                THeldClock::Advance(200);
                Dialog->UpdateCyclicValues();
                statusInCylinder3 = Dialog->LblStatus->text();
                progressInCylinder3 = Dialog->LblProgress->text();
                THeldClock::Advance(300);  // cylinder 4
                sentFrom(from, 4);
                // The pressure is lowered before the delay starts. 1.5 is below the start's 2.0
                // less 0.4, so the delay must close the valve.
                if (!waitPsys(1.5)) {
                    return fail(QStringLiteral("the pressure did not drop to 1.5 bar"));
                }
                THeldClock::Advance(500);  // the delay: all off, the valve by the pressure
                firstCycle = sentFrom(from, 6);
                // 400 ms into the delay, the cycle is at 1500 + 400 = 1900 of 2500 ms, shown as 76
                // %.
                THeldClock::Advance(400);
                Dialog->UpdateCyclicValues();
                progressInDelay = Dialog->LblProgress->text();
                // The count is read during the delay and read again once cylinder 1 runs again;
                // one finished cycle is expected.
                countAfterDelay = Dialog->CycleCount();
                THeldClock::Advance(600);  // cylinder 1 again
                firstCycle = sentFrom(from, 7);
                countAfterDelay = Dialog->CycleCount();

                // 1.7 bar is within 0.4 of the start's 2.0, so the next delay must open the valve.
                if (!waitPsys(1.7)) {
                    return fail(QStringLiteral("the pressure did not rise to 1.7 bar"));
                }
                from = rig.sim.Requests().size();
                THeldClock::Advance(500);
                sentFrom(from, 1);
                THeldClock::Advance(500);
                sentFrom(from, 2);
                THeldClock::Advance(500);
                secondCycleEnd = sentFrom(from, 4);

                from = rig.sim.Requests().size();
                // Jumping to 125000 ms after the start must show 02:05, since 125 s is 2 min 5 s.
                // The jump also ends the delay at once.
                THeldClock::Held = start + 125000;
                Dialog->UpdateCyclicValues();
                elapsed = Dialog->LblElapsedTimeCaption->text();
                // The jump ended the delay: cylinder 1 again, before the stop.
                sentFrom(from, 1);

                from = rig.sim.Requests().size();
                // A Stop on gas must turn every emulator on (0xFF), close the valve, and stop the
                // timer.
                QTest::mouseClick(Dialog->SpBStartStopCleaning, Qt::LeftButton);
                stopped = sentFrom(from, 2);
                if (!WaitFor([&] { return !Dialog->TimerActive(); }, 5s)) {
                    return fail(QStringLiteral("the timer ran on after Stop"));
                }

                // Cylinder 8 alone on an eight-cylinder car; then nothing checked.
                THeldClock::Thaw();
                if (!setCylinders(8)) {
                    return fail(QStringLiteral("eight cylinders were not written"));
                }
                THeldClock::Hold();
                // Only the eighth box stays checked.
                for (int n = 0; n < 8; ++n) {
                    Dialog->ChBCleaningCylinder[n]->setChecked(n == 7);
                }
                from = rig.sim.Requests().size();
                QTest::mouseClick(Dialog->SpBStartStopCleaning, Qt::LeftButton);
                sentFrom(from, 2);
                THeldClock::Advance(500);
                onlyEight = sentFrom(from, 4);
                // All boxes are cleared during the run. The snapshot is taken after 1000 ms, and
                // the following 1000 ms must bring only the valve opened and the emulators off.
                for (QCheckBox* box : Dialog->ChBCleaningCylinder) {
                    box->setChecked(false);
                }
                THeldClock::Advance(1000);
                from = rig.sim.Requests().size();
                THeldClock::Advance(1000);
                noneChecked = sentFrom(from, 2);

                // Closing while it runs asks; No keeps it running.
                answers.NoToClose = true;
                // With NoToClose set, the close question is answered No. It must have been asked
                // during close, and the dialog must still be up with its timer running.
                Dialog->close();
                askedToClose = answers.Saw(QStringLiteral("Cleaning gas injectors procedure is active"));
                runningAfterNo = Dialog->isVisible() && Dialog->TimerActive();
                answers.NoToClose = false;

                // The right to act goes (the controller locks) and comes back.
                startup->Beeper->Beeps.clear();
                // Bit 0 of the lock flags locks the controller. Another 1000 ms lets the cleaning
                // timer see the lock, stop and beep.
                rig.SetReadingByte(KLockFlagsOffset, 1);
                THeldClock::Advance(1000);
                stoppedByLoss = WaitFor([&] { return !Dialog->TimerActive(); }, 10s);
                beepedOnLoss =
                    startup->Beeper->Beeps.contains(QStringLiteral("TimerCleaningGasInjectorsTimer"));
                from = rig.sim.Requests().size();
                // After unlocking, the emulators must go back to all on and the valve closed.
                // UpdateCyclicValues runs inside the wait, and 300 ms more shows that nothing else
                // follows.
                rig.SetReadingByte(KLockFlagsOffset, 0);
                WaitFor(
                    [&] {
                        Dialog->UpdateCyclicValues();
                        return rig.ValveAndMasks(from).size() >= 2;
                    },
                    10s);
                WaitFor([] { return false; }, 300ms);
                Dialog->UpdateCyclicValues();
                onReturn = rig.ValveAndMasks(from);

                // Started on gas, stopped on petrol: the stop is never refused, and the valve opens.
                QTest::mouseClick(Dialog->SpBStartStopCleaning, Qt::LeftButton);
                if (!WaitFor([&] { return Dialog->TimerActive(); }, 5s)) {
                    return fail(QStringLiteral("no second start on gas"));
                }
                // After a new start on gas, the program must read petrol (state 3) before Stop is
                // clicked. The stop then happens on petrol and must open the valve.
                rig.tarvo.SetSystemState(3);
                WaitFor(
                    [&] {
                        TVariable::TSectionLock lock;
                        return ui->FRealSystemState->IntValue() == 3;
                    },
                    10s);
                from = rig.sim.Requests().size();
                QTest::mouseClick(Dialog->SpBStartStopCleaning, Qt::LeftButton);
                stoppedOnPetrol = sentFrom(from, 2);
                // On petrol the start is refused.
                QTest::mouseClick(Dialog->SpBStartStopCleaning, Qt::LeftButton);
                // A start on petrol is refused with a message box, and the button must not stay
                // down.
                petrolWarned = WaitFor(
                    [&] { return answers.Saw(QStringLiteral("This mechanism requires working on gas")); },
                    5s);
                petrolButtonUp = !Dialog->SpBStartStopCleaning->isChecked();
            },
            failure);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checked);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    // The held clock stays the tick source until the program has ended. It is removed then, so
    // later tests use the real clock.
    SetTickSource(nullptr);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Cylinders 1, 3 and 4 of 4; then the delay: the valve closed (1.5 < 2.0 - 0.4) and all off.
    EXPECT_EQ(firstCycle, (TSent{{KEmulators, 0x00},
                                 {KEmulators, 0x01},
                                 {KEmulators, 0x04},
                                 {KEmulators, 0x08},
                                 {KValve, 0x01},
                                 {KEmulators, 0x00},
                                 {KEmulators, 0x01}}));
    EXPECT_EQ(countAfterDelay, 1u);
    EXPECT_EQ(statusInCylinder3, QStringLiteral("Status: Current cylinder: 3   0.3 sec"));
    EXPECT_EQ(progressInCylinder3, QStringLiteral("(28 %)"));
    EXPECT_EQ(progressInDelay, QStringLiteral("(76 %)"));
    // 1.7 is within 0.4 of the start: the valve opens.
    EXPECT_EQ(secondCycleEnd,
              (TSent{{KEmulators, 0x04}, {KEmulators, 0x08}, {KValve, 0x00}, {KEmulators, 0x00}}));
    EXPECT_EQ(elapsed, QStringLiteral("Elapsed time: 02:05"));
    // On gas: every emulator on, the valve closed.
    EXPECT_EQ(stopped, (TSent{{KEmulators, 0xFF}, {KValve, 0x01}}));
    // A fresh start takes 1.7 bar as its start pressure: the valve stays open.
    EXPECT_EQ(onlyEight, (TSent{{KEmulators, 0x00}, {KEmulators, 0x80}, {KValve, 0x00}, {KEmulators, 0x00}}));
    // With no box checked, the cycle must send only the valve opened and all emulators off.
    EXPECT_EQ(noneChecked, (TSent{{KValve, 0x00}, {KEmulators, 0x00}}));
    EXPECT_TRUE(askedToClose) << answers.Texts.join('|').toStdString();
    EXPECT_TRUE(runningAfterNo);
    EXPECT_TRUE(stoppedByLoss);
    EXPECT_TRUE(beepedOnLoss);
    // Once the lock is lifted, the writes match a stop on gas: every emulator on, the valve
    // closed.
    EXPECT_EQ(onReturn, (TSent{{KEmulators, 0xFF}, {KValve, 0x01}}));
    EXPECT_EQ(stoppedOnPetrol, (TSent{{KEmulators, 0xFF}, {KValve, 0x00}}));
    EXPECT_TRUE(petrolWarned);
    EXPECT_TRUE(petrolButtonUp);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
