/*
 * Builds a simulated boot loader on a TSimulatedController by installing request handlers that all
 * capture one shared TState, so the handlers and the TSimBoot object reach the same data under its
 * mutex. Codes that the application can also serve are installed through TShared::Set. Set first
 * asks applicationFor whether the running application's handler takes the request, and otherwise
 * falls back to the boot loader's handler. Action flips FBootRunning between the two programs,
 * Chunk appends valid chunk data to FImage, and code 6 clears it. The test-side setters and
 * getters configure faults and results, or read back what the boot loader recorded.
 */
#include "SimBoot.h"

namespace {

// The result byte of an accepted action, and also the initial FResetResult, so resets succeed
// until SetResetResult changes it.
constexpr std::uint8_t KAccepted = 0xA5;
// Action codes of the boot loader and the application's go-to-boot.
constexpr std::uint8_t KResetECU = 2;
constexpr std::uint8_t KGoToApp = 3;
constexpr std::uint8_t KChangeBaudRate = 4;
// Go-to-boot shares the value 2 with KResetECU; which one applies depends on whether the boot
// loader is running when Action sees it.
constexpr std::uint8_t KAppGoToBoot = 2;

}  // namespace

// Every member is read or written only while FLock is held; FLock is mutable so the const getters
// can lock it.
struct TSimBoot::TState {
    mutable std::mutex FLock;
    TSimIdentity FIdentity;
    bool FBootRunning = false;
    // Keyed by chunk frame number counted from the last erase, and never cleared, so a fault
    // strikes again at that number after each erase.
    std::map<int, TChunkFault> FFaults;
    std::uint8_t FEraseStatus = 0;
    std::uint8_t FSessionBits = 0;
    std::uint8_t FChunkState = 0;
    std::uint8_t FResetResult = KAccepted;
    TSimBytes FImage;
    // Counts well-formed chunk frames since the last erase, faulted ones included; it is the key
    // looked up in FFaults.
    int FChunkFrames = 0;
    int FBadChunkFrames = 0;
    int FEraseCount = 0;
    std::vector<std::uint8_t> FBootActions;
    std::vector<std::uint8_t> FBaudRateRequests;
    std::map<int, TSimBytes> FAreas;
    TSimHandler FApplication;
};

