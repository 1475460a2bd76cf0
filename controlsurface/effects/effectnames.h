// How a driver sees an audio plug-in's name: the full name (the class's
// name without the "(Internal)" mark), the short name without the vendor
// prefix and the program's product-line word, the vendor's row in the
// vendor table, and the category bits the name's words stand for.
#pragma once

#include <cstdint>
#include <string>

// Rows of the vendor table (the first two the program's own maker).
constexpr int32_t kEffectVendorRows = 10;

// Category bits added to an audio plug-in's effect kind.
constexpr uint32_t kEffectCategoryEqualiser = 16;
constexpr uint32_t kEffectCategoryDynamics = 32;
constexpr uint32_t kEffectCategoryReverb = 64;
constexpr uint32_t kEffectCategoryModulation = 128;
constexpr uint32_t kEffectCategoryDelayFilter = 256;  // delays, choruses and filters
constexpr uint32_t kEffectCategoryDistortion = 512;   // amplifier simulation and distortion
constexpr uint32_t kEffectCategoryDither = 1024;

struct EffectNames {
  std::wstring full;
  std::wstring shortName;
  std::wstring vendor;     // empty without a vendor prefix
  int32_t vendorIndex = -1;
  uint32_t category = 0;   // 0 when no word of the table is in the name
};

// The names of the plug-in at chain position `position` whose class is
// named `className` (null or empty: "Insert <position + 1>").
EffectNames EffectNames_Of(const wchar_t* className, int32_t position);
// The category bits of a name: the first fragment of the table found in it, case ignored.
uint32_t EffectNames_Category(const std::wstring& name);
// A preset's name as drivers see it: without its first "[Sys] ".
std::wstring EffectNames_Preset(const std::wstring& name);
