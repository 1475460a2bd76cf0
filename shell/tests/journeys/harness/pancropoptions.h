// The Event Pan/Crop window's six workspace options as the settings key
// holds them: one preference each, and the single record an earlier version
// kept them in.
#pragma once

#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {

constexpr wchar_t kPanCropOptionBitsMetric[] = L"11610";  // 1 snap, 2 lock aspect ratio, 4 size about centre
constexpr wchar_t kPanCropConstraintMetric[] = L"11611";  // 0 X only, 1 Y only, 2 free
constexpr wchar_t kPanCropSectionBitsMetric[] = L"11612";
constexpr wchar_t kPanCropPaneWidthMetric[] = L"11613";
constexpr wchar_t kPanCropGridMetric[] = L"11614";
constexpr wchar_t kPanCropToolMetric[] = L"11615";  // 0 normal ... 4 zoom
constexpr wchar_t kEarlierPanCropOptionsMetric[] = L"11370";

// The options gone, as at a first run: the window opens with its defaults.
inline void ForgetPanCropWorkspaceOptions() {
  for (const wchar_t* name : {kPanCropOptionBitsMetric, kPanCropConstraintMetric, kPanCropSectionBitsMetric,
                              kPanCropPaneWidthMetric, kPanCropGridMetric, kPanCropToolMetric, kEarlierPanCropOptionsMetric})
    DeleteStored(name);
}

}  // namespace journey
