// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual devices' memory files (--sim-state): checked whole before anything changes, and
// whatever loads saves to a document that loads to the same memory.

#include <array>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "sim/VirtualDevice.h"

using namespace tavro;

namespace {

struct Devices {
    std::shared_ptr<VirtualHidBackend> backend = std::make_shared<VirtualHidBackend>();
    std::array<std::unique_ptr<VirtualDevice>, 4> all{
        VirtualDevice::Create(SimKind::Keyboard, backend),
        VirtualDevice::Create(SimKind::Mouse, backend),
        VirtualDevice::Create(SimKind::MousePad, backend),
        VirtualDevice::Create(SimKind::Headset, backend)};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Devices devices;
    const std::string text(fuzz::Text(data, size));
    for (const auto& device : devices.all) {
        const std::string before = device->StateJson();
        std::string error;
        if (!device->LoadStateJson(text, &error)) {
            FUZZ_CHECK(!error.empty());
            FUZZ_CHECK(device->StateJson() == before);
            continue;
        }
        const std::string saved = device->StateJson();
        FUZZ_CHECK(device->LoadStateJson(saved, &error));
        FUZZ_CHECK(device->StateJson() == saved);
    }
    return 0;
}
