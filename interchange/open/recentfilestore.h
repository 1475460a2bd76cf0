// The recent files as the settings store keeps them, in the program's
// settings key: entry i's path in metric 1000 + 2i (a text) and its tag in
// metric 1001 + 2i (400 as four binary bytes). The list ends at the first
// slot whose tag is missing or not 400; a slot with the tag but an empty,
// unreadable or over-long path is skipped, as is a path listed before.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/base/qzmetric.h"

constexpr int kRecentFileMetricFirst = 1000;
constexpr int kRecentFileMetricsPerEntry = 2;
constexpr uint32_t kRecentFileTag = 400;

constexpr int RecentFileStore_PathMetric(int index) { return kRecentFileMetricFirst + kRecentFileMetricsPerEntry * index; }
constexpr int RecentFileStore_TagMetric(int index) { return RecentFileStore_PathMetric(index) + 1; }

// At most `capacity` entries, most recent first; empty without a key.
std::vector<std::wstring> RecentFileStore_Read(HQZMETRIC key, int capacity);
// Writes the first `capacity` entries and empties the slots after them.
HRESULT RecentFileStore_Write(HQZMETRIC key, const std::vector<std::wstring>& entries, int capacity);
