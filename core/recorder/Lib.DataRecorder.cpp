#include "Lib.DataRecorder.h"

#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.Interfaces.h"
#include "Lib.Logging.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"
#include "Platform.FileAccess.h"
#include "Platform.IniFiles.h"
#include "Platform.TextCodec.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

TDataRecorder* DataRecorder = nullptr;

const TRecorderColorArray StandardRecorderColors = {
    RGBToColor(255, 0, 0),    RGBToColor(0, 176, 0),    RGBToColor(10, 216, 216), RGBToColor(0, 127, 254),
    RGBToColor(127, 0, 254),  RGBToColor(254, 127, 0),  RGBToColor(128, 0, 0),    RGBToColor(16, 205, 16),
    RGBToColor(227, 39, 255), RGBToColor(247, 148, 72), RGBToColor(180, 180, 0),  RGBToColor(128, 0, 128),
    RGBToColor(0, 174, 174),  RGBToColor(138, 196, 52), RGBToColor(243, 113, 90), RGBToColor(0, 98, 196),
};

namespace {

const QString KMarkingsAdd = QStringLiteral("MARKINGS_ADD");
const QString KMarkingsClear = QStringLiteral("MARKINGS_CLEAR");
const QString KRecSearchClear = QStringLiteral("REC_SEARCH_CLEAR");
const QString KRecSearchPosChange = QStringLiteral("REC_SEARCH_POS_CHANGE");
const QString KSystemState = QStringLiteral("RealSystemState");
const QString KAutoReturn = QStringLiteral("RealAutoReturnModeActive");

// A recorded block's first chunk holds this many samples, a block read from a file's one sample;
// each next one twice as many, up to KChunkSamples (KBulkChunkSamples for a block read from a
// file): a file of one-sample blocks costs its samples, not a chunk each. A full chunk is compressed
// column by column: most recorded variables keep their value for a long time, and one chunk stores
// such a value once.
constexpr int KFirstChunkSamples = 16;
constexpr int KBulkFirstChunkSamples = 1;
constexpr int KChunkSamples = 1024;
constexpr int KBulkChunkSamples = 4096;
constexpr std::size_t KHugePage = 2 * 1024 * 1024;

// Makes the whole pages of [Begin, Begin + Bytes) resident in one call: appending touches a chunk's
// pages one by one, and a page fault each costs more than the sample written into it (most on a
// virtual machine). Best effort: on failure the pages fault in as they are touched.
void Prefault(void* Begin, std::size_t Bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(Begin) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(Begin) + Bytes) & ~(page - 1);
    if (last <= first) {
        return;
    }
    void* region = reinterpret_cast<void*>(first);
#ifdef MADV_POPULATE_WRITE
    madvise(region, last - first, MADV_POPULATE_WRITE);
#endif
}

// Half of the machine's memory: far above an hour at the full polling rate, and short of the point
// where the machine starts to swap.
std::int64_t DefaultMemoryLimit() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return std::int64_t(4) << 30;
    }
    return static_cast<std::int64_t>(pages) * pageSize / 2;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TRecorderDataStripe

TRecorderDataStripe::TRecorderDataStripe(QObject* AView, const QString& AVarName,
                                         TRecorderDataStripeColorFunc AColorFunc,
                                         TRecorderDataStripeHintFunc AHintFunc,
                                         TRecorderDataStripeShowFunc AShowFunc)
    : FView(AView),
      FVarName(AVarName),
      FStripeColor(std::move(AColorFunc)),
      FStripeHint(std::move(AHintFunc)),
      FStripeShow(std::move(AShowFunc)) {}

bool TRecorderDataStripe::CanShowStripe() {
    return FStripeShow ? FStripeShow(this) : true;
}

// ------------------------------------------------------------------------------------------------
// TRecorderBlock

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_ADDRESS_SANITIZER 1
#endif
#endif

// A chunk's memory. Mapped on its own, so that it goes back to the system when it is given up
// (Release keeps the addresses: a late reader sees zeros, never freed memory); at least a huge
// page's worth sits at a huge-page boundary and is marked for huge pages (filling it then costs
// one page fault per 2 MB, not per 4 KB). Or, for the small chunks of a block read from a file,
// heap memory of exactly the size asked: a mapping rounds up to whole pages and costs system calls,
// which for a file of one-sample blocks cost more than the samples. Heap memory is freed by
// Release, so only a store nobody reads any more is released (a block is not read while it is read
// from a file), and Regain gives it new memory. Under AddressSanitizer a mapping is heap memory
// too, whose bounds the sanitizer checks (a mapping's it does not), kept until the chunk goes.
class TValueStore {
public:
    TValueStore() = default;
    TValueStore(const TValueStore&) = delete;
    TValueStore& operator=(const TValueStore&) = delete;
    ~TValueStore() { Free(); }
    // std::bad_alloc when the memory cannot be had.
    void Allocate(std::size_t Count, bool Heap) {
        FCount = std::max<std::size_t>(1, Count);
        FHeap = Heap;
#ifdef ORVEX_ADDRESS_SANITIZER
        FData = new double[FCount];
        return;
#endif
        if (Heap) {
            FData = new double[FCount];
            return;
        }
        const std::size_t bytes = FCount * sizeof(double);
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t length = (bytes + page - 1) / page * page;
        const bool huge = bytes >= KHugePage;
        const std::size_t extra = huge ? KHugePage : 0;
        void* raw = mmap(nullptr, length + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) {
            throw std::bad_alloc();
        }
        auto aligned = reinterpret_cast<std::uintptr_t>(raw);
        if (huge) {
            const auto start = aligned;
            aligned = (start + KHugePage - 1) & ~(std::uintptr_t(KHugePage) - 1);
            if (aligned > start) {
                munmap(raw, aligned - start);
            }
            const std::uintptr_t tail = aligned + length;
            const std::uintptr_t mappedEnd = start + length + KHugePage;
            if (mappedEnd > tail) {
                munmap(reinterpret_cast<void*>(tail), mappedEnd - tail);
            }
        }
        FData = reinterpret_cast<double*>(aligned);
        FMapped = length;
#ifdef MADV_HUGEPAGE
        if (huge) {
            madvise(FData, FMapped, MADV_HUGEPAGE);  // best effort
        }
#endif
    }
    double* Data() const {
        return FData;
    }
    bool Heap() const {
        return FHeap;
    }
    // Gives the memory back: a mapping's pages (the addresses stay mapped and read as zeros), or
    // the heap memory itself (Data() is then null until Regain).
    void Release() {
        if (FHeap) {
            delete[] FData;
            FData = nullptr;
            return;
        }
#ifdef ORVEX_ADDRESS_SANITIZER
        return;
#endif
        if (FMapped) {
            madvise(FData, FMapped, MADV_DONTNEED);
        }
    }
    // Heap memory released: as much again (std::bad_alloc when it cannot be had).
    void Regain() {
        if (!FData) {
            FData = new double[FCount];
        }
    }

private:
    void Free() {
#ifdef ORVEX_ADDRESS_SANITIZER
        delete[] FData;
        return;
#endif
        if (FHeap) {
            delete[] FData;
        } else if (FMapped) {
            munmap(FData, FMapped);
        }
    }

    double* FData = nullptr;
    std::size_t FCount = 0;
    std::size_t FMapped = 0;
    bool FHeap = false;
};

bool SameBits(double A, double B) {
    return std::bit_cast<std::uint64_t>(A) == std::bit_cast<std::uint64_t>(B);
}

}  // namespace

// A chunk's values column by column (see TRecColumn). Without columns every value is constant
// within the chunk: Data holds them one after the other, as a sample does.
struct TRecorderBlock::TSealed {
    std::shared_ptr<const TRecColumn[]> Columns;
    TValueStore Data;
    int Samples = 0;
    std::int64_t Bytes = 0;
};

struct TRecorderBlock::TChunk {
    // Sample by sample while the chunk fills; given back once the chunk is compressed.
    TValueStore Values;
    std::unique_ptr<TDateTime[]> When;
    std::unique_ptr<std::atomic<std::uint8_t>[]> Marks;
    std::atomic<const TSealed*> Sealed{nullptr};
    // The compressed forms made so far: a reader may still hold one that was replaced.
    std::vector<std::unique_ptr<TSealed>> SealedForms;
    std::int64_t RowBytes = 0;
    bool RowsHeld = true;
    std::int64_t Bytes = 0;  // held in the buffer's count
};

TRecorderBlock::TRecorderBlock(TRecorderSet* AOwner, int AStartIndex, bool Bulk)
    : FOwner(AOwner),
      FStartIndex(AStartIndex),
      FWidth(AOwner && AOwner->RecList() ? AOwner->RecList()->Count() : 0),
      FBulk(Bulk) {
    // Chunk k holds min(first << k, FChunkCap) samples.
    const int first = Bulk ? KBulkFirstChunkSamples : KFirstChunkSamples;
    FChunkCap = Bulk ? KBulkChunkSamples : KChunkSamples;
    FFirstShift = std::countr_zero(static_cast<unsigned>(first));
    FChunkShift = std::countr_zero(static_cast<unsigned>(FChunkCap));
    FDoublingChunks = std::countr_zero(static_cast<unsigned>(FChunkCap / first));
    FDoublingSamples = first * ((1 << FDoublingChunks) - 1);
}

TRecorderBlock::~TRecorderBlock() {
    TRecorderBuffer* buffer = FOwner ? FOwner->Buffer() : nullptr;
    if (buffer) {
        for (const auto& chunk : FChunks) {
            buffer->Release(chunk->Bytes);
        }
    }
}

void TRecorderBlock::Locate(int Index, int& Chunk, int& Offset) const {
    if (Index < FDoublingSamples) {
        Chunk = std::bit_width(static_cast<unsigned>((Index >> FFirstShift) + 1)) - 1;
        Offset = Index - (((1 << Chunk) - 1) << FFirstShift);
    } else {
        const int j = Index - FDoublingSamples;
        Chunk = FDoublingChunks + (j >> FChunkShift);
        Offset = j & (FChunkCap - 1);
    }
}

int TRecorderBlock::ChunkSamples(int Chunk) const {
    return Chunk < FDoublingChunks ? (1 << FFirstShift) << Chunk : FChunkCap;
}

bool TRecorderBlock::HeapStore(std::size_t Values) const {
    return FBulk && Values * sizeof(double) < KHugePage;
}

TRecDataArray TRecorderBlock::SampleAt(TChunk* const* Directory, int Index) const {
    int chunk = 0;
    int offset = 0;
    Locate(Index, chunk, offset);
    TChunk* c = Directory[chunk];
    TRecDataArray sample;
    if (const TSealed* sealed = c->Sealed.load(std::memory_order_acquire)) {
        if (sealed->Columns) {
            sample.FColumns = sealed->Columns.get();
            sample.FData = sealed->Data.Data();
            sample.FOffset = offset;
        } else {
            // Every value constant in the chunk: read in place, never written (a rewrite or an
            // append expands the chunk first).
            sample.FValues = sealed->Data.Data();
        }
    } else {
        sample.FValues = c->Values.Data() + static_cast<std::ptrdiff_t>(offset) * FWidth;
    }
    sample.FWhen = c->When.get() + offset;
    sample.FMark = c->Marks.get() + offset;
    sample.FCount = FWidth;
    return sample;
}

TRecDataArray TRecorderBlock::Sample(int Index) const {
    if (Index < 0 || Index >= DataCount()) {
        return {};
    }
    return SampleAt(FDirectory.load(std::memory_order_acquire), Index);
}

