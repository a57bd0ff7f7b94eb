// SPDX-License-Identifier: GPL-2.0-or-later
// The transport's cost per report: descriptor parsing and unpacking, and command round trips
// against a virtual device (a light frame is streamed every 50 ms while the PC drives the
// keyboard's lights, 7 reports by cable and 15 by receiver).

#include <benchmark/benchmark.h>

#include "core/hid/DeviceChannel.h"
#include "core/hid/HidReport.h"
#include "core/protocol/CommandSet.h"
#include "sim/SimTables.h"
#include "sim/VirtualDevice.h"

using namespace tavro;

namespace {

// Creates a virtual keyboard on a shared backend and plugs it. It then opens the command interface
// for the chosen route on the channel's matching HidInterface and sets link mode 1 for cable or 2
// for receiver.
struct Connected {
    explicit Connected(SimRoute route)
        : backend(std::make_shared<VirtualHidBackend>()),
          device(VirtualDevice::Create(SimKind::Keyboard, backend)),
          channel(backend) {
        device->Plug(SimRoute::Receiver);
        HidInterface& hid = route == SimRoute::Cable ? channel.cable : channel.receiver;
        hid.Open(device->CommandPath(route), true, true);
        channel.open = true;
        channel.SetLinkMode(route == SimRoute::Cable ? 1 : 2);
    }
    std::shared_ptr<VirtualHidBackend> backend;
    std::unique_ptr<VirtualDevice> device;
    DeviceChannel channel;
};

void ParseDescriptor(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh descriptor on each iteration, so every parse starts from empty.
        HidDescriptor d;
        benchmark::DoNotOptimize(ParseReportDescriptor(kSimCommandInterfaceDescriptor, d));
    }
}
BENCHMARK(ParseDescriptor);

void UnpackEventReport(benchmark::State& state) {
    HidDescriptor d;
    ParseReportDescriptor(kSimCommandInterfaceDescriptor, d);
    // Builds the input data items of the descriptor's third collection once, so the loop times
    // only UnpackReport on the fixed three-byte report.
    const HidCollectionInfo& events = d.collections[2];
    std::vector<HidDataItem> items = BuildDataItems(events, HidReportType::Input);
    const uint8_t report[3] = {3, 0x05, 0x05};
    for (auto _ : state)
        benchmark::DoNotOptimize(UnpackReport(report, 3, HidReportType::Input, items, events));
}
BENCHMARK(UnpackEventReport);

void StatusRoundTrip(benchmark::State& state) {
    Connected c(SimRoute::Cable);
    uint8_t status[6];
    for (auto _ : state) {
        // Any result other than RESULT_OK marks the run as failed instead of timing errors.
        if (CMD_READ_STATUS(c.channel, status, 6, 0) != RESULT_OK) state.SkipWithError("failed");
    }
}
BENCHMARK(StatusRoundTrip)->Unit(benchmark::kMicrosecond);

void LightFrame(benchmark::State& state) {
    // Argument 0 runs over cable and 1 over the receiver; ArgName labels it "receiver". The frame
    // is 342 bytes of 0x40.
    Connected c(state.range(0) ? SimRoute::Receiver : SimRoute::Cable);
    std::vector<uint8_t> frame(342, 0x40);
    for (auto _ : state) {
        if (CMD_LIGHT_FRAME(c.channel, frame.data(), frame.size()) != RESULT_OK)
            state.SkipWithError("failed");
    }
}
BENCHMARK(LightFrame)->Arg(0)->Arg(1)->ArgName("receiver")->Unit(benchmark::kMicrosecond);

}  // namespace
