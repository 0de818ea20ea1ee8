#include "FakePlatform.h"

#include <stdexcept>

int TFakePlatform::MessageBoxPos(const QString& Msg, const QString& Caption, TMsgDlgType DlgType,
                                 const TMsgDlgButtons& Buttons, std::uint8_t DefaultButton, int Left,
                                 int Top) {
    MessageBoxes.push_back({Msg, Caption, DlgType, Buttons, DefaultButton, Left, Top, MessageCount()});
    if (WhileMessageBoxOpen) {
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
