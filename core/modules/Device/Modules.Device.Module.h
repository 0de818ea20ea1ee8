#pragma once
// The device-identity module ("DevGasECU"): the first module the start-up creates. It owns the two
// frames that open the link and identify the controller, decodes the device-information record into
// its states, and offers the identity texts and the checks that the manager applies to a connect
// answer and the firmware updater to an update file.
//
//   connect             request 0x77 05 01 CRC    answer 0x66 L 01 type target type target ... CRC
//   device information  request 0x77 05 02 CRC    answer 0x66 L 02 <111-byte record> CRC (L >= 115)
//
// The manager never enables it, so it never counts as compatible and the polling step passes it by.
// ConnectToDevice and GetInfo run on the connecting thread (the polling thread inside the manager
// section, or the main thread while polling is stopped); the texts and checks on the main thread,
// reading the UI state without a lock.

#include "Lib.BaseModule.h"
#include "Modules.Device.Data.h"
#include "Modules.Types.h"

#include <QString>
#include <cstdint>
#include <mutex>

class TModuleDevice : public TBaseModule {
public:
    // Create through TBaseModule::Create<TModuleDevice>.
    TModuleDevice(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                  TBaseProtocol* AProtocol, const QString& AName);

    // --- identity frames
    // The connect answer, or empty when the controller did not answer with more than 8 bytes, or
    // (unless bFast) the device-information record could not be read.
    TAnswerArray ConnectToDevice(bool bFast);
    // Reads and decodes the record into the device state and copies section DevInfo on to the UI
    // state. False (nothing changed) unless an answer of more than 114 bytes came.
    bool GetInfo();

    // --- version texts (UI state); "???" for an unknown option
    QString GetAppFirmwareVersion(TVersionAppFormatOption Option);
    QString GetBootFirmwareVersion(TVersionBootFormatOption Option);
    // By TFullInfoType ordinal; labels translated; "???" for any other value.
    QString GetFullFirmAppVer(int verType);
    QString GetFullFirmBootVer(int verType);
    QString GetFullFirmInfo(int infoType);
    QString GetFullFirmInfoExtd(int infoType);
    // Product name, model designator and application type, trimmed.
    QString GetAppDesignInfo();
    // The main window's caption suffix.
    QString GetAppFormCaption(bool bAppMode);
    // Serial number (last five digits), product name, production month and year.
    QString GetFullSN(bool useSeparators);
    QString GetConnectedDeviceInfoString();
    QString GetAppVerForMasterSlaveSync();
    // The identity read is plausible: application type >= 2, target >= 1, main version >= 1 and
    // a release text not below "A".
    bool CheckAppInfoData();

    // --- predicates on the UI state
    bool IsEmulatorDirectRL();
    bool IsEmulatorIndirectRL();
    bool IsEmulatorDirectR86();
    bool IsTesterForceMasterSlave();

    // --- connect-answer checks; Supported receives the accepted values, separated by ", "
    bool CheckFirmwareTypeValid(QString& Supported, std::uint8_t bConnectType);
    // An empty Expected means the supported devices and the boot loader.
    bool CheckFirmwareTypeExpected(const TFirmwareTypes& Expected, QString& Supported,
                                   std::uint8_t bConnectType);
    // Raises EProgrammingError for a type other than boot loader, DI, MPI and tester.
    bool CheckFirmwareTargetValid(QString& Supported, std::uint8_t bConnectType, std::uint8_t bConnectTarget);
    // These two read the device state.
    bool CheckProductNameValid(QString& Supported);
    bool CheckApplicationTypeValid(QString& Supported);

    // --- update files against the connected boot loader
    bool CheckCompatibleBootloader(std::uint8_t AppType, std::uint8_t AppTarget, std::uint8_t BitOptions1,
                                   std::uint8_t BitOptions2, QString& Info);
    QString GetBootCompatibleAppDesignator(int prod);
    QString GetBootCompatibleHardwareString();

    // The device type and target that belong to a boot target (0 and 0 above 7).
    static std::uint8_t BootTargetDeviceType(int BootTarget);
    static std::uint8_t BootTargetDeviceTarget(int BootTarget);
    // The update-file mask of a boot target: 1 "*.sua" .. 7 "*.sug"; empty for 0 and above 7.
    static QString UpdaterFileExtensionForBootTarget(int BootTarget);

    TDevStateDevice* DevState() const { return FDevState; }
    TUIStateDevice* UIState() const { return FUIState; }

    // The mask of update files for the connected device: set by the start-up, replaced after each
    // successful connect (on the connecting thread), read by the update page (main thread).
    QString UpdaterFileExtension() const;
    void SetUpdaterFileExtension(const QString& Value);
    // The application firmware types this program drives; set once by the start-up.
    TFirmwareTypes FSupportedDevices;

private:
    // One identity exchange with the protocol's repeats off, so each attempt is one exchange; the
    // protocol's defaults are restored on every path out.
    bool Exchange(std::uint8_t Code, TAnswerArray& Answer);
    void DecodeRecord(const TAnswerArray& Answer);
    // The connected boot target, 0 when above 7.
    int ConnectedBootTarget();

    TDevStateDevice* FDevState = nullptr;
    TUIStateDevice* FUIState = nullptr;
    mutable std::mutex FUpdaterFileExtensionLock;  // leaf lock
    QString FUpdaterFileExtension;
};
