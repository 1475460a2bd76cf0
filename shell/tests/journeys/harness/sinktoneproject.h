// The start every journey heard on the PulseAudio sink shares: the sink's
// server for the journey's work folder, a stereo sine tone of sox's at the
// sink's rate, the stored preferences that play on the sink (the system's
// wave devices, the sink among them; new projects at the rate asked for),
// and the project of the tone made from the command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/tests/journeys/harness/pulsesink.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {

// Why the sink cannot be heard here (the tools or the socket are missing), to
// skip the journey with; empty when it can.
std::string SinkTone_WhyNotHere();

struct SinkToneProject {
  std::unique_ptr<PulseSink> sink;  // started
  std::wstring tone;                // sox's tone
  Sound peer;                       // the tone as sox wrote it
  std::wstring project;             // the project of the tone
};

struct SinkToneRequest {
  int hz;
  int seconds;
  long projectRate;         // of new projects, the one the project is made at
  std::wstring projectName; // in the work folder
};

// Fatal failures when the server does not start, sox fails or the project is
// not made. The caller keeps a StoreSnapshot from before: the preferences
// stored here stay stored for the journey's runs of the program.
void MakeSinkToneProject(const std::wstring& work, const SinkToneRequest& request, SinkToneProject* made);

// The first frame any channel of which holds more than a 16-bit tone's least
// step; -1 when all is silent.
int64_t FirstSoundFrame(const Sound& sound);
// The last such frame; -1 when all is silent.
int64_t LastSoundFrame(const Sound& sound);

}  // namespace journey
