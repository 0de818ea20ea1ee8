// labels: e2e
// The whole program offscreen against the simulated controller: recording started from the
// Recorder tab while the engine speed ramps up, a marking added, recording stopped; on the page the
// cursor is clicked, stepped by one and by 16 and the chart zoomed in twice; the small recorder
// window's chart follows the page; the search dialog finds where the speed passed a value and every
// view goes there; the recording is saved, the program goes OFF-LINE and loads it back: the same
// samples, marking and value labels return. Bad recordings loaded OFF-LINE: a long one shows its
// progress and is cancelled, keeping what was read; one whose values its variables cannot hold
// (578 for the one-byte work type, 1e300 for the engine speed) loads, draws and is reviewed without
// an error, and after connecting a change on the basic page still reaches the controller.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "GlowButtonMenu.h"
#include "Lib.BaseView.h"
#include "Lib.DataRecorder.h"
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
#include "Win.CtlRecorderChart.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"
#include "Win.DlgRecorder.h"
#include "Win.DlgRecorderSearch.h"
#include "Win.FormMain.h"
#include "Win.PageRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

using namespace std::chrono_literals;

// The engine speed in the standard readings: after ten two-byte injection times, high byte first.
void SetEngineSpeed(TSimTarvo& Tarvo, int Rpm) {
    constexpr std::size_t KRpmOffset = 20;
    TSimBytes bytes = Tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
    bytes[KRpmOffset] = static_cast<std::uint8_t>(Rpm >> 8);
    bytes[KRpmOffset + 1] = static_cast<std::uint8_t>(Rpm & 0xFF);
    Tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), bytes);
}

struct TSample {
    std::vector<double> Values;
    bool Marking;
};

std::vector<TSample> Samples(const TDataRecorder& Recorder) {
    std::vector<TSample> samples;
    for (int p = 0; p < Recorder.DataCount(); ++p) {
        const TRecDataArray s = Recorder.FindSample(p);
        std::vector<double> values;
        for (int i = 0; i < s.Count(); ++i) {
            values.push_back(s.Value(i));
        }
        samples.push_back({values, s.MarkingHere()});
    }
    return samples;
}

QStringList ValueLabels(TCtlRecorderView* View) {
    QStringList texts;
    for (int i = 0; i < View->CtlPanel()->ValuesCount(); ++i) {
        texts << View->CtlPanel()->GetValue(i).AValue->text();
    }
    return texts;
}

