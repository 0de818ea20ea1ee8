// Switching the serial link between the safe and the fast rate, with the controller's (or the boot
// loader's) consent, and the version check of the controller's firmware against the program.

#include "Lib.BaseModule.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Updater.h"
#include "Modules.Boot.Module.h"
#include "Modules.Device.Data.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Module.h"

#include <algorithm>
#include <exception>

namespace {

// Total wait between closing and reopening the port, slept in steps of KReopenPauseStepMs; 500 /
// 50 gives ten steps.
constexpr std::uint32_t KReopenPauseMs = 500;
constexpr std::uint32_t KReopenPauseStepMs = 50;

}  // namespace

// Matches by type rather than by name and returns the first boot module in the manager's list, or
// null.
TModuleBoot* TOrvexController::ModuleBoot() {
    for (TBaseModule* module : FManager->ModuleList()) {
        if (auto* boot = dynamic_cast<TModuleBoot*>(module)) {
            return boot;
        }
    }
    return nullptr;
}

// Already being at the requested rate succeeds without talking to the device. A rate outside
// BR_9600..BR_115200 beeps and fails before the timers are touched.
bool TOrvexController::DoSetBaudRate(IChangeBaudRateModule* Module, TBaudRateType Rate,
                                     TSetBaudRateAction Action) {
    if (FManager->GetComPortBaudRate() == Rate) {
        return true;
    }
    if (Rate < BR_9600 || Rate > BR_115200) {
        Common->WarningBeep(QStringLiteral("SetBaudRate /BaudRate"), false);
        return false;
    }
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimersHourglass(mainTimer, threadTimer, QStringLiteral("DoSetBaudRate"));
    // A null module counts as refusal. The rate's enum value is sent as a single byte, and only
    // after the device's consent is the port itself changed.
    bool result = Module && Module->ChangeBaudRate(static_cast<std::uint8_t>(Rate));
    if (result) {
        try {
            FManager->ComPortClose();
            FManager->SetComPortBaudRate(Rate);
            if (Action == andReopenPort) {
                // The controller needs a moment to switch; the interface stays alive meanwhile.
                Common->Sleep(KReopenPauseMs, KReopenPauseStepMs, false);
                FManager->ComPortOpen();
                FManager->ComPortClearRxBuffer();
                // With andReopenPort, success means the port really reopened. Without it the port
                // is left closed at the new rate, and success only means the device agreed.
                result = FManager->ComPortIsOpen();
            }
        } catch (const std::exception&) {
            result = false;
        }
    }
    // Any failure, including an exception while closing or reopening, sets the port back to the
    // safe default rate. Timers are restored on every path after they were stopped.
    if (!result) {
        FManager->SetComPortBaudRate(FManager->GetBaudRateSafeDefault());
    }
    RestoreTimersHourglass(mainTimer, threadTimer, QStringLiteral("DoSetBaudRate"));
    return result;
}

// The test rate is used only when it is requested and set. For example, useTestFastRate with
// FTestFastCommunicationRate equal to BR_UNKNOWN falls back to the manager's fast default.
bool TOrvexController::DeviceSetFastBaudRate(TSetBaudRateAction Action, TSetBaudRateUsage Usage) {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo) {
        return false;
    }
    const TBaudRateType rate = Usage == useTestFastRate && FTestFastCommunicationRate != BR_UNKNOWN
                                   ? FTestFastCommunicationRate
                                   : FManager->GetBaudRateFastDefault();
    return DoSetBaudRate(tarvo, rate, Action);
}

// The boot loader goes back to the safe rate along the same path as the device.
bool TOrvexController::BootloaderSetSafeBaudRate(TSetBaudRateAction Action) {
    return DeviceSetSafeBaudRate(Action);
}

// Same choice as DeviceSetFastBaudRate, but with FTestFastUpdateRate, and the boot module gives
// the consent.
bool TOrvexController::BootloaderSetFastBaudRate(TSetBaudRateAction Action, TSetBaudRateUsage Usage) {
    TModuleBoot* boot = ModuleBoot();
    if (!boot) {
        return false;
    }
    const TBaudRateType rate = Usage == useTestFastRate && FTestFastUpdateRate != BR_UNKNOWN
                                   ? FTestFastUpdateRate
                                   : FManager->GetBaudRateFastDefault();
    return DoSetBaudRate(boot, rate, Action);
}

