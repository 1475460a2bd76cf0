// Keys of the event area as the user presses them: key messages to the strip
// window (translated through the timeline's factory bindings) and key
// commands with their modifier bits, then the cursor, the selection and the
// project checked. Edits are one undo step that restores the project.
#include "timeline/edit/eventkeys.h"

#include <vector>

#include "timeline/edit/openers/eventopeners.h"

#include "kernel/vocabulary/commandids.h"
#include "timeline/edit/edittools.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/mainrefresh.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/normaltool.h"
#include "media/medialist.h"
#include "model/core/envelope.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/services/recordarm.h"
#include "timeline/modelservices/recordarmmodelservice.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "video/edits/transitionsmodelservice.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewinput.h"
#include "timeline/view/trackviewwindow.h"

namespace {

using namespace edit_test;

class EventKeysTest : public MainTimelineTest {
 protected:
  // Row 0 audio: a [1 s, 2 s], b [2 s, 3 s] (touching), d [5 s, 6 s]; row 1 audio: c [1 s, 2 s].
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO}, 10 * kSecond);
    a = AddEvent(0, 1 * kSecond, kSecond);
    b = AddEvent(0, 2 * kSecond, kSecond);
    d = AddEvent(0, 5 * kSecond, kSecond);
    c = AddEvent(1, 1 * kSecond, kSecond);
    Project_UpdateLength(project, TRUE, FALSE);
    ctx->focusTrack = 0;
    SetFocus(window);
    TrackView_SetFocusPane(ctx, kPaneEventArea);
    Pump();
  }
  // A key command as the key map hands it to the strip.
  void Command(UINT id, bool shift = false, bool repeat = false, bool ctrl = false, bool alt = false,
               LPARAM count = 0) {
    const UINT modifiers = (shift ? 0x2 : 0) | (ctrl ? 0x4 : 0) | (alt ? 0x8 : 0);
    TrackView_OnKeyCommand(ctx, id, modifiers, (repeat ? 0x40000000 : 0) | count);
    Pump();
  }
  void Cursor(int64_t t, int64_t length = 0) { TrackView_SetCursorAndSelection(ctx, t, length, 0); }

  QZEVENT *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

struct CursorCase {
  const char* name;
  UINT command;  // a key command, or 0 for the key below
  UINT key;
  bool shift, ctrl, alt;
  int64_t from;
  int64_t cursor, length;  // expected
};

TEST_F(EventKeysTest, CursorKeysMoveOrExtendFromTheCursor) {
  const int64_t pixel = ctx->visibleDuration / ctx->width;
  const CursorCase cases[] = {
      {"Right moves one pixel", 0, VK_RIGHT, false, false, false, 4 * kSecond, 4 * kSecond + pixel, 0},
      {"Ctrl+Alt+Right goes to the next edge on the focus track", 0, VK_RIGHT, false, true, true, 3 * kSecond + 5,
       5 * kSecond, 0},
      {"Ctrl+Alt+Left goes to the previous edge", 0, VK_LEFT, false, true, true, 45 * kSecond / 10, 3 * kSecond, 0},
      {"W goes home", 0, 'W', false, false, false, 4 * kSecond, 0, 0},
      {"Shift+W extends home", 0, 'W', true, false, false, 4 * kSecond, 0, 4 * kSecond},
      {"the odd id extends without Shift", CMD_CURSOR_TO_END_EXTEND, 0, false, false, false, 4 * kSecond, 6 * kSecond,
       -2 * kSecond},
      {"the even id with Shift extends", CMD_CURSOR_TO_END, 0, true, false, false, 4 * kSecond, 6 * kSecond, -2 * kSecond},
      {"the even id alone moves", CMD_CURSOR_TO_END, 0, false, false, false, 4 * kSecond, 6 * kSecond, 0},
  };
  for (const CursorCase& k : cases) {
    SCOPED_TRACE(k.name);
    Cursor(k.from);
    if (k.command) {
      Command(k.command, k.shift);
    } else {
      ScopedModifiers held(k.shift, k.ctrl, k.alt);
      Post(k.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, k.key, 1);
    }
    EXPECT_EQ(ctx->cursor, k.cursor);
    EXPECT_EQ(ctx->selectionLength, k.length);
  }
}

