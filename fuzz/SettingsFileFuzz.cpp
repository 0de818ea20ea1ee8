// The settings-file reader on arbitrary file bytes: the header checks, the section reader and the
// OFF-LINE load into a small UI state must never crash, whatever the file holds.

#include "App.SettingsFile.h"
#include "Lib.Common.h"
#include "Lib.DataState.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// Raw byte to value in tenths: a raw 25 reads as 2.5; it reads only Raw[0].
void Decode(TVariable* V, std::span<std::uint8_t> Raw) {
    V->SetDoubleValue(Raw[0] / 10.0);
}
// The inverse of Decode, rounded to whole tenths: 1.5 becomes 15.
void Encode(TVariable* V, std::span<std::uint8_t> Raw) {
    Raw[0] = static_cast<std::uint8_t>(Round(V->DoubleValue() * 10));
}

// Called once for the device list and once for the UI list, so both lists hold the same names and
// kinds: plain, converted, string, file-raw and masked flag variables.
void Populate(TVariableList* L) {
    TByteVariable::CreateParam(L, "DevInfo:AppType", 3);
    TByteVariable::CreateParam(L, "DevInfo:AppTarget", 1);
    TByteVariable::CreateParam(L, "TarvoConfig:CylCount", 4);
    TWordVariable::CreateParam(L, "TarvoConfig:Delay", 300);
    TIntVariable::CreateParam(L, "TarvoConfig:Total", 0);
    TDoubleVariable::CreateParam(L, "TarvoConfig:Volts", 1.5, "V", 1)
        ->SetEvents(TRawValueConversion(&Decode), TRawValueConversion(&Encode));
    TFileRawDataDoubleVariable::CreateParam(L, "TarvoMapCorrsVal1:Cell1", 2.5, "", 1)
        ->SetEvents(TRawValueConversion(&Decode), TRawValueConversion(&Encode));
    TStringVariable::CreateParam(L, "TarvoPanel:Note", "", "", 20);
    TBoolByteVariable* flags = TBoolByteVariable::CreateParam(L, "ObdConfig:Flags", 0);
    flags->CreateMaskedVariables(L, {"ObdConfig:A", "ObdConfig:B"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.sdf"));
    static TGlobalDevState dev;
    static TGlobalUIState ui;
    static TVariableList devModule, uiModule;
    // The static lambda runs only on the first input, so the states are filled and the crypt
    // handlers set once before any load.
    static const bool ready = [] {
        Populate(&devModule);
        Populate(&uiModule);
        dev.Append(&devModule, 0, -1);
        ui.Append(&uiModule, 0, -1);
        ui.SyncEvents(&dev);
        // Reading and writing both pass through the same CryptStream call with the default key.
        SetCryptStreamHandlers([](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); },
                               [](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); });
        return true;
    }();
    (void)ready;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Size));
    }
    // Only the UI state is given, so the load works on the OFF-LINE copy.
    TSettingsFile files(&ui, nullptr, nullptr);
    // The same bytes are read as a plain file and again as an encrypted one, so both decoding
    // paths see every input.
    for (bool encrypted : {false, true}) {
        try {
            bool written = false;
            files.LoadSettings(path, SettingsLoadSections(dtoSettings), {dtoSettings}, written, QString(),
                               false, true, encrypted, false);
        } catch (const EIniFileException&) {
            // A file that cannot be read is reported, never a crash.
        }
    }
    return 0;
}
