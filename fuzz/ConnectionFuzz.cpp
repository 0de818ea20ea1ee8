// The connection manager's connect on arbitrary controller answers (the handshake the port search
// makes on every port it tries, and the user's connect): the identity record, the
// connect answer's checks (integrity, type, target, product, application), the reconfiguration of
// the modules for the firmware found, and every enabled module's first read of its parameters,
// through the real manager, logic and modules. Then the init error frames as the user reads them
// and the identity formatted. The first input byte picks the firmware the user asked for and
// whether the connect is a port switch; the rest are the answers (FuzzLink.h, lengths in steps of
// two bytes). Any crash, hang or sanitizer report is a finding; a refused connect is expected.

// fuzz-runs: 500

#include "FuzzProgram.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TFuzzProgram* program = new TFuzzProgram;  // kept to the end: the modules are its children
    if (Size == 0) {
        return 0;
    }
    const std::uint8_t choice = Data[0];
    TFirmwareTypes wanted;
    if (choice & 0x01) {
        wanted.Include(ftGasEcu_DI);
    }
    if (choice & 0x02) {
        wanted.Include(ftBoot);
    }
    program->Transport.Answers = FuzzAnswers(Data + 1, Size - 1, 2);
    // The stored values are not cleared first: that resets every section and reads no byte.
    program->Manager.ConnectToDevice(QStringLiteral("fuzz"), false, false, wanted, (choice & 0x04) != 0,
                                     false);
    for (const TInitErrorFrame& frame : program->Manager.InitErrorFrames()) {
        (void)TOrvexManager::InitErrorFrameText(frame);
    }
    TFuzzProgram::Format(program->Device->DevState()->Variables());
    program->Manager.ClearInitErrorFrames();
    program->Manager.ClearSessionErrors();
    program->Manager.ComPortClose();
    return 0;
}