void TRecorderBlock::Seal(TChunk* Chunk, int Samples) {
    if (Chunk->Sealed.load(std::memory_order_relaxed) || Samples <= 0) {
        return;
    }
    const double* rows = Chunk->Values.Data();
    const std::size_t width = static_cast<std::size_t>(FWidth);
    // Which columns change within the chunk: row by row, as the values lie in memory.
    std::vector<std::uint8_t> varies(width, 0);
    for (int s = 1; s < Samples; ++s) {
        const double* row = rows + static_cast<std::size_t>(s) * width;
        for (std::size_t c = 0; c < width; ++c) {
            varies[c] |= static_cast<std::uint8_t>(!SameBits(row[c], rows[c]));
        }
    }
    // The buffer's last table fits when the same columns change and the constant columns that
    // share a value there hold one value here too: a run of short blocks (a file of one-sample
    // blocks) then keeps a table once, and each chunk only its few distinct values.
    TRecorderBuffer* buffer = FOwner ? FOwner->Buffer() : nullptr;
    TRecColumnTable table;
    if (buffer && buffer->FLastColumns.Width == FWidth && buffer->FLastColumns.Samples == Samples) {
        const TRecColumnTable& last = buffer->FLastColumns;
        std::vector<double> shared(last.Constants);
        std::vector<std::uint8_t> seen(last.Constants, 0);
        bool fits = true;
        for (std::size_t c = 0; c < width && fits; ++c) {
            const TRecColumn& col = last.Columns[c];
            fits = col.Stride == varies[c];
            if (fits && col.Stride == 0) {
                if (!seen[col.Offset]) {
                    seen[col.Offset] = 1;
                    shared[col.Offset] = rows[c];
                } else {
                    fits = SameBits(shared[col.Offset], rows[c]);
                }
            }
        }
        if (fits) {
            table = last;
        }
    }
    const bool own = !table.Columns;
    std::shared_ptr<TRecColumn[]> made;
    if (own) {
        // Constant columns first, one value for each distinct one (a wide list holds many zeros),
        // then the changing ones, a value per sample.
        made.reset(new TRecColumn[std::max<std::size_t>(1, width)]);
        std::unordered_map<std::uint64_t, std::uint32_t> slotOf;
        std::uint32_t constants = 0;
        for (std::size_t c = 0; c < width; ++c) {
            if (!varies[c]) {
                const auto [it, added] = slotOf.try_emplace(std::bit_cast<std::uint64_t>(rows[c]), constants);
                constants += added ? 1 : 0;
                made[c] = {it->second, 0};
            }
        }
        std::uint32_t offset = constants;
        for (std::size_t c = 0; c < width; ++c) {
            if (varies[c]) {
                made[c] = {offset, 1};
                offset += static_cast<std::uint32_t>(Samples);
            }
        }
        table = {made, FWidth, Samples, constants, offset};
        if (buffer) {
            buffer->FLastColumns = table;
        }
    }
    // Every column constant and distinct: the row alone, without a table.
    const bool row = own && table.Values == width;
    const auto bytes = static_cast<std::int64_t>(table.Values * sizeof(double) +
                                                 (own && !row ? width * sizeof(TRecColumn) : 0));
    if (bytes >= Chunk->RowBytes) {
        return;  // no smaller than the rows (a chunk of one sample and its own table): they stay
    }
    auto sealed = std::make_unique<TSealed>();
    sealed->Samples = Samples;
    sealed->Bytes = bytes;
    if (buffer) {
        buffer->Reserve(sealed->Bytes);
    }
    try {
        sealed->Data.Allocate(table.Values, HeapStore(table.Values));
    } catch (const std::bad_alloc&) {
        if (buffer) {
            buffer->Release(sealed->Bytes);
        }
        throw ERecorderBufferFull(QStringLiteral("Out of memory for the recorder buffer"));
    }
    double* data = sealed->Data.Data();
    if (row) {
        std::copy_n(rows, width, data);
    } else {
        sealed->Columns = table.Columns;
        for (std::size_t c = 0; c < width; ++c) {
            const TRecColumn& col = table.Columns[c];
            if (col.Stride == 0) {
                data[col.Offset] = rows[c];
            } else {
                for (int s = 0; s < Samples; ++s) {
                    data[col.Offset + static_cast<std::uint32_t>(s)] =
                        rows[static_cast<std::size_t>(s) * width + c];
                }
            }
        }
    }
    Chunk->Bytes += sealed->Bytes;
    Chunk->Sealed.store(sealed.get(), std::memory_order_release);
    Chunk->SealedForms.push_back(std::move(sealed));
}

void TRecorderBlock::ReleaseRows(TChunk* Chunk) {
    if (!Chunk->RowsHeld || !Chunk->Sealed.load(std::memory_order_relaxed)) {
        return;
    }
    Chunk->Values.Release();
    Chunk->RowsHeld = false;
    Chunk->Bytes -= Chunk->RowBytes;
    if (TRecorderBuffer* buffer = FOwner ? FOwner->Buffer() : nullptr) {
        buffer->Release(Chunk->RowBytes);
    }
}

void TRecorderBlock::Unseal(TChunk* Chunk) {
    const TSealed* sealed = Chunk->Sealed.load(std::memory_order_relaxed);
    if (!sealed) {
        return;
    }
    if (!Chunk->RowsHeld) {
        TRecorderBuffer* buffer = FOwner ? FOwner->Buffer() : nullptr;
        if (buffer) {
            buffer->Reserve(Chunk->RowBytes);
        }
        try {
            Chunk->Values.Regain();
        } catch (const std::bad_alloc&) {
            if (buffer) {
                buffer->Release(Chunk->RowBytes);
            }
            throw ERecorderBufferFull(QStringLiteral("Out of memory for the recorder buffer"));
        }
        Chunk->RowsHeld = true;
        Chunk->Bytes += Chunk->RowBytes;
    }
    // Every sample of the chunk's capacity: the rows may have been given back (zeros).
    int chunkIndex = 0;
    while (FChunks[static_cast<std::size_t>(chunkIndex)].get() != Chunk) {
        ++chunkIndex;
    }
    const int samples = ChunkSamples(chunkIndex);
    double* rows = Chunk->Values.Data();
    const double* data = sealed->Data.Data();
    for (int s = 0; s < samples; ++s) {
        for (int c = 0; c < FWidth; ++c) {
            double value = data[c];
            if (sealed->Columns) {
                const TRecColumn& col = sealed->Columns[static_cast<std::size_t>(c)];
                const bool held = col.Stride == 0 || s < sealed->Samples;
                value = held ? data[col.Offset + static_cast<std::uint32_t>(s) * col.Stride] : 0;
            }
            rows[static_cast<std::ptrdiff_t>(s) * FWidth + c] = value;
        }
    }
    Chunk->Sealed.store(nullptr, std::memory_order_release);
}

void TRecorderBlock::Finish() {
    const int count = FCount.load(std::memory_order_relaxed);
    if (count == 0 || FChunkCount == 0) {
        return;
    }
    int chunk = 0;
    int offset = 0;
    Locate(count - 1, chunk, offset);
    TChunk* last = FChunks[static_cast<std::size_t>(chunk)].get();
    Seal(last, offset + 1);
    // Nobody reads a block while it is read from a file: every sample-by-sample copy goes now.
    for (const auto& c : FChunks) {
        ReleaseRows(c.get());
    }
}

void TRecorderBlock::EnsureChunk(int Index) {
    int chunk = 0;
    int offset = 0;
    Locate(Index, chunk, offset);
    if (chunk < FChunkCount) {
        // Appending into a chunk compressed by Finish.
        Unseal(FChunks[static_cast<std::size_t>(chunk)].get());
        return;
    }
    // The chunk before is full and all its samples are published: compress it. The one before
    // that was compressed a whole chunk ago; nobody reads its sample-by-sample copy any more.
    // Both before the new chunk is counted against the limit.
    if (chunk >= 2) {
        ReleaseRows(FChunks[static_cast<std::size_t>(chunk - 2)].get());
    }
    if (chunk >= 1) {
        Seal(FChunks[static_cast<std::size_t>(chunk - 1)].get(), ChunkSamples(chunk - 1));
    }
    const int samples = ChunkSamples(chunk);
    const std::int64_t rowBytes = static_cast<std::int64_t>(samples) * std::int64_t(FWidth) * 8;
    const std::int64_t bytes =
        rowBytes + static_cast<std::int64_t>(samples) * (std::int64_t(sizeof(TDateTime)) + 1);
    TRecorderBuffer* buffer = FOwner ? FOwner->Buffer() : nullptr;
    if (buffer) {
        buffer->Reserve(bytes);
    }
    try {
        auto c = std::make_unique<TChunk>();
        // Not zeroed here: a sample is cleared when it is appended, while its memory is hot.
        const std::size_t values = static_cast<std::size_t>(samples) * static_cast<std::size_t>(FWidth);
        c->Values.Allocate(values, HeapStore(values));
        if (!c->Values.Heap()) {
            Prefault(c->Values.Data(), values * sizeof(double));
        }
        c->When = std::make_unique_for_overwrite<TDateTime[]>(static_cast<std::size_t>(samples));
        c->Marks = std::make_unique<std::atomic<std::uint8_t>[]>(static_cast<std::size_t>(samples));
        c->Bytes = bytes;
        c->RowBytes = rowBytes;
        TChunk** directory = FDirectory.load(std::memory_order_relaxed);
        if (FChunkCount == FDirectoryCapacity) {
            // Readers may hold the old directory: it stays alive, the new one is published whole.
            const int capacity = std::max(FBulk ? 2 : 8, FDirectoryCapacity * 2);
            auto grown = std::make_unique<TChunk*[]>(static_cast<std::size_t>(capacity));
            std::copy(directory, directory + FChunkCount, grown.get());
            grown[FChunkCount] = c.get();
            directory = grown.get();
            FDirectories.push_back(std::move(grown));
            FDirectoryCapacity = capacity;
            FDirectory.store(directory, std::memory_order_release);
        } else {
            directory[FChunkCount] = c.get();
        }
        FChunks.push_back(std::move(c));
        ++FChunkCount;
    } catch (const std::bad_alloc&) {
        if (buffer) {
            buffer->Release(bytes);
        }
        throw ERecorderBufferFull(QStringLiteral("Out of memory for the recorder buffer"));
    }
}

int TRecorderBlock::RecordValues(int Position, const TVariableRecList* RecList, bool StoreValues) {
    const int count = FCount.load(std::memory_order_relaxed);
    const bool append = !(Position >= FStartIndex && Position < FStartIndex + count);
    TRecDataArray sample;
    if (append) {
        EnsureChunk(count);
        sample = SampleAt(FDirectory.load(std::memory_order_relaxed), count);
        std::fill_n(sample.Values(), FWidth, 0.0);
        sample.SetWhen(0);
    } else {
        int chunk = 0;
        int offset = 0;
        Locate(Position - FStartIndex, chunk, offset);
        Unseal(FChunks[static_cast<std::size_t>(chunk)].get());
        sample = SampleAt(FDirectory.load(std::memory_order_relaxed), Position - FStartIndex);
    }
    if (StoreValues) {
        TDataRecorder* recorder = FOwner && FOwner->Buffer() ? FOwner->Buffer()->Recorder() : nullptr;
        sample.SetWhen(Now());
        const int n = RecList ? std::min(FWidth, RecList->Count()) : 0;
        double* values = sample.Values();
        for (int i = 0; i < n; ++i) {
            const TVariableRec* rec = RecList->Items(i);
            TVariable* ui = recorder ? recorder->UIVariable(rec->UiVarIdx) : nullptr;
            if (ui && ui->Formatted().startsWith(QLatin1String("---"))) {
                values[i] = 0;  // no valid reading
            } else {
                values[i] = rec->Source ? rec->Source->DoubleValue() : 0;
            }
        }
        if (recorder) {
            recorder->ApplyPendingMarkings(sample);
        }
    }
    if (append) {
        FCount.store(count + 1, std::memory_order_release);
        return FStartIndex + count + 1;
    }
    return Position + 1;
}

