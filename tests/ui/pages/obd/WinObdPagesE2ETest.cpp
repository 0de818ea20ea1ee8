// labels: e2e
// The whole program offscreen, connected to a simulated controller whose OBD module is version 7
// with a link up to an ISO 9141 car: "Read" sends the read of all codes (action 10); once the
// controller reports P0301, P0420 and a freeze frame, both memos show the codes with the
// descriptions of the loaded code list and the statuses read "OK"; re-entering the page shows
// "-----" again; a language change rebuilds both texts without an action frame; "Clear" asks and
// sends action 6. On the live-data page, unchecking the speed's "Read from OBD" sends exactly one
// allow write (code 168) with the speed's bit cleared, a refused one puts the flag back, and OSA
// adaptation disables the boxes it needs. "Connect only to this OBD controller" of the second controller
// chooses its address and sends the disconnect (action 5) and, once the link is down, the connect (action 4).

#include "App.Preferences.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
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

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr int KProtocolOffset = 63;  // OBDactualProtocol in the live readings
const QString KNoValue = QStringLiteral("-----");
const QString KRequired = QStringLiteral("This OBD parameter is required for some of the Gas ECU mechanisms");

// Returns the position of the first Action at or after From, or std::string::npos if there is
// none. From is clamped to the size, so a start past the end gives an empty search instead of an
// invalid iterator. Example: for actions {10, 6, 5}, looking for 5 from 1 gives 2, and looking
// from 7 searches from 3 and gives npos.
std::size_t IndexOf(const std::vector<std::uint8_t>& Actions, std::uint8_t Action, std::size_t From = 0) {
    const auto it = std::find(Actions.begin() + static_cast<std::ptrdiff_t>(std::min(From, Actions.size())),
                              Actions.end(), Action);
    return it == Actions.end() ? std::string::npos : static_cast<std::size_t>(it - Actions.begin());
}

// Collects the data of every request with this code that the simulated controller received, in the
// order they were sent. Callers take the count before an action and compare it afterwards, so only
// the new writes are judged.
std::vector<TSimBytes> Writes(const TSimulatedController& Sim, std::uint8_t Code) {
    std::vector<TSimBytes> writes;
    for (const TSimRequest& request : Sim.Requests()) {
        if (request.Code() == Code) {
            writes.push_back(request.Data());
        }
    }
    return writes;
}

