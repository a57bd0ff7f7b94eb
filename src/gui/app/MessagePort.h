// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/ipc/PortMessage.h"

class QSocketNotifier;

namespace tavro {

// The program's end of the message port: a local socket, readable and writable only by its
// user, that other programs (a second start, tavroctl, the audio helper, game integrations)
// connect to. Their messages go to the message handler; the program broadcasts to every
// client or sends to one client by the title it registered.
// One request answered piece by piece, on the UI thread: messages to the client that asked,
// then the reply. When that client goes away first, what it asked may stop (OnGone).
class PortExchange {
  public:
    PortExchange(QLocalSocket* client, int64_t id);
    int64_t Id() const { return id_; }
    // A message to the client; false once it is gone.
    bool Send(const PortMessage& message);
    // Ends the exchange (nothing more is sent after it).
    void Reply(int64_t status, const std::string& body);
    bool ClientGone() const { return !client_; }
    // Called once when the client disconnects before the reply (at once when it already did).
    void OnGone(std::function<void()> gone);

  private:
    friend class MessagePort;
    void Gone();

    QPointer<QLocalSocket> client_;
    const int64_t id_;
    bool replied_ = false;
    std::function<void()> gone_;
};

// The port keeps listening when a connection cannot be taken (no file descriptor left): it
// tries again after a pause that grows up to a second. A client that does not read what it is
// sent (messages, replies, the pieces of an exchange) is dropped once kMaxPendingOutput bytes
// wait for it, so that it cannot make the program hold ever more memory.
class MessagePort : public QObject {
  public:
    using MessageHandler = std::function<void(const PortMessage& message, const std::string& from)>;
    using RegisterHandler = std::function<void(const std::string& title)>;
    // The answer to one request: call it once, now or later; a client gone meanwhile gets
    // nothing.
    using Reply = std::function<void(int64_t status, const std::string& body)>;
    using RequestHandler = std::function<void(const std::string& body, const Reply& reply)>;
    static constexpr qint64 kMaxPendingOutput = 4 << 20;  // four of the largest frames

    explicit MessagePort(QObject* parent = nullptr);
    ~MessagePort() override;

    // Listens at `path`; the socket is there with mode 0600 from its first moment. The caller
    // holds the single-instance lock, so a socket already there is a leftover of a crash and
    // is replaced.
    bool Listen(const QString& path, QString* error);
    void SetHandlers(MessageHandler onMessage, RegisterHandler onRegister);
    // Requests of `kind` (PortMessage.h) go to `handler`; a kind without one is answered with
    // kPortUnknownKind.
    void SetRequestHandler(const std::string& kind, RequestHandler handler);
    // Requests of `kind` answered piece by piece (PortExchange).
    using ExchangeHandler =
        std::function<void(const std::string& body, std::shared_ptr<PortExchange> exchange)>;
    void SetExchangeHandler(const std::string& kind, ExchangeHandler handler);
    void Broadcast(const PortMessage& message);
    // False when no client registered under that title.
    bool SendTo(const std::string& title, const PortMessage& message);
    // Whether a client of that title is connected; from any thread.
    bool HasClient(const std::string& title) const;
    void Close();

  private:
    struct Client {
        FrameDecoder decoder;
        std::string title;
    };
    void Accept();
    void Read(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);
    void SetTitle(Client& client, const std::string& title);
    void HandleRequest(QLocalSocket* socket, const PortMessage& message);
    // To every client, or to those of one title; returns how many it was written to.
    int Write(const PortMessage& message, const std::string* title);

    int listenFd_ = -1;
    std::unique_ptr<QSocketNotifier> acceptNotifier_;
    QTimer acceptRetry_;  // after a connection that could not be taken
    int acceptPauseMs_ = 0;
    QByteArray path_;  // where the socket is, while listening
    std::map<QLocalSocket*, Client> clients_;
    MessageHandler onMessage_;
    RegisterHandler onRegister_;
    std::map<std::string, RequestHandler> requestHandlers_;
    std::map<std::string, ExchangeHandler> exchangeHandlers_;
    mutable std::mutex titlesMutex_;
    std::multiset<std::string> titles_;
};

}  // namespace tavro