void TRecorderBlock::AppendSamples(const TDateTime* When, const double* Values, const bool* Marking,
                                   int Count) {
    int count = FCount.load(std::memory_order_relaxed);
    const auto publish = qScopeGuard([&] { FCount.store(count, std::memory_order_release); });
    for (int i = 0; i < Count; ++i) {
        EnsureChunk(count);
        TRecDataArray sample = SampleAt(FDirectory.load(std::memory_order_relaxed), count);
        std::copy_n(Values + static_cast<std::ptrdiff_t>(i) * FWidth, FWidth, sample.Values());
        sample.SetWhen(When[i]);
        sample.SetMarkingHere(Marking[i]);
        ++count;
    }
}

TRecDataArray TRecorderBlock::PrepareAppend() {
    const int count = FCount.load(std::memory_order_relaxed);
    EnsureChunk(count);
    return SampleAt(FDirectory.load(std::memory_order_relaxed), count);
}

// ------------------------------------------------------------------------------------------------
// TRecorderSet

TRecorderSet::TRecorderSet(const TVariableRecList* RecList, TRecorderBuffer* ABuffer)
    : FRecList(std::make_shared<TVariableRecList>()), FBuffer(ABuffer) {
    FRecList->Assign(RecList);
    FRecList->SetChanged(false);
}

TRecorderSet::TRecorderSet(std::shared_ptr<TVariableRecList> RecList, TRecorderBuffer* ABuffer)
    : FRecList(std::move(RecList)), FBuffer(ABuffer) {}

TRecorderSet::~TRecorderSet() = default;

TRecorderBlock* TRecorderSet::AddBlock(int StartIndex, bool Bulk) {
    FBlocks.push_back(std::make_unique<TRecorderBlock>(this, StartIndex, Bulk));
    if (FBuffer) {
        FBuffer->BlockAdded(FBlocks.back().get());
    }
    return FBlocks.back().get();
}

void TRecorderSet::Clear() {
    if (FBuffer) {
        FBuffer->BlocksRemoved(this);
    }
    FBlocks.clear();
}

int TRecorderSet::DataCount() const {
    int count = 0;
    for (const auto& block : FBlocks) {
        count += block->DataCount();
    }
    return count;
}

// ------------------------------------------------------------------------------------------------
// TSearchResultHolder, TRecorderBuffer

void TSearchResultHolder::ResetSearchResults() {
    FSearchResults.clear();
    FSearchIterator.SearchIndex = -1;
    FSearchIterator.Found.First = -1;
    FSearchIterator.Found.Last = -1;
}

bool TSearchResultHolder::IsIteratorReset() const {
    return FSearchIterator.SearchIndex == -1 && FSearchIterator.Found.First == -1 &&
           FSearchIterator.Found.Last == -1;
}

void TSearchResultHolder::ResetIterator(TRecSearchIterator& Iterator) {
    Iterator.SearchIndex = -1;
    Iterator.Found.First = -1;
    Iterator.Found.Last = -1;
}

TRecSearchIterator TSearchResultHolder::SearchAt(int AbsolutePosition) const {
    TRecSearchIterator iterator;
    if (FSearchResults.empty()) {
        ResetIterator(iterator);
        return iterator;
    }
    // The last result that starts at or before the position (it holds the position when any
    // does); none: the first result.
    const auto after = std::upper_bound(FSearchResults.begin(), FSearchResults.end(), AbsolutePosition,
                                        [](int Position, const TRecSearch& R) { return Position < R.First; });
    const auto index = std::max<std::ptrdiff_t>(after - FSearchResults.begin() - 1, 0);
    iterator.SearchIndex = static_cast<std::int32_t>(index);
    iterator.Found = FSearchResults[static_cast<std::size_t>(index)];
    return iterator;
}

bool TSearchResultHolder::SearchNext(TRecSearchIterator& Iterator, bool ClearResult) const {
    const int last = static_cast<int>(FSearchResults.size()) - 1;
    if (Iterator.SearchIndex >= 0 && Iterator.SearchIndex < last) {
        return SearchResult(Iterator.SearchIndex + 1, Iterator, ClearResult);
    }
    if (ClearResult) {
        ResetIterator(Iterator);
    }
    return false;
}

bool TSearchResultHolder::SearchPrevious(TRecSearchIterator& Iterator, bool ClearResult) const {
    const int last = static_cast<int>(FSearchResults.size()) - 1;
    if (Iterator.SearchIndex > 0 && Iterator.SearchIndex <= last) {
        return SearchResult(Iterator.SearchIndex - 1, Iterator, ClearResult);
    }
    if (ClearResult) {
        ResetIterator(Iterator);
    }
    return false;
}

bool TSearchResultHolder::SearchResult(int N, TRecSearchIterator& Iterator, bool ClearResult) const {
    if (N >= 0 && N < static_cast<int>(FSearchResults.size())) {
        Iterator.SearchIndex = N;
        Iterator.Found = FSearchResults[static_cast<std::size_t>(N)];
        return true;
    }
    if (ClearResult) {
        ResetIterator(Iterator);
    }
    return false;
}

TRecorderBuffer::TRecorderBuffer(TDataRecorder* ARecorder)
    : FRecorder(ARecorder),
      FCurrentVariables(std::make_unique<TVariableRecList>()),
      FMemoryLimit(DefaultMemoryLimit()) {}

TRecorderBuffer::~TRecorderBuffer() {
    FSets.clear();
}

TRecorderSet* TRecorderBuffer::AddSet(bool UseCurrentVariables) {
    FSets.push_back(
        std::make_unique<TRecorderSet>(UseCurrentVariables ? FCurrentVariables.get() : nullptr, this));
    return FSets.back().get();
}

TRecorderSet* TRecorderBuffer::AddSet(std::shared_ptr<TVariableRecList> RecList) {
    FSets.push_back(std::make_unique<TRecorderSet>(std::move(RecList), this));
    return FSets.back().get();
}

void TRecorderBuffer::Clear() {
    FBlocks.clear();
    FSamplesBeforeLast = 0;
    FSets.clear();
    FLastColumns = {};
    ResetSearchResults();
    // The chunks' own mappings are gone already; what they left in the heap goes back too.
    malloc_trim(0);
}

void TRecorderBuffer::BlockAdded(TRecorderBlock* Block) {
    if (!FBlocks.empty()) {
        FSamplesBeforeLast += FBlocks.back()->DataCount();
    }
    FBlocks.push_back(Block);
}

void TRecorderBuffer::BlocksRemoved(const TRecorderSet* Set) {
    std::erase_if(FBlocks, [Set](const TRecorderBlock* B) { return B->Owner() == Set; });
    FSamplesBeforeLast = 0;
    for (std::size_t b = 0; b + 1 < FBlocks.size(); ++b) {
        FSamplesBeforeLast += FBlocks[b]->DataCount();
    }
}

TRecorderBlock* TRecorderBuffer::FindBlock(int Position) const {
    // The last block starting at or before Position: an empty block shares its start with the
    // next one, which comes later in the order.
    const auto after = std::upper_bound(FBlocks.begin(), FBlocks.end(), Position,
                                        [](int P, const TRecorderBlock* B) { return P < B->StartIndex(); });
    if (after == FBlocks.begin()) {
        return nullptr;
    }
    TRecorderBlock* block = *(after - 1);
    return Position < block->StartIndex() + block->DataCount() ? block : nullptr;
}

void TRecorderBuffer::Reserve(std::int64_t Bytes) {
    const std::int64_t held = FBytesHeld.fetch_add(Bytes, std::memory_order_relaxed) + Bytes;
    if (held > FMemoryLimit.load(std::memory_order_relaxed)) {
        FBytesHeld.fetch_sub(Bytes, std::memory_order_relaxed);
        throw ERecorderBufferFull(QStringLiteral("The recorder buffer reached its memory limit"));
    }
}

// ------------------------------------------------------------------------------------------------
// TConfigSectionRecorder

TConfigSectionRecorder::TConfigSectionRecorder(QObject* AOwner)
    : TConfigSection(AOwner, QStringLiteral("Recorder")), FColors(StandardRecorderColors) {}

void TConfigSectionRecorder::Load(TMemIniFile& Ini) {
    const QString s = SectionName();
    FShowBackground = Ini.ReadBool(s, QStringLiteral("Background"), true);
    FShowGrid = Ini.ReadBool(s, QStringLiteral("Grid"), true);
    FTwinView = Ini.ReadBool(s, QStringLiteral("TwinView"), true);
    FShowScalePanel = Ini.ReadBool(s, QStringLiteral("ScalePanel"), false);
    FShowValuesPanel = Ini.ReadBool(s, QStringLiteral("ValuesPanel"), true);
    FFullGraphRange = Ini.ReadBool(s, QStringLiteral("FullRange"), false);
    FAutoStart = Ini.ReadBool(s, QStringLiteral("AutoStart"), true);
    FLoadOrderWhenBuffer = Ini.ReadBool(s, QStringLiteral("LoadOrderWhenBuffer"), true);
    for (int i = 0; i < 16; ++i) {
        FColors[static_cast<std::size_t>(i)] =
            static_cast<TColor>(Ini.ReadInteger(s, QStringLiteral("RecorderColor%1").arg(i),
                                                StandardRecorderColors[static_cast<std::size_t>(i)]));
    }
}

void TConfigSectionRecorder::Save(TMemIniFile& Ini) {
    const QString s = SectionName();
    Ini.WriteBool(s, QStringLiteral("Background"), FShowBackground);
    Ini.WriteBool(s, QStringLiteral("Grid"), FShowGrid);
    Ini.WriteBool(s, QStringLiteral("TwinView"), FTwinView);
    Ini.WriteBool(s, QStringLiteral("ScalePanel"), FShowScalePanel);
    Ini.WriteBool(s, QStringLiteral("ValuesPanel"), FShowValuesPanel);
    Ini.WriteBool(s, QStringLiteral("FullRange"), FFullGraphRange);
    Ini.WriteBool(s, QStringLiteral("AutoStart"), FAutoStart);
    Ini.WriteBool(s, QStringLiteral("LoadOrderWhenBuffer"), FLoadOrderWhenBuffer);
    for (int i = 0; i < 16; ++i) {
        Ini.WriteInteger(s, QStringLiteral("RecorderColor%1").arg(i), FColors[static_cast<std::size_t>(i)]);
    }
}

void TConfigSectionRecorder::SetValueColor(int Index, TColor Color) {
    TColor& field = FColors.at(static_cast<std::size_t>(Index));
    if (field != Color) {
        field = Color;
        SaveSection();
    }
}

void TConfigSectionRecorder::SetColors(const std::vector<TColor>& AColors) {
    if (AColors.size() < FColors.size()) {
        throw std::out_of_range("SetColors: fewer than 16 colours");
    }
    std::copy_n(AColors.begin(), FColors.size(), FColors.begin());
    SaveSection();
}

// ------------------------------------------------------------------------------------------------
// TDataRecorder: creation, hooks

TDataRecorder::TDataRecorder(QObject* AOwner, TOrvexLogic* ALogic, IManager* AManager)
    : QObject(AOwner),
      FLogic(ALogic),
      FManager(AManager),
      FAllVariables(std::make_unique<TVariableRecList>()),
      FBuffer(std::make_unique<TRecorderBuffer>(this)) {
    if (!::DataRecorder) {
        ::DataRecorder = this;
    }
    if (::Config) {
        FRecorderSettings = new TConfigSectionRecorder(this);
    }
}

TDataRecorder::~TDataRecorder() {
    if (FSubscribed && ::MessageQueue) {
        ::MessageQueue->UnSubscribe(KMarkingsAdd, TMessageHandler(this, &TDataRecorder::OnMarkingsAdd));
        ::MessageQueue->UnSubscribe(KMarkingsClear, TMessageHandler(this, &TDataRecorder::OnMarkingsClear));
    }
    if (FHookedManager) {
        // The polling step calls the hooks inside the manager section: once we hold it, no step is
        // inside this recorder and none will find it again.
        TOrvexManager* manager = FHookedManager;
        manager->EnterAtomicSection(QStringLiteral("~TDataRecorder"), false);
        manager->FOnRecorderIsRecording = nullptr;
        manager->FOnRecorderAddSample = nullptr;
        manager->FOnRecorderIsAutostartActive = nullptr;
        manager->FOnRecorderStartRecording = nullptr;
        manager->FOnRecorderStopRecording = nullptr;
        manager->LeaveAtomicSection(QStringLiteral("~TDataRecorder"), false);
    }
    {
        std::lock_guard lock(FBufferLock);
        FBuffer.reset();
    }
    if (::DataRecorder == this) {
        ::DataRecorder = nullptr;
    }
}

