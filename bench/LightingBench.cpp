// SPDX-License-Identifier: GPL-2.0-or-later
// Light engine benchmarks: one step of every effect over the keyboard's 170 lights, the
// per-light engine, the program player, the steppers, the sync step, the band levels, and a
// measurement of a real keyboard light thread (wakes per second and CPU share).

#include <benchmark/benchmark.h>

#include <time.h>

#include <array>
#include <atomic>
#include <vector>

#include "core/lighting/BandLevels.h"
#include "core/lighting/KeyboardEffects.h"
#include "core/lighting/LightEffects.h"
#include "core/lighting/LightStepper.h"
#include "core/lighting/LightThread.h"
#include "core/lighting/MouseEffects.h"
#include "core/lighting/MusicEffects.h"
#include "core/lighting/SyncEngine.h"
#include "core/platform/Event.h"
#include "core/platform/Time.h"
#include "core/platform/WorkerThread.h"

using namespace tavro;

namespace {

// A keyboard-sized state running `mode` with wheel colours at full brightness and speed.
void Prepare(LightState& s, uint8_t mode) {
    // Fills a fresh LightRecord and copies it into lightInfo, mirrors the mode and speed into
    // deviceLight, and sets the audio fields. Only then does it call RestartKeyboardEffect, so the
    // restart sees the finished settings.
    LightRecord info;
    info.SelectItem = mode;
    info.Light = 4;
    info.Speed = 4;
    info.Fx = 1;
    info.MultiColor = 1;
    info.Red = 200;
    s.lightInfo = info;
    s.deviceLight.mode = mode;
    s.deviceLight.speed = 4;
    s.audioLightInfo.AudioMode = 0;
    s.audioLightInfo.SevenColorFlags = 1;
    RestartKeyboardEffect(s, mode);
}

// One timed case. The mode only goes to Prepare; `step` is what each iteration runs and times. It
// gets the current tick so that timed effects and effects driven by key presses can use it.
struct EffectCase {
    const char* name;
    uint8_t mode;
    void (*step)(LightState&, uint32_t now);
};

// Adapts an effect that takes only the state to the EffectCase signature by dropping the tick, so
// every row of kEffects shares one function-pointer type.
template <void (*Effect)(LightState&)>
void Untimed(LightState& s, uint32_t) {
    Effect(s);
}

// Music steps take the levels of a block each time.
template <uint8_t AudioMode>
void Music(LightState& s, uint32_t now) {
    // Builds 25 levels from the tick and the index, each in 0..2399, so every call feeds a
    // different block. Example: now 16 gives 592 for i 0 and 693 for i 1.
    std::array<int32_t, 25> levels;
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = int32_t((now * 37 + i * 101) % 2400);
    // Set on every call, before the levels are fed, so each instantiation runs its own audio mode
    // even though all music rows share mode 29.
    s.audioLightInfo.AudioMode = AudioMode;
    FeedAudioLevels(s, levels.data(), levels.size());
    LightMusic(s);
}

// BM_EffectStep advances the tick by 16, so `now % 8` is 0 on every call and each step starts a
// ripple. The ripple's light moves with the tick (now % kKeyLights).
void RippleWithKeys(LightState& s, uint32_t now) {
    if (now % 8 == 0) TriggerRipple(s, static_cast<int>(now % kKeyLights), 1);
    LightRippleHue(s);
}

// Triggers a cross on every call, at a light chosen from the tick, before the spots are drawn. The
// trigger is therefore part of the timed step.
void CrossWithKeys(LightState& s, uint32_t now) {
    TriggerCross(s, static_cast<int>(now % kKeyLights), 1 + now % 2);
    LightSpots(s);
}

// kRegistered registers one benchmark per row. Rows may share a mode (29 for all music styles, 5
// and 6 for both keyboard and mouse effects) because the mode only chooses what Prepare restarts.
const EffectCase kEffects[] = {
    {"BreathCycle", 5, Untimed<LightBreathCycle>},
    {"BreathFourColor", 26, Untimed<LightBreathFourColor>},
    {"Static", 6, Untimed<LightStatic>},
    {"SpectrumCycle", 4, Untimed<LightSpectrumCycle>},
    {"BlinkCycle", 23, LightBlinkCycle},
    {"BlinkFourColor", 27, LightBlinkFourColor},
    {"Off", 20, Untimed<LightOff>},
    {"KeyboardBreathCycle", 5, Untimed<KeyboardBreathCycle>},
    {"KeyboardStatic", 6, Untimed<KeyboardStatic>},
    {"ColumnWave", 1, Untimed<LightColumnWave>},
    {"ColumnFlow", 2, Untimed<LightColumnFlow>},
    {"SnakeWave", 3, Untimed<LightSnakeWave>},
    {"Spots", 7, Untimed<LightSpots>},
    {"CrossWithKeys", 25, CrossWithKeys},
    {"RippleHueWithKeys", 8, RippleWithKeys},
    {"Ripple", 9, Untimed<LightRipple>},
    {"Stars", 10, Untimed<LightStars>},
    {"RainbowFlow", 11, Untimed<LightRainbowFlow>},
    {"RowWave", 12, Untimed<LightRowWave>},
    {"RippleBounce", 13, Untimed<LightRippleBounce>},
    {"Twinkle", 14, Untimed<LightTwinkle>},
    {"TwinkleFast", 15, Untimed<LightTwinkleFast>},
    {"RippleLoop", 16, Untimed<LightRippleLoop>},
    {"ZoneColor", 17, Untimed<LightZoneColor>},
    {"Rings", 18, Untimed<LightRings>},
    {"CustomBrightness", 19, Untimed<ApplyCustomBrightness>},
    {"SnakeFill", 21, Untimed<LightSnakeFill>},
    {"Intro", 22, Untimed<LightIntro>},
    {"Rain", 24, Untimed<LightRain>},
    {"Brightness", 30, Untimed<ApplyBrightness>},
    {"MusicA", 29, Music<0>},
    {"MusicD", 29, Music<1>},
    {"MusicH", 29, Music<2>},
    {"MusicE", 29, Music<3>},
    {"MusicF", 29, Music<4>},
    {"MusicB", 29, Music<5>},
    {"MusicG", 29, Music<6>},
    {"MouseWave", 0, Untimed<LightMouseWave>},
    {"MouseMarquee", 5, Untimed<LightMouseMarquee>},
    {"MouseSpots", 6, Untimed<LightMouseSpots>},
    {"PadWave", 0, Untimed<LightPadWave>},
    {"PadMarquee", 6, Untimed<LightPadMarquee>},
    {"PadPairs", 7, Untimed<LightPadPairs>},
};

// Builds a full-size state and prepares it for the case's mode once, outside the timing loop. Each
// iteration then runs one step with the tick advanced by 16, so the first timed step sees tick 16.
void BM_EffectStep(benchmark::State& state, const EffectCase& effect) {
    LightState s(kMaxLights);
    Prepare(s, effect.mode);
    s.ResetMarquee();
    uint32_t now = 0;
    for (auto _ : state) {
        effect.step(s, now += 16);
        // Keeps the colour buffer observable, so the compiler cannot drop the effect's writes as
        // unused.
        benchmark::DoNotOptimize(s.lightColors.data());
    }
}

// Gives each light its own record: SelectItem cycles through 1-3 and Speed through 0-4. Light 7,
// for example, gets SelectItem 1 + 7 % 3 = 2 and Speed 7 % 5 = 2, so neighbouring lights run
// different effects at different speeds.
void BM_PerLightEngine(benchmark::State& state) {
    LightState s(kMaxLights);
    std::vector<LightRecord> list(kMaxLights);
    for (int i = 0; i < kMaxLights; ++i) {
        list[i].SelectItem = static_cast<uint8_t>(1 + i % 3);  // breathing, blink, colour cycle
        list[i].Light = 4;
        list[i].Speed = static_cast<uint8_t>(i % 5);
        list[i].MultiColor = 1;
        list[i].Present = 1;
    }
    s.SetLightList(list, 0);
    uint32_t now = 0;
    for (auto _ : state) {
        RunPerLightEngine(s, now += 16);
        benchmark::DoNotOptimize(s.lightColors.data());
    }
}
BENCHMARK(BM_PerLightEngine);

// Builds a four-step program with kinds 0, 2, 4 and 5, all at brightness 4, speed 4 and Time 500.
// It then times PlayProgram with the tick rising by 16 per iteration.
void BM_ProgramPlayer(benchmark::State& state) {
    LightState s(kMaxLights);
    std::vector<LightEffectStep> program(4);
    const uint8_t kinds[] = {0, 2, 4, 5};
    for (size_t i = 0; i < program.size(); ++i) {
        program[i].Mode = kinds[i];
        program[i].Brightness = 4;
        program[i].Speed = 4;
        program[i].MultiColor = 1;
        program[i].Time = 500;
    }
    s.SetLightProgram(program);
    uint32_t now = 0;
    for (auto _ : state) {
        PlayProgram(s, now += 16);
        benchmark::DoNotOptimize(s.lightColors.data());
    }
}
BENCHMARK(BM_ProgramPlayer);

// A TickSource whose time the benchmark sets by hand, so the steppers and the sync engine see
// exactly 16 more per iteration, whatever the wall clock does.
class StepTicks final : public TickSource {
  public:
    uint32_t Now() const override { return now; }
    uint32_t now = 0;
};

// One light-thread pass of the keyboard stepper, a step on every second pass (speed 4).
void BM_KeyboardStepperPass(benchmark::State& state) {
    // The stepper reads time only through `ticks`, so the loop advances it before each Pass.
    // Arguments 1, 8 and 29 are the modes handed to Prepare.
    StepTicks ticks;
    LightState s(kMaxLights);
    Prepare(s, static_cast<uint8_t>(state.range(0)));
    KeyboardLightStepper stepper(s, ticks);
    for (auto _ : state) {
        ticks.now += 16;
        stepper.Pass();
    }
}
BENCHMARK(BM_KeyboardStepperPass)->Arg(1)->Arg(8)->Arg(29);

// A sync device that always reports itself connected and owns its LightState, which is marked
// synced when it is built. A record applied by the engine goes straight into that state through
// SetLightInfo.
struct BenchDevice : SyncDevice {
    BenchDevice(int kind, int lights) : kind_(kind), state_(lights) { state_.LightSynced = 1; }
    int SyncKind() const override { return kind_; }
    bool SyncConnected() const override { return true; }
    LightState& SyncLightState() override { return state_; }
    void ApplySyncRecord(const LightRecord& record) override { state_.SetLightInfo(record); }
    int kind_;
    LightState state_;
};

// One synchronisation step for a keyboard, a mouse and a pad, by class.
void BM_SyncStep(benchmark::State& state) {
    StepTicks ticks;
    SyncEngine engine(ticks);
    BenchDevice keyboard(1, kMaxLights), mouse(2, 15), pad(3, 15);
    // Keyboard, mouse and pad fill the first three entries; the fourth is left empty.
    engine.SetDevices({{&keyboard}, {&mouse}, {&pad}, {}});
    const uint8_t modes[] = {5, 6, 23, 4, 20};  // the keyboard's mode of each class
    LightRecord record;
    // DenseRange(0, 4) indexes the modes table; range 2, for example, gives mode 23.
    record.SelectItem = modes[state.range(0)];
    record.Light = 4;
    record.Speed = 4;
    record.MultiColor = 1;
    keyboard.state_.SetLightInfo(record);
    // Called once, before the loop, so only Step is timed.
    engine.PressSameMode(&keyboard);
    for (auto _ : state) {
        ticks.now += 16;
        engine.Step();
    }
}
BENCHMARK(BM_SyncStep)->DenseRange(0, 4);

// The block of 500 values is refilled inside the timed loop, so its cost is counted too. Each
// value is (n * 31 + i * 17) % 3000; for n 0, i 1 that gives 17.
void BM_ProcessSpectrum(benchmark::State& state) {
    BandLevels bands;
    const uint16_t slots[] = {1, 1, 9, 9, 2, 2, 6, 6, 3, 3, 7};
    LightState keyboardState(kMaxLights);
    LightStateAudioSink keyboard(keyboardState);
    std::vector<int32_t> block(500);
    int n = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = int32_t((n * 31 + i * 17) % 3000);
        ++n;
        // The int32 block goes in as 500 * 4 = 2000 bytes, with the keyboard's sink and a null
        // last sink.
        bands.ProcessSpectrum({reinterpret_cast<const uint8_t*>(block.data()), block.size() * 4},
                              slots, &keyboard, nullptr);
    }
}
BENCHMARK(BM_ProcessSpectrum);

