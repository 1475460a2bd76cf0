/*
 * Reads back the MIDI messages that a driver logged as text, and sets up what a journey needs
 * first: the device, the log's path and a saved project. A CaptureNamed must be alive before the
 * program starts, because a child process gets its environment at creation.
 */
#include "shell/tests/journeys/midicapture.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {

std::vector<Received> ReadCapture(const std::wstring& path) {
  std::vector<Received> messages;
  std::ifstream in(path.c_str());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Received r{};
    // A line with no leading number is skipped; "1200 F2 10 00" gives micros 1200 and bytes 242,
    // 16, 0.
    if (!(fields >> r.micros)) continue;
    std::string hex;
    while (fields >> hex) r.bytes.push_back(std::stoi(hex, nullptr, 16));
    // Dropping empty messages lets CountOf read bytes[0] unchecked.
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
    // The match is exact, and szPname holds at most 31 characters, so a longer name never matches.
    if (midiOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR && lstrcmpW(caps.szPname, name) == 0) return true;
  }
  return false;
}

CaptureNamed::CaptureNamed(const std::wstring& path) { SetEnvironmentVariableW(L"TAVRO_MIDI_CAPTURE", path.c_str()); }
// Null removes the variable, so programs started later inherit no path.
CaptureNamed::~CaptureNamed() { SetEnvironmentVariableW(L"TAVRO_MIDI_CAPTURE", nullptr); }

// The project path is filled in even when this returns false.
bool SaveToneProject(const std::wstring& folder, std::wstring* project) {
  *project = folder + L"tone.tav";
  const std::wstring tone = folder + L"tone.wav";
  CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE);
  RunningProgram maker;
  if (!maker.Start(L"\"" + tone + L"\" -SAVEAS:\"" + *project + L"\" -EXIT")) return false;
  if (!maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) return false;
  return maker.WaitForExit() == 0u;
}

}  // namespace journey
