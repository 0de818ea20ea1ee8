// The controller's recorder actions, form part: the chart's zoom and the clearing of the buffer.
// Main thread only.

#include "Lib.Common.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.Translate.h"
#include "Win.CtlRecorderView.h"

namespace {

// Pixels per sample: 1, 2, 4, 8 or 16.
constexpr int KMinZoom = 1;
constexpr int KMaxZoom = 16;

}  // namespace

void TOrvexControllerVcl::InstallRecorderActionHandlers() {
    InstallActionHandler("ActRecorderZoomIn", [this](QObject*) { ChangeRecorderZoom(true); });
    InstallActionHandler("ActRecorderZoomOut", [this](QObject*) { ChangeRecorderZoom(false); });
    InstallActionHandler("ActRecordClear", [](QObject*) {
        if (!Common || !::DataRecorder || !Common->YesNoQuestion(::Translate("Clear recorder buffer?"))) {
            return;
        }
        // A running recording goes on, on the empty buffer.
        const bool recording = ::DataRecorder->Recording();
        if (recording) {
            ::DataRecorder->StopRecording();
        }
        ::DataRecorder->ClearBuffer(true);
        if (recording) {
            ::DataRecorder->StartRecording(false);
        }
    });
}

void TOrvexControllerVcl::ChangeRecorderZoom(bool In) {
    if (In ? RecorderZoom >= KMaxZoom : RecorderZoom <= KMinZoom) {
        Common->WarningBeep(
            In ? QStringLiteral("ActRecorderZoomInExecute") : QStringLiteral("ActRecorderZoomOutExecute"),
            false);
        return;
    }
    RecorderZoom = In ? RecorderZoom * 2 : RecorderZoom / 2;
    PublishMessage(QStringLiteral("REC_ZOOM_CHANGE"));
}