TEST(ObdPagesE2E, TroubleCodesLiveDataAndTheChosenController) {
    // The scenario runs inside the program's event loop and only stores results in the locals
    // below. Every expectation is checked after RunProgram returns.
    TOrvexApplication& app = TestApplication("WinObdPagesE2ETest");
    QStringList shown;
    // Gathers every exception text the program would show, because the test expects none. The hook
    // captures a local by reference, so it is reset before the test returns.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    QTemporaryDir codes;
    ASSERT_TRUE(codes.isValid());
    {
        // One code per line, the code first and then its description, with CRLF endings; the memos
        // later show each entry as "P0301 (Cylinder 1 misfire)".
        QByteArray list = "P0301 Cylinder 1 misfire\r\nP0420 Catalyst efficiency below threshold\r\n";
        // The list is encrypted in place before writing, so the loader reads it the way it reads a
        // shipped code list.
        TCommon::CryptStream(list, 0x5E);
        // The QFile closes when this block ends, so the file is complete on disk before
        // LoadOBDErrorCodes reads the directory.
        QFile file(codes.path() + QStringLiteral("/OBD-Codes-en.lng"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(list);
    }

    TSimulatedController sim;
    TSimIdentity identity;
    identity.Record.AppExt2ModuleVersion = 7;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    // The OBD simulator gets version 7, the same as AppExt2ModuleVersion above, so the module
    // version the program reads matches the simulated behaviour.
    TSimObd obd(sim, 7);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    // Connected to an ISO 9141 car that supports and allows every PID; two engine controllers,
    // 10h (the connected one) and 18h.
    obd.SetReading(SimObdReadings::ActionMain, 4);
    // Protocol reading 1 agrees with the ISO 9141 setting in config[0].
    obd.SetReading(KProtocolOffset, 1);
    obd.SetSection(163, TSimBytes(16, 0xFF));
    // The allow write expected at the end is these 16 bytes of 0xFF with only the speed's bit
    // cleared, so every allow flag starts set.
    sim.SetSection(167, TSimBytes(16, 0xFF));
    // Sized by ConfigLength for the same version 7, so the configuration section has the length
    // that module version expects.
    TSimBytes config(static_cast<std::size_t>(TSimObd::ConfigLength(7)), 0);
    config[0] = 1;  // the protocol setting: ISO 9141
    sim.SetSection(165, config);
    TSimBytes carInfo(38, 0);
    carInfo[0] = 2;     // controllers
    carInfo[1] = 0x10;  // the connected one's address
    carInfo[7] = 0x0E;  // controller 1's PIDs 01..20
    carInfo[11] = 0x0E;
    carInfo[19] = 0x10;  // addresses of the detected ones
    carInfo[20] = 0x18;
    obd.SetActionSection(16, carInfo);

    auto* startup = new TRecordingStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    // Task dialogs and anything else modal the connection brings are answered.
    QTimer answer;
    AnswerModalDialogs(answer);

    // Each result starts at the value its expectation rejects: false where true is expected, true
    // where false is expected, Checked where Unchecked is expected, and -1 for the address. A
    // scenario that stops early therefore fails every check it never reached.
    bool readSent = false;
    bool pageShown = false;
    QString troubles, freeze;
    QStringList statusesAfterRead, statusesAfterReentry;
    bool rebuilt = false;
    bool noActionForLanguage = false;
    bool clearAsked = false;
    bool clearSent = false;
    std::vector<TSimBytes> allowWrites;
    bool secondAllowWrite = true;
    bool refusedWriteSent = false;
    bool flagAfterRefusal = true;
    Qt::CheckState boxAfterRefusal = Qt::Checked;
    QStringList osaHints;
    bool lambda2Enabled = false;
    bool disconnectThenConnect = false;
    int chosenAddress = -1;
    bool chosen = false;

    // Each early `return fail(...)` records why the scenario stopped. The close guard runs
    // KeepClosing on every exit path, so RunProgram always returns.
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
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
        if (!WaitFor([&] { return ui->OBDSystemConnected(true); }, 10s)) {
            return fail("the OBD link is not seen");
        }
        Common->LoadOBDErrorCodes(codes.path() + QLatin1Char('/'));
        // Returns the panel of the active view with this name, or null when that view is not the
        // one shown. A null result is how a page that did not open is detected.
        const auto page = [&](const char* Name) {
            TBaseView* view = ViewSwitcher->FindActiveView(QLatin1String(Name));
            return view ? view->PnlView() : static_cast<QWidget*>(nullptr);
        };
        // Reads the four status labels in a fixed order: trouble, pending, freeze and clear. Index
        // 0 is the trouble-code status that the waits below poll.
        const auto statuses = [&](QWidget* Page) {
            QStringList texts;
            for (const char* name :
                 {"LblOBDStatusTrouble", "LblOBDStatusPending", "LblOBDStatusFreeze", "LblOBDStatusClear"}) {
                texts << Page->findChild<QLabel*>(QLatin1String(name))->text();
            }
            return texts;
        };

        // --- read
        TAction* read = controller->Action("ActOBDReadErrors");
        if (!WaitFor([&] { return read->isEnabled(); }, 5s)) {
            return fail("Read disabled while connected");
        }
        read->Execute();
        // Checked at once, with no wait, so the read action must already be among the OBD actions
        // when Execute returns.
        readSent = IndexOf(obd.Actions(), doACT_OBD_READ_ALL_ERRORS) != std::string::npos;
        QWidget* codesPage = page("PageObdTroubleCodes");
        pageShown = codesPage != nullptr;
        if (!codesPage) {
            return fail("the trouble-code page is not shown");
        }
        // The three code slots start at offsets 0, 14 and 28. Each code is two bytes whose hex
        // digits follow the P, for example 0x04 0x20 gives P0420.
        TSimBytes tables(42, 0);
        tables[0] = 0x03;  // recorded: P0301
        tables[1] = 0x01;
        tables[14] = 0x04;  // pending: P0420
        tables[15] = 0x20;
        tables[28] = 0x03;  // the freeze frame's code: P0301
        tables[29] = 0x01;
        obd.SetSection(169, tables);
        obd.SetReading(SimObdReadings::StateReadTroubleCodes, 4);
        obd.SetReading(SimObdReadings::StateReadPending, 4);
        obd.SetReading(SimObdReadings::StateReadFreezeFrame, 4);
        obd.SetReading(SimObdReadings::Flags1 + 1, 0x10);  // reading finished
        auto* memTroubles = codesPage->findChild<QPlainTextEdit*>(QStringLiteral("MemOBDTroubles"));
        auto* memFreeze = codesPage->findChild<QPlainTextEdit*>(QStringLiteral("MemOBDFreeze"));
        // The wait's result is ignored; whatever the memos and labels hold afterwards is captured
        // and judged by the expectations.
        WaitFor(
            [&] {
                return memTroubles->toPlainText().contains(QStringLiteral("P0420")) &&
                       memFreeze->toPlainText().contains(QStringLiteral("P0301")) &&
                       statuses(codesPage)[0] == QStringLiteral("OK");
            },
            10s);
        // The finished flag is lowered once the wait ends, so it is no longer raised when the page
        // is re-entered below.
        obd.SetReading(SimObdReadings::Flags1 + 1, 0);
        troubles = memTroubles->toPlainText();
        freeze = memFreeze->toPlainText();
        statusesAfterRead = statuses(codesPage);

        // --- re-entering forgets the finished reading
        controller->Action("ActOBDConfig")->Execute();
        // Leaving for the configuration page and coming back must return every status label to
        // KNoValue.
        controller->Action("ActOBDTroubleCodes")->Execute();
        WaitFor([&] { return statuses(codesPage)[0] == KNoValue; }, 5s);
        statusesAfterReentry = statuses(codesPage);

        // --- a language change: the texts again (a new date line), no action frame
        QElapsedTimer second;
        second.start();
        // Waiting more than 1.1 s moves the clock into a new second, so the date line in the
        // rebuilt text differs from before. Without the wait, a rebuild within the same second
        // could leave the text unchanged and look like no rebuild.
        WaitFor([&] { return second.elapsed() > 1100; }, 3s);
        const std::size_t actionsBefore = obd.Actions().size();
        const QString before = memTroubles->toPlainText();
        ViewSwitcher->AllViewsRetranslateUI();
        rebuilt = WaitFor([&] { return memTroubles->toPlainText() != before; }, 5s) &&
                  memTroubles->toPlainText().contains(QStringLiteral("P0420"));
        // The action list must not grow: a language change rebuilds the texts from data already
        // read and must not send a new OBD action.
        noActionForLanguage = obd.Actions().size() == actionsBefore;

        // --- clear
        platform.Messages.clear();
        const std::size_t clearFrom = obd.Actions().size();
        controller->Action("ActOBDClearErrors")->Execute();
        clearAsked = platform.Messages.contains(QStringLiteral("Clear OBD trouble codes and freeze frame?"));
        clearSent = IndexOf(obd.Actions(), doACT_OBD_CLEAR_ERRORS, clearFrom) != std::string::npos;

        // --- live data: the speed's box
        controller->Action("ActOBDLiveData")->Execute();
        QWidget* livePage = page("PageObdLiveData");
        if (!livePage) {
            return fail("the live-data page is not shown");
        }
        auto* speed = livePage->findChild<QCheckBox*>(QStringLiteral("ChBOBDSpeed"));
        // The box starts checked because every allow flag starts set in section 167.
        if (!WaitFor([&] { return speed->isEnabled() && speed->checkState() == Qt::Checked; }, 10s)) {
            return fail("the speed's box is not enabled and checked");
        }
        const std::size_t writesBefore = Writes(sim, 168).size();
        QTest::mouseClick(speed, Qt::LeftButton);
        WaitFor([&] { return Writes(sim, 168).size() > writesBefore; }, 5s);
        // A second allow write must not arrive within 2 s. This costs 2 s when the test passes,
        // and it catches a click that writes twice.
        secondAllowWrite = WaitFor([&] { return Writes(sim, 168).size() > writesBefore + 1; }, 2s);
        const std::vector<TSimBytes> all = Writes(sim, 168);
        // Only the writes sent after the click are kept, so earlier allow writes from the
        // connection do not count.
        allowWrites.assign(all.begin() + static_cast<std::ptrdiff_t>(writesBefore), all.end());

        // --- OSA adaptation needs the trims, lambda 1, UEGO and the fuel status
        {
            TVariable::TSectionLock lock;
            // The flag is set inside the lock's scope, and the wait for the page's reaction runs
            // only after the lock is gone.
            ui->FOBDConfig_1_EE_isAdaptationEnabled->SetEnabled(true);
        }
        auto* stft = livePage->findChild<QCheckBox*>(QStringLiteral("ChBOBDStFtB1"));
        // The first box turning disabled shows that the page has reacted to adaptation before the
        // nine boxes are inspected.
        WaitFor([&] { return !stft->isEnabled(); }, 5s);
        for (const char* name :
             {"ChBOBDStFtB1", "ChBOBDStFtB2", "ChBOBDLtFtB1", "ChBOBDLtFtB2", "ChBOBDLambda1B1",
              "ChBOBDLambda1B2", "ChBOBDUegoCurr1", "ChBOBDUegoVolt5", "ChBOBDFuelSysStat"}) {
            auto* box = livePage->findChild<QCheckBox*>(QLatin1String(name));
            auto* cover = box->parentWidget()->findChild<QLabel*>(QLatin1String(name) +
                                                                  QStringLiteral("_DisabledHintLabel"));
            // Records the tooltip of the hint label that covers a disabled box. If the box is
            // still enabled or has no hint label, the box's name is recorded instead, so a failed
            // expectation names the box.
            osaHints << (box->isEnabled() || !cover ? QStringLiteral("enabled: ") + QLatin1String(name)
                                                    : cover->toolTip());
        }
        // The lambda 2 boxes are not among the ones adaptation needs, so they must stay enabled.
        lambda2Enabled = livePage->findChild<QCheckBox*>(QStringLiteral("ChBOBDLambda2B1"))->isEnabled() &&
                         livePage->findChild<QCheckBox*>(QStringLiteral("ChBOBDLambda2B2"))->isEnabled();
        {
            TVariable::TSectionLock lock;
            // Adaptation is turned off again, so the speed's box is enabled on the later visit to
            // the live-data page.
            ui->FOBDConfig_1_EE_isAdaptationEnabled->SetEnabled(false);
        }

        // --- connect only to the second controller
        controller->Action("ActOBDConfig")->Execute();
        QWidget* configPage = page("PageObdConfig");
        if (!configPage) {
            return fail("the configuration page is not shown");
        }
        auto* second2 = configPage->findChild<QWidget*>(QStringLiteral("AdvGwBConnectOnlyTo2"));
        // The count of 2 comes from carInfo[0]. The button is clicked only after the page has read
        // it.
        if (!WaitFor([&] { return second2->isEnabled() && ui->FOBDnumberOfControllers->IntValue() == 2; },
                     10s)) {
            return fail("the second controller's button is not enabled");
        }
        // Only actions sent after the click are searched, so the disconnect made when the link
        // first came up does not count.
        const std::size_t from = obd.Actions().size();
        QTest::mouseClick(second2, Qt::LeftButton);
        {
            TVariable::TSectionLock lock;
            // Read right after the click; 0x18 is the second detected address, carInfo[20].
            chosenAddress = ui->FOBDAddrOfContrKWP->IntValue();
            chosen = ui->FOBDConnectToSelectedEcu->Enabled();
        }
        if (!WaitFor([&] { return IndexOf(obd.Actions(), doACT_OBD_DISCONNECT, from) != std::string::npos; },
                     5s)) {
            return fail("no disconnect");
        }
        // Disconnected after a disconnect (state 15): the reconnect follows.
        obd.SetReading(SimObdReadings::ActionMain, 15);
        // The connect is searched for from the disconnect's position, so only a connect that comes
        // after the disconnect passes.
        const std::size_t disconnect = IndexOf(obd.Actions(), doACT_OBD_DISCONNECT, from);
        disconnectThenConnect = WaitFor(
            [&] { return IndexOf(obd.Actions(), doACT_OBD_CONNECT, disconnect) != std::string::npos; }, 15s);

        // A write the controller refuses: the flag goes back, so the box shows the controller's
        // setting.
        obd.SetReading(SimObdReadings::ActionMain, 4);
        controller->Action("ActOBDLiveData")->Execute();
        // The box must now show Unchecked, because the accepted write earlier cleared the speed's
        // bit.
        if (!WaitFor([&] { return speed->isEnabled() && speed->checkState() == Qt::Unchecked; }, 10s)) {
            return fail("the speed's box is not enabled again");
        }
        // The controller answers the next code-168 write with this status, the refusal the comment
        // above describes.
        sim.Queue(168, TSimReply::Status(0x00));
        const std::size_t refusedBefore = Writes(sim, 168).size();
        QTest::mouseClick(speed, Qt::LeftButton);
        WaitFor([&] { return Writes(sim, 168).size() > refusedBefore; }, 5s);
        // Exactly one new write is expected, and it turns the speed's bit back on. Byte 1 goes
        // from 0xF7 to 0xF7 | 0x08 = 0xFF.
        refusedWriteSent = Writes(sim, 168).size() == refusedBefore + 1 && Writes(sim, 168).back()[1] == 0xFF;
        {
            TVariable::TSectionLock lock;
            // Read under the lock; after the refusal the flag must be back to the controller's
            // cleared setting.
            flagAfterRefusal = ui->FOBDAllowVariable[obdpid_readVehicleSpeed]->Enabled();
        }
        boxAfterRefusal = speed->checkState();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        // The scenario starts only once the main form is shown, and the form is kept so the close
        // guard can close it.
        StartScenario(Form, scenario);
    };
    // Runs the whole program until the scenario closes it; exit code 0 is expected.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    // Stopped only after the program has ended, so no modal dialog is left unanswered while it
    // runs.
    answer.stop();

    // Shows the reason the scenario stopped early, if it did.
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(readSent);
    EXPECT_TRUE(pageShown);
    EXPECT_TRUE(troubles.contains(QStringLiteral("   Error 1: P0301 (Cylinder 1 misfire)")))
        << troubles.toStdString();
    EXPECT_TRUE(troubles.contains(
        QStringLiteral("Pending trouble codes:\n   Error 1: P0420 (Catalyst efficiency below "
                       "threshold)")))
        << troubles.toStdString();
    EXPECT_TRUE(freeze.contains(QStringLiteral("   Code: P0301 (Cylinder 1 misfire)")))
        << freeze.toStdString();
    // The clear status stays KNoValue because no clear has run yet at that point.
    EXPECT_EQ(statusesAfterRead, (QStringList{"OK", "OK", "OK", KNoValue}));
    EXPECT_EQ(statusesAfterReentry, (QStringList{KNoValue, KNoValue, KNoValue, KNoValue}));
    EXPECT_TRUE(rebuilt);
    EXPECT_TRUE(noActionForLanguage);
    EXPECT_TRUE(clearAsked);
    EXPECT_TRUE(clearSent);
    // PID 0D is bit 0x08 of the second allow byte.
    TSimBytes expected(16, 0xFF);
    // 0xFF & ~0x08 = 0xF7: only the speed's bit is cleared, and the other 15 bytes stay 0xFF.
    expected[1] = 0xF7;
    // Asserted, not expected, so allowWrites[0] is never read when there were no writes.
    ASSERT_EQ(allowWrites.size(), 1u);
    EXPECT_EQ(allowWrites[0], expected);
    EXPECT_FALSE(secondAllowWrite);
    EXPECT_TRUE(refusedWriteSent);
    EXPECT_FALSE(flagAfterRefusal);
    EXPECT_EQ(boxAfterRefusal, Qt::Unchecked);
    // All nine boxes must be disabled and show the same hint text.
    EXPECT_EQ(osaHints, QStringList(9, KRequired)) << osaHints.join('\n').toStdString();
    EXPECT_TRUE(lambda2Enabled);
    EXPECT_EQ(chosenAddress, 0x18);
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(disconnectThenConnect);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // Cleared because the hook captures `shown`, a local that ends with the test.
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
