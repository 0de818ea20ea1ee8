#pragma once
// The platform object of the fuzz targets that run the program's own loaders: every question is
// answered "Yes", nothing is shown, and the errors and warnings are counted.

#include "Lib.PlatformUtil.h"

#include <cstdint>

class TYesPlatform : public TPlatformUtil {
public:
    int MessageBoxPos(const QString&, const QString&, TMsgDlgType Type, const TMsgDlgButtons&, std::uint8_t,
                      int, int) override {
        if (Type == mtError || Type == mtWarning) {
            ++Refusals;
        }
        return mrYes;
    }
    void PreventScreenLocking() override {}
    void AllowScreenLocking() override {}
    int GetCommunicationSpeed(const QString&) override { return 0; }
    bool CanSpeedUpCommunicationPort(const QString&) override { return false; }
    bool CanResetDefaultCommunicationDeviceSpeed(const QString&) override { return false; }
    bool SpeedUpCommunicationPort(const QString&) override { return false; }
    bool ResetDefaultCommunicationSpeed(const QString&) override { return false; }
    bool ExecuteSysCommand(const QString&, const QString&, int, int, bool) override { return false; }
    void RestartExecutable() override {}
    int Refusals = 0;
};
