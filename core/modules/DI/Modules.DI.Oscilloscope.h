#pragma once
// The oscilloscope store of the direct-injection module: the recorded courses as measurements in
// engineering units, their placement on the chart, and the oscilloscope text file (".osc").
//
// One run of the controller's oscilloscope gives two channels of 512 one-byte samples; the DI
// module turns each into a measurement (CreateData) and moves the pair into the store
// (UpdateDataFromTemp). The store keeps the first pair of a normal run as a reference and replaces
// the second pair with each new run; long, pump-valve and analog runs replace everything.
//
// Threads: the polling thread builds measurements (CreateData, into the waiting list, which only it
// touches) and moves them in under the store's lock; the page holds the same lock
// (EnterAtomicSection) while it draws or clears. The file reader and writer run on the main thread
// while the polling thread is stopped. The four flags are atomics, written by one thread and read
// (or taken) by the other.

#include "Lib.Variables.h"
#include "Modules.Types.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

inline constexpr int KOscSampleCount = 512;

using TOscilloscopeDataNumber = int;  // 0..511
// One channel buffer of the DI state, one raw byte per sample.
using TOscilloscopeBuffer = std::array<TByteVariable*, KOscSampleCount>;
using TOscilloscopeValueBuffer = std::array<double, KOscSampleCount>;
using TDIoscTriggerNumber = int;  // 1..8
// Trigger offsets 1..8 of a long measurement; index 0 is unused.
using TDIOscTriggers = std::array<std::int32_t, 9>;

// One measurement of one channel.
class TOscilloscopeData {
public:
    TOscilloscopeData(const QString& ATitle, const TOscilloscopeValueBuffer& Buffer, double AMaxValue,
                      const QString& AUnit, const QString& ASymbol, std::uint8_t ATriggeredFrom,
                      const QString& AChannel1, const QString& AChannel2, double ATrigger,
                      std::uint16_t AStep, std::int32_t AnOffset, std::int32_t ATriggerTime,
                      std::int32_t AChannelTypeId, std::int32_t AMeasureId);

    // The value of one raw step: MaxValue / 255.
    double GetFactor() const { return FMaxValue / 255.0; }
    // The point the chart shows at position Idx: X on the chart's axis (for a long measurement the
    // time axis with the gaps between segments), Y the sample. False where this measurement shows
    // nothing. Through a link, positions 0..511 belong to the linked measurement and position 512
    // shows this one's sample 1.
    bool GetXYWithOffset(int Idx, int& X, double& Y) const;
    bool IsLongMeasure() const { return FTriggeredFrom == otcSignalDetect; }
    bool IsWatchPump() const { return FTriggeredFrom == otcLocalPumpValve; }
    bool IsWatchAnalog_1_4() const {
        return FTriggeredFrom >= otcLocalAnalog1 && FTriggeredFrom <= otcLocalAnalog4;
    }

    const QString& Title() const { return FTitle; }
    const TOscilloscopeValueBuffer& ValueBuffer() const { return FValueBuffer; }
    double MaxValue() const { return FMaxValue; }
    const QString& UnitSign() const { return FUnit; }
    const QString& UnitSymbol() const { return FSymbol; }
    std::uint8_t TriggeredFrom() const { return FTriggeredFrom; }
    const QString& Channel1() const { return FChannel1; }
    const QString& Channel2() const { return FChannel2; }
    double Trigger() const { return FTrigger; }
    std::uint16_t Step() const { return FStep; }
    std::int32_t Offset() const { return FOffset; }
    std::int32_t TriggerTime() const { return FTriggerTime; }
    std::int32_t SampleCount() const { return FSampleCount; }
    void SetSampleCount(std::int32_t Value) { FSampleCount = Value; }
    const TDIOscTriggers& TriggerOffsets() const { return FOffsets; }
    void SetTriggerOffsets(const TDIOscTriggers& Value) { FOffsets = Value; }
    std::int32_t ChannelTypeId() const { return FChannelTypeId; }
    std::int32_t MeasureId() const { return FMeasureId; }
    std::int32_t ChartOffset() const { return FChartOffset; }
    // A new value goes down the chain of linked measurements too.
    void SetChartOffset(std::int32_t Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    bool ForceHide() const { return FForceHide; }
    void SetForceHide(bool Value) { FForceHide = Value; }
    // Not owned; the store clears links to measurements it frees.
    TOscilloscopeData* LinkedData() const { return FLinkedData; }
    void SetLinkedData(TOscilloscopeData* Value) { FLinkedData = Value; }

private:
    QString FTitle;
    TOscilloscopeValueBuffer FValueBuffer;
    double FMaxValue;
    QString FUnit;
    QString FSymbol;
    std::uint8_t FTriggeredFrom;
    QString FChannel1;
    QString FChannel2;
    double FTrigger;
    std::uint16_t FStep;
    std::int32_t FOffset;
    std::int32_t FTriggerTime;
    std::int32_t FSampleCount = 128;
    TDIOscTriggers FOffsets{};
    std::int32_t FChannelTypeId;
    std::int32_t FMeasureId;
    std::int32_t FChartOffset = 0;
    bool FVisible = true;
    bool FForceHide = false;
    TOscilloscopeData* FLinkedData = nullptr;
};

using TOscilloscopeDataList = std::vector<std::unique_ptr<TOscilloscopeData>>;

class TOscilloscope : public QObject {
public:
    explicit TOscilloscope(QObject* AOwner = nullptr);
    ~TOscilloscope() override;

