// labels: core
// The recorder's data model through the recorder itself: the default list and its index, sets and
// blocks as recordings start and stop, buffer positions, readings without a valid value, markings,
// clearing, the tracker and the OFF-LINE replay, the view registry, the memory limit, and the
// "Recorder" INI section.

#include "RecorderRig.h"

#include "App.Preferences.h"
#include "Lib.Common.h"
#include "Lib.VclCommonCore.h"
#include "Platform.IniFiles.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// A recorder view that logs what the recorder asks of it.
class TLogView : public QObject, public IRecorderView {
public:
    explicit TLogView(QStringList* ALog, const QString& AName) : Log(ALog), Name(AName) {}
    void RefreshView(bool FullRepaint, bool CanChangePos) override {
        *Log << QStringLiteral("%1 view %2%3").arg(Name).arg(int(FullRepaint)).arg(int(CanChangePos));
    }
    void RefreshValues() override { *Log << Name + " values"; }
    void RequireRefresh() override { *Log << Name + " require"; }
    void GetVariablesOrder(TOrderArray& Order) override { Order[0] = Name; }
    void SetVariablesOrder(const TOrderArray& Order) override { *Log << Name + " order " + Order[0]; }
    void SyncView(const TRecorderSyncData& Data) override {
        *Log << QStringLiteral("%1 sync %2%3")
                    .arg(Name)
                    .arg(Data.Position)
                    .arg(Data.Params.Contains(rspMiddle) ? " middle" : "");
    }
    void SendSync(const TRecorderSyncParams&) override { *Log << Name + " send"; }
    void RecorderSettingsChanged() override { *Log << Name + " settings"; }
    QStringList* Log;
    QString Name;
};

QStringList Names(const TVariableRecList* List) {
    QStringList names;
    for (int i = 0; i < List->Count(); ++i) {
        names << List->Items(i)->Source->Name();
    }
    return names;
}

TEST(RecorderModel, DefaultListPutsPermanentChannelsFirstAndIndexesTheUIState) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    EXPECT_EQ(Names(r.CurrentVariables()),
              (QStringList{"RealSystemState", "ConfigGasTemp", "RealAutoReturnModeActive", "RealRPM",
                           "RealPcol", "RealTred", "DebugHidden"}));
    EXPECT_EQ(r.SystemStateIdx(), 0);
    EXPECT_EQ(r.AutoRetIdx(), 2);
    for (const TVariableRecList* list : {r.CurrentVariables(), r.AllVariables()}) {
        for (int i = 0; i < list->Count(); ++i) {
            const TVariableRec* rec = list->Items(i);
            EXPECT_EQ(rig.UIState.GetVariableByIndex(rec->UiVarIdx)->Name(), rec->Source->Name());
            EXPECT_NE(rig.UIState.GetVariableByIndex(rec->UiVarIdx), rec->Source);  // the UI twin
        }
    }
    EXPECT_EQ(r.AllCategories(), QStringList{"Readings"});
}

TEST(RecorderModel, BrokenCataloguesAreProgrammingErrors) {
    TVariableList vars;
    auto* a = TByteVariable::Create(&vars, QStringLiteral("RealA"));
    auto* b = TByteVariable::Create(&vars, QStringLiteral("RealB"));
    struct TCase {
        const char* What;
        std::function<void(TVariableRecList&)> Fill;
        const char* Message;
    };
    const TCase cases[] = {
        {.What = "the same variable twice",
         .Fill =
             [&](TVariableRecList& l) {
                 l.Add(a, 0, 1, {}, true, true, false);
                 l.Add(a, 0, 2, {}, true, true, false);
             },
         .Message = "$$$$ Variable RealA added mutiple times to recorder"},
        {.What = "permanent but not recorded",
         .Fill = [&](TVariableRecList& l) { l.Add(b, 0, 1, {}, false, true, true); },
         .Message = "$$$$ Programming error, variable RealB must have Recorded set to True"},
    };
    for (const TCase& c : cases) {
        TDataRecorder recorder;
        c.Fill(*recorder.AllVariables());
        TVariableRecList list;
        try {
            recorder.GetDefaultRecList(&list);
            ADD_FAILURE() << c.What << ": no error";
        } catch (const EProgrammingError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message)) << c.What;
        }
    }
    // Views colour their background by the system state: a list without it cannot be used.
    TDataRecorder recorder;
    recorder.AllVariables()->Add(a, 0, 1, {}, true, true, true);
    try {
        recorder.PrepareSettings(true);
        ADD_FAILURE() << "no error";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$ Variable idx not found: [RealSystemState]"));
    }
}

