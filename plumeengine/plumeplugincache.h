// The plug-in cache file: for every module file the scan loaded, its size,
// last-write time and the descriptors it produced, so that an unchanged
// module is listed at the next start without being loaded. The whole file is
// read and checked before anything of it is used: a file that is short,
// damaged or of another version counts as no cache (the scan then loads
// every module and writes the file anew).
//
// Layout, little-endian: version 2, module count, then per module its file
// size (two words), DOS date and time, record count and path (a counted
// UTF-16 text), then per record 192 bytes (context, version, pixel depths,
// capabilities, thread safety, ten uplift GUIDs, their count, entry index)
// and four counted texts (identifier, label, grouping, description). The file ends with
// a 32-bit FNV-1a checksum of everything before it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CPlumePlugIn;

inline constexpr wchar_t kPlumeCacheName[] = L"plume_plugin_cache.bin";
// 2: every descriptor record also carries the plug-in's description.
inline constexpr uint32_t kPlumeCacheVersion = 2;
inline constexpr uint32_t kPlumeCacheRecordBytes = 192;

struct PlumeCacheRecord {
  int32_t context = 0;
  uint32_t version_major = 0;
  uint32_t version_minor = 0;
  uint32_t pixel_depths = 0;
  uint32_t capabilities = 0;
  int32_t thread_safety = 0;
  GUID uplift[10] = {};
  int32_t uplift_count = 0;
  int32_t entry_index = 0;
  std::wstring identifier, label, grouping, description;
};

struct PlumeCacheModule {
  std::wstring path;
  uint64_t size = 0;
  uint32_t dos_time = 0;
  std::vector<PlumeCacheRecord> records;
};

// A module file's current size and DOS date and time; false when it cannot be read.
bool PlumeCache_FileStamp(const wchar_t* path, uint64_t* size, uint32_t* dos_time);

class CPlumePlugInCache {
 public:
  // Reads and checks the whole file; S_FALSE (an empty cache) for a missing,
  // short, damaged or other-version file.
  HRESULT Read(const wchar_t* path);
  // Parses a file image; false when anything in it does not hold.
  bool Parse(const std::vector<uint8_t>& bytes);
  // The module entry that is valid for the file as it is now, or null.
  const PlumeCacheModule* FindValid(const wchar_t* module_path) const;
  const std::vector<PlumeCacheModule>& Modules() const { return modules_; }
  void Clear() { modules_.clear(); }

  // The file image of the descriptors, grouped by module path in list order.
  static std::vector<uint8_t> Image(const std::vector<CPlumePlugIn*>& descriptors);
  // The file image of modules as they were read (the writer of Image): a
  // parsed image writes back to one that parses to the same modules.
  static std::vector<uint8_t> ImageOf(const std::vector<PlumeCacheModule>& modules);
  // Replaces the file with the image.
  static HRESULT Write(const wchar_t* path, const std::vector<uint8_t>& image);

 private:
  std::vector<PlumeCacheModule> modules_;
};
