// The workshop information kept on this PC: one text file beside the INI file that holds the text
// of the main module's variable "WorkshopInfo", so a workshop types it once for every controller.
// Read and written as the program's 8-bit text files are (a byte-order mark honoured; non-ASCII
// text written as UTF-8 with one), replaced atomically. Main thread only.

#include "App.Preferences.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.FileAccess.h"
#include "Platform.TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString KCrLf2 = QStringLiteral("\r\n\r\n");

QString NotSavedText() {
    return Translate("No workshop informations have been saved on this PC");
}

// The file's content: the text as it is, so that it loads back unchanged (changed line breaks could
// make a text that fills the variable too long for it).
QByteArray WorkshopFileBytes(const QString& Text) {
    return EncodeText8(Text);
}

}  // namespace

QString TOrvexController::WorkshopInfoFile() const {
    return FConfig ? FConfig->WorkshopInfoFilePath() : QString();
}

bool TOrvexController::GetSavedWorkshopInfoText(QString& sText) {
    const QString path = WorkshopInfoFile();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        Common->WarningMessage(NotSavedText());
        return false;
    }
    QByteArray bytes;
    QString error;
    if (!ReadRegularFile(path, KMaxTextFileSize, bytes, error)) {
        Common->ErrorMessage(Translate("Error while loading workshop informations") + KCrLf2 + error);
        return false;
    }
    const QString text = DecodeText8(bytes);
    const QString corrupted = Translate("Workshop informations saved on this PC are corrupted");
    if (text.isEmpty()) {
        Common->ErrorMessage(QStringLiteral("(Err. 1) ") + corrupted);
        return false;
    }
    TModuleTarvo* tarvo = ModuleTarvo();
    const int capacity = tarvo ? tarvo->UIState()->FWorkshopInfo->DataLength() : 70;
    if (text.toUtf8().size() > capacity) {
        Common->ErrorMessage(QStringLiteral("(Err. 2) ") + corrupted);
        return false;
    }
    sText = text;
    return true;
}

void TOrvexController::ActWorkshopInfoLoadFromFileExecute() {
    QString text;
    if (!GetSavedWorkshopInfoText(text) ||
        !Common->YesNoQuestion(Translate("Do you want to load workshop informations saved on this PC?"))) {
        return;
    }
    if (TModuleTarvo* tarvo = ModuleTarvo()) {
        TVariable::TSectionLock section;
        tarvo->UIState()->FWorkshopInfo->SetStringValue(text);
    }
}

void TOrvexController::ActWorkshopInfoSaveToFileExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    QString text;
    if (tarvo) {
        TVariable::TSectionLock section;
        text = tarvo->UIState()->FWorkshopInfo->StringValue();
    }
    if (text.isEmpty()) {
        Common->WarningMessage(
            Translate("Actual workshop informations are empty and cannot be saved on this PC"));
        return;
    }
    if (!Common->YesNoQuestion(Translate("Do you want to save workshop informations on this PC?"))) {
        return;
    }
    QString error;
    if (WorkshopInfoFile().isEmpty() ||
        !WriteFileAtomically(WorkshopInfoFile(), WorkshopFileBytes(text), error)) {
        Common->ErrorMessage(Translate("Error while saving workshop informations") + KCrLf2 + error);
    }
}

void TOrvexController::ActWorkshopInfoDeleteFileExecute() {
    const QString path = WorkshopInfoFile();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        Common->WarningMessage(NotSavedText());
        return;
    }
    if (!Common->YesNoQuestion(Translate("Do you want to delete workshop informations saved on this PC?"))) {
        return;
    }
    QFile file(path);
    if (!file.remove()) {
        Common->ErrorMessage(Translate("Error while deleting workshop informations") + KCrLf2 +
                             file.errorString());
    }
}

void TOrvexController::ActWorkshopInfoShowFileExecute() {
    QString text;
    if (GetSavedWorkshopInfoText(text)) {
        Common->InformationMessage(text);
    }
}
