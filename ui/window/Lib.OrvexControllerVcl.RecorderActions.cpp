// The controller's recorder and oscilloscope actions, form part: recording, recorder files, markers,
// the chart's zoom, clearing and refreshing, the view options, the search results, and the DI
// oscilloscope's start, automatic repetition and files. Main thread only.

#include "App.Preferences.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.DataRecorder.h"
#include "Lib.Interfaces.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.VclCommonCore.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.DI.Oscilloscope.h"
#include "RActions.h"
#include "Win.CtlRecorderView.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <chrono>
#include <thread>

namespace {

// Pixels per sample: 1, 2, 4, 8 or 16.
constexpr int KMinZoom = 1;
// ChangeRecorderZoom doubles or halves the zoom inside these bounds. From 8, zoom in gives 16;
// from 16, zoom in is refused with a beep.
constexpr int KMaxZoom = 16;

// The marker's tone.
constexpr std::uint32_t KMarkerToneHz = 2000;
// Frequency and length passed to Common->Beep once a marker has been published.
constexpr std::uint32_t KMarkerToneMs = 450;

// Passed to PrepareDataFileDialog by both the load and the save dialog.
const QString KOscilloscopeExtension = QStringLiteral("osc");

// Beyond the oscilloscope's own time-out, how long a stop waits for the measurement in progress.
constexpr int KOscilloscopeStopGraceMs = 2000;

// A recorder view option: the settings' getter and setter, and whether the views are told.
struct TRecorderOption {
    // Used both as the key for the handler and as the name given to ShowPreference.
    const char* Action;
    // Pointers to member functions, called on the recorder settings object.
    bool (TConfigSectionRecorder::*Get)() const;
    void (TConfigSectionRecorder::*Set)(bool);
    // When true, DataRecorder->SettingsChanged is called after the toggle. Only
    // LoadOrderWhenBuffer has this false.
    bool TellViews;
};

// Each entry gets one toggle handler. The AutoStart entry is also recognised by its setter pointer
// so that it can start recording.
const TRecorderOption KRecorderOptions[] = {
    {"ActRecorderShowBackground", &TConfigSectionRecorder::ShowBackground,
     &TConfigSectionRecorder::SetShowBackground, true},
    {"ActRecorderShowGrid", &TConfigSectionRecorder::ShowGrid, &TConfigSectionRecorder::SetShowGrid, true},
    {"ActRecorderTwinView", &TConfigSectionRecorder::TwinView, &TConfigSectionRecorder::SetTwinView, true},
    {"ActRecorderViewScalePanel", &TConfigSectionRecorder::ShowScalePanel,
     &TConfigSectionRecorder::SetShowScalePanel, true},
    {"ActRecorderViewValuePanel", &TConfigSectionRecorder::ShowValuesPanel,
     &TConfigSectionRecorder::SetShowValuesPanel, true},
    {"ActRecorderViewFullGraphsRange", &TConfigSectionRecorder::FullGraphRange,
     &TConfigSectionRecorder::SetFullGraphRange, true},
    {"ActRecorderLoadOrderWhenBuffer", &TConfigSectionRecorder::LoadOrderWhenBuffer,
     &TConfigSectionRecorder::SetLoadOrderWhenBuffer, false},
    {"ActRecorderAutostart", &TConfigSectionRecorder::AutoStart, &TConfigSectionRecorder::SetAutoStart, true},
};

// Gives null when there is no data recorder, and every caller then skips its work.
TConfigSectionRecorder* RecorderSettings() {
    return ::DataRecorder ? ::DataRecorder->RecorderSettings() : nullptr;
}

}  // namespace

