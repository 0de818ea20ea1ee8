#pragma once
// The firmware updater: lists and checks the update files, reads each file's 59-byte information
// trailer, compares the file with the connected controller, brings the controller into its boot
// loader, erases the flash, streams the file's body to the boot loader in 36-byte chunks on a
// worker thread, restarts the controller into its new application and reconnects.
//
// Update file: the firmware body, then the trailer at the very end:
//   0..2 "###", 3 firmware type, 4 target, 5 version (major high nibble, minor low), 6 release letter,
//   7 revision, 8..28 build text "hh:mm:ss" sep "Mmm dd yyyy" end, 29..48 description (blank padded),
//   49 -, 50 option bits 1, 51 option bits 2, 52 -, 53..56 main and extension module versions,
//   57 sum of bytes 3..56 mod 256, 58 low byte of the whole file's size.
// A file is refused before anything is erased when its trailer fails a check or its body is empty.
// A body that is not a whole number of chunks ends with a short chunk of body bytes, zero-filled by
// the boot-loader module: trailer bytes are never programmed.
//
// Threads: the flow, the 50 ms end-of-update timer, every message and the wait dialog run on the
// main thread; the worker (TimerThreadUpdate, no pause between steps) sends one chunk a step and
// touches only the file image, the counters, the step and the error. While it streams, the polling
// thread is stopped and the main thread sends nothing, so the port has one user. A chunk that fails
// (no answer, a port that disappeared, five rejections in a row) ends the stream with an error at
// once; the worker never repeats a failing step.

#include "Lib.Interfaces.h"
#include "Lib.OrvexTimerThread.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"
#include "Modules.Types.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TModuleBoot;
class TModuleDevice;

// The information trailer as it stands in the file.
struct TUpdateFileTrailer {
    static constexpr int KSize = 59;
    std::uint8_t FirmwareType = 0;
    std::uint8_t FirmwareTarget = 0;
    std::uint8_t Version = 0;
    std::uint8_t Release = 0;
    std::uint8_t Revision = 0;
    QByteArray BuildText;    // 21 bytes
    QByteArray Description;  // 20 bytes
    std::uint8_t BitOptions1 = 0;
    std::uint8_t BitOptions2 = 0;
    std::array<std::uint8_t, 4> ModuleVersions{};  // main, extension 1, 2, 3
};

// Checks the trailer of a whole file's Content (any bytes): length, size byte, header, check byte,
// type and target, and a body of at least one byte. False with the user's text in Error.
bool ReadUpdateFileTrailer(const QByteArray& Content, TUpdateFileTrailer& Trailer, QString& Error);

// "hh:mm:ss" sep "Mmm dd yyyy" end as "yyyy-mm-dd hh:mm:ss" (texts one byte a character).
QString UpdateFileReleaseDate(const QByteArray& BuildText);
// ReleaseDate read with the date format "yyyy-mm-dd" and time format "hh:mm"; false when it is no
// date.
bool UpdateFileReleaseDateTime(const QString& ReleaseDate, TDateTime& Value);

// What the version comparison needs of the controller's application and of a file.
struct TFirmwareVersionInfo {
    std::array<std::uint8_t, 4> ModuleVersions{};
    std::uint8_t Release = 0;
    std::uint8_t Revision = 0;
    QString ReleaseDate;  // "yyyy-mm-dd hh:mm:ss"
};
// The file's relation to the device: module versions, then release letters, revision and build date.
TFirmwareVersionRelation CompareFirmwareVersions(const TFirmwareVersionInfo& Device,
                                                 const TFirmwareVersionInfo& File);

ORVEX_ENUM(TTaskBarProgressState, psNone, psIndeterminate, psNormal, psError, psPaused);

// The task-bar progress of the main window. The base keeps the values; the platform layer's
// TW7TaskBarList shows them on the desktop and keeps them in one state shared by all its instances.
class TTaskBarProgress {
public:
    virtual ~TTaskBarProgress() = default;
    virtual void SetProgressState(TTaskBarProgressState Value) { FState = Value; }
    virtual void SetProgressActive(bool Value) { FActive = Value; }
    virtual void SetProgressMax(int Value) { FMax = Value; }
    virtual void SetProgressPos(int Value) { FPos = Value; }
    virtual TTaskBarProgressState GetProgressState() const { return FState; }
    virtual bool ProgressActive() const { return FActive; }
    virtual int ProgressMax() const { return FMax; }
    virtual int ProgressPos() const { return FPos; }

private:
    TTaskBarProgressState FState = psNone;
    bool FActive = false;
    int FMax = 0;
    int FPos = 0;
};

// The firmware-update page's progress bar and two labels, as the updater writes them (main thread).
class IUpdateProgressView {
public:
    virtual ~IUpdateProgressView() = default;
    virtual void SetUpdateProgress(int Position, int Maximum) = 0;
    virtual void SetUpdatePercentText(const QString& Text) = 0;
    virtual void SetUpdateElapsedTimeText(const QString& Text) = 0;
};