void TDataRecorder::HookManager(TOrvexManager* AManager) {
    // Under the manager section, so a polling step never reads a hook while it is replaced.
    AManager->EnterAtomicSection(QStringLiteral("HookManager"), false);
    FHookedManager = AManager;
    AManager->FOnRecorderIsRecording = [this] { return Recording(); };
    AManager->FOnRecorderAddSample = [this] { AddSample(); };
    AManager->FOnRecorderIsAutostartActive = [this] { return IsAutostartActive(); };
    AManager->FOnRecorderStartRecording = [this](bool bForceAddSet) { StartRecording(bForceAddSet); };
    AManager->FOnRecorderStopRecording = [this] { StopRecording(); };
    AManager->LeaveAtomicSection(QStringLiteral("HookManager"), false);
}

TOrvexLogic* TDataRecorder::Logic() const {
    return FLogic ? FLogic : ::OrvexLogic;
}

IManager* TDataRecorder::Manager() const {
    return FManager ? FManager : static_cast<IManager*>(::OrvexManager);
}

TVariable* TDataRecorder::UIVariable(int Index) const {
    if (Index < 0) {
        return nullptr;
    }
    TOrvexLogic* logic = Logic();
    TGlobalUIState* ui = logic ? logic->UIState() : nullptr;
    if (!ui || Index >= ui->VariableCount()) {
        return nullptr;
    }
    return ui->GetVariableByIndex(Index);
}

void TDataRecorder::Warning(const QString& Text) {
    if (FOnWarning) {
        FOnWarning(Text);
    } else if (::Common) {
        ::Common->WarningMessage(Text);
    }
}

void TDataRecorder::DeliverImmediate(const QString& Name) {
    if (::MessageQueue) {
        ::MessageQueue->DeliverImmediate(this, Name);
    }
}

// ------------------------------------------------------------------------------------------------
// TDataRecorder: recording

void TDataRecorder::AddSample() {
    // Variables section first: the readings are read while the main thread may change them.
    TVariable::TSectionLock variables("TDataRecorder.AddSample");
    std::lock_guard lock(FBufferLock);
    if (!FRecording.load()) {
        return;  // stopped between the manager's check and this call
    }
    try {
        int position = FPosition.load();
        TRecorderBlock* block = FindBlock(position);
        if (!block) {
            TRecorderSet* set = FBuffer->LastSet();
            block = set ? set->LastBlock() : nullptr;
            if (!block) {
                return;
            }
            position = block->StartIndex() + block->DataCount();
        }
        FPosition.store(block->RecordValues(position, CurrentVariables(), true));
    } catch (const ERecorderBufferFull& e) {
        // The main thread finishes the stop and tells the user (HandleThreadRequests).
        qCWarning(lcRecorder) << "recording stopped:" << e.Message() << "after" << FPosition.load()
                              << "samples";
        FRecording.store(false);
        FStoppedFull.store(true);
    }
}

void TDataRecorder::StartRecording(bool bForceAddSet) {
    const bool changed = CurrentVariables()->Changed();
    {
        std::lock_guard lock(FBufferLock);
        if (bForceAddSet || changed || FBuffer->SetsCount() == 0) {
            FBuffer->AddSet(true);
        }
        // The block exists before the flag is raised: the polling thread never meets a half-made one.
        FBuffer->LastSet()->AddBlock(FPosition.load());
        FStoppedFull.store(false);
        FRecording.store(true);
    }
    RefreshAllViews(true, true, false);
}

void TDataRecorder::StopRecording() {
    CurrentVariables()->SetChanged(false);
    FRecording.store(false);
    {
        // Returns only after a running AddSample has finished.
        std::lock_guard lock(FBufferLock);
    }
    RefreshAllViews(true, true, false);
    SetTrackerPosition(DataCount());
    SetViewsReviewPosition(FTrackerPosition, false);
}

void TDataRecorder::ClearBuffer(bool FullClear) {
    DisplayTrackerDataInUIState(DataCount(), false);
    {
        std::lock_guard lock(FBufferLock);
        FBuffer->Clear();
        FPosition.store(0);
    }
    DeliverImmediate(KMarkingsClear);
    DeliverImmediate(KRecSearchClear);
    if (FullClear) {
        {
            std::lock_guard lock(FBufferLock);
            FBuffer->AddSet(true);
        }
        FClearing = true;
        auto clearing = qScopeGuard([this] { FClearing = false; });
        RefreshAllViews(true, true, false);
    }
    SetViewsReviewPosition(200, true);
    FTrackerPositionChanged = true;
}

void TDataRecorder::ResetSettings() {
    DisplayTrackerDataInUIState(DataCount(), false);
    CurrentVariables()->SetChanged(true);
    PrepareSettings(true);
    ClearBuffer(true);
}

TRecorderBlock* TDataRecorder::FindBlock(int Position) const {
    return FBuffer->FindBlock(Position);
}

TRecDataArray TDataRecorder::FindSample(int Position) const {
    const TRecorderBlock* block = FindBlock(Position);
    return block ? block->Sample(Position - block->StartIndex()) : TRecDataArray();
}

// ------------------------------------------------------------------------------------------------
// TDataRecorder: catalogue, default list, index

void TDataRecorder::PrepareSettings(bool ResetSettings) {
    if (!ResetSettings && !FSubscribed) {
        TOrvexLogic* logic = Logic();
        if (logic) {
            logic->AllAddRecorderVariables(FAllVariables.get(), FAllCategories);
        }
        if (::MessageQueue) {
            ::MessageQueue->Subscribe(KMarkingsAdd, false,
                                      TMessageHandler(this, &TDataRecorder::OnMarkingsAdd));
            ::MessageQueue->Subscribe(KMarkingsClear, false,
                                      TMessageHandler(this, &TDataRecorder::OnMarkingsClear));
        }
        FSubscribed = true;
    }
    TVariableRecList list;
    GetDefaultRecList(&list);
    {
        std::lock_guard lock(FBufferLock);
        CurrentVariables()->Assign(&list);
    }
    BuildIndex();
}

void TDataRecorder::GetDefaultRecList(TVariableRecList* List) const {
    for (const bool permanentPass : {true, false}) {
        for (int i = 0; i < FAllVariables->Count(); ++i) {
            const TVariableRec* rec = FAllVariables->Items(i);
            if (permanentPass ? !rec->Permanent : (rec->Permanent || !rec->Recorded)) {
                continue;
            }
            const QString name = rec->Source ? rec->Source->Name() : QString();
            if (List->Contains(name)) {
                throw EProgrammingError(QStringLiteral("Variable %s added mutiple times to recorder"),
                                        {name});
            }
            if (!rec->Recorded) {
                throw EProgrammingError(
                    QStringLiteral("Programming error, variable %s must have Recorded set to True"), {name});
            }
            const int first = FAllVariables->IndexOf(name);
            List->Add(std::make_unique<TVariableRec>(*FAllVariables->Items(first >= 0 ? first : i)));
        }
    }
}

void TDataRecorder::BuildIndex() {
    TOrvexLogic* logic = Logic();
    const TGlobalUIState* ui = logic ? logic->UIState() : nullptr;
    std::lock_guard lock(FBufferLock);
    for (TVariableRecList* list : {CurrentVariables(), FAllVariables.get()}) {
        for (int i = 0; i < list->Count(); ++i) {
            TVariableRec* rec = list->Items(i);
            rec->UiVarIdx = ui && rec->Source ? ui->GetVariableIndex(rec->Source->Name()) : -1;
        }
    }
    UpdateStateIndexes();
}

void TDataRecorder::UpdateStateIndexes() {
    FSystemStateIdx = CurrentVariables()->IndexOf(KSystemState);
    if (FSystemStateIdx < 0) {
        throw EProgrammingError(QStringLiteral("Variable idx not found: [%s]"), {KSystemState});
    }
    FAutoRetIdx = CurrentVariables()->IndexOf(KAutoReturn);
    if (FAutoRetIdx < 0) {
        throw EProgrammingError(QStringLiteral("Variable idx not found: [%s]"), {KAutoReturn});
    }
}

QString TDataRecorder::GetVarDesc(const TVariableRec* ARec) const {
    TVariable* v = ARec ? UIVariable(ARec->UiVarIdx) : nullptr;
    return v ? TModuleCommon::FormatRecorderDesc(v) : QString();
}

TVariable* TDataRecorder::GetUIVariable(const QString& Name) const {
    TOrvexLogic* logic = Logic();
    TGlobalUIState* ui = logic ? logic->UIState() : nullptr;
    return ui ? ui->GetVariableByName(Name) : nullptr;
}

QString TDataRecorder::GetVarHint(const TVariableRec* ARec) const {
    TVariable* v = ARec ? UIVariable(ARec->UiVarIdx) : nullptr;
    return v ? TModuleCommon::FormatRecorderHint(v) : QString();
}

// ------------------------------------------------------------------------------------------------
// TDataRecorder: views

std::vector<IRecorderView*> TDataRecorder::Views() const {
    std::vector<IRecorderView*> live;
    live.reserve(FViews.size());
    for (const TViewEntry& entry : FViews) {
        if (!entry.IsQObject || entry.Object) {
            live.push_back(entry.View);
        }
    }
    return live;
}

void TDataRecorder::RegisterView(IRecorderView* AView) {
    if (!AView) {
        return;
    }
    std::erase_if(FViews, [](const TViewEntry& e) { return e.IsQObject && !e.Object; });
    const bool known =
        std::any_of(FViews.begin(), FViews.end(), [&](const TViewEntry& e) { return e.View == AView; });
    if (!known) {
        QObject* object = dynamic_cast<QObject*>(AView);
        FViews.push_back({AView, object, object != nullptr});
    }
    if (FAutoSyncNewViews) {
        AView->RecorderSettingsChanged();
        const std::vector<IRecorderView*> views = Views();
        if (!views.empty()) {
            views.front()->SendSync({rspVariables, rspVisible, rspPosition, rspMiddle, rspZoom});
        }
    }
}

void TDataRecorder::UnregisterView(IRecorderView* AView) {
    auto it =
        std::find_if(FViews.begin(), FViews.end(), [&](const TViewEntry& e) { return e.View == AView; });
    if (it != FViews.end()) {
        FViews.erase(it);
    }
}

void TDataRecorder::GetVariablesOrder(TOrderArray& Order) {
    const std::vector<IRecorderView*> views = Views();
    if (!views.empty()) {
        views.front()->GetVariablesOrder(Order);
    }
}

void TDataRecorder::SetVariablesOrder(const TOrderArray& Order) {
    const std::vector<IRecorderView*> views = Views();
    if (!views.empty()) {
        views.front()->SetVariablesOrder(Order);
    }
}

void TDataRecorder::RefreshAllViews(bool FullRepaint, bool CanChangePos, bool ForceRefreshValues) {
    const bool changed = CurrentVariables()->Changed();
    for (IRecorderView* view : Views()) {
        if (ForceRefreshValues || changed) {
            view->RefreshValues();
        }
        view->RefreshView(FullRepaint, CanChangePos);
    }
}

void TDataRecorder::SyncViews(const TRecorderSyncData& Data) {
    for (IRecorderView* view : Views()) {
        view->SyncView(Data);
    }
}

void TDataRecorder::SettingsChanged() {
    for (IRecorderView* view : Views()) {
        view->RecorderSettingsChanged();
    }
}

void TDataRecorder::RefreshRequired() {
    for (IRecorderView* view : Views()) {
        view->RequireRefresh();
    }
}

