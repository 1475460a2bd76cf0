// Records of an older version's DirectX Transform filters, as their filter
// cache wrote them into project files, for the tests of their readers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

namespace test_legacy {

// A keyframe of the record: its time (100-ns units from the effect's
// start), its state (one double) and its header's size (28 when sound).
struct LegacyKey {
  int64_t time;
  double value;
  uint32_t header_bytes;
};

// The record: header, name, state, then keyframes (a header and a state each).
inline std::vector<unsigned char> LegacyRecord(const GUID& clsid, const std::vector<unsigned char>& state,
                                        const std::vector<LegacyKey>& keys, const wchar_t* name) {
  std::vector<unsigned char> out;
  auto put = [&out](const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    out.insert(out.end(), p, p + bytes);
  };
  auto word = [&put](uint32_t value) { put(&value, 4); };
  const uint32_t name_bytes = name ? static_cast<uint32_t>((wcslen(name) + 1) * sizeof(wchar_t)) : 0;
  word(56);
  put(&clsid, sizeof(clsid));
  word(static_cast<uint32_t>(state.size()));
  word(static_cast<uint32_t>(keys.size()));
  const unsigned char unused[24] = {};
  put(unused, sizeof(unused));
  word(name_bytes);
  if (name) put(name, name_bytes);
  put(state.data(), state.size());
  for (const LegacyKey& key : keys) {
    unsigned char header[40] = {};
    memcpy(header, &key.header_bytes, 4);
    memcpy(header + 4, &key.time, 8);
    const uint32_t eight = sizeof(double);
    memcpy(header + 24, &eight, 4);
    put(header, key.header_bytes);
    put(&key.value, sizeof(key.value));
  }
  return out;
}

inline std::vector<unsigned char> DoubleBytes(double value) {
  std::vector<unsigned char> bytes(sizeof(value));
  memcpy(bytes.data(), &value, sizeof(value));
  return bytes;
}

}  // namespace test_legacy
