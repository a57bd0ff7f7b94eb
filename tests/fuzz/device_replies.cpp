// SPDX-License-Identifier: GPL-2.0-or-later
// What a device answers, into the models: a virtual keyboard, mouse or mouse pad whose memory
// (information block, profile records, key table, light map, status) comes from the input, on
// its cable or its receiver, with a fault in its replies, read and downloaded to as the
// program does.
//
// Input: byte 0 the device (bits 0-1: keyboard, mouse, pad; bit 2 the receiver; bit 3 switched
// off; bit 4 a download after the reads, which the 10 ms before each session end make slow),
// byte 1 a fault (0 none), byte 2 the request it hits, byte 3 its parameter, then the bytes of
// the memory areas in the order above, each area keeping its own bytes where the input ran
// out.

#include <cstdlib>

#include "core/devices/KeyboardModel.h"
#include "core/devices/MouseModel.h"
#include "core/devices/MousePadModel.h"
#include "core/hub/DeviceHub.h"
#include "core/platform/Folders.h"
#include "fuzz/FuzzSupport.h"
#include "sim/VirtualDevice.h"

using namespace tavro;

namespace {

fuzz::Scratch scratch;

struct Kind {
    SimKind sim;
    int modelIndex;
    int kindCode;
};
constexpr Kind kKinds[] = {{SimKind::Keyboard, kKeyboardModelIndex, kKindKeyboard},
                           {SimKind::Mouse, kMouseModelIndex, kKindMouse},
                           {SimKind::MousePad, kMousePadModelIndex, kKindMousePad}};

bool Connect(DeviceModel& model, VirtualDevice& sim, bool viaReceiver) {
    DeviceChannel& ch = model.commandChannel;
    std::lock_guard lock(ch.ioLock);
    HidInterface& hid = viaReceiver ? ch.receiver : ch.cable;
    const SimRoute route = viaReceiver ? SimRoute::Receiver : SimRoute::Cable;
    if (hid.Open(sim.CommandPath(route), true, true) != 1) return false;
    ch.open = true;
    ch.SetLinkMode(viaReceiver ? 2 : 1);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        SetResourceDirOverride(TAVRO_SOURCE_DIR "/resources");
        return true;
    }();
    (void)once;
    if (size < 4) return 0;
    const Kind& kind = kKinds[(data[0] & 3) % 3];
    const bool viaReceiver = (data[0] & 4) && kind.sim != SimKind::MousePad;
    ::setenv("XDG_DATA_HOME", scratch.Fresh("data").c_str(), 1);

    auto backend = std::make_shared<VirtualHidBackend>();
    std::unique_ptr<VirtualDevice> sim = VirtualDevice::Create(kind.sim, backend);
    size_t at = 4;
    for (SimArea area :
         {SimArea::Info, SimArea::Params, SimArea::KeyTable, SimArea::LightMap, SimArea::Status}) {
        std::vector<uint8_t> bytes = sim->Area(area);
        for (size_t i = 0; i < bytes.size() && at < size; ++i)
            bytes[i] = data[at++];
        sim->SetArea(area, bytes);
    }
    if (viaReceiver) {
        sim->Plug(SimRoute::Receiver);
        sim->Unplug(SimRoute::Cable);
        sim->SetPoweredOn(!(data[0] & 8));
    }
    if (data[1] % 7) {
        SimFault fault;
        fault.type = static_cast<SimFault::Type>(data[1] % 7 - 1);
        fault.request = 1 + data[2] % 64;
        fault.delayMs = data[3] % 40;
        fault.command = data[3];
        sim->InjectFault(fault);
    }

    std::unique_ptr<DeviceModel> model = DeviceHub::MakeDevice(kind.modelIndex, backend);
    const DeviceKind& catalogue = DeviceKinds()[size_t(kind.modelIndex)];
    const int slot = FindInterfaceSlot(uint16_t(catalogue.vendorId), uint16_t(catalogue.productId),
                                       uint16_t(kind.kindCode), kRoleCommand);
    FUZZ_CHECK(slot >= 0);
    ConfigureDevice(*model, kind.modelIndex, InterfaceTable()[size_t(slot)]);
    model->commandChannel.SetTimeouts({20, 20, 20, 20});
    FUZZ_CHECK(Connect(*model, *sim, viaReceiver));

    model->ReadDevice();
    model->IsLinked();
    model->PollStatus();
    model->LastStatus();
    if (auto* keyboard = dynamic_cast<KeyboardModel*>(model.get())) {
        keyboard->ReadDeviceState();
        keyboard->CurrentLightFrame();
        for (int slot = 0; slot < kKeyboardSlots; ++slot)
            keyboard->PositionOfSlot(slot);
    } else if (auto* mouse = dynamic_cast<MouseModel*>(model.get())) {
        mouse->ReadDeviceState();
        for (int stage = 0; stage < kDpiStages; ++stage)
            mouse->DpiOfStage(stage);
        mouse->KeySlots();
    } else if (auto* pad = dynamic_cast<MousePadModel*>(model.get())) {
        pad->ReadDeviceState();
        pad->Record();
    }
    if (data[0] & 16) model->DownloadProfile();
    return 0;
}
