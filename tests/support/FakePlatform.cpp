/*
 * Stands in for the platform in tests by recording each message box and task dialog in its public
 * vectors and answering with the scripted results. Port listing goes to the base implementation
 * for a TCommunicatorOrvex and to OnListCommunicationPorts for any other communicator. A port-name
 * check tries that listing first and then the base check. Each ports-view update is flattened into
 * display names, captions and check marks.
 */
#include "FakePlatform.h"

#include <stdexcept>

int TFakePlatform::MessageBoxPos(const QString& Msg, const QString& Caption, TMsgDlgType DlgType,
                                 const TMsgDlgButtons& Buttons, std::uint8_t DefaultButton, int Left,
                                 int Top) {
    // Recorded before the hook runs and before any throw, so a box that fails still appears in
    // MessageBoxes.
    MessageBoxes.push_back({Msg, Caption, DlgType, Buttons, DefaultButton, Left, Top, MessageCount()});
    if (WhileMessageBoxOpen) {
        // The hook is taken out and cleared before it runs, so a box it opens itself finds no hook
        // and cannot recurse; a moved-from std::function is not guaranteed empty, hence the
        // explicit nullptr.
        auto whileOpen = std::move(WhileMessageBoxOpen);
        WhileMessageBoxOpen = nullptr;
        whileOpen();
    }
    if (ThrowInMessageBox) {
        throw std::runtime_error("message box failed");
    }
    return MessageBoxResult;
}

int TFakePlatform::ExecuteTaskDialog(const QString& AText, const QString& ACaption,
                                     const QString& ACustomButtons, const QString& ACheckboxText,
                                     bool& VerifyResult, const TCommonButtons& ACommonButtons,
                                     int ADefaultButton, TTaskDialogIcon AIcon,
                                     const TTaskDialogButtonClickEvent& AOnClick) {
    // VerifyResult is recorded as the caller passed it, before the scripted value overwrites it
    // below.
    TaskDialogs.push_back({AText, ACaption, ACustomButtons, ACheckboxText, VerifyResult, ACommonButtons,
                           ADefaultButton, AIcon, static_cast<bool>(AOnClick)});
    VerifyResult = TaskDialogVerify;
    return TaskDialogResult;
}

void TFakePlatform::InitGnuGettextIgnores() {
    if (OnInitGnuGettextIgnores) {
        OnInitGnuGettextIgnores();
    }
}

void TFakePlatform::ListCommunicationPorts(TCommunicator* Communicator, TCommunicationPortList& CommPorts) {
    // Any communicator that is not a TCommunicatorOrvex gets only the scripted list, and none when
    // the hook is unset.
    if (dynamic_cast<TCommunicatorOrvex*>(Communicator)) {
        TPlatformUtil::ListCommunicationPorts(Communicator, CommPorts);
    } else if (OnListCommunicationPorts) {
        OnListCommunicationPorts(Communicator, CommPorts);
    }
}

bool TFakePlatform::ComPortNameExists(TCommunicator* Communicator, const QString& PortName) {
    TCommunicationPortList ports;
    ListCommunicationPorts(Communicator, ports);
    for (const auto& port : ports) {
        if (port->PortName() == PortName) {
            return true;
        }
    }
    // Reached only when the listing above lacks PortName.
    return TPlatformUtil::ComPortNameExists(Communicator, PortName);
}

void TFakePlatform::UpdatePortsViewComponent(QObject* ACmp, const TCommunicationPortList& AList,
                                             const TCommunicationActionList& Actions) {
    // Captions and Checked are filled in the same loop, so index i of each describes the same
    // action.
    TPortsViewCall call{ACmp, {}, {}, {}};
    for (const auto& port : AList) {
        call.Ports << port->DisplayName();
    }
    for (const auto& action : Actions) {
        call.Captions << action->Caption;
        call.Checked.push_back(action->Checked);
    }
    PortsViewCalls.push_back(std::move(call));
}
