/*
 * Builds the CRC lookup table at compile time and then folds each data byte through it, one table
 * step per byte.
 */
#include "Lib.Crc16Code.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        // Entry i is the CRC of byte i alone from a zero register: i is shifted through eight
        // polynomial steps.
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
            crc &= 0xFFFF;
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> KCrc16Table = MakeCrc16Table();

}  // namespace

std::uint16_t Crc16(const std::uint8_t* Data, int Count, std::uint16_t Init) {
    std::uint16_t crc = Init;
    for (int i = 0; i < Count; ++i) {
        // The high byte of the register, XORed with the data byte, picks the entry, and the low
        // byte moves up; a Count of 0 or less skips the loop.
        crc = static_cast<std::uint16_t>(KCrc16Table[((crc >> 8) ^ Data[i]) & 0xFF] ^ ((crc << 8) & 0xFFFF));
    }
    return crc;
}