TSimBoot::TSimBoot(TSimulatedController& Sim, const TSimIdentity& Identity)
    : FState(std::make_shared<TState>()) {
    const std::shared_ptr<TState> state = FState;
    // A request the running application serves (when one is set) instead of the boot loader. The
    // application's handler runs outside the boot loader's lock.
    const auto applicationFor = [state](const TSimRequest& Request) -> TSimHandler {
        std::lock_guard lock(state->FLock);
        // An empty handler tells Set's wrapper to use the boot loader's own handler instead.
        if (state->FBootRunning || !state->FApplication) {
            return {};
        }
        if (Request.Code() == 4 && !Request.Data().empty() && Request.Data()[0] == KAppGoToBoot) {
            return {};
        }
        return state->FApplication;
    };
    // The wrapper copies Application by value, so each registered handler does not depend on this
    // local struct after the constructor returns.
    struct TShared {
        TSimulatedController& Sim;
        decltype(applicationFor) Application;
        void Set(std::uint8_t Code, TSimHandler Boot) const {
            Sim.SetHandler(Code, [application = Application, Boot](const TSimRequest& Request) {
                const TSimHandler app = application(Request);
                return app ? app(Request) : Boot(Request);
            });
        }
    } shared{Sim, applicationFor};
    state->FIdentity = Identity;
    state->FBootRunning = Identity.BootLoaderRunning;
    // The production-data areas start zeroed; a write replaces an area with whatever length the
    // request sends.
    state->FAreas = {{1, TSimBytes(5, 0)}, {2, TSimBytes(7, 0)}, {3, TSimBytes(1, 0)}};
    // Codes 1 and 2 bypass the application dispatch, so the identity frames come from this state
    // whichever program runs; code 1 reports the current FBootRunning, not the construction-time
    // flag.
    Sim.SetHandler(1, [state](const TSimRequest&) {
        std::lock_guard lock(state->FLock);
        TSimIdentity identity = state->FIdentity;
        identity.BootLoaderRunning = state->FBootRunning;
        return TSimReply::Answer(identity.ConnectData());
    });
    Sim.SetHandler(2, [state](const TSimRequest&) {
        std::lock_guard lock(state->FLock);
        return TSimReply::Answer(state->FIdentity.DeviceInfoData());
    });
    shared.Set(3, [state](const TSimRequest&) {
        std::lock_guard lock(state->FLock);
        return state->FBootRunning ? TSimReply::Answer({state->FSessionBits}) : TSimReply::Silence();
    });
    shared.Set(4, [state](const TSimRequest& Request) { return Action(*state, Request); });
    shared.Set(5, [state](const TSimRequest& Request) { return Chunk(*state, Request); });
    shared.Set(6, [state](const TSimRequest&) {
        std::lock_guard lock(state->FLock);
        if (!state->FBootRunning) {
            return TSimReply::Silence();
        }
        // Erase empties the image and restarts chunk numbering at 0. FEraseStatus is answered even
        // when nonzero, and the erase still takes place.
        state->FImage.clear();
        state->FChunkFrames = 0;
        ++state->FEraseCount;
        return TSimReply::Answer({state->FEraseStatus});
    });
    const auto status = [state](const TSimRequest&) {
        std::lock_guard lock(state->FLock);
        return state->FBootRunning ? TSimReply::Answer({0}) : TSimReply::Silence();
    };
    shared.Set(12, status);
    shared.Set(13, status);
    shared.Set(15, status);
    for (int area = 1; area <= 3; ++area) {
        // Area 1 reads on code 16 and writes on 17, area 2 uses 18 and 19, and area 3 uses 20 and
        // 21.
        const auto read = static_cast<std::uint8_t>(14 + 2 * area);
        shared.Set(read, [state, area](const TSimRequest&) {
            std::lock_guard lock(state->FLock);
            return state->FBootRunning ? TSimReply::Answer(state->FAreas[area]) : TSimReply::Silence();
        });
        shared.Set(static_cast<std::uint8_t>(read + 1), [state, area](const TSimRequest& Request) {
            std::lock_guard lock(state->FLock);
            if (!state->FBootRunning) {
                return TSimReply::Silence();
            }
            // There is no length check, so Area later returns exactly what was written.
            state->FAreas[area] = Request.Data();
            return TSimReply::Answer({0});
        });
    }
}

TSimReply TSimBoot::Action(TState& S, const TSimRequest& Request) {
    std::lock_guard lock(S.FLock);
    const TSimBytes data = Request.Data();
    if (data.empty()) {
        return TSimReply::Silence();
    }
    const std::uint8_t action = data[0];
    // While the application runs, only KAppGoToBoot is served; it switches to the boot loader
    // without being recorded in FBootActions.
    if (!S.FBootRunning) {
        if (action != KAppGoToBoot) {
            return TSimReply::Silence();
        }
        S.FBootRunning = true;
        return TSimReply::Action(action, {KAccepted});
    }
    // Every action seen by the running boot loader is recorded, including refused resets and
    // unknown codes, which are still answered with KAccepted.
    S.FBootActions.push_back(action);
    // For example, SetResetResult(0) makes action 2 answer {0}, and FBootRunning stays true.
    if (action == KResetECU && S.FResetResult != KAccepted) {
        return TSimReply::Action(action, {S.FResetResult});
    }
    if (action == KResetECU || action == KGoToApp) {
        S.FBootRunning = false;
    } else if (action == KChangeBaudRate && data.size() > 1) {
        S.FBaudRateRequests.push_back(data[1]);
    }
    return TSimReply::Action(action, {KAccepted});
}

