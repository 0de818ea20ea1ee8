// labels: ui
// The controller's device actions and configuration detection, form part, over the program's device
// side (the real main and direct-injection modules) on a simulated controller that locks itself with
// the PIN it is sent and unlocks only with the same one: the lock frames and the PIN box, the
// masked trace, Set MODEL's refusals, success and failure, the clearing table, the model read
// OFF-LINE, the wait before the ignition sequence detection and the cylinder-count selection
// OFF-LINE.

#include "App.ActionCatalogue.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "SimDi.h"
#include "SimTarvo.h"
#include "Win.DlgWait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <mutex>
#include <set>

namespace {

// Left to the process's end: a static application would be destroyed after Qt's own statics (the
// wait dialog's animation among them).
void App() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "LibOrvexControllerVclDeviceTest";
        static char* argv[] = {name, nullptr};
        // argc and argv are static because QApplication keeps referring to them while it lives.
        new QApplication(argc, argv);
    }
}

// The request code of every action; the first data byte of the request is the action number.
constexpr std::uint8_t KActionCode = 4;
constexpr std::uint8_t KReadingsStdCode = 9;
constexpr std::uint8_t KReadingsMapsCode = 11;
// These codes, with the action bytes in CodesSince, pick out the requests the tested actions send
// from the polling traffic.
constexpr std::uint8_t KConfigReadCode = 15;
constexpr std::uint8_t KCalibrationWriteCode = 22;
constexpr std::uint8_t KModelWriteCode = 24;
constexpr std::uint8_t KErrorsCode = 50;
constexpr std::uint8_t KFreezeFramesCode = 53;
// RealSystemStateFlags3 in the standard readings; bit 0 is the controller's lock.
constexpr std::size_t KLockFlagsOffset = 85;
// RealLastGasMapPointIdx in the map readings.
constexpr std::size_t KLastGasPointOffset = 6;

// The waits of the wait dialog are recorded, not waited; the dialog's showings are counted.
class TRecordingVcl : public TOrvexControllerVcl {
public:
    using TOrvexControllerVcl::TOrvexControllerVcl;
    // Records the wait and its status text instead of sleeping, so tests run fast and can check
    // values such as 2000 ms for four cylinders.
    void WaitDialogSleep(std::uint32_t Ms, const QString& Status) override {
        Sleeps.emplace_back(Ms, Status);
    }
    // Counts the showing and then calls the base, so the real dialog still opens and closes around
    // the work.
    void ShowWaitDialog(const TNotifyEvent& OnCancel, const std::function<int()>& OnGetProgress) override {
        ++WaitDialogs;
        TOrvexControllerVcl::ShowWaitDialog(OnCancel, OnGetProgress);
    }
    std::vector<std::pair<std::uint32_t, QString>> Sleeps;
    int WaitDialogs = 0;
};

// The trace lines of the communication category, from every thread.
std::mutex TraceMutex;
// Filled from whichever thread logs, hence guarded by TraceMutex.
QStringList TraceLines;
// Keeps only messages of the orvex.link category. Nothing is passed on to the previous handler
// while it is installed.
void CaptureTrace(QtMsgType, const QMessageLogContext& Context, const QString& Text) {
    if (Context.category && QLatin1String(Context.category) == QLatin1String("orvex.link")) {
        std::lock_guard lock(TraceMutex);
        TraceLines << Text;
    }
}

struct VclDevice : ::testing::Test {
    // The English translation is loaded so the expected box texts compare word for word. The
    // catalogue binds the diagnostic-errors page to a counter.
    VclDevice() {
        Config.SetPreventSaveIniFile(true);
        Rig.Logic.OnProgramStart();
        Rig.Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
        Actions.setObjectName(QStringLiteral("ActionManagerMain"));
        const TAction::TExecuteEvent none = [](QObject*) {};
        BuildActionCatalogue(
            &Actions, {{QStringLiteral("ActDiagnosticErrorsExecute"), [this](QObject*) { ++ErrorPages; }},
                       {QString::fromLatin1(ActDummyExecute), none}});
        Ctl =
            std::make_unique<TRecordingVcl>(Rig.Manager.get(), &Rig.Logic, nullptr, nullptr, &Config, &Queue);
        Ctl->AttachActionList(&Actions);
        // Device and detection handlers are installed after the action list is attached. The wait
        // dialog gets the host widget as the main form.
        Ctl->InstallDeviceHandlers();
        Ctl->InstallDetectionHandlers();
        Ctl->RegisterMainForm(&host);
        // Whether petrol injection times are present comes from TbPresent, so each test decides
        // whether detection may proceed.
        Rig.TarvoModule->FOnCheckIfCanDetectIgnSeqDI = [this] { return TbPresent; };
        ModuleCommon->SetLogic(&Rig.Logic);
        // Replaces the PIN dialog: records the request and counts it, types Pin into it, and
        // reports OK or Cancel through PinEntered.
        Rig.Common.SetInputBoxExecutor([this](const TInputBoxRequest& Request, QString& Value) {
            Box = Request;
            ++Boxes;
            Value = Pin;
            return PinEntered;
        });
        // Messages are only queued here; they are delivered when DeliveredMessages runs the
        // queue's timer.
        for (const char* name : {"SET_MODEL", "CLEAR_MAP_GAS", "CLEAR_MAP_PETROL", "READ_MODEL"}) {
            Queue.Subscribe(QLatin1String(name), false,
                            TMessageHandler(this, &Messages, [this](const TMessageParams& Params) {
                                Messages << Params.MessageName();
                            }));
        }
    }
    // ModuleCommon is detached from the logic and the controller is destroyed before the rig and
    // the logic go.
    ~VclDevice() override {
        ModuleCommon->SetLogic(nullptr);
        Ctl.reset();
    }

