/*
 * Turns the driver's capture file into messages that can be counted and searched, writes feed
 * files and mido scripts, and makes small projects by running the program itself. The capture,
 * feed and played paths travel in environment variables, which a process inherits when it starts,
 * so the object naming a path must exist before the program is started. CountOf relies on
 * ReadCapture leaving out messages without bytes.
 */
#include "shell/tests/journeys/peers/midicapture.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// Lines with no leading number or no bytes are skipped, so bytes[0] exists in each message
// returned. "1500 90 3c 64" gives micros 1500 and bytes 0x90, 0x3C, 0x64. A file that cannot be
// opened reads as an empty capture.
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

std::string ReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Written beside the path and moved over it whole: the driver polls for a
// feed file and takes what it finds, so it must never see one half written.
void WriteText(const std::wstring& path, const std::string& text) {
  const std::wstring part = path + L".part";
  {
    // The inner block closes the stream, so the text is flushed and the handle released before the
    // move.
    std::ofstream out(part.c_str(), std::ios::binary | std::ios::trunc);
    out << text;
  }
  MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The whole status byte is compared, channel included: 0x90 does not count 0x91. No message may be
// empty.
size_t CountOf(const std::vector<Received>& messages, int status) {
  return size_t(std::count_if(messages.begin(), messages.end(), [&](const Received& r) { return r.bytes[0] == status; }));
}

// The module the mido peer scripts read a capture with (its lines: the
// microseconds, then the message's bytes in hex; mido's parser joins them
// into messages).
constexpr char kMidoCaptureModule[] = R"(import mido


def read(path):
    parser = mido.Parser()
    got = []
    for line in open(path):
        fields = line.split()
        if len(fields) < 2:
            continue
        parser.feed([int(b, 16) for b in fields[1:]])
        for message in parser:
            got.append((int(fields[0]), message))
    return got
)";
constexpr wchar_t kMidoCaptureModuleName[] = L"midocapture.py";

// Python looks for imports in the script's own folder, so the module goes there, and goes first. A
// path without a slash puts both in the current directory.
void WriteMidoPeerScript(const std::wstring& path, const std::string& script) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  WriteText(folder + kMidoCaptureModuleName, kMidoCaptureModule);
  WriteText(path, script);
}

// A song position pointer: its status byte, then the sixteenth's two 7-bit halves.
constexpr int kSongPositionStatus = 0xF2;

bool HeardSongPosition(const std::wstring& capture, int sixteenth) {
  for (const Received& r : ReadCapture(capture))
    if (r.bytes.size() == 3 && r.bytes[0] == kSongPositionStatus && r.bytes[1] == sixteenth) return true;
  return false;
}

// The match is exact and case-sensitive. szPname holds at most 31 characters, so a longer name is
// never found.
bool HasMidiOutDevice(const wchar_t* name) {
  for (UINT id = 0; id < midiOutGetNumDevs(); ++id) {
    MIDIOUTCAPSW caps = {};
    if (midiOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR && lstrcmpW(caps.szPname, name) == 0) return true;
  }
  return false;
}

// The destructor removes the variable rather than restoring an earlier value, so these objects do
// not nest. Programs already running keep the environment they started with.
CaptureNamed::CaptureNamed(const std::wstring& path) { SetEnvironmentVariableW(L"TAVRO_MIDI_CAPTURE", path.c_str()); }
CaptureNamed::~CaptureNamed() { SetEnvironmentVariableW(L"TAVRO_MIDI_CAPTURE", nullptr); }

FeedNamed::FeedNamed(const std::wstring& path) { SetEnvironmentVariableW(L"TAVRO_MIDI_FEED", path.c_str()); }
FeedNamed::~FeedNamed() { SetEnvironmentVariableW(L"TAVRO_MIDI_FEED", nullptr); }

PlayedNamed::PlayedNamed(const std::wstring& path) { SetEnvironmentVariableW(L"TAVRO_MIDI_PLAYED", path.c_str()); }
PlayedNamed::~PlayedNamed() { SetEnvironmentVariableW(L"TAVRO_MIDI_PLAYED", nullptr); }

namespace {

// The program opens the media and saves it as the project.
bool SaveProjectOf(const std::wstring& media, const std::wstring& project) {
  RunningProgram maker;
  // The quotes keep a path with spaces as one argument.
  if (!maker.Start(L"\"" + media + L"\" -SAVEAS:\"" + project + L"\" -EXIT")) return false;
  if (!maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) return false;
  return maker.WaitForExit() == 0u;
}

// Appends the bytes in memory order, which on Windows is the little-endian order RIFF wants: 48000
// becomes 80 BB 00 00.
void Put32(std::string* out, uint32_t v) { out->append(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::string* out, uint16_t v) { out->append(reinterpret_cast<const char*>(&v), 2); }

}  // namespace

// File names are appended directly, so the folder must end with a separator.
bool SaveToneProject(const std::wstring& folder, std::wstring* project) {
  *project = folder + L"tone.tav";
  const std::wstring tone = folder + L"tone.wav";
  CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE);
  return SaveProjectOf(tone, *project);
}

bool SaveSilenceProject(const std::wstring& folder, uint32_t seconds, std::wstring* project) {
  constexpr uint32_t kRate = 48000;
  *project = folder + L"silence.tav";
  const std::wstring media = folder + L"silence.wav";
  // Two bytes a sample: 10 seconds make 960000 bytes.
  const uint32_t dataBytes = seconds * kRate * 2;
  std::string wav = "RIFF";
  // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // chunk's header, then the samples.
  Put32(&wav, 36 + dataBytes);
  wav += "WAVEfmt ";
  Put32(&wav, 16);
  Put16(&wav, 1);  // PCM
  Put16(&wav, 1);  // mono
  Put32(&wav, kRate);
  Put32(&wav, kRate * 2);
  Put16(&wav, 2);
  Put16(&wav, 16);
  wav += "data";
  Put32(&wav, dataBytes);
  wav.append(dataBytes, '\0');
  std::ofstream out(media.c_str(), std::ios::binary | std::ios::trunc);
  out << wav;
  // Closed before good() is asked, so a failed flush counts too, and before the program opens the
  // file.
  out.close();
  return out.good() && SaveProjectOf(media, *project);
}

}  // namespace journey
