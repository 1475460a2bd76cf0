// A script gives a bus its pan type as a user runs it from the command line
// on an empty project: it lays sox's tone on a track it feeds to a bus it
// adds, plays the bus by the -6 dB balance law and renders through the
// project's own wave template. The centred bus halves the tone as sox's
// `vol` at -6 dB does, and the saved project, opened again, plays the bus by
// that law.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "audio/projectmixer.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_bus_pan_type {

constexpr long kPanTypeToneRate = 44100;
constexpr int kPanTypeToneSeconds = 2;
constexpr int kPanTypeToneHertz = 440;
constexpr int32_t kBalanceSixDb = 4;  // the -6 dB balance law, the pan type menu's fifth
constexpr char kSixDbDown[] = "0.501187";  // 10^(-6/20), the law's gain of a centred pan

constexpr const char* kPanTypeScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var t = P.AddTrack(2);\r\n"
    "M.Add(args[0]);\r\n"
    "E.AddTake(t, T.AddEvent(t, 0, 2 * S), args[0]);\r\n"
    "var bus = P.AddBus(1);\r\n"
    "T.OutputBus(t) = bus;\r\n"
    "check(Tavro.Bus.PanType(bus) == 0, 'a new bus adds its channels');\r\n"
    "Tavro.Bus.PanType(bus) = 4;\r\n"
    "check(Tavro.Bus.PanType(bus) == 4, 'the -6 dB balance');\r\n"
    "R.Template(R.Find('.wav'), 0).Render(args[1], 0, 2 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[2]), 'saved');\r\n";

// The pan type the saved project's last bus plays by, read as the program
// opens it; -1 when it has no bus.
int32_t ReadLastBusPanType(const std::wstring& path, HRESULT* opened) {
  HostMixerForEdits host;
  *opened = E_FAIL;
  if (!host.Up()) return -1;
  QZPROJECT* project = nullptr;
  *opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(*opened) || !project) return -1;
  HostMixer_TakeProject(project, nullptr);
  if (!project->audioProps->channels) Project_BuildChannelLists(project, 0);
  Project_ApplyLoadedMixerState(project);
  const int32_t buses = Project_GetBusCount(project);
  const MixerChannel* bus = buses > 0 ? Project_GetBus(project, buses - 1) : nullptr;
  const int32_t type = bus ? bus->Controls().panType : -1;
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return type;
}

TEST(ScriptBusPanTypeJourney, ABusTheScriptPlaysByTheSixDbBalanceRendersTheToneAsSoxsSixDbDown) {
  const std::wstring work = WorkFolder(L"script bus pan type");
  const std::wstring tone = work + L"tone.wav", empty = work + L"empty.tav", script = work + L"pan type.js";
  const std::wstring rendered = work + L"balanced.wav", saved = work + L"balanced.tav", reference = work + L"sox.f32";
  for (const std::wstring& out : {rendered, saved, reference}) DeleteFileW(out.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kPanTypeToneRate, kPanTypeToneSeconds, kPanTypeToneHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kPanTypeScript));
  ASSERT_NO_FATAL_FAILURE(
      RunRenderingScriptUntilSaved(empty, script, tone + L"|" + rendered + L"|" + saved, saved));

  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", kSixDbDown},
                           work),
            0u);
  const Sound ours = ReadWave(rendered);
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kPanTypeToneRate));
  ASSERT_NO_FATAL_FAILURE(ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kPanTypeToneRate, 2)));

  HRESULT opened = E_FAIL;
  const int32_t type = ReadLastBusPanType(saved, &opened);
  ASSERT_TRUE(SUCCEEDED(opened));
  EXPECT_EQ(type, kBalanceSixDb) << "the law the reopened project plays the bus by";
}

}  // namespace script_bus_pan_type
}  // namespace journey