    TAction* Action(const char* Name) { return Actions.findChild<TAction*>(QLatin1String(Name)); }
    TUIStateTarvo* Ui() const { return Rig.TarvoModule->UIState(); }
    TUIStateDI* Di() const { return Rig.DI->UIState(); }
    // Set and Get hold a section lock because the polling thread reads and writes the same
    // variables.
    static void Set(TVariable* Variable, int Value) {
        TVariable::TSectionLock lock;
        Variable->SetIntValue(Value);
    }
    static int Get(TVariable* Variable) {
        TVariable::TSectionLock lock;
        return Variable->IntValue();
    }
    // A direct-injection controller: it answers every action with its echo unless told to refuse
    // it, and locks and unlocks itself as a controller does. With Polling the polling thread runs,
    // as in the program, and writes the settings the test changes.
    void Connect(bool Polling = true) {
        TSimIdentity identity;
        identity.Record.AppType = 2;
        identity.Record.AppTarget = 1;
        identity.Record.BootTarget = 1;
        identity.Record.ApplicationType = AT_DI_M48_std;
        Rig.Sim.SetIdentity(identity);
        Tarvo = std::make_unique<TSimTarvo>(Rig.Sim, 7);
        Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
        // Runs on the simulator's thread; SimMutex guards Refused and ControllerPin, which the
        // test thread also writes.
        Rig.Sim.SetHandler(KActionCode, [this](const TSimRequest& Request) {
            const TSimBytes data = Request.Data();
            const std::uint8_t action = data.at(0);
            std::lock_guard lock(SimMutex);
            // A refused action gets an error frame instead of its echo, whatever its data.
            if (Refused.count(action)) {
                return TSimReply::ErrorFrame(0x04, 0x01);
            }
            // Keeps the two PIN bytes, sets the lock bit in the standard readings so the next read
            // reports the lock, and replies 1.
            if (action == doACT_Tarvo_lockDevice) {
                ControllerPin = {data.at(1), data.at(2)};
                SetSimLocked(true);
                return TSimReply::Action(action, {1});
            }
            // Unlocks only when both bytes match the stored PIN, replying 0; any other PIN replies
            // 1 and leaves the bit set.
            if (action == doACT_Tarvo_unLockDevice) {
                const bool same = TSimBytes{data.at(1), data.at(2)} == ControllerPin;
                if (same) {
                    SetSimLocked(false);
                }
                return TSimReply::Action(action, {static_cast<std::uint8_t>(same ? 0 : 1)});
            }
            return TSimReply::Action(action, {});
        });
        Rig.Connect();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
        // Without polling, only the requests made by the test are sent, so frames can be counted
        // exactly.
        if (Polling) {
            Ctl->TimerThreadStart();
        }
    }
    // Changes only bit 0 of the flags byte; e.g. 0x04 becomes 0x05 when locked and goes back to
    // 0x04 when unlocked.
    void SetSimLocked(bool Locked) {
        TSimBytes bytes = Tarvo->Bytes(QStringLiteral("TarvoReadingsStd"));
        bytes[KLockFlagsOffset] =
            static_cast<std::uint8_t>(Locked ? bytes[KLockFlagsOffset] | 1u : bytes[KLockFlagsOffset] & ~1u);
        Tarvo->SetBytes(QStringLiteral("TarvoReadingsStd"), bytes);
    }
    // Replaces the whole set; an empty set refuses nothing.
    void Refuse(std::set<std::uint8_t> Actions) {
        std::lock_guard lock(SimMutex);
        Refused = std::move(Actions);
    }
    // OFF-LINE in the direct-injection view mode.
    void OfflineDirect() {
        Ctl->MarkGasEcuOffline(true, false, false);
        Rig.Manager->SetSoftwareApplicationType(AT_DI_M48_std);
        ASSERT_TRUE(Rig.Manager->IsOffLineModeActive());
    }
    std::size_t Mark() const { return Rig.Sim.Requests().size(); }
    // From must not exceed the count of requests recorded so far; the requests are copied out
    // before slicing.
    std::vector<TSimRequest> SentSince(std::size_t From) const {
        const std::vector<TSimRequest> all = Rig.Sim.Requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(From), all.end()};
    }
    // The code of each request since From that the actions here send (the writes, the map readings,
    // the configuration read and the actions that change something), with the action byte for
    // actions ("4/26"); the polling thread's reads are left out.
    QStringList CodesSince(std::size_t From) const {
        static const std::set<std::uint8_t> writes = {
            KReadingsMapsCode, KConfigReadCode,  KCalibrationWriteCode, KModelWriteCode, 26,
            KErrorsCode,       KFreezeFramesCode};
        static const std::set<std::uint8_t> actions = {8,  9,  10, 11, 12, 13, 14, 25, 26,
                                                       27, 28, 29, 30, 31, 32, 33, 50, 51};
        QStringList codes;
        for (const TSimRequest& r : SentSince(From)) {
            if (r.Code() == KActionCode ? !actions.count(r.Data().at(0)) : !writes.count(r.Code())) {
                continue;
            }
            codes << (r.Code() == KActionCode ? QStringLiteral("4/%1").arg(r.Data().at(0))
                                              : QString::number(r.Code()));
        }
        return codes;
    }
    QStringList BoxTexts() const {
        QStringList texts;
        for (const auto& box : Rig.Platform.MessageBoxes) {
            texts << box.Msg;
        }
        return texts;
    }
    // Empty when nothing has beeped yet.
    QString LastBeep() const {
        return Rig.Platform.WarningBeeps.empty() ? QString() : Rig.Platform.WarningBeeps.back().first;
    }
    // Runs the queue's timer so pending messages are delivered, then hands back and empties the
    // list.
    QStringList DeliveredMessages() {
        Queue.TimerMessagesTimer();
        return std::exchange(Messages, {});
    }

    // Runs App before any later member is constructed.
    bool appReady = (App(), true);
    // What the simulated controller's thread uses outlives the rig that ends the thread.
    std::mutex SimMutex;
    std::set<std::uint8_t> Refused;
    TSimBytes ControllerPin;
    std::unique_ptr<TSimTarvo> Tarvo;
    TConnectionRig Rig{60, false, true};
    TConfig Config;
    TMessageQueue Queue;
    // The main form given to the controller for its dialogs.
    QWidget host;
    QObject Actions;
    std::unique_ptr<TRecordingVcl> Ctl;
    QStringList Messages;
    // The PIN box: what the user types and whether OK closes it.
    QString Pin;
    // False makes the PIN box behave as if Cancel were pressed.
    bool PinEntered = true;
    TInputBoxRequest Box;
    int Boxes = 0;
    bool TbPresent = false;
    int ErrorPages = 0;  // the diagnostic-errors page shown
};

