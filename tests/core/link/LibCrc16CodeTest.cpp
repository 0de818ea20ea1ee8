// labels: core
// The frames' CRC-16 against its known vectors.

#include "Lib.Crc16Code.h"
#include "Lib.Protocols.h"

#include <gtest/gtest.h>

namespace {

TEST(Crc16, KnownVectors) {
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(digits, 9, 0xFFFF), 0x29B1);
    // Continuing from an intermediate value gives the same as one pass.
    EXPECT_EQ(Crc16(digits + 4, 5, Crc16(digits, 4, 0xFFFF)), 0x29B1);
    EXPECT_EQ(Crc16(digits, 0, 0x1234), 0x1234);
    EXPECT_EQ(Crc16(digits, -3, 0x1234), 0x1234);
}

TEST(Crc16, IdentityRequestsCarryTheirFrameCrc) {
    struct Row {
        std::vector<std::uint8_t> Frame;
    } rows[] = {{{0x77, 0x05, 0x01, 0x7E, 0xD0}}, {{0x77, 0x05, 0x02, 0x4E, 0xB3}}};
    for (const Row& row : rows) {
        const std::uint16_t crc = FrameCrc(row.Frame);
        EXPECT_EQ(crc >> 8, row.Frame[3]);
        EXPECT_EQ(crc & 0xFF, row.Frame[4]);
    }
}

}  // namespace
