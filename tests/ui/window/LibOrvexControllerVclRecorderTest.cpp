// labels: ui
// The controller's recorder files through their real dialogs: an empty recorder is not written,
// a save goes into the chosen file with the recorder extension, a failed write keeps the old file
// and says so at once, and a load takes the file's channel order with the channels the hardware may
// not offer replaced, the whole buffer only OFF-LINE; a file refused before anything of it is read
// leaves the recording held; a load that yields no sample says why, a UTF-16 one and the replay of
// many markings show their progress with Cancel; a name of the file system's full length is saved.

#include "App.ActionCatalogue.h"
#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "FileTraps.h"
#include "Lib.Binder.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.PortFinder.h"
#include "RActions.h"
#include "RecorderRig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <optional>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerVclRecorderTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The user: presses Cancel as soon as the progress dialog with Text shows (the click comes with the
// events the load lets through next). Listens while it lives.
struct TCancelOnShow : QObject {
    explicit TCancelOnShow(const char* AText) : Text(QString::fromUtf8(AText)) {
        App().installEventFilter(this);
    }
    ~TCancelOnShow() override { App().removeEventFilter(this); }
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* progress = qobject_cast<QProgressDialog*>(Watched);
        if (progress && Event->type() == QEvent::Show && progress->labelText() == Text) {
            Shown = true;
            QTimer::singleShot(0, progress, [progress] { progress->cancel(); });
        }
        return false;
    }
    QString Text;
    bool Shown = false;
};

// A recorder view that only keeps its channel order.
struct TOrderView : IRecorderView {
    TOrderArray Order;
    int Refreshes = 0;
    void RefreshView(bool, bool) override { ++Refreshes; }
    void RefreshValues() override {}
    void RequireRefresh() override {}
    void GetVariablesOrder(TOrderArray& AOrder) override { AOrder = Order; }
    void SetVariablesOrder(const TOrderArray& AOrder) override { Order = AOrder; }
    void SyncView(const TRecorderSyncData&) override {}
    void SendSync(const TRecorderSyncParams&) override {}
    void RecorderSettingsChanged() override {}
};

struct ControllerVclRecorder : ::testing::Test {
    ControllerVclRecorder() : Rig(60, false, false) {
        App();
        Config.SetPreventSaveIniFile(true);
        BuildActionCatalogue(&Actions, {});
        Finder = std::make_unique<TPortFinder>(Rig.Manager.get());
        Ctl = std::make_unique<TOrvexControllerVcl>(Rig.Manager.get(), &Rig.Logic, &Binder, Finder.get(),
                                                    &Config, &Queue);
        Ctl->AttachActionList(&Actions);
        Recorder.Recorder->RegisterView(&View);
        Rig.Manager->OnOfflineModeChange(true);
        // The user: picks File in every file dialog and confirms replacing it.
        QObject::connect(&User, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                if (Dialogs.size() > 20) {
                    dialog->reject();  // a file the dialog does not take: the test fails, not hangs
                    return;
                }
                Dialogs << dialog->objectName();
                Filters = dialog->nameFilters();
                SelectedFilter = dialog->selectedNameFilter();
                dialog->selectFile(File);
                // Queued: accepting may ask whether to replace the file, in a loop of its own.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    yes->click();
                }
            }
        });
        User.start(10);
    }
    ~ControllerVclRecorder() override {
        User.stop();
        Recorder.Recorder->UnregisterView(&View);
        Ctl.reset();
    }
    // Samples recorded as the polling thread records them.
    void Record(int Count) {
        Recorder.Recorder->StartRecording(false);
        for (int i = 0; i < Count; ++i) {
            Recorder.Record(800 + 100 * i, 1.2, 3);
        }
        Recorder.Recorder->StopRecording();
    }
    QStringList Warnings() const {
        QStringList texts;
        for (const auto& box : Rig.Platform.MessageBoxes) {
            texts << box.Msg;
        }
        return texts;
    }
    // After a save that could not replace File: the old content is there, and one warning names it.
    void ExpectOldFileKeptAndTold() {
        QFile old(File);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old content");
        ASSERT_EQ(Warnings().size(), 1);
        EXPECT_TRUE(Warnings()[0].contains(File)) << Warnings()[0].toStdString();
        Rig.Platform.MessageBoxes.clear();
    }

    QTemporaryDir Dir;
    TConnectionRig Rig;
    // Before the recorder, which takes its settings section from the program's configuration.
    TConfig Config;
    TRecorderRig Recorder;
    TOrderView View;
    TBinder Binder;
    TMessageQueue Queue;
    QObject Actions;
    std::unique_ptr<TPortFinder> Finder;
    std::unique_ptr<TOrvexControllerVcl> Ctl;
    QTimer User;
    QString File;
    QStringList Dialogs;
    QStringList Filters;
    QString SelectedFilter;
};

