// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A device channel connected to a virtual device, opened as the device layer does.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "core/hid/DeviceChannel.h"
#include "sim/VirtualDevice.h"

namespace tavro::test {

// A command report with its checksum, as the program would build it.
inline std::vector<uint8_t> Request(uint8_t command, uint8_t length, uint16_t offset,
                                    const std::vector<uint8_t>& data = {}) {
    std::vector<uint8_t> r(64, 0);
    r[0] = 4;
    r[3] = command;
    r[4] = length;
    r[5] = uint8_t(offset & 0xFF);
    r[6] = uint8_t(offset >> 8);
    std::copy(data.begin(), data.end(), r.begin() + 8);
    unsigned sum = 0;
    for (size_t i = 3; i < 64; ++i)
        sum += r[i];
    r[1] = uint8_t(sum & 0xFF);
    r[2] = uint8_t(sum >> 8 & 0xFF);
    return r;
}

class SimFixture : public ::testing::Test {
  protected:
    void Make(SimKind kind) {
        backend = std::make_shared<VirtualHidBackend>();
        device = VirtualDevice::Create(kind, backend);
        ASSERT_TRUE(device);
        channel = std::make_unique<DeviceChannel>(backend);
        // Short time-outs keep the tests that wait for a missing reply quick.
        channel->SetTimeouts({300, 300, 300, 300});
    }

    // Opens the route's command interface on the channel and selects it.
    bool Connect(SimRoute route) {
        std::lock_guard lock(channel->ioLock);
        const bool viaReceiver = route == SimRoute::Receiver;
        HidInterface& hid = viaReceiver ? channel->receiver : channel->cable;
        if (!hid.Open(device->CommandPath(route), true, true)) return false;
        channel->open = true;
        channel->SetLinkMode(viaReceiver ? 2 : 1);
        return true;
    }

    // The requests the device received, as bytes.
    std::vector<std::vector<uint8_t>> Wire() {
        std::vector<std::vector<uint8_t>> out;
        for (const SimRequest& r : device->Requests())
            out.push_back(r.bytes);
        return out;
    }

    // One raw transaction: the reply's status byte, or -1 without a reply.
    int Status(const std::vector<uint8_t>& request, std::vector<uint8_t>* replyOut = nullptr) {
        std::vector<uint8_t> reply(64, 0);
        int transferred = 0;
        if (channel->Transact(request.data(), request.size(), reply.data(), reply.size(),
                              &transferred) != 1)
            return -1;
        if (replyOut) *replyOut = reply;
        return reply[7];
    }

    std::shared_ptr<VirtualHidBackend> backend;
    std::unique_ptr<VirtualDevice> device;
    std::unique_ptr<DeviceChannel> channel;
};

}  // namespace tavro::test