TEST_F(EventKeysTest, SplitIsOneUndoStepAndARepeatedKeyDoesNotSplitAgain) {
  Cursor(15 * kSecond / 10);
  const std::string before = Stored();
  const int steps = UndoSteps();
  Post(WM_KEYDOWN, 'S', 1);
  EXPECT_EQ(EventCount(0), 4);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Cursor(55 * kSecond / 10);
  Post(WM_KEYDOWN, 'S', 0x40000001);  // held down: the repeat
  EXPECT_EQ(EventCount(0), 4);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// The transition key (Insert.Transition1, the plain crossfade) at the cursor
// on the focus track: the touching a and b overlap by the default transition
// size centred on their cut, in one undo step.
TEST_F(EventKeysTest, TheTransitionKeyCrossfadesTheCutAtTheCursor) {
  ModelServices_SetVideoTransitions(VideoTransitions_ModelService());
  g_appPrefs.transitions.defaultSize = 8 * kSecond / 10;  // 20 frames at 25 fps
  g_appPrefs.transitions.alignment = kTransitionCentredOnCut;
  ctx->frameQuantum = 25.0;
  Cursor(2 * kSecond);
  const std::string before = Stored();
  const int steps = UndoSteps();
  Post(WM_KEYDOWN, VK_DIVIDE, 1);
  ModelServices_SetVideoTransitions(nullptr);
  EXPECT_EQ(a->start + a->length, 24 * kSecond / 10);
  EXPECT_EQ(b->start, 16 * kSecond / 10);
  EXPECT_EQ(a->fade.fadeOut, 8 * kSecond / 10);
  EXPECT_EQ(b->fade.fadeIn, 8 * kSecond / 10);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// Ctrl+NumDivide (Edit.ConvertTranstionToCut) turns the overlap at the
// cursor back into a cut: with each alignment the cut sits at the overlap's
// middle, start or end, the meeting fades are gone, the later event's media
// starts that much later, and it is one undo step. Away from an overlap the
// key changes nothing.
TEST_F(EventKeysTest, ConvertToCutKeyTurnsTheOverlapAtTheCursorIntoACut) {
  ModelServices_SetVideoTransitions(VideoTransitions_ModelService());
  g_appPrefs.transitions.defaultSize = 8 * kSecond / 10;
  g_appPrefs.transitions.alignment = kTransitionCentredOnCut;
  ctx->frameQuantum = 25.0;
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\clip\\cut.wav", &media), S_OK);
  media->AddStream(kMediaStreamAudio, 8 * kSecond);
  QZTAKE pattern{};
  pattern.offset = kSecond;
  pattern.length = b->length;
  ASSERT_EQ(Event_AddTake(project, b, media, &pattern, TRUE, TRUE), S_OK);
  Cursor(2 * kSecond);
  Post(WM_KEYDOWN, VK_DIVIDE, 1);  // a and b now overlap from 1.6 s to 2.4 s
  ASSERT_EQ(b->start, 16 * kSecond / 10);
  const struct {
    const char* name;
    int alignment;
    int64_t cut;
  } cases[] = {
      {"centred", kTransitionCentredOnCut, 2 * kSecond},
      {"the transition ended at the cut", kTransitionEndsAtCut, 24 * kSecond / 10},
      {"the transition started at the cut", kTransitionStartsAtCut, 16 * kSecond / 10},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.transitions.alignment = k.alignment;
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int64_t aStart = a->start, bEnd = b->start + b->length;
    int64_t bOffset = 0, ignored = 0;
    ASSERT_EQ(Event_GetTakeRange(project, b, b->activeTake, &bOffset, &ignored, FALSE), S_OK);
    Cursor(19 * kSecond / 10);
    {
      ScopedModifiers held(false, true, false);
      Post(WM_KEYDOWN, VK_DIVIDE, 1);
    }
    EXPECT_EQ(a->start, aStart);
    EXPECT_EQ(a->start + a->length, k.cut);
    EXPECT_EQ(b->start, k.cut);
    EXPECT_EQ(b->start + b->length, bEnd) << "the later event keeps its end";
    int64_t offset = 0;
    ASSERT_EQ(Event_GetTakeRange(project, b, b->activeTake, &offset, &ignored, FALSE), S_OK);
    EXPECT_EQ(offset - bOffset, k.cut - 16 * kSecond / 10) << "its media starts later by the trimmed part";
    EXPECT_EQ(a->fade.fadeOut, 0);
    EXPECT_EQ(b->fade.fadeIn, 0);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_TRUE(Stored() == before);
  }
  const std::string before = Stored();
  const int steps = UndoSteps();
  Cursor(45 * kSecond / 10);  // inside b alone
  {
    ScopedModifiers held(false, true, false);
    Post(WM_KEYDOWN, VK_DIVIDE, 1);
  }
  ModelServices_SetVideoTransitions(nullptr);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
}

// A and Shift+A (Edit.Trimmer.CutFromCursor, CutToCursor) go to the trimmer
// window through the trimmer the program installs, once per press (not on
// the key's repeat); nothing on the timeline changes.
TEST_F(EventKeysTest, TheTrimmerKeysReachTheTrimmer) {
  struct RecordingTrimmer final : ITrackViewTrimmerOpener {
    HRESULT OpenEvent(QZEVENT*, bool) override { return S_OK; }
    HRESULT RunCommand(UINT command) override {
      commands.push_back(command);
      return S_OK;
    }
    std::vector<UINT> commands;
  } trimmer;
  ITrackViewTrimmerOpener* previous = TrackView_InstallTrimmerOpener(&trimmer);
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int64_t cursor = ctx->cursor;
  Post(WM_KEYDOWN, 'A', 1);
  Post(WM_KEYDOWN, 'A', 0x40000001);  // held: the repeat
  {
    ScopedModifiers held(true, false, false);
    Post(WM_KEYDOWN, 'A', 1);
  }
  Command(CMD_EDIT_TRIMMER_FIT_TO_FILL);
  TrackView_InstallTrimmerOpener(previous);
  EXPECT_EQ(trimmer.commands, (std::vector<UINT>{CMD_EDIT_TRIMMER_CUT_FROM_CURSOR, CMD_EDIT_TRIMMER_CUT_TO_CURSOR,
                                                 CMD_EDIT_TRIMMER_FIT_TO_FILL}));
  EXPECT_EQ(ctx->cursor, cursor);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(Stored() == before);
}

TEST_F(EventKeysTest, FocusEdgeWalksTheEdgesAndTheNudgeKeysTrimIt) {
  TrackView_ClearSelection(ctx);
  Cursor(15 * kSecond / 10);
  Post(WM_KEYDOWN, VK_NUMPAD9, 1);  // the end of a
  QZEVENT* focus = nullptr;
  EXPECT_EQ(TrackView_GetFocusEvent(ctx, &focus), 1);
  EXPECT_EQ(focus, a);
  EXPECT_EQ(ctx->cursor, 2 * kSecond);
  Post(WM_KEYDOWN, VK_NUMPAD9, 1);  // on to b's start, the neighbouring edge
  EXPECT_EQ(TrackView_GetFocusEvent(ctx, &focus), -1);
  EXPECT_EQ(focus, b);
  EXPECT_TRUE(b->flags & kEventSelected);
  EXPECT_FALSE(a->flags & kEventSelected);
  Post(WM_KEYDOWN, VK_NUMPAD9, 1);  // b's end
  EXPECT_EQ(TrackView_GetFocusEvent(ctx, &focus), 1);
  EXPECT_EQ(focus, b);

  // The nudge keys now trim b's end; each press is one undo step.
  ctx->frameDuration = 400000.0;
  const std::string before = Stored();
  const int steps = UndoSteps();
  Post(WM_KEYDOWN, VK_NUMPAD3, 1);  // one frame right
  EXPECT_EQ(b->start, 2 * kSecond);
  EXPECT_EQ(b->length, kSecond + 400000);
  EXPECT_EQ(ctx->cursor, 3 * kSecond + 400000);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(TrackView_GetFocusEvent(ctx, nullptr), 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
  b = EventOf(0, 1);

  // Numpad 5 leaves the trim mode; the nudge keys move the selection again.
  TrackView_SyncSelectedEvents(ctx);
  Post(WM_KEYDOWN, VK_NUMPAD5, 1);
  EXPECT_EQ(TrackView_GetFocusEvent(ctx, nullptr), 0);
}

// Repeated nudges of the same edge continue one undo step: one undo takes
// them all back, a redo gives them all again; a nudge of another kind, or
// after an undo, opens a step of its own.
TEST_F(EventKeysTest, RepeatedNudgesOfAnEdgeAreOneUndoStep) {
  ctx->frameDuration = 400000.0;
  const std::string before = Stored();
  const int steps = UndoSteps();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(TrackView_KeyTrimEdge(ctx, d, 1, 1, FALSE, FALSE, TRUE), 1);
  EXPECT_EQ(d->length, kSecond + 3 * 400000);
  EXPECT_EQ(UndoSteps(), steps + 1);
  const std::string nudged = Stored();
  Undo();
  EXPECT_TRUE(Stored() == before) << "one undo takes every nudge back";
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_TRUE(Stored() == nudged) << "the redo gives every nudge again";
  d = EventOf(0, 2);
  // The start edge is another kind of nudge: a step of its own.
  ASSERT_EQ(TrackView_KeyTrimEdge(ctx, d, -1, 1, FALSE, FALSE, TRUE), 1);
  EXPECT_EQ(UndoSteps(), steps + 2);
  Undo();
  d = EventOf(0, 2);
  ASSERT_EQ(TrackView_KeyTrimEdge(ctx, d, -1, 1, FALSE, FALSE, TRUE), 1);
  EXPECT_EQ(UndoSteps(), steps + 2) << "after an undo the nudge opens a new step";
}

TEST_F(EventKeysTest, KeyTrimsOfTheFocusEdgeByModifier) {
  struct TrimCase {
    const char* name;
    int edge;
    bool ctrl, alt;
    int64_t aLength, bStart, bLength;
  };
  const int64_t frame = 400000;
  const TrimCase cases[] = {
      {"end trim of a runs into b", 1, false, false, kSecond + frame, 2 * kSecond, kSecond},
      {"roll of the shared edge", 1, true, true, kSecond + frame, 2 * kSecond + frame, kSecond - frame},
      {"start trim of b", -1, false, false, kSecond, 2 * kSecond + frame, kSecond - frame},
  };
  ctx->frameDuration = 400000.0;
  for (const TrimCase& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string before = Stored();
    QZEVENT* target = k.edge > 0 ? a : b;
    ASSERT_EQ(TrackView_KeyTrimEdge(ctx, target, k.edge, 1, k.ctrl, k.alt, TRUE), 1);
    EXPECT_EQ(a->length, k.aLength);
    EXPECT_EQ(b->start, k.bStart);
    EXPECT_EQ(b->length, k.bLength);
    EXPECT_EQ(ctx->dragMode, kModeIdle);
    Undo();
    EXPECT_TRUE(Stored() == before);
    a = EventOf(0, 0);
    b = EventOf(0, 1);
  }
}

TEST_F(EventKeysTest, KeysOfTheLowerTableWaitWhileADragRuns) {
  TrackView_SetEditTool(ctx, kToolSelection);
  Cursor(4 * kSecond);
  Mouse(WM_MOUSEMOVE, X(7 * kSecond), RowY(0));
  Mouse(WM_LBUTTONDOWN, X(7 * kSecond), RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(8 * kSecond), RowY(1), MK_LBUTTON);
  ASSERT_EQ(ctx->dragMode, kModeSelectionBand);
  Post(WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_EQ(ctx->cursor, 4 * kSecond);
  Mouse(WM_LBUTTONUP, X(8 * kSecond), RowY(1));
  Post(WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_GT(ctx->cursor, 4 * kSecond);
}

TEST_F(EventKeysTest, ToolCommandsSwitchTheEventAreaTool) {
  const struct {
    UINT id;
    int tool;
  } cases[] = {{CMD_EDIT_TOOL_SELECTION, kToolSelection}, {CMD_EDIT_TOOL_ZOOM, kToolZoom}, {CMD_EDIT_TOOL_NORMAL, kToolNormal}};
  for (const auto& k : cases) {
    Command(k.id);
    EXPECT_EQ(TrackView_GetEditTool(ctx), k.tool) << k.id;
  }
}

// Keys whose handlers live with the rulers, the record arm and the
// envelopes: each reaches its target, and each edit is one undo step.
TEST_F(EventKeysTest, RecordArmJogAndEnvelopeKeysReachTheirTargets) {
  ModelServices_SetRecordArm(RecordArm_ModelService());
  QZTRACK* first = Track(0);
  QZTRACK* second = Track(1);
  second->flags |= QZTRACK_F_SELECTED;
  Command(CMD_TRANSPORT_RECORD, false, false, false, true);  // Alt+Record
  EXPECT_TRUE(first->flags & QZTRACK_F_ARMED);
  EXPECT_TRUE(second->flags & QZTRACK_F_ARMED);
  Command(CMD_TRANSPORT_RECORD, false, false, false, true);
  EXPECT_FALSE(first->flags & QZTRACK_F_ARMED);
  EXPECT_FALSE(second->flags & QZTRACK_F_ARMED);
  ModelServices_SetRecordArm(nullptr);

  // Stopped, a jog moves the cursor by the count in frames.
  Cursor(4 * kSecond);
  for (int i = 0; i < 3; ++i) Command(CMD_TRACK_VIEW_SHUTTLE_JOG_FORWARD);
  const int64_t threeFrames = ctx->cursor;
  EXPECT_GT(threeFrames, 4 * kSecond);
  Cursor(4 * kSecond);
  Command(CMD_TRACK_VIEW_SHUTTLE_JOG_FORWARD, false, false, false, false, 3);
  EXPECT_EQ(ctx->cursor, threeFrames);
  Command(CMD_TRACK_VIEW_SHUTTLE_JOG_REVERSE, false, false, false, false, 6);
  EXPECT_LT(ctx->cursor, 4 * kSecond);
  Command(CMD_TRACK_VIEW_SHUTTLE_JOG_FORWARD, false, false, false, false, 6);
  EXPECT_EQ(ctx->cursor, threeFrames);

  // The insert key toggles the volume envelope on the selected tracks.
  const std::string before = Stored();
  const int steps = UndoSteps();
  first->flags &= ~QZTRACK_F_SELECTED;
  Command(CMD_INSERT_ENVELOPE_TRACK_VOLUME);
  EXPECT_NE(EnvelopeList_Find(&second->envelopes, kEnvVolume), nullptr);
  EXPECT_EQ(EnvelopeList_Find(&first->envelopes, kEnvVolume), nullptr);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Command(CMD_VIEW_ENVELOPE_TRACK_PAN, true);  // Shift with the pan view key: the selected tracks too
  EXPECT_NE(EnvelopeList_Find(&second->envelopes, kEnvPan), nullptr);
  EXPECT_EQ(UndoSteps(), steps + 2);
  Undo();
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// F5 refreshes the timeline: its extent shrinks back to the program's minimum
// for the project, whatever the zoom, and the cursor is held inside it;
// Shift+F5 (and the rebuild command) first reads the media files' dates again.
TEST_F(EventKeysTest, RefreshKeysShrinkTheExtentAndShiftRechecksTheMedia) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"tavro-refresh-key-" + std::to_wstring(GetCurrentProcessId()) + L".wav";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
  const int64_t length = Project_GetLength(project);
  const int64_t shrunk = MainTimeline_MinimumExtent(project);
  ASSERT_GT(shrunk, length);
  struct Case {
    const char* name;
    bool shift;
    UINT command;  // a key command, or 0 for F5
    bool rechecked;
    int zoom;      // zoom levels changed first (negative: in)
  } cases[] = {
      {"F5", false, 0, false, 0},
      {"F5 zoomed in", false, 0, false, -3},
      {"F5 zoomed out", false, 0, false, 2},
      {"Shift+F5", true, 0, true, 0},
      {"the rebuild command", false, CMD_VIEW_REBUILD_AUDIO_PEAKS, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    media->lastWriteTime = FILETIME{};
    TrackView_SetTimelineLength(ctx, shrunk + 10 * ctx->visibleDuration);
    if (k.zoom) TrackView_Zoom(ctx, k.zoom, 0);
    Cursor(shrunk + 2 * ctx->visibleDuration);
    ASSERT_GT(TrackView_TimelineLength(ctx), shrunk);
    if (k.command) {
      Command(k.command);
    } else {
      ScopedModifiers held(k.shift, false, false);
      Post(WM_KEYDOWN, VK_F5, 1);
    }
    EXPECT_EQ(TrackView_TimelineLength(ctx), shrunk);
    EXPECT_EQ(ctx->cursor, shrunk);
    const bool rechecked = media->lastWriteTime.dwLowDateTime != 0 || media->lastWriteTime.dwHighDateTime != 0;
    EXPECT_EQ(rechecked, k.rechecked);
  }
  DeleteFileW(path.c_str());
}

}  // namespace
