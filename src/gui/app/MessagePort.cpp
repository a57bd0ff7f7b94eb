// SPDX-License-Identifier: GPL-2.0-or-later
#include "gui/app/MessagePort.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/platform/Diagnostics.h"

namespace tavro {

namespace {
// The first pause after an accept fails for lack of descriptors or memory. Each further failure
// doubles it, up to kLongestAcceptPauseMs: 10, 20, 40, 80, 160, 320, 640, then 1000 instead of
// 1280, and 1000 from then on until the backlog is drained.
constexpr int kFirstAcceptPauseMs = 10;
constexpr int kLongestAcceptPauseMs = 1000;

// Every write to a client goes through here: one that does not read what it is sent is
// disconnected (its disconnection drops it) before kMaxPendingOutput bytes wait for it. False
// when nothing was written.
bool WriteFrame(QLocalSocket* socket, const PortMessage& message) {
    const QByteArray frame = QByteArray::fromStdString(EncodeFrame(message));
    // The queued bytes plus the new frame are counted. A frame that would push a client's backlog
    // past kMaxPendingOutput is never queued: the client is aborted instead.
    if (socket->bytesToWrite() + frame.size() > MessagePort::kMaxPendingOutput) {
        DebugLog("message port: dropping a client that does not read what it is sent");
        // abort emits disconnected, and the handler set in Accept then calls Drop. Drop deletes
        // the socket only later, so callers may still use the pointer.
        socket->abort();
        return false;
    }
    // flush runs only while the socket object still exists after write.
    QPointer<QLocalSocket> alive(socket);
    socket->write(frame);
    if (alive) socket->flush();
    return true;
}
}  // namespace

MessagePort::MessagePort(QObject* parent) : QObject(parent) {
    // Single-shot: each failure in Accept arms the timer once with the current pause. On expiry
    // the paused notifier is enabled again and the backlog is drained at once.
    acceptRetry_.setSingleShot(true);
    connect(&acceptRetry_, &QTimer::timeout, this, [this] {
        if (acceptNotifier_) acceptNotifier_->setEnabled(true);
        Accept();
    });
}

MessagePort::~MessagePort() {
    // Close aborts every client and unlinks the socket path, so nothing is left at the path once
    // the port is gone.
    Close();
}

// SIGPIPE is ignored for the whole process, so a write to a peer that has closed fails with EPIPE
// instead.
bool MessagePort::Listen(const QString& path, QString* error) {
    // Writing to a client that has just gone must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // fail reads errno for its message, so it must run before any call that could change errno. It
    // closes fd only when a socket was opened (fd >= 0).
    auto fail = [error](const QString& what, int fd) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    };
    // The socket is made under a temporary name, given its mode and only then renamed into
    // place: nobody (a second start, a client) ever finds it at its path with another mode.
    const QByteArray final = QFile::encodeName(path);
    // The pid keeps two processes from binding the same temporary path: for process 4242, path P
    // is first made as P.new.4242.
    const QByteArray temporary = final + ".new." + QByteArray::number(::getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-filled and sun_path must keep room for the terminating zero. A name
    // exactly as long as sun_path is therefore rejected too.
    if (size_t(temporary.size()) >= sizeof address.sun_path) {
        if (error) *error = QStringLiteral("the socket path is too long: ") + path;
        return false;
    }
    std::memcpy(address.sun_path, temporary.constData(), size_t(temporary.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(QStringLiteral("no socket"), -1);
    ::unlink(temporary.constData());
    // A leftover temporary file was unlinked just before, since bind fails when the path already
    // exists.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail(QStringLiteral("cannot bind ") + path, fd);
    // The caller holds the single-instance lock, so a socket already at the path is a
    // leftover of a crash and is replaced.
    if (::chmod(temporary.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::rename(temporary.constData(), final.constData()) != 0) {
        // unlink may change errno, so errno is saved and restored: fail then reports why chmod,
        // listen or rename failed.
        const int saved = errno;
        ::unlink(temporary.constData());
        errno = saved;
        return fail(QStringLiteral("cannot listen at ") + path, fd);
    }
    // Connections are taken here rather than by a local server, which stops listening for good
    // after the first one it cannot take.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // listenFd_ also serves as the listening flag that Accept's loop tests on each turn.
    listenFd_ = fd;
    // The notifier fires while connections wait in the backlog. Close destroys it before it closes
    // the descriptor.
    acceptNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(acceptNotifier_.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
    // path_ is set only on success, so Close unlinks nothing after a failed Listen.
    path_ = final;
    return true;
}

void MessagePort::SetHandlers(MessageHandler onMessage, RegisterHandler onRegister) {
    onMessage_ = std::move(onMessage);
    onRegister_ = std::move(onRegister);
}

void MessagePort::Accept() {
    // The loop takes connections until accept4 reports EAGAIN. It also stops if a handler called
    // Close, which sets listenFd_ to -1.
    while (listenFd_ >= 0) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // EINTR, or a peer that left before it was taken, just moves on to the next
            // connection.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A drained backlog resets the pause, so the next failure starts again at
                // kFirstAcceptPauseMs.
                acceptPauseMs_ = 0;
                return;
            }
            // Out of descriptors or memory: the client waits in the backlog while the listening
            // socket stays readable, so the notifier rests until the pause is over.
            acceptPauseMs_ = acceptPauseMs_ ? std::min(2 * acceptPauseMs_, kLongestAcceptPauseMs)
                                            : kFirstAcceptPauseMs;
            DebugLogf("message port: cannot take a connection (%s); again in %d ms",
                      std::strerror(errno), acceptPauseMs_);
            acceptNotifier_->setEnabled(false);
            acceptRetry_.start(acceptPauseMs_);
            return;
        }
        auto* socket = new QLocalSocket(this);
        // When the socket refuses the descriptor, the descriptor is still ours to close.
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        // operator[] creates the entry, with an empty decoder and no title, before any signal can
        // reach Read. Read ignores sockets it does not know.
        clients_[socket];
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Drop(socket); });
        // Bytes that came in with the connection are read at once.
        if (socket->bytesAvailable() > 0) Read(socket);
    }
}

