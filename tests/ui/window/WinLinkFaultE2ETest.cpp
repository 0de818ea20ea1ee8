// labels: e2e
// The whole program, offscreen, against the simulated controller when the link falters while it
// polls: the port vanishes and comes back under the same name, the controller falls silent, junk
// comes before every answer, every CRC is wrong, answers come in slow pieces, an answer stalls
// mid-frame. During each fault the technician changes "Switch-over RPM" on the switching page
// through its value menu. Afterwards the controller holds the new value, or the program is OFF-LINE
// with the value still on the page and the technician was told it was not written (and connecting
// again first offers to save the settings). A controller of another identity that comes back under
// the port's name gets none of the changes, and the technician is told. A change the controller
// refuses is offered for saving when the window is closed, and the technician is told that it was
// not written when the communication-errors question that follows ends OFF-LINE.

#include "AdvGlowButton.h"
#include "App.Preferences.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"
#include "Win.PageConfigSwitching.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using TMs = std::chrono::milliseconds;

const QString KConfig = QStringLiteral("TarvoConfig");
// "Switch-over RPM" in the configuration payload: a 16-bit word, high byte first.
constexpr std::size_t KRpmOffset = 15;
constexpr int KPayloadSize = 146;  // the configuration payload of module version 7

// What the technician is told of changes that were not written.
const QString KKeptOffLine = QStringLiteral(
    "Changes made on the pages were not written to the device. They are kept for OFF-LINE work.");
const QString KOtherDevice = QStringLiteral(
    "Another device answered after the connection was lost. Changes made on the pages were not "
    "written to it.");
const QString KNotWritten = QStringLiteral("not written");
const QString KSaveQuestion = QStringLiteral("Do you want to save settings to file?");
const QString KChangesNotWritten =
    QStringLiteral("Changes made on the pages were not written to the device.");
// Asked before closing with changes no controller has taken.
const QString KNotWrittenSave = KChangesNotWritten + QStringLiteral("\r\n\r\n") + KSaveQuestion;

enum TOutcome {
    oWritten,      // the controller holds the new value, the program stays connected
    oOffLine,      // OFF-LINE with the value on the page, the technician told
    oEither,       // one of those two: how far the program gets before it gives up is timing
    oOtherDevice,  // another controller came back: nothing written to it, the technician told
};

using TSimAction = std::function<void(TSimulatedController&)>;

struct TFault {
    const char* Name;
    TOutcome Expected;
    TMs ChangeAt;  // after the fault began
    bool Noticed;  // and not before the program has noticed it (dropped the connection)
    // How long the fault lasts at most: told the program is OFF-LINE, the technician mends the
    // link at once (the program no longer touches the port then).
    TMs Lasts;
    TSimAction Begin;
    TSimAction End;
};

void Unplug(TSimulatedController& Sim) {
    Sim.Unplug();
}
void Plug(TSimulatedController& Sim) {
    Sim.Plug();
}
void Mend(TSimulatedController& Sim) {
    Sim.SetReplyFault({});
}
// Every reply shaped by Fault.
TSimAction Shape(std::function<void(TSimReply&)> Fault) {
    return [Fault](TSimulatedController& Sim) {
        Sim.SetReplyFault([Fault](const TSimRequest&, TSimReply& Reply) { Fault(Reply); });
    };
}
// Only the next reply, split after its fourth byte by a long pause.
void StallOnce(TSimulatedController& Sim) {
    auto first = std::make_shared<std::atomic<bool>>(true);
    Sim.SetReplyFault([first](const TSimRequest&, TSimReply& Reply) {
        if (first->exchange(false)) {
            Reply.WithSplit(4, 2500ms);
        }
    });
}

// The controller's configuration with the given switch-over RPM.
TSimBytes Payload(int Rpm) {
    TSimBytes bytes(KPayloadSize, 0);
    bytes[KRpmOffset] = static_cast<std::uint8_t>(Rpm >> 8);
    bytes[KRpmOffset + 1] = static_cast<std::uint8_t>(Rpm & 0xFF);
    return bytes;
}

