#pragma once
// Catalog text for tests: what a catalog file of the compact form begins with.

// The compact form's header line.
inline constexpr const char* kCompactCatalogHeader =
    "\"ItemID\",\"Text\",\"SoundResID\",\"IsPauseable\",\"Priority\",\"LoopCount\",\"Volume\","
    "\"VolumeCategory\",\"Balance\",\"IsStreamed\",\"IsQueueable\",\"PlayTimeout\"\n";
