/*
 * Connects TSettingsFile to Qt file dialogs and to the action list. InstallSettingsFileDialogs
 * gives it save and load callbacks built on RunDialog, and an hourglass callback on Qt's
 * override-cursor stack. SettingsFileActionHandlers maps handler names to lambdas that call
 * PerformLoadSettingsFile or PerformSaveSettingsFile. InstallSettingsFileActions attaches those
 * handlers to the actions of the same name and enables those that were waiting for one.
 */
#include "App.SettingsFileUi.h"

#include "App.SettingsFile.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.MessageQueue.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "RActions.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

void SetSettingsFileExt(QFileDialog* ADialog, const QString& AExt) {
    // The filter is built as "description|pattern" text, with all files first, then converted to
    // Qt name filters. Example: AExt "xyz" adds "Settings files (*.xyz)|*.xyz". The filter for
    // AExt is then selected as the default.
    const QString filter = TCommon::DialogFilterAllFiles() +
                           QStringLiteral("%1 (*.%2)|*.%2").arg(Translate("Settings files"), AExt);
    ADialog->setNameFilters(TVclCommon::FileFilterToNameFilters(filter));
    TVclCommon::SelectDefaultFileFilter(ADialog, AExt);
}

void SelectAndSetSettingsFileExt(QFileDialog* ADialog, bool Encrypted, bool Predefined) {
    // The extension comes from the encrypted/predefined combination.
    SetSettingsFileExt(ADialog, SettingsFileExt(Encrypted, Predefined));
}

namespace {

// The arrow over a dialog opened while the hourglass shows; the hourglass again afterwards.
class TArrowCursor {
public:
    // The arrow is pushed only when some override cursor (such as the hourglass) is active. The
    // destructor pops only what was pushed, which keeps the stack balanced and brings the
    // hourglass back.
    TArrowCursor() : FPushed(QGuiApplication::overrideCursor() != nullptr) {
        if (FPushed) {
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        }
    }
    ~TArrowCursor() {
        if (FPushed) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    TArrowCursor(const TArrowCursor&) = delete;
    TArrowCursor& operator=(const TArrowCursor&) = delete;

private:
    bool FPushed;
};

bool RunDialog(QWidget* Parent, QString& FileName, const QString& Ext, bool Save) {
    const TArrowCursor arrow;
    QFileDialog dialog(Parent ? Parent : QApplication::activeWindow());
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a new name; loading accepts only an existing file.
    dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    SetSettingsFileExt(&dialog, Ext);
    const QFileInfo proposal(FileName);
    // A directory, or a path ending in '/', opens there with nothing selected. A file path opens
    // its folder with the name pre-selected. Example: "dir/cfg.xyz" opens "dir" with "cfg.xyz"
    // selected. An empty name leaves the dialog's defaults.
    if (proposal.isDir() || FileName.endsWith(QLatin1Char('/'))) {
        dialog.setDirectory(FileName);
    } else if (!FileName.isEmpty()) {
        dialog.setDirectory(proposal.absolutePath());
        dialog.selectFile(proposal.fileName());
    }
    // On cancel or an empty selection, FileName is left unchanged and false is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    if (Save) {
        TCommonUi::VerifySaveFileName(&dialog);
    }
    FileName = dialog.selectedFiles().first();
    return true;
}

}  // namespace

void InstallSettingsFileDialogs(TSettingsFile* Files, QWidget* Parent) {
    Files->FOnSelectSaveFile = [Parent](QString& FileName, const QString& Ext) {
        return RunDialog(Parent, FileName, Ext, true);
    };
    Files->FOnSelectLoadFile = [Parent](QString& FileName, const QString& Ext) {
        return RunDialog(Parent, FileName, Ext, false);
    };
    // Each true call must be followed by a false one, since every true call pushes one cursor and
    // every false call pops one.
    Files->FOnHourglass = [](bool Busy) {
        if (Busy) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QGuiApplication::restoreOverrideCursor();
        }
    };
}

