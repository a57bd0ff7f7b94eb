// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "core/ipc/PortMessage.h"

namespace tavro {

// Where the running program listens: $XDG_RUNTIME_DIR/tavro-qlx40.sock; empty when the runtime
// folder is refused.
std::string MessagePortPath();

// A blocking client of the message port, for programs without an event loop (tavroctl, the
// audio helper, a second start of the program). Every wait can be cut short with Abort.
class MessagePortClient {
  public:
    MessagePortClient();
    ~MessagePortClient();
    MessagePortClient(const MessagePortClient&) = delete;
    MessagePortClient& operator=(const MessagePortClient&) = delete;

    // False (see Error) when nobody listens there.
    bool Connect(const std::string& path = MessagePortPath());
    bool IsConnected() const { return fd_ >= 0; }
    // Names this client, so that the program can send to it by title.
    bool Register(const std::string& title);
    bool Send(const PortMessage& message);
    // Waits up to timeoutMs (-1: no limit) for the next message: 1 when one arrived, 0 on
    // time-out or after Abort, -1 when the connection ended or carried something unreadable.
    int Receive(PortMessage* out, int timeoutMs = -1);
    // Sends a request of `kind` and waits up to timeoutMs (-1: no limit) for its reply: 1 with
    // the reply in `out`, 0 on time-out or after Abort, -1 when it could not be sent or the
    // connection ended. Other messages that arrive meanwhile go to `onMessage`, or, without
    // one, wait for the next Receive.
    int Request(const std::string& kind, const std::string& body, PortReply* out, int timeoutMs,
                const std::function<void(const PortMessage&)>& onMessage = nullptr);
    // Ends a Receive of another thread, and every later one, at once. Safe in a signal handler.
    void Abort();
    void Close();
    const std::string& Error() const { return error_; }

  private:
    int Next(PortMessage* out, int timeoutMs);

    int fd_ = -1;
    int abortFd_ = -1;
    FrameDecoder decoder_;
    std::deque<PortMessage> waiting_;  // arrived while a request waited for its reply
    int64_t lastRequestId_ = 0;
    std::string error_;
};

// For command-line front ends ("tavroctl send", "tavroctl listen").

// Connects, sends one message and disconnects. False with the reason when it could not.
bool SendToProgram(const PortMessage& message, std::string* error,
                   const std::string& path = MessagePortPath());
// Connects, sends one request and waits for its reply (see MessagePortClient::Request); false
// with the reason when there was none.
bool RequestFromProgram(const std::string& kind, const std::string& body, PortReply* reply,
                        std::string* error, int timeoutMs,
                        const std::string& path = MessagePortPath());
// Hands every message the program sends to a connected client to `onMessage` until the client
// is aborted (returns 0) or the program goes away (returns -1).
int ListenToProgram(MessagePortClient& client,
                    const std::function<void(const PortMessage&)>& onMessage);
// One line for a person: "NAME wParam=W lParam=L", with " dwData=N data=B bytes" for data.
std::string DescribeMessage(const PortMessage& message);

}  // namespace tavro