// Binds every recorder and oscilloscope action by name. The view options loop also sets the
// starting check state of each option from the current settings.
void TOrvexControllerVcl::InstallRecorderActionHandlers() {
    // --- recording and files
    InstallActionHandler("ActTwoStRecordStartStop", [this](QObject*) {
        // An auto-check action: its mark has toggled before the handler runs.
        TAction* action = Action("ActTwoStRecordStartStop");
        // A missing action counts as unchecked, so recording is stopped.
        SetRecorderState(action && action->isChecked());
    });
    InstallActionHandler("ActRecordSave", [this](QObject*) { PerformSaveRecorderFile(); });
    InstallActionHandler("ActRecordLoad", [this](QObject*) { PerformLoadRecorderBuffer(false); });
    InstallActionHandler("ActRecorderReadSelectedParams",
                         [this](QObject*) { PerformLoadRecorderBuffer(true); });

    // --- markers
    InstallActionHandler("ActMarkingsAdd", [this](QObject* Sender) {
        // A marker is only added while the application mode is active and a recording is running.
        // Otherwise there is only a warning beep.
        if (!FManager->IsApplicationModeActive() || !::DataRecorder || !::DataRecorder->Recording()) {
            Common->WarningBeep(QStringLiteral("ActMarkingsAddExecute"), false);
            return;
        }
        // With no queue the tone still plays, even though no marker was published.
        if (FQueue) {
            FQueue->Publish(Sender, QStringLiteral("MARKINGS_ADD"));
        }
        Common->Beep(KMarkerToneHz, KMarkerToneMs);
    });
    InstallActionHandler("ActMarkingsClear", [this](QObject*) {
        // Markers are cleared only after the user answers yes.
        if (Common->YesNoQuestion(::Translate("Do you want to delete all markings in program?"))) {
            PublishMessage(QStringLiteral("MARKINGS_CLEAR"));
        }
    });
    InstallActionHandler("ActMarkingNext", [](QObject*) {
        // A missing recorder and a false result from GoToNextMarking give the same warning beep.
        if (!::DataRecorder || !::DataRecorder->GoToNextMarking()) {
            Common->WarningBeep(QStringLiteral("ActMarkingNextExecute"), false);
        }
    });
    InstallActionHandler("ActMarkingPrev", [](QObject*) {
        if (!::DataRecorder || !::DataRecorder->GoToPreviousMarking()) {
            Common->WarningBeep(QStringLiteral("ActMarkingPrevExecute"), false);
        }
    });

    // --- the review cursor of the active recorder view
    InstallRecorderSampleHandlers();

    // --- zoom and the buffer
    InstallActionHandler("ActRecorderZoomIn", [this](QObject*) { ChangeRecorderZoom(true); });
    InstallActionHandler("ActRecorderZoomOut", [this](QObject*) { ChangeRecorderZoom(false); });
    InstallActionHandler("ActRecordClear", [](QObject*) {
        if (!Common || !::DataRecorder || !Common->YesNoQuestion(::Translate("Clear recorder buffer?"))) {
            return;
        }
        // A running recording goes on, on the empty buffer.
        const bool recording = ::DataRecorder->Recording();
        // The recording is stopped around the clear and restarted afterwards with
        // StartRecording(false).
        if (recording) {
            ::DataRecorder->StopRecording();
        }
        ::DataRecorder->ClearBuffer(true);
        if (recording) {
            ::DataRecorder->StartRecording(false);
        }
    });
    InstallActionHandler("ActRecordRefresh", [this](QObject*) {
        if (!::DataRecorder) {
            return;
        }
        QWidget* form = FMainForm;
        // Updates are switched off only if they were on. The guard then turns back on only what
        // was turned off here, and it does so even if a step below throws.
        const bool lock = form && form->updatesEnabled();
        if (lock) {
            form->setUpdatesEnabled(false);
        }
        auto unlock = qScopeGuard([&] {
            if (lock) {
                form->setUpdatesEnabled(true);
            }
        });
        // The form is told about the new buffer only if it implements IOrvexMainForm.
        if (auto* main = dynamic_cast<IOrvexMainForm*>(form)) {
            main->UpdateFormAfterRecorderBufferLoad();
        }
        // Every view in place, repainted whole.
        ::DataRecorder->RefreshRequired();
        ::DataRecorder->RefreshAllViews(true, false, false);
    });

    // --- view options
    for (const TRecorderOption& option : KRecorderOptions) {
        // The lambda holds a reference to the option. This stays valid because the option lives in
        // a static array.
        InstallActionHandler(option.Action, [this, &option](QObject*) {
            TConfigSectionRecorder* settings = RecorderSettings();
            if (!settings) {
                return;
            }
            // The stored value is flipped, written back, and shown as the action's check mark.
            const bool value = !(settings->*option.Get)();
            (settings->*option.Set)(value);
            ShowPreference(option.Action, value);
            // DataRecorder is not null here, because the settings were just obtained from it.
            if (option.TellViews) {
                ::DataRecorder->SettingsChanged();
            }
            // Switched on with the controller's application running: recording starts now; OFF-LINE
            // only the setting is kept.
            if (option.Set == &TConfigSectionRecorder::SetAutoStart && value &&
                FManager->IsApplicationModeActive()) {
                // Recording starts only when AutoStart is switched on, not when it is switched
                // off.
                SetRecorderState(true);
            }
        });
        // With no recorder, the check mark is left as it was.
        if (TConfigSectionRecorder* settings = RecorderSettings()) {
            ShowPreference(option.Action, (settings->*option.Get)());
        }
    }

    // --- search results
    InstallActionHandler("ActRecorderSearchPrev", [](QObject*) {
        if (::DataRecorder) {
            ::DataRecorder->GoToSearchPreviousResult();
        }
    });
    InstallActionHandler("ActRecorderSearchNext", [](QObject*) {
        if (::DataRecorder) {
            ::DataRecorder->GoToSearchNextResult();
        }
    });
    InstallActionHandler("ActRecorderSearchClear", [](QObject*) {
        if (::DataRecorder &&
            Common->YesNoQuestion(::Translate("Do you want to delete all search results?"))) {
            ::DataRecorder->ClearSearchResults(true);
        }
    });

    // --- the DI oscilloscope
    InstallActionHandler("ActStartOscilloscope", [this](QObject*) { StartDIOscilloscope(false); });
    InstallActionHandler("ActTwoStStartOscilloscopeAuto",
                         [this](QObject*) { StartOscilloscopeAutoExecute(); });
    InstallActionHandler("ActOscilloscopeLoadFile", [this](QObject*) { OscilloscopeLoadFileExecute(); });
    InstallActionHandler("ActOscilloscopeSaveFile", [this](QObject*) { OscilloscopeSaveFileExecute(); });
}

