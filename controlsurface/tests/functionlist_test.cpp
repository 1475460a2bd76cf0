// The named functions as a driver sees them: the enumeration of the groups
// and rows with their names (every name handed out comes back to the task
// allocator), posted rows reaching their window with their command, handler
// rows queued to the frame, the synchronous group, and ids outside the table.
#include <gtest/gtest.h>

#include <objbase.h>

#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "controlsurface/functions/functionlist.h"
#include "controlsurface/functions/functiontable.h"
#include "controlsurface/functions/surfacestatustext.h"
#include "controlsurface/tests/surfacetestframe.h"
#include "kernel/vocabulary/commandids.h"

namespace {

class FunctionListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CMPCtrlFunctionList::Create(frame.hwnd(), &list), S_OK); }
  void TearDown() override { list->Release(); }

  // The id of a named function; {0, 0} when none has the name.
  ControlFunctionId Find(const std::wstring& name) {
    for (int32_t g = 1; g <= kControlFunctionGroupCount; ++g)
      for (int32_t r = 1; r <= kControlFunctionGroups[g - 1].rowCount; ++r)
        if (name == kControlFunctionGroups[g - 1].rows[r - 1].name) return {g, r};
    return {0, 0};
  }

  SurfaceTestFrame frame;
  CMPCtrlFunctionList* list = nullptr;
};

