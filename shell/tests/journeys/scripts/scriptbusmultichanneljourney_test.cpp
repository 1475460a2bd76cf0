// A script sets the multichannel render assignment of two buses it adds, run
// from the command line on an empty project: the first goes into 5.1 renders
// (six channels) at order 2, the second into 5.1 renders at order 1 and into
// stereo renders too; it asks for a place past the order table, which keeps
// nothing. The saved project, opened again, keeps each bus's assignment on
// its timeline row as the script left it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channellist.h"
#include "model/mixer/channelviews.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"
#include "audio/projectmixer.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_bus_multichannel {

constexpr int32_t kSurroundChannels = 6;
constexpr int32_t kStereoChannels = 2;
constexpr int32_t kFirstBusOrder = 2;
constexpr int32_t kSecondBusOrder = 1;

constexpr const char* kMultichannelScript =
    "var P = Tavro.Project, B = Tavro.Bus;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var first = P.AddBus(1), second = P.AddBus(1);\r\n"
    "check(!B.MultichannelEnabled(first, 6) && B.MultichannelOrder(first, 6) == 0, 'a new bus is in no render');\r\n"
    "B.MultichannelEnabled(first, 6) = true;\r\n"
    "B.MultichannelOrder(first, 6) = 2;\r\n"
    "B.MultichannelEnabled(second, 6) = true;\r\n"
    "B.MultichannelEnabled(second, 2) = true;\r\n"
    "B.MultichannelOrder(second, 6) = 1;\r\n"
    "B.MultichannelOrder(second, 40) = 7;\r\n"
    "check(B.MultichannelOrder(second, 40) == 0, 'no place past the table');\r\n"
    "var refused = 0;\r\n"
    "try { B.MultichannelEnabled(-2, 6) = true; } catch (e) { refused = e.number; }\r\n"
    "check(refused == 0x80004005 - 0x100000000, 'the video bus refused: ' + refused);\r\n"
    "check(Tavro.SaveProjectAs(Tavro.Arguments), 'saved');\r\n";

struct BusAssignment {
  uint32_t mask = 0;
  int32_t surroundOrder = -1;
};

struct MultichannelSeen {
  HRESULT opened = E_FAIL;
  std::vector<BusAssignment> buses;  // the audio buses, in bus order; -1 orders for a bus with no row
};

// What the saved project keeps of its buses' assignments, read as the
// program opens it.
MultichannelSeen ReadAssignments(const std::wstring& path) {
  MultichannelSeen seen;
  HostMixerForEdits host;
  if (!host.Up()) return seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  HostMixer_TakeProject(project, nullptr);
  if (!project->audioProps->channels) Project_BuildChannelLists(project, 0);
  Project_ApplyLoadedMixerState(project);
  for (int32_t i = 0; i < Project_GetBusCount(project); ++i) {
    BusAssignment bus;
    const ChannelComponentFindArgs find{project, Project_GetBus(project, i), kContextBusTrack, FALSE};
    if (const auto* row = static_cast<const STrackViewBusContext*>(Channel_FindComponent(&find))) {
      bus.mask = row->renderChannelMask;
      bus.surroundOrder = row->GetRenderChannelOrder(kSurroundChannels);
    }
    seen.buses.push_back(bus);
  }
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptBusMultichannelJourney, TheRenderAssignmentsAScriptGivesTwoBusesAreKeptInTheSavedProject) {
  const std::wstring work = WorkFolder(L"script bus multichannel");
  const std::wstring empty = work + L"empty.tav", saved = work + L"assigned.tav", script = work + L"assign.js";
  DeleteFileW(saved.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kMultichannelScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, saved, saved));

  const MultichannelSeen seen = ReadAssignments(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  ASSERT_EQ(seen.buses.size(), 2u) << "the two buses the script added";
  EXPECT_EQ(seen.buses[0].mask, 1u << kSurroundChannels);
  EXPECT_EQ(seen.buses[0].surroundOrder, kFirstBusOrder);
  EXPECT_EQ(seen.buses[1].mask, (1u << kSurroundChannels) | (1u << kStereoChannels));
  EXPECT_EQ(seen.buses[1].surroundOrder, kSecondBusOrder);
}

}  // namespace script_bus_multichannel
}  // namespace journey