TEST_F(ControllerVclRecorder, AnEmptyRecorderIsNotWrittenAndClosingMayGoOn) {
    File = Dir.filePath("empty.srf");
    EXPECT_TRUE(Ctl->PerformSaveRecorderFile());
    EXPECT_EQ(Warnings(), QStringList{"Cannot save empty file."});
    EXPECT_TRUE(Dialogs.isEmpty());
    EXPECT_FALSE(QFile::exists(File));
    Rig.Platform.MessageBoxes.clear();
}

// Saved under the name typed without extension, in the recorder's format; the data folder follows
// the file. Loading only its channel order: a channel that exists but may not be offered
// (DebugHidden) takes the default channel of its position (2: "RealAvgTg").
TEST_F(ControllerVclRecorder, ASavedFileGivesItsChannelOrderBack) {
    Record(2);
    View.Order = {"RealRPM", "DebugHidden", "RealPcol"};
    File = Dir.filePath("drive");
    ASSERT_TRUE(Ctl->PerformSaveRecorderFile());
    EXPECT_EQ(Dialogs, QStringList{"SaveDialogRec"});
    EXPECT_EQ(Filters, (QStringList{"All files (*.*)", "Recorder files (*.srf)"}));
    EXPECT_EQ(SelectedFilter, "Recorder files (*.srf)");
    const QString saved = Dir.filePath("drive.srf");
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(Config.ProgramDataDir(), Dir.path());
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();

    View.Order = {};
    File = saved;
    Recorder.Recorder->StartRecording(false);
    Ctl->PerformLoadRecorderBuffer(true);
    EXPECT_EQ(Dialogs.last(), "OpenDialogRec");
    EXPECT_EQ(View.Order[0], "RealRPM");
    EXPECT_EQ(View.Order[1], "RealAvgTg");
    EXPECT_EQ(View.Order[2], "RealPcol");
    EXPECT_TRUE(Recorder.Recorder->Recording());  // only the order: recording goes on
    EXPECT_GT(View.Refreshes, 0);
    Recorder.Recorder->StopRecording();
    EXPECT_TRUE(Ctl->LastLoadedRecorderFile().isEmpty());
    EXPECT_TRUE(Recorder.TakeWarnings().isEmpty());
}

// While connected a whole buffer is not loaded: the warning, and no dialog. OFF-LINE it is, the
// file becomes the last loaded one and a recording stays stopped.
TEST_F(ControllerVclRecorder, AWholeBufferIsLoadedOnlyOffLine) {
    Record(1);
    File = Dir.filePath("whole.srf");
    ASSERT_TRUE(Ctl->PerformSaveRecorderFile());
    const int dialogs = static_cast<int>(Dialogs.size());

    Rig.Manager->OnOfflineModeChange(false);
    Ctl->PerformLoadRecorderBuffer(false);
    EXPECT_EQ(Warnings(), QStringList{"Recorder buffer can be loaded only in OFF-LINE mode"});
    EXPECT_EQ(Dialogs.size(), dialogs);
    Rig.Platform.MessageBoxes.clear();

    Rig.Manager->OnOfflineModeChange(true);
    Recorder.Recorder->StartRecording(false);
    Ctl->PerformLoadRecorderBuffer(false);
    EXPECT_EQ(Ctl->LastLoadedRecorderFile(), File);
    EXPECT_FALSE(Recorder.Recorder->Recording());
    EXPECT_EQ(Recorder.Recorder->DataCount(), 1);
    EXPECT_TRUE(Recorder.TakeWarnings().isEmpty());
}