TEST_F(FunctionListTest, FourteenGroupsTwoOfThemEmptyThenCursorZero) {
  CountingMallocSpy spy;
  ASSERT_TRUE(spy.registered());
  ControlFunctionId id{};
  ControlGroupInfo group{};
  int32_t cursor = 0;
  ASSERT_EQ(list->GetFirst(&id, kControlKindGroup, &group, &cursor, kControlRequestName), S_OK);
  std::vector<int32_t> ids, empty;
  int rows = 0, names = 0;
  for (;;) {
    ids.push_back(group.groupId);
    if (group.rowCount == 0) empty.push_back(group.groupId);
    ASSERT_NE(group.name, nullptr);
    CoTaskMemFree(group.name);
    // The group's rows, each with its name.
    ControlFunctionId row{id.group, 0};
    ControlFunctionInfo info{};
    int32_t next = 0;
    HRESULT hr = list->GetFirst(&row, kControlKindFunction, &info, &next, kControlRequestName);
    ASSERT_EQ(hr, S_OK);
    while (row.row != 0) {
      ++rows;
      if (info.name) ++names;
      CoTaskMemFree(info.name);
      if (!next) break;
      ASSERT_EQ(list->GetNext(&row, kControlKindFunction, &info, &next, kControlRequestName), S_OK);
    }
    if (!cursor) break;
    ASSERT_EQ(list->GetNext(&id, kControlKindGroup, &group, &cursor, kControlRequestName), S_OK);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 1, 2, 13, 16, 22, 10, 23}));
  EXPECT_EQ(empty, (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(rows, 278);
  EXPECT_EQ(names, 278);
  EXPECT_EQ(spy.Outstanding(), 0) << "every name handed out was freed";
  EXPECT_GT(spy.allocs(), 278);
  // Without the request bit no name is made.
  ControlFunctionInfo bare{};
  ControlFunctionId first{8, 1};
  ASSERT_EQ(list->GetInfo(&first, kControlKindFunction, &bare, 0), S_OK);
  EXPECT_EQ(bare.name, nullptr);
  EXPECT_EQ(bare.number, 1);
}

TEST_F(FunctionListTest, IdsOutsideTheTableAndBadArguments) {
  ControlFunctionInfo info{};
  const struct {
    ControlFunctionId id;
    int kind;
    HRESULT expected;
  } cases[] = {
      {{0, 1}, kControlKindFunction, kSurfaceUnknownObject}, {{15, 1}, kControlKindFunction, kSurfaceUnknownObject},
      {{3, 1}, kControlKindFunction, kSurfaceUnknownObject},  // the Edit group has no rows
      {{1, 11}, kControlKindFunction, kSurfaceUnknownObject}, {{1, 0}, kControlKindFunction, kSurfaceUnknownObject},
      {{1, 1}, 3, E_FAIL},                                    {{1, 1}, 0, E_FAIL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list->GetInfo(&c.id, c.kind, &info, 0), c.expected) << c.id.group << "/" << c.id.row;
    if (c.kind == kControlKindFunction) EXPECT_EQ(list->Execute(&c.id, 0), c.expected);
  }
  int32_t cursor = 0;
  ControlFunctionId id{};
  ControlGroupInfo group{};
  EXPECT_EQ(list->GetNext(&id, kControlKindGroup, &group, &cursor, 0), kSurfaceUnknownObject);
  cursor = 15;
  EXPECT_EQ(list->GetNext(&id, kControlKindGroup, &group, &cursor, 0), kSurfaceUnknownObject);
  EXPECT_EQ(list->GetFirst(nullptr, kControlKindGroup, &group, &cursor, 0), E_POINTER);
  EXPECT_EQ(list->Execute(nullptr, 0), E_POINTER);
  frame.Pump();
  EXPECT_TRUE(frame.commands.empty());
}

TEST_F(FunctionListTest, EveryPostedRowReachesTheFrameWithItsCommand) {
  // Each posted row of the frame's groups, run alone: exactly its command and code arrive.
  int posted = 0;
  for (int32_t g = 1; g <= kControlFunctionGroupCount; ++g) {
    const ControlFunctionGroup& group = kControlFunctionGroups[g - 1];
    for (int32_t r = 1; r <= group.rowCount; ++r) {
      const ControlFunctionRow& row = group.rows[r - 1];
      if (row.message != kPostCommand) continue;
      frame.commands.clear();
      const ControlFunctionId id{g, r};
      ASSERT_EQ(list->ExecuteValue(&id, 0.5f), S_OK) << row.name;  // the value is ignored
      ASSERT_EQ(list->Execute(&id, 7), S_OK) << row.name;
      frame.Pump();
      const std::vector<WPARAM> expected =
          group.target == kTargetFrame ? std::vector<WPARAM>(2, MAKEWPARAM(row.command, row.code)) : std::vector<WPARAM>{};
      EXPECT_EQ(frame.commands, expected) << row.name;
      ++posted;
    }
  }
  EXPECT_EQ(posted, 127);
  // Rows that share a command.
  const struct {
    const wchar_t* name;
    WPARAM command;
  } shared[] = {
      {L"Tools.Script.Run5", CMD_SCRIPT_FIRST + 5},
      {L"Tools.Script.Run6", CMD_SCRIPT_FIRST + 5},
      {L"Options.EnableSnapping", CMD_OPTIONS_ENABLE_SNAPPING},
      {L"View.Explorer", MAKEWPARAM(CMD_VIEW_EXPLORER, 1)},
      {L"Mixer.ToggleMetronome", CMD_OPTIONS_METRONOME},
  };
  for (const auto& s : shared) {
    frame.commands.clear();
    const ControlFunctionId id = Find(s.name);
    ASSERT_EQ(list->Execute(&id, 0), S_OK) << s.name;
    frame.Pump();
    EXPECT_EQ(frame.commands, std::vector<WPARAM>{s.command}) << s.name;
  }
}

TEST_F(FunctionListTest, HandlerRowsRunOnTheFrameAndFreeTheDriversBlock) {
  CountingMallocSpy spy;
  ASSERT_TRUE(spy.registered());
  // A posting handler is queued, and only the frame's pass posts its command.
  const ControlFunctionId snapping = Find(L"TrackView.ToggleSnapping");
  ASSERT_EQ(list->Execute(&snapping, 0), S_OK);
  EXPECT_TRUE(frame.commands.empty());
  frame.Pump();
  EXPECT_EQ(frame.commands, std::vector<WPARAM>{CMD_OPTIONS_ENABLE_SNAPPING});
  const ControlFunctionId both = Find(L"TrackView.Track.Show.ToggleBusTracks");
  frame.commands.clear();
  ASSERT_EQ(list->Execute(&both, 0), S_OK);
  frame.Pump();
  EXPECT_EQ(frame.commands, (std::vector<WPARAM>{CMD_VIEW_AUDIO_BUS_TRACKS, CMD_VIEW_VIDEO_BUS_TRACK}));
  // The take names row flips the events' take information as View's item does.
  const ControlFunctionId takeNames = Find(L"TrackView.Track.ToggleShowTakeNames");
  frame.commands.clear();
  ASSERT_EQ(list->Execute(&takeNames, 0), S_OK);
  frame.Pump();
  EXPECT_EQ(frame.commands, std::vector<WPARAM>{CMD_VIEW_SHOW_ACTIVE_TAKE_INFORMATION});
  // The assignable FX row without a block is the frame's Insert Audio FX.
  const ControlFunctionId insertFx{6, 4};  // Tools.Audio.EditTrackFX, number 3
  ASSERT_EQ(kControlFunctionGroups[insertFx.group - 1].rows[insertFx.row - 1].number, 3);
  frame.commands.clear();
  ASSERT_EQ(list->Execute(&insertFx, 0), S_OK);
  frame.Pump();
  EXPECT_EQ(frame.commands, std::vector<WPARAM>{CMD_TOOLS_AUDIO_INSERT_FX});
  // A row without a handler answers S_FALSE and queues nothing; a no-op row runs.
  const int before = frame.requests;
  const ControlFunctionId normal = Find(L"TrackView.Zoom.Normal");
  EXPECT_EQ(list->Execute(&normal, 0), S_FALSE);
  EXPECT_EQ(list->ExecuteValue(&normal, 1.0f), S_OK);
  const ControlFunctionId markerN = Find(L"TrackView.CursorTo.MarkerN");
  EXPECT_EQ(list->Execute(&markerN, 0), S_OK);
  frame.Pump();
  EXPECT_EQ(frame.requests, before + 1);
  // Blocks handed with the argument groups' rows, queued or synchronous, come back.
  for (const ControlFunctionId id : {ControlFunctionId{13, 1}, ControlFunctionId{13, 5}, ControlFunctionId{14, 3},
                                     ControlFunctionId{14, 4}, Find(L"View.SurroundPanner")}) {
    void* block = CoTaskMemAlloc(16);
    memset(block, 0, 16);
    const HRESULT hr = list->Execute(&id, reinterpret_cast<intptr_t>(block));
    EXPECT_TRUE(SUCCEEDED(hr)) << id.group << "/" << id.row;
  }
  frame.Pump();
  EXPECT_EQ(spy.Outstanding(), 0) << "every block and every queued copy was freed";
}

TEST_F(FunctionListTest, ADetachedListPostsNothingAndStillFreesTheBlock) {
  CountingMallocSpy spy;
  list->Detach();
  const ControlFunctionId play = Find(L"Transport.Play");
  EXPECT_EQ(list->Execute(&play, 0), E_UNEXPECTED);
  void* block = CoTaskMemAlloc(16);
  const ControlFunctionId track{13, 1};
  EXPECT_EQ(list->Execute(&track, reinterpret_cast<intptr_t>(block)), E_UNEXPECTED);
  frame.Pump();
  EXPECT_EQ(frame.requests, 0);
  EXPECT_EQ(spy.Outstanding(), 0);
}

}  // namespace