// What the wait dialog is shown with; the handler returns its modal result.
struct TWaitDialogRequest {
    QString CancelText;
    std::function<void(QObject* Sender)> OnCancel;
    std::function<QString()> OnGetElapsedTime;
    std::function<int()> OnGetProgress;
    std::function<QString()> OnGetStatus;
    std::function<bool()> OnStop;
};
using TShowWaitDialogEvent = std::function<int(const TWaitDialogRequest& Request)>;
// The before-update question: 6 (yes) the settings were saved, 2 (cancel) no update.
using TFirmwareUpdateQuestionEvent = std::function<int()>;
using TUpdateDisplayUpdateFileInfoEvent = std::function<void(int N)>;
// The page's selected file, or nullptr.
using TUpdateGetFileEvent = std::function<TUpdateFile*()>;

class TUpdater : public QObject {
public:
    // The first updater created becomes the program-wide one (Updater).
    explicit TUpdater(QObject* AOwner = nullptr);
    // Stops the worker and waits for it.
    ~TUpdater() override;

    void PrepareUpdater(IManager* AManager, TModuleBoot* ABootloader, IController* AController,
                        ILogic* ALogic, const TFirmwareUpdateQuestionEvent& ABeforeUpdate);

    // --- files
    // The configured update-data folder (in the program's folder).
    virtual QString UpdateFilesLocation() const;
    // The user's own update folder (the one the program makes in the documents): the program's
    // folder is not the user's to write into, so update files put here are listed as well.
    virtual QString UserUpdateFilesLocation() const;
    // The folders above that are set, each once, the program's first.
    QStringList UpdateFilesLocations() const;
    // Unless a running update prevents it: the update folders' files matching the device module's
    // mask (case-insensitively) and the extra files, each kept when it passes CheckUpdateFile; then
    // the page learns the count.
    void ReloadFileInfo(bool CheckCompatible);
    // Fills AFile's description from its trailer; with CheckCompatible and not OFF-LINE, the
    // connected boot loader must accept it.
    bool CheckUpdateFile(TUpdateFile& AFile, QString& Error, bool CheckCompatible);
    void DisplayUpdateFileInfo();
    // Adds a file the user picked from another folder; it is listed from the next reload on.
    void AddExtraFile(const QString& FilePath);
    // A checked file the user picked: it replaces the extra file with the same full path, in its
    // place, or comes first.
    void SetExtraFile(const TUpdateFile& AFile);

    // --- checks before an update
    bool CanGoToBoot(const QString& Action, QString& Msg);
    bool CheckAllowUpdateForSpecialFirmware(const TUpdateFile& AFile);

    // --- the flow (main thread)
    bool PrepareBootloader(QString& Msg);
    bool PrepareApplication(QString& Msg, bool ClearEmergency, bool ChangeCursor);
    void PerformUpdateFirmware(bool DoFastUpdate, TSetBaudRateUsage Usage);
    // False (nothing started) when the file cannot be read again.
    bool StartUpdateTimer(const TUpdateFile& AFile, bool Progress);
    void StartUpdateThread();
    void StopUpdateTimer();
    void StopUpdateThread();
    void CancelUpdate();

    // --- progress and the wait dialog
    void RefreshUpdateControls();
    int CalculateProgress() const;
    QString CalculateElapsedTime() const;
    QString GetStatusCaption() const;
    bool ShouldCloseWaitDialog() const;
    void ShowUpdateWaitDialogLater();
    void ActUpdateContinueExecute();
    void OnCancel(QObject* Sender);
    // The end-of-update tick (TimerUpdate, 50 ms).
    void TimerUpdateTimer();

    // --- state
    bool UpdateInProgress() const { return FUpdateInProgress.load(); }
    bool UpdateFinished() const { return FUpdateFinished.load(); }
    bool PrepareBootloaderInProgress() const { return FPrepareBootloaderInProgress.load(); }
    bool PrepareApplicationInProgress() const { return FPrepareApplicationInProgress.load(); }
    int UpdateMax() const { return FUpdateMax.load(); }
    int UpdateStep() const { return FUpdateStep.load(); }
    QString UpdateError() const;
    int UpdateActErrRepeatCnt() const { return FUpdateActErrRepeatCnt.load(); }
    int UpdatePrevErrRepeatCnt() const { return FUpdatePrevErrRepeatCnt.load(); }
    int UpdateSumErrRepeatCnt() const { return FUpdateSumErrRepeatCnt.load(); }
    int UpdateBootStat4Cnt() const { return FUpdateBootStat4Cnt.load(); }
    bool RestoreSettingsAfterUpgrade() const { return FRestoreSettingsAfterUpgrade; }
    // The request is answered (the user was asked once).
    void ClearRestoreSettingsAfterUpgrade() { FRestoreSettingsAfterUpgrade = false; }
    bool TimerUpdateActive() const { return TimerUpdate.isActive(); }
    bool WorkerEnabled() const { return TimerThreadUpdate->Enabled(); }
    const std::vector<std::unique_ptr<TUpdateFile>>& UpdateFiles() const { return FUpdateFiles; }
    const std::vector<std::unique_ptr<TUpdateFile>>& ExtraFiles() const { return FExtraFiles; }
    TTaskBarProgress* TbLUpdateProcess() const { return FTaskBar; }
    // The page's controls; nullptr when the page is gone. Not owned.
    void SetProgressView(IUpdateProgressView* Value) { FProgressView = Value; }
    // Replaces the task-bar progress (not owned; nullptr: the updater's own).
    void SetTaskBarProgress(TTaskBarProgress* Value) { FTaskBar = Value ? Value : &FOwnTaskBar; }
    bool AllowUpdateOnGas() const { return FAllowUpdateOnGas; }
    // Set while a reconnection after a failed update runs: the controller asks no saving question then.
    bool QuestionBlocker() const { return FQuestionBlocker; }
    void SetQuestionBlocker(bool Value) { FQuestionBlocker = Value; }
    void SetAllowUpdateOnGas(bool Value) { FAllowUpdateOnGas = Value; }

