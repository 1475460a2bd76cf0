/*
 * Opens a saved project in this process to read its audio buses by timeline row, and finds and
 * drags items of the running program's bus rows. ForEachSavedBus does the open, the mixer set-up
 * and the tear-down; the two readers fill vectors indexed by row through it. SaveAndReadBusNames
 * first has the running program write the file. The window helpers build on each other: the drag
 * waits for an item's middle, which needs its box.
 */
#include "shell/tests/journeys/harness/savedbuses.h"

#include <functional>

#include "audio/projectmixer.h"
#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {

namespace {
constexpr LONG kBusRowsItemLeastWidth = 4;  // narrower, the item is not laid out yet
}  // namespace

namespace {

// Opens the saved project with the mixer up, as the program reads it, and
// hands each audio bus to `each` with its row on the timeline.
void ForEachSavedBus(const std::wstring& path, HRESULT* opened,
                     const std::function<void(MixerChannel*, size_t)>& each) {
  *opened = E_FAIL;
  // Declared before the project, so it is destroyed after Project_Destroy has run. When it is not
  // up, `opened` stays E_FAIL.
  HostMixerForEdits host;
  if (!host.Up()) return;
  QZPROJECT* project = nullptr;
  *opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(*opened) || !project) return;
  HostMixer_TakeProject(project, nullptr);
  if (!project->audioProps->channels) Project_BuildChannelLists(project, 0);
  Project_ApplyLoadedMixerState(project);
  if (const tQZLIST* list = Project_GetBusList(project))
    for (int32_t i = 0; i < list->count; ++i) {
      MixerChannel* bus = *QzList_Item<MixerChannel*>(list, i);
      if (!bus || bus->GetKind() == kMixerVideoBus) continue;
      const int position = bus->GetTimelinePosition();
      // A bus with a negative position is left out, since the position becomes a vector index.
      if (position >= 0) each(bus, static_cast<size_t>(position));
    }
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
}

}  // namespace

std::vector<std::wstring> SavedBusNames(const std::wstring& path, HRESULT* opened) {
  std::vector<std::wstring> names;
  ForEachSavedBus(path, opened, [&](MixerChannel* bus, size_t position) {
    // The vector grows to the highest row met, in whatever order the buses come: rows 2 and 0 give
    // three entries, with row 1 an empty name.
    if (names.size() <= position) names.resize(position + 1);
    names[position] = bus->GetName() ? bus->GetName() : L"";
  });
  return names;
}

std::vector<std::array<double, 2>> SavedBusLevels(const std::wstring& path, HRESULT* opened) {
  std::vector<std::array<double, 2>> levels;
  ForEachSavedBus(path, opened, [&](MixerChannel* bus, size_t position) {
    if (levels.size() <= position) levels.resize(position + 1);
    levels[position] = {bus->GetLevel(0), bus->GetLevel(1)};
  });
  return levels;
}

std::vector<std::wstring> SaveAndReadBusNames(RunningProgram& program, const std::wstring& path) {
  std::vector<std::wstring> names;
  if (!program.HandOverAndWait(L"-SAVEAS:\"" + path + L"\"")) return names;
  HRESULT opened = E_FAIL;
  // A failed open leaves `names` empty and is tried again until the wait ends, so the names
  // returned are those of the last try.
  program.WaitUntil([&] {
    names = SavedBusNames(path, &opened);
    return SUCCEEDED(opened);
  });
  return names;
}

// The item's number travels in through the rectangle's left member, and the answer overwrites it.
// A box from 10 to 13 is 3 wide and refused; one from 10 to 14 passes.
bool BusRowsItemBox(RunningProgram& program, HWND strip, LONG item, RECT* box) {
  *box = RECT{item, 0, 0, 0};
  return program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, box) && box->right - box->left >= kBusRowsItemLeastWidth;
}

bool BusRowsItemMiddle(RunningProgram& program, HWND strip, LONG item, POINT* at) {
  RECT box{};
  if (!BusRowsItemBox(program, strip, item, &box)) return false;
  RECT client{};
  GetClientRect(strip, &client);
  *at = POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  // PtInRect leaves out the right and bottom edges: a middle at y 105 fails in a strip 105 pixels
  // high.
  return PtInRect(&client, *at) != FALSE;
}

bool DragBusRowsTaller(RunningProgram& program, HWND strip, int growth) {
  constexpr LONG kSplitterItem = 2;
  POINT splitter{};
  if (!program.WaitUntil([&] { return BusRowsItemMiddle(program, strip, kSplitterItem, &splitter); })) return false;
  // Client y grows downwards, so a splitter at y 200 with a growth of 60 is let go at 140. True
  // tells that the drag was made, not how far the rows grew.
  program.Drag(strip, splitter, POINT{splitter.x, splitter.y - growth});
  return true;
}

}  // namespace journey
