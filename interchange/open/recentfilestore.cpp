/*
 * Maps a list of paths to numbered metric slots and back; a slot's tag is written after its path
 * and read before it, so a tag marks a slot whose path was stored.
 */
#include "interchange/open/recentfilestore.h"

#include <algorithm>

namespace {

bool HasTag(HQZMETRIC key, int index) {
  uint32_t tag = 0;
  DWORD size = sizeof(tag);
  return QzGetMetricBinary(key, RecentFileStore_TagMetric(index), &tag, &size) == S_OK && size == sizeof(tag) &&
         tag == kRecentFileTag;
}

// Case does not count, so D:\A.tav and d:\a.tav are one entry.
bool Listed(const std::vector<std::wstring>& entries, const std::wstring& path) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const std::wstring& e) { return lstrcmpiW(e.c_str(), path.c_str()) == 0; });
}

}  // namespace

std::vector<std::wstring> RecentFileStore_Read(HQZMETRIC key, int capacity) {
  std::vector<std::wstring> entries;
  if (!key) return entries;
  for (int i = 0; i < capacity && HasTag(key, i); ++i) {
    wchar_t path[MAX_PATH] = {};
    // A path cut to the buffer would name another file: only a whole one counts.
    if (QzGetMetricStringEx(key, RecentFileStore_PathMetric(i), path, MAX_PATH, L"") != S_OK || !path[0]) continue;
    const std::wstring entry(path);
    if (!Listed(entries, entry)) entries.push_back(entry);
  }
  return entries;
}

HRESULT RecentFileStore_Write(HQZMETRIC key, const std::vector<std::wstring>& entries, int capacity) {
  if (!key) return E_INVALIDARG;
  HRESULT result = S_OK;
  for (int i = 0; i < capacity; ++i) {
    HRESULT hr = S_OK;
    // With 3 entries and a capacity of 10, slots 0 to 2 get paths in metrics 1000, 1002 and 1004;
    // slots 3 to 9 get an empty path and lose any tag, so a read ends at slot 3.
    if (i < static_cast<int>(entries.size())) {
      hr = QzSetMetricString(key, RecentFileStore_PathMetric(i), entries[static_cast<size_t>(i)].c_str());
      if (SUCCEEDED(hr)) hr = QzSetMetricBinary(key, RecentFileStore_TagMetric(i), &kRecentFileTag, sizeof(kRecentFileTag));
    } else {
      hr = QzSetMetricString(key, RecentFileStore_PathMetric(i), L"");
      if (SUCCEEDED(hr) && QzDoesMetricExist(key, RecentFileStore_TagMetric(i)))
        hr = QzDeleteMetric(key, RecentFileStore_TagMetric(i));
    }
    // A failed slot does not stop the loop; the first failure is the one returned.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}