int RpmIn(const TSimBytes& Payload) {
    return Payload.size() > KRpmOffset + 1 ? Payload[KRpmOffset] << 8 | Payload[KRpmOffset + 1] : -1;
}

// The value menu's item with that caption, as the technician picks it.
QAction* MenuItem(TAdvGlowButton* Button, const QString& Caption) {
    QMenu* menu = OpenedMenu(Button);
    for (QAction* item : menu ? menu->findChildren<QAction*>() : QList<QAction*>()) {
        if (!item->menu() && item->text() == Caption) {
            return item;
        }
    }
    return nullptr;
}

// The switch-over RPM menu of the switching page, shown through its ribbon action.
TAdvGlowButton* RpmControl() {
    if (!ShownView<TPageConfigSwitching>()) {
        OrvexControllerVcl->Action("ActConfigSwitching")->trigger();
    }
    TPageConfigSwitching* page = ShownView<TPageConfigSwitching>();
    return page ? page->PnlPage()->findChild<TAdvGlowButton*>(QStringLiteral("GwBConfSwitchingRpm"))
                : nullptr;
}

struct TRow {
    const TFault* Fault = nullptr;
    int Target = 0;  // the value chosen on the page
    QString ShownAtOnce;
    QString Shown;  // once the fault is over
    int Holds = 0;  // the controller's value then
    int WritesAfterChange = 0;
    bool Written = false;
    bool OffLine = false;
    QStringList Told;  // what the technician was told of changes not written
    bool SaveAsked = false;
    QString Failure;
};

