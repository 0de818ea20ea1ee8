#include "SimBoot.h"

namespace {

constexpr std::uint8_t KAccepted = 0xA5;
// Action codes of the boot loader and the application's go-to-boot.
constexpr std::uint8_t KResetECU = 2;
constexpr std::uint8_t KGoToApp = 3;
constexpr std::uint8_t KChangeBaudRate = 4;
constexpr std::uint8_t KAppGoToBoot = 2;

}  // namespace

TSimBoot::TSimBoot(TSimulatedController& Sim, const TSimIdentity& Identity) : FSim(Sim), FIdentity(Identity) {
    FBootRunning = Identity.BootLoaderRunning;
    FAreas = {{1, TSimBytes(5, 0)}, {2, TSimBytes(7, 0)}, {3, TSimBytes(1, 0)}};
    FSim.SetHandler(1, [this](const TSimRequest&) {
        std::lock_guard lock(FLock);
        TSimIdentity identity = FIdentity;
        identity.BootLoaderRunning = FBootRunning;
        return TSimReply::Answer(identity.ConnectData());
    });
    FSim.SetHandler(2, [this](const TSimRequest&) {
        std::lock_guard lock(FLock);
        return TSimReply::Answer(FIdentity.DeviceInfoData());
    });
    FSim.SetHandler(3, [this](const TSimRequest&) {
        std::lock_guard lock(FLock);
        return FBootRunning ? TSimReply::Answer({FSessionBits}) : TSimReply::Silence();
    });
    FSim.SetHandler(4, [this](const TSimRequest& Request) { return Action(Request); });
    FSim.SetHandler(5, [this](const TSimRequest& Request) { return Chunk(Request); });
    FSim.SetHandler(6, [this](const TSimRequest&) {
        std::lock_guard lock(FLock);
        if (!FBootRunning) {
            return TSimReply::Silence();
        }
        FImage.clear();
        FChunkFrames = 0;
        ++FEraseCount;
        return TSimReply::Answer({FEraseStatus});
    });
    const auto status = [this](const TSimRequest&) {
        std::lock_guard lock(FLock);
        return FBootRunning ? TSimReply::Answer({0}) : TSimReply::Silence();
    };
    FSim.SetHandler(12, status);
    FSim.SetHandler(13, status);
    FSim.SetHandler(15, status);
    for (int area = 1; area <= 3; ++area) {
        const auto read = static_cast<std::uint8_t>(14 + 2 * area);
        FSim.SetHandler(read, [this, area](const TSimRequest&) {
            std::lock_guard lock(FLock);
            return FBootRunning ? TSimReply::Answer(FAreas[area]) : TSimReply::Silence();
        });
        FSim.SetHandler(static_cast<std::uint8_t>(read + 1), [this, area](const TSimRequest& Request) {
            std::lock_guard lock(FLock);
            if (!FBootRunning) {
                return TSimReply::Silence();
            }
            FAreas[area] = Request.Data();
            return TSimReply::Answer({0});
        });
    }
}

TSimReply TSimBoot::Action(const TSimRequest& Request) {
    std::lock_guard lock(FLock);
    const TSimBytes data = Request.Data();
    if (data.empty()) {
        return TSimReply::Silence();
    }
    const std::uint8_t action = data[0];
    if (!FBootRunning) {
        if (action != KAppGoToBoot) {
            return TSimReply::Silence();
        }
        FBootRunning = true;
        return TSimReply::Action(action, {KAccepted});
    }
    FBootActions.push_back(action);
    if (action == KResetECU || action == KGoToApp) {
        FBootRunning = false;
    } else if (action == KChangeBaudRate && data.size() > 1) {
        FBaudRateRequests.push_back(data[1]);
    }
    return TSimReply::Action(action, {KAccepted});
}

TSimReply TSimBoot::Chunk(const TSimRequest& Request) {
    std::lock_guard lock(FLock);
    if (!FBootRunning) {
        return TSimReply::Silence();
    }
    if (Request.Frame.size() != 41 || Request.Frame[1] != 41) {
        ++FBadChunkFrames;
        return TSimReply::Answer({1, 1, 0});
    }
    const int frame = FChunkFrames++;
    const auto fault = FFaults.find(frame);
    if (fault == FFaults.end()) {
        const TSimBytes data = Request.Data();
        FImage.insert(FImage.end(), data.begin(), data.end());
        return TSimReply::Answer({0, 0, FChunkState});
    }
    switch (fault->second) {
        case cfRefuse:
            return TSimReply::Answer({0, 1, 0});
        case cfLoseAnswer: {
            const TSimBytes data = Request.Data();
            FImage.insert(FImage.end(), data.begin(), data.end());
            return TSimReply::Silence();
        }
        case cfStall:
            return TSimReply::Silence();
        case cfHangUp:
            return TSimReply::HangUp();
    }
    return TSimReply::Silence();
}

void TSimBoot::SetBootLoaderRunning(bool Value) {
    std::lock_guard lock(FLock);
    FBootRunning = Value;
}

bool TSimBoot::BootLoaderRunning() const {
    std::lock_guard lock(FLock);
    return FBootRunning;
}

void TSimBoot::SetChunkFault(int Frame, TChunkFault Fault, int Count) {
    std::lock_guard lock(FLock);
    for (int i = 0; i < Count; ++i) {
        FFaults[Frame + i] = Fault;
    }
}

void TSimBoot::SetEraseStatus(std::uint8_t Value) {
    std::lock_guard lock(FLock);
    FEraseStatus = Value;
}

void TSimBoot::SetSessionBits(std::uint8_t Value) {
    std::lock_guard lock(FLock);
    FSessionBits = Value;
}

void TSimBoot::SetChunkState(std::uint8_t Value) {
    std::lock_guard lock(FLock);
    FChunkState = Value;
}

TSimBytes TSimBoot::Image() const {
    std::lock_guard lock(FLock);
    return FImage;
}

int TSimBoot::ChunkFrames() const {
    std::lock_guard lock(FLock);
    return FChunkFrames;
}

int TSimBoot::BadChunkFrames() const {
    std::lock_guard lock(FLock);
    return FBadChunkFrames;
}

int TSimBoot::EraseCount() const {
    std::lock_guard lock(FLock);
    return FEraseCount;
}

std::vector<std::uint8_t> TSimBoot::BootActions() const {
    std::lock_guard lock(FLock);
    return FBootActions;
}

std::vector<std::uint8_t> TSimBoot::BaudRateRequests() const {
    std::lock_guard lock(FLock);
    return FBaudRateRequests;
}

TSimBytes TSimBoot::Area(int Number) const {
    std::lock_guard lock(FLock);
    auto found = FAreas.find(Number);
    return found != FAreas.end() ? found->second : TSimBytes();
}

void TSimBoot::SetArea(int Number, TSimBytes Bytes) {
    std::lock_guard lock(FLock);
    FAreas[Number] = std::move(Bytes);
}