void MessagePort::Read(QLocalSocket* socket) {
    auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    // Every byte read goes into this client's decoder. The loop below takes whole frames out, so
    // one read may carry several frames or only part of one.
    it->second.decoder.Feed(socket->readAll().toStdString());
    // A handler may abort the socket, call Close or erase clients. So each turn checks the
    // QPointer and looks the client up again rather than keeping the iterator.
    QPointer<QLocalSocket> alive(socket);
    PortMessage message;
    while (alive) {
        it = clients_.find(socket);
        if (it == clients_.end()) return;
        const FrameDecoder::Result r = it->second.decoder.Next(&message);
        if (r == FrameDecoder::Result::kNeedMore) return;
        // A malformed frame aborts the connection, and the disconnected signal then drops the
        // client.
        if (r == FrameDecoder::Result::kError) {
            DebugLogf("message port: dropping a client: %s", it->second.decoder.Error().c_str());
            socket->abort();
            return;
        }
        // Registering sets the title that SendTo and HasClient go by. Registering again replaces
        // the earlier title.
        if (message.name == kRegisterMessage) {
            SetTitle(it->second, message.data);
            if (onRegister_) onRegister_(message.data);
        } else if (message.name == kRequestMessage) {
            HandleRequest(socket, message);
        } else if (onMessage_) {
            // from is the sender's registered title, or empty if it never registered.
            onMessage_(message, it->second.title);
        }
    }
}

// A later handler for the same kind replaces the earlier one.
void MessagePort::SetRequestHandler(const std::string& kind, RequestHandler handler) {
    requestHandlers_[kind] = std::move(handler);
}

// HandleRequest looks for an exchange handler before a plain one, so a kind set in both goes to
// the exchange handler.
void MessagePort::SetExchangeHandler(const std::string& kind, ExchangeHandler handler) {
    exchangeHandlers_[kind] = std::move(handler);
}

PortExchange::PortExchange(QLocalSocket* client, int64_t id) : client_(client), id_(id) {}

bool PortExchange::Send(const PortMessage& message) {
    if (!client_ || replied_) return false;
    // client_ is tested again after the write, so false comes back when the socket object was
    // destroyed meanwhile.
    return WriteFrame(client_, message) && client_;
}

void PortExchange::Reply(int64_t status, const std::string& body) {
    // Only the first Reply is sent. It also clears the gone callback, so a disconnect after the
    // reply calls nothing.
    if (replied_) return;
    replied_ = true;
    gone_ = nullptr;
    if (client_) WriteFrame(client_, EncodeReply({id_, status, body}));
}

