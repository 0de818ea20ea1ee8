#pragma once
// Firmware update files written by hand for the tests: a body of a given size and the 59-byte
// information trailer built from its fields, the check byte and the size byte computed unless a
// test sets them wrong on purpose.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <string>

struct TTrailerSpec {
    std::string Header = "###";
    std::uint8_t Type = 3;  // MPI, the application of boot target 2 (the simulated record's)
    std::uint8_t Target = 1;
    std::uint8_t Version = 0x12;
    std::uint8_t Release = 'a';
    std::uint8_t Revision = 3;
    std::string Build = std::string("10:20:30", 8) + '\0' + "Mar 05 2019" + '\0';
    std::string Description = "  MPI STD";
    std::uint8_t Options1 = 0;
    std::uint8_t Options2 = 0;
    std::array<std::uint8_t, 4> Modules = {7, 7, 7, 7};
    int CheckByte = -1;  // -1: the sum of bytes 3..56
    int SizeByte = -1;   // -1: the file size's low byte
};

inline QByteArray Body(int Size) {
    QByteArray body;
    for (int i = 0; i < Size; ++i) {
        body.append(static_cast<char>((i * 7 + i / 36) & 0xFF));
    }
    return body;
}

inline QByteArray UpdateFile(const QByteArray& Body, const TTrailerSpec& S) {
    QByteArray t(59, '\0');
    for (int i = 0; i < 3; ++i) {
        t[i] = S.Header[static_cast<std::size_t>(i)];
    }
    t[3] = static_cast<char>(S.Type);
    t[4] = static_cast<char>(S.Target);
    t[5] = static_cast<char>(S.Version);
    t[6] = static_cast<char>(S.Release);
    t[7] = static_cast<char>(S.Revision);
    for (std::size_t i = 0; i < 21; ++i) {
        t[static_cast<int>(8 + i)] = S.Build[i];
    }
    std::string description = S.Description;
    description.resize(20, ' ');
    for (std::size_t i = 0; i < 20; ++i) {
        t[static_cast<int>(29 + i)] = description[i];
    }
    t[50] = static_cast<char>(S.Options1);
    t[51] = static_cast<char>(S.Options2);
    for (int i = 0; i < 4; ++i) {
        t[53 + i] = static_cast<char>(S.Modules[static_cast<std::size_t>(i)]);
    }
    int sum = 0;
    for (int i = 3; i <= 56; ++i) {
        sum += static_cast<std::uint8_t>(t[i]);
    }
    t[57] = static_cast<char>(S.CheckByte >= 0 ? S.CheckByte : sum & 0xFF);
    const qsizetype size = Body.size() + 59;
    t[58] = static_cast<char>(S.SizeByte >= 0 ? S.SizeByte : size & 0xFF);
    return Body + t;
}
