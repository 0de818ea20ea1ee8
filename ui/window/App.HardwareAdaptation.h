#pragma once
// What the program shows of itself for the connected controller: the interface flags of each
// application type, the firmware-update file mask of each type, the check of a lock PIN, and the
// hardware-dependent actions of the action list shown or hidden by those flags and the lock (a
// locked controller hides everything that could change it, whatever the hardware offers).
// Main thread only.

#include "App.ApplicationTypes.h"

#include <QString>
#include <functional>

class QObject;

// What the action adaptation reads besides the flags.
struct THardwareActionInputs {
    TUIFlags UIFlags{};
    bool TarvoDebug = false;
    bool DIDebug = false;
    bool OBDDebug = false;
    // The manager's modes: the reset and go-to-boot-loader actions follow them.
    bool ApplicationMode = false;
    bool BootloaderMode = false;
    // Whether correction map 0..11 is available on the controller.
    std::function<bool(int Map)> MapCorrsAvailable;
};

// The hardware-dependent actions of ActionList shown or hidden; the lock-dependent ones first when
// unlocked, last (overriding the others) when locked.
void UpdateActionsToHardware(QObject* ActionList, const THardwareActionInputs& Inputs);
void UpdateHardwareLockDependentActions(QObject* ActionList, bool Enable,
                                        const THardwareActionInputs& Inputs);
// "Go to Bootloader" exactly in application mode, "Reset device" exactly in boot-loader mode.
void UpdateDeviceResetAndGoToBootActions(QObject* ActionList, bool ApplicationMode, bool BootloaderMode);