TEST_F(VclDevice, LockAndUnlockSendThePinHighByteFirstAndReadTheLockBack) {
    // No polling, so every frame after the mark belongs to the lock and unlock.
    Connect(false);
    // Unlocking an unlocked controller beeps without asking.
    Ctl->ActUnlockDeviceExecute();
    EXPECT_EQ(LastBeep(), QStringLiteral("ActUnlockDeviceExecute /1"));
    EXPECT_EQ(Boxes, 0);

    // Cancel in the box: nothing sent.
    PinEntered = false;
    // Cancel still shows the box, so its title, text and rules are checked; the beep is "/2" and
    // nothing is sent.
    std::size_t mark = Mark();
    Ctl->ActLockDeviceExecute();
    EXPECT_EQ(LastBeep(), QStringLiteral("ActLockDeviceExecute /2"));
    EXPECT_TRUE(CodesSince(mark).isEmpty());
    EXPECT_EQ(Box.Title, QStringLiteral("Protect modifications with password"));
    EXPECT_EQ(Box.Text, QStringLiteral("Enter password (4 digits) to lock the device:"));
    EXPECT_TRUE(Box.Password);
    EXPECT_EQ(Box.MaxLength, 4);
    // Valid means exactly four digits and not "0000"; signs, letters, short input and the empty
    // string are rejected.
    const std::pair<const char*, bool> accepted[] = {{"0042", true},  {"9999", true},  {"0001", true},
                                                     {"0000", false}, {"123", false},  {"12a4", false},
                                                     {"+123", false}, {"-123", false}, {"", false}};
    for (const auto& [text, valid] : accepted) {
        EXPECT_EQ(Box.IsValid(QString::fromLatin1(text)), valid) << text;
    }

    // Locked with 0042: the two bytes, then the standard readings bring the lock.
    PinEntered = true;
    Pin = QStringLiteral("0042");
    mark = Mark();
    // Clears the refresh flag so the true read after the lock comes from the lock itself.
    Rig.Logic.GetAndClearRefreshHardwareLock();
    Ctl->ActLockDeviceExecute();
    std::vector<TSimRequest> sent = SentSince(mark);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].Code(), KActionCode);
    // 42 is 0x002A, sent high byte first: 0x00 then 0x2A, followed at once by a standard readings
    // read.
    EXPECT_EQ(sent[0].Data(), (TSimBytes{doACT_Tarvo_lockDevice, 0x00, 0x2A}));
    EXPECT_EQ(sent[1].Code(), KReadingsStdCode);
    EXPECT_EQ(Get(Ui()->FRealDeviceIsLocked), 1);
    EXPECT_TRUE(Rig.Logic.GetAndClearRefreshHardwareLock());

    // The wrong PIN: the controller refuses, the program beeps and the lock stays.
    Pin = QStringLiteral("9999");
    mark = Mark();
    Ctl->ActUnlockDeviceExecute();
    EXPECT_EQ(Box.Title, QStringLiteral("Remove modifications password"));
    EXPECT_EQ(Box.Text, QStringLiteral("Enter password (4 digits) to unlock the device:"));
    sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Data(), (TSimBytes{doACT_Tarvo_unLockDevice, 0x27, 0x0F}));
    EXPECT_EQ(LastBeep(), QStringLiteral("ActUnlockDeviceExecute /3"));
    EXPECT_FALSE(Rig.Logic.GetAndClearRefreshHardwareLock());
    EXPECT_EQ(Get(Ui()->FRealDeviceIsLocked), 1);

    // The matching PIN unlocks: the action, then one standard read that reports the lock bit
    // cleared.
    Pin = QStringLiteral("0042");
    mark = Mark();
    Ctl->ActUnlockDeviceExecute();
    sent = SentSince(mark);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Data(), (TSimBytes{doACT_Tarvo_unLockDevice, 0x00, 0x2A}));
    EXPECT_EQ(sent[1].Code(), KReadingsStdCode);
    EXPECT_EQ(Get(Ui()->FRealDeviceIsLocked), 0);
    EXPECT_TRUE(Rig.Logic.GetAndClearRefreshHardwareLock());
}

