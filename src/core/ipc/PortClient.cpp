// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/ipc/PortClient.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/platform/Folders.h"

namespace tavro {

std::string MessagePortPath() {
    const std::string dir = RuntimeDir();
    // An empty path is passed on to Connect, which turns it into an error carrying RuntimeDir's
    // reason.
    return dir.empty() ? std::string() : dir + "tavro-qlx40.sock";
}

// The eventfd is non-blocking and close-on-exec. If it cannot be made, abortFd_ stays -1, Abort
// does nothing, and poll ignores that entry.
MessagePortClient::MessagePortClient() : abortFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MessagePortClient::~MessagePortClient() {
    Close();
    if (abortFd_ >= 0) ::close(abortFd_);
}

bool MessagePortClient::Connect(const std::string& path) {
    // Reconnecting drops the old socket and any messages still queued from it.
    Close();
    if (path.empty()) {
        std::string why;
        RuntimeDir(&why);
        error_ = "no private runtime folder: " + why;
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs one byte left for its terminating NUL, which the memcpy copies along with it.
    if (path.size() >= sizeof(address.sun_path)) {
        error_ = "socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error_ = "cannot reach the program at " + path + ": " + std::strerror(errno);
        Close();
        return false;
    }
    // A fresh decoder keeps leftover bytes or a stored error from an earlier connection from
    // affecting this one.
    decoder_ = FrameDecoder();
    return true;
}

bool MessagePortClient::Register(const std::string& title) {
    PortMessage m;
    m.name = kRegisterMessage;
    m.hasData = true;
    m.data = title;
    return Send(m);
}

bool MessagePortClient::Send(const PortMessage& message) {
    if (fd_ < 0) {
        error_ = "not connected";
        return false;
    }
    const std::string frame = EncodeFrame(message);
    size_t done = 0;
    while (done < frame.size()) {
        // MSG_NOSIGNAL makes a vanished peer produce an error here instead of SIGPIPE. The loop
        // keeps sending until a partial send has delivered the whole frame.
        const ssize_t n = ::send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = std::string("the program went away: ") + std::strerror(errno);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

int MessagePortClient::Receive(PortMessage* out, int timeoutMs) {
    // Messages set aside by Request are handed out first, in the order they arrived, so none are
    // lost.
    if (!waiting_.empty()) {
        *out = std::move(waiting_.front());
        waiting_.pop_front();
        return 1;
    }
    return Next(out, timeoutMs);
}

int MessagePortClient::Request(const std::string& kind, const std::string& body, PortReply* out,
                               int timeoutMs,
                               const std::function<void(const PortMessage&)>& onMessage) {
    // Ids start at 1 and rise for each request on this client; the reply is matched to the request
    // by this id.
    const PortRequest request{++lastRequestId_, kind, body};
    // Checked before sending because EncodeFrame would otherwise cut oversized data instead of
    // refusing it.
    if (!RequestFits(request)) {
        error_ = "the request's kind or body is too large for the message port";
        return -1;
    }
    if (!Send(EncodeRequest(request))) return -1;
    using Clock = std::chrono::steady_clock;
    // A single deadline covers the whole wait. For example, with 1000 ms and an unrelated message
    // at 400 ms, the next wait is about 600 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    PortMessage m;
    while (true) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = int(std::max<int64_t>(0, left.count()));
        }
        const int r = Next(&m, wait);
        if (r != 1) {
            if (r == 0) error_ = "no reply from the program in time";
            return r;
        }
        PortReply reply;
        if (DecodeReply(m, &reply) && reply.id == request.id) {
            *out = std::move(reply);
            return 1;
        }
        // Replies carrying another id are treated like any other message here.
        if (onMessage)
            onMessage(m);
        else
            waiting_.push_back(std::move(m));
    }
}

int MessagePortClient::Next(PortMessage* out, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (true) {
        // Messages already buffered by an earlier recv are returned without polling. A decoder
        // error stays set, so every later call fails the same way.
        switch (decoder_.Next(out)) {
            case FrameDecoder::Result::kMessage:
                return 1;
            case FrameDecoder::Result::kError:
                error_ = "unreadable message: " + decoder_.Error();
                return -1;
            case FrameDecoder::Result::kNeedMore:
                break;
        }
        if (fd_ < 0) {
            error_ = "not connected";
            return -1;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = int(std::max<int64_t>(0, left.count()));
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {abortFd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        // After an interrupted poll the remaining wait is recomputed from the fixed deadline, so
        // EINTR does not extend the time-out.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            error_ = std::string("poll: ") + std::strerror(errno);
            return -1;
        }
        // The eventfd is never read, so it stays readable after Abort and ends this wait and every
        // later one at once.
        if (fds[1].revents & POLLIN) return 0;  // aborted
        if (ready == 0) return 0;               // time-out
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        // recv returning 0 means the peer closed the socket.
        if (n <= 0) {
            error_ = "the program closed the connection";
            return -1;
        }
        decoder_.Feed(std::string_view(buffer, size_t(n)));
    }
}

void MessagePortClient::Abort() {
    const uint64_t one = 1;
    // Writing the 8-byte counter is all an eventfd needs to become readable.
    if (abortFd_ >= 0) (void)!::write(abortFd_, &one, sizeof one);
}

void MessagePortClient::Close() {
    // abortFd_ and the decoder are left as they are, so an earlier Abort still holds after Close.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    waiting_.clear();
}

bool SendToProgram(const PortMessage& message, std::string* error, const std::string& path) {
    MessagePortClient client;
    // The client closes its socket when it goes out of scope, and the error is copied only on
    // failure.
    const bool sent = client.Connect(path) && client.Send(message);
    if (!sent && error) *error = client.Error();
    return sent;
}

bool RequestFromProgram(const std::string& kind, const std::string& body, PortReply* reply,
                        std::string* error, int timeoutMs, const std::string& path) {
    MessagePortClient client;
    // No onMessage is given, so unrelated messages are queued and dropped along with the client.
    const bool answered = client.Connect(path) && client.Request(kind, body, reply, timeoutMs) == 1;
    if (!answered && error) *error = client.Error();
    return answered;
}

int ListenToProgram(MessagePortClient& client,
                    const std::function<void(const PortMessage&)>& onMessage) {
    PortMessage message;
    while (true) {
        // No time limit is passed, so only an Abort (0) or the end of the connection (-1) stops
        // the loop.
        const int r = client.Receive(&message);
        if (r != 1) return r;
        onMessage(message);
    }
}

std::string DescribeMessage(const PortMessage& m) {
    // For example, "X wParam=1 lParam=2 dwData=5 data=1024 bytes".
    std::string text =
        m.name + " wParam=" + std::to_string(m.wParam) + " lParam=" + std::to_string(m.lParam);
    if (m.hasData)
        text += " dwData=" + std::to_string(m.dwData) + " data=" + std::to_string(m.data.size()) +
                " bytes";
    return text;
}

}  // namespace tavro