TActionHandlers SettingsFileActionHandlers(TSettingsFile* Files, TMessageQueue* Queue) {
    TActionHandlers h;
    // The key is the action's name plus "Execute"; InstallSettingsFileActions strips the suffix
    // again to find the action.
    auto load = [&h, Files, Queue](const QString& Action, TDataTransferOption Option, bool Encrypted) {
        h[Action + QStringLiteral("Execute")] = [Files, Queue, Option, Encrypted](QObject* Sender) {
            // The destructor publishes READ_MODEL after a model load returns, including when the
            // load leaves by an exception. Other options publish nothing.
            struct TPublish {
                TMessageQueue* Queue;
                QObject* Sender;
                bool Model;
                ~TPublish() {
                    if (Model && Queue) {
                        Queue->Publish(Sender, QStringLiteral("READ_MODEL"));
                    }
                }
            } publish{Queue, Sender, Option == dtoModel};
            Files->PerformLoadSettingsFile(Option, false, Encrypted, false, false);
        };
    };
    auto save = [&h, Files](const QString& Action, bool Encrypted) {
        // The sender is not used by saves.
        h[Action + QStringLiteral("Execute")] = [Files, Encrypted](QObject*) {
            Files->PerformSaveSettingsFile(Encrypted, false);
        };
    };
    // The plain actions pass Encrypted true, and the debug "Crypt" actions pass false.
    save(QStringLiteral("ActSaveSettings"), true);
    save(QStringLiteral("ActDebugSaveSettingsCrypt"), false);
    load(QStringLiteral("ActLoadSettings"), dtoSettings, true);
    load(QStringLiteral("ActReadConfigFromFile"), dtoConfig, true);
    load(QStringLiteral("ActReadModelFromFile"), dtoModel, true);
    load(QStringLiteral("ActReadMapsFromFile"), dtoMaps, true);
    load(QStringLiteral("ActReadCorrsMapFromFile"), dtoCorrsMaps, true);
    // n = 1..12 gives consecutive options starting at dtoCorrsMaps1; e.g. n = 3 gives
    // ActReadCorrsMap3FromFile with dtoCorrsMaps1 + 2.
    for (int n = 1; n <= 12; ++n) {
        load(QStringLiteral("ActReadCorrsMap%1FromFile").arg(n),
             static_cast<TDataTransferOption>(dtoCorrsMaps1 + n - 1), true);
    }
    load(QStringLiteral("ActReadConfigFromFileDI"), dtoConfigDI, true);
    load(QStringLiteral("ActReadEngineManualFromFileDI"), dtoEngineManualDI, true);
    load(QStringLiteral("ActReadEmulFromFile"), dtoEmul, true);
    load(QStringLiteral("ActReadOBDFromFile"), dtoOBD, true);
    load(QStringLiteral("ActDebugLoadSettingsCrypt"), dtoSettings, false);
    load(QStringLiteral("ActDebugLoadConfigCrypt"), dtoConfig, false);
    load(QStringLiteral("ActDebugLoadModelCrypt"), dtoModel, false);
    load(QStringLiteral("ActDebugLoadMapCrypt"), dtoMaps, false);
    load(QStringLiteral("ActDebugLoadCorrsMapCrypt"), dtoCorrsMaps, false);
    load(QStringLiteral("ActDebugLoadDIConfigCrypt"), dtoConfigDI, false);
    load(QStringLiteral("ActDebugLoadEmulCrypt"), dtoEmul, false);
    load(QStringLiteral("ActDebugLoadOBDCrypt"), dtoOBD, false);
    return h;
}

void InstallSettingsFileActions(QObject* ActionList, TSettingsFile* Files, TMessageQueue* Queue) {
    for (const auto& [name, handler] : SettingsFileActionHandlers(Files, Queue)) {
        // Every key was built with the 7-character suffix; e.g. "ActSaveSettingsExecute" becomes
        // "ActSaveSettings".
        const QString actionName = name.chopped(7);  // without "Execute"
        // A handler whose action is not in the list is skipped silently.
        if (auto* action = ActionList->findChild<TAction*>(actionName)) {
            action->SetOnExecute(handler);
            // No longer waiting for its handler: enabled where the set-up shows it.
            if (action->property("PendingHandler").toBool()) {
                action->setProperty("PendingHandler", false);
                action->setEnabled(action->isVisible());
            }
        }
    }
}
