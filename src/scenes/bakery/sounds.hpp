// The bakery's own answers to a child's actions, from assets/sound/, played the moment the action happens.
#pragma once

namespace loaf::bakery {

// A turn-wheel given a push (scenes 13 and 14).
inline constexpr const char* kWheelClick = "wheel_click.ogg";
// The jug or the bottle lifted to pour (scene 13).
inline constexpr const char* kLiftVessel = "pick.ogg";
// A piece of dough landing on the belt (scene 14).
inline constexpr const char* kDoughLands = "dough_land.ogg";
// A station's button pressed: the stamper, slicer and packer wake; the oven lights.
inline constexpr const char* kMachineStarts = "machine_start.ogg";
inline constexpr const char* kOvenLights = "oven.ogg";

inline constexpr const char* kAllSounds[] = {kWheelClick, kLiftVessel, kDoughLands, kMachineStarts,
                                             kOvenLights};

}  // namespace loaf::bakery