    // --- events
    TFirmwareUpdateQuestionEvent FOnBeforeFirmwareUpdate;
    TUpdateDisplayUpdateFileInfoEvent FOnPageUpdateDisplayUpdateFileInfo;
    TUpdateGetFileEvent FOnPageUpdateGetFile;
    // Shows the wait dialog modally (the UI's wait dialog); without it no dialog is shown.
    TShowWaitDialogEvent FOnShowWaitDialog;

private:
    // One chunk (worker thread); false ends the stream.
    bool SendChunk();
    void TimerThreadUpdateWorkStep(QObject* Sender);
    void SetUpdateError(const QString& Value);
    // The worker's reason, unless the stream was stopped meanwhile.
    void SetStreamError(const QString& Value);
    void SetUpdateInProgress(bool Value);
    void SetPrepareBootloaderInProgress(bool Value);
    void SetPrepareApplicationInProgress(bool Value);
    // A message of the flow: as an error with the caption "Update error", or as Kind says.
    void FlowMessage(const QString& Msg, bool Reconnect, TMsgDlgType Kind = mtError, bool WithCaption = true);
    // The flow ends early after the update timer started: timer off, main timer back.
    void AbortStarted(bool MainTimer);
    // True when the relation fields could be computed (application mode).
    TFirmwareVersionRelation RelationToDevice(const TUpdateFile& AFile, const TUpdateFileTrailer& Trailer);
    TModuleDevice* DeviceModule() const;
    static void BeginWaitCursor();
    static void EndWaitCursor();

    QTimer TimerUpdate;
    TOrvexTimerThread* TimerThreadUpdate;  // child
    TTaskBarProgress FOwnTaskBar;
    TTaskBarProgress* FTaskBar = &FOwnTaskBar;
    IUpdateProgressView* FProgressView = nullptr;

    IManager* FManager = nullptr;
    TModuleBoot* FUpdBoot = nullptr;
    IController* FController = nullptr;
    ILogic* FLogic = nullptr;

    std::atomic<bool> FUpdateFinished{false};
    std::atomic<bool> FUpdateInProgress{false};
    std::atomic<bool> FPrepareBootloaderInProgress{false};
    std::atomic<bool> FPrepareApplicationInProgress{false};
    // The whole file during an update and the read position in it (worker thread while streaming).
    QByteArray FUpdateStreamIn;
    qsizetype FUpdatePosition = 0;
    qsizetype FUpdateBodySize = 0;
    std::atomic<int> FUpdateMax{0};
    std::atomic<int> FUpdateStep{0};
    mutable std::mutex FUpdateErrorLock;  // leaf lock
    QString FUpdateError;
    std::atomic<int> FUpdateActErrRepeatCnt{0};
    std::atomic<int> FUpdatePrevErrRepeatCnt{0};
    std::atomic<int> FUpdateSumErrRepeatCnt{0};
    std::atomic<int> FUpdateBootStat4Cnt{0};
    int FProgressMax = 0;
    int FProgressPos = 0;
    bool FSavedSettingsBeforeUpgrade = false;
    bool FRestoreSettingsAfterUpgrade = false;
    bool FPreventReloadFileInfo = false;
    std::vector<std::unique_ptr<TUpdateFile>> FUpdateFiles;
    std::vector<std::unique_ptr<TUpdateFile>> FExtraFiles;
    std::uint32_t FUpdateStartTime = 0;
    bool FQuestionBlocker = false;
    bool FTimerUpdateSemaphore = false;
    std::atomic<bool> FWaitDialogShouldClose{false};
    // The worker is inside a step: a cancel may have returned before a slow chunk's answer came,
    // and the end of the update uses the port only after it.
    std::atomic<bool> FWorkerInStep{false};
    bool FWaitDialogOpen = false;
    bool FAllowUpdateOnGas = false;
};

// The one instance; set by its constructor, cleared by its destructor.
extern TUpdater* Updater;
