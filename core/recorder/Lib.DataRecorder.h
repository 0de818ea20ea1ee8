#pragma once
// The data recorder: a time series of the live readings, one sample of every recordable variable
// per polling step while recording is on, grouped into sets (samples that share one variable list)
// and blocks (runs recorded without interruption), with markings, the tracker the user reviews,
// OFF-LINE replay into the UI state, the registry of recorder views, and the recorder file.
//
// Storage. A block keeps its samples in chunks that are never moved or freed while the block lives:
// chunk sizes double from a small first chunk (one sample in a block read from a file) up to a
// fixed size, so a short block costs little and a long one allocates once per few hundred
// kilobytes, never per sample. A sample is its values (doubles, in the order of its set's variable
// list), its time and its marking flag. The buffer keeps its blocks in position order too, so a
// position's block is found by a binary search.
//
// Threads. AddSample runs on the polling thread inside the manager section; everything else on the
// main thread. The buffer lock (only leaf locks are taken inside it) is held by AddSample and by
// every change of the buffer's structure (start, stop, clear, load, removing markings), so a stop
// returns only after a running AddSample has finished. Reads on the main thread take no lock: a
// block publishes its sample count only after the sample is complete (release/acquire), and stored
// samples never move, so a reader sees whole samples only. Markings are atomic bytes. AddSample holds
// the variables section while it reads the variables (lock order: manager section, variables
// section, buffer lock).
//
// Memory. Recording stops before the buffer passes its memory limit (by default half of the
// machine's memory, far above an hour at the full polling rate) or when an allocation fails; the
// next UpdateTrackerData on the main thread finishes the stop and warns the user.

#include "App.Preferences.h"
#include "Lib.BaseModule.h"
#include "Lib.Enum.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IManager;
class TDataRecorder;
class TMessageParams;
class TOrvexLogic;
class TOrvexManager;
class TRecorderBlock;
class TRecorderBuffer;
class TRecorderDataStripe;
class TRecorderSet;

// --- views

// A view that shows recorder data and follows the recorder's position. Views are owned by their
// forms; a view that is a QObject and is destroyed without unregistering is skipped.
class IRecorderView {
public:
    virtual ~IRecorderView() = default;
    virtual void RefreshView(bool FullRepaint, bool CanChangePos) = 0;
    virtual void RefreshValues() = 0;
    virtual void RequireRefresh() = 0;
    virtual void GetVariablesOrder(TOrderArray& Order) = 0;
    virtual void SetVariablesOrder(const TOrderArray& Order) = 0;
    virtual void SyncView(const TRecorderSyncData& Data) = 0;
    virtual void SendSync(const TRecorderSyncParams& Params) = 0;
    virtual void RecorderSettingsChanged() = 0;
};

using TRecorderDataStripeColorFunc = std::function<TColor(double Value)>;
using TRecorderDataStripeHintFunc = std::function<QString(double Value)>;
using TRecorderDataStripeShowFunc = std::function<bool(TRecorderDataStripe* AStripe)>;

// A band under a view's chart that shows one recorded variable as colours; the recorder only
// keeps the view's functions.
class TRecorderDataStripe {
public:
    TRecorderDataStripe(QObject* AView, const QString& AVarName, TRecorderDataStripeColorFunc AColorFunc,
                        TRecorderDataStripeHintFunc AHintFunc, TRecorderDataStripeShowFunc AShowFunc);
    // StripeShow(this) when assigned, else true.
    bool CanShowStripe();

    QObject* View() const { return FView; }
    const QString& VarName() const { return FVarName; }
    const TRecorderDataStripeColorFunc& StripeColor() const { return FStripeColor; }
    const TRecorderDataStripeHintFunc& StripeHint() const { return FStripeHint; }
    const TRecorderDataStripeShowFunc& StripeShow() const { return FStripeShow; }

private:
    QObject* FView;
    QString FVarName;
    TRecorderDataStripeColorFunc FStripeColor;
    TRecorderDataStripeHintFunc FStripeHint;
    TRecorderDataStripeShowFunc FStripeShow;
};

