/*
 * Writes preferences to the settings store as the object is built and deletes them by name when it
 * goes, so an instance must outlive the program run that reads them.
 */
#include "shell/tests/journeys/harness/portprefs.h"

#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {

PortPrefs::PortPrefs(const std::vector<std::pair<const wchar_t*, DWORD>>& numbers,
                     const std::vector<const wchar_t*>& ports, const wchar_t* device) {
  for (const auto& n : numbers) StoreNumber(n.first, n.second), names_.push_back(n.first);
  for (const wchar_t* port : ports) StoreText(port, device), names_.push_back(port);
}

PortPrefs::~PortPrefs() {
  // Only the pointers were kept, so each name's text must still exist here, as a string literal's
  // does.
  for (const wchar_t* name : names_) DeleteStored(name);
}

void PortPrefs::Time(const wchar_t* name, int64_t value) { StoreTime(name, value), names_.push_back(name); }

}  // namespace journey
