#pragma once
// The program's own updates: checks the update service for a newer version, downloads and verifies
// the installer, writes the changelog and starts the installer. Each piece of network work is one
// task on one worker thread ("UpdateThread"), one task at a time; the main thread starts tasks,
// polls the flags and collects the task's error with RaiseLastException. The tray notification is
// kept here as state; the window side shows it through OnNotificationChanged.

#include "Upd.ApiService.h"
#include "Upd.Common.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

class TWebUpdater {
public:
    using TTask = std::function<void()>;

    TWebUpdater();
    // Hides the notification and waits for a running task to end (a transfer is not cancelled; a
    // pause of the worker ends at once).
    ~TWebUpdater();

    void Initialize(const QString& BaseAddress, const QString& User, const QString& Passwd, int ProdId,
                    const QString& TempDir, std::uint32_t CheckPeriod);
    void SetWebUpdLogHandler(TUpdLogInfoEvent AHandler) { FService.OnGetUpdLogInfo = std::move(AHandler); }
    TApiService& Service() { return FService; }
    TUpdCommon& Common() { return FCommon; }

    void CheckForUpdates(bool bManual, bool bAfter24H);
    void CheckForUpdatesIfRequired();
    void DownloadUpdateFile();
    bool InstallUpdate();
    void SendEDocs(const QString& AFileName, std::unique_ptr<TUpdParams> AParams);
    void Cancel();
    // Runs Qt's pending events of this thread while the worker works.
    void WaitForThreadToFinish();
    // Rethrows the last task's error with its own class when ErrorPresent; always clears Cancelled.
    void RaiseLastException();
    void FreeLastException();
    void ClearUpdateFileProgress() { FUpdateFileProgress = 0; }
    bool ShouldShowCommunicationError() const { return FCheckForUpdatesErrorCnt == 4; }
    // AFileName is set to the changelog's path before the attempt.
    void WriteChangelogToFile(QString& AFileName);

    void ShowNotification(const QString& Title, const QString& Hint, bool OnlyIfHidden);
    void HideNotification();
    bool NotificationVisible() const { return FNotificationVisible; }
    const QString& NotificationHint() const { return FNotificationHint; }
    const QString& NotificationTitle() const { return FNotificationTitle; }
    // Main thread: the window side mirrors the notification state and reports clicks.
    std::function<void()> OnNotificationChanged;
    std::function<void()> OnNotificationClick;
    void NotificationClicked() {
        if (OnNotificationClick)
            OnNotificationClick();
    }
    // Asked to end the program after the installer started.
    std::function<void()> OnTerminate;

    bool Working() const { return FWorking; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Initialized() const { return FInitialized; }
    bool Cancelled() const { return FCancelled; }
    bool UpdateAvailable() const { return FUpdateAvailable; }
    bool ChangelogAvailable() const { return FChangelogAvailable; }
    bool DownloadingVersion() const { return FDownloadingNewVersion; }
    bool ReadyToInstallUpdate() const { return FDownloadedNewVersion && !FInstalling; }
    bool CheckForUpdatesRequired() const;
    bool ErrorPresent() const;
    int UpdFileProgress() const;
    std::uint32_t CheckForUpdatesErrorCnt() const { return FCheckForUpdatesErrorCnt; }
    void SetCheckForUpdatesErrorCnt(std::uint32_t Value) { FCheckForUpdatesErrorCnt = Value; }
    // Read on the main thread only while the worker is idle.
    const TProductInfo& NewestVersionInfo() const { return FNewestVersionInfo; }
    QString InstallerPath() const;
    bool MinOsVersionSatisfied() const { return TUpdCommon::CheckOsRequirements(); }
    bool OpenSSLAvailable() const { return TUpdCommon::CheckOpenSSLDll(); }

    // Pauses of the worker (ms): after a failed connection and after a verified download.
    int RetryPauseMs = 5000;
    int VerifiedPauseMs = 500;

private:
    void Gate() const;
    void Start(TTask Task);
    void Run(const TTask& Task);
    void CheckTask();
    void DownloadTask();
    void Verify();
    static std::uint32_t TickCount();
    // The worker's pauses: Ms milliseconds, or until the updater is being destroyed.
    void Pause(int Ms);

    TApiService FService;
    TUpdCommon FCommon;
    bool FInitialized = false;
    int FCurrentProductId = 0;
    QString FTempFilesLocation;
    std::uint32_t FCheckPeriod = 0;
    std::atomic<std::uint32_t> FLastCheckForUpdateTime{0};
    std::atomic<std::uint32_t> FCheckForUpdatesErrorCnt{0};
    std::atomic<bool> FUpdateAvailable{false};
    std::atomic<bool> FChangelogAvailable{false};
    std::atomic<bool> FUseCalculatedProgress{false};
    std::atomic<int> FUpdateFileProgress{0};
    std::atomic<bool> FDownloadingNewVersion{false};
    std::atomic<bool> FDownloadedNewVersion{false};
    bool FInstalling = false;
    std::atomic<bool> FCancelled{false};
    std::atomic<bool> FEnabled{false};
    std::atomic<bool> FWorking{false};
    TProductInfo FNewestVersionInfo;
    TUpdateInfo FUpdateInfo;
    mutable std::mutex FCriticalSection;
    std::exception_ptr FLastException;  // guarded by FCriticalSection
    QThread* FThread = nullptr;         // the last task's thread, main thread only
    std::mutex FPauseLock;
    std::condition_variable FPauseWake;
    bool FTerminating = false;  // guarded by FPauseLock
    bool FNotificationVisible = false;
    QString FNotificationHint;
    QString FNotificationTitle;
};