// ---- The real light thread ----

double ThreadCpuSeconds() {
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread's CPU, so this must run on the thread
    // being measured, as RunPass does.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double WallSeconds() {
    // CLOCK_MONOTONIC is not moved by changes to the system clock, so the gap between two readings
    // is real elapsed time.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wraps the keyboard stepper and notes, on the light thread, the wall time and the thread's own
// CPU time at its first and latest pass: the CPU between them includes the waits' wake-ups.
class MeasuredStepper final : public LightStepper {
  public:
    explicit MeasuredStepper(LightStepper& inner) : LightStepper(SystemTicks()), inner_(inner) {}
    void RunPass(uint32_t) override {
        inner_.Pass();
        const double cpu = ThreadCpuSeconds();
        const double wall = WallSeconds();
        // The first pass only sets the start marks; the later ones move the end marks.
        if (passes_++ == 0) {
            firstCpu_ = cpu;
            firstWall_ = wall;
        }
        lastCpu_ = cpu;
        lastWall_ = wall;
    }
    int Passes() const { return passes_.load(); }
    // CPU seconds per wall second between the first and latest pass. For example, 0.03 s of CPU
    // over 3 s gives 0.01, which MeasureThread reports as 1 percent.
    double CpuShare() const { return (lastCpu_ - firstCpu_) / (lastWall_ - firstWall_); }
    // Counts the intervals between passes, hence passes - 1. For example, 181 passes spanning 3 s
    // give 60 wakes per second.
    double PassesPerSecond() const { return (passes_ - 1) / (lastWall_ - firstWall_); }

  private:
    LightStepper& inner_;
    // Atomic because the light thread increments it while Passes() may read it from another
    // thread. MeasureThread reads the doubles only after the thread has stopped.
    std::atomic<int> passes_{0};
    double firstCpu_ = 0, firstWall_ = 0, lastCpu_ = 0, lastWall_ = 0;
};

struct NoStep final : LightStepper {
    NoStep() : LightStepper(SystemTicks()) {}
    void RunPass(uint32_t) override {}
};

enum class ThreadKind { Light, EmptyLight, Polling };

// Runs the keyboard stepper (column wave, speed 4) on a worker for a few seconds and measures
// it: on a LightThread (one wake per tick), on a LightThread with nothing to do (the cost of the
// wake-ups alone), or woken every millisecond as a polling loop would be.
void MeasureThread(benchmark::State& state, ThreadKind kind) {
    // The registrations pass 3, so each run sleeps 3000 on an Event that is never set while the
    // worker runs.
    const int seconds = static_cast<int>(state.range(0));
    for (auto _ : state) {
        LightState s(kMaxLights);
        Prepare(s, 1);
        KeyboardLightStepper keyboard(s, SystemTicks());
        NoStep nothing;
        // The keyboard stepper is built in every kind, so the steps counter always reads it; only
        // EmptyLight swaps in NoStep as the wrapped stepper.
        MeasuredStepper measured(
            kind == ThreadKind::EmptyLight ? static_cast<LightStepper&>(nothing) : keyboard);
        Event never;
        if (kind == ThreadKind::Polling) {
            WorkerThread worker("bench polling");
            worker.Start([&](Event& stop) {
                // Wait returns false on a one-unit timeout, so the loop runs a pass per wake until
                // Stop signals `stop`.
                while (!stop.Wait(1))
                    measured.Pass();
            });
            never.Wait(seconds * 1000);
            worker.Stop();
        } else {
            LightThread thread("bench light", s, measured, {}, kKeyboardLightThreadExit);
            thread.Start(nullptr);
            never.Wait(seconds * 1000);
            thread.Stop();
        }
        // Read after the thread has stopped, so the measured stepper's fields are no longer being
        // written.
        state.counters["wakes_per_s"] = measured.PassesPerSecond();
        state.counters["cpu_percent_of_core"] = 100.0 * measured.CpuShare();
        state.counters["steps"] = double(keyboard.StepsRun());
    }
}

void BM_KeyboardLightThread(benchmark::State& state) {
    MeasureThread(state, ThreadKind::Light);
}
void BM_EmptyLightThread(benchmark::State& state) {
    MeasureThread(state, ThreadKind::EmptyLight);
}
void BM_KeyboardPollingThread(benchmark::State& state) {
    MeasureThread(state, ThreadKind::Polling);
}
// One iteration of 3 s per repetition, five repetitions, aggregates only. Real time is used
// because the benchmark thread only waits while the work runs on another thread.
BENCHMARK(BM_KeyboardLightThread)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_EmptyLightThread)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_KeyboardPollingThread)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Registers one benchmark per effect, named after it.
const bool kRegistered = [] {
    for (const EffectCase& effect : kEffects) {
        benchmark::RegisterBenchmark((std::string("BM_EffectStep/") + effect.name).c_str(),
                                     BM_EffectStep, effect);
    }
    return true;
}();

}  // namespace
