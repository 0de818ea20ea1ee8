// The controller's recorder-view actions, form part: the reset of the recorder's default channels
// and of the readings panel's. Main thread only.

#include "Lib.Common.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"

void TOrvexControllerVcl::InstallRecorderViewHandlers() {
    InstallActionHandler("ActRecordReset", [](QObject*) {
        if (!Common || !::DataRecorder ||
            !Common->YesNoQuestion(::Translate("Reset default recorder settings?"))) {
            return;
        }
        if (::DataRecorder->Recording()) {
            ::DataRecorder->StopRecording();
        }
        ::DataRecorder->ResetSettings();
    });
    InstallActionHandler("ActReadingsRecorderPanelReset", [this](QObject*) {
        if (!Common || !Common->YesNoQuestion(::Translate("Reset default selections for readings panel?"))) {
            return;
        }
        if (!FOnCtlRecorderPanelResetDefaults) {
            throw EProgrammingError(QStringLiteral("OnCtlRecorderPanelResetDefaults not assigned"));
        }
        FOnCtlRecorderPanelResetDefaults();
    });
}
