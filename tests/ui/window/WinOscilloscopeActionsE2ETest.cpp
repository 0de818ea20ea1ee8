// labels: e2e
// The whole program offscreen, connected to a simulated direct-injection controller, on the DI
// oscilloscope page: a start the unit refuses is reported with its status and leaves the automatic
// mode off; a measurement is saved through the .osc dialog and loaded back after the question; the
// automatic repetition asks before deleting the stored courses, runs with the single start
// disabled, and stops within the oscilloscope's time-out plus 2 s although the polling thread is
// stopped and no measurement ever ends.

#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.DI.Module.h"
#include "Modules.DI.Oscilloscope.h"
#include "RActions.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.PageDIOscilloscope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// The oscilloscope start's answer status the simulated unit gives unless told otherwise.
constexpr std::uint8_t KStartAccepted = 0xA5;

// The polling thread replaces the measurements under the oscilloscope's lock.
int Measurements(TOscilloscope* Scope) {
    Scope->EnterAtomicSection();
    const int count = Scope->DataCount();
    Scope->LeaveAtomicSection();
    return count;
}

int Flag(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable->IntValue();
}

TEST(OscilloscopeActionsE2E, RefusedStartFilesAndABoundedStopOfTheAutomaticRepetition) {
    TOrvexApplication& app = TestApplication("WinOscilloscopeActionsE2ETest");
    TSimControllerRig rig(true);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QObject answers;
    QStringList texts;
    AnswerPlatformDialogs(&answers, texts);
    // The file dialogs: their filters are noted and the file named in fileName taken.
    QString fileName;
    QStringList saveFilters, loadFilters;
    QString saveSelected, loadSelected;
    QTimer files;
    QPointer<QFileDialog> answered;  // the dialog whose accept is on its way
    QObject::connect(&files, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == answered) {
            return;
        }
        answered = dialog;
        const bool save = dialog->objectName() == QLatin1String("SaveDialogOsc");
        (save ? saveFilters : loadFilters) = dialog->nameFilters();
        (save ? saveSelected : loadSelected) = dialog->selectedNameFilter();
        dialog->selectFile(fileName);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    files.start(10);

    QStringList refusedTexts;
    bool refusedLeftAutoOff = false;
    int measured = 0;
    bool saved = false;
    QStringList loadTexts;
    int loaded = -1;
    QString lastLoaded;
    QStringList autoTexts;
    bool autoRunning = false;
    int timeoutMs = -1;
    qint64 stopMs = -1;
    bool autoStopped = false;
    const QString failure = RunConnected(app, new TStartup, rig.sim.PortPath(), [&](QString& Failure) {
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TModuleDI* di = OrvexManager->FindModule<TModuleDI>();
        TUIStateDI* ui = di->UIState();
        TOscilloscope* scope = di->Oscilloscope();
        TAction* single = controller->Action("ActStartOscilloscope");
        TAction* automatic = controller->Action("ActTwoStStartOscilloscopeAuto");
        controller->Action("ActDIOscilloscope")->trigger();
        auto* page = ShownView<TPageDIOscilloscope>();
        if (!page) {
            Failure = QStringLiteral("ActDIOscilloscope did not show the oscilloscope page");
            return;
        }
        page->TriggerChannelSelected(otcChannel1);
        TSimBytes current(512, 0);
        for (int i = 0; i < 512; ++i) {
            current[std::size_t(i)] = std::uint8_t(i % 200);
        }
        rig.di.SetChannel(0, current);
        rig.di.SetChannel(1, TSimBytes(512, 51));

        // Refused by the unit: reported, and the automatic mode stays off.
        rig.di.SetStartStatus(0x01);
        texts.clear();
        automatic->Execute();
        refusedTexts = texts;
        refusedLeftAutoOff = !automatic->isChecked() && single->isEnabled() &&
                             Flag(ui->FDILocalOscAutoMode_UI) == 0 &&
                             Flag(ui->FDILocalOscAutoMode_Thread) == 0;
        rig.di.SetStartStatus(KStartAccepted);

        // One measurement.
        const std::size_t startsBefore = rig.di.Starts().size();
        single->Execute();
        if (!WaitFor([&] { return rig.di.Starts().size() > startsBefore; }, 5s)) {
            Failure = QStringLiteral("no start reached the unit");
            return;
        }
        rig.di.SetReading4cyl(0, 0x04);
        WaitFor([&] { return Measurements(scope) >= 2; }, 10s);
        rig.di.SetReading4cyl(0, 0);
        measured = Measurements(scope);
        if (measured == 0) {
            Failure = QStringLiteral("nothing was measured");
            return;
        }

        // Saved under a name without extension; loaded back after the question.
        fileName = folder.filePath(QStringLiteral("scope"));
        controller->Action("ActOscilloscopeSaveFile")->Execute();
        const QString path = folder.filePath(QStringLiteral("scope.osc"));
        saved = QFileInfo::exists(path);
        fileName = path;
        texts.clear();
        controller->Action("ActOscilloscopeLoadFile")->Execute();
        loadTexts = texts;
        loaded = Measurements(scope);
        lastLoaded = controller->FLastLoadedOscilloscopeFile;

        // The automatic repetition: asked about the stored courses, then running.
        texts.clear();
        const std::size_t startsBeforeAuto = rig.di.Starts().size();
        automatic->Execute();
        autoTexts = texts;
        autoRunning = automatic->isChecked() && !single->isEnabled() &&
                      Flag(ui->FDILocalOscAutoMode_UI) == 1 && Flag(ui->FDILocalOscAutoMode_Thread) == 1 &&
                      rig.di.Starts().size() > startsBeforeAuto;

        // The polling thread stopped and the measurement never ends: the stop gives up after the
        // oscilloscope's time-out plus 2 s.
        bool mainTimer = false;
        bool threadTimer = false;
        controller->StopTimers(mainTimer, threadTimer, QStringLiteral("WinOscilloscopeActionsE2ETest"));
        scope->SetReadData(false);
        scope->SetTimeOut(false);
        {
            TVariable::TSectionLock lock;
            timeoutMs = di->GetActualOscOptions()->FDIOscTimeout->IntValue();
        }
        if (timeoutMs > 10000) {
            Failure = QStringLiteral("the oscilloscope's time-out is too long for this test");
        } else {
            QElapsedTimer stopping;
            stopping.start();
            automatic->Execute();
            stopMs = stopping.elapsed();
            autoStopped = !automatic->isChecked() && single->isEnabled() &&
                          Flag(ui->FDILocalOscAutoMode_UI) == 0 && Flag(ui->FDILocalOscAutoMode_Thread) == 0;
        }
        controller->RestoreTimers(mainTimer, threadTimer, QStringLiteral("WinOscilloscopeActionsE2ETest"));
    });
    files.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(refusedTexts.size(), 1) << refusedTexts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(refusedTexts[0].startsWith(QStringLiteral("Could not start oscilloscope ")))
        << refusedTexts[0].toStdString();
    EXPECT_TRUE(refusedLeftAutoOff);

    const QStringList filters{QStringLiteral("All files (*.*)"),
                              QStringLiteral("Oscilloscope files (*.osc)")};
    EXPECT_EQ(saveFilters, filters);
    EXPECT_EQ(loadFilters, filters);
    EXPECT_EQ(saveSelected, QStringLiteral("Oscilloscope files (*.osc)"));
    EXPECT_EQ(loadSelected, QStringLiteral("Oscilloscope files (*.osc)"));
    EXPECT_TRUE(saved);
    EXPECT_EQ(loadTexts,
              QStringList{QStringLiteral("This will erase all present oscilloscope data.\r\nContinue?")});
    EXPECT_EQ(loaded, measured);
    EXPECT_EQ(lastLoaded, folder.filePath(QStringLiteral("scope.osc")));

    EXPECT_EQ(autoTexts, QStringList{QStringLiteral("Do you want to delete previous oscilloscope courses?")});
    EXPECT_TRUE(autoRunning);
    ASSERT_GE(timeoutMs, 0);
    EXPECT_GE(stopMs, timeoutMs) << "the stop did not wait for the measurement";
    EXPECT_LT(stopMs, timeoutMs + 2000 + 1500);
    EXPECT_TRUE(autoStopped);
}

}  // namespace