namespace {

struct RecordingStatusText final : ISurfaceStatusText {
  void Show(const wchar_t* text) override { shown.emplace_back(text); }
  std::vector<std::wstring> shown;
};

// The status text row shows its block as text, cut at the block's end when
// the driver left out the terminator (never read past it); the block is freed.
TEST_F(FunctionListTest, TheStatusTextRowShowsTheBlockUpToItsEnd) {
  RecordingStatusText bar;
  ISurfaceStatusText* before = SurfaceStatusText_Install(&bar);
  CountingMallocSpy spy;
  const ControlFunctionId status{14, 3};
  const struct {
    std::vector<wchar_t> block;
    std::wstring shown;
  } cases[] = {{{L'B', L'a', L'n', L'k', 0, L'x'}, L"Bank"}, {{L'A', L'B', L'C'}, L"ABC"}, {{0}, L""}};
  for (const auto& c : cases) {
    const size_t bytes = c.block.size() * sizeof(wchar_t);
    void* block = CoTaskMemAlloc(bytes);
    memcpy(block, c.block.data(), bytes);
    ASSERT_EQ(list->Execute(&status, reinterpret_cast<intptr_t>(block)), S_OK);
  }
  frame.Pump();
  ASSERT_EQ(bar.shown.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(bar.shown[i], cases[i].shown) << i;
  EXPECT_EQ(spy.Outstanding(), 0) << "every block freed";
  SurfaceStatusText_Install(before);
}

}  // namespace
