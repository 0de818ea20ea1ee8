/*
 * Runs the updater's long operations (the check, the download with its digest check, sending
 * documentation) one at a time on a worker QThread, while the calling thread starts them, polls
 * flags and progress, and later collects the failure. Run stores any Exception in FLastException
 * under FCriticalSection and disables the updater on server or API errors. The expected order is a
 * check that fills FNewestVersionInfo and FUpdateAvailable, then DownloadUpdateFile, then
 * InstallUpdate on the calling thread.
 */
#include "Upd.WebUpdater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstring>

TWebUpdater::TWebUpdater() = default;

// FTerminating is set under FPauseLock and then notified, so a worker inside Pause wakes at once;
// the worker is then waited for before it is deleted.
TWebUpdater::~TWebUpdater() {
    HideNotification();
    {
        std::lock_guard lock(FPauseLock);
        FTerminating = true;
    }
    FPauseWake.notify_all();
    if (FThread) {
        FThread->wait();
        delete FThread;
    }
}

void TWebUpdater::Pause(int Ms) {
    std::unique_lock lock(FPauseLock);
    FPauseWake.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return FTerminating; });
}

std::uint32_t TWebUpdater::TickCount() {
    using namespace std::chrono;
    // Never 0: 0 stands for "no successful check yet".
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // The truncation wraps about every 49.7 days; CheckForUpdatesRequired subtracts in 32 bits, so
    // a last value of 0xFFFFFF00 and a current value of 0x100 still give 512 ms.
    const auto tick = static_cast<std::uint32_t>(ms);
    return tick == 0 ? 1 : tick;
}

void TWebUpdater::Initialize(const QString& BaseAddress, const QString& User, const QString& Passwd,
                             int ProdId, const QString& TempDir, std::uint32_t CheckPeriod) {
    if (FInitialized)
        throw EUpdateError(QStringLiteral("Already initialized"));
    FService.Initialize(BaseAddress, User, Passwd);
    FCurrentProductId = ProdId;
    FTempFilesLocation = TempDir;
    if (!FTempFilesLocation.isEmpty() && !FTempFilesLocation.endsWith(QLatin1Char('/')))
        FTempFilesLocation += QLatin1Char('/');
    FCheckPeriod = CheckPeriod;
    FInitialized = true;
    FEnabled = true;
}

void TWebUpdater::SetEnabled(bool Value) {
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    // Disabling drops the check and download results, and enabling again does not restore them.
    if (!Value) {
        FUpdateAvailable = false;
        FDownloadingNewVersion = false;
        FDownloadedNewVersion = false;
    }
}

bool TWebUpdater::CheckForUpdatesRequired() const {
    if (FUpdateAvailable)
        return false;
    const std::uint32_t last = FLastCheckForUpdateTime;
    return last == 0 || std::uint32_t(TickCount() - last) > FCheckPeriod;
}

bool TWebUpdater::ErrorPresent() const {
    std::lock_guard lock(FCriticalSection);
    return FLastException && !FCancelled;
}

int TWebUpdater::UpdFileProgress() const {
    // While downloading, the service's 0 to 100 maps to 0 to 99, which leaves 100 for a verified
    // file; for example 100 gives 99.
    if (FUseCalculatedProgress)
        return int(std::nearbyint(FService.Progress() * 0.99));  // halves to even
    return FUpdateFileProgress;
}

QString TWebUpdater::InstallerPath() const {
    return UpdateFilePath(FTempFilesLocation, FNewestVersionInfo.FileName);
}

void TWebUpdater::Gate() const {
    if (!TUpdCommon::CheckOsRequirements())
        throw EUpdateError(QStringLiteral(
            "Update service is not available on this operating system. Minimum required version is Windows XP"));
    if (!FInitialized)
        throw EUpdateError(QStringLiteral("Initialize updater first"));
    if (FWorking)
        throw EUpdateError(QStringLiteral("Updater is working"));
}