TEST(RecorderModel, EmptyBuffer) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    EXPECT_EQ(r.DataCount(), 0);
    EXPECT_EQ(r.FindBlock(0), nullptr);
    EXPECT_FALSE(r.FindSample(0));
    r.SetTrackerPosition(5);
    EXPECT_EQ(r.TrackerPosition(), 200);
    EXPECT_FALSE(r.GoToNextMarking());
    EXPECT_FALSE(r.GoToPreviousMarking());
}

TEST(RecorderModel, StartsOpenBlocksAndAChangedListOpensASet) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    r.StartRecording(false);
    rig.Record(800);
    rig.Record(900);
    r.StopRecording();
    r.StartRecording(false);  // no change: a block in the same set
    rig.Record(1000);
    r.StartRecording(false);  // while recording: a new block at the current position (a gap in views)
    rig.Record(1100);
    rig.Record(1200);
    r.StopRecording();
    EXPECT_EQ(RecorderLayout(r), "[0+2 2+1 3+2]");

    r.CurrentVariables()->SetChanged(true);  // as after a reset of the list
    r.StartRecording(false);
    rig.Record(1300);
    r.StopRecording();
    r.StartRecording(true);  // forced
    r.StopRecording();
    EXPECT_EQ(RecorderLayout(r), "[0+2 2+1 3+2] [5+1] [6+0]");
    EXPECT_EQ(r.DataCount(), 6);
    EXPECT_EQ(r.Position(), 6);

    // Positions are contiguous over all sets and blocks.
    const double rpm[] = {800, 900, 1000, 1100, 1200, 1300};
    for (int p = 0; p < 6; ++p) {
        const TRecDataArray s = r.FindSample(p);
        ASSERT_TRUE(s) << p;
        EXPECT_EQ(s.Value(3), rpm[p]) << p;  // column 3 is RealRPM
    }
    EXPECT_EQ(r.FindBlock(2), r.Buffer()->GetRecorderSet(0)->GetBlock(1));
    EXPECT_EQ(r.FindBlock(5), r.Buffer()->GetRecorderSet(1)->GetBlock(0));
    EXPECT_EQ(r.FindBlock(6), nullptr);
    EXPECT_FALSE(r.FindSample(6));
    // Stopping moved the review to the end.
    EXPECT_EQ(r.TrackerPosition(), 5);
}

TEST(RecorderModel, ASampleHoldsEveryChannelAndNoValidReadingIsZero) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    rig.Dev("RealTred")->SetDoubleValue(85.5);
    rig.Dev("RealAutoReturnModeActive")->SetDoubleValue(1);
    // The UI state shows no valid reading for the manifold pressure.
    rig.UI("RealPcol")->SetCustomFormatting(QStringLiteral("%f"), [](TVariable*, QString& Text) {
        Text = "-----";
    });
    rig.UI("RealPcol")->SetDoubleValue(3);
    const TDateTime before = Now();
    r.StartRecording(false);
    rig.Record(2500, 1.25, 5);
    const TRecDataArray s = r.FindSample(0);
    ASSERT_TRUE(s);
    ASSERT_EQ(s.Count(), 7);
    const double expected[] = {5, 60, 1, 2500, 0, 85.5, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(s.Value(i), expected[i]) << i;
    }
    EXPECT_GE(s.When(), before - 1.0 / MSecsPerDay);
    EXPECT_LE(s.When(), Now() + 1.0 / MSecsPerDay);
    EXPECT_FALSE(s.MarkingHere());
    r.StopRecording();
}

