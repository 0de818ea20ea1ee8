#pragma once
// A simulated gas controller on the master side of a pseudo-terminal. It parses request frames
// (0x77, length, code, data, CRC), checks their CRC (a bad one is counted and left unanswered, as the
// controller does) and answers each from, in this order: the one-shot replies queued for its code,
// the handler registered for its code, the default handler (silence unless set).
//
// A reply can be an answer (framed with 0x66 and the CRC here), an error frame, raw bytes, silence or
// a hang-up, and can be delayed, split with a pause (once, or into pieces of a few bytes), preceded
// by foreign bytes, cut short, carry a wrong code, length or CRC. A link fault can shape every reply
// (SetReplyFault), and the line can be unplugged and plugged in again under the same name, as a USB
// adapter's port vanishes and comes back (LinkPath, Unplug, Plug). With a baud rate set, requests
// count as arrived only after their wire time and answers go out byte by byte at the line's pace
// (10 bits a byte, 8N1).
//
// Teaching it a command is one SetHandler call: the handler gets the request and returns the reply,
// so module sections can be kept in a table of bytes per code and writes can update it (OnRequest
// sees every good request first). SetIdentity teaches it the identity exchange (connect answer and
// device-information record, with the application or the boot loader running). The controller runs
// its own thread; every method is thread-safe.

#include "Pty.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using TSimBytes = std::vector<std::uint8_t>;

struct TSimRequest {
    TSimBytes Frame;  // the whole request, preamble to CRC
    std::uint8_t Code() const { return Frame[2]; }
    // The bytes between the code and the CRC.
    TSimBytes Data() const { return TSimBytes(Frame.begin() + 3, Frame.end() - 2); }
};

struct TSimReply {
    enum TKind { rkAnswer, rkErrorFrame, rkRaw, rkSilence, rkHangUp };

    static TSimReply Answer(TSimBytes Data);
    static TSimReply ErrorFrame(std::uint8_t Info1, std::uint8_t Info2);
    static TSimReply Raw(TSimBytes Bytes);  // sent as they stand
    static TSimReply Silence();
    static TSimReply HangUp();
    // The answer to a write: one status byte (0xA5 accepted, 0xA6 accepted and to be read back).
    static TSimReply Status(std::uint8_t Value);
    // The answer to an action: the echoed action code, then Data (a result byte, for most actions).
    static TSimReply Action(std::uint8_t ActionCode, TSimBytes Data);

    TSimReply& WithDelay(std::chrono::milliseconds Value);
    TSimReply& WithForeign(TSimBytes Value);
    TSimReply& WithSplit(int At, std::chrono::milliseconds Pause);
    // Sent Size bytes at a time, with Pause after each piece.
    TSimReply& WithPieces(int Size, std::chrono::milliseconds Pause);
    TSimReply& WithCode(std::uint8_t Value);
    TSimReply& WithLength(std::uint8_t Value);  // the length byte, whatever the frame's real length
    TSimReply& WithCorruptCrc();
    TSimReply& WithDropLast(int Count);  // leave the last Count bytes off

    TKind Kind = rkAnswer;
    TSimBytes Data;
    std::chrono::milliseconds Delay{0};
    TSimBytes Foreign;
    int SplitAt = 0;
    int PieceSize = 0;
    std::chrono::milliseconds SplitPause{0};
    std::optional<std::uint8_t> Code;
    std::optional<std::uint8_t> Length;
    bool CorruptCrc = false;
    int DropLast = 0;
};

using TSimHandler = std::function<TSimReply(const TSimRequest&)>;

// The controller's 111-byte device-information record, field by field at the record offsets of the
// identity protocol (texts padded with zero bytes, the serial number most significant byte first).
struct TSimDeviceRecord {
    std::uint8_t AppType = 3;  // a TFirmwareType ordinal
    std::uint8_t AppTarget = 1;
    std::uint8_t AppMainVersion = 0x53;  // high nibble major, low nibble minor
    std::uint8_t AppRelease = 'D';
    std::uint8_t AppRevision = 1;
    std::string AppTime = "10:20:30";        // 8 bytes
    std::string AppDate = "Mar 05 2019";     // 11 bytes
    std::string AppDescription = "MPI STD";  // 20 bytes
    std::uint8_t AppBitOptions1 = 0;
    std::uint8_t AppBitOptions2 = 0;
    std::uint8_t BootType = 1;
    std::uint8_t BootTarget = 2;  // a TBootFirmwareTarget ordinal
    std::uint8_t BootMainVersion = 1;
    std::uint8_t BootRelease = 2;
    std::uint8_t BootRevision = 3;
    std::string BootTime = "09:08:07";
    std::string BootDate = "Jan 15 2018";
    std::string BootDescription = "BOOT";
    std::uint8_t BootBitOptions1 = 0;
    std::uint8_t BootBitOptions2 = 0;
    std::uint8_t ProductName = 2;
    std::uint8_t KitType = 1;
    std::uint8_t ApplicationType = 2;  // a TApplicationType ordinal
    std::uint8_t HardwareCylinders = 1;
    std::uint8_t EmulatorType = 0;
    std::uint32_t SerialNumber = 12345;
    std::uint8_t ProductionYear = 19;
    std::uint8_t ProductionMonth = 3;
    std::uint8_t ProductionDay = 7;
    std::uint8_t BootModuleVersion = 1;
    std::uint8_t AppMainModuleVersion = 7;
    std::uint8_t AppExt1ModuleVersion = 7;
    std::uint8_t AppExt2ModuleVersion = 7;
    std::uint8_t AppExt3ModuleVersion = 7;
    std::uint8_t HardwarePCB = 2;
    std::uint8_t ForceMasterSlave = 0;

