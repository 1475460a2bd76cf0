// The event command dispatcher's group, switch, fade-curve and track tables,
// and the commands that wait for a component: each edit is one undo step
// that gives back the project's stored form, and a waiting command says why
// in the error box and changes nothing.
#include <string>

#include "kernel/ui/qzerrorbox.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"
#include "timeline/edit/openers/editorcommands.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/eventgroups.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/openers/eventopeners.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/paint/fadecurves.h"

namespace {

using namespace edit_test;

std::wstring g_eventCommandTablesBoxText;
int g_boxes = 0;
struct ErrorBoxFake final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    g_eventCommandTablesBoxText = text ? text : L"";
    ++g_boxes;
    return IDOK;
  }
} g_errorBox;

class EventCommandTablesTest : public MainTimelineTest {
 protected:
  // Row 0: a [1 s, 2 s] and b [3 s, 4 s]; row 1: c [5 s, 6 s].
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO});
    a = AddEvent(0, 1 * kSecond, kSecond);
    b = AddEvent(0, 3 * kSecond, kSecond);
    c = AddEvent(1, 5 * kSecond, kSecond);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
    g_boxes = 0;
    g_eventCommandTablesBoxText.clear();
    QzErrorHandler_InstallBox(&g_errorBox);
  }
  void TearDown() override {
    QzErrorHandler_InstallBox(nullptr);
    MainTimelineTest::TearDown();
  }

  void ClickEvent(const QZEVENT* e, int row, WPARAM keys = 0) {
    ScopedModifiers held(false, (keys & MK_CONTROL) != 0);
    Click(X(e->start + e->length / 2), RowY(row), keys);
  }
  // A menu or toolbar command as the frame sends it.
  void Command(UINT id) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  bool Grouped(const QZEVENT* e) { return Project_CountGroupsOfEvent(project, e) > 0; }
  // Undo puts restored events in place of the ones it had: fetch them again.
  void UndoAndRefetch() {
    Undo();
    TrackView_SyncSelectedEvents(ctx);
    a = EventOf(0, 0);
    b = EventOf(0, 1);
    c = EventOf(1, 0);
  }

  QZEVENT *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(EventCommandTablesTest, GroupCommandsFormSelectLeaveAndDissolveGroupsEachAsOneStep) {
  ClickEvent(a, 0);
  ClickEvent(c, 1, MK_CONTROL);
  ASSERT_EQ(TrackView_GetSelectedEventCount(ctx), 2);
  const int groupsBefore = Project_CountEventGroups(project);
  int steps = UndoSteps();
  Command(kCmdNewGroup);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(Project_CountEventGroups(project), groupsBefore + 1);
  EXPECT_TRUE(Grouped(a) && Grouped(c));
  EXPECT_FALSE(Grouped(b));
  UndoAndRefetch();
  EXPECT_EQ(Project_CountEventGroups(project), groupsBefore);
  EXPECT_FALSE(Grouped(a) || Grouped(c));
  // Grouped again; selecting the group from one member brings the other.
  TrackView_SyncSelectedEvents(ctx);
  ClickEvent(a, 0);
  ClickEvent(c, 1, MK_CONTROL);
  Command(kCmdNewGroup);
  ClickEvent(a, 0);
  Command(kCmdSelectGroup);
  EXPECT_TRUE(c->flags & kEventSelected);
  EXPECT_FALSE(b->flags & kEventSelected);
  // Leaving the group: a alone goes, one step, undone exactly.
  ClickEvent(a, 0);
  ClickEvent(c, 1, MK_CONTROL);  // Ctrl-click toggles c off
  ASSERT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
  std::string before = Stored();
  steps = UndoSteps();
  Command(kCmdRemoveFromGroup);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_FALSE(Grouped(a));
  EXPECT_TRUE(Grouped(c));
  UndoAndRefetch();
  EXPECT_TRUE(Grouped(a) && Grouped(c));
  EXPECT_TRUE(Stored() == before);
  // Dissolving from one member ends the whole group.
  TrackView_SyncSelectedEvents(ctx);
  steps = UndoSteps();
  Command(kCmdDissolveGroup);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_FALSE(Grouped(a) || Grouped(c));
  UndoAndRefetch();
  EXPECT_TRUE(Grouped(a) && Grouped(c));
  // Ungrouping events in no group is no step.
  ClickEvent(b, 0);
  steps = UndoSteps();
  Command(kCmdRemoveFromGroup);
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(EventCommandTablesTest, ChannelAndPhaseSwitchesChangeEverySelectedAudioEvent) {
  const struct {
    UINT id;
    int32_t mode;
  } cases[] = {{CMD_EVENT_CHANNELS_DISABLE_LEFT, 1001}, {CMD_EVENT_CHANNELS_FIRST + 1, 1002}, {CMD_EVENT_CHANNELS_FIRST + 2, 1003}, {CMD_EVENT_CHANNELS_FIRST + 3, 1004}, {CMD_EVENT_CHANNELS_FIRST + 4, 1005}, {CMD_EVENT_CHANNELS_FIRST + 5, 1006}};
  ClickEvent(a, 0);
  ClickEvent(c, 1, MK_CONTROL);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    const std::string before = Stored();
    const int steps = UndoSteps();
    Command(k.id);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(a->audio.channelMode, k.mode);
    EXPECT_EQ(c->audio.channelMode, k.mode);
    EXPECT_EQ(b->audio.channelMode, 1000) << "not selected";
    UndoAndRefetch();
    EXPECT_TRUE(Stored() == before);
    TrackView_SyncSelectedEvents(ctx);
  }
  const int steps = UndoSteps();
  Command(kCmdInvertPhase);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_TRUE(a->audio.stretch & 0x1);
  EXPECT_TRUE(c->audio.stretch & 0x1);
  Command(kCmdInvertPhase);
  EXPECT_FALSE(a->audio.stretch & 0x1);
}