TEST(RecorderModel, MarkingsAddAndClear) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    auto add = [&] { rig.Queue.DeliverImmediate(nullptr, QStringLiteral("MARKINGS_ADD")); };
    auto clear = [&] { rig.Queue.DeliverImmediate(nullptr, QStringLiteral("MARKINGS_CLEAR")); };
    auto marks = [&] {
        QString m;
        for (int p = 0; p < r.DataCount(); ++p) {
            m += r.FindSample(p).MarkingHere() ? 'M' : '.';
        }
        return m;
    };
    add();  // not recording: nothing
    r.StartRecording(false);
    EXPECT_EQ(r.MarkingsToAdd(), 0);
    rig.Record(1);
    add();
    add();
    add();  // three within one step mark the next three samples
    for (int i = 0; i < 5; ++i) {
        rig.Record(i);
    }
    EXPECT_EQ(marks(), ".MMM..");

    add();
    clear();  // while recording: at the next sample, pending requests dropped
    EXPECT_EQ(marks(), ".MMM..");
    rig.Record(9);
    EXPECT_EQ(marks(), ".......");
    EXPECT_EQ(r.MarkingsToAdd(), 0);

    add();
    rig.Record(10);
    r.StopRecording();
    EXPECT_EQ(marks(), ".......M");
    clear();  // not recording: at once
    EXPECT_EQ(marks(), "........");
}

TEST(RecorderModel, FullClearLeavesOneEmptySetAndTellsTheSubscribers) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    QStringList heard;
    int token = 0;
    for (const char* name : {"MARKINGS_CLEAR", "REC_SEARCH_CLEAR"}) {
        rig.Queue.Subscribe(
            QString::fromLatin1(name), false,
            TMessageHandler(&token, name, [&heard](const TMessageParams& p) { heard << p.MessageName(); }));
    }
    r.StartRecording(false);
    rig.Record(1);
    rig.Record(2);
    r.StopRecording();
    r.Buffer()->SearchResults().push_back({.First = 0, .Last = 1});
    r.ClearBuffer(true);
    EXPECT_EQ(heard, (QStringList{"MARKINGS_CLEAR", "REC_SEARCH_CLEAR"}));
    EXPECT_EQ(RecorderLayout(r), "[]");
    EXPECT_EQ(r.DataCount(), 0);
    EXPECT_EQ(r.Position(), 0);
    EXPECT_TRUE(r.Buffer()->SearchResults().empty());
    EXPECT_TRUE(r.Buffer()->IsIteratorReset());
    r.StartRecording(false);
    rig.Record(3);
    r.StopRecording();
    EXPECT_EQ(RecorderLayout(r), "[0+1]");
}

TEST(RecorderModel, ReplayOffLineShowsTheTrackerSampleAndKeepsPermanentSettings) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    r.StartRecording(false);
    rig.Record(1500, 0.5, 5);
    rig.Dev("ConfigGasTemp")->SetDoubleValue(70);  // recorded as 70 from now on
    rig.Record(1600, 0.75, 3);
    r.StopRecording();
    rig.Dev("ConfigGasTemp")->SetDoubleValue(90);
    rig.UI("ConfigGasTemp")->SetDoubleValue(90);

    // On-line the UI state shows the controller, not the recording.
    r.SetTrackerPosition(0);
    r.UpdateTrackerData();
    EXPECT_EQ(rig.UI("RealRPM")->DoubleValue(), 0);

    rig.Manager.OffLine = true;
    r.SetTrackerPosition(1);
    r.SetTrackerPosition(0);
    rig.UI("RealRPM")->SetDirty(true);
    r.UpdateTrackerData();
    EXPECT_EQ(rig.UI("RealRPM")->DoubleValue(), 1500);
    EXPECT_EQ(rig.Dev("RealRPM")->DoubleValue(), 1500);
    EXPECT_EQ(rig.UI("RealPcol")->DoubleValue(), 0.5);
    EXPECT_EQ(rig.UI("RealSystemState")->DoubleValue(), 5);
    EXPECT_FALSE(rig.UI("RealRPM")->Dirty());
    EXPECT_EQ(rig.UI("ConfigGasTemp")->DoubleValue(), 90);  // persistable and permanent: untouched
    EXPECT_EQ(rig.Dev("ConfigGasTemp")->DoubleValue(), 90);

    // A position past the end shows the last sample; an unmoved tracker shows nothing again.
    r.DisplayTrackerDataInUIState(99, false);
    EXPECT_EQ(rig.UI("RealRPM")->DoubleValue(), 1600);
    rig.UI("RealRPM")->SetDoubleValue(1);
    r.UpdateTrackerData();
    EXPECT_EQ(rig.UI("RealRPM")->DoubleValue(), 1);
}