// A file that cannot be replaced: the old one stays as it was, the user is told, and the answer is
// false (a close waiting for the save stops).
TEST_F(ControllerVclRecorder, AFailedWriteKeepsTheOldFileAndSaysSo) {
    Record(1);
    const QString folder = Dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    File = folder + "/old.srf";
    {
        QFile old(File);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
    bool saved = true;
    {
        TPermissionBitsHold hold;
        saved = Ctl->PerformSaveRecorderFile();
    }
    ::chmod(folder.toLocal8Bit().constData(), 0755);
    EXPECT_FALSE(saved);
    ExpectOldFileKeptAndTold();
}

// A file that cannot be replaced, read-only or in a read-only folder, is refused at once (no wait
// for a second try that cannot help): the old file stays, the user is told, the answer is false.
// The read-only file is refused also to root, who may write anything: its owner's write bit counts.
TEST_F(ControllerVclRecorder, ASaveThatCannotReplaceTheFileIsRefusedAtOnce) {
    using namespace std::chrono_literals;
    Record(1);
    struct TCase {
        const char* What;
        bool ReadOnlyFolder;
    };
    const TCase cases[] = {
        {.What = "read-only file", .ReadOnlyFolder = false},
        {.What = "read-only folder", .ReadOnlyFolder = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString folder = Dir.filePath(c.What);
        ASSERT_TRUE(QDir().mkpath(folder));
        File = folder + "/old.srf";
        {
            QFile old(File);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        const QByteArray locked = (c.ReadOnlyFolder ? folder : File).toLocal8Bit();
        ASSERT_EQ(::chmod(locked.constData(), c.ReadOnlyFolder ? 0555 : 0444), 0);
        QElapsedTimer clock;
        clock.start();
        bool saved = true;
        {
            std::optional<TPermissionBitsHold> hold;
            if (c.ReadOnlyFolder) {
                hold.emplace();
            }
            saved = Ctl->PerformSaveRecorderFile();
        }
        const auto took = std::chrono::milliseconds(clock.elapsed());
        ::chmod(locked.constData(), 0755);
        EXPECT_FALSE(saved);
        EXPECT_LT(took, 2500ms);
        ExpectOldFileKeptAndTold();
    }
}

// A name of the file system's full length (255 characters with the extension) is saved like any
// other, nothing else is left in its folder, and it loads back.
TEST_F(ControllerVclRecorder, ANameOfTheFullLengthIsSaved) {
    Record(2);
    QDir folder(Dir.filePath("long"));
    ASSERT_TRUE(folder.mkpath("."));
    File = folder.filePath(QString(251, 'r') + ".srf");
    EXPECT_TRUE(Ctl->PerformSaveRecorderFile());
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(File).fileName()});
    Recorder.Recorder->ClearBuffer(true);
    Ctl->PerformLoadRecorderBuffer(false);
    EXPECT_EQ(Recorder.Recorder->DataCount(), 2);
    EXPECT_EQ(Ctl->LastLoadedRecorderFile(), File);
    EXPECT_TRUE(Recorder.TakeWarnings().isEmpty());
}

// Files refused before anything of them is read, through the Load action: the recording held, its
// marking and the channel order stay as they were, the user is told why, and the file is not named
// as the last loaded one.
TEST_F(ControllerVclRecorder, AFileRefusedBeforeAnythingIsReadLeavesTheRecordingHeld) {
    Recorder.Recorder->StartRecording(false);
    Recorder.Record(1500);
    ::MessageQueue->DeliverImmediate(nullptr, QStringLiteral("MARKINGS_ADD"));
    Recorder.Record(1600);
    Recorder.Recorder->StopRecording();
    View.Order = {"RealPcol", "RealRPM"};
    const TOrderArray held = View.Order;
    const QByteArray head = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    struct TCase {
        const char* What;
        QByteArray Bytes;  // empty: a FIFO
        QString Reason;
        std::int64_t MemoryLimit = 0;  // 0: the recorder's own
    };
    const TCase cases[] = {
        {.What = "foreign first line",
         .Bytes = "OSCILLOSCOPE\r\n",
         .Reason = "[A1] - Unrecognized file header"},
        {.What = "separator without quotes",
         .Bytes = "RECDATA\r\nDecimalSeparator;.\r\n",
         .Reason = "[A2] - Invalid element in file header"},
        {.What = "a block before any set header",
         .Bytes = head + "RECBLOCK\r\n2024-03-05 14:07:09.120;0.000;1\r\n",
         .Reason = "[B3] - Missing header of variables block"},
        {.What = "a field without a name in the first set header",
         .Bytes = head + "Date/Time|x;RecordingTime;|rpm|0|1|1\r\n",
         .Reason = "[B4] - Missing variable name in header of variables block"},
        {.What = "cut in the first set header",
         .Bytes = head + "Date/Time|x;RecordingTime;RealR",
         .Reason = "The file ends early, in the middle of line 3."},
        {.What = "a FIFO", .Bytes = {}, .Reason = "is not a file"},
        {.What = "larger than the buffer may grow to",
         .Bytes = head + "Date/Time|x;RealRPM\r\nRECBLOCK\r\n2024-03-05 14:07:09.120;1\r\n",
         .Reason = "is too large",
         .MemoryLimit = 40},
    };
    const std::int64_t limit = Recorder.Recorder->Buffer()->MemoryLimit();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        File = Dir.filePath("refused.srf");
        QFile::remove(File);
        if (c.Bytes.isEmpty()) {
            MakeFifo(File);
        } else {
            QFile f(File);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Bytes);
        }
        Recorder.Recorder->Buffer()->SetMemoryLimit(c.MemoryLimit > 0 ? c.MemoryLimit : limit);
        Ctl->PerformLoadRecorderBuffer(false);
        Recorder.Recorder->Buffer()->SetMemoryLimit(limit);
        ASSERT_EQ(RecorderLayout(*Recorder.Recorder), "[0+2]");
        EXPECT_EQ(Recorder.Recorder->FindSample(0).Value(3), 1500);
        EXPECT_EQ(Recorder.Recorder->FindSample(1).Value(3), 1600);
        EXPECT_TRUE(Recorder.Recorder->FindSample(1).MarkingHere());
        EXPECT_EQ(View.Order, held);
        EXPECT_TRUE(Ctl->LastLoadedRecorderFile().isEmpty());
        const QStringList told = Recorder.TakeWarnings();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(c.Reason)) << told[0].toStdString();
        EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();
    }
}

