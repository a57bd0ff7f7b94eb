/*
 * Implements the locked accessors of one device's light state and the thread that runs its light
 * routine once per tick. Each accessor takes only the lock for its own fields: lightLock for
 * colours and records, effectLock for the per-light list, and programLock for the program. Getters
 * return copies. DeviceLightThread drives a WorkerThread: Start stops any earlier run and then
 * loops until WaitForNextTick reports a stop, skipping passes while the device cannot be reached
 * or is being synchronised; Stop joins the thread and logs how it ended.
 */
#include "core/devices/DeviceLight.h"

#include "core/platform/Diagnostics.h"
#include "core/platform/Time.h"

namespace tavro {

void DeviceLightState::SetLightCount(int count) {
    // A negative count gives zero lights.
    if (count < 0) count = 0;
    {
        // The two locks are taken one after the other, never held together, and in the order the
        // header sets.
        std::lock_guard lock(lightLock);
        lightColors.assign(size_t(count), CustomColor{});
    }
    std::lock_guard lock(effectLock);
    lightList.assign(size_t(count), LightRecord{});
}

int DeviceLightState::LightCount() const {
    std::lock_guard lock(lightLock);
    return static_cast<int>(lightColors.size());
}

void DeviceLightState::SetLightColor(int index, uint32_t packed) {
    std::lock_guard lock(lightLock);
    // An index outside the lights changes nothing.
    if (index < 0 || size_t(index) >= lightColors.size()) return;
    lightColors[size_t(index)] = UnpackLightColor(packed);
}

uint32_t DeviceLightState::GetLightColor(int index) const {
    std::lock_guard lock(lightLock);
    if (index < 0 || size_t(index) >= lightColors.size()) return 0;
    return PackLightColor(lightColors[size_t(index)]);
}

std::vector<CustomColor> DeviceLightState::Colors() const {
    std::lock_guard lock(lightLock);
    // A copy, so the caller reads the colours without holding lightLock.
    return lightColors;
}

void DeviceLightState::SetColors(const std::vector<CustomColor>& colors) {
    std::lock_guard lock(lightLock);
    // Copies as many entries as both vectors hold; extra input is ignored, and lights past the end
    // of the input keep their colours.
    for (size_t i = 0; i < colors.size() && i < lightColors.size(); ++i)
        lightColors[i] = colors[i];
}

LightRecord DeviceLightState::GetLightInfo() const {
    std::lock_guard lock(lightLock);
    return lightInfo;
}

void DeviceLightState::SetLightInfo(const LightRecord& record) {
    std::lock_guard lock(lightLock);
    lightInfo = record;
}

AudioLightRecord DeviceLightState::GetAudioLightInfo() const {
    std::lock_guard lock(lightLock);
    return audioLightInfo;
}

void DeviceLightState::SetAudioLightInfo(const AudioLightRecord& record) {
    std::lock_guard lock(lightLock);
    audioLightInfo = record;
}

LightRecord DeviceLightState::GetDeviceLight() const {
    std::lock_guard lock(lightLock);
    return deviceLight;
}

void DeviceLightState::SetDeviceLight(const LightRecord& record) {
    std::lock_guard lock(lightLock);
    deviceLight = record;
}

std::vector<LightRecord> DeviceLightState::GetLightList() const {
    std::lock_guard lock(effectLock);
    return lightList;
}

void DeviceLightState::SetLightList(std::vector<LightRecord> list) {
    std::lock_guard lock(effectLock);
    lightList = std::move(list);
}

std::vector<LightEffectStep> DeviceLightState::GetLightProgram() const {
    std::lock_guard lock(programLock);
    return lightProgram;
}

void DeviceLightState::SetLightProgram(std::vector<LightEffectStep> program) {
    std::lock_guard lock(programLock);
    lightProgram = std::move(program);
    // The length is stored and the step reset under the same lock as the new program, so the
    // program always starts again at step 0.
    programLength = static_cast<int>(lightProgram.size());
    programStep = 0;
}

DeviceLightThread::DeviceLightThread(std::string name, DeviceLightState& state,
                                     std::function<bool()> reachable, std::string exitText)
    : state_(state),
      reachable_(std::move(reachable)),
      exitText_(std::move(exitText)),
      worker_(std::move(name)) {}

DeviceLightThread::~DeviceLightThread() {
    Stop();
}

void DeviceLightThread::Start(LightStepRoutine& routine) {
    // Stops any earlier run, so at most one thread uses a routine; the pass count starts again
    // from zero.
    Stop();
    passes_ = 0;
    worker_.Start([this, &routine](Event& stop) {
        while (!WaitForNextTick(stop)) {
            if (reachable_ && !reachable_()) {
                // Waits 100 ms on the stop event instead of a tick and leaves the loop as soon as
                // stop is set.
                if (stop.Wait(100)) break;
                continue;
            }
            // While the device is being synchronised the pass is skipped, but the thread keeps
            // waiting for ticks.
            if (state_.LightSynced.load()) continue;
            routine.Pass();
            ++passes_;
        }
        // Logged once, when the loop ends for any reason.
        DebugLog(exitText_);
    });
}

bool DeviceLightThread::Stop(int timeoutMs) {
    // Read before stopping, so the end is logged only for a thread that was actually running.
    const bool wasRunning = worker_.Running();
    const bool ended = worker_.Stop(timeoutMs);  // also joins a thread that ended by itself
    if (wasRunning) LogThreadEnd(ended);
    return ended;
}

void LogThreadEnd(bool endedInTime) {
    DebugLog(endedInTime ? "线程退出：：对象处于激发状态" : "线程退出：：对象处于非激发状态，超时");
}

}  // namespace tavro
