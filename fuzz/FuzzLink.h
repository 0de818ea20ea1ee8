#pragma once
// The controller's side of the link for the fuzz targets, in memory: every request written gets the
// next scripted answer, byte for byte, and a read past it finds nothing (a silent line). The fuzz
// input is cut into answers by TFuzzAnswers; an answer can ask for its CRC to be made right, so
// that the fuzzer reaches the checks behind the CRC (a 16-bit CRC is out of its reach).
//
// Header only: each target is one program.

#include "CommunicatorBase.h"
#include "Lib.Protocols.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

class TFuzzTransport : public TCommunicatorBaseImpl {
public:
    TFuzzTransport() {
        setObjectName(QStringLiteral("CommunicatorSerialCom"));
        SetCommDevice(QStringLiteral("fuzz"));
    }
    ~TFuzzTransport() override { FOpen = false; }

    bool GetOpen() override { return FOpen; }
    QString FormatDeviceName(const QString& ADevice) override { return ADevice; }
    bool ClearBuffer(TCommunicatorClearBuffer Option) override {
        if (Option == cbRxOnly || Option == cbBothRxTx) {
            FRx.clear();
        }
        return FOpen;
    }
    bool ReadCommState() override { return true; }
    bool WriteCommState() override { return true; }

    // Answers in the order the requests will come.
    std::deque<std::vector<std::uint8_t>> Answers;

protected:
    void InternalOpen() override { FOpen = true; }
    void InternalClose() override { FOpen = false; }
    bool InternalRead(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) override {
        ReadNum = 0;
        while (ReadNum < Length && !FRx.empty()) {
            Data[static_cast<std::size_t>(Offset + ReadNum++)] = FRx.front();
            FRx.pop_front();
        }
        return ReadNum == Length;
    }
    bool InternalWrite(std::span<const std::uint8_t>, int Length, int& WrittenNum) override {
        WrittenNum = Length;
        if (!Answers.empty()) {
            FRx.insert(FRx.end(), Answers.front().begin(), Answers.front().end());
            Answers.pop_front();
        }
        return true;
    }

private:
    bool FOpen = false;
    std::deque<std::uint8_t> FRx;
};

// Cuts the input into answers: a control byte (bits 0-6: the answer's length, bit 7: make its CRC
// right when the answer holds the frame its length byte claims), then the answer's bytes. The last
// answer takes what is left when the input is shorter than its length.
inline std::deque<std::vector<std::uint8_t>> FuzzAnswers(const std::uint8_t* Data, std::size_t Size,
                                                         std::size_t LengthScale = 1) {
    std::deque<std::vector<std::uint8_t>> answers;
    std::size_t at = 0;
    while (at < Size) {
        const std::uint8_t control = Data[at++];
        const std::size_t wanted = (control & 0x7Fu) * LengthScale;
        const std::size_t length = wanted < Size - at ? wanted : Size - at;
        std::vector<std::uint8_t> answer(Data + at, Data + at + length);
        at += length;
        if ((control & 0x80u) && answer.size() >= 5 && answer[1] >= 5 && answer[1] <= answer.size()) {
            const std::span<std::uint8_t> frame(answer.data(), answer[1]);
            const std::uint16_t crc = FrameCrc(frame);
            frame[frame.size() - 2] = static_cast<std::uint8_t>(crc >> 8);
            frame[frame.size() - 1] = static_cast<std::uint8_t>(crc & 0xFF);
        }
        answers.push_back(std::move(answer));
    }
    return answers;
}
