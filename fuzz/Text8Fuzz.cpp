// The 8-bit text decoding on arbitrary bytes, in the code page of each interface language family:
// never a crash, and nothing lost: the text written back reads as the same text.

#include "Platform.TextCodec.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) {
        return 0;
    }
    static const char* const languages[] = {"en", "pl", "ru", "gr", "tr", "lt", "th"};
    SetLegacyTextLanguage(QString::fromLatin1(languages[Data[0] % std::size(languages)]));
    const QByteArray bytes(reinterpret_cast<const char*>(Data + 1), static_cast<qsizetype>(Size - 1));
    const QString text = DecodeText8(bytes);
    if (DecodeText8(EncodeText8(text)) != text) {
        __builtin_trap();
    }
    return 0;
}