void TDataRecorder::AddDataStripe(QObject* AView, const QString& AVarName,
                                  TRecorderDataStripeColorFunc AColorFunc,
                                  TRecorderDataStripeHintFunc AHintFunc,
                                  TRecorderDataStripeShowFunc AShowFunc) {
    FDataStripes.push_back(std::make_unique<TRecorderDataStripe>(AView, AVarName, std::move(AColorFunc),
                                                                 std::move(AHintFunc), std::move(AShowFunc)));
}

bool TDataRecorder::IsAutostartActive() const {
    return FRecorderSettings && FRecorderSettings->AutoStart();
}

// ------------------------------------------------------------------------------------------------
// TDataRecorder: tracker, review, markings

void TDataRecorder::SetTrackerPosition(int Position) {
    const int count = DataCount();
    int p = count == 0 ? 200 : std::min(Position, count - 1);
    p = std::max(p, 0);
    if (p != FTrackerPosition) {
        FTrackerPosition = p;
        FTrackerPositionChanged = true;
    }
}

void TDataRecorder::SetViewsReviewPosition(int nPos, bool bInTheMiddle) {
    SetTrackerPosition(nPos);
    TRecorderSyncData data;
    data.Sender = this;
    data.Position = nPos;
    data.Params = {rspPageRecorder, rspCalibrationRecorder, rspPosition};
    if (bInTheMiddle) {
        data.Params.Include(rspMiddle);
    }
    SyncViews(data);
}

bool TDataRecorder::CanDisplayTrackerDataInUIState() {
    IManager* manager = Manager();
    return manager && manager->IsOffLineModeActive();
}

void TDataRecorder::DisplayTrackerDataInUIState(int Position, bool bForce) {
    if (!bForce && !CanDisplayTrackerDataInUIState()) {
        return;
    }
    const TRecorderBlock* block = FindBlock(Position);
    if (!block) {
        block = FindBlock(DataCount() - 1);
    }
    if (!block) {
        return;
    }
    const int index = std::min(Position - block->StartIndex(), block->DataCount() - 1);
    if (index < 0) {
        return;
    }
    const TRecDataArray sample = block->Sample(index);
    {
        TVariable::TSectionLock variables("TDataRecorder.DisplayTrackerDataInUIState");
        const TVariableRecList* list = CurrentVariables();
        const int n = std::min(list->Count(), sample.Count());
        for (int i = 0; i < n; ++i) {
            const TVariableRec* rec = list->Items(i);
            // Settings that are always recorded are never overwritten by a replay.
            if (rec->Permanent && rec->Source && rec->Source->Persistable()) {
                continue;
            }
            const double value = sample.Value(i);
            for (TVariable* v : {UIVariable(rec->UiVarIdx), rec->Source}) {
                if (v) {
                    Replay(v, value);
                }
            }
        }
    }
    if (TOrvexLogic* logic = Logic()) {
        logic->CopyExtraFromDevState();
    }
}

void TDataRecorder::Replay(TVariable* Variable, double Value) {
    // A recorded value is outside input (a file may hold anything): one the variable cannot take
    // is limited to its range, and one it still refuses (NaN, a converter's refusal) leaves it as
    // it was. Either way the other variables are replayed.
    try {
        Variable->SetDoubleValue(Variable->NearestValue(Value));
    } catch (const std::exception& e) {
        qCWarning(lcRecorder) << "recorded value" << Value << "not shown in" << Variable->Name() << ":"
                              << e.what();
    }
    Variable->SetDirty(false);
}

void TDataRecorder::UpdateTrackerData() {
    HandleThreadRequests();
    TOrvexLogic* logic = Logic();
    if (FTrackerPositionChanged && !(logic && logic->ReadingRecorderFromFile())) {
        FTrackerPositionChanged = false;
        DisplayTrackerDataInUIState(FTrackerPosition, false);
    }
}

void TDataRecorder::HandleThreadRequests() {
    if (FStoppedFull.exchange(false)) {
        StopRecording();
        Warning(Translate("Recording stopped: the recorder buffer is full.") + QStringLiteral("\r\n\r\n") +
                Translate("Save the recording and clear the buffer to record again."));
    }
    if (FRefreshPending.exchange(false)) {
        RefreshRequired();
    }
}

int TDataRecorder::NextMarking(int From) const {
    const int count = DataCount();
    const TRecorderBlock* block = nullptr;
    for (int p = std::max(From, 0); p < count; ++p) {
        if (!block || p < block->StartIndex() || p >= block->StartIndex() + block->DataCount()) {
            block = FindBlock(p);
            if (!block) {
                return -1;
            }
        }
        if (block->Sample(p - block->StartIndex()).MarkingHere()) {
            return p;
        }
    }
    return -1;
}

bool TDataRecorder::GoToNextMarking() {
    if (Recording()) {
        return false;
    }
    const int p = NextMarking(FTrackerPosition + 1);
    if (p < 0) {
        return false;
    }
    SetViewsReviewPosition(p, true);
    return true;
}

bool TDataRecorder::GoToPreviousMarking() {
    if (Recording()) {
        return false;
    }
    const TRecorderBlock* block = nullptr;
    for (int p = FTrackerPosition - 1; p >= 0; --p) {
        if (!block || p < block->StartIndex() || p >= block->StartIndex() + block->DataCount()) {
            block = FindBlock(p);
            if (!block) {
                continue;
            }
        }
        if (block->Sample(p - block->StartIndex()).MarkingHere()) {
            SetViewsReviewPosition(p, true);
            return true;
        }
    }
    return false;
}