TEST(LinkFaultE2E, AChangeDuringAFaultIsWrittenOnceTheLinkIsBackOrKeptOffLineAndTold) {
    TSimIdentity another;
    another.Record.SerialNumber = 54321;
    const std::vector<TFault> faults = {
        {"the port gone 1 s, back under its name", oWritten, 300ms, true, 1s, Unplug, Plug},
        {"the port gone 3 s, changed 0.8 s in", oEither, 800ms, true, 3s, Unplug, Plug},
        {"the port gone 3 s, changed 2.5 s in", oEither, 2500ms, true, 3s, Unplug, Plug},
        // The change is queued before the program notices the silence.
        {"no answers for 8 s", oEither, 0ms, false, 8s, Shape([](TSimReply& R) { R = TSimReply::Silence(); }),
         Mend},
        {"junk bytes before every answer", oOffLine, 1s, true, 20s, Shape([](TSimReply& R) {
             R.WithForeign({0x13, 0x00, 0x5A, 0x13, 0x00, 0x5A});
         }),
         Mend},
        {"every CRC wrong", oOffLine, 1s, true, 20s, Shape([](TSimReply& R) { R.WithCorruptCrc(); }), Mend},
        {"answers in slow pieces", oEither, 1s, false, 3s,
         Shape([](TSimReply& R) { R.WithPieces(8, 300ms); }), Mend},
        {"an answer stalled mid-frame", oWritten, 200ms, true, 2500ms, StallOnce, Mend},
        {"the port gone 20 s", oOffLine, 1s, true, 20s, Unplug, Plug},
        {"the port gone 1 s, another controller back under its name", oOtherDevice, 300ms, true, 1s, Unplug,
         [another](TSimulatedController& Sim) {
             Sim.SetIdentity(another);
             Sim.Plug();
         }},
    };

    TOrvexApplication& app = TestApplication("WinLinkFaultE2ETest");
    TSimControllerRig bench;
    int value = 500;  // each row chooses the next value of the menu
    bench.tarvo.SetBytes(KConfig, Payload(value));
    const QString port = bench.sim.LinkPath();
    QStringList texts;
    QObject answers;
    // Repairs offered after connecting are accepted; the technician connects again by the port
    // menu rather than by Retry, and saves no settings file.
    AnswerPlatformDialogs(&answers, texts, [](const QString& Text) {
        return Text.contains(KSaveQuestion)                  ? QStringLiteral("No")
               : Text.contains(QLatin1String("Press Retry")) ? QStringLiteral("Cancel")
                                                             : QString();
    });
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    std::vector<TRow> rows;
    QString failure;
    TOrvexManager* manager = nullptr;
    int connects = 0;  // connect requests the controller had when the checks after connecting last ended

    // Connected, nothing left to write, and the checks after the last connect (if one was tried
    // since they last ran) have ended.
    const auto settledNow = [&] {
        return manager->IsApplicationConnected() && !manager->GetPendingSettingsWrite() && NoDialogOpen() &&
               (checksDone || bench.Requests(1) == connects);
    };
    const auto settled = [&] {
        if (!WaitFor(settledNow, 60s)) {
            return false;
        }
        checksDone = false;
        connects = bench.Requests(1);
        return true;
    };
    const auto run = [&](const TFault& Fault, TRow& Row) {
        TAdvGlowButton* control = RpmControl();
        Row.Target = value += 50;
        QAction* item = control ? MenuItem(control, QString::number(Row.Target)) : nullptr;
        if (!item) {
            Row.Failure = QStringLiteral("no menu item %1").arg(Row.Target);
            return;
        }
        const qsizetype told = texts.size();
        const int writes = bench.tarvo.Writes(KConfig);
        QElapsedTimer since;
        since.start();
        Fault.Begin(bench.sim);
        WaitFor(
            [&] {
                return since.elapsed() >= Fault.ChangeAt.count() &&
                       (!Fault.Noticed || !manager->IsApplicationModeActive());
            },
            30s);
        item->trigger();
        Binder->ProcessBindingEvents(QString());
        Row.ShownAtOnce = control->Caption();
        WaitFor([&] { return since.elapsed() >= Fault.Lasts.count() || manager->IsOffLineModeActive(); },
                60s);
        Fault.End(bench.sim);
        WaitFor(
            [&] {
                Row.Holds = RpmIn(bench.tarvo.Bytes(KConfig));
                Row.OffLine = manager->IsOffLineModeActive() && NoDialogOpen();
                Row.Written = Row.Holds == Row.Target && settledNow();
                Row.Told = texts.mid(told).filter(KNotWritten);
                return Row.Written || (Row.OffLine && !Row.Told.isEmpty()) ||
                       (Fault.Expected == oOtherDevice && !Row.Told.isEmpty() && settledNow());
            },
            30s);
        Binder->ProcessBindingEvents(QString());
        Row.Shown = control->Caption();
        Row.WritesAfterChange = bench.tarvo.Writes(KConfig) - writes;
        if (Row.OffLine) {
            // The technician connects again once the controller answers as it should (a slow answer
            // under way has gone out): the settings held OFF-LINE are offered for saving first.
            WaitFor([&] { return !bench.sim.Answering(); }, 30s);
            const qsizetype before = texts.size();
            ConnectToPort(*startup, port);
            Row.SaveAsked = !texts.mid(before).filter(KSaveQuestion).isEmpty();
        }
        if (!settled()) {
            Row.Failure = QStringLiteral("not connected again: ") + DescribeWindows() +
                          QStringLiteral("; told: ") + texts.mid(told).join(QStringLiteral("\n---\n"));
        }
    };
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        manager = startup->Manager();
        Config->Preferences()->StoreAskIfSaveSettings(true);
        Config->Preferences()->StoreAskIfSaveRecorder(false);
        ConnectToPort(*startup, port);
        if (!settled()) {
            failure = QStringLiteral("not connected to the simulated controller");
            return;
        }
        for (const TFault& fault : faults) {
            TRow& row = rows.emplace_back();
            row.Fault = &fault;
            run(fault, row);
            if (!row.Failure.isEmpty()) {
                return;
            }
        }
    };
    RunProgramOffLine(app, startup, form, checksDone, scenario);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(rows.size(), faults.size());
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Fault->Name);
        EXPECT_TRUE(row.Failure.isEmpty()) << row.Failure.toStdString();
        const QString target = QString::number(row.Target);
        const std::string told = row.Told.join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_EQ(row.ShownAtOnce, target);
        const TOutcome outcome =
            row.Fault->Expected == oEither ? (row.OffLine ? oOffLine : oWritten) : row.Fault->Expected;
        switch (outcome) {
            case oWritten:
                EXPECT_TRUE(row.Written) << "the controller holds " << row.Holds;
                EXPECT_EQ(row.Shown, target) << "the page took the change back";
                EXPECT_TRUE(row.Told.isEmpty()) << told;
                break;
            case oOffLine:
                EXPECT_TRUE(row.OffLine);
                EXPECT_EQ(row.Shown, target) << "the page took the change back";
                EXPECT_NE(row.Holds, row.Target);
                EXPECT_EQ(row.Told.size(), 1) << told;
                EXPECT_TRUE(!row.Told.isEmpty() && row.Told[0].contains(KKeptOffLine)) << told;
                EXPECT_TRUE(row.SaveAsked) << "connecting again did not offer to save the settings";
                break;
            case oOtherDevice:
                EXPECT_FALSE(row.OffLine);
                EXPECT_EQ(row.WritesAfterChange, 0) << "the change was written to another controller";
                EXPECT_EQ(row.Shown, QString::number(row.Holds))
                    << "the page does not show the controller's value";
                EXPECT_EQ(row.Told, QStringList{KOtherDevice});
                break;
            case oEither:
                break;
        }
    }
}