// Loaded through the action, a file whose set headers and blocks yield no sample (5,000 repeated
// headers are 105 KB) leaves an empty recorder with no set or block, and the user is told why.
TEST_F(ControllerVclRecorder, AFileThatYieldsNoSampleSaysWhy) {
    const QByteArray head = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
    const QByteArray header = "Date/Time|x;RealRPM\r\n";
    struct TCase {
        const char* What;
        QByteArray Bytes;
        QString Reason;
    };
    const TCase cases[] = {
        {.What = "5,000 repeated set headers",
         .Bytes = head + header.repeated(5000),
         .Reason = "No sample was read: the file has no block of samples."},
        {.What = "20,000 empty blocks",
         .Bytes = head + header + QByteArray("RECBLOCK\r\n").repeated(20000),
         .Reason = "No sample was read: none of the file's 20000 blocks holds a sample line."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Record(1);
        File = Dir.filePath("shape.srf");
        {
            QFile f(File);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.Bytes);
        }
        Ctl->PerformLoadRecorderBuffer(false);
        EXPECT_EQ(RecorderLayout(*Recorder.Recorder), "");
        EXPECT_EQ(Warnings(), QStringList{"Invalid recorder file: \r\n" + File + "\r\n\r\n * " + c.Reason});
        Rig.Platform.MessageBoxes.clear();
        EXPECT_TRUE(Recorder.TakeWarnings().isEmpty());
    }
}