TEST(RecorderReviewE2E, RecordReviewSearchSaveAndLoadOffline) {
    TOrvexApplication& app = TestApplication("WinRecorderReviewE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    tarvo.SetSystemState(5);
    SetEngineSpeed(tarvo, 1000);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ramp.srf"));
    QTimer user;
    AnswerDialogs(user, file, {QStringLiteral("SaveDialogRec"), QStringLiteral("OpenDialogRec")});

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    std::vector<TSample> recorded;
    std::vector<TSample> loaded;
    QStringList labelsBefore;
    QStringList labelsAfter;
    struct TStep {
        QString What;
        int Expected;
        int Actual;
    };
    std::vector<TStep> steps;
    QString zoomText;
    QString nextHint;
    int smallFollowed = -1;
    QString resultText;
    QString expectedResultText;
    int pageAtResult = -1;
    int chartAtResult = -1;
    int resultStart = -1;

    const auto scenario = [&] {
        auto close = qScopeGuard([&] {
            RecorderZoom = 1;
            Config->Preferences()->StoreAskIfSaveRecorder(false);
            KeepClosing(form);
        });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        ConnectToPort(*startup, sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        QAbstractButton* startStop = RibbonButton(form, "ActTwoStRecordStartStop");
        if (!startStop) {
            return fail("no start/stop button on the Recorder tab");
        }
        // The tab's button: its mark follows the recorder on the next tick, so a click that only
        // brought the mark in line is followed by a second one.
        const auto record = [&](bool On) {
            for (int click = 0; click < 2 && DataRecorder->Recording() != On; ++click) {
                startStop->click();
            }
            return DataRecorder->Recording() == On;
        };
        // Recording may have started by itself: stopped and emptied, then started from the tab.
        WaitFor([] { return DataRecorder->Recording(); }, 3s);
        if (!record(false)) {
            return fail("the tab's button did not stop recording");
        }
        controller->Action("ActRecordClear")->Execute();
        if (DataRecorder->DataCount() != 0) {
            return fail("the recorder was not cleared");
        }
        if (!record(true)) {
            return fail("the tab's button did not start recording");
        }
        // The engine speed ramps 1000, 1100, ... every 50 ms while about 60 samples are taken.
        int rpm = 1000;
        QTimer ramp;
        QObject::connect(&ramp, &QTimer::timeout, [&] {
            rpm = std::min(rpm + 100, 6000);
            SetEngineSpeed(tarvo, rpm);
        });
        ramp.start(50);
        WaitFor([] { return DataRecorder->DataCount() >= 10; }, 5s);
        controller->Action("ActMarkingsAdd")->Execute();
        // The marker reaches the recorder with the next message delivery and marks the next sample.
        const bool marked = WaitFor(
            [] {
                for (const TSample& sample : Samples(*DataRecorder)) {
                    if (sample.Marking) {
                        return true;
                    }
                }
                return false;
            },
            5s);
        if (!marked) {
            return fail("the marker was not recorded");
        }
        WaitFor([] { return DataRecorder->DataCount() >= 60; }, 10s);
        ramp.stop();
        if (!record(false) || DataRecorder->DataCount() < 60) {
            return fail("recording did not stop after 60 samples");
        }
        recorded = Samples(*DataRecorder);

        // The page: a click, the steps and the zoom.
        controller->Action("ActRecorder")->Execute();
        auto* page =
            qobject_cast<TPageRecorder*>(ViewSwitcher->FindActiveView(QStringLiteral("PageRecorder")));
        if (!page) {
            return fail("the recorder action did not show the Recorder page");
        }
        TCtlRecorderView* view = page->CtlView();
        nextHint = view->ActNextSample()->toolTip();
        auto* graph = view->Panel()->findChild<QWidget*>(QStringLiteral("PntRecGraph"));
        const auto at = [&](int Sample) {
            return QPoint(Sample * RecorderZoom - view->ScrollPosition(), 30);
        };
        QTest::mouseClick(graph, Qt::LeftButton, {}, at(20));
        steps.push_back({QStringLiteral("click"), 20, view->ReviewPosition()});
        controller->Action("ActRecorderNextSample")->Execute();
        steps.push_back({QStringLiteral("next"), 21, view->ReviewPosition()});
        controller->Action("ActRecorderPreviousSample")->Execute();
        steps.push_back({QStringLiteral("previous"), 20, view->ReviewPosition()});
        view->BigStepBox()->click();
        controller->Action("ActRecorderNextSample")->Execute();
        steps.push_back({QStringLiteral("next x16"), 36, view->ReviewPosition()});
        view->BigStepBox()->click();
        controller->Action("ActRecorderZoomIn")->Execute();
        controller->Action("ActRecorderZoomIn")->Execute();
        auto* zoom = view->Panel()->findChild<QLabel*>(QStringLiteral("StTZoom"));
        WaitFor([&] { return zoom->text() == QLatin1String("400%"); }, 2s);
        zoomText = zoom->isVisibleTo(view->Panel()) ? zoom->text() : QString();
        steps.push_back({QStringLiteral("zoomed: the cursor stays"), 36, view->ReviewPosition()});

        // The small window's chart follows the page.
        controller->Action("ActDlgRecorderSmall")->Execute();
        auto* small = qobject_cast<TDlgRecorderSmall*>(controller->FDlgRecorderSmall);
        auto* chart = small ? qobject_cast<TCtlRecorderChart*>(small->RecView()) : nullptr;
        if (!chart || !small->isVisible()) {
            return fail("the small recorder window did not open with its chart");
        }
        QTest::mouseClick(graph, Qt::LeftButton, {}, at(12));
        smallFollowed = chart->CtlView()->ReviewPosition();

        // The search: RealRPM above the speed of the middle sample.
        controller->Action("ActRecorderSearch")->Execute();
        auto* search = qobject_cast<TDlgRecorderSearch*>(controller->FDlgRecorderSearch);
        if (!search || !search->isVisible()) {
            return fail("the search dialog did not open");
        }
        const int rpmIndex = DataRecorder->CurrentVariables()->IndexOf(QStringLiteral("RealRPM"));
        const double threshold = recorded[recorded.size() / 2].Values[static_cast<std::size_t>(rpmIndex)];
        search->BtnConditionAddClick();
        search->SelectConditionVariable(1, rpmIndex);
        search->RowPanel(1)->EdtValue->setText(QString::number(threshold));
        search->BtnSearch->click();
        // The stretch from the first sample above the value to the end (the speed only rises).
        std::size_t first = 0;
        while (first < recorded.size() &&
               recorded[first].Values[static_cast<std::size_t>(rpmIndex)] <= threshold) {
            ++first;
        }
        resultStart = static_cast<int>(first);
        expectedResultText = search->PositionTimeText(resultStart) + QStringLiteral("-") +
                             search->PositionTimeText(static_cast<int>(recorded.size()) - 1);
        if (search->LsVResults->topLevelItemCount() == 1) {
            const QTreeWidgetItem* item = search->LsVResults->topLevelItem(0);
            resultText = item->text(0) + item->text(1) + item->text(2);
        }
        pageAtResult = view->ReviewPosition();
        chartAtResult = chart->CtlView()->ReviewPosition();
        labelsBefore = ValueLabels(view);

        // Saved, OFF-LINE, loaded back.
        controller->Action("ActRecordSave")->Execute();
        if (!QFile::exists(file)) {
            return fail("the recording was not saved");
        }
        controller->Action("ActGasEcuOffline")->Execute();
        if (!WaitFor([&] { return startup->Manager()->IsOffLineModeActive(); }, 5s)) {
            return fail("the program did not go OFF-LINE");
        }
        controller->Action("ActRecordLoad")->Execute();
        loaded = Samples(*DataRecorder);
        view->SetReviewPosition(pageAtResult);
        labelsAfter = ValueLabels(view);
    };

    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // OFF-LINE until the test connects: no port search at the first tick.
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    user.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    for (const TStep& s : steps) {
        EXPECT_EQ(s.Actual, s.Expected) << s.What.toStdString();
    }
    EXPECT_EQ(zoomText, QStringLiteral("400%"));
    // The page's step hint names the controller's short-cut (Shift+Alt+Right).
    EXPECT_TRUE(nextHint.startsWith(QLatin1String("Go to next recorder sample [")) &&
                nextHint.endsWith(QLatin1String("Right]")) && nextHint.contains(QLatin1String("Shift")))
        << nextHint.toStdString();
    EXPECT_EQ(smallFollowed, 12);
    EXPECT_FALSE(resultText.isEmpty());
    EXPECT_EQ(resultText, expectedResultText);
    EXPECT_EQ(pageAtResult, resultStart);
    EXPECT_EQ(chartAtResult, resultStart);

    ASSERT_EQ(loaded.size(), recorded.size());
    int markings = 0;
    for (std::size_t p = 0; p < recorded.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(loaded[p].Marking, recorded[p].Marking);
        markings += recorded[p].Marking ? 1 : 0;
        ASSERT_EQ(loaded[p].Values.size(), recorded[p].Values.size());
        for (std::size_t v = 0; v < recorded[p].Values.size(); ++v) {
            // The file keeps four decimals ("0.####").
            EXPECT_NEAR(loaded[p].Values[v], recorded[p].Values[v], 0.5e-4 + 1e-9) << v;
        }
    }
    EXPECT_EQ(markings, 1);
    EXPECT_EQ(labelsAfter, labelsBefore);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

// A load that fails in any way leaves the program sending the user's changes to the controller.
TEST(RecorderReviewE2E, BadRecordingsLoadOfflineAndChangesStillReachTheController) {
    TOrvexApplication& app = TestApplication("WinRecorderReviewE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    // The working pressure (configuration bytes 11 and 12, in 0.01 bar) at 1.0 bar.
    constexpr std::uint8_t KConfigWrite = 16;
    constexpr std::size_t KPressure = 11;
    TSimBytes config = tarvo.Bytes(QStringLiteral("TarvoConfig"));
    config[KPressure] = 0x00, config[KPressure + 1] = 100;
    tarvo.SetBytes(QStringLiteral("TarvoConfig"), config);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.srf"));
    const auto write = [&](const QByteArray& Bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Bytes) == Bytes.size();
    };
    const QByteArray head =
        "RECDATA\r\nDecimalSeparator;\".\"\r\nDate/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;"
        "RealWorkType||0.0000|4.0000|*;RealRPM|rpm|0.0000|8000.0000|1\r\nRECBLOCK\r\n";
    // About 8 MB: read in pieces of a megabyte, so the progress shows after the first.
    QByteArray longRecording = head;
    constexpr int KLongSamples = 200000;
    for (int i = 0; i < KLongSamples; ++i) {
        longRecording += "2024-03-05 14:07:09.120;0.000;0;1000\r\n";
    }
    const QByteArray outOfRange = head +
                                  "2024-03-05 14:07:09.120;0.000;1;1e300\r\n"
                                  "2024-03-05 14:07:09.220;0.100;578;2000\r\n";

    QTimer user;
    AnswerDialogs(user, file, {QStringLiteral("OpenDialogRec")});
    // Cancel on the progress of the long load as soon as it shows, as a user does: the click
    // comes with the next events the load lets through.
    struct TCancelOnShow : QObject {
        bool Shown = false;
        bool eventFilter(QObject* Watched, QEvent* Event) override {
            auto* progress = qobject_cast<QProgressDialog*>(Watched);
            if (progress && Event->type() == QEvent::Show) {
                Shown = true;
                QTimer::singleShot(0, progress, [progress] {
                    if (auto* cancel = progress->findChild<QPushButton*>()) {
                        cancel->click();
                    }
                });
            }
            return false;
        }
    } canceller;
    app.installEventFilter(&canceller);
    const auto removeFilter = qScopeGuard([&] { app.removeEventFilter(&canceller); });

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    QString failure;
    QString cancelMessage;
    int keptOfLong = -1;
    int workTypeAfterLoad = -1;
    int workTypeReviewed = -1;
    int workTypeReviewedAgain = -1;
    std::vector<TSimBytes> writes;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        TVariable* workType = OrvexLogic->UIState()->GetVariableByName(QStringLiteral("RealWorkType"));
        if (!workType) {
            return fail("no work type in the UI state");
        }

        // Loaded as a click on the action does: from the event loop, which shows what escapes.
        const auto load = [&] {
            bool done = false;
            QTimer::singleShot(0, form, [&] {
                const auto finished = qScopeGuard([&] { done = true; });
                controller->Action("ActRecordLoad")->Execute();
            });
            return WaitFor([&] { return done; }, 60s);
        };
        if (!write(longRecording) || !load()) {
            return fail("the long recording was not loaded");
        }
        cancelMessage = DataRecorder->LastReadError();
        keptOfLong = DataRecorder->DataCount();

        if (!write(outOfRange) || !load()) {
            return fail("the recording with values out of range was not loaded");
        }
        workTypeAfterLoad = workType->IntValue();
        // The page draws the recording; the cursor moved OFF-LINE shows the sample it is on, with
        // the main tick: the first one, then the one beyond the range again.
        controller->Action("ActRecorder")->Execute();
        auto* page =
            qobject_cast<TPageRecorder*>(ViewSwitcher->FindActiveView(QStringLiteral("PageRecorder")));
        if (!page) {
            return fail("the recorder action did not show the Recorder page");
        }
        page->CtlView()->Panel()->grab();
        page->CtlView()->SetReviewPosition(0);
        WaitFor([&] { return workType->IntValue() == 1; }, 10s);
        workTypeReviewed = workType->IntValue();
        page->CtlView()->SetReviewPosition(1);
        WaitFor([&] { return workType->IntValue() == 255; }, 10s);
        workTypeReviewedAgain = workType->IntValue();

        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s) ||
            !WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s)) {
            return fail("the checks after connecting did not end");
        }
        controller->Action("ActConfigBasic")->trigger();
        auto* pressure = form->findChild<TAdvGlowButton*>(QStringLiteral("GwBConfWorkingPressure"));
        QMenu* menu = pressure ? OpenedMenu(pressure) : nullptr;
        QAction* two = nullptr;
        for (QAction* item : menu ? menu->findChildren<QAction*>() : QList<QAction*>()) {
            // A whole value shows in the whole format: 2.0 bar is the item "2".
            two = item->text() == QLatin1String("2") ? item : two;
        }
        if (!two) {
            return fail("no 2 bar item on the basic page");
        }
        const std::size_t before = sim.Requests().size();
        two->trigger();
        const auto since = [&] {
            std::vector<TSimBytes> found;
            const auto requests = sim.Requests();
            for (std::size_t i = before; i < requests.size(); ++i) {
                if (requests[i].Code() == KConfigWrite) {
                    found.push_back(requests[i].Data());
                }
            }
            return found;
        };
        WaitFor([&] { return !since().empty(); }, 10s);
        writes = since();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    user.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(canceller.Shown);
    EXPECT_TRUE(cancelMessage.startsWith(
        QStringLiteral("Invalid recorder file: \r\n\r\n * Loading was cancelled. Read: ")))
        << cancelMessage.toStdString();
    EXPECT_GT(keptOfLong, 0);
    EXPECT_LT(keptOfLong, KLongSamples);
    EXPECT_EQ(workTypeAfterLoad, 255);
    EXPECT_EQ(workTypeReviewed, 1);
    EXPECT_EQ(workTypeReviewedAgain, 255);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][KPressure], 0x00);
    EXPECT_EQ(writes[0][KPressure + 1], 0xC8);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