TSimReply TSimBoot::Chunk(TState& S, const TSimRequest& Request) {
    std::lock_guard lock(S.FLock);
    if (!S.FBootRunning) {
        return TSimReply::Silence();
    }
    // A malformed frame does not advance FChunkFrames, so it never shifts which frame a fault
    // hits.
    if (Request.Frame.size() != 41 || Request.Frame[1] != 41) {
        ++S.FBadChunkFrames;
        return TSimReply::Answer({1, 1, 0});
    }
    // The number is taken before the fault lookup, so refused, stalled and hung-up frames use a
    // number too. After an erase, SetChunkFault(2, cfRefuse) refuses the third valid frame; its
    // resend is frame 3 and is stored.
    const int frame = S.FChunkFrames++;
    const auto fault = S.FFaults.find(frame);
    const TSimBytes data = Request.Data();
    if (fault == S.FFaults.end()) {
        S.FImage.insert(S.FImage.end(), data.begin(), data.end());
        // FChunkState is the third answer byte of every stored chunk.
        return TSimReply::Answer({0, 0, S.FChunkState});
    }
    switch (fault->second) {
        case cfRefuse:
            return TSimReply::Answer({0, 1, 0});
        case cfLoseAnswer:
            // The chunk is stored but unanswered, so a sender that repeats it leaves the data
            // twice in FImage.
            S.FImage.insert(S.FImage.end(), data.begin(), data.end());
            return TSimReply::Silence();
        case cfStall:
            return TSimReply::Silence();
        case cfHangUp:
            return TSimReply::HangUp();
    }
    // Reached only for a TChunkFault value outside the four listed cases.
    return TSimReply::Silence();
}

void TSimBoot::SetApplication(TSimHandler Handler) {
    std::lock_guard lock(FState->FLock);
    FState->FApplication = std::move(Handler);
}

void TSimBoot::SetBootLoaderRunning(bool Value) {
    std::lock_guard lock(FState->FLock);
    FState->FBootRunning = Value;
}

bool TSimBoot::BootLoaderRunning() const {
    std::lock_guard lock(FState->FLock);
    return FState->FBootRunning;
}

void TSimBoot::SetChunkFault(int Frame, TChunkFault Fault, int Count) {
    std::lock_guard lock(FState->FLock);
    // Count consecutive frame numbers from Frame get Fault, overwriting earlier faults there; a
    // Count of 0 or less sets none.
    for (int i = 0; i < Count; ++i) {
        FState->FFaults[Frame + i] = Fault;
    }
}

void TSimBoot::SetEraseStatus(std::uint8_t Value) {
    std::lock_guard lock(FState->FLock);
    FState->FEraseStatus = Value;
}

void TSimBoot::SetSessionBits(std::uint8_t Value) {
    std::lock_guard lock(FState->FLock);
    FState->FSessionBits = Value;
}

void TSimBoot::SetResetResult(std::uint8_t Value) {
    std::lock_guard lock(FState->FLock);
    FState->FResetResult = Value;
}

void TSimBoot::SetChunkState(std::uint8_t Value) {
    std::lock_guard lock(FState->FLock);
    FState->FChunkState = Value;
}

TSimBytes TSimBoot::Image() const {
    std::lock_guard lock(FState->FLock);
    return FState->FImage;
}

int TSimBoot::ChunkFrames() const {
    std::lock_guard lock(FState->FLock);
    return FState->FChunkFrames;
}

int TSimBoot::BadChunkFrames() const {
    std::lock_guard lock(FState->FLock);
    return FState->FBadChunkFrames;
}

int TSimBoot::EraseCount() const {
    std::lock_guard lock(FState->FLock);
    return FState->FEraseCount;
}

std::vector<std::uint8_t> TSimBoot::BootActions() const {
    std::lock_guard lock(FState->FLock);
    return FState->FBootActions;
}

std::vector<std::uint8_t> TSimBoot::BaudRateRequests() const {
    std::lock_guard lock(FState->FLock);
    return FState->FBaudRateRequests;
}

TSimBytes TSimBoot::Area(int Number) const {
    std::lock_guard lock(FState->FLock);
    auto found = FState->FAreas.find(Number);
    // Unknown numbers give an empty result; SetArea can add areas beyond 3, but only areas 1 to 3
    // are reachable by requests.
    return found != FState->FAreas.end() ? found->second : TSimBytes();
}

void TSimBoot::SetArea(int Number, TSimBytes Bytes) {
    std::lock_guard lock(FState->FLock);
    FState->FAreas[Number] = std::move(Bytes);
}