TEST(RecorderModel, MarkingNavigationAndReplayIncludeTheFirstSample) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    rig.Manager.OffLine = true;
    r.StartRecording(false);
    const int marked[] = {0, 3, 4};
    for (int p = 0; p < 6; ++p) {
        if (std::find(std::begin(marked), std::end(marked), p) != std::end(marked)) {
            rig.Queue.DeliverImmediate(nullptr, QStringLiteral("MARKINGS_ADD"));
        }
        rig.Record(1000 + p);
    }
    r.StopRecording();

    EXPECT_FALSE(r.GoToNextMarking());  // the tracker is on the last sample
    EXPECT_TRUE(r.GoToPreviousMarking());
    EXPECT_EQ(r.TrackerPosition(), 4);
    EXPECT_TRUE(r.GoToPreviousMarking());
    EXPECT_EQ(r.TrackerPosition(), 3);
    EXPECT_TRUE(r.GoToPreviousMarking());
    EXPECT_EQ(r.TrackerPosition(), 0);
    EXPECT_FALSE(r.GoToPreviousMarking());
    EXPECT_TRUE(r.GoToNextMarking());
    EXPECT_EQ(r.TrackerPosition(), 3);

    // The pages that collect marked points hear every marked sample, the first one included.
    QList<double> replayed;
    int token = 0;
    rig.Queue.Subscribe(QStringLiteral("MARKINGS_ADD"), false,
                        TMessageHandler(&token, "spy", [&](const TMessageParams&) {
                            replayed << rig.UI("RealRPM")->DoubleValue();
                        }));
    rig.Logic.SetSendUIStateChange(true);
    r.RestoreMarkingsInUI();
    EXPECT_EQ(replayed, (QList<double>{1000, 1003, 1004}));
    EXPECT_EQ(r.TrackerPosition(), 5);
    EXPECT_EQ(rig.UI("RealRPM")->DoubleValue(), 1005);
    EXPECT_TRUE(rig.Logic.SendUIStateChange());

    r.StartRecording(false);
    EXPECT_FALSE(r.GoToPreviousMarking());  // never while recording
    r.StopRecording();
}

