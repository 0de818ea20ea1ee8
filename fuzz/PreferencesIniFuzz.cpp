// The program's INI file mapped to its typed preferences: any bytes as the file, read into the
// sections "Settings", "Preferences" and "ShowHide" of a real configuration, written back, read
// and written once more. Whatever the file held, the second write must give the first one's
// text: every preference keeps a value it can write and read back. Any crash, hang, sanitizer
// report or difference is a finding.

// fuzz-runs: 2000

#include "App.Preferences.h"
#include "Platform.IniFiles.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

QByteArray LoadAndSave(TConfig& Config, const QByteArray& Bytes) {
    TMemIniFile in(QString{});
    in.LoadFromBytes(Bytes);
    TMemIniFile out(QString{});
    for (TConfigSection* section :
         {static_cast<TConfigSection*>(Config.Settings()), static_cast<TConfigSection*>(Config.Preferences()),
          static_cast<TConfigSection*>(Config.ShowHide())}) {
        section->Load(in);
        section->Save(out);
    }
    return out.ToBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TConfig* config = new TConfig;  // never Init: no file of the user's is touched
    const QByteArray written =
        LoadAndSave(*config, QByteArray(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size)));
    if (LoadAndSave(*config, written) != written) {
        __builtin_trap();  // a preference that does not survive its own write
    }
    return 0;
}
