// The controller's form part for single controller actions and recorder files: the cylinder-count
// menu items of the predefined-table menus, the recording action's state, saving and loading
// recorder files through their dialogs. Main thread only.

#include "AdvKeys.h"
#include "App.Preferences.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.DataRecorder.h"
#include "Lib.DataRecorderMenu.h"
#include "Lib.Logging.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QScopeGuard>
#include <exception>
#include <memory>

// The core names the right button by its bit in the shift state.
static_assert(TOrvexController::KShiftRightButton == (1u << ssRight));

QAction* TOrvexControllerVcl::CreateCylinderCountMenuItem(QMenu* Parent, const QString& Caption, int Count) {
    QAction* item = TCommonUi::CreateMenuItem(Parent, Caption, 0, {});
    bool visible = false;
    if (auto* di = FManager->FindModule<TModuleDI>(); di && di->Debug()) {
        visible = true;
    } else if (TModuleTarvo* tarvo = ModuleTarvo()) {
        TVariable::TSectionLock lock;
        visible = tarvo->UIState()->FConfigCylindersCount->IntValue() == Count;
    }
    item->setVisible(visible);
    return item;
}

void TOrvexControllerVcl::UpdateRecordStartStopAction(bool Recording) {
    if (TAction* action = Action("ActTwoStRecordStartStop"); action && action->isChecked() != Recording) {
        action->SetChecked(Recording);
    }
}

