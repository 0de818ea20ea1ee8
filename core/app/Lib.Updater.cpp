/*
 * Reads and checks firmware update files, lists them for the selected device and runs a firmware
 * update over the connected port. Each file ends in a fixed-size trailer: ReadUpdateFileTrailer
 * checks it, and CheckUpdateFile turns it into display fields and a version relation to the
 * connected controller. PerformUpdateFirmware walks the user through the checks, puts the
 * controller into its boot loader, erases it and loads the file with StartUpdateTimer. The worker
 * thread's TimerThreadUpdateWorkStep then sends one chunk per step, while the 50 ms
 * TimerUpdateTimer on the GUI thread refreshes progress and, once the worker sets FUpdateFinished,
 * reports the outcome and reconnects. The two threads share atomic flags and counters, plus an
 * error string kept under a mutex, and PrepareUpdater must run before the flow because the flow
 * dereferences the stored manager, controller and boot module.
 */
#include "Lib.Updater.h"

#include "App.Preferences.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.Logging.h"
#include "Lib.MessageQueue.h"
#include "Lib.Translate.h"
#include "Lib.VclCommonCore.h"
#include "Modules.Boot.Module.h"
#include "Modules.Common.h"
#include "Modules.Device.Module.h"
#include "Platform.FileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <exception>

// Set by the first TUpdater constructed and cleared only by that instance's destructor; later
// instances leave it alone.
TUpdater* Updater = nullptr;

