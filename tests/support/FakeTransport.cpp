/*
 * Implements the in-memory transport. Reads take bytes from the front of Rx, and writes append to
 * Tx up to WriteLimit. Open and close toggle FOpen and count the calls. When a Throw flag is set,
 * ECommunicatorError is raised before any state or counter changes.
 */
#include "FakeTransport.h"

TFakeTransport::TFakeTransport(const QString& Name, QObject* AOwner) : TCommunicatorBaseImpl(AOwner) {
    setObjectName(Name);
}

TFakeTransport::~TFakeTransport() {
    FOpen = false;
}

bool TFakeTransport::ClearBuffer(TCommunicatorClearBuffer Option) {
    ++ClearCount;
    // A TX-only clear leaves Rx alone; the result is only whether the transport is open.
    if (Option == cbRxOnly || Option == cbBothRxTx) {
        Rx.clear();
    }
    return FOpen;
}

bool TFakeTransport::ReadCommState() {
    ++ReadCommStateCount;
    return CommStateResult;
}

bool TFakeTransport::WriteCommState() {
    ++WriteCommStateCount;
    return CommStateResult;
}

void TFakeTransport::DebugMessage(TCommunicatorDebugLevel Level, const QString& Text) {
    Traces << EnumName(Level) + QLatin1Char('|') + Text;
}

void TFakeTransport::InternalOpen() {
    if (ThrowOnOpen) {
        throw ECommunicatorError(QStringLiteral("open failed"));
    }
    ++OpenCount;
    FOpen = true;
}

void TFakeTransport::InternalClose() {
    if (ThrowOnClose) {
        throw ECommunicatorError(QStringLiteral("close failed"));
    }
    // Closing a transport that is already closed is not counted.
    if (FOpen) {
        ++CloseCount;
    }
    FOpen = false;
}

bool TFakeTransport::InternalRead(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) {
    if (ThrowOnRead) {
        throw ECommunicatorError(QStringLiteral("read failed"));
    }
    ReadNum = 0;
    // Reads what is queued, up to Length bytes. With Length 4 and two bytes in Rx, ReadNum is 2,
    // Data[Offset] and Data[Offset+1] are filled, and the result is false.
    while (ReadNum < Length && !Rx.empty()) {
        Data[static_cast<std::size_t>(Offset + ReadNum++)] = Rx.front();
        Rx.pop_front();
    }
    return ReadNum == Length;
}

bool TFakeTransport::InternalWrite(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) {
    if (ThrowOnWrite) {
        throw ECommunicatorError(QStringLiteral("write failed"));
    }
    // With Length 10 and WriteLimit 3, only the first 3 bytes reach Tx, WrittenNum is 3 and the
    // result is false; with -1 all 10 are taken.
    WrittenNum = WriteLimit < 0 ? Length : std::min(Length, WriteLimit);
    Tx.insert(Tx.end(), Data.begin(), Data.begin() + WrittenNum);
    return WrittenNum == Length;
}