TEST_F(VclDevice, TheTraceMasksThePinOfTheLockFrame) {
    Connect(false);
    // Byte dumping, the debug category and the capture handler are all turned on, then undone in
    // reverse order after the lock.
    Rig.Comm.SetDebug(true);  // every byte of every frame dumped
    QLoggingCategory::setFilterRules(QStringLiteral("orvex.link.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(CaptureTrace);
    Pin = QStringLiteral("0042");
    Ctl->ActLockDeviceExecute();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("orvex.link.debug=false"));
    Rig.Comm.SetDebug(false);

    // Holds the mutex while TraceLines is read, in case another thread still logs.
    std::lock_guard lock(TraceMutex);
    QStringList lockFrames;
    for (const QString& line : TraceLines) {
        // The write of the lock request is found by its leading bytes $04 $09.
        if (line.contains(QStringLiteral("WriteData")) && line.contains(QStringLiteral("$04 $09"))) {
            lockFrames << line;
        }
    }
    ASSERT_EQ(lockFrames.size(), 1) << TraceLines.join(QLatin1Char('\n')).toStdString();
    // The four bytes after them are masked, and the PIN's 0x2A appears nowhere in that line.
    EXPECT_TRUE(lockFrames[0].contains(QStringLiteral("$04 $09 $** $** $** $**")))
        << lockFrames[0].toStdString();
    EXPECT_FALSE(lockFrames[0].contains(QStringLiteral("$2A"))) << lockFrames[0].toStdString();
    // Frames outside the lock stay readable: the readings request that follows is dumped whole.
    EXPECT_TRUE(
        TraceLines.filter(QStringLiteral("WriteData (Req:13 Wrote:13) << $77 $0D $09 $00 $00")).size() >= 1)
        << TraceLines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(VclDevice, SetModelRefusesWhileMosaAdaptsOrWithTooFewPointsAndReportsAFailedClearing) {
    // Polling runs, so its reads and writes mix with the action's; CodesSince filters them out.
    Connect();
    Rig.Platform.MessageBoxResult = mrYes;
    // MOSA on: refused with the list of adaptations, nothing sent.
    Set(Ui()->FOptionMapAdaptationEnabled, 1);
    std::size_t mark = Mark();
    Ctl->ActSetModelExecute();
    QStringList codes = CodesSince(mark);
    EXPECT_FALSE(codes.contains(QString::number(KReadingsMapsCode)) ||
                 codes.contains(QString::number(KModelWriteCode)) || codes.contains(QStringLiteral("4/26")))
        << codes.join(' ').toStdString();
    EXPECT_EQ(BoxTexts(), QStringList{"Set MODEL\r\n\r\nCannot use \"Set MODEL\" when adaptation is active:"
                                      "\r\n   * MOSA - Map adaptation"});
    Set(Ui()->FOptionMapAdaptationEnabled, 0);

    // Three gas-map points are not enough: only the map readings were read.
    TSimBytes maps(12, 0);
    maps[KLastGasPointOffset] = 3;
    Tarvo->SetBytes(QStringLiteral("TarvoReadingsMaps"), maps);
    Rig.Platform.MessageBoxes.clear();
    mark = Mark();
    Ctl->ActSetModelExecute();
    codes = CodesSince(mark);
    EXPECT_TRUE(codes.contains(QString::number(KReadingsMapsCode))) << codes.join(' ').toStdString();
    EXPECT_FALSE(codes.contains(QString::number(KModelWriteCode)) || codes.contains(QStringLiteral("4/26")))
        << codes.join(' ').toStdString();
    EXPECT_EQ(BoxTexts(), QStringList{"Not enough gas map points to automatically set model\r\n\r\n"
                                      "Required: >3\r\nCollected: 3"});

    // Enough points over empty maps: the standard model stays valid and is written.
    maps[KLastGasPointOffset] = 40;
    Tarvo->SetBytes(QStringLiteral("TarvoReadingsMaps"), maps);
    Rig.Logic.SetStandardSettings(TSectionNames{snTarvoModel}, false);
    {
        TVariable::TSectionLock lock;
        Ui()->CopyModelToLocalVariables();
        Ui()->FLocalModelManualChange->SetIntValue(1);
    }
    Rig.TarvoModule->UpdateOriginalModel();
    // First round: the controller accepts the gas-map clearing; second round: it answers that
    // action with an error frame.
    for (const bool clearingRefused : {false, true}) {
        Refuse(clearingRefused ? std::set<std::uint8_t>{doACT_Tarvo_clearMapGas} : std::set<std::uint8_t>{});
        Rig.Platform.MessageBoxes.clear();
        DeliveredMessages();
        mark = Mark();
        Ctl->ActSetModelExecute();
        codes = CodesSince(mark);
        // The model's own write comes last; one before it may be the polling thread's write of the
        // standard model set above.
        const qsizetype write = codes.lastIndexOf(QString::number(KModelWriteCode));
        ASSERT_GE(write, 0) << codes.join(' ').toStdString();
        EXPECT_EQ(codes.last(), QStringLiteral("4/26")) << codes.join(' ').toStdString();
        // Action 26 must directly follow the model write and be the last request counted.
        EXPECT_EQ(codes.indexOf(QStringLiteral("4/26")), write + 1) << codes.join(' ').toStdString();
        // The manual-change mark is cleared in both rounds, whether or not the clearing succeeded.
        EXPECT_EQ(Get(Ui()->FLocalModelManualChange), 0);
        ASSERT_FALSE(BoxTexts().isEmpty());
        EXPECT_EQ(BoxTexts().first(), QStringLiteral("Set model and clear GAS map?"));
        if (clearingRefused) {
            // A refused clearing delivers SET_MODEL but no CLEAR_MAP_GAS, and adds an error box
            // after the question.
            EXPECT_EQ(DeliveredMessages(), QStringList{"SET_MODEL"});
            EXPECT_EQ(BoxTexts().last(), QStringLiteral("(Err. 4) Could not set model, please try again"));
            EXPECT_EQ(Rig.Platform.MessageBoxes.back().DlgType, mtError);
        } else {
            EXPECT_EQ(DeliveredMessages(), (QStringList{"SET_MODEL", "CLEAR_MAP_GAS"}));
            EXPECT_EQ(BoxTexts().size(), 1) << BoxTexts().join('\n').toStdString();
        }
    }
}

TEST_F(VclDevice, ClearingsAskThenSendEveryActionEvenAfterAFailedOne) {
    Connect();
    Rig.Platform.MessageBoxResult = mrYes;
    // Each row: the method to run, the one question it asks, the action codes it sends in order,
    // and the messages delivered.
    const struct {
        void (TOrvexControllerVcl::*Run)();
        const char* Question;
        QStringList Sent;
        QStringList Messages;
    } table[] = {
        {&TOrvexControllerVcl::ActClearMapPetrolExecute, "Clear PETROL map?", {"4/25"}, {"CLEAR_MAP_PETROL"}},
        // The manual change of the model is gone even though the controller did not confirm.
        {&TOrvexControllerVcl::ActClearMapGasExecute, "Clear GAS map?", {"4/26"}, {"CLEAR_MAP_GAS"}},
        {&TOrvexControllerVcl::ActClearMosaCorrectionsExecute,
         "Clear corrections in MOSA table?",
         {"4/29", "4/28"},
         {}},
        {&TOrvexControllerVcl::ActClearMosaMapsExecute,
         "Clear MOSA adaptation maps (ranges: Rpm 2000 - Rpm 6000)\r\n\r\nThese maps are source for MOSA "
         "corrections, YOU HAVE TO DRIVE CAR LONGER to collect such maps.\r\n\r\nAre you sure you want to clear "
         "adaptation maps?",
         {"4/27", "4/28"},
         {}},
    };
    for (const auto& row : table) {
        // The first action of each fails at the controller.
        Refuse({static_cast<std::uint8_t>(row.Sent.first().mid(2).toInt())});
        Set(Ui()->FLocalModelManualChange, 1);
        Rig.Platform.MessageBoxes.clear();
        DeliveredMessages();
        const std::size_t mark = Mark();
        (Ctl.get()->*row.Run)();
        EXPECT_EQ(BoxTexts(), QStringList{QString::fromLatin1(row.Question)});
        // The MOSA rows still send their second action (28) after the first is refused.
        EXPECT_EQ(CodesSince(mark), row.Sent) << row.Question;
        EXPECT_EQ(DeliveredMessages(), row.Messages) << row.Question;
        // Only the row that sends exactly "4/26" is expected to clear the mark; the others leave
        // it at 1.
        EXPECT_EQ(Get(Ui()->FLocalModelManualChange), row.Sent == QStringList{"4/26"} ? 0 : 1)
            << row.Question;
    }
    // No: nothing sent.
    Rig.Platform.MessageBoxResult = mrNo;
    const std::size_t mark = Mark();
    Ctl->ActClearMosaMapsExecute();
    EXPECT_TRUE(CodesSince(mark).isEmpty());
}

TEST_F(VclDevice, DiagnosticErrorsAreClearedThenReadAgainAndAutoVerificationIsAborted) {
    // Reading needs a connection.
    Ctl->ActDiagnosticReadErrorsExecute();
    EXPECT_EQ(LastBeep(), QStringLiteral("ActDiagnosticReadErrorsExecute"));
    EXPECT_EQ(ErrorPages, 0);

    Connect();
    Rig.Platform.MessageBoxResult = mrYes;
    std::size_t mark = Mark();
    Ctl->ActDiagnosticReadErrorsExecute();
    EXPECT_EQ(ErrorPages, 1);
    // Reading fetches the errors, then the freeze frames, and shows the page once.
    EXPECT_EQ(CodesSince(mark), (QStringList{"50", "53"}));

    mark = Mark();
    Ctl->ActDiagnosticClearErrorsExecute();
    EXPECT_EQ(BoxTexts(), QStringList{"Clear diagnostic codes?"});
    // Clearing asks, sends action 8, then reads errors and freeze frames again.
    EXPECT_EQ(CodesSince(mark), (QStringList{"4/8", "50", "53"}));

    // The verification switched off in the calibration, which is written and read back.
    Set(Ui()->FOptionAutoVerifyEnabled, 1);
    Rig.Platform.MessageBoxes.clear();
    mark = Mark();
    Ctl->ActAbortAutoVerifyExecute();
    EXPECT_EQ(BoxTexts(), QStringList{"Abort Auto-Setup verification?"});
    EXPECT_EQ(Get(Ui()->FOptionAutoVerifyEnabled), 0);
    // The written calibration, then the parameters the verification changed are read (the maps
    // among them).
    const QStringList codes = CodesSince(mark);
    const qsizetype write = codes.lastIndexOf(QString::number(KCalibrationWriteCode));
    ASSERT_GE(write, 0) << codes.join(' ').toStdString();
    // The search starts at the calibration write, so a map read found there must come after it.
    EXPECT_GT(codes.indexOf(QString::number(KReadingsMapsCode), write), write)
        << codes.join(' ').toStdString();
}

TEST_F(VclDevice, WriteCopiesTheEditedModelWritesItAndClearsTheGasMap) {
    // OFF-LINE the controller cannot take it.
    OfflineDirect();
    Ctl->ActModelWriteExecute();
    EXPECT_EQ(LastBeep(), QStringLiteral("ActModelWriteExecute"));
    Ctl->MarkGasEcuOffline(false, false, false);

    Connect();
    {
        TVariable::TSectionLock lock;
        // Only the editable copy of point 1 changes; after the write the model itself holds 3.
        Ui()->FLocalModelPoints[1]->FTb->SetDoubleValue(3);
    }
    const std::size_t mark = Mark();
    Ctl->ActModelWriteExecute();
    {
        TVariable::TSectionLock lock;
        EXPECT_DOUBLE_EQ(Ui()->FModelPoints[1]->FTb->DoubleValue(), 3);
    }
    const QStringList codes = CodesSince(mark);
    ASSERT_GE(codes.size(), 2);
    // The model write comes second to last and action 26, the gas map clearing, comes last.
    EXPECT_EQ(codes.mid(codes.size() - 2), (QStringList{QString::number(KModelWriteCode), "4/26"}));
}

TEST_F(VclDevice, CounterResetsAskWithTheirNamesAndAreRefusedWithTheirCallerNames) {
    // Each row: the action, the caller name in its beep, the question it asks, and the one action
    // code it sends.
    const struct {
        const char* Action;
        const char* Caller;
        const char* Question;
        const char* Sent;
    } table[] = {
        {"ActResetNumOfEmergencyStarts", "ActResetNumOfEmergrncyStartsExecute",
         "Emergency starts:\r\n\r\nReset information in device?", "4/30"},
        {"ActResetRealHighestTemperatures", "ActResetMaxEcuTempExecute",
         "Reset temperatures:\r\n\r\nReset information in device?", "4/32"},
        {"ActResetNumOfEcuResets", "ActResetNumOfEcuResetsExecute",
         "Number of resets:\r\n\r\nReset information in device?", "4/31"},
    };
    // Not connected: refused, nothing asked.
    for (const auto& row : table) {
        Action(row.Action)->setEnabled(true);  // one of them is a hidden action
        // Not connected: each reset beeps with its caller name and opens no box.
        Action(row.Action)->trigger();
        EXPECT_EQ(LastBeep(), QLatin1String(row.Caller));
    }
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());

    Connect();
    Rig.Platform.MessageBoxResult = mrYes;
    for (const auto& row : table) {
        Rig.Platform.MessageBoxes.clear();
        const std::size_t mark = Mark();
        Action(row.Action)->trigger();
        EXPECT_EQ(BoxTexts(), QStringList{QString::fromLatin1(row.Question)});
        EXPECT_EQ(CodesSince(mark), QStringList{row.Sent});
        // Without data: the action byte alone.
        for (const TSimRequest& r : SentSince(mark)) {
            // Picks the row's own action by the number after "4/".
            if (r.Code() == KActionCode && r.Data().at(0) == QString::fromLatin1(row.Sent).mid(2).toInt()) {
                EXPECT_EQ(r.Data().size(), 1u) << row.Action;
            }
        }
    }
}

TEST_F(VclDevice, FuelSwitchesCarryTheSwitchFlagAndTheHiddenKeysClickThePanelSwitch) {
    Connect();
    // The "with switch" actions send their action byte followed by 1; ActDisableMalfunction sends
    // 51 alone.
    const std::pair<const char*, TSimBytes> withSwitch[] = {{"ActToPetrolImmediatelyWithSwitch", {14, 1}},
                                                            {"ActToPetrolSequentiallyWithSwitch", {12, 1}},
                                                            {"ActToGasImmediatelyWithSwitch", {13, 1}},
                                                            {"ActToGasWithConditionsWithSwitch", {11, 1}},
                                                            {"ActDisableMalfunction", {51}}};
    for (const auto& [name, data] : withSwitch) {
        const std::size_t mark = Mark();
        Action(name)->trigger();
        std::vector<TSimBytes> sent;
        for (const TSimRequest& r : SentSince(mark)) {
            // Only requests with the row's action byte are collected, so polling traffic cannot
            // disturb the comparison.
            if (r.Code() == KActionCode && r.Data().at(0) == data[0]) {
                sent.push_back(r.Data());
            }
        }
        EXPECT_EQ(sent, std::vector<TSimBytes>{data}) << name;
    }
    // Running on petrol: Ctrl (a right click) goes to gas at once, the key alone with conditions.
    Tarvo->SetSystemState(3);
    ASSERT_TRUE(Rig.TarvoModule->FGetReadingsStd->Execute());
    // The hidden keys send action 13 or 11, each followed by 0.
    const std::pair<const char*, TSimBytes> hidden[] = {{"ActHiddenSwitchFuel", {13, 0}},
                                                        {"ActHiddenSwitchFuelWait", {11, 0}}};
    for (const auto& [name, data] : hidden) {
        const std::size_t mark = Mark();
        Action(name)->setEnabled(true);
        Action(name)->trigger();
        std::vector<TSimBytes> sent;
        for (const TSimRequest& r : SentSince(mark)) {
            // Both 11 and 13 are collected, so a key sending the other one would fail the
            // comparison.
            if (r.Code() == KActionCode && (r.Data().at(0) == 11 || r.Data().at(0) == 13)) {
                sent.push_back(r.Data());
            }
        }
        EXPECT_EQ(sent, std::vector<TSimBytes>{data}) << name;
    }

    // The panel's switch menu checks the relay entry the controller reports.
    for (const bool onGas : {true, false}) {
        // A relay pin of 1 ticks the gas entry, 0 the petrol entry, when the panel's switch menu
        // is updated.
        Set(Ui()->FRealEmulatorRelayPin, onGas ? 1 : 0);
        Ctl->UpdatePopMnPanelCylSwitch(nullptr);
        EXPECT_EQ(Action("ActSwitchRelaysToGas")->isChecked(), onGas);
        EXPECT_EQ(Action("ActSwitchRelaysToPetrol")->isChecked(), !onGas);
    }

    // OFF-LINE the hidden keys only beep.
    Ctl->MarkGasEcuOffline(true, true, false);
    const std::size_t mark = Mark();
    Action("ActHiddenSwitchFuel")->trigger();
    EXPECT_EQ(LastBeep(), QStringLiteral("ActHiddenSwitchFuelExecute"));
    Action("ActHiddenSwitchFuelWait")->trigger();
    EXPECT_EQ(LastBeep(), QStringLiteral("ActHiddenSwitchFuelWaitExecute"));
    EXPECT_TRUE(CodesSince(mark).isEmpty());
}

TEST_F(VclDevice, CancelOffLineCopiesTheModelIntoItsEditableCopiesWithoutAFrame) {
    Connect();
    // OFF-LINE: the model point holds 4, its editable copy 7, and the copy is marked as changed.
    Ctl->MarkGasEcuOffline(true, true, false);
    ASSERT_TRUE(Rig.Manager->IsOffLineModeActive());
    {
        TVariable::TSectionLock lock;
        Ui()->FModelPoints[2]->FTb->SetDoubleValue(4);
        Ui()->FLocalModelPoints[2]->FTb->SetDoubleValue(7);
        Ui()->FLocalModelManualChange->SetIntValue(1);
    }
    const std::size_t mark = Mark();
    // Esc on the model page while the model is saved automatically only beeps.
    Action("ActPreferenceModelAutoSave")->SetChecked(true);
    Action("ActHiddenModelManualRead")->setEnabled(true);
    Action("ActHiddenModelManualRead")->trigger();
    EXPECT_EQ(LastBeep(), QStringLiteral("ActHiddenModelManualReadExecute"));
    EXPECT_EQ(Get(Ui()->FLocalModelManualChange), 1);

    // Without auto-save, the copy takes the model's value (7 becomes 4), the mark clears,
    // READ_MODEL is delivered and no frame is sent.
    Action("ActPreferenceModelAutoSave")->SetChecked(false);
    Action("ActHiddenModelManualRead")->trigger();
    {
        TVariable::TSectionLock lock;
        EXPECT_DOUBLE_EQ(Ui()->FLocalModelPoints[2]->FTb->DoubleValue(), 4);
    }
    EXPECT_EQ(Get(Ui()->FLocalModelManualChange), 0);
    EXPECT_EQ(DeliveredMessages(), QStringList{"READ_MODEL"});
    EXPECT_TRUE(CodesSince(mark).isEmpty());
}

TEST_F(VclDevice, TheDetectionWaitsForTheCylindersThenDetectsAndReadsTheConfigurationBack) {
    Connect();
    // The standard readings are read once so the program sees the state just set.
    Tarvo->SetSystemState(3);  // running on petrol
    ASSERT_TRUE(Rig.TarvoModule->FGetReadingsStd->Execute());
    Rig.Platform.MessageBoxResult = mrYes;
    const QString status = QStringLiteral("Checking...\r\n\"Ignition sequence\"");
    // Without petrol times nothing is sent, whatever the wait.
    const std::pair<int, std::uint32_t> waits[] = {{3, 2000}, {4, 2000}, {6, 3000}, {8, 4000}};
    for (const auto& [cylinders, ms] : waits) {
        Set(Ui()->FConfigCylindersCount, cylinders);
        Ctl->Sleeps.clear();
        const std::size_t mark = Mark();
        Action("ActConfigDetectIgnitionSequenceLater")->trigger();
        ASSERT_FALSE(Ctl->Sleeps.empty()) << cylinders;
        EXPECT_EQ(Ctl->Sleeps[0], std::make_pair(ms, status)) << cylinders;
        // TbPresent is still false, so detection (action 50) is never sent.
        EXPECT_FALSE(CodesSince(mark).contains(QStringLiteral("4/50"))) << cylinders;
    }

    // With petrol times, through the question and the wait dialog: detection, then the read-back.
    TbPresent = true;
    Set(Ui()->FConfigCylindersCount, 4);
    Rig.Platform.MessageBoxes.clear();
    const std::size_t mark = Mark();
    // One wait dialog is shown and it is gone again when the action returns.
    Ctl->ActConfigDetectIgnitionSeqExecute();
    EXPECT_EQ(Ctl->WaitDialogs, 1);
    EXPECT_EQ(DlgWait, nullptr);
    ASSERT_FALSE(BoxTexts().isEmpty());
    EXPECT_TRUE(BoxTexts().first().startsWith(QStringLiteral("Continuation may result in changing")));
    const QStringList codes = CodesSince(mark);
    const qsizetype detect = codes.indexOf(QStringLiteral("4/50"));
    ASSERT_GE(detect, 0) << codes.join(' ').toStdString();
    // The configuration read must be the first counted request after detection.
    EXPECT_EQ(codes.indexOf(QString::number(KConfigReadCode), detect), detect + 1)
        << codes.join(' ').toStdString();
}

TEST_F(VclDevice, TheCylinderCountWorkerEndsWhenTheDetectionCannotBeQueued) {
    Connect();
    Tarvo->SetSystemState(3);
    ASSERT_TRUE(Rig.TarvoModule->FGetReadingsStd->Execute());
    TbPresent = true;
    Set(Ui()->FConfigCylindersCount, 4);
    // Disabled, so the detection the worker would queue cannot run.
    Action("ActConfigDetectIgnitionSequenceLater")->setEnabled(false);
    // Should the worker wait for a detection that never comes, the watchdog ends the wait.
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the timeout arrives while the trigger blocks, it closes the wait dialog so the test can
    // end; it must not fire.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        Ctl->RequestWaitDialogClose();
    });
    watchdog.start(5000);
    Action("ActConfigSelectCylinderCountLater")->trigger();
    EXPECT_FALSE(watchdogFired);
    // The worker ends by beeping from StartIgnitionSequenceDetection.
    EXPECT_EQ(LastBeep(), QStringLiteral("StartIgnitionSequenceDetection"));
}