TEST(RecorderModel, ViewsRegisterOnceFollowTheRecorderAndGoneViewsAreSkipped) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    QStringList log;
    TOrderArray order;
    order[0] = "kept";
    r.GetVariablesOrder(order);  // no view: unchanged
    EXPECT_EQ(order[0], "kept");

    TLogView first(&log, "A");
    auto second = std::make_unique<TLogView>(&log, "B");
    r.RegisterView(&first);
    r.RegisterView(&first);
    r.RegisterView(second.get());
    EXPECT_EQ(r.ViewsCount(), 2);
    EXPECT_TRUE(log.isEmpty());  // no synchronisation before the program's initialisation

    r.GetVariablesOrder(order);
    EXPECT_EQ(order[0], "A");
    r.CurrentVariables()->SetChanged(true);
    r.RefreshAllViews(false, true, false);
    EXPECT_EQ(log, (QStringList{"A values", "A view 01", "B values", "B view 01"}));
    log.clear();
    r.RefreshAllViews(true, false, false);  // the flag was read and cleared
    EXPECT_EQ(log, (QStringList{"A view 10", "B view 10"}));

    second.reset();  // destroyed without unregistering
    log.clear();
    r.SetViewsReviewPosition(7, true);
    r.SettingsChanged();
    EXPECT_EQ(log, (QStringList{"A sync 7 middle", "A settings"}));

    r.SetAutoSyncNewViews(true);
    TLogView third(&log, "C");
    log.clear();
    r.RegisterView(&third);
    EXPECT_EQ(log, (QStringList{"C settings", "A send"}));
    r.UnregisterView(&first);
    log.clear();
    r.SetVariablesOrder(order);
    EXPECT_EQ(log, QStringList{"C order A"});
}

TEST(RecorderModel, RecordingStopsWithAWarningAtTheMemoryLimit) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    // Room for the first two chunks of a block (16 and 32 samples of 7 values, time and mark)
    // uncompressed: the first compressed one and the second do not fit together.
    const std::int64_t perSample = 7 * 8 + 8 + 1;
    r.Buffer()->SetMemoryLimit(48 * perSample);
    r.StartRecording(false);
    for (int i = 0; i < 60; ++i) {
        rig.Record(i);
    }
    EXPECT_FALSE(r.Recording());
    EXPECT_EQ(r.DataCount(), 16);
    EXPECT_EQ(r.FindSample(15).Value(3), 15);
    EXPECT_LE(r.Buffer()->BytesHeld(), 48 * perSample);
    r.UpdateTrackerData();
    const QStringList warnings = rig.TakeWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Recording stopped: the recorder buffer is full."))
        << warnings[0].toStdString();
    EXPECT_EQ(r.TrackerPosition(), 15);
    r.ClearBuffer(true);
    EXPECT_EQ(r.Buffer()->BytesHeld(), 0);
}

TEST(RecorderModel, StoredSamplesStayReadableAndUnchangedValuesAreKeptOnce) {
    TRecorderRig rig;
    TDataRecorder& r = *rig.Recorder;
    r.StartRecording(false);
    rig.Record(-5);
    // A reader holding a sample while its chunk fills and is compressed still reads it.
    const TRecDataArray held = r.FindSample(0);
    for (int i = 1; i <= 20; ++i) {
        rig.Record(i);
    }
    EXPECT_EQ(held.Value(3), -5);
    constexpr int KCount = 20000;  // past the doubling chunks into the fixed-size ones
    for (int i = 21; i < KCount; ++i) {
        rig.Record(i, i / 1000.0);
    }
    r.StopRecording();
    for (int i = 0; i < KCount; ++i) {
        const TRecDataArray s = r.FindSample(i);
        ASSERT_EQ(s.Value(3), i == 0 ? -5 : i) << i;
        ASSERT_EQ(s.Value(4), i <= 20 ? 0 : i / 1000.0) << i;
        ASSERT_EQ(s.Value(0), 0) << i;
    }
    // Two of the seven channels change: a sample holds their two values, its time and its mark.
    // Beside them only the last two chunks of 1024 samples are kept sample by sample.
    const double mustHold = double(KCount) * (2 * 8 + 8 + 1);
    const double open = 2.0 * 1024 * 7 * 8;
    EXPECT_LT(double(r.Buffer()->BytesHeld()), mustHold * 1.2 + open);
    r.ClearBuffer(true);
    EXPECT_EQ(r.Buffer()->BytesHeld(), 0);
}