TEST_F(EventCommandTablesTest, FadeCurvesGoToTheSideTheMenuWasOpenedOver) {
  a->fade.fadeIn = kSecond / 4;
  a->fade.fadeOut = kSecond / 4;
  const TrackViewCommandTarget target{0, a->track, 0, a};
  const struct {
    const char* name;
    int64_t at;  // where the menu was opened, after a's start
    UINT id;
    int curveIndex;  // fade-in 0, fade-out 1
  } cases[] = {
      {"over the fade-in", kSecond / 8, kCmdFadeInFirst + 2, 0},
      {"over the fade-out", kSecond - kSecond / 8, kCmdFadeOutFirst + 2, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ctx->menuPoint = POINT{X(a->start + k.at), RowY(0)};
    const int32_t curves[4] = {a->fade.curves[0], a->fade.curves[1], a->fade.curves[2], a->fade.curves[3]};
    const std::string before = Stored();
    const int steps = UndoSteps();
    EXPECT_EQ(TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], k.id, &target), 0);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_NE(a->fade.curves[k.curveIndex], curves[k.curveIndex]);
    EXPECT_EQ(a->fade.curves[1 - k.curveIndex], curves[1 - k.curveIndex]) << "the other side keeps its curve";
    UndoAndRefetch();
    EXPECT_TRUE(Stored() == before);
  }
}

TEST_F(EventCommandTablesTest, CommandsWaitingForAComponentSayWhyAndChangeNothing) {
  const struct {
    UINT id;
    UINT reason;
  } cases[] = {
      {CMD_EVENT_STORE_TRANSITION_SLOT_FIRST, IDS_WAITS_FOR_VIDEO_FX},
      {CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, IDS_WAITS_FOR_VIDEO_FX},
      {CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, IDS_WAITS_FOR_WINDOW},          {CMD_EVENT_PROPERTIES, IDS_WAITS_FOR_WINDOW},
      {CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, IDS_WAITS_FOR_EXTERNAL_EDITOR}, {CMD_EVENT_REGENERATE_MUSIC, IDS_WAITS_FOR_GENERATOR},
  };
  ClickEvent(a, 0);
  const TrackViewCommandTarget target{0, a->track, 0, a};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    const std::string before = Stored();
    const int steps = UndoSteps();
    g_boxes = 0;
    EXPECT_EQ(TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], k.id, &target), 0);
    EXPECT_EQ(g_boxes, 1);
    const wchar_t* reason = QzGetString(nullptr, k.reason);
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(g_eventCommandTablesBoxText.find(reason), std::wstring::npos);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_TRUE(Stored() == before);
    EXPECT_FALSE(TrackView_EventCommandIsBuilt(k.id)) << "the menus gray it";
  }
}

// The media pool opens the event's windows through the opener it installs:
// the three commands then reach it with the clicked event and no longer wait.
QZEVENT* g_openedFor = nullptr;
UINT g_openedCommand = 0;
struct RecordingWindows final : ITrackViewEventWindows {
  HRESULT Open(TrackViewContext*, QZEVENT* event, UINT command) override {
    g_openedFor = event;
    g_openedCommand = command;
    return S_OK;
  }
};
RecordingWindows g_recordingWindows;