TEST_F(VclDevice, OffLineTheCylinderCountRunsAtOnceAndKeepsTheTablesWhenAsked) {
    OfflineDirect();
    Set(Ui()->FConfigCylindersCount, 4);
    // Starts from the six-cylinder pair table so that a change to four cylinders shows.
    Rig.DI->SelectPredefinedPairTab(dcp_14_25_36_6cyl);
    Action("ActConfigSelectCylinderCount")->trigger();
    // OFF-LINE no wait dialog opens; the pairs switch to the four-cylinder table and one box
    // explains that detection is not possible.
    EXPECT_EQ(Ctl->WaitDialogs, 0);
    EXPECT_EQ(Rig.DI->GetDIPairs(), dcp_14_23_4cyl);
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_TRUE(BoxTexts()[0].startsWith(
        QStringLiteral("It is not possible to detect ignition sequence in off-line mode.")))
        << BoxTexts()[0].toStdString();
    ASSERT_GE(Ctl->Sleeps.size(), 1u);
    // The first recorded wait is 500 ms with "Writing settings...".
    EXPECT_EQ(Ctl->Sleeps[0], std::make_pair(500u, QStringLiteral("Writing settings...")));

    // The user keeps the tables: neither changes, nothing is reported.
    Set(Di()->FDILocalNoChangeGasPairsTab, 1);
    Rig.DI->SelectPredefinedPairTab(dcp_14_25_36_6cyl);
    const TDIIgnitionSequence gasTab = Rig.DI->GetDIIgnitionSequence();
    Rig.Platform.MessageBoxes.clear();
    Action("ActConfigSelectCylinderCount")->trigger();
    EXPECT_EQ(Rig.DI->GetDIPairs(), dcp_14_25_36_6cyl);
    EXPECT_EQ(Rig.DI->GetDIIgnitionSequence(), gasTab);
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty()) << BoxTexts().join('\n').toStdString();
}

}  // namespace
