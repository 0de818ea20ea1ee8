#pragma once
// An in-memory transport for tests of the communicator base and the switching communicator: bytes
// queued with Feed are read back, written bytes are kept, and every device operation can be made to
// fail or raise. Not for link tests: those use the serial transport on a pseudo-terminal.

#include "CommunicatorBase.h"

#include <QStringList>
#include <deque>

class TFakeTransport : public TCommunicatorBaseImpl {
public:
    explicit TFakeTransport(const QString& Name = QStringLiteral("Fake"), QObject* AOwner = nullptr);
    ~TFakeTransport() override;

    bool GetOpen() override { return FOpen; }
    QString FormatDeviceName(const QString& ADevice) override { return QStringLiteral("FAKE:") + ADevice; }
    bool ClearBuffer(TCommunicatorClearBuffer Option) override;
    bool ReadCommState() override;
    bool WriteCommState() override;

    void Feed(const std::vector<std::uint8_t>& Bytes) { Rx.insert(Rx.end(), Bytes.begin(), Bytes.end()); }

    std::deque<std::uint8_t> Rx;
    std::vector<std::uint8_t> Tx;
    QStringList Traces;  // "level|text" of every trace line
    int OpenCount = 0;
    int CloseCount = 0;
    int ReadCommStateCount = 0;
    int WriteCommStateCount = 0;
    int ClearCount = 0;
    bool CommStateResult = true;
    bool ThrowOnOpen = false;
    bool ThrowOnClose = false;
    bool ThrowOnRead = false;
    bool ThrowOnWrite = false;
    int WriteLimit = -1;  // bytes a write gets out; -1: all

protected:
    void DebugMessage(TCommunicatorDebugLevel Level, const QString& Text) override;
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalRead(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) override;
    bool InternalWrite(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) override;

private:
    bool FOpen = false;
};
