#pragma once
// The controller's identity as the device-identity module keeps it: the fields of the 111-byte
// device-information record, one variable each, all in section DevInfo. They are parameters with
// defaults so that settings files keep them; the logic never turns a change of them into a
// controller write. The UI state holds the same variables (and nothing else).
//
// The module-version defaults (7 for the application blocks, 1 for the boot loader) are the
// newest versions this program knows and apply until a record was read (OFF-LINE mode).

#include "Lib.BaseDevState.h"
#include "Lib.Variables.h"

#include <QString>
#include <cstdint>

class TDevStateDevice : public TBaseDevState {
public:
    // Create through TBaseDevState::Create<TDevStateDevice>.
    TDevStateDevice(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TBaseDevState(AOwner, AParent, AManager, ALogic) {}

    void InitializeVariables() override;

    // Created in record order and exactly as wide as their fields, so the record is these
    // variables back to back (offsets 0, 1, 2, 3, 4, 5, 13, 24, 44, ... 97, 101, ... 110).
    TByteVariable* FAppType = nullptr;
    TByteVariable* FAppTarget = nullptr;
    TByteVariable* FAppMainVersion = nullptr;
    TByteVariable* FAppReleaseVersion = nullptr;
    TByteVariable* FAppRevisionVersion = nullptr;
    TStringVariable* FAppTimeCompilation = nullptr;
    TStringVariable* FAppDateCompilation = nullptr;
    TStringVariable* FAppDescription = nullptr;
    TBoolByteVariable* FAppBitOptions = nullptr;
    TBoolByteVariable* FAppBitOptions2 = nullptr;
    TByteVariable* FBootType = nullptr;
    TByteVariable* FBootTarget = nullptr;
    TByteVariable* FBootMainVersion = nullptr;
    TByteVariable* FBootReleaseVersion = nullptr;
    TByteVariable* FBootRevisionVersion = nullptr;
    TStringVariable* FBootTimeCompilation = nullptr;
    TStringVariable* FBootDateCompilation = nullptr;
    TStringVariable* FBootDescription = nullptr;
    TBoolByteVariable* FBootBitOptions = nullptr;
    TBoolByteVariable* FBootBitOptions2 = nullptr;
    TByteVariable* FTesterProductName = nullptr;
    TByteVariable* FTesterKitType = nullptr;
    TByteVariable* FTesterApplicationType = nullptr;
    TByteVariable* FTesterHardwareCylinders = nullptr;
    TByteVariable* FTesterEmulatorType = nullptr;
    TIntVariable* FTesterSerialNumber = nullptr;
    TByteVariable* FTesterProductionYear = nullptr;
    TByteVariable* FTesterProductionMonth = nullptr;
    TByteVariable* FTesterProductionDay = nullptr;
    TByteVariable* FBootModuleVersion = nullptr;
    TByteVariable* FAppMainModuleVersion = nullptr;
    TByteVariable* FAppExt1ModuleVersion = nullptr;
    TByteVariable* FAppExt2ModuleVersion = nullptr;
    TByteVariable* FAppExt3ModuleVersion = nullptr;
    TByteVariable* FHardwarePCB = nullptr;
    TByteVariable* FTesterForceMasterSlave = nullptr;

private:
    // The texts that depend on a second variable of this state. After the global states are
    // synchronised the UI twins show through the device state's handlers, which read the device
    // state; the record is always decoded there first and then copied on.
    void FormatAppTarget(TVariable* Variable, QString& Formatted);
    void FormatTesterApplicationType(TVariable* Variable, QString& Formatted);
};

// The UI-side copy: the same variables; it merges with its device state like every module state.
class TUIStateDevice : public TDevStateDevice {
public:
    TUIStateDevice(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TDevStateDevice(AOwner, AParent, AManager, ALogic) {}

    void Merge(bool DevStateOnly) override;

    TDevStateDevice* GetDevState() const { return FDevState; }
    void SetDevState(TDevStateDevice* Value) { FDevState = Value; }

private:
    TDevStateDevice* FDevState = nullptr;
};