// --- buffer

// Where a column of a compressed chunk keeps its values: Data[Offset + Sample * Stride] (Stride 0 for
// a column whose value did not change within the chunk, 1 otherwise).
struct TRecColumn {
    std::uint32_t Offset;
    std::uint32_t Stride;
};

// A column layout that compressed chunks of one width and length share: the values the constant
// columns keep come first (columns of equal value share one), then the changing columns'.
struct TRecColumnTable {
    std::shared_ptr<const TRecColumn[]> Columns;
    int Width = 0;
    int Samples = 0;
    std::size_t Constants = 0;  // values the constant columns keep
    std::size_t Values = 0;     // values of a chunk laid out so
};

// One stored sample, seen in place (the storage is the block's). Empty (false) for no sample.
// Stays valid until its block is freed (clear, reset, load). A sample of a full chunk is read from
// its compressed columns; only a sample still being written has its values one after the other.
class TRecDataArray {
public:
    TRecDataArray() = default;
    explicit operator bool() const { return FValues != nullptr || FColumns != nullptr; }
    int Count() const { return FCount; }
    // No range check: 0 <= Index < Count.
    double Value(int Index) const {
        if (FColumns) {
            const TRecColumn& c = FColumns[Index];
            return FData[c.Offset + static_cast<std::size_t>(FOffset) * c.Stride];
        }
        return FValues[Index];
    }
    // The values one after the other, to be written: only for a sample being appended
    // (TRecorderBlock::PrepareAppend).
    double* Values() { return FValues; }
    TDateTime When() const { return *FWhen; }
    void SetWhen(TDateTime Value) { *FWhen = Value; }
    bool MarkingHere() const { return FMark->load(std::memory_order_relaxed) != 0; }
    void SetMarkingHere(bool Value) const { FMark->store(Value ? 1 : 0, std::memory_order_relaxed); }

private:
    friend class TRecorderBlock;
    double* FValues = nullptr;
    const TRecColumn* FColumns = nullptr;
    const double* FData = nullptr;
    int FOffset = 0;
    TDateTime* FWhen = nullptr;
    std::atomic<std::uint8_t>* FMark = nullptr;
    int FCount = 0;
};

// The buffer grew past its memory limit, or the memory for a new chunk could not be had.
class ERecorderBufferFull : public Exception {
public:
    using Exception::Exception;
};

// A run of consecutive samples recorded without interruption.
class TRecorderBlock {
public:
    // Bulk: a block filled at once (a loaded file), whose chunks start at one sample, grow to many
    // megabytes and sit on the kernel's huge pages, the small ones on the heap; a recorded block
    // keeps small chunks, so the polling step that opens one stays short.
    TRecorderBlock(TRecorderSet* AOwner, int AStartIndex, bool Bulk = false);
    ~TRecorderBlock();
    TRecorderBlock(const TRecorderBlock&) = delete;
    TRecorderBlock& operator=(const TRecorderBlock&) = delete;

