// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

namespace tavro {

// A device's light settings as the device holds them, as the profile stores them ("LightInfo")
// and as the lighting editor edits them. Field names are the "LightInfo" document keys. The
// same record holds one per-light setting of a "LightList" (mode "LEDREGMode", brightness,
// speed, direction, multicolour, colour, and Present = 1 for an element that exists).
struct LightRecord {
    uint8_t SelectItem = 0;  // light mode: index into the light mode list
    uint8_t Light = 0;       // brightness level 0-4
    uint8_t Speed = 0;       // speed level 0-4
    uint8_t Fx = 0;          // direction, 0 or 1
    uint8_t MultiColor = 0;  // 1: colours from the colour wheel, 0: the single colour below
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t reserved[2] = {0, 0};  // not stored
    uint8_t Present = 0;           // "LightList" element present; not stored for "LightInfo"
    uint8_t ZZCCLedMode = 0;       // extra mode byte passed to the device
    uint8_t CustomGroup = 0;       // selected group of per-key colours
    uint8_t OldLedmode = 0;

    bool operator==(const LightRecord&) const = default;
};
static_assert(sizeof(LightRecord) == 14);

// One step of a custom light program (the "LEDEffectList" of a custom light effect file).
struct LightEffectStep {
    uint8_t Mode = 0;  // "LEDREGMode"
    uint8_t Brightness = 0;
    uint8_t Speed = 0;
    uint8_t Direction = 0;
    uint8_t MultiColor = 0;
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t reserved[8] = {};
    uint32_t Time = 0;  // duration in ms
    uint32_t Cyle = 0;  // stored, not used by the player

    bool operator==(const LightEffectStep&) const = default;
};
static_assert(sizeof(LightEffectStep) == 24);

// Music light settings ("AudioLightInfo").
struct AudioLightRecord {
    uint8_t AudioMode = 0;
    uint8_t BkColorR = 0;
    uint8_t BkColorG = 0;
    uint8_t BkColorB = 0;
    uint8_t FgColorR = 0;
    uint8_t FgColorG = 0;
    uint8_t FgColorB = 0;
    uint8_t SevenColorFlags = 0;  // document key "7ColorFlags"
    uint8_t ColorTypeFlags = 0;

    bool operator==(const AudioLightRecord&) const = default;
};
static_assert(sizeof(AudioLightRecord) == 9);

}  // namespace tavro