// A UTF-16 recording loaded through the action shows its progress piece by piece, and its Cancel
// stops the load with the samples read so far.
TEST_F(ControllerVclRecorder, AUtf16RecordingShowsProgressAndCancels) {
    constexpr int KSamples = 2000;
    QString text = QStringLiteral(
        "RECDATA\r\nDecimalSeparator;\".\"\r\nDate/Time|x;RecordingTime;RealRPM|rpm|0|8000|1\r\nRECBLOCK\r\n");
    for (int i = 0; i < KSamples; ++i) {
        text += QStringLiteral("2024-03-05 14:07:09.120;0.000;%1\r\n").arg(800 + i);
    }
    File = Dir.filePath("wide.srf");
    {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)(text));
    }
    Recorder.Recorder->SetReadPieceSize(4096);
    const TCancelOnShow user("Reading recorder data from file...");
    Ctl->PerformLoadRecorderBuffer(false);
    EXPECT_TRUE(user.Shown);
    const QString error = Recorder.Recorder->LastReadError();
    EXPECT_TRUE(error.startsWith("Invalid recorder file: \r\n\r\n * Loading was cancelled. Read: "))
        << error.toStdString();
    EXPECT_EQ(Recorder.TakeWarnings(),
              QStringList{"Invalid recorder file: \r\n" + File + "\r\n\r\n" + error});
    EXPECT_GT(Recorder.Recorder->DataCount(), 0);
    EXPECT_LT(Recorder.Recorder->DataCount(), KSamples);
    EXPECT_TRUE(Warnings().isEmpty());
}

// A recording with many markings loaded through the action: their replay shows its progress, and
// its Cancel stops the replay with the recording whole, loaded, and its last sample reviewed.
TEST_F(ControllerVclRecorder, TheReplayOfManyMarkingsShowsProgressAndCancels) {
    constexpr int KSamples = 1000;
    QByteArray bytes =
        "RECDATA\r\nDecimalSeparator;\".\"\r\nDate/Time|x;RecordingTime;RealRPM|rpm|0|8000|1\r\nRECBLOCK\r\n";
    for (int i = 0; i < KSamples; ++i) {
        bytes += "2024-03-05 14:07:09.120;0.000;" + QByteArray::number(800 + i) + ";M\r\n";
    }
    File = Dir.filePath("marked.srf");
    {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    struct TPointsPage : QObject {
        int Points = 0;
        void OnMarking(const TMessageParams&) { ++Points; }
    } page;
    ::MessageQueue->Subscribe(QStringLiteral("MARKINGS_ADD"), false,
                              TMessageHandler(&page, &TPointsPage::OnMarking));
    const TCancelOnShow user("Replaying markings...");
    Ctl->PerformLoadRecorderBuffer(false);
    EXPECT_TRUE(user.Shown);
    EXPECT_GT(page.Points, 0);
    EXPECT_LT(page.Points, KSamples);
    EXPECT_EQ(Recorder.Recorder->DataCount(), KSamples);
    EXPECT_EQ(Recorder.Recorder->TrackerPosition(), KSamples - 1);
    EXPECT_EQ(Ctl->LastLoadedRecorderFile(), File);
    EXPECT_TRUE(Recorder.TakeWarnings().isEmpty());
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();
}

}  // namespace