namespace {

// Size of the info section at the end of the file; everything before it is the body that is
// streamed to the controller.
constexpr int KTrailer = TUpdateFileTrailer::KSize;
// Largest number of body bytes sent in one ProgramS19 call; the last chunk may be shorter.
constexpr int KChunk = TModuleBoot::KChunkSize;
// Far above any controller's flash: a larger file is no update file.
constexpr qint64 KMaxUpdateFileSize = qint64(16) << 20;
// A rejected chunk is sent again at most this often in a row.
constexpr int KMaxChunkRepeats = 4;
// Answer byte 5 of a chunk: the boot loader's state 4.
constexpr std::uint8_t KBootState4 = 0xF4;

// Marks a UTF-8 literal for translation and returns the translated text.
QString Tr(const char* Text) {
    return Translate(QString::fromUtf8(Text));
}

// Appended to every message after which a reconnection follows, so the user knows the program
// reconnects by itself.
QString ReconnectNote() {
    return Tr("Program will automatically connect to device again");
}

// Maps each byte to one character, so trailer fields keep their byte positions when they are
// sliced as strings.
QString Latin1(const QByteArray& Bytes) {
    return QString::fromLatin1(Bytes);
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// the update file

bool ReadUpdateFileTrailer(const QByteArray& Content, TUpdateFileTrailer& Trailer, QString& Error) {
    // The trailer is the last KTrailer bytes. Checks run in order, and the first failure sets
    // Error and returns false with Trailer untouched: the low byte of the whole file size at
    // offset 58 (a 0x1234A-byte file needs 0x4A), the "###" marker, the checksum at 57 as the
    // wrapping sum of offsets 3 to 56, and a non-zero type and target. Error is cleared first, so
    // a success returns it empty.
    Error.clear();
    const qsizetype size = Content.size();
    if (size < KTrailer) {
        Error = Tr("Update file error: problem reading info section");
        return false;
    }
    const auto* t = reinterpret_cast<const std::uint8_t*>(Content.constData() + (size - KTrailer));
    // Checked before the marker, so a file whose length changed reports a format error even when
    // its trailer is intact.
    if (t[58] != static_cast<std::uint8_t>(size & 0xFF)) {
        Error = QStringLiteral("Update file error: wrong file format or file corrupted");
        return false;
    }
    if (t[0] != '#' || t[1] != '#' || t[2] != '#') {
        Error = Tr("Update file error: incorrect info section header");
        return false;
    }
    // The sum wraps at 256: bytes 0xF0 and 0x20 add up to 0x10.
    std::uint8_t sum = 0;
    for (int i = 3; i <= 56; ++i) {
        sum = static_cast<std::uint8_t>(sum + t[i]);
    }
    if (sum != t[57]) {
        Error = Tr("Update file error: incorrect info section CRC");
        return false;
    }
    if (t[3] == 0 || t[4] == 0) {
        Error = Tr("Incorrect update file");
        return false;
    }
    // A file of the trailer alone would erase the controller and program nothing.
    if (size == KTrailer) {
        Error = QStringLiteral("Update file error: wrong file format or file corrupted");
        return false;
    }
    // Layout: offsets 8 to 28 hold the build text (time, then date, as read by
    // UpdateFileReleaseDate), 29 to 48 the description, 50 and 51 the option bits, 53 to 56 the
    // four module versions.
    Trailer.FirmwareType = t[3];
    Trailer.FirmwareTarget = t[4];
    Trailer.Version = t[5];
    Trailer.Release = t[6];
    Trailer.Revision = t[7];
    Trailer.BuildText = QByteArray(reinterpret_cast<const char*>(t + 8), 21);
    Trailer.Description = QByteArray(reinterpret_cast<const char*>(t + 29), 20);
    Trailer.BitOptions1 = t[50];
    Trailer.BitOptions2 = t[51];
    Trailer.ModuleVersions = {t[53], t[54], t[55], t[56]};
    return true;
}

// BuildText is padded with NULs to 21 bytes, so short input still slices. Bytes 0 to 7 are the
// time and bytes 9 to 19 an 11-character date, decoded with "-" as separator. The result is
// "<date> <time>", the form UpdateFileReleaseDateTime parses back; RelationToDevice builds the
// same 21-byte layout from the controller's strings, so both sides pass through here.
QString UpdateFileReleaseDate(const QByteArray& BuildText) {
    const QString text = Latin1(BuildText.left(21).leftJustified(21, '\0'));
    const QString date = TCommon::DecodeShortDate(text.mid(9, 11), QStringLiteral("-"));
    return date + QLatin1Char(' ') + text.left(8);
}

// Parses the text from UpdateFileReleaseDate with fixed yyyy-mm-dd and hh:mm formats, independent
// of the user's locale. It returns false when the text does not parse and leaves the decision to
// the caller.
bool UpdateFileReleaseDateTime(const QString& ReleaseDate, TDateTime& Value) {
    TFormatSettings settings = TCommon::GetStandardFormatSettings();
    settings.DecimalSeparator = QLatin1Char('.');
    settings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.LongDateFormat = settings.ShortDateFormat;
    settings.ShortTimeFormat = QStringLiteral("hh:mm");
    settings.LongTimeFormat = settings.ShortTimeFormat;
    return TryStrToDateTime(ReleaseDate, Value, settings);
}

// Decides which side is newer in stages, each reached only when the ones before find no
// difference: module versions, then release letter and revision, then release date.
TFirmwareVersionRelation CompareFirmwareVersions(const TFirmwareVersionInfo& Device,
                                                 const TFirmwareVersionInfo& File) {
    // Any module version that is lower on the device makes the file newer, and this is checked
    // across all four before any higher one is looked at, so the order is not ranked by position:
    // device {2,1,0,0} against file {1,2,0,0} gives file newer.
    for (std::size_t i = 0; i < 4; ++i) {
        if (Device.ModuleVersions[i] < File.ModuleVersions[i]) {
            return fvrFileNewer;
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (Device.ModuleVersions[i] > File.ModuleVersions[i]) {
            return fvrDeviceNewer;
        }
    }
    TFirmwareVersionRelation result = fvrEqual;
    // Same release letter: the higher revision wins, so 'b' r3 on the device against 'b' r5 in the
    // file gives file newer.
    if (Device.Release == File.Release) {
        if (Device.Revision > File.Revision) {
            result = fvrDeviceNewer;
        } else if (Device.Revision < File.Revision) {
            result = fvrFileNewer;
        }
    } else {
        const QString device = QString(QChar::fromLatin1(static_cast<char>(Device.Release)));
        const QString file = QString(QChar::fromLatin1(static_cast<char>(File.Release)));
        // Same letter in a different case: the uppercase one counts as newer, so device 'a'
        // against file 'A' gives file newer. Otherwise letters compare without case, so 'B'
        // against 'c' gives file newer.
        if (device.toUpper() == file) {
            result = fvrFileNewer;
        } else if (device == file.toUpper()) {
            result = fvrDeviceNewer;
        } else {
            const int order = QString::compare(device.toUpper(), file.toUpper(), Qt::CaseSensitive);
            result = order > 0 ? fvrDeviceNewer : (order == 0 ? fvrEqual : fvrFileNewer);
        }
    }
    if (result != fvrEqual) {
        return result;
    }
    // If either date does not parse, the versions count as equal rather than a side being picked.
    TDateTime device = 0;
    TDateTime file = 0;
    if (!UpdateFileReleaseDateTime(Device.ReleaseDate, device) ||
        !UpdateFileReleaseDateTime(File.ReleaseDate, file)) {
        return fvrEqual;
    }
    if (file < device) {
        return fvrDeviceNewer;
    }
    return file > device ? fvrFileNewer : fvrEqual;
}

// ------------------------------------------------------------------------------------------------
// the updater

TUpdater::TUpdater(QObject* AOwner) : QObject(AOwner), TimerThreadUpdate(new TOrvexTimerThread(this)) {
    if (!Updater) {
        Updater = this;
    }
    // The GUI timer ticks every 50 ms to refresh progress and finish the update. The worker has
    // interval 0 and runs only once StartUpdateThread enables it, calling
    // TimerThreadUpdateWorkStep on each cycle.
    TimerUpdate.setInterval(50);
    QObject::connect(&TimerUpdate, &QTimer::timeout, this, [this] { TimerUpdateTimer(); });
    TimerThreadUpdate->setObjectName(QStringLiteral("TimerThreadUpdate"));
    TimerThreadUpdate->SetInterval(0);
    TimerThreadUpdate->SetStartType(stManualEnable);
    TimerThreadUpdate->OnWorkStep = [this](QObject* Sender) { TimerThreadUpdateWorkStep(Sender); };
}

// Stops the GUI timer and waits for the worker before the global pointer is released, so no tick
// or step runs on a destroyed object.
TUpdater::~TUpdater() {
    TimerUpdate.stop();
    TimerThreadUpdate->WaitFor();
    if (Updater == this) {
        Updater = nullptr;
    }
}

// Only stores the collaborators and checks none of them; the update flow dereferences manager,
// controller and boot module without null checks.
void TUpdater::PrepareUpdater(IManager* AManager, TModuleBoot* ABootloader, IController* AController,
                              ILogic* ALogic, const TFirmwareUpdateQuestionEvent& ABeforeUpdate) {
    FManager = AManager;
    FUpdBoot = ABootloader;
    FController = AController;
    FLogic = ALogic;
    FOnBeforeFirmwareUpdate = ABeforeUpdate;
}

// Null when no boot module is set; callers treat that as no device and skip the checks that depend
// on it.
TModuleDevice* TUpdater::DeviceModule() const {
    return FUpdBoot ? FUpdBoot->FModuleDevice : nullptr;
}

void TUpdater::BeginWaitCursor() {
    if (VclCommonCore) {
        VclCommonCore->BeginWaitCursor();
    }
}

void TUpdater::EndWaitCursor() {
    if (VclCommonCore) {
        VclCommonCore->EndWaitCursor();
    }
}

// The worker thread writes the error and the GUI thread reads it, hence the lock and the returned
// copy.
QString TUpdater::UpdateError() const {
    std::lock_guard lock(FUpdateErrorLock);
    return FUpdateError;
}

void TUpdater::SetUpdateError(const QString& Value) {
    std::lock_guard lock(FUpdateErrorLock);
    FUpdateError = Value;
}

void TUpdater::SetStreamError(const QString& Value) {
    // A cancel stops the stream first; its reason is the one to show.
    if (FUpdateInProgress.load()) {
        SetUpdateError(Value);
    }
}

// Stores the flag for the worker thread, then lets queued messages run when called on the main
// thread so views see the new state; the two setters below follow the same pattern.
void TUpdater::SetUpdateInProgress(bool Value) {
    FUpdateInProgress.store(Value);
    if (MessageQueue) {
        MessageQueue->DispatchIfMainThread();
    }
}

void TUpdater::SetPrepareBootloaderInProgress(bool Value) {
    FPrepareBootloaderInProgress.store(Value);
    if (MessageQueue) {
        MessageQueue->DispatchIfMainThread();
    }
}

void TUpdater::SetPrepareApplicationInProgress(bool Value) {
    FPrepareApplicationInProgress.store(Value);
    if (MessageQueue) {
        MessageQueue->DispatchIfMainThread();
    }
}

// --- files

QString TUpdater::UpdateFilesLocation() const {
    return Config ? Config->UpdateDataDir() : QString();
}

QString TUpdater::UserUpdateFilesLocation() const {
    return Config ? Config->WebUpdateFilesDir() : QString();
}

// Keeps the update data folder first and drops the user folder when both resolve to the same
// canonical path. A folder that does not exist has an empty canonical path and is not treated as a
// duplicate.
QStringList TUpdater::UpdateFilesLocations() const {
    QStringList folders;
    for (const QString& folder : {UpdateFilesLocation(), UserUpdateFilesLocation()}) {
        if (folder.isEmpty()) {
            continue;
        }
        const bool seen = std::any_of(folders.cbegin(), folders.cend(), [&folder](const QString& F) {
            return QDir(F).canonicalPath() == QDir(folder).canonicalPath() &&
                   !QDir(folder).canonicalPath().isEmpty();
        });
        if (!seen) {
            folders << folder;
        }
    }
    return folders;
}

void TUpdater::ReloadFileInfo(bool CheckCompatible) {
    // Set during an update so the list does not change under the running flow.
    if (FPreventReloadFileInfo) {
        return;
    }
    // Rebuilt from scratch. Files from the folders whose names match the device's wildcard
    // (case-insensitive, sorted by name) and pass CheckUpdateFile are kept; the rest are dropped
    // silently. Without a device or mask no folder is scanned, but extra files are still checked.
    FUpdateFiles.clear();
    TModuleDevice* device = DeviceModule();
    const QString mask = device ? device->UpdaterFileExtension() : QString();
    if (!mask.isEmpty()) {
        const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(mask),
                                       QRegularExpression::CaseInsensitiveOption);
        for (const QString& folder : UpdateFilesLocations()) {
            const QDir dir(folder);
            const QStringList names = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
            for (const QString& name : names) {
                if (!match.match(name).hasMatch()) {
                    continue;
                }
                auto file = std::make_unique<TUpdateFile>(dir.filePath(name));
                QString error;
                if (CheckUpdateFile(*file, error, CheckCompatible)) {
                    FUpdateFiles.push_back(std::move(file));
                }
            }
        }
    }
    // Extra files that no longer pass the check are removed from FExtraFiles for good, not just
    // hidden.
    std::vector<std::unique_ptr<TUpdateFile>> extra;
    for (auto& file : FExtraFiles) {
        QString error;
        if (CheckUpdateFile(*file, error, CheckCompatible)) {
            extra.push_back(std::move(file));
        }
    }
    FExtraFiles = std::move(extra);
    // Reports the combined count of folder files and extra files to the page.
    DisplayUpdateFileInfo();
}

void TUpdater::AddExtraFile(const QString& FilePath) {
    FExtraFiles.push_back(std::make_unique<TUpdateFile>(FilePath));
}

// An entry with the same full path is overwritten in place; a new path goes to the front of the
// extra list.
void TUpdater::SetExtraFile(const TUpdateFile& AFile) {
    for (auto& file : FExtraFiles) {
        if (file->FullPath == AFile.FullPath) {
            *file = AFile;
            return;
        }
    }
    FExtraFiles.insert(FExtraFiles.begin(), std::make_unique<TUpdateFile>(AFile));
}

void TUpdater::DisplayUpdateFileInfo() {
    if (FOnPageUpdateDisplayUpdateFileInfo) {
        FOnPageUpdateDisplayUpdateFileInfo(static_cast<int>(FUpdateFiles.size() + FExtraFiles.size()));
    }
}

// Reads the file (at most KMaxUpdateFileSize bytes), checks the trailer and fills AFile's display
// fields. When asked, it also checks with the device module whether its boot loader accepts this
// firmware. Fields may be partly filled when a later check fails. The relation to the connected
// controller is updated only when every check has passed.
bool TUpdater::CheckUpdateFile(TUpdateFile& AFile, QString& Error, bool CheckCompatible) {
    Error.clear();
    QByteArray content;
    QString failure;
    if (!ReadRegularFile(AFile.FullPath, KMaxUpdateFileSize, content, failure)) {
        qCWarning(lcUpdate, "%s", qUtf8Printable(failure));
        // A file that is there but cannot be read (no permission, too large, not a file) says why.
        Error = QFileInfo::exists(AFile.FullPath) ? failure : Tr("file not found");
        return false;
    }
    TUpdateFileTrailer trailer;
    if (!ReadUpdateFileTrailer(content, trailer, Error)) {
        return false;
    }

    TModuleDevice* device = DeviceModule();
    TDevStateDevice* ui = device ? device->UIState() : nullptr;
    // Product name is 0 when no UI state is present.
    const int productName = ui ? ui->FTesterProductName->IntValue() : 0;
    AFile.Device =
        TModuleCommon::GetDevAppDesignatorInt(trailer.FirmwareType, trailer.FirmwareTarget, productName) +
        TModuleCommon::GetAppBitOptionsInfo(trailer.FirmwareType, trailer.BitOptions1, trailer.BitOptions2,
                                            QStringLiteral("   "));
    // The version byte holds two digits in its nibbles: 0x23 gives 2 and 3, shown with release 'b'
    // and revision 5 as "2.3b r5".
    AFile.MainVerIntegral = static_cast<std::uint8_t>(trailer.Version >> 4);
    AFile.MainVerDecimal = static_cast<std::uint8_t>(trailer.Version & 0x0F);
    AFile.RelVer = trailer.Release;
    AFile.RevVer = trailer.Revision;
    AFile.Firmware =
        Format(QStringLiteral("%d.%d%s r%d"),
               {AFile.MainVerIntegral, AFile.MainVerDecimal,
                QString(QChar::fromLatin1(static_cast<char>(trailer.Release))), trailer.Revision});
    AFile.ReleaseDate = UpdateFileReleaseDate(trailer.BuildText);
    TDateTime released = 0;
    // Reset first, so a date that does not parse leaves an invalid QDateTime instead of an earlier
    // value.
    AFile.RelDateTime = QDateTime();
    if (UpdateFileReleaseDateTime(AFile.ReleaseDate, released)) {
        std::uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        DecodeDate(released, y, mo, d);
        DecodeTime(released, h, mi, s, ms);
        AFile.RelDateTime = QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
    }
    AFile.Description = Latin1(trailer.Description).trimmed();
    // Description, both option bytes as two hex digits, and the four module versions run together;
    // for example, versions 1, 2, 0 and 3 end the text with "1203".
    AFile.Info = AFile.Description + QLatin1Char(' ') +
                 Format(QStringLiteral("%.2x"), {trailer.BitOptions1}) + QLatin1Char(' ') +
                 Format(QStringLiteral("%.2x"), {trailer.BitOptions2}) + QLatin1Char(' ') +
                 Format(QStringLiteral("%d%d%d%d"), {trailer.ModuleVersions[0], trailer.ModuleVersions[1],
                                                     trailer.ModuleVersions[2], trailer.ModuleVersions[3]});

    // Skipped in off-line mode or without a device, so files are then listed without a
    // compatibility check.
    if (CheckCompatible && FManager && !FManager->IsOffLineModeActive() && device) {
        QString info;
        if (!device->CheckCompatibleBootloader(trailer.FirmwareType, trailer.FirmwareTarget,
                                               trailer.BitOptions1, trailer.BitOptions2, info)) {
            // The message shows the connected device, the file's device, and a diagnostic line
            // with the type, target and option bytes of the boot loader (B), application (A) and
            // file (F), plus the PCB hardware value.
            const QString nl = QStringLiteral("\r\n");
            Error =
                Tr("Selected device") + QStringLiteral(":") + nl + QStringLiteral(" * ") +
                device->GetBootCompatibleAppDesignator(productName) + QLatin1Char(' ') +
                device->GetBootCompatibleHardwareString() + nl + nl +
                Tr("This update file is for different device") + QStringLiteral(":") + nl +
                QStringLiteral(" * ") + AFile.Device + nl + nl + Tr("Diagnostic informations") +
                QStringLiteral(":") + nl + info + nl +
                Format(QStringLiteral("B: {%d/%d/1x%.2x/2x%.2x}, A: {%d/%d/1x%.2x/2x%.2x}, "
                                      "F: {%d/%d/1x%.2x/2x%.2x}, HW: {%d}"),
                       {ui->FBootType->IntValue(), ui->FBootTarget->IntValue(),
                        ui->FBootBitOptions->IntValue(), ui->FBootBitOptions2->IntValue(),
                        ui->FAppType->IntValue(), ui->FAppTarget->IntValue(), ui->FAppBitOptions->IntValue(),
                        ui->FAppBitOptions2->IntValue(), trailer.FirmwareType, trailer.FirmwareTarget,
                        trailer.BitOptions1, trailer.BitOptions2, ui->FHardwarePCB->IntValue()});
            return false;
        }
    }
    AFile.RelationToConnectedDevice = RelationToDevice(AFile, trailer);
    return true;
}

// Returns fvrNone unless a device is present and the controller runs its application, because the
// version values compared come from the application's UI state.
TFirmwareVersionRelation TUpdater::RelationToDevice(const TUpdateFile& AFile,
                                                    const TUpdateFileTrailer& Trailer) {
    TModuleDevice* device = DeviceModule();
    if (!device || !FManager || !FManager->IsApplicationModeActive()) {
        return fvrNone;
    }
    TDevStateDevice* ui = device->UIState();
    TFirmwareVersionInfo connected;
    connected.ModuleVersions = {static_cast<std::uint8_t>(ui->FAppMainModuleVersion->IntValue()),
                                static_cast<std::uint8_t>(ui->FAppExt1ModuleVersion->IntValue()),
                                static_cast<std::uint8_t>(ui->FAppExt2ModuleVersion->IntValue()),
                                static_cast<std::uint8_t>(ui->FAppExt3ModuleVersion->IntValue())};
    connected.Release = static_cast<std::uint8_t>(ui->FAppReleaseVersion->IntValue());
    connected.Revision = static_cast<std::uint8_t>(ui->FAppRevisionVersion->IntValue());
    // The time is cut or padded to 8 bytes and the date to 11, each followed by a NUL. This
    // rebuilds the trailer's 21-byte build text layout, so UpdateFileReleaseDate decodes both
    // sides alike.
    QByteArray build = ui->FAppTimeCompilation->StringValue().toLatin1().leftJustified(8, '\0', true);
    build += '\0';
    build += ui->FAppDateCompilation->StringValue().toLatin1().leftJustified(11, '\0', true);
    build += '\0';
    connected.ReleaseDate = UpdateFileReleaseDate(build);
    TFirmwareVersionInfo file;
    file.ModuleVersions = Trailer.ModuleVersions;
    file.Release = Trailer.Release;
    file.Revision = Trailer.Revision;
    file.ReleaseDate = AFile.ReleaseDate;
    return CompareFirmwareVersions(connected, file);
}

// --- checks before an update

bool TUpdater::CanGoToBoot(const QString& Action, QString& Msg) {
    (void)Action;
    // Allows the update unless the "Tarvo" module is present and compatible, the override flag is
    // off, and its RealSystemState is SS_RUN_WAIT or SS_RUN_GAS; in that case Msg lists the states
    // in which an update is available. Action is not used.
    Msg.clear();
    auto* main =
        FManager ? dynamic_cast<TBaseModule*>(FManager->GetModuleByName(QStringLiteral("Tarvo"))) : nullptr;
    if (!main || !main->ModuleCompatible() || FAllowUpdateOnGas) {
        return true;
    }
    // When several UI states hold the variable, the last one found wins. If none is found the
    // value is -1, which allows the update.
    TVariable* state = nullptr;
    for (TBaseDevState* ui : main->InternalUIStates()) {
        if (TVariable* v = ui->GetVariableByName(QStringLiteral("RealSystemState"))) {
            state = v;
        }
    }
    const int value = state ? state->IntValue() : -1;
    if (value != SS_RUN_WAIT && value != SS_RUN_GAS) {
        return true;
    }
    Msg = TModuleCommon::FormatAvailableWithSystemStatesMessage({SS_IGNITION, SS_RUN_PETROL});
    return false;
}

// Asks only when the controller runs its application and its trimmed description differs from the
// file's; true means go on.
bool TUpdater::CheckAllowUpdateForSpecialFirmware(const TUpdateFile& AFile) {
    TModuleDevice* device = DeviceModule();
    if (!FManager || !FManager->IsApplicationModeActive() || !device) {
        return true;
    }
    const QString connected = device->UIState()->FAppDescription->StringValue().trimmed();
    if (AFile.Description == connected) {
        return true;
    }
    const QString nl = QStringLiteral("\r\n");
    const QString text =
        Tr("Connected device has firmware with different description than the selected update file") + nl +
        nl + Tr("Selected device") + QStringLiteral(": ") + QLatin1Char('"') + connected + QLatin1Char('"') +
        nl + nl + Tr("Selected update file") + QStringLiteral(": ") + QLatin1Char('"') + AFile.Description +
        QLatin1Char('"') + nl + nl +
        Tr("Updating device with this firmware may cause incorrect engine work on gas") +
        QStringLiteral(".") + nl +
        Tr("Gas ECU settings may be incompatible between these two firmware versions") + QStringLiteral(".") +
        nl + nl + Tr("If you don't understand why you see this message then contact technical support") +
        QStringLiteral(".") + nl + nl + Tr("Continue?");
    return Common->YesNoQuestion(text, QString(), false);
}

// --- the flow

void TUpdater::FlowMessage(const QString& Msg, bool Reconnect, TMsgDlgType Kind, bool WithCaption) {
    // With Reconnect, the note is appended and a reconnection is scheduled after the dialog. Kind
    // picks the dialog, and anything other than information or warning shows an error; the "Update
    // error" caption appears only with WithCaption.
    QString text = Msg;
    if (Reconnect) {
        text += QStringLiteral("\r\n\r\n") + ReconnectNote();
    }
    const QString caption = WithCaption ? Tr("Update error") : QString();
    switch (Kind) {
        case mtInformation:
            Common->InformationMessage(text, caption);
            break;
        case mtWarning:
            Common->WarningMessage(text, caption);
            break;
        default:
            Common->ErrorMessage(text, caption);
            break;
    }
    if (Reconnect && FController) {
        FController->ConnectToDeviceLater();
    }
}

// Undoes StartUpdateTimer (GUI timer, in-progress flag, actions) and restores only the main timer,
// leaving the polling thread's timer stopped.
void TUpdater::AbortStarted(bool MainTimer) {
    StopUpdateTimer();
    FController->RestoreTimerMain(MainTimer, QStringLiteral("PerformUpdateFirmware"));
    EndWaitCursor();
}

// Returns true only when the manager ends up in boot loader mode; otherwise Msg says why.
bool TUpdater::PrepareBootloader(QString& Msg) {
    Msg.clear();
    bool mainTimer = false;
    FController->StopTimerMain(mainTimer, QStringLiteral("PrepareBootloader"));
    SetPrepareBootloaderInProgress(true);
    // Runs on every return, so the flag and the main timer come back whatever the outcome.
    auto restore = qScopeGuard([&] {
        SetPrepareBootloaderInProgress(false);
        FController->RestoreTimerMain(mainTimer, QStringLiteral("PrepareBootloader"));
    });
    FManager->ConnectToDeviceOnCurrentPort();
    // From the application, the controller is told to enter its boot loader. The 500 ms pause
    // gives it time to switch, and the receive buffer is cleared so application bytes are not read
    // as the boot loader's reply.
    if (FManager->IsApplicationModeActive()) {
        if (FUpdBoot->FMainAppModule) {
            FUpdBoot->FMainAppModule->GoToBootloader();
        }
        Common->Sleep(500, 50, false);
        FManager->ComPortClearRxBuffer();
        FManager->ConnectToBootOnCurrentPort();
    }
    if (FManager->IsBootloaderModeActive()) {
        return true;
    }
    Msg = Tr("Bootloader does not respond.");
    return false;
}

// The reverse of PrepareBootloader: it brings the controller from its boot loader back into its
// application and returns true only when application mode is active at the end. It optionally
// shows the wait cursor while it runs.
bool TUpdater::PrepareApplication(QString& Msg, bool ClearEmergency, bool ChangeCursor) {
    Msg.clear();
    if (ChangeCursor) {
        BeginWaitCursor();
    }
    bool mainTimer = false;
    FController->StopTimerMain(mainTimer, QStringLiteral("PrepareApplication"));
    SetPrepareApplicationInProgress(true);
    auto restore = qScopeGuard([&] {
        SetPrepareApplicationInProgress(false);
        FController->RestoreTimerMain(mainTimer, QStringLiteral("PrepareApplication"));
        if (ChangeCursor) {
            EndWaitCursor();
        }
    });
    FManager->ConnectToDeviceOnCurrentPort();
    if (FManager->IsBootloaderModeActive()) {
        // Used after an update to clear the boot loader's emergency state before the reset.
        if (ClearEmergency) {
            FUpdBoot->FDoAction->Execute(doACT_BOOT_clearEmergencyActive);
        }
        TAnswerArray answer;
        if (!FUpdBoot->FDoAction->ExecuteWithAnswer(doACT_BOOT_resetECU, answer)) {
            // A reply shorter than 6 bytes counts as no reply. Otherwise byte 4 carries the boot
            // loader's error code, shown as hex, for example "[0x05]".
            Msg = answer.size() < 6
                      ? Tr("Bootloader does not respond.")
                      : Format(QStringLiteral("%s [0x%.2x]"), {Tr("Unexpected bootloader error"), answer[4]});
            return false;
        }
        // One second for the reset, then the receive buffer is cleared before connecting to the
        // application.
        Common->Sleep(1000, 50, false);
        FManager->ComPortClearRxBuffer();
        FManager->ConnectToAppOnCurrentPort();
    }
    if (FManager->IsApplicationModeActive()) {
        return true;
    }
    Msg = Tr("ECU does not respond after reset.");
    return false;
}

// Drives the interactive update on the GUI thread, in the numbered steps below. Every early return
// says why; the normal path ends with the worker streaming the body and a wait dialog queued. From
// step 10 on, failures go through AbortStarted so the state set up by StartUpdateTimer is undone.
void TUpdater::PerformUpdateFirmware(bool DoFastUpdate, TSetBaudRateUsage Usage) {
    const QString unexpected = Tr("Unexpected update error");
    // 1, 2: a connected controller that may go to its boot loader.
    if (!FManager->IsApplicationModeActive() && !FManager->IsBootloaderModeActive()) {
        Common->WarningBeep(QStringLiteral("PerformUpdateFirmware"), false);
        return;
    }
    // Already in the boot loader: the boot module must still answer as compatible, otherwise a
    // reconnection is scheduled.
    if (FManager->IsBootloaderModeActive()) {
        FManager->ConnectToBootOnCurrentPort();
        if (!FUpdBoot->ModuleCompatible()) {
            Common->ErrorMessage(unexpected + QStringLiteral(": ") + QStringLiteral("\r\n") +
                                 Tr("Device is no longer in bootloader mode") + QStringLiteral("\r\n\r\n") +
                                 ReconnectNote());
            FQuestionBlocker = true;
            FController->ConnectToDeviceLater();
            return;
        }
    } else {
        QString msg;
        if (!CanGoToBoot(Tr("Update firmware"), msg)) {
            Common->WarningMessage(msg);
            return;
        }
    }
    // Fixed here. In boot mode the settings question is skipped and a cancel schedules a
    // reconnection.
    const bool bootMode = FManager->IsBootloaderModeActive();

    // 3: the file.
    TUpdateFile* selected = FOnPageUpdateGetFile ? FOnPageUpdateGetFile() : nullptr;
    if (!selected) {
        Common->InformationMessage(Tr("Please select update file"));
        return;
    }
    QString error;
    // Checked again because the file may have changed since the list was built; a failure also
    // refreshes the list.
    if (!CheckUpdateFile(*selected, error, true)) {
        Common->WarningMessage(error);
        ReloadFileInfo(true);
        return;
    }
    if (!CheckAllowUpdateForSpecialFirmware(*selected)) {
        ReloadFileInfo(true);
        return;
    }

    // 4: the list stays as it is while this update runs.
    FPreventReloadFileInfo = true;
    // Lets the list reload again after an early return. Once the update is running the flag stays
    // set, and TimerUpdateTimer clears it at the end.
    auto allowReload = qScopeGuard([this] {
        if (!FUpdateInProgress.load()) {
            FPreventReloadFileInfo = false;
        }
    });
    // A copy, so later steps use the values checked here whatever happens to the list entry.
    const TUpdateFile file(*selected);

    // 5, 6: the user confirms.
    TBaudRateType rate = FManager->GetBaudRateSafeDefault();
    if (DoFastUpdate) {
        const TBaudRateType test = FController->GetTestFastUpdate();
        // The test rate is used only with useTestFastRate and a known test rate, otherwise the
        // fast default; without DoFastUpdate it is the safe default. Here the rate is only shown
        // in the question, and step 12 sets it on the line.
        rate = Usage == useTestFastRate && test != BR_UNKNOWN ? test : FManager->GetBaudRateFastDefault();
    }
    TModuleDevice* device = DeviceModule();
    const QString question =
        Tr("Update the device using selected firmware?") +
        Format(QStringLiteral("\r\n[%s %s]"),
               {Tr("Communication speed:"), FManager->FormatComBaudRateAsString(rate, false)}) +
        QStringLiteral("\r\n\r\n") + (device ? device->GetAppDesignInfo() : QString()) +
        QStringLiteral("\r\n\r\n") + Format(QStringLiteral("%s:  %s"), {Tr("Release"), file.ReleaseDate}) +
        QStringLiteral("\r\n") + Format(QStringLiteral("%s:  %s"), {Tr("Version"), file.Firmware});
    if (!Common->YesNoQuestion(question, Tr("Update firmware"), true)) {
        FlowMessage(Tr("Update cancelled"), bootMode);
        return;
    }

    // 7: the settings may be saved first.
    FSavedSettingsBeforeUpgrade = false;
    // Asked only when the application runs. Yes records that settings were saved, so a successful
    // end sets FRestoreSettingsAfterUpgrade. Cancel stops the flow, and any other answer goes on
    // without saving.
    if (FOnBeforeFirmwareUpdate && !bootMode) {
        const int answer = FOnBeforeFirmwareUpdate();
        if (answer == mrYes) {
            FSavedSettingsBeforeUpgrade = true;
        } else if (answer == mrCancel) {
            FlowMessage(Tr("Update cancelled"), false);
            return;
        }
    }

    // 8: the safe line speed.
    FController->DeviceSetSafeBaudRate(andReopenPort);
    // The port was reopened at the safe speed; if the connection was lost, the flow ends with a
    // reconnection.
    if (!FManager->IsApplicationModeActive() && !FManager->IsBootloaderModeActive()) {
        FlowMessage(unexpected + QStringLiteral(" [device set safe baud rate]"), true);
        return;
    }

    // 9: timers off, the file into memory (checked once more: it is what will be programmed).
    BeginWaitCursor();
    bool mainTimer = false;
    bool threadTimer = false;
    FController->StopTimers(mainTimer, threadTimer, QStringLiteral("PerformUpdateFirmware"));
    // Loads and checks the file once more and resets the progress state. On failure both timers
    // come back, since nothing has been started yet.
    if (!StartUpdateTimer(file, true)) {
        FController->RestoreTimers(mainTimer, threadTimer, QStringLiteral("PerformUpdateFirmware"));
        EndWaitCursor();
        FlowMessage(UpdateError(), false);
        return;
    }

    // 10: the application's outputs to a neutral state.
    if (FManager->IsApplicationModeActive()) {
        // Done only from the application; the check after it catches a controller that dropped out
        // during the call.
        FLogic->AllSetNeutralModuleState();
        if (!FManager->IsApplicationModeActive()) {
            AbortStarted(mainTimer);
            FlowMessage(unexpected + QStringLiteral(" [all set neutral module state]"), true);
            return;
        }
    }

    // 11: into the boot loader.
    QString msg;
    if (!PrepareBootloader(msg)) {
        AbortStarted(mainTimer);
        FlowMessage(msg, true);
        return;
    }

    // 12: the fast line speed.
    if (DoFastUpdate && !FController->BootloaderSetFastBaudRate(andReopenPort, Usage)) {
        // A reconnection is offered only when the boot loader connection has been lost.
        AbortStarted(mainTimer);
        FlowMessage(unexpected + QStringLiteral(" [bootloader set fast baud rate]"),
                    !FManager->IsBootloaderModeActive());
        return;
    }

    // 13, 14: erase. From here on the controller has no application until the stream ends.
    std::uint8_t status = 0;
    // status receives the boot loader's status byte, which the message shows as hex.
    if (!FUpdBoot->FlashMassErase(status)) {
        AbortStarted(mainTimer);
        FlowMessage(unexpected + QStringLiteral(" [flash mass erase]") +
                        Format(QStringLiteral(" [eeStatus = 0x%.2x]"), {status}),
                    !FManager->IsBootloaderModeActive());
        return;
    }
    if (!FUpdBoot->EepromSetFirstTimeFlag(status)) {
        AbortStarted(mainTimer);
        FlowMessage(unexpected + QStringLiteral(" [eeprom set first time flag]") +
                        Format(QStringLiteral(" [eeStatus = 0x%.2x]"), {status}),
                    !FManager->IsBootloaderModeActive());
        return;
    }

    // 15: stream; the polling thread stays stopped until the reconnect.
    qCInfo(lcUpdate, "Streaming %d chunks of %s", FUpdateMax.load(), qUtf8Printable(file.FileName));
    // The worker now sends chunks on its own. Only the main timer is restored, and the wait dialog
    // opens after this method returns.
    StartUpdateThread();
    FController->RestoreTimerMain(mainTimer, QStringLiteral("PerformUpdateFirmware"));
    EndWaitCursor();
    ShowUpdateWaitDialogLater();
}

// Reads the file again and sets up the stream: the body is everything before the trailer, sent in
// KChunk pieces from position 0. Progress is not used. Returns false with UpdateError set when the
// read or the trailer check fails; otherwise the GUI timer runs and the controls show 0 of
// FUpdateMax.
bool TUpdater::StartUpdateTimer(const TUpdateFile& AFile, bool Progress) {
    (void)Progress;
    QByteArray content;
    QString failure;
    const bool read = ReadRegularFile(AFile.FullPath, KMaxUpdateFileSize, content, failure);
    TUpdateFileTrailer trailer;
    QString error;
    if (!ReadUpdateFileTrailer(content, trailer, error)) {
        // A failed read leaves content empty, so the trailer check fails too, and the read failure
        // is then given as the reason.
        SetUpdateError(read ? error
                            : Tr("Error while reading update file.") + QStringLiteral("\r\n") + failure);
        return false;
    }
    FUpdateStreamIn = content;
    FUpdatePosition = 0;
    FUpdateBodySize = content.size() - KTrailer;
    // A short last chunk counts: it is sent (body bytes only).
    FUpdateMax.store(static_cast<int>((FUpdateBodySize + KChunk - 1) / KChunk));
    FUpdateStep.store(0);
    SetUpdateError({});
    FProgressMax = FUpdateMax.load();
    FProgressPos = 0;
    // Counters and flags are reset here, before StartUpdateThread enables the worker.
    FUpdateFinished.store(false);
    SetUpdateInProgress(true);
    FUpdateActErrRepeatCnt.store(0);
    FUpdatePrevErrRepeatCnt.store(0);
    FUpdateSumErrRepeatCnt.store(0);
    FUpdateBootStat4Cnt.store(0);
    FUpdateStartTime = TickCount();
    FWaitDialogShouldClose.store(false);
    TimerUpdate.start();
    FController->ReconfigureUpdateActions(true);
    FTaskBar->SetProgressState(psNormal);
    FTaskBar->SetProgressActive(true);
    RefreshUpdateControls();
    return true;
}

// Enables the worker, whose cycles then run TimerThreadUpdateWorkStep until StopUpdateThread
// disables it.
void TUpdater::StartUpdateThread() {
    TimerThreadUpdate->SetEnabled(true);
}

// GUI-side teardown only; the worker is not touched, so AbortStarted, used before streaming
// starts, calls only this.
void TUpdater::StopUpdateTimer() {
    TimerUpdate.stop();
    SetUpdateInProgress(false);
    FTaskBar->SetProgressActive(false);
    FController->ReconfigureUpdateActions(false);
}

// Worker-side end. Clearing the in-progress flag makes further steps return at once, and
// FUpdateFinished tells the GUI timer to finish the update.
void TUpdater::StopUpdateThread() {
    SetUpdateInProgress(false);
    FUpdateFinished.store(true);
    TimerThreadUpdate->SetEnabled(false);
}

// Does nothing once the update has stopped, so a late cancel does not overwrite the stream's own
// error.
void TUpdater::CancelUpdate() {
    if (FUpdateInProgress.load()) {
        StopUpdateThread();
        SetUpdateError(Tr("Update cancelled"));
    }
}

// --- the worker

bool TUpdater::SendChunk() {
    // Sends the chunk at FUpdatePosition. Returns true when the chunk was accepted or will be
    // repeated, and false to end the stream, with a reason stored unless the position is already
    // past the body.
    if (FUpdatePosition >= FUpdateBodySize) {
        return false;
    }
    // The last chunk holds only what remains, such as 2 bytes of a 10-byte body at position 8 with
    // a chunk size of 4; the trailer is not sent.
    const int count = static_cast<int>(std::min<qsizetype>(KChunk, FUpdateBodySize - FUpdatePosition));
    const std::span<const std::uint8_t> chunk(
        reinterpret_cast<const std::uint8_t*>(FUpdateStreamIn.constData() + FUpdatePosition),
        static_cast<std::size_t>(count));
    TAnswerArray answer;
    if (!FUpdBoot->ProgramS19(chunk, answer, count)) {
        SetStreamError(Tr("Error while sending new program to ECU"));
        return false;
    }
    // A non-zero byte 4 means the chunk was rejected. FUpdateSumErrRepeatCnt counts all rejects,
    // FUpdateActErrRepeatCnt the current run for this chunk, and FUpdatePrevErrRepeatCnt restarts
    // with each new run and keeps its length after the chunk is accepted. With KMaxChunkRepeats at
    // 4, the fifth reject in a row of one chunk ends the stream.
    if (answer[4] != 0) {
        ++FUpdateSumErrRepeatCnt;
        if (FUpdateActErrRepeatCnt.load() == 0) {
            FUpdatePrevErrRepeatCnt.store(0);
        }
        ++FUpdatePrevErrRepeatCnt;
        if (++FUpdateActErrRepeatCnt > KMaxChunkRepeats) {
            SetStreamError(Format(QStringLiteral("%s\r\n(A4:%d, A5:%d, B4cnt:%d) [a:%d/p:%d/s:%d]"),
                                  {Tr("Error while sending new program to ECU"), answer[4], answer[5],
                                   FUpdateBootStat4Cnt.load(), FUpdateActErrRepeatCnt.load(),
                                   FUpdatePrevErrRepeatCnt.load(), FUpdateSumErrRepeatCnt.load()}));
            return false;
        }
        // Not stored: the same chunk goes again next step.
        --FUpdateStep;
    } else {
        // Only an accepted chunk moves the position. The reject path undoes the worker's
        // increment, so FUpdateStep counts accepted chunks for the progress bar.
        FUpdateActErrRepeatCnt.store(0);
        FUpdatePosition += count;
    }
    // Counted for every answer in this state, accepted or not; the count appears in the success
    // message.
    if (answer[5] == KBootState4) {
        ++FUpdateBootStat4Cnt;
    }
    return true;
}

// One worker step. It marks itself busy so the GUI does not finish the update mid-step, sends one
// chunk, and stops the worker when sending fails or the body is done. Steps after the stop return
// at once.
void TUpdater::TimerThreadUpdateWorkStep(QObject*) {
    FWorkerInStep.store(true);
    auto leave = qScopeGuard([this] { FWorkerInStep.store(false); });
    if (!FUpdateInProgress.load()) {
        return;
    }
    // Counted before sending so progress moves during the send; SendChunk takes it back on a
    // reject.
    ++FUpdateStep;
    bool ok = false;
    try {
        ok = SendChunk();
    } catch (const std::exception& e) {
        // A port that disappeared: the stream ends with the reason instead of failing every step.
        SetStreamError(Tr("Error while sending new program to ECU") + QStringLiteral("\r\n") +
                       QString::fromUtf8(e.what()));
        qCWarning(lcUpdate, "Chunk %d: %s", FUpdateStep.load(), e.what());
    } catch (...) {
        SetStreamError(Tr("Error while sending new program to ECU"));
    }
    // An exception leaves ok false, so it ends the stream like a failed send.
    if (!ok) {
        StopUpdateThread();
    } else if (FUpdateInProgress.load() && FUpdatePosition >= FUpdateBodySize) {
        StopUpdateThread();
        FUpdateStep.store(FUpdateMax.load());
    }
}

// --- progress, the wait dialog and the end

void TUpdater::RefreshUpdateControls() {
    // Clamped to the range 0 to FProgressMax before it reaches the views and the taskbar.
    FProgressPos = std::clamp(FUpdateStep.load(), 0, std::max(FProgressMax, 0));
    const QString percent = Format(QStringLiteral("(%d%%)"), {CalculateProgress()});
    const QString elapsed = Tr("Elapsed time:") + QLatin1Char(' ') + CalculateElapsedTime();
    if (FProgressView) {
        FProgressView->SetUpdateProgress(FProgressPos, FProgressMax);
        FProgressView->SetUpdatePercentText(percent);
        FProgressView->SetUpdateElapsedTimeText(elapsed);
    }
    FTaskBar->SetProgressMax(FProgressMax);
    FTaskBar->SetProgressPos(FProgressPos);
}

// Whole percent, rounded down: 3 of 4 chunks gives 75, and 0 when there is nothing to send.
int TUpdater::CalculateProgress() const {
    return FProgressMax == 0 ? 0 : FProgressPos * 100 / FProgressMax;
}

// Minutes and seconds since StartUpdateTimer, so 125 s gives "02:05"; minutes do not wrap at 60.
QString TUpdater::CalculateElapsedTime() const {
    const std::uint32_t seconds = (TickCount() - FUpdateStartTime) / 1000;
    return Format(QStringLiteral("%.02d:%.02d"),
                  {static_cast<int>(seconds / 60), static_cast<int>(seconds % 60)});
}

QString TUpdater::GetStatusCaption() const {
    return Tr("Update in progress") + QStringLiteral("...");
}

// True when the GUI timer has asked for it, or when the GUI timer and the worker have both
// stopped.
bool TUpdater::ShouldCloseWaitDialog() const {
    return FWaitDialogShouldClose.load() || (!TimerUpdate.isActive() && !TimerThreadUpdate->Enabled());
}

// Queued so PerformUpdateFirmware returns, and its guards run, before the modal wait dialog opens.
void TUpdater::ShowUpdateWaitDialogLater() {
    TVclCommonCore::DoInvokeLater(this, [this] { ActUpdateContinueExecute(); });
}

// Opens the wait dialog once; its callbacks let the dialog poll time, progress, status and whether
// to close. The open flag is reset even if the dialog callback throws. A Cancel or Abort result
// while the update still runs goes through the same confirmation as the dialog's cancel.
void TUpdater::ActUpdateContinueExecute() {
    if (!FOnShowWaitDialog || FWaitDialogOpen) {
        return;
    }
    TWaitDialogRequest request;
    request.OnCancel = [this](QObject* Sender) { OnCancel(Sender); };
    request.OnGetElapsedTime = [this] { return CalculateElapsedTime(); };
    request.OnGetProgress = [this] { return CalculateProgress(); };
    request.OnGetStatus = [this] { return GetStatusCaption(); };
    request.OnStop = [this] { return ShouldCloseWaitDialog(); };
    FWaitDialogOpen = true;
    int result = mrNone;
    {
        auto closed = qScopeGuard([this] { FWaitDialogOpen = false; });
        result = FOnShowWaitDialog(request);
    }
    if ((result == mrCancel || result == mrAbort) && FUpdateInProgress.load()) {
        OnCancel(nullptr);
    }
}

// Cancels only after the user confirms. The paused taskbar state also stops the final report from
// marking the bar as an error.
void TUpdater::OnCancel(QObject*) {
    if (!Common->YesNoQuestion(Tr("Cancel update?"), QString(), true)) {
        return;
    }
    BeginWaitCursor();
    CancelUpdate();
    FTaskBar->SetProgressState(psPaused);
    EndWaitCursor();
}

// GUI tick. It refreshes progress while the worker streams; after FUpdateFinished it runs the end
// of the update, but only once the wait dialog is closed and no worker step is in progress.
void TUpdater::TimerUpdateTimer() {
    // processEvents below can run this slot again, and the flag makes that nested call return.
    if (FTimerUpdateSemaphore) {
        return;
    }
    FTimerUpdateSemaphore = true;
    auto release = qScopeGuard([this] { FTimerUpdateSemaphore = false; });
    if (!FUpdateFinished.load()) {
        RefreshUpdateControls();
        return;
    }
    RefreshUpdateControls();
    QCoreApplication::processEvents();
    // The dialog is asked to close and the end waits for a later tick, so the final message does
    // not appear under the modal dialog.
    if (FWaitDialogOpen) {
        FWaitDialogShouldClose.store(true);
        return;
    }
    if (FWorkerInStep.load()) {
        return;
    }
    BeginWaitCursor();
    TimerUpdate.stop();
    FUpdateFinished.store(false);
    // With the port gone the reopen raises: one more update error, so the end below still runs
    // (message, actions back, reconnection) instead of the exception escaping the timer.
    QString rateError;
    try {
        FController->BootloaderSetSafeBaudRate(andReopenPort);
    } catch (const std::exception& E) {
        rateError = QString::fromUtf8(E.what());
        qCWarning(lcUpdate, "Safe rate after the update failed: %s", qUtf8Printable(rateError));
    }
    // An update error takes priority; the rate error is reported only when the stream itself
    // succeeded.
    QString msg = UpdateError();
    if (msg.isEmpty()) {
        msg = rateError;
    }
    bool success = false;
    if (!msg.isEmpty()) {
        qCWarning(lcUpdate, "Update ended at chunk %d of %d: %s", FUpdateStep.load(), FUpdateMax.load(),
                  qUtf8Printable(msg));
        // A cancel has set the bar to paused; only a bar still in normal state turns to error.
        if (FTaskBar->GetProgressState() == psNormal) {
            FTaskBar->SetProgressState(psError);
        }
        FTaskBar->SetProgressActive(false);
    } else {
        FTaskBar->SetProgressActive(false);
        // Success needs the controller back in its application. If that fails, msg holds
        // PrepareApplication's reason and an error is shown. After a success, the settings saved
        // before the update are marked for restoring.
        if (PrepareApplication(msg, true, true)) {
            FRestoreSettingsAfterUpgrade = FSavedSettingsBeforeUpgrade;
            msg = Format(QStringLiteral("%s [%d]"),
                         {Tr("Update finished successfully."), FUpdateBootStat4Cnt.load()});
            success = true;
        }
    }
    const QString text =
        Format(QStringLiteral("%s %s %s"), {msg, QStringLiteral("\r\n\r\n"), ReconnectNote()});
    if (success) {
        Common->InformationMessage(text);
    } else {
        Common->ErrorMessage(text, Tr("Update error"));
    }
    // Reset for the next update: the list can reload, actions return, progress goes back to 0 of
    // the last total, and a reconnection is scheduled.
    FPreventReloadFileInfo = false;
    FController->ReconfigureUpdateActions(false);
    FProgressMax = FUpdateMax.load();
    FUpdateStep.store(0);
    FProgressPos = 0;
    if (FProgressView) {
        FProgressView->SetUpdateProgress(0, FProgressMax);
    }
    FController->ConnectToDeviceLater();
    EndWaitCursor();
}
