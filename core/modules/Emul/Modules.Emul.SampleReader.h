#pragma once
// TEmulSampleReader: reads what is new in one input/input/output set of the emulation module's
// sample buffers since the previous read, for a live chart. It keeps one index per buffer, counted
// from the buffers' last clear; an end index of the first input below the one already read, or a
// new recording start time, means the module cleared its buffers: the batch says so, and its owner
// starts afresh.
// The buffers are appended on the polling thread; each read goes through the buffer's own lock, so
// a read may see one buffer a sample ahead of another, which the next read makes good.
// One reader belongs to one owner on the main thread.

#include "Modules.Emul.Module.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TEmulSampleSource {
    const TAnalogSampleBuffer* Input1 = nullptr;
    const TAnalogSampleBuffer* Input2 = nullptr;
    const TAnalogSampleBuffer* Output = nullptr;
    const TAnalogActiveSampleBuffer* Active = nullptr;  // parallel to Output
    std::function<std::uint32_t()> StartTime;           // tick of the first sample since the clear

    // The buffers of the module's inputs In1 and In2 (1..5) and output Out.
    static TEmulSampleSource OfModule(const TModuleEmul& Module, int In1, int In2, TEmulOutputNumber Out);
};

struct TEmulSampleBatch {
    bool Restarted = false;  // the buffers were cleared since the previous read
    bool Empty = true;       // no sample of the first input at all: nothing else was read
    std::uint32_t StartTime = 0;
    std::uint32_t LastTime = 0;  // time of the first input's newest sample
    std::vector<TRealAnalogPoint> Input1, Input2, Output;
    std::vector<bool> Active;  // one per Output sample
};

class TEmulSampleReader {
public:
    explicit TEmulSampleReader(TEmulSampleSource Source) : FSource(std::move(Source)) {}
    TEmulSampleBatch ReadNew();
    void Reset();
    std::size_t LastRecordedSampleI1() const { return FLastRecordedSampleI1; }

private:
    TEmulSampleSource FSource;
    std::size_t FLastRecordedSampleI1 = 0;
    std::size_t FLastRecordedSampleI2 = 0;
    std::size_t FLastRecordedSampleO = 0;
    std::size_t FLastRecordedSampleA = 0;
    std::uint32_t FStartTime = 0;
};
