#include "shell/tests/journeys/midicapture.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace journey {

std::vector<Received> ReadCapture(const std::wstring& path) {
  std::vector<Received> messages;
  std::ifstream in(path.c_str());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Received r{};
    if (!(fields >> r.micros)) continue;
    std::string hex;
    while (fields >> hex) r.bytes.push_back(std::stoi(hex, nullptr, 16));
    if (!r.bytes.empty()) messages.push_back(r);
  }
  return messages;
}

size_t CountOf(const std::vector<Received>& messages, int status) {
  return size_t(std::count_if(messages.begin(), messages.end(), [&](const Received& r) { return r.bytes[0] == status; }));
}

bool HasMidiOutDevice(const wchar_t* name) {
  for (UINT id = 0; id < midiOutGetNumDevs(); ++id) {
    MIDIOUTCAPSW caps = {};
    if (midiOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR && lstrcmpW(caps.szPname, name) == 0) return true;
  }
  return false;
}

}  // namespace journey
