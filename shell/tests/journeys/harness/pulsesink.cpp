/*
 * Runs a PulseAudio server on the host through /bin/sh and reads back what is played on its null
 * sink. The constructor starts the server in the folder that holds its socket, and the pid files
 * and the log live there too. Recording runs parec in the background between Record and
 * StopRecording, while the stream queries parse a fresh pactl listing on each call. The destructor
 * ends the recording, then the server, and removes the folder last, since both stops read their
 * pid from it.
 */
#include "shell/tests/journeys/harness/pulsesink.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <sstream>

#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr char kPulseSinkName[] = "tavro_journey";

constexpr char kInputHeading[] = "Sink Input #";
constexpr char kCorkedField[] = "Corked:";
constexpr char kSpecField[] = "Sample Specification:";

constexpr size_t kMostFailureText = 2000;  // of the start's output, for a test's message

// The paths asked for are on Z:, the drive Wine maps to the host's root by default.
bool HostFileExists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// A file that cannot be opened reads as an empty string, so a missing log or listing gives no
// error of its own.
std::string ReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool PulseSink_ToolsInstalled() {
  return HostFileExists(L"Z:\\usr\\bin\\pulseaudio") && HostFileExists(L"Z:\\usr\\bin\\parec");
}

std::string PulseSink_NamedSocket() {
  char value[256] = {};
  const DWORD length = GetEnvironmentVariableA("PULSE_SERVER", value, sizeof value);
  // An unset variable gives length 0, and one too long for the buffer gives the size it would
  // need, so both end as an empty name and are refused below.
  const std::string server(value, length < sizeof value ? length : 0);
  const std::string prefix = "unix:/tmp/";
  // At least 8 characters must follow "/tmp/". "unix:/tmp/journey1/native" passes and comes back
  // as "/tmp/journey1/native", without the 5 characters of "unix:".
  if (server.rfind(prefix, 0) != 0 || server.size() < prefix.size() + 8) return "";
  return server.substr(5);
}

// `work` must end in a separator, since file names are appended to it directly. The socket's
// parent folder is deleted and made anew, so it must belong to this sink alone:
// "/tmp/journey1/native" gives "/tmp/journey1".
PulseSink::PulseSink(const std::string& socket, const std::wstring& work) : work_(work), socket_(socket) {
  folder_ = socket.substr(0, socket.rfind('/'));
  const std::wstring title(kPulseSinkTitle);
  // On a failed start the server's log follows what the commands said (the
  // folder, log and all, goes when the sink does).
  const std::string start = "export PATH=/usr/bin:/bin; { rm -rf '" + folder_ + "' && mkdir -p '" + folder_ +
                            "/home' && cd '" + folder_ + "' && HOME='" + folder_ + "/home' XDG_RUNTIME_DIR='" +
                            folder_ + "' PULSE_RUNTIME_PATH='" + folder_ +
                            "' pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes" +
                            " --log-target=file:'" + folder_ + "/server.log'" +
                            " -L 'module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1'" +
                            " -L 'module-null-sink sink_name=" + kPulseSinkName +
                            " format=float32le rate=48000 channels=2 sink_properties=device.description=" +
                            std::string(title.begin(), title.end()) + "'" + " && PULSE_SERVER='" + Server() +
                            "' pactl list short sinks; } || { cat '" + folder_ + "/server.log'; exit 1; }";
  // The exit code is 0 only when the final pactl call reached the server as well, so a started
  // sink is one that already answers clients.
  started_ = RunHostProgram("/bin/sh", {"-c", start}, work_) == 0;
  if (!started_) startFailure_ = "the journey's PulseAudio server did not start: " +
                                 ReadText(work_ + L"peer.log").substr(0, kMostFailureText);
}

// The recording is stopped first because its pid file goes with the folder. The pause gives the
// server time to end before its files are removed.
PulseSink::~PulseSink() {
  StopRecording();
  RunHostProgram("/bin/sh", {"-c", "kill $(cat '" + folder_ + "/pid') 2>/dev/null; sleep 0.3; rm -rf '" + folder_ + "'"},
                 work_);
}