// Connects to the simulated controller and, once the checks after connecting have ended, the
// switch-over RPM menu's item for Rpm; nullptr, and Failure set, when either is missing.
QAction* ConnectedRpmItem(TStartup& Startup, TSimControllerRig& Bench, const bool& ChecksDone, int Rpm,
                          QString& Failure) {
    ConnectToPort(Startup, Bench.sim.PortPath());
    TAdvGlowButton* control = nullptr;
    if (WaitFor([&] { return ChecksDone && NoDialogOpen(); }, 60s)) {
        control = RpmControl();
    }
    QAction* item = control ? MenuItem(control, QString::number(Rpm)) : nullptr;
    if (!item) {
        Failure = QStringLiteral("not connected, or no menu item %1: ").arg(Rpm) + DescribeWindows();
    }
    return item;
}

// The controller refuses the technician's change with an error frame, and the window is closed
// just under half a second after the change, while its write is due: the window waits for the
// write, then says that the change was not written and offers to save the settings (whatever the
// preference says); the file saved holds the change, which the controller never got.
TEST(LinkFaultE2E, ClosingAfterARefusedChangeOffersToSaveIt) {
    TOrvexApplication& app = TestApplication("WinLinkFaultE2ETest");
    TSimControllerRig bench;
    bench.tarvo.SetBytes(KConfig, Payload(1200));
    const std::uint8_t writeCode = SimTarvoSection(KConfig).WriteCode;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kept.sdc"));
    QStringList texts;
    QObject answers;
    AnswerPlatformDialogs(&answers, texts);  // Yes: save the settings
    ChooseFileInDialogs(&answers, path);
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    QString failure;
    qsizetype told = 0;
    std::int64_t saved = -1;
    const auto scenario = [&] {
        QAction* item = ConnectedRpmItem(*startup, bench, checksDone, 2000, failure);
        if (!item) {
            KeepClosing(form);
            return;
        }
        Config->Preferences()->StoreAskIfSaveSettings(false);
        Config->Preferences()->StoreAskIfSaveRecorder(false);
        Config->Preferences()->StoreConfirmApplicationClose(false);
        bench.sim.Queue(writeCode, TSimReply::ErrorFrame(0x01, 0x02));
        told = texts.size();
        item->trigger();
        QTimer::singleShot(450ms, form, [&] { form->close(); });
        if (!WaitFor([&] { return !form->isVisible(); }, 30s)) {
            failure = QStringLiteral("the window did not close: ") + DescribeWindows();
            KeepClosing(form);
            return;
        }
        // Read while the program's scrambler is still installed.
        saved = TCryptableIniFile(path, true).ReadInteger(KConfig, QStringLiteral("ConfigSwitchingRpm"), -1);
    };
    RunProgramOffLine(app, startup, form, checksDone, scenario);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // First of all, and only once (the save's own checks of the settings may follow).
    const QStringList asked = texts.mid(told);
    EXPECT_EQ(asked.value(0), KNotWrittenSave) << asked.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_EQ(asked.filter(KNotWritten).size(), 1);
    EXPECT_EQ(bench.Requests(writeCode), 1);
    EXPECT_EQ(RpmIn(bench.tarvo.Bytes(KConfig)), 1200);
    EXPECT_EQ(saved, 2000);
}

