// The controller's form part for files kept beside the settings: the workshop information actions
// and the debug conversion of settings and language files between their plain and scrambled
// variants. Main thread only.

#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.VclCommon.h"
#include "Platform.FileAccess.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// Source and target extensions, tried in this order; the first pair that applies wins.
struct TCryptExtPair {
    const char* Source;
    const char* Target;
};
// Pairs are tried in order, and the first whose source ends the file name is used. For example,
// "cfg.sdc" becomes "cfg.sdf" and "x.lng" becomes "x.lang".
constexpr TCryptExtPair KCryptExtPairs[] = {
    {"sdc", "sdf"},  {"sdf", "sdc"},  {"spc", "spf"}, {"spf", "spc"},
    {"lang", "lng"}, {"lng", "lang"}, {"saf", "sac"}, {"sac", "saf"},
};

// Shown as it stands: the debug dialogs are not translated.
const char* const KAnyFileFilter =
    "..Any file(*.*)|*.*|Decrypted settings files (*.sdf)|*.sdf|Encrypted settings files (*.sdc)|*.sdc|"
    "Decrypted lang files (*.lang)|*.lang|Encrypted lang files (*.lng)|*.lng";

// A dialog over the main window, freed with it; without one, freed with Owner.
QFileDialog* NewFileDialog(QWidget* MainForm, QObject* Owner) {
    // The dialog is parented to the main form when there is one. Otherwise the connection deletes
    // it when Owner is destroyed, and it is dropped if the dialog dies first, because the dialog
    // is the receiver context.
    auto* dialog = new QFileDialog(MainForm);
    if (!MainForm) {
        QObject::connect(Owner, &QObject::destroyed, dialog, [dialog] { delete dialog; });
    }
    return dialog;
}

}  // namespace

// The workshop information actions forward to their Execute methods. The file-conversion action
// opens the conversion dialogs.
void TOrvexControllerVcl::InstallFileHandlers() {
    InstallActionHandler("ActWorkshopInfoLoadFromFile",
                         [this](QObject*) { ActWorkshopInfoLoadFromFileExecute(); });
    InstallActionHandler("ActWorkshopInfoSaveToFile",
                         [this](QObject*) { ActWorkshopInfoSaveToFileExecute(); });
    InstallActionHandler("ActWorkshopInfoDeleteFile",
                         [this](QObject*) { ActWorkshopInfoDeleteFileExecute(); });
    InstallActionHandler("ActWorkshopInfoShowFile", [this](QObject*) { ActWorkshopInfoShowFileExecute(); });
    InstallActionHandler("ActDebugCryptFile", [this](QObject*) { ActDebugCryptFileExecute(); });
    // Debug tools of the original program that have no operation here.
    for (const char* name : {"ActDebugObdLangEncrypt", "ActDebugS19Converter", "ActDebugObdSaveToFile"}) {
        InstallActionHandler(name, [](QObject*) {});
    }
}

// Matching is case-sensitive and uses the first occurrence in the name, which must be at the end.
// For example, "/d/CFG.sdc" gives "/d/CFG.sdf" and "sdf". Without a match, FileName is returned
// unchanged and TargetExt stays empty.
QString TOrvexControllerVcl::CryptFileTargetName(const QString& FileName, QString& TargetExt) {
    TargetExt.clear();
    const QFileInfo info(FileName);
    const QString name = info.fileName();
    for (const TCryptExtPair& pair : KCryptExtPairs) {
        const QString ending = QLatin1Char('.') + QLatin1String(pair.Source);
        const qsizetype first = name.indexOf(ending);  // case counts
        if (first < 0 || first != name.size() - ending.size()) {
            continue;
        }
        TargetExt = QLatin1String(pair.Target);
        // The ending is cut from the full path, since it ends both the path and the file name.
        return FileName.left(FileName.size() - ending.size()) + QLatin1Char('.') + TargetExt;
    }
    return FileName;
}

QFileDialog* TOrvexControllerVcl::OpenDialogAnyFile() {
    // Built on first use, then stored and reused, so later calls get the same dialog with its last
    // directory and filter. A new one is built whenever the stored pointer is null.
    auto* dialog = static_cast<QFileDialog*>(FOpenDialogAnyFile.data());
    if (!dialog) {
        dialog = NewFileDialog(FMainForm, this);
        FOpenDialogAnyFile = dialog;
        dialog->setObjectName(QStringLiteral("OpenDialogAnyFile"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setNameFilters(TVclCommon::FileFilterToNameFilters(QString::fromLatin1(KAnyFileFilter)));
    }
    return dialog;
}

QFileDialog* TOrvexControllerVcl::SaveDialogAnyFile() {
    auto* dialog = static_cast<QFileDialog*>(FSaveDialogAnyFile.data());
    if (!dialog) {
        dialog = NewFileDialog(FMainForm, this);
        FSaveDialogAnyFile = dialog;
        dialog->setObjectName(QStringLiteral("SaveDialogAnyFile"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Explicitly keeps overwrite confirmation on, because the target may already exist.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
        dialog->setNameFilters(TVclCommon::FileFilterToNameFilters(QString::fromLatin1(KAnyFileFilter)));
    }
    return dialog;
}

// Cancelling does nothing. Each selected file is converted in turn with Silent false, so each one
// gets its own save dialog.
void TOrvexControllerVcl::ActDebugCryptFileExecute() {
    QFileDialog* open = OpenDialogAnyFile();
    if (open->exec() != QDialog::Accepted) {
        return;
    }
    for (const QString& file : open->selectedFiles()) {
        EncryptDecryptFile(file, false);
    }
}

// The proposed target name and filter are set on the shared save dialog. Bytes are read, passed
// through CryptStream and written to the chosen target.
void TOrvexControllerVcl::EncryptDecryptFile(const QString& AFile, bool Silent) {
    QString ext;
    QString target = CryptFileTargetName(AFile, ext);
    QFileDialog* save = SaveDialogAnyFile();
    if (!ext.isEmpty()) {
        TVclCommon::SelectDefaultFileFilter(save, ext);
    }
    const QFileInfo proposal(target);
    save->setDirectory(proposal.absolutePath());
    save->selectFile(proposal.fileName());
    // In silent mode with a target that does not exist, the file is written without asking.
    // Otherwise cancelling, or selecting nothing, stops before any file is read.
    if (proposal.exists() || !Silent) {
        if (save->exec() != QDialog::Accepted || save->selectedFiles().isEmpty()) {
            return;
        }
        target = save->selectedFiles().first();
    }
    QByteArray bytes;
    QString error;
    // Reading is limited to KMaxTextFileSize. On failure an Exception carrying the error text is
    // thrown, and nothing is written.
    if (!ReadRegularFile(AFile, KMaxTextFileSize, bytes, error)) {
        throw Exception(error);
    }
    // One pass scrambles plain bytes and unscrambles scrambled ones.
    Common->CryptStream(bytes);
    // Written through WriteFileAtomically. A failure throws an Exception with its error text.
    if (!WriteFileAtomically(target, bytes, error)) {
        throw Exception(error);
    }
}