// The shell puts parec in the background and returns at once, so the result tells that its pid was
// written, not that samples have arrived. There is one pid file, so a recording must be stopped
// before the next one starts.
bool PulseSink::Record(const std::wstring& file) {
  const std::string command = "export PATH=/usr/bin:/bin; PULSE_SERVER='" + Server() + "' parec -d " +
                              kPulseSinkName + ".monitor --format=float32le --rate=48000 --channels=2" +
                              " --latency-msec=20 > '" + UnixPath(file) + "' 2>/dev/null & echo $! > '" + folder_ +
                              "/parec.pid'";
  recording_ = RunHostProgram("/bin/sh", {"-c", command}, work_) == 0;
  return recording_;
}

// The interrupt lets parec end by itself, and the pause gives it time to do so before the caller
// reads the file. Without a recording this does nothing, so the destructor can call it after a
// journey already has.
void PulseSink::StopRecording() {
  if (!recording_) return;
  RunHostProgram("/bin/sh", {"-c", "kill -INT $(cat '" + folder_ + "/parec.pid'); sleep 0.3"}, work_);
  recording_ = false;
}

// Each call overwrites sinkinputs.txt in the work folder. A block with "Sink Input #17", "Corked:
// no" and "Sample Specification: float32le 2ch 44100Hz" becomes {17, 44100}.
std::vector<PulseSink::Stream> PulseSink::PlayingStreams() const {
  const std::wstring list = work_ + L"sinkinputs.txt";
  const std::string command = "export PATH=/usr/bin:/bin; PULSE_SERVER='" + Server() + "' pactl list sink-inputs > '" +
                              UnixPath(list) + "'";
  std::vector<Stream> streams;
  if (RunHostProgram("/bin/sh", {"-c", command}, work_) != 0) return streams;
  // Each input's block: its heading "Sink Input #17", then "Corked: yes|no"
  // and its "Sample Specification: float32le 2ch 44100Hz" among its fields.
  std::istringstream lines(ReadText(list));
  std::string line;
  bool corked = false;
  Stream stream{0, 0};
  // A block has no end mark, so the next heading closes it. At the first heading the rate is still
  // 0 and nothing is added.
  const auto endInput = [&] {
    if (stream.rate && !corked) streams.push_back(stream);
    corked = false;
    stream = Stream{0, 0};
  };
  while (std::getline(lines, line)) {
    const size_t text = line.find_first_not_of(" \t");
    if (text == std::string::npos) continue;
    // Fields are matched at the start of the unindented line, so the same words inside a
    // property's value do not count.
    const std::string field = line.substr(text);
    if (field.rfind(kInputHeading, 0) == 0) {
      endInput();
      stream.index = unsigned(std::strtoul(field.c_str() + sizeof kInputHeading - 1, nullptr, 10));
    } else if (field.rfind(kCorkedField, 0) == 0) {
      corked = field.find("yes") != std::string::npos;
    } else if (field.rfind(kSpecField, 0) == 0) {
      const size_t hz = field.rfind("Hz");
      // Searching back from "Hz" finds the space before the rate, and the conversion stops at the
      // "H": " 44100Hz" gives 44100.
      const size_t number = hz == std::string::npos ? hz : field.rfind(' ', hz);
      if (number != std::string::npos) stream.rate = unsigned(std::strtoul(field.c_str() + number + 1, nullptr, 10));
    }
  }
  // No heading follows the last block, so it is closed here.
  endInput();
  return streams;
}

// An empty list must be refused explicitly, because all_of holds for an empty range. With rate
// 48000 and after 17, {17, 44100} beside {18, 48000} fails, and {18, 48000} alone passes.
bool PulseSink::PlayedAtOnly(unsigned rate, unsigned after) const {
  const std::vector<Stream> streams = PlayingStreams();
  return !streams.empty() && std::all_of(streams.begin(), streams.end(), [&](const Stream& s) {
    return s.rate == rate && s.index > after;
  });
}

unsigned PulseSink::LatestPlaying() const {
  unsigned latest = 0;
  for (const Stream& s : PlayingStreams()) latest = std::max(latest, s.index);
  return latest;
}

}  // namespace journey