// The rate is stored even when it is BR_UNKNOWN, which clears the test rate so later test requests
// use the fast default. Only a known rate switches at once.
void TOrvexController::ChangeTestFastCommunicationRate(TBaudRateType Rate) {
    FTestFastCommunicationRate = Rate;
    if (Rate == BR_UNKNOWN) {
        Common->WarningBeep(QStringLiteral("ChangeTestFastCommunicationRate"), false);
        return;
    }
    PerformDeviceFastCommunication(useTestFastRate);
}

void TOrvexController::ChangeTestFastUpdateRate(TBaudRateType Rate) {
    FTestFastUpdateRate = Rate;
    if (Rate == BR_UNKNOWN) {
        Common->WarningBeep(QStringLiteral("ChangeTestFastUpdateRate"), false);
        return;
    }
    PerformBootloaderFastUpdate(useTestFastRate);
}

// Outside application mode fast communication is always allowed; inside it, only while the fast
// rate is not blocked.
bool TOrvexController::CanPerformFastCommunication() {
    return !FManager->IsApplicationModeActive() || !FastBaudRateBlocked();
}

QString TOrvexController::FastBaudRateBlockerMessage() const {
    return ::Translate("Fast connection over Bluetooth port is not supported");
}

// A true result means the reason was already shown and the caller must stop.
bool TOrvexController::ShowWarningsBeforeChangeBaudRate() {
    if (!FastBaudRateBlocked()) {
        return false;
    }
    Common->WarningMessage(FastBaudRateBlockerMessage());
    return true;
}

QString TOrvexController::PrepareWarningHintForFastCommunication() const {
    return FastBaudRateBlocked() ? FastBaudRateBlockerMessage() : QString();
}

QString TOrvexController::PrepareWarningHintForFastUpdate() const {
    return PrepareWarningHintForFastCommunication();
}

// Acts as a toggle. A test request goes to the test rate; otherwise the safe default switches to
// fast and any other rate switches back to safe. Failure only beeps, because DoSetBaudRate already
// restored the safe rate.
void TOrvexController::PerformDeviceFastCommunication(TSetBaudRateUsage Usage) {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo || !tarvo->ModuleCompatible()) {
        Common->WarningBeep(QStringLiteral("PerformDeviceFastCommunication"), false);
        return;
    }
    if (ShowWarningsBeforeChangeBaudRate()) {
        return;
    }
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimers(mainTimer, threadTimer, QStringLiteral("PerformDeviceFastCommunication"));
    bool ok = false;
    if (Usage == useTestFastRate) {
        ok = DeviceSetFastBaudRate(andReopenPort, useTestFastRate);
    } else if (FManager->GetComPortBaudRate() == FManager->GetBaudRateSafeDefault()) {
        ok = DeviceSetFastBaudRate(andReopenPort, useStandardRate);
    } else {
        ok = DeviceSetSafeBaudRate(andReopenPort);
    }
    if (!ok) {
        Common->WarningBeep(QStringLiteral("ActDeviceBaudRateExecute"), false);
    }
    RestoreTimers(mainTimer, threadTimer, QStringLiteral("PerformDeviceFastCommunication"));
}

void TOrvexController::PerformBootloaderUpdate() {
    if (Updater) {
        Updater->PerformUpdateFirmware(false, useStandardRate);
    }
}

void TOrvexController::PerformBootloaderFastUpdate(TSetBaudRateUsage Usage) {
    // The message appears only when FastBaudRateBlocked is the reason; for any other reason this
    // returns without a word.
    if (!CanPerformFastUpdate()) {
        ShowWarningsBeforeChangeBaudRate();
        return;
    }
    if (Updater) {
        Updater->PerformUpdateFirmware(true, Usage);
    }
}

// Returns 0 for equal versions or a missing or incompatible module, 1 when the module is older
// than expected and 2 when it is newer.
int TOrvexController::CompareModuleVersion(TBaseModule* Module, int Expected) {
    if (!Module || !Module->ModuleCompatible()) {
        return 0;
    }
    auto* device = dynamic_cast<TModuleDevice*>(FManager->GetModuleByName(QStringLiteral("DevGasECU")));
    int pcb = 0;
    if (device) {
        TVariable::TSectionLock lock;
        pcb = device->UIState()->FHardwarePCB->IntValue();
    }
    // The expectation is capped by the PCB: 7 when pcb >= 2, otherwise 3 (also when DevGasECU is
    // missing and pcb stays 0). For example, Expected 5 with pcb 1 becomes 3, so module version 4
    // yields 2.
    const int expected = std::min(Expected, pcb >= 2 ? 7 : 3);
    const int version = Module->GetModuleVersion();
    if (version < expected) {
        return 1;
    }
    return version > expected ? 2 : 0;
}