// The controller refuses the change with status 00; the communication-errors question follows and
// each of its answers ends OFF-LINE (to the firmware update, to a reconnection that finds no port,
// or at once), which clears the values read from the controller as the question says: the
// technician is told, once, that the change was not written, and nothing reaches the controller.
class RefusedWriteE2E : public testing::TestWithParam<const char*> {};

TEST_P(RefusedWriteE2E, EndingOffLineSaysTheChangeWasNotWritten) {
    TOrvexApplication& app = TestApplication("WinLinkFaultE2ETest");
    TSimControllerRig bench;
    bench.tarvo.SetBytes(KConfig, Payload(41651));
    const std::uint8_t writeCode = SimTarvoSection(KConfig).WriteCode;
    const QString answer = QString::fromLatin1(GetParam());
    QStringList texts;
    QObject answers;
    AnswerPlatformDialogs(&answers, texts, [&](const QString& Text) {
        return Text.contains(QLatin1String("Communication error(s)")) ? answer
               : Text.contains(QLatin1String("Press Retry"))          ? QStringLiteral("Cancel")
               : Text.contains(KSaveQuestion)                         ? QStringLiteral("No")
                                                                      : QString();
    });
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    QString failure;
    qsizetype told = 0;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexManager* manager = startup->Manager();
        QAction* item = ConnectedRpmItem(*startup, bench, checksDone, 2000, failure);
        if (!item) {
            return;
        }
        bench.sim.Queue(writeCode, TSimReply::Status(0x00));
        told = texts.size();
        item->trigger();
        if (!WaitFor(
                [&] {
                    return manager->IsOffLineModeActive() && NoDialogOpen() &&
                           !texts.mid(told).filter(KNotWritten).isEmpty();
                },
                60s)) {
            failure = QStringLiteral("not OFF-LINE with the technician told: ") + DescribeWindows();
        }
        // A later tick tells nothing more.
        QElapsedTimer since;
        since.start();
        WaitFor([&] { return since.elapsed() > 500; }, 5s);
    };
    RunProgramOffLine(app, startup, form, checksDone, scenario);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QStringList notWritten = texts.mid(told).filter(KNotWritten);
    ASSERT_EQ(notWritten.size(), 1) << texts.mid(told).join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(notWritten[0].contains(KChangesNotWritten)) << notWritten[0].toStdString();
    EXPECT_EQ(bench.Requests(writeCode), 1);
    EXPECT_EQ(RpmIn(bench.tarvo.Bytes(KConfig)), 41651);
}

INSTANTIATE_TEST_SUITE_P(Answered, RefusedWriteE2E, testing::Values("Yes", "No", "Cancel"),
                         [](const testing::TestParamInfo<const char*>& Info) {
                             return std::string(Info.param);
                         });

}  // namespace
