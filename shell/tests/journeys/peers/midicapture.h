// What the test prefix's loopback MIDI device received, as its driver writes
// it to the file TAVRO_MIDI_CAPTURE names: one message a line, the
// microseconds since the device was opened, then the bytes in hex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace journey {

struct Received {
  long long micros;
  std::vector<int> bytes;
};

std::vector<Received> ReadCapture(const std::wstring& path);
// A file's bytes, and a file written with the bytes given (it appears whole).
std::string ReadText(const std::wstring& path);
void WriteText(const std::wstring& path, const std::string& text);
// A mido peer script written at the path, and beside it the module it reads
// the capture with: midocapture.py, whose read(path) gives each message of a
// capture as (microseconds, mido message), in the order the device received them.
void WriteMidoPeerScript(const std::wstring& path, const std::string& script);

// How many of the messages begin with the status byte.
size_t CountOf(const std::vector<Received>& messages, int status);
// Whether the capture at the path holds a song position pointer to the sixteenth.
bool HeardSongPosition(const std::wstring& capture, int sixteenth);
// Whether the system has a MIDI out device of that name.
bool HasMidiOutDevice(const wchar_t* name);

// The programs started while it lives tell the device's driver to write to the path.
struct CaptureNamed {
  explicit CaptureNamed(const std::wstring& path);
  ~CaptureNamed();
};

// The programs started while it lives have the device's driver play each
// feed file that appears at the path into its input device (one message a
// line: the microseconds from the feed's start, then the bytes in hex).
struct FeedNamed {
  explicit FeedNamed(const std::wstring& path);
  ~FeedNamed();
};

// The programs started while it lives have the device's driver write, once
// a feed has played, the file at the path: a line a feed line, its
// microseconds in the feed and those from the feed's start at which the
// driver really played it.
struct PlayedNamed {
  explicit PlayedNamed(const std::wstring& path);
  ~PlayedNamed();
};

// The journey media's two-second tone saved by the program as a project in
// the folder (its path in `*project`); false when the program failed.
bool SaveToneProject(const std::wstring& folder, std::wstring* project);
// The same for a WAV of silence of whole seconds (48 kHz, 16 bits, mono) written here.
bool SaveSilenceProject(const std::wstring& folder, uint32_t seconds, std::wstring* project);

}  // namespace journey