void TWebUpdater::Start(TTask Task) {
    if (FThread) {
        FThread->wait();
        delete FThread;
        FThread = nullptr;
    }
    // FWorking is set before the thread exists so callers see the updater busy at once; the worker
    // clears it only after Run returns, including when the task failed.
    FWorking = true;
    FThread = QThread::create([this, Task = std::move(Task)] {
        Run(Task);
        FWorking = false;
    });
    FThread->setObjectName(QStringLiteral("UpdateThread"));
    FThread->start();
}

void TWebUpdater::Run(const TTask& Task) {
    FreeLastException();
    FCancelled = false;
    try {
        Task();
    } catch (const Exception& e) {
        std::lock_guard lock(FCriticalSection);
        FLastException = std::current_exception();
        // Only these classes disable the updater; wrapped ones such as EUpdateFileDownloadError do
        // not, even when the inner failure was a server error.
        if (dynamic_cast<const EServerError*>(&e) || dynamic_cast<const EApiError*>(&e))
            SetEnabled(false);
    }
}

void TWebUpdater::CheckForUpdates(bool bManual, bool bAfter24H) {
    if (!FEnabled)
        return;
    Gate();
    FUpdateAvailable = false;
    FChangelogAvailable = false;
    FService.UpdManual = bManual;
    FService.UpdAfter24H = bAfter24H;
    Start([this] { CheckTask(); });
}

void TWebUpdater::CheckForUpdatesIfRequired() {
    if (FEnabled && MinOsVersionSatisfied() && !FWorking && CheckForUpdatesRequired())
        CheckForUpdates(false, FLastCheckForUpdateTime != 0);
}

void TWebUpdater::CheckTask() {
    try {
        const TProductInfo info = FService.GetProductInfo(FCurrentProductId);
        FNewestVersionInfo = info;
        FUpdateAvailable = !FCommon.CheckNewestVersionInstalled(info);
        FLastCheckForUpdateTime = TickCount();
        FChangelogAvailable = !info.Changelog.isEmpty();
        FCheckForUpdatesErrorCnt = 5;
    } catch (const ESocketError&) {
        // Pauses only while a check is still due (no update found, and either the period has
        // passed or no check has succeeded yet), then rethrows so Run stores the failure.
        if (CheckForUpdatesRequired())
            Pause(RetryPauseMs);
        // A socket error raises the counter only while it is below 4, so failures alone stop at 4,
        // while a success sets it to 5.
        if (FCheckForUpdatesErrorCnt < 4)
            ++FCheckForUpdatesErrorCnt;
        throw;
    }
}

void TWebUpdater::DownloadUpdateFile() {
    if (!FEnabled)
        return;
    Gate();
    FDownloadedNewVersion = false;
    // A check must have found an update first; this error is thrown on the calling thread, not
    // through Run.
    if (!FUpdateAvailable)
        throw EUpdateError(QStringLiteral("Newer version not detected"));
    FUpdateFileProgress = 0;
    FDownloadingNewVersion = true;
    Start([this] {
        try {
            DownloadTask();
        } catch (...) {
            FDownloadingNewVersion = false;
            throw;
        }
        FDownloadingNewVersion = false;
    });
}

void TWebUpdater::Verify() {
    try {
        FDownloadedNewVersion = FService.CheckMd5(FNewestVersionInfo.VersionId, InstallerPath());
    } catch (const EConservationError&) {
        throw;
    } catch (const Exception& e) {
        throw EUpdateFileVerificationError(e.Message() + QStringLiteral("\r\nCould not verify update file."),
                                           std::current_exception());
    }
}

