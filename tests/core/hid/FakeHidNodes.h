// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A udev-free stand-in for the system's hidraw nodes: a table of nodes that the Linux backend
// lists, and an opener that hands out one end of a new SOCK_SEQPACKET pair per open, keeping
// the other end as the "device" side of that open file.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/hid/HidrawBackend.h"

namespace tavro::test {

class FakeHidNodes {
  public:
    ~FakeHidNodes() {
        for (auto& [name, ends] : ends_)
            for (int fd : ends)
                ::close(fd);
    }

    void Add(HidNode node) {
        std::lock_guard lock(mutex_);
        nodes_.push_back(std::move(node));
    }

    // Unplugs a node: it leaves the listing and every open file of it sees the device gone.
    void Unplug(const std::string& name) {
        std::lock_guard lock(mutex_);
        std::erase_if(nodes_, [&](const HidNode& n) { return n.name == name; });
        // A hang-up reaches the program at once; the descriptors are closed with the table, as
        // a test's device thread may still be reading them.
        for (int fd : ends_[name])
            ::shutdown(fd, SHUT_RDWR);
        auto& retired = ends_[name + "#unplugged"];
        retired.insert(retired.end(), ends_[name].begin(), ends_[name].end());
        ends_[name].clear();
    }

    // The device ends of the open files of a node, oldest first.
    std::vector<int> Ends(const std::string& name) {
        std::lock_guard lock(mutex_);
        return ends_[name];
    }

    // Sends an input report to every open file of the node, as hidraw does.
    void Broadcast(const std::string& name, const std::vector<uint8_t>& report) {
        std::lock_guard lock(mutex_);
        for (int fd : ends_[name])
            ::send(fd, report.data(), report.size(), MSG_NOSIGNAL);
    }

    // One report written by the program on a device end, waiting up to timeoutMs.
    static std::vector<uint8_t> Receive(int fd, int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return {};
        std::vector<uint8_t> report(8192);
        const ssize_t n = ::recv(fd, report.data(), report.size(), MSG_DONTWAIT);
        report.resize(n > 0 ? size_t(n) : 0);
        return report;
    }

    int opens = 0;

    class Enumerator : public HidNodeEnumerator {
      public:
        explicit Enumerator(std::shared_ptr<FakeHidNodes> nodes) : nodes_(std::move(nodes)) {}
        bool List(std::vector<HidNode>& out) override {
            std::lock_guard lock(nodes_->mutex_);
            out = nodes_->nodes_;
            return true;
        }

      private:
        std::shared_ptr<FakeHidNodes> nodes_;
    };

    class Opener : public HidNodeOpener {
      public:
        explicit Opener(std::shared_ptr<FakeHidNodes> nodes) : nodes_(std::move(nodes)) {}
        int Open(const HidNode& node, bool, bool) override {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -1;
            ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
            std::lock_guard lock(nodes_->mutex_);
            nodes_->ends_[node.name].push_back(pair[1]);
            ++nodes_->opens;
            return pair[0];
        }

      private:
        std::shared_ptr<FakeHidNodes> nodes_;
    };

    static std::shared_ptr<HidrawBackend> MakeBackend(const std::shared_ptr<FakeHidNodes>& nodes) {
        return std::make_shared<HidrawBackend>(std::make_unique<Enumerator>(nodes),
                                               std::make_unique<Opener>(nodes));
    }

  private:
    std::mutex mutex_;
    std::vector<HidNode> nodes_;
    std::map<std::string, std::vector<int>> ends_;
};

}  // namespace tavro::test
