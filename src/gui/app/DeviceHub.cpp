/*
 * A hub without devices: its scan reports a finished first pass at once and then, like its light
 * sync, only waits for its stop event.
 */
#include "gui/app/DeviceHub.h"

#include "core/discovery/Catalogue.h"
#include "core/platform/Event.h"

namespace tavro {

void NoDeviceHub::RunScan(Event& stop, Listener& listener) {
    // The first pass is what shows the window.
    listener.FirstPassDone();
    stop.Wait();
}

void NoDeviceHub::RunLightSync(Event& stop) {
    stop.Wait();
}

std::vector<SupportedDevice> NoDeviceHub::SupportedDevices() const {
    std::vector<SupportedDevice> rows;
    for (const DeviceKind& kind : DeviceKinds())
        rows.push_back({kind.vendorId, kind.productId, kind.kindCode});
    return rows;
}

}  // namespace tavro
