// A settings file loaded into the real module states of the program, OFF-LINE: the header
// checks, every section read through the real variables (their converters, ranges and
// validators), the checks after loading (configuration, model, maps, corrections, emulations)
// and the copy into the device state. Questions are answered "Yes", so a load goes as far as the
// file lets it. Byte 0 picks the transfer option and whether the file is scrambled; the rest is
// the file. The seeds are parts of a file the program saved with its standard settings. Any
// crash, hang or sanitizer report is a finding; refused files are expected.
//
// The program is made once, with the standard values in both states; after every input each
// variable gets back the bytes it held then (only those the input changed are touched), so every
// input starts from the same program and a finding replays alone. What an input costs is the
// load itself: it resets the sections it loads and refreshes all of the UI state from the device
// state (some 10 600 variables, each decoded and announced again; a number without a text handler
// is formatted again only when its value changed).

// fuzz-runs: 30

#include "App.LoadChecks.h"
#include "App.SettingsFile.h"
#include "FuzzPlatform.h"
#include "FuzzProgram.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct TTarget {
    TTarget() {
        InstallLoadChecks(&Checks, &Files, nullptr);
        SetCryptStreamHandlers([](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); },
                               [](QByteArray& s) { TCommon::CryptStream(s, TCommon::DefaultCryptKey); });
        Path = Dir.filePath(QStringLiteral("fuzz.sdf"));
    }
    TYesPlatform Platform;
    TFuzzProgram Program;
    TSettingsFile Files{&Program.UIState, &Program.Logic, &Program.Manager};
    TLoadChecks Checks{Program.Tarvo,    Program.DI,     Program.Emul, Program.Device,
                       &Program.Manager, &Program.Logic, nullptr,      nullptr};
    QTemporaryDir Dir;
    QString Path;

    // The bytes of every variable of both states as the start left them, and putting them back.
    void TakeSnapshot() {
        for (TVariableList* list : {static_cast<TVariableList*>(&Program.UIState),
                                    static_cast<TVariableList*>(&Program.DevState)}) {
            for (TVariable* v : list->Variables()) {
                Snapshot.emplace_back(v, v->RawData());
            }
        }
    }
    void RestoreSnapshot() {
        for (auto& [variable, bytes] : Snapshot) {
            if (variable->RawData() != bytes) {
                variable->SetRawData(bytes, vcCopyData, false);
            }
            variable->SetDirty(false);
        }
    }
    std::vector<std::pair<TVariable*, TRawData>> Snapshot;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TTarget* target = [] {
        auto* made = new TTarget;  // kept to the end: the modules are the manager's children
        // The standard values in both states, as the program holds them after its start: a load
        // then changes only what its file changes.
        made->Program.Logic.SetStandardSettings({}, false);
        made->Program.UIState.CopyToDevState({vcopyReadOnly, vcopyWriteOnly});
        made->TakeSnapshot();
        return made;
    }();
    if (Size == 0) {
        return 0;
    }
    struct TRestore {
        TTarget* Target;
        ~TRestore() { Target->RestoreSnapshot(); }
    } restore{target};
    {
        QFile file(target->Path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(Data + 1), static_cast<qint64>(Size - 1));
    }
    const auto option = static_cast<TDataTransferOption>((Data[0] & 0x7F) % EnumCount<TDataTransferOption>());
    // A file that cannot be read is a warning, never an exception.
    bool written = false;
    target->Files.LoadSettings(target->Path, SettingsLoadSections(option), {option}, written, QString(),
                               false, true, (Data[0] & 0x80) != 0, false);
    return 0;
}
