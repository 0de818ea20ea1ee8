#pragma once
// A platform object for core tests: records every dialog, tone and request instead of showing
// or playing it, and answers with scripted results.

#include "Lib.PlatformUtil.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class TFakePlatform : public TPlatformUtil {
public:
    struct TMessageBoxCall {
        QString Msg;
        QString Caption;
        TMsgDlgType DlgType;
        TMsgDlgButtons Buttons;
        int DefaultButton;
        int Left;
        int Top;
        int OpenBoxes;  // the open-box count while this box was up (itself included)
    };
    struct TTaskDialogCall {
        QString Text;
        QString Caption;
        QString CustomButtons;
        QString CheckboxText;
        bool VerifyIn;
        TCommonButtons CommonButtons;
        int DefaultButton;
        TTaskDialogIcon Icon;
        bool HasOnClick;
    };

    // One ports-menu update: the view and the captions and check marks of its actions.
    struct TPortsViewCall {
        QObject* View;
        QStringList Ports;  // display names of the listed ports
        QStringList Captions;
        std::vector<bool> Checked;
    };

    using TPlatformUtil::TPlatformUtil;

    // The ports each transport lists (the platform's listing of one member of the switching
    // communicator); none set: no ports.
    std::function<void(TCommunicator* Member, TCommunicationPortList& CommPorts)> OnListCommunicationPorts;
    std::vector<TPortsViewCall> PortsViewCalls;

    // Scripted answers.
    int MessageBoxResult = mrOk;
    int TaskDialogResult = mrYes;
    bool TaskDialogVerify = false;
    // Runs while a message box is "open", as events the user's box lets through would.
    std::function<void()> WhileMessageBoxOpen;
    bool ThrowInMessageBox = false;
    std::function<void()> OnInitGnuGettextIgnores;

    std::vector<TMessageBoxCall> MessageBoxes;
    std::vector<TTaskDialogCall> TaskDialogs;
    std::vector<int> PlayedBeeps;
    std::vector<std::pair<QString, bool>> WarningBeeps;
    std::vector<std::pair<int, int>> Tones;

    void PlayBeep(int DialogType) override { PlayedBeeps.push_back(DialogType); }
    void WarningBeep(const QString& Caller, bool DebugComm) override {
        WarningBeeps.emplace_back(Caller, DebugComm);
    }
    void Beep(int Frequency, int Duration) override { Tones.emplace_back(Frequency, Duration); }
    int MessageBoxPos(const QString& Msg, const QString& Caption, TMsgDlgType DlgType,
                      const TMsgDlgButtons& Buttons, std::uint8_t DefaultButton, int Left, int Top) override;
    int ExecuteTaskDialog(const QString& AText, const QString& ACaption, const QString& ACustomButtons,
                          const QString& ACheckboxText, bool& VerifyResult,
                          const TCommonButtons& ACommonButtons, int ADefaultButton, TTaskDialogIcon AIcon,
                          const TTaskDialogButtonClickEvent& AOnClick) override;
    void PreventScreenLocking() override {}
    void AllowScreenLocking() override {}
    // The USB-serial adapter's latency timer: its value, what may be changed, whether a change
    // succeeds (the devices asked to change are recorded).
    int CommunicationSpeed = 0;
    bool CanSpeedUp = false;
    bool CanResetSpeed = false;
    bool SpeedChangeSucceeds = false;
    QStringList SpeedChanges;  // "up <device>" or "reset <device>"
    int GetCommunicationSpeed(const QString&) override { return CommunicationSpeed; }
    bool CanSpeedUpCommunicationPort(const QString&) override { return CanSpeedUp; }
    bool CanResetDefaultCommunicationDeviceSpeed(const QString&) override { return CanResetSpeed; }
    bool SpeedUpCommunicationPort(const QString& Device) override {
        SpeedChanges << QStringLiteral("up ") + Device;
        return SpeedChangeSucceeds;
    }
    bool ResetDefaultCommunicationSpeed(const QString& Device) override {
        SpeedChanges << QStringLiteral("reset ") + Device;
        return SpeedChangeSucceeds;
    }
    bool ExecuteSysCommand(const QString&, const QString&, int, int, bool) override { return false; }
    int Restarts = 0;  // restarts of the program asked for
    void RestartExecutable() override { ++Restarts; }
    void InitGnuGettextIgnores() override;
    void ListCommunicationPorts(TCommunicator* Communicator, TCommunicationPortList& CommPorts) override;
    // Whether the scripted list of a transport (or of a member of a switching one) holds PortName.
    bool ComPortNameExists(TCommunicator* Communicator, const QString& PortName) override;
    void UpdatePortsViewComponent(QObject* ACmp, const TCommunicationPortList& AList,
                                  const TCommunicationActionList& Actions) override;
};
