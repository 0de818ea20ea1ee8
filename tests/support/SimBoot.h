#pragma once
// The controller's boot loader and the switch between it and the application, taught to a
// TSimulatedController through its handlers. It answers the identity frames for whichever program
// runs, the application's go-to-boot action, the boot loader's session read, actions (reset into the
// application, start it, line speed, clear emergency), mass erase, first-time flag and the
// production-data areas, and program chunks: every chunk frame must be 41 bytes (code 5, 36 data
// bytes); each valid one is appended to the image the boot loader keeps since its last erase.
//
// Faults strike at a chunk frame by its number since the last erase (0 is the first, repeats count):
// a rejection (answer byte 4 = 1, not stored), an answer lost after the chunk was stored, silence
// (not stored), or a hang-up of the line. Thread-safe; handlers run on the controller's thread and
// share the boot loader's state, so they stay valid whichever of the two objects goes first.

#include "SimulatedController.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TSimBoot {
public:
    enum TChunkFault { cfRefuse, cfLoseAnswer, cfStall, cfHangUp };

    // Serves codes 1 to 6, 12, 13 and 15 to 21 on Sim (replacing what served them).
    TSimBoot(TSimulatedController& Sim, const TSimIdentity& Identity);

    void SetBootLoaderRunning(bool Value);
    // While the application runs, the codes it shares with the boot loader (all but the identity
    // frames and the go-to-boot action) go to Handler, as a controller's application answers them;
    // without one they stay unanswered.
    void SetApplication(TSimHandler Handler);
    bool BootLoaderRunning() const;
    // Chunk frames from Frame on, Count of them, suffer Fault.
    void SetChunkFault(int Frame, TChunkFault Fault, int Count = 1);
    void SetEraseStatus(std::uint8_t Value);
    void SetSessionBits(std::uint8_t Value);
    // The result byte of the reset into the application (0xA5 accepted, anything else refused; a
    // refused reset leaves the boot loader running).
    void SetResetResult(std::uint8_t Value);
    // Answer byte 5 of every accepted chunk.
    void SetChunkState(std::uint8_t Value);

    // What the boot loader stored since its last erase.
    TSimBytes Image() const;
    // Chunk frames received since the last erase (valid ones, faults included).
    int ChunkFrames() const;
    // Chunk frames that were not 41 bytes long.
    int BadChunkFrames() const;
    int EraseCount() const;
    // Boot-loader action codes received, in order.
    std::vector<std::uint8_t> BootActions() const;
    // The rates (TBaudRateType ordinals) the boot loader was asked to switch to.
    std::vector<std::uint8_t> BaudRateRequests() const;
    // The production-data areas 1 (5 bytes), 2 (7) and 3 (1).
    TSimBytes Area(int Number) const;
    void SetArea(int Number, TSimBytes Bytes);

private:
    struct TState;
    static TSimReply Chunk(TState& S, const TSimRequest& Request);
    static TSimReply Action(TState& S, const TSimRequest& Request);

    std::shared_ptr<TState> FState;
};