// A block read from a file is compressed whole when it ends; appending to it afterwards expands its
// last chunk again, and every sample keeps its values either way.
TEST(RecorderModel, AFinishedBlockTakesFurtherSamples) {
    TRecorderRig rig;
    TRecorderBlock* block = rig.Recorder->Buffer()->AddSet(true)->AddBlock(0, true);
    const int width = block->Width();
    ASSERT_EQ(width, 7);
    constexpr int KFirst = 40;  // the sixth chunk (1 + 2 + 4 + 8 + 16 + 32 samples) only partly filled
    std::vector<double> values(static_cast<std::size_t>(KFirst * width), 2.5);
    std::vector<TDateTime> when(KFirst, 45000.0);
    bool marks[KFirst] = {};
    for (int i = 0; i < KFirst; ++i) {
        values[static_cast<std::size_t>(i * width + 3)] = i;
    }
    marks[20] = true;
    block->AppendSamples(when.data(), values.data(), marks, KFirst);
    block->Finish();
    TRecDataArray next = block->PrepareAppend();
    std::fill_n(next.Values(), width, 0.0);
    next.Values()[3] = -1;
    next.SetWhen(45001.0);
    next.SetMarkingHere(false);
    block->AppendPrepared();
    ASSERT_EQ(block->DataCount(), KFirst + 1);
    for (int i = 0; i < KFirst; ++i) {
        const TRecDataArray s = block->Sample(i);
        ASSERT_EQ(s.Value(3), i) << i;
        ASSERT_EQ(s.Value(0), 2.5) << i;
        ASSERT_EQ(s.Value(6), 2.5) << i;
        ASSERT_EQ(s.MarkingHere(), i == 20) << i;
    }
    EXPECT_EQ(block->Sample(KFirst).Value(3), -1);
    EXPECT_EQ(block->Sample(KFirst).Value(0), 0);
    EXPECT_EQ(block->Sample(KFirst).When(), 45001.0);
}

class RecorderSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        Services = std::make_unique<TVclCommonCore>();
        Common = std::make_unique<TCommon>();
        Config = std::make_unique<TConfig>();
        Config->Init(QStringLiteral("Orvex Test"));
    }
    QTemporaryDir Home;
    std::unique_ptr<TVclCommonCore> Services;
    std::unique_ptr<TCommon> Common;
    std::unique_ptr<TConfig> Config;
};

TEST_F(RecorderSettings, KeysDefaultsAndImmediateSaves) {
    TDataRecorder recorder;
    TConfigSectionRecorder* s = recorder.RecorderSettings();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(recorder.IsAutostartActive());
    {
        QFile f(Config->IniFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[Recorder]\r\nBackground=0\r\nGrid=0\r\nTwinView=0\r\nScalePanel=1\r\nValuesPanel=0\r\n"
            "FullRange=1\r\nAutoStart=0\r\nLoadOrderWhenBuffer=0\r\nRecorderColor3=255\r\n");
    }
    Config->LoadIniFile({QStringLiteral("Recorder")});
    EXPECT_FALSE(s->ShowBackground());
    EXPECT_FALSE(s->ShowGrid());
    EXPECT_FALSE(s->TwinView());
    EXPECT_TRUE(s->ShowScalePanel());
    EXPECT_FALSE(s->ShowValuesPanel());
    EXPECT_TRUE(s->FullGraphRange());
    EXPECT_FALSE(s->AutoStart());
    EXPECT_FALSE(s->LoadOrderWhenBuffer());
    EXPECT_FALSE(recorder.IsAutostartActive());
    EXPECT_EQ(s->Colors()[3], 255);
    EXPECT_EQ(s->Colors()[0], 0x0000FF);   // red 255
    EXPECT_EQ(s->Colors()[15], 0xC46200);  // 0, 98, 196

    s->SetAutoStart(true);  // saved at once
    TMemIniFile ini(Config->IniFilePath());
    EXPECT_TRUE(ini.ReadBool("Recorder", "AutoStart", false));
    EXPECT_EQ(ini.ReadInteger("Recorder", "RecorderColor15", 0), 0xC46200);
    EXPECT_THROW(s->SetValueColor(16, 0), std::out_of_range);
    EXPECT_THROW(s->SetColors(std::vector<TColor>(15, 0)), std::out_of_range);
}

}  // namespace
