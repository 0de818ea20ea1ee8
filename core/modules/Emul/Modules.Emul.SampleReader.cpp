#include "Modules.Emul.SampleReader.h"

TEmulSampleSource TEmulSampleSource::OfModule(const TModuleEmul& Module, int In1, int In2,
                                              TEmulOutputNumber Out) {
    TEmulSampleSource source;
    source.Input1 = &Module.AnalogInputBuffer(In1);
    source.Input2 = &Module.AnalogInputBuffer(In2);
    source.Output = &Module.AnalogOutputBuffer(static_cast<int>(Out));
    source.Active = &Module.AnalogActiveBuffer(static_cast<int>(Out));
    source.StartTime = [&Module] { return Module.EmulRecordingStartTime(); };
    return source;
}

void TEmulSampleReader::Reset() {
    FLastRecordedSampleI1 = 0;
    FLastRecordedSampleI2 = 0;
    FLastRecordedSampleO = 0;
    FLastRecordedSampleA = 0;
}

TEmulSampleBatch TEmulSampleReader::ReadNew() {
    TEmulSampleBatch batch;
    const std::size_t end1 = FSource.Input1->EndIndex();
    if (end1 == 0) {
        // Nothing recorded (or cleared and not yet refilled): the chart stays as it is.
        return batch;
    }
    const std::uint32_t start = FSource.StartTime ? FSource.StartTime() : 0;
    // A smaller end index means a clear; so does another start time, for a clear followed by more
    // samples than were read before it (while the chart's page was not shown).
    if (end1 < FLastRecordedSampleI1 || (FLastRecordedSampleI1 > 0 && start != FStartTime)) {
        batch.Restarted = true;
        Reset();
    }
    FStartTime = start;
    batch.StartTime = start;
    batch.Empty = false;
    batch.Input1 = FSource.Input1->ReadFrom(FLastRecordedSampleI1);
    if (FSource.Input2) {
        batch.Input2 = FSource.Input2->ReadFrom(FLastRecordedSampleI2);
    }
    batch.Output = FSource.Output->ReadFrom(FLastRecordedSampleO);
    if (FSource.Active) {
        // The flags are appended just before their output sample: read as many as there are
        // output samples, a missing one counts as inactive and is taken next time.
        std::size_t index = FLastRecordedSampleA;
        std::vector<bool> flags = FSource.Active->ReadFrom(index);
        flags.resize(batch.Output.size(), false);
        FLastRecordedSampleA += flags.size();
        batch.Active = std::move(flags);
    } else {
        batch.Active.assign(batch.Output.size(), false);
    }
    if (!batch.Input1.empty()) {
        batch.LastTime = batch.Input1.back().Time;
    } else {
        // Nothing new: the newest sample is the one read before.
        std::size_t last = FLastRecordedSampleI1 - 1;
        const auto tail = FSource.Input1->ReadFrom(last);
        batch.LastTime = tail.empty() ? batch.StartTime : tail.back().Time;
    }
    return batch;
}
