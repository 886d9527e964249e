#pragma once
// Property names the gauge-carrying widgets share: what a tracker hands its
// gauges ("class" picks the gauge's class, "rotation" becomes the gauge's
// "defaultrotation"), the prefixes under which a tracker stores each
// gauge's properties, and the radar's fade settings.
namespace hudprops {

inline constexpr const char* kClass = "class";
inline constexpr const char* kRotation = "rotation";
inline constexpr const char* kDefaultRotation = "defaultrotation";
inline constexpr const char* kOnScreenHealthPrefix = "tt_ons_health_";
inline constexpr const char* kOnScreenShieldPrefix = "tt_ons_shield_";
inline constexpr const char* kOffScreenHealthPrefix = "tt_offs_health_";
inline constexpr const char* kOffScreenShieldPrefix = "tt_offs_shield_";
inline constexpr const char* kRadarFadeNearDistance = "radarfadeneardistance";
inline constexpr const char* kRadarFadeNearOpacity = "radarfadenearopacity";
inline constexpr const char* kRadarFadeFarDistance = "radarfadefardistance";
inline constexpr const char* kRadarFadeFarOpacity = "radarfadefaropacity";

} // namespace hudprops
