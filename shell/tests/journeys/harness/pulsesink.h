// A PulseAudio server of a journey's own, with one null sink that keeps what
// it is played, reached by the program through Wine's PulseAudio driver: its
// socket is the one PULSE_SERVER names in the environment the journeys start
// with (their ctest entry sets it). `parec` records the sink's monitor as
// 32-bit floats at 48 kHz, so that nothing is converted between the program
// and the capture.
#pragma once

#include <string>
#include <vector>

namespace journey {

constexpr wchar_t kPulseSinkTitle[] = L"TavroJourneySink";  // the sink's description: the wave device's name
constexpr long kPulseWaveModelKind = 2;                     // the stored model kind of the system's wave devices
constexpr unsigned kPulseSinkRate = 48000;
constexpr int kPulseSinkChannels = 2;

// Whether the host has the server and parec.
bool PulseSink_ToolsInstalled();
// The socket PULSE_SERVER names, when it is a socket of its own under /tmp; else empty.
std::string PulseSink_NamedSocket();

class PulseSink {
 public:
  PulseSink(const std::string& socket, const std::wstring& work);
  ~PulseSink();
  PulseSink(const PulseSink&) = delete;
  PulseSink& operator=(const PulseSink&) = delete;
  bool Started() const { return started_; }
  // When the server did not start: what its start and its log said.
  const std::string& StartFailure() const { return startFailure_; }
  // What the sink is played from now on, into `file` (raw 32-bit floats).
  bool Record(const std::wstring& file);
  void StopRecording();
  // The streams playing on the sink now (its uncorked inputs, pactl's
  // list), in the order pactl lists them; empty when none plays or pactl
  // could not say.
  struct Stream {
    unsigned index;  // the server's number of the stream: a later stream's is higher
    unsigned rate;
  };
  std::vector<Stream> PlayingStreams() const;
  // Whether the sink is played by streams at `rate` alone, each a stream
  // that started after stream `after` (0: any): a stream of a play at
  // another rate has gone, the play at `rate` has started.
  bool PlayedAtOnly(unsigned rate, unsigned after = 0) const;
  // The number of the latest stream playing now; 0 when none plays.
  unsigned LatestPlaying() const;

 private:
  std::string Server() const { return "unix:" + socket_; }
  std::wstring work_;
  std::string socket_, folder_, startFailure_;
  bool started_ = false;
  bool recording_ = false;
};

}  // namespace journey