TEST_F(EventCommandTablesTest, TheEventWindowsOpenThroughTheInstalledOpener) {
  TrackView_InstallEventWindows(&g_recordingWindows);
  ClickEvent(a, 0);
  const TrackViewCommandTarget target{0, a->track, 0, a};
  for (UINT id : {CMD_EVENT_PROPERTIES, CMD_EVENT_MEDIA_PROPERTIES, CMD_EVENT_RED_EYE_REDUCTION}) {
    SCOPED_TRACE(id);
    g_openedFor = nullptr;
    g_boxes = 0;
    EXPECT_EQ(TrackView_CommandWaitsFor(id), 0u);
    TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], id, &target);
    EXPECT_EQ(g_openedFor, a);
    EXPECT_EQ(g_openedCommand, id);
    EXPECT_EQ(g_boxes, 0);
  }
  TrackView_InstallEventWindows(nullptr);
  EXPECT_NE(TrackView_CommandWaitsFor(CMD_EVENT_PROPERTIES), 0u);
}

// Records what the editor commands hand the external editors.
struct RecordingEditors final : ITrackViewExternalEditors {
  HRESULT OpenAudio(const wchar_t* path, int64_t s, int64_t l) override {
    audio = path;
    start = s;
    length = l;
    ++calls;
    return S_OK;
  }
  HRESULT OpenImage(const wchar_t* path) override {
    image = path;
    ++calls;
    return S_OK;
  }
  std::wstring audio, image;
  int64_t start = 0, length = 0;
  int calls = 0;
};

// Open in Audio Editor hands the editor the samples the event plays of its
// take (its offset and length at the event's rate, cut at the stream's end),
// the whole file for media without an audio stream and nothing for offline
// media; it is no undo step. Open in Image Editor opens a video event's file.
TEST_F(EventCommandTablesTest, TheEditorCommandsOpenTheEventsRegionOrFile) {
  RecordingEditors editors;
  TrackView_InstallExternalEditors(&editors);
  QZMEDIA* sound = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\editors\\sound.wav", &sound), S_OK);
  sound->AddStream(kMediaStreamAudio, 3 * kSecond)->sampleRate = 48000;
  QZTAKE pattern{};
  pattern.offset = kSecond / 2;
  pattern.length = a->length;
  ASSERT_EQ(Event_AddTake(project, a, sound, &pattern, TRUE, TRUE), S_OK);
  const TrackViewCommandTarget target{0, a->track, 0, a};
  const struct {
    const char* name;
    double rate;
    int64_t offset;
    uint32_t mediaFlags;
    int calls;
    int64_t start, length;
  } cases[] = {
      {"at the normal rate", 1.0, kSecond / 2, 0, 1, 24000, 48000},
      {"at double rate", 2.0, kSecond / 2, 0, 1, 48000, 96000},
      {"cut at the stream's end", 1.0, 5 * kSecond / 2, 0, 1, 120000, 24000},
      {"offline media", 1.0, kSecond / 2, QZMEDIA_F_OFFLINE, 0, 0, 0},
  };
  const std::string before = Stored();
  const int steps = UndoSteps();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    a->rate = k.rate;
    a->activeTake->offset = k.offset;
    sound->flags = (sound->flags & ~QZMEDIA_F_OFFLINE) | k.mediaFlags;
    editors = RecordingEditors{};
    EXPECT_EQ(TrackView_CommandWaitsFor(CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR), 0u);
    EXPECT_EQ(TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, &target), 0);
    ASSERT_EQ(editors.calls, k.calls);
    if (k.calls) {
      EXPECT_EQ(editors.audio, sound->path);
      EXPECT_EQ(editors.start, k.start);
      EXPECT_EQ(editors.length, k.length);
    }
  }
  a->rate = 1.0;
  a->activeTake->offset = kSecond / 2;
  sound->flags &= ~QZMEDIA_F_OFFLINE;
  EXPECT_EQ(g_boxes, 0);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);

  // A file without sound opens whole.
  QZMEDIA* still = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\editors\\still.png", &still), S_OK);
  still->AddStream(kMediaStreamVideo, 10 * kSecond);
  pattern.offset = 0;
  pattern.length = b->length;
  ASSERT_EQ(Event_AddTake(project, b, still, &pattern, TRUE, TRUE), S_OK);
  AudioEditorRegion region{};
  ASSERT_TRUE(TrackView_AudioEditorRegion(b, &region));
  EXPECT_EQ(region.start, 0);
  EXPECT_EQ(region.length, -1);

  // The image editor takes video events only.
  const TrackViewCommandTarget onB{0, b->track, 0, b};
  editors = RecordingEditors{};
  TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], CMD_EDIT_OPEN_IN_IMAGE_EDITOR, &onB);
  EXPECT_EQ(editors.calls, 0) << "b lies on an audio track";
  b->type = QZTRACK_VIDEO;
  TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], CMD_EDIT_OPEN_IN_IMAGE_EDITOR, &onB);
  b->type = QZTRACK_AUDIO;
  EXPECT_EQ(editors.image, still->path);
  TrackView_InstallExternalEditors(nullptr);
  EXPECT_NE(TrackView_CommandWaitsFor(CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR), 0u);
}

}  // namespace