void TDataRecorder::RestoreMarkingsInUI() {
    TOrvexLogic* logic = Logic();
    if (logic) {
        logic->SetSendUIStateChange(false);
    }
    // On again whatever fails below: left off, no later change of the user would reach the
    // controller until the program restarts.
    const auto sendAgain = qScopeGuard([logic] {
        if (logic) {
            logic->SetSendUIStateChange(true);
        }
    });
    auto finish = [&] {
        SetViewsReviewPosition(DataCount() - 1, false);
        DisplayTrackerDataInUIState(DataCount() - 1, true);
        FTrackerPositionChanged = true;
    };
    try {
        // The marked samples, the first one included, in position order. Only the tracker follows
        // them: the views are moved once, at the end (a review position per marking made every
        // view sync and redraw its labels, for a place nobody sees).
        qint64 total = 0;
        for (int p = NextMarking(0); p >= 0; p = NextMarking(p + 1)) {
            ++total;
        }
        qint64 done = 0;
        for (int p = NextMarking(0); p >= 0; p = NextMarking(p + 1)) {
            SetTrackerPosition(p);
            DisplayTrackerDataInUIState(p, true);
            DeliverImmediate(KMarkingsAdd);
            if (++done % KReplayProgressStep == 0 && FOnReplayProgress && !FOnReplayProgress(done, total)) {
                break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TDataRecorder::OnMarkingsAdd(const TMessageParams&) {
    if (Recording()) {
        FMarkingsToAdd.fetch_add(1);
    }
}

void TDataRecorder::OnMarkingsClear(const TMessageParams&) {
    if (Recording()) {
        FMarkingsRemoveAll.store(true);
    } else {
        DoMarkingsRemove();
    }
}

void TDataRecorder::ApplyPendingMarkings(TRecDataArray& Sample) {
    if (FMarkingsRemoveAll.load()) {
        DoMarkingsRemoveLocked();
        FRefreshPending.store(true);  // the views hear it on the main thread
    }
    if (FMarkingsToAdd.load() > 0) {
        Sample.SetMarkingHere(true);
        FMarkingsToAdd.fetch_sub(1);
    }
}

void TDataRecorder::DoMarkingsRemoveLocked() {
    FMarkingsToAdd.store(0);
    FMarkingsRemoveAll.store(false);
    try {
        for (int s = 0; s < FBuffer->SetsCount(); ++s) {
            const TRecorderSet* set = FBuffer->GetRecorderSet(s);
            for (int b = 0; b < set->BlocksCount(); ++b) {
                const TRecorderBlock* block = set->GetBlock(b);
                for (int i = 0; i < block->DataCount(); ++i) {
                    block->Sample(i).SetMarkingHere(false);
                }
            }
        }
    } catch (...) {
        throw EProgrammingError(QStringLiteral("DoMarkingsRemove error"));
    }
}

void TDataRecorder::DoMarkingsRemove() {
    {
        std::lock_guard lock(FBufferLock);
        DoMarkingsRemoveLocked();
    }
    RefreshRequired();
}

// ------------------------------------------------------------------------------------------------
// The recorder file

namespace {

const QByteArray KRecData = QByteArrayLiteral("RECDATA");
const QByteArray KRecBlock = QByteArrayLiteral("RECBLOCK");
const QByteArray KDateTimeHeader = QByteArrayLiteral("Date/Time|");
const QString KCrLf = QStringLiteral("\r\n");
// Sample lines kept in memory before they are appended to the file.
constexpr int KFlushLines = 10000;

// The reason of a rejected file; the caught message is what the user sees.
class ERecorderFile : public Exception {
public:
    using Exception::Exception;
};

// Numbers as FormatFloat lays them out ("0.####" with TrimZeros, "0.000" without): the value taken
// to 15 significant digits, rounded half away from zero at Decimals decimals. The writer formats
// tens of millions of values, so the common case (below 1e5, not within 1e-5 of a tie) is done in
// integers, where taking the value to 15 digits first cannot change the result.
void AppendFixedDigits(std::string& Out, double Value, int Decimals, bool TrimZeros,
                       const std::string& Separator) {
    char digits[40];
    int count = 0;
    int exp = 0;  // the value is 0.d1d2d3... x 10^exp
    if (Value != 0.0) {
        char buf[40];
        const auto res =
            std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 14);
        const char* e = std::find(buf, res.ptr, 'e');
        digits[count++] = buf[0];
        for (const char* p = buf + 2; p < e; ++p) {
            digits[count++] = *p;
        }
        int e10 = 0;
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, e10);
        exp = e10 + 1;
        while (count > 0 && digits[count - 1] == '0') {
            --count;
        }
    }
    const int keep = exp + Decimals;  // leading digits kept
    if (keep < count) {
        if (keep < 0) {
            count = 0;
        } else {
            const bool up = digits[keep] >= '5';
            count = keep;
            if (up) {
                int i = count - 1;
                while (i >= 0 && digits[i] == '9') {
                    digits[i--] = '0';
                }
                if (i >= 0) {
                    ++digits[i];
                } else {
                    std::memmove(digits + 1, digits, static_cast<std::size_t>(count));
                    digits[0] = '1';
                    ++count;
                    ++exp;
                }
            }
            while (count > 0 && digits[count - 1] == '0') {
                --count;
            }
        }
    }
    auto digitAt = [&](int i) { return i >= 0 && i < count ? digits[i] : '0'; };
    if (count > 0 && Value < 0) {
        Out += '-';
    }
    if (count == 0 || exp <= 0) {
        Out += '0';
    } else {
        for (int i = 0; i < exp; ++i) {
            Out += digitAt(i);
        }
    }
    int decimals = Decimals;
    if (TrimZeros) {
        decimals = count > 0 ? std::clamp(count - exp, 0, Decimals) : 0;
    }
    if (decimals > 0) {
        Out += Separator;
        for (int i = 0; i < decimals; ++i) {
            Out += digitAt(exp + i);
        }
    }
}

void AppendFixed(std::string& Out, double Value, int Decimals, bool TrimZeros, const std::string& Separator) {
    if (!std::isfinite(Value)) {
        Out += FormatFloat(QStringLiteral("0"), Value, TFormatSettings::Invariant()).toStdString();
        return;
    }
    const double magnitude = std::fabs(Value);
    if (magnitude >= 1e5 || (Decimals != 3 && Decimals != 4)) {
        AppendFixedDigits(Out, Value, Decimals, TrimZeros, Separator);
        return;
    }
    const std::uint64_t unit = Decimals == 4 ? 10000 : 1000;
    const double scaled = magnitude * static_cast<double>(unit);
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= 1e-5) {
        AppendFixedDigits(Out, Value, Decimals, TrimZeros, Separator);  // near a tie: the exact way
        return;
    }
    const std::uint64_t n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    if (n > 0 && Value < 0) {
        Out += '-';
    }
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n / unit);
    Out.append(buf, res.ptr);
    std::uint64_t frac = n % unit;
    int decimals = Decimals;
    if (TrimZeros) {
        while (decimals > 0 && frac % 10 == 0) {
            frac /= 10;
            --decimals;
        }
    }
    if (decimals > 0) {
        Out += Separator;
        char f[8];
        for (int i = decimals - 1; i >= 0; --i) {
            f[i] = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        Out.append(f, static_cast<std::size_t>(decimals));
    }
}

void AppendDigits(std::string& Out, int Value, int Width) {
    char buf[12];
    for (int i = Width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + Value % 10);
        Value /= 10;
    }
    Out.append(buf, static_cast<std::size_t>(Width));
}

// "yyyy-mm-dd hh:mm:ss.zzz"; the date part is kept while the day stays the same.
class TTimeStampWriter {
public:
    void Append(std::string& Out, TDateTime When) {
        std::int64_t total = 0;
        if (std::isfinite(When) && std::fabs(When) <= 3.0e6) {
            total = Round(When * double(MSecsPerDay));
        }
        const std::int64_t days = total / MSecsPerDay;
        if (days != FDays || FDate.empty() || When < 0) {
            std::uint16_t year = 0, month = 0, day = 0;
            DecodeDate(When, year, month, day);
            FDate.clear();
            AppendDigits(FDate, year, 4);
            FDate += '-';
            AppendDigits(FDate, month, 2);
            FDate += '-';
            AppendDigits(FDate, day, 2);
            FDays = days;
        }
        const std::int64_t msec = std::abs(total) % MSecsPerDay;
        Out += FDate;
        Out += ' ';
        AppendDigits(Out, static_cast<int>(msec / 3600000), 2);
        Out += ':';
        AppendDigits(Out, static_cast<int>(msec / 60000 % 60), 2);
        Out += ':';
        AppendDigits(Out, static_cast<int>(msec / 1000 % 60), 2);
        Out += '.';
        AppendDigits(Out, static_cast<int>(msec % 1000), 3);
    }

private:
    std::int64_t FDays = 0;
    std::string FDate;
};

bool IsAscii(const QString& Text) {
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Delphi's StringToFloat with the file's separator on the field that starts at Begin and ends at
// the next ";" (or LineEnd): empty or invalid text gives 0. The fast path takes plain decimals of up
// to 15 digits, which division by an exact power of ten converts correctly rounded; anything else
// goes through the shared parser. The end of the field.
const char* ParseField(const char* Begin, const char* LineEnd, char Separator, QChar SeparatorChar,
                       double& Value) {
    const char* p = Begin;
    bool negative = false;
    if (p < LineEnd && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int digitCount = 0;
    int fraction = -1;  // digits after the separator; -1 before it
    for (; p < LineEnd; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digitCount;
            fraction += fraction >= 0 ? 1 : 0;
        } else if (c == Separator && fraction < 0 && Separator != 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    if ((p == LineEnd || *p == ';') && digitCount > 0 && digitCount <= 15) {
        static constexpr double KPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double value = static_cast<double>(mantissa) / KPowers[std::max(fraction, 0)];
        Value = negative ? -value : value;
        return p;
    }
    const char* end = std::find(p, LineEnd, ';');
    Value = 0;
    if (Begin != end) {
        const QString text = QString::fromUtf8(Begin, static_cast<qsizetype>(end - Begin));
        if (!TCommon::TryStringToFloatEx(text, SeparatorChar, Value)) {
            Value = 0;
        }
    }
    return end;
}

int TwoDigits(const char* p) {
    return (p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9') ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
}

// "yyyy-mm-dd hh:mm:ss.zzz" directly (the date kept while it repeats); anything else as the
// standard settings read it.
class TTimeStampReader {
public:
    bool Parse(const char* Begin, const char* End, TDateTime& When) {
        if (End - Begin == 23 && Begin[4] == '-' && Begin[7] == '-' && Begin[10] == ' ' && Begin[13] == ':' &&
            Begin[16] == ':' && Begin[19] == '.') {
            const int h = TwoDigits(Begin + 11), mi = TwoDigits(Begin + 14), s = TwoDigits(Begin + 17),
                      ms1 = TwoDigits(Begin + 20);
            const char ms2 = Begin[22];
            TDateTime time = 0;
            if (h >= 0 && mi >= 0 && s >= 0 && ms1 >= 0 && ms2 >= '0' && ms2 <= '9' && Date(Begin) &&
                TryEncodeTime(h, mi, s, ms1 * 10 + (ms2 - '0'), time)) {
                When = FDate < 0 ? FDate - time : FDate + time;
                return true;
            }
        }
        TFormatSettings settings = TCommon::GetStandardFormatSettings();
        settings.DecimalSeparator = QLatin1Char('.');
        return TryStrToDateTime(QString::fromUtf8(Begin, static_cast<qsizetype>(End - Begin)), When,
                                settings);
    }

private:
    bool Date(const char* Text) {
        if (FValid && std::memcmp(Text, FText, 10) == 0) {
            return true;
        }
        const int yh = TwoDigits(Text), yl = TwoDigits(Text + 2), mo = TwoDigits(Text + 5),
                  d = TwoDigits(Text + 8);
        FValid = yh >= 0 && yl >= 0 && mo >= 0 && d >= 0 && TryEncodeDate(yh * 100 + yl, mo, d, FDate);
        std::memcpy(FText, Text, 10);
        return FValid;
    }
    char FText[10] = {};
    bool FValid = false;
    TDateTime FDate = 0;
};

// The lines of the file's text, without their line breaks (CR LF, LF or CR). A line longer than
// MaxLine stops the reading (Stop() tells why), so no more than about MaxLine + Piece bytes are
// ever held; so does a false answer of Progress, asked after each piece with the bytes read.
class TLineReader {
public:
    enum TStop { stNone, stTooLong, stCancelled };

    // The lines of Initial followed by the rest of Device, read in pieces (Device may be null).
    // With a Decoder each piece of Device is decoded by it and taken as UTF-8 (Initial is UTF-8
    // already): a UTF-16 or UTF-32 file is read piece by piece like any other.
    TLineReader(QIODevice* Device, QByteArray Initial, qsizetype Piece, qsizetype MaxLine,
                std::function<bool(qint64 Read)> Progress, QStringDecoder* Decoder = nullptr)
        : FDevice(Device),
          FDecoder(Decoder),
          FBuffer(std::move(Initial)),
          FPiece(Piece),
          FMaxLine(MaxLine),
          FProgress(std::move(Progress)) {}

    // Begin and End stay valid until the next call. False at the end of the text or on a stop.
    bool Next(const char*& Begin, const char*& End) {
        if (FStop != stNone) {
            return false;
        }
        for (;;) {
            const char* base = FBuffer.constData();
            const char* p = base + FPos;
            const char* e = base + FBuffer.size();
            // memchr is vectorised: the line feed first (remembered, so lines broken by CR alone do
            // not search the same stretch again), then a carriage return before it.
            if (FLf < FPos) {
                const void* lf = p < e ? std::memchr(p, '\n', static_cast<std::size_t>(e - p)) : nullptr;
                FLf = lf ? static_cast<const char*>(lf) - base : FBuffer.size();
            }
            const char* limit = base + FLf;
            const char* cr =
                p < limit
                    ? static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(limit - p)))
                    : nullptr;
            const char* q = cr ? cr : limit;
            // A line is whole when its break is in the buffer (for a CR, with the byte after it).
            if ((q < e - 1) || (q < e && *q == '\n') || FEof) {
                if (p >= e) {
                    return false;
                }
                if (q - p > FMaxLine) {
                    return Halt(stTooLong, p, e);
                }
                Begin = p;
                End = q;
                FCut = q == e;
                ++FLine;
                if (q < e && *q == '\r') {
                    ++q;
                    if (q < e && *q == '\n') {
                        ++q;
                    }
                } else if (q < e) {
                    ++q;
                }
                FPos = q - base;
                return true;
            }
            if (e - p > FMaxLine) {
                return Halt(stTooLong, p, e);
            }
            Refill();
            if (FProgress && FDevice && !FProgress(FDevice->pos())) {
                return Halt(stCancelled, nullptr, nullptr);
            }
        }
    }

    TStop Stop() const { return FStop; }
    // The start of the line that stopped the reading (at most a few dozen bytes of it).
    const QByteArray& StopLine() const { return FStopLine; }
    // The number of the line Next gave last (the first is 1), or of the line that stopped.
    int Line() const { return FLine; }
    // The line Next gave last ends the text without a line break: a file cut in its middle.
    bool Cut() const { return FCut; }

private:
    bool Halt(TStop Why, const char* Begin, const char* End) {
        FStop = Why;
        FStopLine = QByteArray(Begin, std::min<qsizetype>(End - Begin, 64));
        ++FLine;
        return false;
    }

    void Refill() {
        if (!FDevice) {
            FEof = true;
            return;
        }
        const qsizetype rest = FBuffer.size() - FPos;
        if (FPos > 0) {
            std::memmove(FBuffer.data(), FBuffer.constData() + FPos, static_cast<std::size_t>(rest));
        }
        FPos = 0;
        FLf = -1;
        const qsizetype piece = std::max<qsizetype>(FPiece, rest);
        if (FDecoder) {
            const QByteArray raw = FDevice->read(piece);
            FBuffer.resize(rest);
            FBuffer += QString(FDecoder->decode(raw)).toUtf8();
            FEof = raw.isEmpty();
            return;
        }
        FBuffer.resize(rest + piece);
        const qint64 got = FDevice->read(FBuffer.data() + rest, piece);
        FBuffer.resize(rest + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        FEof = got <= 0;
    }

    QIODevice* FDevice;
    QStringDecoder* FDecoder;
    QByteArray FBuffer;
    qsizetype FPiece;
    qsizetype FPos = 0;
    qsizetype FLf = -1;  // offset of the next line feed, FBuffer.size() for none; -1 unknown
    bool FEof = false;
    qsizetype FMaxLine;
    std::function<bool(qint64 Read)> FProgress;
    TStop FStop = stNone;
    QByteArray FStopLine;
    int FLine = 0;
    bool FCut = false;
};

bool StartsWith(const char* Begin, const char* End, const QByteArray& Prefix) {
    return End - Begin >= Prefix.size() &&
           std::memcmp(Begin, Prefix.constData(), static_cast<std::size_t>(Prefix.size())) == 0;
}

bool Equals(const char* Begin, const char* End, const QByteArray& Text) {
    return End - Begin == Text.size() && StartsWith(Begin, End, Text);
}

QString FileFailure(const QString& Reason, const QString& Suffix = QString()) {
    return Translate("Invalid recorder file") + QStringLiteral(": ") + KCrLf + KCrLf + QStringLiteral(" * ") +
           Reason + Suffix;
}

QString FileFailure(const char* Reason, const QString& Suffix = QString()) {
    return FileFailure(Translate(Reason), Suffix);
}

// A piece of a file's text for a message: at most the first 40 bytes, and "?" for every byte
// that is no printable ASCII character, so a line of binary junk cannot flood the message box.
QString Quote(const char* Begin, const char* End) {
    constexpr qsizetype KQuoted = 40;
    QString text;
    for (const char* p = Begin; p < End && p - Begin < KQuoted; ++p) {
        text += *p >= 0x20 && *p < 0x7F ? QLatin1Char(*p) : QLatin1Char('?');
    }
    if (End - Begin > KQuoted) {
        text += QStringLiteral("...");
    }
    return text;
}

// The longest line a recorder file holds: a set header with a field for every recorder variable
// (name, unit, two "%.04f" numbers and a channel: far below KWidestField characters; a sample's
// value takes fewer), twice over for the names of another program version, and the time fields.
constexpr qsizetype KWidestField = 256;
qsizetype MaxLineLength(int CatalogueCount) {
    return (2 * static_cast<qsizetype>(std::max(CatalogueCount, 1)) + 2) * KWidestField;
}

}  // namespace

void TDataRecorder::SaveBuffer(const QString& Path, const TOrderArray& Order) {
    const TRecDataArray first = FindSample(0);
    if (!first) {
        return;
    }
    const TDateTime t0 = first.When();
    const QChar separator = ProcessFormatSettings().DecimalSeparator;
    TFormatSettings headerSettings = TCommon::GetStandardFormatSettings();
    headerSettings.DecimalSeparator = separator;

    // Headers first: their text decides the file's encoding (ASCII as it is, else UTF-8 with a mark).
    QStringList headers;
    bool ascii = separator.unicode() < 0x80;
    const TVariableRecList* previous = nullptr;
    for (int s = 0; s < FBuffer->SetsCount(); ++s) {
        const TVariableRecList* list = FBuffer->GetRecorderSet(s)->RecList();
        if (list == previous) {
            headers << headers.last();  // sets loaded from a file share their list
            continue;
        }
        previous = list;
        QString header = QStringLiteral("Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime");
        for (int i = 0; i < list->Count(); ++i) {
            const TVariableRec* rec = list->Items(i);
            const QString name = rec->Source ? rec->Source->Name() : QString();
            const QString unit = rec->Source ? rec->Source->VarUnit() : QString();
            const auto channel = std::find(Order.begin(), Order.end(), name);
            header +=
                QLatin1Char(';') + name + QLatin1Char('|') + unit + QLatin1Char('|') +
                FormatFloat(QStringLiteral("0.0000"), rec->RangeMin, headerSettings) + QLatin1Char('|') +
                FormatFloat(QStringLiteral("0.0000"), rec->RangeMax, headerSettings) + QLatin1Char('|') +
                (channel != Order.end() && !name.isEmpty()
                     ? QString::number(std::distance(Order.begin(), channel) + 1)
                     : QStringLiteral("*"));
        }
        ascii = ascii && IsAscii(header);
        headers << header;
    }
    auto encode = [ascii](const QString& Text) {
        const QByteArray bytes = ascii ? Text.toLatin1() : Text.toUtf8();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    const std::string sep = encode(QString(separator));

    // Through the one atomic writer: a file that cannot be replaced (read-only, in a read-only
    // folder) is refused at once and left as it was. Nothing on Linux frees such a file a moment
    // later, so there is no second try.
    const auto produce = [&](const TFileWriter& Write) {
        std::string text;
        text.reserve(std::size_t(4) << 20);
        // After a failed write nothing more is formatted: the save fails with its reason.
        auto flush = [&] {
            const bool written = Write(text.data(), static_cast<qsizetype>(text.size()));
            text.clear();
            return written;
        };
        if (!ascii) {
            text += "\xEF\xBB\xBF";
        }
        text += "RECDATA\r\nDecimalSeparator;\"" + sep + "\"\r\n";
        TTimeStampWriter stamps;
        int lines = 0;
        for (int s = 0; s < FBuffer->SetsCount(); ++s) {
            const TRecorderSet* set = FBuffer->GetRecorderSet(s);
            text += encode(headers[s]) + "\r\n";
            for (int b = 0; b < set->BlocksCount(); ++b) {
                const TRecorderBlock* block = set->GetBlock(b);
                text += "RECBLOCK\r\n";
                const int count = block->DataCount();
                for (int i = 0; i < count; ++i) {
                    const TRecDataArray sample = block->Sample(i);
                    stamps.Append(text, sample.When());
                    text += ';';
                    AppendFixed(text, (sample.When() - t0) * 86400.0, 3, false, sep);
                    for (int v = 0; v < sample.Count(); ++v) {
                        text += ';';
                        AppendFixed(text, sample.Value(v), 4, true, sep);
                    }
                    if (sample.MarkingHere()) {
                        text += ";M";
                    }
                    text += "\r\n";
                    if (++lines > KFlushLines) {
                        if (!flush()) {
                            return;
                        }
                        lines = 0;
                    }
                }
            }
        }
        flush();
    };
    QString error;
    if (!WriteFileAtomically(Path, produce, error)) {
        throw Exception(error);
    }
}

bool TDataRecorder::ReadBuffer(const QString& Path, TOrderArray& Order, bool OrderOnly) {
    FLastReadError.clear();
    bool ok = false;
    // Each step runs guarded: a failure is shown as a warning, never left to the event loop, and
    // the steps after it still run (the replay switches sending UI changes on again itself).
    const auto guarded = [&](const std::function<void()>& Step) {
        try {
            Step();
            return true;
        } catch (const std::exception& e) {
            const auto* own = dynamic_cast<const Exception*>(&e);
            // The recorder's own messages are texts of the catalogue.
            FLastReadError = own ? Translate(own->Message()) : QString::fromUtf8(e.what());
            qCWarning(lcRecorder) << "recorder file" << Path << "not loaded:" << FLastReadError;
            Warning(Translate("Invalid recorder file") + QStringLiteral(": ") + KCrLf + Path + KCrLf + KCrLf +
                    FLastReadError);
            return false;
        }
    };
    guarded([&] { ok = ReadBufferUnguarded(Path, Order, OrderOnly); });
    const bool refreshed = guarded([&] { RefreshAllViews(true, true, true); });
    const bool indexed = guarded([&] { BuildIndex(); });
    // A file refused before anything of it was taken left the buffer as it was: nothing to replay.
    const bool replayed = OrderOnly || !FReadTookFile || guarded([&] { RestoreMarkingsInUI(); });
    return ok && refreshed && indexed && replayed;
}

bool TDataRecorder::ReadBufferUnguarded(const QString& Path, TOrderArray& Order, bool OrderOnly) {
    FEmptyReadReason.clear();
    FReadTookFile = false;
    // A file larger than the buffer may grow to cannot be loaded whole anyway.
    QFile file;
    QString error;
    if (!OpenRegularFile(file, Path, FBuffer->MemoryLimit(), error)) {
        throw Exception(error);
    }
    // Read in pieces (a megabyte by default), also a file in UTF-16 or UTF-32: each of its pieces
    // is decoded as it comes (the decoder keeps a character cut by a piece's end for the next).
    QByteArray initial = file.read(std::max<qsizetype>(FReadPieceSize, 4));
    std::optional<QStringDecoder> wide;
    bool utf8 = false;
    // The byte-order mark of UTF-8, UTF-16 or UTF-32, in either byte order.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(initial)) {
        utf8 = true;
        if (*marked == QStringConverter::Utf8) {
            initial.remove(0, 3);
        } else {
            wide.emplace(*marked);
            initial = QString(wide->decode(initial)).toUtf8();
        }
    }
    auto decode = [utf8](const char* Begin, const char* End) {
        const QByteArray bytes(Begin, static_cast<qsizetype>(End - Begin));
        return utf8 ? QString::fromUtf8(bytes) : DecodeText8(bytes);
    };

    const qint64 total = file.size();
    const qsizetype maxLine = MaxLineLength(FAllVariables->Count());
    TLineReader lines(
        &file, std::move(initial), FReadPieceSize, maxLine,
        [this, total](qint64 Read) { return !FOnReadProgress || FOnReadProgress(Read, total); },
        wide ? &*wide : nullptr);
    const char* begin = nullptr;
    const char* end = nullptr;
    // What was kept, for the messages of a reading that stops early (an order-only reading keeps
    // no samples: the buffer is not its; nor does one that took nothing yet).
    const auto kept = [this, OrderOnly] {
        if (OrderOnly) {
            return QString();
        }
        const int count = FReadTookFile ? DataCount() : 0;
        const TRecDataArray first = FindSample(0);
        const TRecDataArray last = FindSample(count - 1);
        const double seconds = first && last ? (last.When() - first.When()) * (MSecsPerDay / 1000.0) : 0.0;
        return Format(Translate("Read: %d samples, %s s of recording."),
                      {count, QString::number(seconds, 'f', 3)});
    };
    // The next line after the file's header. A line cut by the file's end is never read.
    const auto next = [&] {
        if (lines.Next(begin, end)) {
            if (lines.Cut()) {
                throw ERecorderFile(FileFailure(
                    (Format(Translate("The file ends early, in the middle of line %d."), {lines.Line()}) +
                     QLatin1Char(' ') + kept())
                        .trimmed()));
            }
            return true;
        }
        if (lines.Stop() == TLineReader::stTooLong) {
            const QByteArray& piece = lines.StopLine();
            throw ERecorderFile(FileFailure(
                Format(Translate("Line %d is longer than any line of a recorder file (%d bytes): %s"),
                       {lines.Line(), static_cast<int>(maxLine),
                        Quote(piece.constData(), piece.constData() + piece.size())})));
        }
        if (lines.Stop() == TLineReader::stCancelled) {
            throw ERecorderFile(
                FileFailure((Translate("Loading was cancelled.") + QLatin1Char(' ') + kept()).trimmed()));
        }
        return false;
    };
    if (!lines.Next(begin, end) || !Equals(begin, end, KRecData)) {
        throw ERecorderFile(FileFailure("[A1] - Unrecognized file header"));
    }
    QChar separatorChar;
    {
        const QString line = lines.Next(begin, end) ? decode(begin, end) : QString();
        const int c = static_cast<int>(line.indexOf(QLatin1Char(';'))) + 1;
        if (c == 0 || line.left(c) != QLatin1String("DecimalSeparator;") || line.size() != c + 3 ||
            line[c] != QLatin1Char('"') || line[c + 2] != QLatin1Char('"')) {
            throw ERecorderFile(
                FileFailure("[A2] - Invalid element in file header", QStringLiteral(" (DecimalSeparator)")));
        }
        separatorChar = line[c + 1];
    }
    // The file's separator goes to the parser; the program's own settings stay as they are.
    const char separator = separatorChar.unicode() < 0x80 ? static_cast<char>(separatorChar.unicode()) : 0;

    std::unique_lock lock(FBufferLock);
    // What the buffer held goes once the first set header was read whole (or the file ends without
    // a failure): a file refused before that leaves it as it was. A failed load then keeps what
    // was read.
    const auto take = [&] {
        if (FReadTookFile) {
            return;
        }
        FReadTookFile = true;
        if (!OrderOnly) {
            lock.unlock();  // the clear tells the views
            ClearBuffer(false);
            lock.lock();
        }
    };
    // Unrecognised names: the first ten are listed, the others only counted.
    constexpr int KListedNames = 10;
    QStringList unrecognised;
    qint64 unrecognisedCount = 0;
    // The catalogue and the default list by name, made at the first header: a file may hold any
    // number of headers of any number of fields, and each field costs one look-up.
    QHash<QString, int> catalogue;
    QHash<QString, int> defaultIndex;
    // The list of every set read: the default list, made once and shared. (Its descriptors are
    // copies of the catalogue's, so a catalogue variable that is visible is visible in it already.)
    std::shared_ptr<TVariableRecList> defaults;
    bool headerRead = false;
    bool currentAssigned = false;
    qint64 blocks = 0;
    // The set of the last header and the block of the last "RECBLOCK" are made with their first
    // sample: headers and blocks that hold no sample cost nothing, however many a file repeats.
    TRecorderSet* set = nullptr;
    std::vector<int> columns;  // the set's index of each column, -1 for none
    TTimeStampReader stamps;
    bool hasSeconds = false;
    bool pending = next();
    while (pending) {
        if (StartsWith(begin, end, KDateTimeHeader)) {
            if (!headerRead) {
                headerRead = true;
                catalogue.reserve(FAllVariables->Count());
                for (int i = FAllVariables->Count() - 1; i >= 0; --i) {
                    if (const TVariable* source = FAllVariables->Items(i)->Source) {
                        catalogue.insert(source->Name(), i);  // from the end: the first one stays
                    }
                }
                if (!OrderOnly) {
                    defaults = std::make_shared<TVariableRecList>();
                    GetDefaultRecList(defaults.get());
                    for (int i = defaults->Count() - 1; i >= 0; --i) {
                        if (const TVariable* source = defaults->Items(i)->Source) {
                            defaultIndex.insert(source->Name(), i);
                        }
                    }
                }
            }
            if (OrderOnly) {
                if (!FBuffer->LastSet()) {
                    FBuffer->AddSet(true);
                }
            } else {
                set = nullptr;
            }
            const QString line = decode(begin, end);
            QStringView rest(line);
            rest = rest.sliced(rest.indexOf(u';') + 1);
            if (rest.contains(u"RecordingTime")) {
                hasSeconds = true;
            }
            if (hasSeconds) {
                const qsizetype semicolon = rest.indexOf(u';');
                rest = semicolon < 0 ? QStringView() : rest.sliced(semicolon + 1);
            }
            columns.clear();
            while (!rest.isEmpty()) {
                const qsizetype semicolon = rest.indexOf(u';');
                const QStringView field = semicolon < 0 ? rest : rest.first(semicolon);
                rest = semicolon < 0 ? QStringView() : rest.sliced(semicolon + 1);
                const QList<QStringView> parts = field.split(u'|');
                const QString name = parts.first().toString();
                if (name.isEmpty()) {
                    throw ERecorderFile(
                        FileFailure("[B4] - Missing variable name in header of variables block"));
                }
                if (!catalogue.contains(name)) {
                    // Listed in a message: a name of any length shows its start only.
                    constexpr qsizetype KListed = 64;
                    if (++unrecognisedCount <= KListedNames) {
                        unrecognised << (name.size() > KListed ? name.left(KListed) + QStringLiteral("...")
                                                               : name);
                    }
                    columns.push_back(-1);
                    continue;
                }
                columns.push_back(OrderOnly ? -1 : defaultIndex.value(name, -1));
                if (parts.size() >= 5 && parts[4] != u"*") {
                    const int k = TCommon::StringToInt(parts[4].toString());
                    if (k >= 1 && k <= 16) {
                        Order[static_cast<std::size_t>(k - 1)] = name;
                    }
                }
            }
            take();
            // Every set read has the default list: CurrentVariables becomes it after the first
            // header, once (a copy per header would cost the whole list each time).
            if (!OrderOnly && !currentAssigned) {
                CurrentVariables()->Assign(defaults.get());
                currentAssigned = true;
            }
            pending = next();
            continue;
        }
        if (!Equals(begin, end, KRecBlock)) {
            pending = next();  // outside a block: skipped
            continue;
        }
        if (OrderOnly) {
            break;
        }
        if (!headerRead) {
            throw ERecorderFile(FileFailure("[B3] - Missing header of variables block"));
        }
        ++blocks;
        // Each sample is parsed in place into the block and published once whole: no half-read
        // sample is ever kept, and what was read before a failure is.
        TRecorderBlock* block = nullptr;
        int width = 0;
        const auto position = qScopeGuard([&] {
            if (block) {
                FPosition.store(block->StartIndex() + block->DataCount());
            }
        });
        while ((pending = next())) {
            if (begin == end || StartsWith(begin, end, KDateTimeHeader) || Equals(begin, end, KRecBlock)) {
                break;
            }
            const char* p = begin;
            auto field = [&](const char*& FieldEnd) {
                FieldEnd = std::find(p, end, ';');
                return p;
            };
            const char* fieldEnd = nullptr;
            const char* fieldBegin = field(fieldEnd);
            TDateTime when = 0;
            // Checked before the sample is taken: a failed load keeps no half-read sample.
            if (!stamps.Parse(fieldBegin, fieldEnd, when)) {
                throw EConvertError(
                    Translate("'%1' is not a valid date and time").arg(Quote(fieldBegin, fieldEnd)));
            }
            if (!block) {
                if (!set) {
                    set = FBuffer->AddSet(defaults);
                }
                block = set->AddBlock(FPosition.load(), true);
                width = block->Width();
            }
            TRecDataArray sample = block->PrepareAppend();
            double* values = sample.Values();
            std::fill_n(values, width, 0.0);
            bool marking = false;
            p = fieldEnd < end ? fieldEnd + 1 : end;
            bool more = fieldEnd < end;
            if (hasSeconds && more) {
                field(fieldEnd);
                more = fieldEnd < end;
                p = more ? fieldEnd + 1 : end;
            }
            for (const int index : columns) {
                if (!more) {
                    break;  // missing fields read as 0
                }
                if (p < end && *p == 'M' && std::find(p, end, ';') == end) {
                    // A marking after too few values is the marking, not a value.
                    marking = true;
                    p = end;
                    more = false;
                    break;
                }
                double value = 0;
                fieldEnd =
                    index >= 0 ? ParseField(p, end, separator, separatorChar, value) : std::find(p, end, ';');
                if (index >= 0 && index < width) {
                    values[index] = value;
                }
                more = fieldEnd < end;
                p = more ? fieldEnd + 1 : end;
            }
            if (more && p < end && *p == 'M') {
                marking = true;
            }
            sample.SetWhen(when);
            sample.SetMarkingHere(marking);
            block->AppendPrepared();
        }
        if (block) {
            block->Finish();
        }
    }
    take();
    lock.unlock();
    if (!OrderOnly && DataCount() == 0) {
        FEmptyReadReason =
            !headerRead ? Translate("No sample was read: the file has no set header and no block of samples.")
            : blocks == 0
                ? Translate("No sample was read: the file has no block of samples.")
                : Format(Translate("No sample was read: none of the file's %d blocks holds a sample line."),
                         {blocks});
    }
    if (unrecognisedCount > 0) {
        QString text =
            Translate("Invalid recorder file") + QStringLiteral(".") + KCrLf + KCrLf + QStringLiteral(" * ");
        if (unrecognisedCount == 1) {
            text += Translate("[B5] - Unrecognized name of recorder variable:") + QLatin1Char(' ') +
                    unrecognised.first();
        } else {
            text += Translate("[B5] - Unrecognized names of recorder variables:");
            for (const QString& name : unrecognised) {
                text += KCrLf + name;
            }
            if (unrecognisedCount > KListedNames) {
                text += KCrLf + Format(QStringLiteral("(%d %s)"),
                                       {unrecognisedCount - KListedNames, Translate("more...")});
            }
        }
        FLastReadError = text;
        Warning(text);
    }
    return true;
}

// ------------------------------------------------------------------------------------------------
// TDataRecorder: search

namespace {

// -1, 0 or +1: A against B, equal within the tolerance; a tolerance of 0 means a relative 1E-12
// (at least 1E-12). A comparison with a NaN is never "equal" and comes out +1.
int CompareWithin(double A, double B, double Tolerance) {
    double epsilon = Tolerance;
    if (epsilon == 0) {
        epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
    }
    if (A > B ? (A - B) <= epsilon : (B - A) <= epsilon) {
        return 0;
    }
    return A < B ? -1 : 1;
}

double ValueAt(const TRecDataArray& Sample, int Index) {
    if (Index < 0 || Index >= Sample.Count()) {
        throw std::out_of_range("search condition: variable index outside the sample");
    }
    return Sample.Value(Index);
}

bool ConditionHolds(const TConditionData& Condition, const TRecDataArray& Prev, const TRecDataArray& Cur,
                    const TRecDataArray& Next) {
    const double v = ValueAt(Cur, Condition.VarIndex);
    // Both neighbours' comparisons equal to Expected; never without both neighbours.
    const auto trend = [&](int Expected) {
        return CompareWithin(ValueAt(Prev, Condition.VarIndex), v, Condition.Value) == Expected &&
               CompareWithin(v, ValueAt(Next, Condition.VarIndex), Condition.Value) == Expected;
    };
    const bool neighbours = Prev && Next;
    switch (Condition.Relation) {
        case RELATION_LESS_THAN:
            return !(v >= Condition.Value);
        case RELATION_EQUAL:
            return v == Condition.Value;
        case RELATION_GREATER_THAN:
            return !(v <= Condition.Value);
        case RELATION_DIFFERS:
            return !(v == Condition.Value);
        case RELATION_CONSTANT:
            return neighbours && trend(0);
        case RELATION_ASCENDING:
            return neighbours && trend(-1);
        case RELATION_DESCENDING:
            return neighbours && trend(1);
        case RELATION_NOT_CONSTANT:
            return neighbours && !trend(0);
        case RELATION_NOT_ASCENDING:
            return neighbours && !trend(-1);
        case RELATION_NOT_DESCENDING:
            return neighbours && !trend(1);
    }
    throw EProgrammingError(QStringLiteral("Unknown Relation type"));
}

}  // namespace

void TDataRecorder::PerformSearch(const TConditionDataArray& AConditions, bool CheckAll, bool JumpAfterSearch,
                                  TSearchResultHolder* AResultHolder) {
    TSearchResultHolder* holder = AResultHolder ? AResultHolder : FBuffer.get();
    const TRecorderBlock* block = nullptr;
    int blockEnd = 0;
    TRecDataArray prev;
    int runFirst = -1;
    int p = 0;
    for (;; ++p) {
        if (!block || p >= blockEnd) {
            // The block may have grown meanwhile; else the next one.
            if (!block || p >= block->StartIndex() + block->DataCount()) {
                block = FindBlock(p);
                if (!block) {
                    break;
                }
            }
            blockEnd = block->StartIndex() + block->DataCount();
        }
        const int index = p - block->StartIndex();
        const TRecDataArray cur = block->Sample(index);
        const TRecDataArray next = block->Sample(index + 1);
        bool match = CheckAll;
        for (std::size_t i = 1; i < AConditions.size(); ++i) {
            const bool holds = ConditionHolds(AConditions[i], prev, cur, next);
            match = CheckAll ? (holds && match) : (holds || match);
        }
        if (match) {
            if (runFirst < 0) {
                runFirst = p;
            }
        } else if (runFirst >= 0) {
            holder->AddSearch({runFirst, p - 1});
            runFirst = -1;
        }
        prev = cur;
    }
    if (runFirst >= 0) {
        holder->AddSearch({runFirst, p - 1});
    }
    if (JumpAfterSearch) {
        GoToSearchResult(0);
    }
}

void TDataRecorder::ClearSearchResults(bool bRefresh) {
    const bool hadResults = !FBuffer->SearchResults().empty();
    FBuffer->ClearSearch();
    if (::MessageQueue) {
        ::MessageQueue->Publish(this, KRecSearchClear);
    }
    if (bRefresh && hadResults) {
        RefreshAllViews(true, false, false);
    }
}

bool TDataRecorder::GoToSearchNextResult() {
    const bool result = FBuffer->SearchNext(FBuffer->SearchIterator(), false);
    AfterGoingToSearchResult(result, QStringLiteral("GoToSearchNextResult"));
    return result;
}

bool TDataRecorder::GoToSearchPreviousResult() {
    const bool result = FBuffer->SearchPrevious(FBuffer->SearchIterator(), false);
    AfterGoingToSearchResult(result, QStringLiteral("GoToSearchPreviousResult"));
    return result;
}

bool TDataRecorder::GoToSearchResult(int N) {
    const bool result = FBuffer->SearchResult(N, FBuffer->SearchIterator(), false);
    AfterGoingToSearchResult(result, QStringLiteral("GoToSearchResult"));
    return result;
}

void TDataRecorder::AfterGoingToSearchResult(bool Result, const QString& Sender) {
    if (!Result) {
        if (::Common) {
            ::Common->WarningBeep(Sender, false);
        }
        return;
    }
    SetViewsReviewPosition(FBuffer->SearchIterator().Found.First, true);
    if (::MessageQueue) {
        ::MessageQueue->Publish(this, KRecSearchPosChange);
    }
}
