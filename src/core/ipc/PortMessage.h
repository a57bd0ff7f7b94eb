// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

// The messages other programs exchange with the running program through its message port.
// A message is named like a registered window message and carries wParam and lParam; a copy
// of data ("WM_COPYDATA") carries a data block with its dwData as well.
struct PortMessage {
    std::string name;
    int64_t wParam = 0;
    int64_t lParam = 0;
    bool hasData = false;
    uint64_t dwData = 0;
    std::string data;
};

// Message names.
inline constexpr const char* kProductMessage = "TAVRO QLX40 Driver";
inline constexpr const char* kUpdateProgressMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
inline constexpr const char* kLightControlAnnounceMessage =
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
inline constexpr const char* kLightControlSwitchMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";
inline constexpr const char* kDeviceReportRequestMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}";
inline constexpr const char* kAudioRequestMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";
inline constexpr const char* kCopyDataMessage = "WM_COPYDATA";
inline constexpr const char* kGameMessages[] = {"Game_Start", "Game_End", "Game_Kill",
                                                "Game_Death"};
// A client names itself with this message; its data is the title. The program sends to a
// client by its title: the device report to "VuroZoze", requests to the audio helper.
inline constexpr const char* kRegisterMessage = "tavro:register";
inline constexpr const char* kDeviceReportTitle = "VuroZoze";
inline constexpr const char* kAudioHelperTitle = "TAVRO QLX40 DriverAUDIORECORD";

// A frame on the wire, all numbers little-endian:
//   u32 body length, then the body: u16 name length, name (UTF-8), i64 wParam, i64 lParam,
//   u8 has-data flag, and with data: u64 dwData, u32 data length, data.
inline constexpr size_t kMaxPortName = 256;
inline constexpr size_t kMaxPortData = 1 << 20;

std::string EncodeFrame(const PortMessage& message);

// Requests: a client asks the running program for something and gets exactly one reply on the
// same connection. A request travels as a message named kRequestMessage with data: wParam is
// the client's request id, the data holds the kind's length (u16), the kind ("ui.tree", ...)
// and the body. The reply is a message named kReplyMessage with data: wParam the request's id,
// lParam the status (PortStatus), the data the body. Bodies are JSON text unless a kind says
// otherwise. A request whose kind cannot be read is answered with kPortBadRequest; a reply
// body larger than a frame carries becomes a kPortFailed reply saying so, never a cut one.
inline constexpr const char* kRequestMessage = "tavro:request";
inline constexpr const char* kReplyMessage = "tavro:reply";
inline constexpr size_t kMaxRequestKind = 64;

enum PortStatus : int64_t {
    kPortOk = 0,
    kPortUnknownKind = 1,  // nobody in the program takes this kind
    kPortBadRequest = 2,   // the body is not what the kind expects
    kPortFailed = 3,       // understood, but it could not be done; the body says why
};

struct PortRequest {
    int64_t id = 0;
    std::string kind;  // 1 to kMaxRequestKind bytes
    std::string body;
};

struct PortReply {
    int64_t id = 0;
    int64_t status = kPortOk;
    std::string body;
};

PortMessage EncodeRequest(const PortRequest& request);
// False when the message is not a request or its kind is missing or too long.
bool DecodeRequest(const PortMessage& message, PortRequest* out);
// The request's data must fit a frame (RequestFits); the client checks before it sends.
bool RequestFits(const PortRequest& request);
PortMessage EncodeReply(const PortReply& reply);
bool DecodeReply(const PortMessage& message, PortReply* out);

// Splits a byte stream into messages. Bytes may arrive in any pieces.
class FrameDecoder {
  public:
    enum class Result { kMessage, kNeedMore, kError };
    void Feed(std::string_view bytes) { buffer_.append(bytes); }
    // The next complete message. After kError the stream cannot be trusted any more.
    Result Next(PortMessage* out);
    const std::string& Error() const { return error_; }

  private:
    std::string buffer_;
    std::string error_;
};

}  // namespace tavro
