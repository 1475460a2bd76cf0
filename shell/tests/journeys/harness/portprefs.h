// Stored preferences a journey sets before the program starts and takes
// away (deletes) after it: numbers, times, and ports that name a device.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace journey {

class PortPrefs {
 public:
  // The numbers stored, and each port stored as naming `device`.
  PortPrefs(const std::vector<std::pair<const wchar_t*, DWORD>>& numbers, const std::vector<const wchar_t*>& ports,
            const wchar_t* device);
  ~PortPrefs();
  PortPrefs(const PortPrefs&) = delete;
  PortPrefs& operator=(const PortPrefs&) = delete;

  // A time (100-ns units) stored too.
  void Time(const wchar_t* name, int64_t value);

 private:
  std::vector<const wchar_t*> names_;
};

}  // namespace journey
