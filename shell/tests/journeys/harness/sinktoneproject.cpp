/*
 * Prepares a tone project for the journeys that listen on the PulseAudio sink, and finds where
 * sound begins and ends in a recording. The sink's server starts first, then sox writes the tone,
 * and the preferences are stored before the program runs to make the project.
 */
#include "shell/tests/journeys/harness/sinktoneproject.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"

namespace journey {
namespace {

constexpr wchar_t kStoredNewProjectRate[] = L"10115";
constexpr wchar_t kStoredWaveModel[] = L"10480";
constexpr wchar_t kStoredWavePort[] = L"10525";
constexpr float kUnderLeastStep = 1.0f / 65536;  // under half of the 16-bit tone's least step

}  // namespace

std::string SinkTone_WhyNotHere() {
  if (!PulseSink_ToolsInstalled())
    return "PulseAudio's server and tools are not installed (packages pulseaudio, pulseaudio-utils)";
  if (PulseSink_NamedSocket().empty()) return "PULSE_SERVER names no socket of the journeys' own (their ctest entry sets it)";
  return "";
}

void MakeSinkToneProject(const std::wstring& work, const SinkToneRequest& request, SinkToneProject* made) {
  made->sink = std::make_unique<PulseSink>(PulseSink_NamedSocket(), work);
  ASSERT_TRUE(made->sink->Started()) << "the journey's PulseAudio server did not start: "
                                     << made->sink->StartFailure();
  made->tone = work + L"tone.wav";
  ASSERT_EQ(MakeSoxTone(made->tone, kPulseSinkRate, request.seconds, request.hz, work), 0u);
  made->peer = ReadWave(made->tone);
  // The comparison is strict: a tone of exactly one second has as many frames as the rate and
  // fails, so a request needs 2 seconds or more.
  ASSERT_GT(made->peer.Frames(), int64_t(kPulseSinkRate)) << "sox's tone is shorter than a second";

  StoreNumber(kStoredNewProjectRate, DWORD(request.projectRate));
  StoreNumber(kStoredWaveModel, kPulseWaveModelKind);
  StoreText(kStoredWavePort, kPulseSinkTitle);
  made->project = work + request.projectName;
  // The quotes keep a path with spaces one argument of the command line.
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(L"\"" + made->tone + L"\"", made->project));
}

int64_t FirstSoundFrame(const Sound& sound) {
  // Samples are interleaved, so the index divided by the channels gives the frame: stereo sample 5
  // is in frame 2.
  for (size_t i = 0; i < sound.samples.size(); ++i)
    if (std::fabs(sound.samples[i]) > kUnderLeastStep) return int64_t(i) / sound.channels;
  return -1;
}

int64_t LastSoundFrame(const Sound& sound) {
  // The test comes before the decrement, so sample 0 is still looked at and the unsigned index
  // never wraps inside the loop.
  for (size_t i = sound.samples.size(); i-- > 0;)
    if (std::fabs(sound.samples[i]) > kUnderLeastStep) return int64_t(i) / sound.channels;
  return -1;
}

}  // namespace journey