    // The store takes ownership.
    void AddData(std::unique_ptr<TOscilloscopeData> AData);
    // Empties the store and clears ForceClear.
    void ClearData();
    // Every display slot to chart offset 0, visible.
    void ClearDisplayData();
    int DataCount() const { return static_cast<int>(FData.size()); }
    const TOscilloscopeDataList& Data() const { return FData; }
    TOscilloscopeData* DataItem(int Index) const { return FData.at(static_cast<std::size_t>(Index)).get(); }

    // A measurement from a raw channel buffer (sample i = raw byte i x AMaxValue / 255), stamped
    // with MeasureId, waiting for the next UpdateDataFromTemp. Polling thread; reads the buffer
    // under the variables section.
    TOscilloscopeData* CreateData(const QString& ATitle, const TOscilloscopeBuffer& Data, double AMaxValue,
                                  const QString& AUnit, const QString& ASymbol, std::uint8_t ATriggeredFrom,
                                  const QString& AChannel1, const QString& AChannel2, double ATrigger,
                                  std::uint16_t AStep, std::int32_t AnOffset, std::int32_t ATriggerTime,
                                  std::int32_t AChannelTypeId);
    // Under the store's lock: removes OldClearCount measurements from OldClearStart (everything for
    // -1, -1 or with ForceClear; a range beyond the stored ones is cut to them), appends the waiting
    // ones and gives the measurements at positions 0..3 the display settings of those positions.
    void UpdateDataFromTemp(int OldClearStart, int OldClearCount);
    void SaveDisplayData();
    void RestoreDisplayData();
    bool IsLongMeasureMode() const;
    bool IsWatchPumpMode() const;
    bool IsWatchAnalog_1_4() const;

    void EnterAtomicSection() { FCriticalSection.lock(); }
    void LeaveAtomicSection() { FCriticalSection.unlock(); }

    // Replaces the measurements by those of an oscilloscope file. A rejected file (every check
    // comes before the first measurement is taken) leaves the store as it was and is reported
    // through OnWarning (else the program's warning box); the result tells whether the file was
    // taken. A damaged file (cut short, NUL characters, sample rows missing) is taken as far as it
    // was read, and the warning names the damage and what was read. The program's decimal
    // separator is never touched.
    bool ReadDataFromFile(const QString& FileName);
    // Writes every stored measurement, atomically. Raises Exception when the file cannot be
    // written; nothing is left on disk then.
    void WriteDataToFile(const QString& FileName) const;

    bool ReadData() const { return FReadData.load(); }
    void SetReadData(bool Value) { FReadData.store(Value); }
    bool TimeOut() const { return FTimeOut.load(); }
    // Get-and-clear for the page: a flag set by the polling thread between a read and a clear
    // would otherwise be lost.
    bool TakeReadData() { return FReadData.exchange(false); }
    bool TakeTimeOut() { return FTimeOut.exchange(false); }
    void SetTimeOut(bool Value) { FTimeOut.store(Value); }
    bool PendingReadData() const { return FPendingReadData.load(); }
    void SetPendingReadData(bool Value) { FPendingReadData.store(Value); }
    bool PendingTimeOut() const { return FPendingTimeOut.load(); }
    void SetPendingTimeOut(bool Value) { FPendingTimeOut.store(Value); }
    std::int32_t MeasureId() const { return FMeasureId.load(); }
    void SetMeasureId(std::int32_t Value) { FMeasureId.store(Value); }
    bool ForceClear() const { return FForceClear.load(); }
    void SetForceClear(bool Value) { FForceClear.store(Value); }
    int TempDataCount() const { return static_cast<int>(FTempData.size()); }

    // Replaces the warning box of a rejected file (tests, tools).
    std::function<void(const QString& Text)> FOnWarning;

private:
    struct TDisplaySlot {
        std::int32_t ChartOffset = 0;
        bool Visible = true;
    };

    // Empty for a whole file, else the warning that names its damage.
    QString ReadFile(const QString& FileName);
    // Frees the measurements in [First, First + Count) and the links that pointed at them.
    void RemoveData(std::size_t First, std::size_t Count);

    TOscilloscopeDataList FData;
    TOscilloscopeDataList FTempData;  // polling thread
    std::array<TDisplaySlot, 4> FDisplayData{};
    std::atomic<bool> FReadData{false};
    std::atomic<bool> FTimeOut{false};
    std::atomic<bool> FPendingReadData{false};
    std::atomic<bool> FPendingTimeOut{false};
    std::atomic<std::int32_t> FMeasureId{0};
    std::recursive_mutex FCriticalSection;
    std::atomic<bool> FForceClear{false};
};