// Zoom in from 4 gives 8. Zoom out at 1 only beeps, with a caller name that names the direction.
void TOrvexControllerVcl::ChangeRecorderZoom(bool In) {
    if (In ? RecorderZoom >= KMaxZoom : RecorderZoom <= KMinZoom) {
        Common->WarningBeep(
            In ? QStringLiteral("ActRecorderZoomInExecute") : QStringLiteral("ActRecorderZoomOutExecute"),
            false);
        return;
    }
    RecorderZoom = In ? RecorderZoom * 2 : RecorderZoom / 2;
    // Views learn the new RecorderZoom through this message.
    PublishMessage(QStringLiteral("REC_ZOOM_CHANGE"));
}

// Toggles automatic repetition. Switching on needs one successful start first; only then is the
// action checked, the single start disabled and both flags set. Switching off waits for the
// measurement in progress before the UI flag is cleared.
void TOrvexControllerVcl::StartOscilloscopeAutoExecute() {
    TAction* automatic = Action("ActTwoStStartOscilloscopeAuto");
    TAction* single = Action("ActStartOscilloscope");
    TModuleDI* di = FManager->FindModule<TModuleDI>();
    if (!automatic || !di) {
        return;
    }
    TUIStateDI* ui = di->UIState();
    // Each flag is written under a TVariable section lock.
    const auto setFlag = [](TVariable* Flag, bool On) {
        TVariable::TSectionLock lock;
        Flag->SetIntValue(On ? 1 : 0);
    };
    if (!automatic->isChecked()) {
        if (!StartDIOscilloscope(true)) {
            return;
        }
        automatic->SetChecked(true);
        if (single) {
            single->setEnabled(false);
        }
        setFlag(ui->FDILocalOscAutoMode_UI, true);
        setFlag(ui->FDILocalOscAutoMode_Thread, true);
        return;
    }
    automatic->SetChecked(false);
    if (single) {
        single->setEnabled(true);
    }
    // The polling thread stops repeating first; then the measurement in progress ends, or times
    // out, or the wait gives up (a lost link must not freeze the window).
    setFlag(ui->FDILocalOscAutoMode_Thread, false);
    TOscilloscope* scope = di->Oscilloscope();
    // With no options the time-out stays 0, so the wait is limited to the 2000 ms grace.
    int timeoutMs = 0;
    if (TDIOscilloscopeOptions* options = di->GetActualOscOptions()) {
        TVariable::TSectionLock lock;
        timeoutMs = options->FDIOscTimeout->IntValue();
    }
    if (VclCommonCore) {
        VclCommonCore->BeginWaitCursor();
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs + KOscilloscopeStopGraceMs);
    // The loop stops when the module is no longer compatible, data has been read, the oscilloscope
    // has timed out or the deadline has passed. Each 100 ms sleep blocks the main thread, which is
    // why the wait cursor is shown.
    while (di->GetModuleCompatible() && scope && !scope->ReadData() && !scope->TimeOut() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // With the oscilloscope page active its views are updated. Otherwise the read and time-out
    // flags are cleared here.
    if (ViewSwitcher && ViewSwitcher->HasActiveView(QStringLiteral("PageDIOscilloscope"))) {
        ViewSwitcher->ActiveViewsUpdateView(true);
    } else if (scope) {
        scope->SetReadData(false);
        scope->SetTimeOut(false);
    }
    if (VclCommonCore) {
        VclCommonCore->EndWaitCursor();
    }
    // The UI flag is cleared only after the wait has finished.
    setFlag(ui->FDILocalOscAutoMode_UI, false);
}

void TOrvexControllerVcl::OscilloscopeLoadFileExecute() {
    TModuleDI* di = FManager->FindModule<TModuleDI>();
    TOscilloscope* scope = di ? di->Oscilloscope() : nullptr;
    if (!scope) {
        return;
    }
    // The dialog's parent is the main form or, if there is none, the active window.
    QFileDialog dialog(FMainForm ? FMainForm.data() : QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    PrepareDataFileDialog(dialog, "OpenDialogOsc", FConfig ? FConfig->ProgramDataDir() : QString(),
                          FOscilloscopeFileName, ::Translate("Oscilloscope files"), KOscilloscopeExtension);
    // A cancelled dialog leaves the directory, file name and data untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dialog.selectedFiles().first();
    const QFileInfo info(path);
    // The directory and file name are stored before the overwrite question, so they are kept even
    // when the load is declined.
    if (FConfig) {
        FConfig->SetProgramDataDir(info.absolutePath());
    }
    FOscilloscopeFileName = info.fileName();
    // The question is asked only when there is data that would be erased.
    if (scope->DataCount() > 0 &&
        !Common->YesNoQuestion(::Translate("This will erase all present oscilloscope data.") +
                                   QStringLiteral("\r\n") + ::Translate("Continue?"),
                               QString(), true, true)) {
        return;
    }
    const QString caller = QStringLiteral("ActOscilloscopeLoadFileExecute");
    bool mainTimer = false;
    bool threadTimer = false;
    // The timers are stopped for the load. The guard restores them and updates the views on every
    // way out, including an exception.
    StopTimersHourglass(mainTimer, threadTimer, caller);
    auto restore = qScopeGuard([&] {
        // The views show what is stored, also after a rejected file.
        if (ViewSwitcher) {
            ViewSwitcher->ActiveViewsUpdateView(true);
        }
        RestoreTimersHourglass(mainTimer, threadTimer, caller);
    });
    // A rejected file is reported by the oscilloscope itself and is not named as loaded.
    if (scope->ReadDataFromFile(path)) {
        FLastLoadedOscilloscopeFile = path;
    }
}

void TOrvexControllerVcl::OscilloscopeSaveFileExecute() {
    TModuleDI* di = FManager->FindModule<TModuleDI>();
    TOscilloscope* scope = di ? di->Oscilloscope() : nullptr;
    // A missing oscilloscope and an empty one get the same warning.
    if (!scope || scope->DataCount() == 0) {
        Common->WarningMessage(::Translate("Cannot save empty file") + QStringLiteral("."));
        return;
    }
    QFileDialog dialog(FMainForm ? FMainForm.data() : QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    PrepareDataFileDialog(dialog, "SaveDialogOsc", FConfig ? FConfig->ProgramDataDir() : QString(),
                          FOscilloscopeFileName, ::Translate("Oscilloscope files"), KOscilloscopeExtension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    // This runs on the dialog before the path is read from it.
    TCommonUi::VerifySaveFileName(&dialog);
    const QString path = dialog.selectedFiles().first();
    const QFileInfo info(path);
    if (FConfig) {
        FConfig->SetProgramDataDir(info.absolutePath());
    }
    FOscilloscopeFileName = info.fileName();
    // Only std::exception is caught here and shown with the path and message. Anything else goes
    // on to the caller.
    try {
        scope->WriteDataToFile(path);
    } catch (const std::exception& e) {
        // Nothing was left on disk: the measurements are still only here.
        Common->WarningMessage(::Translate("Could not save oscilloscope data to file") +
                               QStringLiteral(":\r\n") + path + QStringLiteral("\r\n\r\n") +
                               QString::fromUtf8(e.what()));
    }
}
