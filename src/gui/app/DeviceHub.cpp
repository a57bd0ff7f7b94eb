#include "gui/app/DeviceHub.h"

#include "core/platform/Event.h"

namespace tavro {

void NoDeviceHub::RunScan(Event& stop, Listener& listener) {
    listener.FirstPassDone();
    stop.Wait();
}

void NoDeviceHub::RunLightSync(Event& stop) {
    stop.Wait();
}

std::vector<SupportedDevice> NoDeviceHub::SupportedDevices() const {
    // The catalogue's device kinds (mouse, keyboard, mouse pad, headset); the device hub takes
    // them from the catalogue tables.
    return {{0x320F, 0x50EF, 2}, {0x320F, 0x5055, 1}, {0x320F, 0x1004, 3}, {0x0C76, 0x1630, 7}};
}

}  // namespace tavro
