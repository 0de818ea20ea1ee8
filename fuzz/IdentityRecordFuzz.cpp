// The identity exchange on arbitrary controller answers: the connect answer, then the
// device-information record decoded into the identity module's state; then every identity text and
// check the program shows or applies, over the decoded record. Answers are cut from the input as
// FuzzLink.h says, their lengths in steps of two bytes so one control byte reaches a whole record.
// Any crash, hang or sanitizer report is a finding; a refused answer is expected.

#include "FakeModuleHost.h"
#include "FuzzLink.h"
#include "Lib.DataState.h"
#include "Lib.Types.h"
#include "Modules.Common.h"
#include "Modules.Device.Module.h"

#include <cstddef>
#include <cstdint>

namespace {

struct TTarget {
    TTarget() {
        Transport.Open();
        Device = TBaseModule::Create<TModuleDevice>(&Manager, &UIState, &DevState, &Protocol,
                                                    QStringLiteral("DevGasECU"));
        Device->FSupportedDevices = {ftGasEcu_DI, ftGasEcu_MPI};
    }

    TModuleCommon Common;
    TGlobalDevState DevState;
    TGlobalUIState UIState;
    TFakeLogic Logic;
    TFakeManager Manager{&Logic};
    TFuzzTransport Transport;
    TOrvexProtocol Protocol{&Transport, 0x77, 0x66, 0xEE, 7};
    TModuleDevice* Device = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TTarget* target = new TTarget;  // kept to the end: the module belongs to the manager
    TModuleDevice& device = *target->Device;
    target->Transport.Answers = FuzzAnswers(Data, Size, 2);
    const TAnswerArray connect = device.ConnectToDevice(false);
    {
        // The logic's copy of the identity section into the UI state.
        TVariable::TSectionLock lock;
        for (TVariable* from : device.DevState()->Variables()) {
            TVariable* to = device.UIState()->GetVariableByName(from->Name());
            if (to && to->DataLength() == from->DataLength()) {
                to->SetRawData(from->RawData(), true);
            }
        }
    }
    QString supported;
    if (connect.size() >= 7) {
        (void)device.CheckFirmwareTypeValid(supported, connect[3]);
        (void)device.CheckFirmwareTypeExpected({}, supported, connect[3]);
        try {
            (void)device.CheckFirmwareTargetValid(supported, connect[3], connect[4]);
        } catch (const EProgrammingError&) {
            // A device type the program does not know: refused by the caller before this.
        }
    }
    (void)device.CheckProductNameValid(supported);
    (void)device.CheckApplicationTypeValid(supported);
    (void)device.CheckAppInfoData();
    for (int option = 0; option < EnumCount<TVersionAppFormatOption>(); ++option) {
        (void)device.GetAppFirmwareVersion(static_cast<TVersionAppFormatOption>(option));
    }
    for (int option = 0; option < EnumCount<TVersionBootFormatOption>(); ++option) {
        (void)device.GetBootFirmwareVersion(static_cast<TVersionBootFormatOption>(option));
    }
    for (int type = 0; type <= EnumCount<TFullInfoType>(); ++type) {
        (void)device.GetFullFirmAppVer(type);
        (void)device.GetFullFirmBootVer(type);
        (void)device.GetFullFirmInfo(type);
        (void)device.GetFullFirmInfoExtd(type);
    }
    (void)device.GetAppDesignInfo();
    (void)device.GetAppFormCaption(true);
    (void)device.GetFullSN(true);
    (void)device.GetConnectedDeviceInfoString();
    (void)device.GetAppVerForMasterSlaveSync();
    (void)device.IsEmulatorDirectRL();
    (void)device.IsTesterForceMasterSlave();
    (void)device.GetBootCompatibleHardwareString();
    QString info;
    if (Size >= 4) {
        (void)device.CheckCompatibleBootloader(Data[0], Data[1], Data[2], Data[3], info);
    }
    target->Manager.SessionErrors.clear();
    return 0;
}