    // The 111 bytes.
    TSimBytes Bytes() const;
};

// What the controller answers to the identity frames: the connect request (code 1) with the running
// firmware's type and target twice, the device-information request (code 2) with the record.
struct TSimIdentity {
    TSimDeviceRecord Record;
    // The boot loader runs (connect answer: the record's boot type and target), else the application.
    bool BootLoaderRunning = false;
    // Overrides of the connect answer's bytes 3 to 6, for answers that contradict themselves.
    std::optional<std::uint8_t> Type, Target, TypeRepeated, TargetRepeated;
    // Older firmware leaves the last field (force master/slave) off: a 115-byte frame.
    bool WithLastField = true;

    TSimBytes ConnectData() const;
    TSimBytes DeviceInfoData() const;
};

class TSimulatedController {
public:
    TSimulatedController();
    ~TSimulatedController();
    TSimulatedController(const TSimulatedController&) = delete;
    TSimulatedController& operator=(const TSimulatedController&) = delete;

    // The device path the transport opens: the line's own, or the link once LinkPath made it.
    QString PortPath() const;
    // The pair's own slave descriptor (to set or read the line's termios in tests).
    int SlaveFd() const { return FPty->SlaveFd(); }
    // A name of the port that stays the same across Unplug and Plug (a link in a folder of its own,
    // as udev names an adapter), made on the first call.
    QString LinkPath();
    // The port vanishes: the line hangs up (the transport reads EIO) and LinkPath names nothing.
    // The controller answers nothing until Plug. From the test's thread, like Plug.
    void Unplug();
    // A new line under LinkPath, served as before (handlers, sections and queued replies are kept).
    void Plug();
    // Shapes every reply before it goes out (junk before it, a wrong CRC, silence, slow pieces), or
    // no longer when empty. Called on the controller's thread.
    void SetReplyFault(std::function<void(const TSimRequest&, TSimReply&)> Fault);

    // A fixed answer with these data bytes for every request with Code.
    void SetAnswer(std::uint8_t Code, TSimBytes Data);
    void SetHandler(std::uint8_t Code, TSimHandler Handler);
    void SetDefaultHandler(TSimHandler Handler);
    // A module section behind a read code and a write code: reads answer the section's bytes, a
    // write stores its data bytes and answers WriteStatus.
    void ServeReadWrite(std::uint8_t ReadCode, std::uint8_t WriteCode, TSimBytes Initial,
                        std::uint8_t WriteStatus = 0xA5);
    // The section's bytes now; for the controller changing values by itself, SetSection.
    TSimBytes Section(std::uint8_t ReadCode) const;
    void SetSection(std::uint8_t ReadCode, TSimBytes Bytes);
    // Answers the two identity requests from Identity (replacing what served codes 1 and 2).
    void SetIdentity(const TSimIdentity& Identity);
    // A reply for the next request with Code only; several queue up in order.
    void Queue(std::uint8_t Code, TSimReply Reply);
    // Called on the controller's thread for every request with a good CRC, before its reply.
    void SetOnRequest(std::function<void(const TSimRequest&)> Hook);
    // Bits per second of the simulated line; 0 sends at once.
    void SetBaudRate(std::uint32_t Value);
    // Hangs the line up now (the transport reads EIO); the controller answers nothing more.
    void HangUp();

    // A request is being answered (a slow reply still going out, say).
    bool Answering() const { return FAnswering.load(); }

    int RequestCount(std::uint8_t Code) const;
    int TotalRequests() const;
    int BadCrcRequests() const;
    std::vector<TSimRequest> Requests() const;

    static TSimBytes BuildFrame(std::uint8_t Preamble, std::uint8_t Code, const TSimBytes& Data);
    static TSimBytes BuildRequest(std::uint8_t Code, const TSimBytes& Data) {
        return BuildFrame(0x77, Code, Data);
    }
    static TSimBytes BuildAnswer(std::uint8_t Code, const TSimBytes& Data) {
        return BuildFrame(0x66, Code, Data);
    }

private:
    using TClock = std::chrono::steady_clock;

    void Run();
    void HandleRequest(const TSimRequest& Request, TClock::time_point Arrived);
    TSimReply ReplyFor(const TSimRequest& Request);
    TSimBytes Render(const TSimRequest& Request, const TSimReply& Reply) const;
    // False when the controller is stopping.
    bool SleepUntil(TClock::time_point When);
    bool Send(const std::uint8_t* Data, std::size_t Count);
    void DoHangUp();

    // Replaced only by Plug, while no controller thread runs.
    std::unique_ptr<TPty> FPty;
    QString FLinkDir;
    QString FLinkPath;
    int FWake[2] = {-1, -1};  // wakes the thread's poll() on stop and hang-up
    mutable std::mutex FMutex;
    std::condition_variable FStopSignal;
    bool FStop = false;
    bool FHangUpRequested = false;
    std::map<std::uint8_t, TSimHandler> FHandlers;
    std::map<std::uint8_t, std::deque<TSimReply>> FQueued;
    TSimHandler FDefaultHandler;
    std::function<void(const TSimRequest&)> FOnRequest;
    std::function<void(const TSimRequest&, TSimReply&)> FReplyFault;
    std::uint32_t FBaudRate = 0;
    std::vector<TSimRequest> FRequests;
    std::map<std::uint8_t, TSimBytes> FSections;  // by read code, guarded by FMutex
    int FBadCrc = 0;
    std::atomic<bool> FAnswering{false};
    std::thread FThread;
};