void TWebUpdater::DownloadTask() {
    const QString path = InstallerPath();  // refuses an unsafe name before anything is written
    // An installer that is already there and passes the digest check is reused without
    // downloading.
    if (QFile::exists(path)) {
        Verify();
        if (FDownloadedNewVersion)
            return;
    }
    // The download replaces an old file only when complete, so it is not deleted first.
    try {
        FUseCalculatedProgress = true;
        FUpdateInfo = FService.DownloadNewestVersion(FNewestVersionInfo.VersionId, path);
        FUpdateFileProgress = 99;
        FUseCalculatedProgress = false;
    } catch (const EConservationError&) {
        FUpdateFileProgress = 0;
        FUseCalculatedProgress = false;
        throw;
    } catch (const Exception& e) {
        FUpdateFileProgress = 0;
        FUseCalculatedProgress = false;
        throw EUpdateFileDownloadError(e.Message() + QStringLiteral("\r\nCould not download update file."),
                                       std::current_exception());
    }
    Verify();
    if (FDownloadedNewVersion) {
        FUpdateFileProgress = 100;
        // The worker stays busy for VerifiedPauseMs after reaching 100, and only the destructor
        // cuts this short.
        Pause(VerifiedPauseMs);
    }
}

bool TWebUpdater::InstallUpdate() {
    if (!FEnabled)
        return false;
    Gate();
    int code = 0;
    // Runs on the calling thread, not the worker; a failure is stored for RaiseLastException
    // rather than thrown.
    FInstalling = TUpdCommon::CallInstaller(InstallerPath(), FNewestVersionInfo.Args, code);
    if (!FInstalling) {
        std::lock_guard lock(FCriticalSection);
        FLastException = std::make_exception_ptr(
            EUpdateProcessError(Format(QStringLiteral("System Error.  Code: %d.\r\n%s%s"),
                                       {code, QString::fromLocal8Bit(std::strerror(code)), QString()})));
        return false;
    }
    HideNotification();
    if (OnTerminate)
        OnTerminate();
    return true;
}

void TWebUpdater::SendEDocs(const QString& AFileName, std::unique_ptr<TUpdParams> AParams) {
    if (!FEnabled)
        return;
    Gate();
    // The shared_ptr makes the lambda copyable, while the params are still moved into the service
    // once, when the task runs.
    auto params = std::make_shared<std::unique_ptr<TUpdParams>>(std::move(AParams));
    Start([this, AFileName, params] { FService.SendEDocumentation(AFileName, std::move(*params)); });
}

void TWebUpdater::Cancel() {
    // This flag is set before the request is cancelled, so the ECancelException that follows is
    // hidden from ErrorPresent and RaiseLastException.
    FCancelled = true;
    FService.Cancel();
}

void TWebUpdater::WaitForThreadToFinish() {
    while (FWorking)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void TWebUpdater::RaiseLastException() {
    std::exception_ptr e;
    {
        std::lock_guard lock(FCriticalSection);
        // A reported exception is taken out so it is raised only once; the cancel flag is cleared
        // either way.
        if (FLastException && !FCancelled)
            std::swap(e, FLastException);
        FCancelled = false;
    }
    if (e)
        std::rethrow_exception(e);
}

void TWebUpdater::FreeLastException() {
    std::lock_guard lock(FCriticalSection);
    FLastException = nullptr;
}

void TWebUpdater::WriteChangelogToFile(QString& AFileName) {
    AFileName = ChangelogFilePath(FTempFilesLocation, FNewestVersionInfo.Name);
    QDir().mkpath(FTempFilesLocation);
    // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves an
    // earlier changelog as it was; the name is checked before the folder is made.
    QSaveFile f(AFileName);
    const QByteArray text = FNewestVersionInfo.Changelog.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        throw EChangelogFileError(f.errorString() + QStringLiteral("\r\nCould not create changelog file"));
}

void TWebUpdater::ShowNotification(const QString& Title, const QString& Hint, bool OnlyIfHidden) {
    // With OnlyIfHidden, a visible notification with the same hint stays as it is even when Title
    // differs.
    if (OnlyIfHidden && FNotificationVisible && FNotificationHint == Hint)
        return;
    FNotificationHint = Hint;
    FNotificationTitle = Title;
    FNotificationVisible = true;
    if (OnNotificationChanged)
        OnNotificationChanged();
}

void TWebUpdater::HideNotification() {
    FNotificationVisible = false;
    if (OnNotificationChanged)
        OnNotificationChanged();
}
