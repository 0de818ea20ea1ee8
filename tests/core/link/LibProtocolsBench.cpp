// Exchanges per second through the real chain (protocol, switching communicator, serial transport on
// a pseudo-terminal) against the simulated controller: unpaced, and paced as a 38400 baud line. The
// paced run is also given as a share of the wire-time limit for the same frames (10 bits a byte).

#include "CommunicatorSerial.h"
#include "Lib.CommunicationCommon.h"
#include "Lib.Protocols.h"
#include "SimulatedController.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr std::uint8_t KCode = 0x06;
constexpr int KRequestData = 8;  // a 13-byte request
constexpr int KAnswerData = 40;  // a 45-byte answer, the size of a readings section

void RunExchanges(benchmark::State& State, std::uint32_t Baud) {
    TSimulatedController sim;
    sim.SetAnswer(KCode, TSimBytes(KAnswerData, 0x5A));
    sim.SetBaudRate(Baud);
    TCommunicatorSerial serial;
    serial.SetBaudRate(commBR38400);
    serial.SetThreadSafe(true);
    serial.SetLockingStrategy(lsReadDataWithControl);
    TCommunicatorOrvex comm;
    comm.AddCommunicator(&serial);
    comm.SetCommDevice(sim.PortPath());
    comm.Open();
    TOrvexProtocol protocol(&comm, 0x77, 0x66, 0xEE, 7);

    TCommandArray command(KRequestData + 5, 0);
    command[0] = 0x77;
    command[1] = static_cast<std::uint8_t>(command.size());
    command[2] = KCode;
    TAnswerArray answer;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : State) {
        if (!protocol.SendAndReceive(command, answer)) {
            State.SkipWithError("exchange failed");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perSecond = seconds > 0 ? static_cast<double>(State.iterations()) / seconds : 0.0;
    State.counters["exchanges_per_s"] = perSecond;
    if (Baud) {
        const double bytes = static_cast<double>(command.size() + KAnswerData + 5);
        const double wireLimit = Baud / 10.0 / bytes;
        State.counters["wire_limit_per_s"] = wireLimit;
        State.counters["share_of_wire_limit"] = perSecond / wireLimit;
    }
}

void BM_ExchangeUnpaced(benchmark::State& State) {
    RunExchanges(State, 0);
}
void BM_ExchangePaced38400(benchmark::State& State) {
    RunExchanges(State, 38400);
}

BENCHMARK(BM_ExchangeUnpaced)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangePaced38400)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
