#pragma once
// A data recorder over a small catalogue, with the program's logic and a fake manager: a module
// "Rec" adds seven channels (in this order: RealRPM, RealSystemState, RealPcol, ConfigGasTemp,
// RealAutoReturnModeActive, RealTred, DebugHidden). Permanent: RealSystemState,
// RealAutoReturnModeActive and the persistable setting ConfigGasTemp, so the default list is
//   0 RealSystemState, 1 ConfigGasTemp, 2 RealAutoReturnModeActive, 3 RealRPM, 4 RealPcol,
//   5 RealTred, 6 DebugHidden.
// Each channel has a device-state variable (the descriptor's source) and a same-named UI-state
// variable. ExtraChannels more recorded channels "RealExtra1" .. follow (for benchmarks), and with
// ByteChannel the one-byte channel "RealWorkType" (0..255) comes last. Warnings are collected, and
// any left unclaimed fails the test at teardown.

#include "FakeModuleHost.h"
#include "Lib.BaseModule.h"
#include "Lib.DataRecorder.h"
#include "Lib.DataState.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexLogic.h"

#include <QStringList>
#include <memory>

class TRecorderCatalogueModule : public TBaseModule {
public:
    TRecorderCatalogueModule(IManager* AManager, TGlobalDevState* Dev, TGlobalUIState* UI, int AExtraChannels,
                             bool AByteChannel = false);
    void AddRecorderVariables(TVariableRecList* RecList) override;

    TGlobalDevState* DevState;
    TGlobalUIState* UIState;
    int ExtraChannels;
    bool ByteChannel;
    // The variables' owners; the global states only list them.
    TVariableList DevVariables{this};
    TVariableList UIVariables{this};
};

struct TRecorderRig {
    explicit TRecorderRig(int ExtraChannels = 0, bool ByteChannel = false);
    ~TRecorderRig();
    TRecorderRig(const TRecorderRig&) = delete;
    TRecorderRig& operator=(const TRecorderRig&) = delete;

    // The device-state and UI-state variable of a channel.
    TVariable* Dev(const char* Name) const;
    TVariable* UI(const char* Name) const;
    // Sets the device-state values of RealRPM, RealPcol and RealSystemState.
    void SetReadings(double Rpm, double Pcol, int SystemState);
    // Records one sample as the polling step does.
    void Record(double Rpm, double Pcol = 0, int SystemState = 0);
    // The warnings shown so far, emptied.
    QStringList TakeWarnings();

    TMessageQueue Queue;
    TFakeLogic FakeLogic;
    TFakeManager Manager{&FakeLogic};
    TGlobalDevState DevState;
    TGlobalUIState UIState;
    TOrvexLogic Logic{nullptr, &Manager};
    TBaseModuleList Modules;
    std::unique_ptr<TDataRecorder> Recorder;
    QStringList Warnings;
};

// Start index and sample count of every block, set by set: "[0+2 2+1] [3+1]".
QString RecorderLayout(const TDataRecorder& R);
