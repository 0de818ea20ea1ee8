#pragma once
// The desktop of an end-to-end run: records the local path of everything the program asks it to
// open, and opens nothing.

#include "Lib.Common.h"

#include <QDir>
#include <QStringList>
#include <QUrl>

class TRecordingShell : public TShellServices {
public:
    explicit TRecordingShell(QStringList* Opened) : FOpened(Opened) {}
    bool OpenUrl(const QUrl& Url, QString&) override {
        *FOpened << QDir::cleanPath(Url.toLocalFile());
        return true;
    }
    bool IsBluetoothEnabled() override { return true; }

private:
    QStringList* FOpened;
};