    TRecorderSet* Owner() const { return FOwner; }
    int StartIndex() const { return FStartIndex; }
    // Samples published so far (any thread).
    int DataCount() const { return FCount.load(std::memory_order_acquire); }
    // The sample at Index (0-based within the block); empty outside 0 .. DataCount - 1.
    TRecDataArray Sample(int Index) const;
    // Rewrites the sample at Position when the block holds it, else appends a new one (zeros, time 0,
    // no marking). With StoreValues the sample takes the current time and the recorded values and
    // the pending markings. The position after the sample. ERecorderBufferFull when a new chunk
    // would pass the memory limit or cannot be allocated.
    int RecordValues(int Position, const TVariableRecList* RecList, bool StoreValues);
    // Appends Count whole samples read from a file (Width() values each, one after the other),
    // published together once complete. ERecorderBufferFull as RecordValues, after publishing the
    // samples that fitted.
    void AppendSamples(const TDateTime* When, const double* Values, const bool* Marking, int Count);
    // The storage of the next sample (index DataCount()), unpublished: the caller writes it in place
    // (values zero, time 0 and no marking are not set here) and publishes it with AppendPrepared;
    // a sample never published is overwritten by the next. ERecorderBufferFull as RecordValues.
    TRecDataArray PrepareAppend();
    void AppendPrepared() {
        FCount.store(FCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // Values per sample: the count of the set's variable list when the block was opened.
    int Width() const { return FWidth; }
    // No more samples are coming (a block read from a file): its last chunk is compressed too.
    // A later append still works (the chunk is expanded again).
    void Finish();

private:
    struct TChunk;
    struct TSealed;
    // Compresses a chunk whose samples are all published: a column whose value did not change is
    // kept once, columns of one such value share it, and the column table is the buffer's last one
    // when that fits (a chunk whose every column stays, each with its own value, keeps one row,
    // without a table). Nothing when that holds no less than the chunk's rows. Its
    // sample-by-sample memory is given back by ReleaseRows, a chunk later (a reader may still hold
    // a sample seen before the compression).
    void Seal(TChunk* Chunk, int Samples);
    void ReleaseRows(TChunk* Chunk);
    // Makes a compressed chunk writable sample by sample again (a rewrite or an append after
    // Finish).
    void Unseal(TChunk* Chunk);
    int ChunkSamples(int Chunk) const;
    // Whether a store of Values doubles is heap memory (see TValueStore in the .cpp).
    bool HeapStore(std::size_t Values) const;
    void Locate(int Index, int& Chunk, int& Offset) const;
    // Makes room for sample Index (Index == the count), publishing a new chunk when needed.
    void EnsureChunk(int Index);
    TRecDataArray SampleAt(TChunk* const* Directory, int Index) const;

    TRecorderSet* FOwner;
    int FStartIndex;
    int FWidth;
    bool FBulk;
    // Chunk k holds min((1 << FFirstShift) << k, FChunkCap) samples (see the .cpp).
    int FChunkCap;
    int FFirstShift;
    int FChunkShift;
    int FDoublingChunks;
    int FDoublingSamples;
    std::atomic<int> FCount{0};
    // The chunk directory readers use; replaced by a larger copy when full. Older directories stay
    // alive with the block, so a reader holding one never reads freed memory.
    std::atomic<TChunk**> FDirectory{nullptr};
    int FDirectoryCapacity = 0;
    int FChunkCount = 0;
    std::vector<std::unique_ptr<TChunk*[]>> FDirectories;
    std::vector<std::unique_ptr<TChunk>> FChunks;
};

// Samples that share one variable list.
class TRecorderSet {
public:
    // A set whose list is a copy of RecList (empty for nullptr), without blocks.
    explicit TRecorderSet(const TVariableRecList* RecList, TRecorderBuffer* ABuffer = nullptr);
    // A set that shares RecList with other sets: the sets read from one file all have the default
    // list, kept once. Nobody changes a set's list once the set is made.
    TRecorderSet(std::shared_ptr<TVariableRecList> RecList, TRecorderBuffer* ABuffer);
    ~TRecorderSet();
    TRecorderSet(const TRecorderSet&) = delete;
    TRecorderSet& operator=(const TRecorderSet&) = delete;

    // Blocks are made in position order, each at the position where the samples before it end
    // (the buffer's index of blocks relies on it).
    TRecorderBlock* AddBlock(int StartIndex, bool Bulk = false);
    TRecorderBlock* LastBlock() const { return FBlocks.empty() ? nullptr : FBlocks.back().get(); }
    int DataCount() const;
    int BlocksCount() const { return static_cast<int>(FBlocks.size()); }
    // std::out_of_range for an index outside the list.
    TRecorderBlock* GetBlock(int Index) const { return FBlocks.at(static_cast<std::size_t>(Index)).get(); }
    void Clear();
    TVariableRecList* RecList() const { return FRecList.get(); }
    TRecorderBuffer* Buffer() const { return FBuffer; }

private:
    std::shared_ptr<TVariableRecList> FRecList;
    std::vector<std::unique_ptr<TRecorderBlock>> FBlocks;
    TRecorderBuffer* FBuffer;
};

// An inclusive range of buffer positions.
struct TRecSearch {
    std::int32_t First = -1;
    std::int32_t Last = -1;
};
using TRecSearchArray = std::vector<TRecSearch>;
struct TRecSearchIterator {
    std::int32_t SearchIndex = -1;
    TRecSearch Found;
};

// How a search condition judges a recorded value. The trends compare each sample with its
// neighbours: ascending is a rising value (the later sample above the earlier one).
ORVEX_ENUM(TRelationType, RELATION_LESS_THAN, RELATION_EQUAL, RELATION_GREATER_THAN, RELATION_DIFFERS,
           RELATION_CONSTANT, RELATION_ASCENDING, RELATION_DESCENDING, RELATION_NOT_CONSTANT,
           RELATION_NOT_ASCENDING, RELATION_NOT_DESCENDING);

// One search condition on the value at VarIndex of each sample (the index in CurrentVariables).
struct TConditionData {
    int VarIndex = 0;
    TRelationType Relation = RELATION_LESS_THAN;
    QString ValueText;  // as the user typed it; not used by the search
    double Value = 0;   // the comparison value, or the tolerance of a trend
};
// Entry 0 is a placeholder (the dialogs' template row) and is never evaluated.
using TConditionDataArray = std::vector<TConditionData>;

// The search results over the buffer, in ascending position order, with an iterator for stepping.
class TSearchResultHolder {
public:
    TSearchResultHolder() { ResetSearchResults(); }
    const TRecSearchArray& SearchResults() const { return FSearchResults; }
    TRecSearchArray& SearchResults() { return FSearchResults; }
    const TRecSearchIterator& SearchIterator() const { return FSearchIterator; }
    TRecSearchIterator& SearchIterator() { return FSearchIterator; }
    // No results, iterator reset.
    void ResetSearchResults();
    bool IsIteratorReset() const;

    void AddSearch(const TRecSearch& Search) { FSearchResults.push_back(Search); }
    void ClearSearch() { ResetSearchResults(); }
    // At the result holding the position, else at the last one starting before it, else at result
    // 0; a reset iterator without results.
    TRecSearchIterator SearchAt(int AbsolutePosition) const;
    // Each moves Iterator and answers true when the target result exists; otherwise Iterator
    // stays, or is reset with ClearResult.
    bool SearchNext(TRecSearchIterator& Iterator, bool ClearResult) const;
    bool SearchPrevious(TRecSearchIterator& Iterator, bool ClearResult) const;
    bool SearchResult(int N, TRecSearchIterator& Iterator, bool ClearResult) const;
    static void ResetIterator(TRecSearchIterator& Iterator);

protected:
    TRecSearchArray FSearchResults;
    TRecSearchIterator FSearchIterator;
};

// The sets in recording order and the variable list that new samples follow.
class TRecorderBuffer : public TSearchResultHolder {
public:
    explicit TRecorderBuffer(TDataRecorder* ARecorder = nullptr);
    ~TRecorderBuffer();
    TRecorderBuffer(const TRecorderBuffer&) = delete;
    TRecorderBuffer& operator=(const TRecorderBuffer&) = delete;

    // A new set with a copy of CurrentVariables, or an empty list.
    TRecorderSet* AddSet(bool UseCurrentVariables);
    // A new set sharing RecList (see TRecorderSet).
    TRecorderSet* AddSet(std::shared_ptr<TVariableRecList> RecList);
    // Frees every set, then resets the search results.
    void Clear();
    TRecorderSet* LastSet() const { return FSets.empty() ? nullptr : FSets.back().get(); }
    // The samples of every block: those of the blocks before the last one, counted as each was
    // followed by another (only the last block grows), and the last one's.
    int DataCount() const { return FBlocks.empty() ? 0 : FSamplesBeforeLast + FBlocks.back()->DataCount(); }
    // The block whose positions include Position, found by a binary search over the blocks in
    // position order; nullptr when none does.
    TRecorderBlock* FindBlock(int Position) const;
    int SetsCount() const { return static_cast<int>(FSets.size()); }
    // std::out_of_range for an index outside the list.
    TRecorderSet* GetRecorderSet(int Index) const { return FSets.at(static_cast<std::size_t>(Index)).get(); }
    TVariableRecList* CurrentVariables() const { return FCurrentVariables.get(); }
    TDataRecorder* Recorder() const { return FRecorder; }

    // Bytes of sample storage held; the limit new chunks must stay within.
    std::int64_t BytesHeld() const { return FBytesHeld.load(std::memory_order_relaxed); }
    std::int64_t MemoryLimit() const { return FMemoryLimit.load(std::memory_order_relaxed); }
    void SetMemoryLimit(std::int64_t Bytes) { FMemoryLimit.store(Bytes, std::memory_order_relaxed); }
    // Accounts Bytes more, or raises ERecorderBufferFull (nothing accounted) past the limit.
    void Reserve(std::int64_t Bytes);
    void Release(std::int64_t Bytes) { FBytesHeld.fetch_sub(Bytes, std::memory_order_relaxed); }

private:
    friend class TRecorderSet;
    friend class TRecorderBlock;
    void BlockAdded(TRecorderBlock* Block);
    void BlocksRemoved(const TRecorderSet* Set);

    TDataRecorder* FRecorder;
    std::vector<std::unique_ptr<TRecorderSet>> FSets;
    // Every block of every set, in position order (set order, block order). Changed only on the
    // main thread under the buffer lock, like the sets' lists of blocks.
    std::vector<TRecorderBlock*> FBlocks;
    int FSamplesBeforeLast = 0;
    // The column layout the last compressed chunk made, for the next one to share (buffer lock
    // held, like every compression).
    TRecColumnTable FLastColumns;
    std::unique_ptr<TVariableRecList> FCurrentVariables;
    std::atomic<std::int64_t> FBytesHeld{0};
    std::atomic<std::int64_t> FMemoryLimit;
};

// --- settings

// INI section "Recorder". Every setter saves the section at once when the value changed.
class TConfigSectionRecorder : public TConfigSection {
public:
    explicit TConfigSectionRecorder(QObject* AOwner);

    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    bool ShowBackground() const { return FShowBackground; }
    bool ShowGrid() const { return FShowGrid; }
    bool TwinView() const { return FTwinView; }
    bool ShowScalePanel() const { return FShowScalePanel; }
    bool ShowValuesPanel() const { return FShowValuesPanel; }
    bool FullGraphRange() const { return FFullGraphRange; }
    bool AutoStart() const { return FAutoStart; }
    bool LoadOrderWhenBuffer() const { return FLoadOrderWhenBuffer; }
    const TRecorderColorArray& Colors() const { return FColors; }
    void SetShowBackground(bool Value) { Store(FShowBackground, Value); }
    void SetShowGrid(bool Value) { Store(FShowGrid, Value); }
    void SetTwinView(bool Value) { Store(FTwinView, Value); }
    void SetShowScalePanel(bool Value) { Store(FShowScalePanel, Value); }
    void SetShowValuesPanel(bool Value) { Store(FShowValuesPanel, Value); }
    void SetFullGraphRange(bool Value) { Store(FFullGraphRange, Value); }
    void SetAutoStart(bool Value) { Store(FAutoStart, Value); }
    void SetLoadOrderWhenBuffer(bool Value) { Store(FLoadOrderWhenBuffer, Value); }
    // std::out_of_range for an index outside 0..15.
    void SetValueColor(int Index, TColor Color);
    // Entries 0 to 15; std::out_of_range for fewer than 16. Always saves.
    void SetColors(const std::vector<TColor>& AColors);

private:
    template <class T>
    void Store(T& Field, T Value) {
        if (Field != Value) {
            Field = Value;
            SaveSection();
        }
    }

    bool FShowBackground = true;
    bool FShowGrid = true;
    bool FTwinView = true;
    bool FShowScalePanel = false;
    bool FShowValuesPanel = true;
    bool FFullGraphRange = false;
    bool FAutoStart = true;
    bool FLoadOrderWhenBuffer = true;
    TRecorderColorArray FColors;
};

// The standard channel colours.
extern const TRecorderColorArray StandardRecorderColors;

// --- the recorder

class TDataRecorder : public QObject {
public:
    // The first recorder created becomes the program-wide one (DataRecorder). Without ALogic or
    // AManager the program-wide ones are used when the recorder needs them. The settings section
    // is created when the program's settings store exists.
    explicit TDataRecorder(QObject* AOwner = nullptr, TOrvexLogic* ALogic = nullptr,
                           IManager* AManager = nullptr);
    ~TDataRecorder() override;

    // Installs this recorder's AddSample, Recording and autostart into the manager's hooks; the
    // recorder removes them again when it is destroyed first.
    void HookManager(TOrvexManager* AManager);

    // --- recording
    // Polling thread: one sample of CurrentVariables at Position. Nothing when not recording.
    void AddSample();
    void StartRecording(bool bForceAddSet);
    // Returns after a running AddSample has finished.
    void StopRecording();
    void ClearBuffer(bool FullClear);
    void ResetSettings();
    int DataCount() const { return FBuffer->DataCount(); }
    // The block holding Position (TRecorderBuffer::FindBlock); nullptr when none does.
    TRecorderBlock* FindBlock(int Position) const;
    // The first marked sample at or after From; -1 when there is none.
    int NextMarking(int From) const;
    TRecDataArray FindSample(int Position) const;

    // --- catalogue and lists
    void PrepareSettings(bool ResetSettings);
    void GetDefaultRecList(TVariableRecList* List) const;
    void BuildIndex();
    QString GetVarDesc(const TVariableRec* ARec) const;
    QString GetVarHint(const TVariableRec* ARec) const;
    // The UI-state variable of a descriptor, or of a name; nullptr when there is none.
    TVariable* GetUIVariable(const TVariableRec* ARec) const {
        return ARec ? UIVariable(ARec->UiVarIdx) : nullptr;
    }
    TVariable* GetUIVariable(const QString& Name) const;

    // --- views
    void RegisterView(IRecorderView* AView);
    void UnregisterView(IRecorderView* AView);
    int ViewsCount() const { return static_cast<int>(FViews.size()); }
    void GetVariablesOrder(TOrderArray& Order);
    void SetVariablesOrder(const TOrderArray& Order);
    void RefreshAllViews(bool FullRepaint, bool CanChangePos, bool ForceRefreshValues);
    void SyncViews(const TRecorderSyncData& Data);
    void SettingsChanged();
    void RefreshRequired();
    void AddDataStripe(QObject* AView, const QString& AVarName, TRecorderDataStripeColorFunc AColorFunc,
                       TRecorderDataStripeHintFunc AHintFunc, TRecorderDataStripeShowFunc AShowFunc);
    int DataStripesCount() const { return static_cast<int>(FDataStripes.size()); }
    // std::out_of_range for an index outside the list.
    TRecorderDataStripe* GetDataStripe(int Index) const {
        return FDataStripes.at(static_cast<std::size_t>(Index)).get();
    }
    bool IsAutostartActive() const;

    // --- tracker, review and markings
    void SetTrackerPosition(int Position);
    int TrackerPosition() const { return FTrackerPosition; }
    bool TrackerPositionChanged() const { return FTrackerPositionChanged; }
    void DisplayTrackerDataInUIState(int Position, bool bForce);
    // Main timer, OFF-LINE: HandleThreadRequests, then shows a moved tracker.
    void UpdateTrackerData();
    // Main timer: finishes a stop the polling thread made on a full buffer (and warns the user),
    // and refreshes the views after the polling thread removed markings.
    void HandleThreadRequests();
    void SetViewsReviewPosition(int nPos, bool bInTheMiddle);
    // After a load: each marked sample in turn into the states, with the tracker on it, and
    // "MARKINGS_ADD" delivered (the pages that collect marked points take it); then the views go to
    // the last sample, once. A marking costs its replay and its subscribers, not a sync of every
    // view. Asks FOnReplayProgress on the way.
    void RestoreMarkingsInUI();
    bool CanDisplayTrackerDataInUIState();
    bool GoToNextMarking();
    bool GoToPreviousMarking();

    // --- search
    // Appends the runs of consecutive samples that satisfy the conditions (all of them with
    // CheckAll, else any) to AResultHolder, or to the buffer's own results when it is nullptr;
    // then, with JumpAfterSearch, goes to the first result. EProgrammingError for an unknown
    // relation, std::out_of_range for a variable index outside the samples; the ranges found until
    // then stay.
    void PerformSearch(const TConditionDataArray& AConditions, bool CheckAll, bool JumpAfterSearch,
                       TSearchResultHolder* AResultHolder = nullptr);
    // Clears the buffer's results and tells the search dialog; with bRefresh, repaints the views
    // when there were results.
    void ClearSearchResults(bool bRefresh);
    TRecSearchIterator SearchIteratorAt(int AbsolutePosition) const {
        return FBuffer->SearchAt(AbsolutePosition);
    }
    void SearchIteratorNext(TRecSearchIterator& Iterator) const { FBuffer->SearchNext(Iterator, true); }
    // Step the buffer's own iterator (left where it is when there is no such result) and move the
    // views' review to the result, or beep.
    bool GoToSearchNextResult();
    bool GoToSearchPreviousResult();
    bool GoToSearchResult(int N);
    void AfterGoingToSearchResult(bool Result, const QString& Sender);
    int CurrentSearchIdx() const { return FBuffer->SearchIterator().SearchIndex; }
    void OnMarkingsAdd(const TMessageParams& Params);
    void OnMarkingsClear(const TMessageParams& Params);

    // --- the recorder file
    // Does nothing without a sample at position 0. Replaces Path through the atomic writer
    // (WriteFileAtomically): a file that cannot be replaced (read-only, in a read-only folder) is
    // refused at once and stays as it was; raises with the reason.
    void SaveBuffer(const QString& Path, const TOrderArray& Order);
    // Replaces the buffer by the file's content (or, with OrderOnly, fills only Order). Failures
    // are shown as warnings, also those of the views and the replay afterwards; true when the
    // whole file was read. A file refused before its first set header was read whole (not a file,
    // too large, its header lines, a block before any set header, a first set header that is bad
    // or cut) leaves the buffer as it was, replays nothing and takes nothing of the file
    // (ReadTookFile). A file cut in a line, a line longer than the format allows and a cancelled
    // load after that are failures that keep the samples read before them. Time and memory grow
    // with the samples read and the bytes of the file, not with its headers or blocks: a set, and a
    // block, is made only when its first sample is read (a header or "RECBLOCK" followed by no
    // sample leaves nothing), the sets read share one variable list, and a UTF-16 or UTF-32 file is
    // decoded piece by piece like any other.
    bool ReadBuffer(const QString& Path, TOrderArray& Order, bool OrderOnly);
    // Whether the last ReadBuffer took anything of its file (the buffer replaced, or with OrderOnly
    // a set header read); false when the file was refused before: then Order holds nothing of it.
    bool ReadTookFile() const { return FReadTookFile; }
    // The warning a failed read shows, without the path part (tests and the fuzz target).
    const QString& LastReadError() const { return FLastReadError; }
    // Why the last whole (not order-only) read that did not fail kept no sample (no set header, no
    // block, only empty blocks); empty when it kept samples. For the load action to show.
    const QString& EmptyReadReason() const { return FEmptyReadReason; }
    // The size of the pieces ReadBuffer reads a file in (bytes, 1 MB by default; main thread).
    void SetReadPieceSize(qsizetype Bytes) { FReadPieceSize = std::max<qsizetype>(Bytes, 1); }

    // --- properties
    TVariableRecList* AllVariables() const { return FAllVariables.get(); }
    const QStringList& AllCategories() const { return FAllCategories; }
    TRecorderBuffer* Buffer() const { return FBuffer.get(); }
    TVariableRecList* CurrentVariables() const { return FBuffer->CurrentVariables(); }
    bool Clearing() const { return FClearing; }
    bool Recording() const { return FRecording.load(); }
    bool Replaying() const { return FReplaying; }
    int Position() const { return FPosition.load(); }
    TConfigSectionRecorder* RecorderSettings() const { return FRecorderSettings; }
    bool AutoSyncNewViews() const { return FAutoSyncNewViews; }
    void SetAutoSyncNewViews(bool Value) { FAutoSyncNewViews = Value; }
    int SystemStateIdx() const { return FSystemStateIdx; }
    int AutoRetIdx() const { return FAutoRetIdx; }
    // The marking requests not yet applied to a sample.
    int MarkingsToAdd() const { return FMarkingsToAdd.load(); }

    // --- events
    // Warnings for the user (main thread); without it they go to the common services.
    std::function<void(const QString& Text)> FOnWarning;
    // Asked by ReadBuffer after each piece it read (main thread): the bytes read so far and the
    // file's size. False cancels the load, which then ends as a failed one (what was read stays).
    // It runs with the buffer lock held: events it lets through must not start, stop or clear
    // recording (the caller keeps the user out with a modal dialog and rests the timers).
    std::function<bool(qint64 Read, qint64 Total)> FOnReadProgress;
    // Asked by the replay of markings after every KReplayProgressStep markings (main thread, no
    // lock held): the markings replayed so far and their number. False stops the replay there;
    // the recording stays whole and the views go to its end all the same.
    std::function<bool(qint64 Done, qint64 Total)> FOnReplayProgress;
    static constexpr int KReplayProgressStep = 256;

private:
    friend class TRecorderBlock;
    // Polling thread, buffer lock held: applies a pending removal and one pending marking.
    void ApplyPendingMarkings(TRecDataArray& Sample);
    // Buffer lock held by the caller.
    void DoMarkingsRemoveLocked();
    void DoMarkingsRemove();
    void UpdateStateIndexes();
    // One recorded value into a state's variable, limited to what it takes; never raises.
    void Replay(TVariable* Variable, double Value);
    // The UI-state variable at Index, nullptr when there is none.
    TVariable* UIVariable(int Index) const;
    TOrvexLogic* Logic() const;
    IManager* Manager() const;
    void Warning(const QString& Text);
    void DeliverImmediate(const QString& Name);
    // The live views, in registration order.
    std::vector<IRecorderView*> Views() const;
    bool ReadBufferUnguarded(const QString& Path, TOrderArray& Order, bool OrderOnly);

    struct TViewEntry {
        IRecorderView* View;
        QPointer<QObject> Object;  // set when the view is a QObject
        bool IsQObject;
    };

    TOrvexLogic* FLogic;
    IManager* FManager;
    QPointer<TOrvexManager> FHookedManager;
    std::unique_ptr<TVariableRecList> FAllVariables;
    QStringList FAllCategories;
    std::unique_ptr<TRecorderBuffer> FBuffer;
    std::vector<TViewEntry> FViews;
    std::vector<std::unique_ptr<TRecorderDataStripe>> FDataStripes;
    bool FClearing = false;
    std::atomic<bool> FRecording{false};
    bool FReplaying = false;
    std::atomic<std::int32_t> FMarkingsToAdd{0};
    std::atomic<bool> FMarkingsRemoveAll{false};
    std::atomic<int> FPosition{0};
    TConfigSectionRecorder* FRecorderSettings = nullptr;
    bool FTrackerPositionChanged = false;
    int FTrackerPosition = 0;
    bool FAutoSyncNewViews = false;
    int FSystemStateIdx = -1;
    int FAutoRetIdx = -1;
    bool FSubscribed = false;
    QString FLastReadError;
    QString FEmptyReadReason;
    bool FReadTookFile = false;
    qsizetype FReadPieceSize = qsizetype(1) << 20;

    // Set on the polling thread, handled by UpdateTrackerData on the main thread.
    std::atomic<bool> FStoppedFull{false};
    std::atomic<bool> FRefreshPending{false};
    // The buffer lock (see the top of this file).
    mutable std::mutex FBufferLock;
};

// The program-wide recorder: the first one created; cleared when that one is destroyed.
extern TDataRecorder* DataRecorder;
