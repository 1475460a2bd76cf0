// The plug-in host tests' dimmer (a transform filter of our own, beside
// their test programs) registered in the prefix for a journey: its COM
// server entered, the filter listed among the program's transform filters,
// and new objects starting at a strength the programs started from here
// inherit (TAVRO_TEST_TRANSFORM_STRENGTH); all taken back again.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace journey {

inline constexpr wchar_t kJourneyDimmerName[] = L"Test Dimmer";
inline constexpr wchar_t kJourneyDimmerId[] = L"{7A3C1E50-2B4D-4F6E-9A8B-1C2D3E4F5061}";

class JourneyDimmer {
 public:
  // `startingStrength`: null leaves new objects at the filter's default.
  explicit JourneyDimmer(const int32_t* startingStrength);
  ~JourneyDimmer();
  JourneyDimmer(const JourneyDimmer&) = delete;
  JourneyDimmer& operator=(const JourneyDimmer&) = delete;
  // The server's module (null when it is not beside the plug-in host's tests).
  HMODULE Server() const { return server_; }
  bool Registered() const { return registered_; }

 private:
  HMODULE server_ = nullptr;
  bool registered_ = false;
};

// The render log the dimmer's faults are named in (a UTF-16 file) as narrow
// text, its zero bytes dropped; empty when it cannot be read.
std::string JourneyDimmerLogText(const std::wstring& path);
// How many times `part` stands in `text`.
size_t JourneyDimmerLogCount(const std::string& text, const std::string& part);

}  // namespace journey
