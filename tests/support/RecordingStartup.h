#pragma once
// The program's start-up with a platform object that records what it would show: every warning
// beep's caller, and every message box's text, answered at once without a modal loop (Yes where
// the box offers it, else OK; a test may set the answer). For the end-to-end tests of the UI.

#include "App.Startup.h"
#include "Lib.PlatformUtil.h"
#include "Platform.Qt.h"

#include <QStringList>

class TRecordingPlatform : public TPlatformQt {
public:
    void WarningBeep(const QString& Caller, bool) override { Beeps << Caller; }
    int MessageBoxPos(const QString& Msg, const QString&, TMsgDlgType, const TMsgDlgButtons& Buttons,
                      std::uint8_t, int, int) override {
        Messages << Msg;
        if (Answer != mrNone) {
            return Answer;
        }
        return Buttons.Contains(mbYes) ? mrYes : mrOk;
    }
    QStringList Beeps;
    QStringList Messages;
    int Answer = mrNone;  // mrNone: Yes or OK
};

class TRecordingStartup : public TStartup {
public:
    TRecordingPlatform* Recorder = nullptr;

protected:
    void CreatePlatform() override {
        Recorder = new TRecordingPlatform;
        FPlatform = Own(Recorder, "TPlatformQt");
    }
};