namespace {

const QString KRecorderExtension = QStringLiteral("srf");

// The wait cursor until the scope ends.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

void TOrvexControllerVcl::PrepareDataFileDialog(QFileDialog& Dialog, const char* Name, const QString& Folder,
                                                const QString& LastName, const QString& Description,
                                                const QString& Extension) {
    Dialog.setObjectName(QLatin1String(Name));
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString filter =
        TCommon::DialogFilterAllFiles() +
        Format(QStringLiteral("%s (%1:s)|%1:s|"), {Description, QStringLiteral("*.") + Extension});
    Dialog.setNameFilters(TVclCommon::FileFilterToNameFilters(filter));
    TVclCommon::SelectDefaultFileFilter(&Dialog, QStringLiteral("*.") + Extension);
    if (!Folder.isEmpty()) {
        Dialog.setDirectory(Folder);
    }
    if (!LastName.isEmpty()) {
        Dialog.selectFile(LastName);
    }
}

bool TOrvexControllerVcl::PerformSaveRecorderFile() {
    if (!DataRecorder || DataRecorder->DataCount() == 0) {
        Common->WarningMessage(::Translate("Cannot save empty file") + QStringLiteral("."));
        return true;
    }
    QFileDialog dialog(FMainForm ? FMainForm.data() : QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    PrepareDataFileDialog(dialog, "SaveDialogRec", FConfig ? FConfig->ProgramDataDir() : QString(),
                          FRecorderFileName, ::Translate("Recorder files"), KRecorderExtension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    const TWaitCursor cursor;
    FLogic->SetWritingRecorderToFile(true);
    auto restore = qScopeGuard([this] { FLogic->SetWritingRecorderToFile(false); });
    TCommonUi::VerifySaveFileName(&dialog);
    const QString path = dialog.selectedFiles().first();
    const QFileInfo info(path);
    if (FConfig) {
        FConfig->SetProgramDataDir(info.absolutePath());
    }
    FRecorderFileName = info.fileName();
    const bool recording = DataRecorder->Recording();
    if (recording) {
        DataRecorder->StopRecording();
    }
    TOrderArray order = DefaultRecorderChannelOrder();
    DataRecorder->GetVariablesOrder(order);
    bool saved = true;
    try {
        DataRecorder->SaveBuffer(path, order);
    } catch (const std::exception& e) {
        // The file was not replaced: the samples are still only here.
        LogDroppedException(lcRecorder(), "PerformSaveRecorderFile");
        saved = false;
        Common->WarningMessage(::Translate("Could not save recorder data to file") + QStringLiteral(":\r\n") +
                               path + QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what()));
    }
    if (recording) {
        DataRecorder->StartRecording(false);
    }
    return saved;
}

void TOrvexControllerVcl::PerformLoadRecorderBuffer(bool OrderOnly) {
    if (!DataRecorder) {
        return;
    }
    if (!FManager->IsOffLineModeActive() && !OrderOnly) {
        Common->WarningMessage(::Translate("Recorder buffer can be loaded only in OFF-LINE mode"));
        return;
    }
    QFileDialog dialog(FMainForm ? FMainForm.data() : QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    PrepareDataFileDialog(dialog, "OpenDialogRec", FConfig ? FConfig->ProgramDataDir() : QString(),
                          FRecorderFileName, ::Translate("Recorder files"), KRecorderExtension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dialog.selectedFiles().first();
    const QFileInfo info(path);
    const TWaitCursor cursor;
    if (FConfig) {
        FConfig->SetProgramDataDir(info.absolutePath());
    }
    FRecorderFileName = info.fileName();
    const bool recording = DataRecorder->Recording();
    SetRecorderState(false);
    TOrderArray current = DefaultRecorderChannelOrder();
    DataRecorder->GetVariablesOrder(current);
    FLogic->SetReadingRecorderFromFile(true);
    QWidget* form = FMainForm;
    if (form) {
        form->setUpdatesEnabled(false);
    }
    // A file longer than one read piece shows its progress with Cancel, and so does a long replay
    // of its markings (the pages that collect marked points take each one): each dialog is made
    // when its first step is reported. The events this lets through run no main tick (the polling
    // thread records nothing: recording is stopped): the main timer rests until the buffer is
    // whole again.
    const QString caller = QStringLiteral("PerformLoadRecorderBuffer");
    bool mainTimer = false;
    StopTimerMain(mainTimer, caller);
    constexpr int KProgressSteps = 1000;
    std::unique_ptr<QProgressDialog> progress;
    const auto report = [&](const QString& Text, const char* Name, qint64 Done, qint64 Total) {
        if (!progress || progress->objectName() != QLatin1String(Name)) {
            progress =
                std::make_unique<QProgressDialog>(Text, ::Translate("Cancel"), 0, KProgressSteps, form);
            progress->setObjectName(QLatin1String(Name));
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->show();
        }
        const qint64 step = Total > 0 ? std::min<qint64>(Done * KProgressSteps / Total, KProgressSteps) : 0;
        progress->setValue(static_cast<int>(step));
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    };
    DataRecorder->FOnReadProgress = [&](qint64 Read, qint64 Total) {
        return report(::Translate("Reading recorder data from file..."), "RecorderLoadProgress", Read, Total);
    };
    DataRecorder->FOnReplayProgress = [&](qint64 Done, qint64 Total) {
        return report(::Translate("Replaying markings..."), "RecorderReplayProgress", Done, Total);
    };
    auto restore = qScopeGuard([&] {
        DataRecorder->FOnReadProgress = nullptr;
        DataRecorder->FOnReplayProgress = nullptr;
        progress.reset();
        RestoreTimerMain(mainTimer, caller);
        if (recording && OrderOnly) {
            SetRecorderState(true);
        }
        if (form) {
            form->setUpdatesEnabled(true);
        }
        FLogic->SetReadingRecorderFromFile(false);
    });

    TOrderArray order = DefaultRecorderChannelOrder();
    const bool whole = DataRecorder->ReadBuffer(path, order, OrderOnly);
    // A channel the connected hardware may not offer takes its position's default channel; a name
    // the recorder does not know stays (the views show it empty).
    TModuleTarvo* tarvo = ModuleTarvo();
    TVariables emulOutputs;
    if (auto* emul = FManager->FindModule<TModuleEmul>()) {
        for (TVariable* v : emul->UIState()->FRealAnalogOutput) {
            emulOutputs.push_back(v);
        }
        for (TVariable* v : emul->UIState()->FEmulInOutAllowed) {
            emulOutputs.push_back(v);
        }
    }
    const TRecorderAvailability availability = RecorderAvailability(
        UIFlags(), FManager->ModuleList(), tarvo ? tarvo->UIState() : nullptr, emulOutputs);
    TVariableRecList* variables = DataRecorder->CurrentVariables();
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (int j = variables->Count() - 1; j >= 0; --j) {
            const TVariableRec* rec = variables->Items(j);
            if (rec && rec->Source && rec->Source->Name() == order[i]) {
                if (!IsRecorderVariableAvailable(rec, availability)) {
                    order[i] = DefaultRecorderChannelOrder()[i];
                }
                break;
            }
        }
    }
    // A file refused before anything of it was read leaves the channels as they were.
    if (DataRecorder->ReadTookFile() &&
        (OrderOnly || DataRecorder->RecorderSettings()->LoadOrderWhenBuffer())) {
        DataRecorder->SetVariablesOrder(order);
    } else {
        DataRecorder->SetVariablesOrder(current);
    }
    // A file that could not be read whole (the recorder has told why) is not named as loaded.
    if (!OrderOnly && whole) {
        FLastLoadedRecorderFile = path;
    }
    // What the main form shows of the buffer, then every recorder view, in place.
    if (auto* main = dynamic_cast<IOrvexMainForm*>(form)) {
        main->UpdateFormAfterRecorderBufferLoad();
    }
    DataRecorder->RefreshRequired();
    DataRecorder->RefreshAllViews(false, true, false);
    // A file read without a failure that yields no sample: the user is told why the recording is
    // empty (a failure has said so itself).
    if (!OrderOnly && whole && !DataRecorder->EmptyReadReason().isEmpty()) {
        Common->WarningMessage(::Translate("Invalid recorder file") + QStringLiteral(": \r\n") + path +
                               QStringLiteral("\r\n\r\n * ") + DataRecorder->EmptyReadReason());
    }
}