void PortExchange::OnGone(std::function<void()> gone) {
    gone_ = std::move(gone);
    // A callback set after the client has already gone runs at once, so that disconnect is not
    // missed.
    if (!client_) Gone();
}

void PortExchange::Gone() {
    if (replied_ || !gone_) return;
    // The callback is moved out and cleared before it runs. Both disconnected and destroyed lead
    // here, yet it fires at most once, even if it calls back into the exchange.
    auto gone = std::move(gone_);
    gone_ = nullptr;
    gone();
}

void MessagePort::HandleRequest(QLocalSocket* socket, const PortMessage& message) {
    PortRequest request;
    const bool readable = DecodeRequest(message, &request);
    QPointer<QLocalSocket> client(socket);
    // The request id travels in wParam and is echoed in every reply, so the client can match each
    // answer to its request.
    const int64_t id = message.wParam;
    // The reply keeps only a QPointer to the client, so a handler may store it and answer later.
    // Once the socket object is destroyed, the reply writes nothing.
    const Reply reply = [client, id](int64_t status, const std::string& body) {
        if (client) WriteFrame(client, EncodeReply({id, status, body}));
    };
    // A request that cannot be decoded is answered with kPortBadRequest; no handler sees it.
    if (!readable) return reply(kPortBadRequest, R"({"error":"the request has no readable kind"})");
    if (const auto exchange = exchangeHandlers_.find(request.kind);
        exchange != exchangeHandlers_.end()) {
        auto e = std::make_shared<PortExchange>(socket, id);
        // Both disconnected and destroyed lead to Gone, which runs the callback at most once.
        connect(socket, &QLocalSocket::disconnected, this, [e] { e->Gone(); });
        connect(socket, &QObject::destroyed, this, [e] { e->Gone(); });
        exchange->second(request.body, e);
        return;
    }
    const auto handler = requestHandlers_.find(request.kind);
    if (handler == requestHandlers_.end())
        return reply(kPortUnknownKind, R"({"error":"no such request"})");
    handler->second(request.body, reply);
}

void MessagePort::Drop(QLocalSocket* socket) {
    // Drop is where the disconnected signal takes a client out of clients_. Its title is released
    // first, so HasClient stops reporting it.
    auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    SetTitle(it->second, {});
    clients_.erase(it);
    // Deletion is deferred because Drop runs inside the socket's own disconnected signal.
    socket->deleteLater();
}

void MessagePort::SetTitle(Client& client, const std::string& title) {
    // HasClient may run on other threads, hence the mutex. Titles form a multiset, so several
    // clients may share one. find then erase removes one copy only: if two clients registered as
    // "a" and one leaves, "a" is still counted once.
    std::lock_guard lock(titlesMutex_);
    if (!client.title.empty()) titles_.erase(titles_.find(client.title));
    client.title = title;
    if (!title.empty()) titles_.insert(title);
}

void MessagePort::Broadcast(const PortMessage& message) {
    Write(message, nullptr);
}

bool MessagePort::SendTo(const std::string& title, const PortMessage& message) {
    return Write(message, &title) > 0;
}

int MessagePort::Write(const PortMessage& message, const std::string* title) {
    // A write may find a client gone, which drops it from the list: walk a copy.
    QList<QPointer<QLocalSocket>> targets;
    // Targets are gathered as QPointers first. A write may abort a client, and Drop then erases it
    // from clients_, which must not happen while clients_ is being walked.
    for (auto& [socket, client] : clients_)
        if (!title || client.title == *title) targets.append(socket);
    int written = 0;
    for (const QPointer<QLocalSocket>& socket : targets)
        if (socket && WriteFrame(socket, message)) ++written;
    return written;
}

bool MessagePort::HasClient(const std::string& title) const {
    std::lock_guard lock(titlesMutex_);
    return titles_.count(title) > 0;
}

void MessagePort::Close() {
    for (auto& [socket, client] : clients_) {
        // Signals are cut first, so abort here does not reach Drop, which would erase from
        // clients_ during this loop.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    clients_.clear();
    {
        std::lock_guard lock(titlesMutex_);
        titles_.clear();
    }
    acceptRetry_.stop();
    // The notifier goes before the descriptor it watches is closed.
    acceptNotifier_.reset();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    acceptPauseMs_ = 0;
    // The socket file is removed only when Listen succeeded, which is when path_ was set.
    if (!path_.isEmpty()) ::unlink(path_.constData());
    path_.clear();
}

}  // namespace tavro
