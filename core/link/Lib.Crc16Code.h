#pragma once
// CRC-16 of the controller's frames: polynomial 0x1021, most significant bit first, no reflection,
// no final XOR (CRC-16/CCITT-FALSE when started from 0xFFFF). Table driven; pure, any thread.

#include <cstdint>
#include <span>

// The CRC of the first Count bytes of Data, continued from Init; Count 0 or less returns Init.
std::uint16_t Crc16(const std::uint8_t* Data, int Count, std::uint16_t Init);
inline std::uint16_t Crc16(std::span<const std::uint8_t> Data, std::uint16_t Init) {
    return Crc16(Data.data(), static_cast<int>(Data.size()), Init);
}
