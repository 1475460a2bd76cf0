// The time ruler as a control: its hit test and mouse handling (pressing the
// cursor handle drags or scrubs the cursor, dragging elsewhere pans the
// view, the right button opens the format menu), the format commands and the
// ruler offset that re-bases the displayed time at the cursor.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;
struct QZMEDIA;
struct MediaStream;

// Hit parts of the ruler: the cursor handle, by the sign of the selection.
constexpr uint32_t kRulerPartHandle = 253;
constexpr uint32_t kRulerPartHandleReversed = 254;
// Half-widths of the handle's hit zone beyond the handle itself.
constexpr int kRulerHandleSlackLeft = 7;
constexpr int kRulerHandleSlackRight = 8;

// Drag modes of the ruler beside the cursor drags (16 to 18).
enum : int32_t {
  kRulerDragPressed = 1,
  kRulerDragPanning = 4,
};

// What a cursor drag on the ruler does.
enum : int32_t {
  kRulerCursorMove = 0,      // move the cursor with snapping
  kRulerCursorPreview = 1,   // move it with a scrub preview of each step
  kRulerCursorScrub = 2,     // scrub through the transport
};

enum : UINT {
  kCmdRulerFormatFirst = CMD_OPTIONS_RULER_FORMAT_SAMPLES,
  kCmdRulerFormatLast = CMD_RULER_FORMAT_LAST,
  kCmdRulerFormatCdTime = CMD_OPTIONS_RULER_FORMAT_CD_TIME,
  kCmdUseMediaFrameRate = CMD_RULER_USE_MEDIA_FRAME_RATE,
  kCmdUseProjectFrameRate = CMD_RULER_USE_PROJECT_FRAME_RATE,
  kCmdSetTimeAtCursor = CMD_OPTIONS_SET_TIME_AT_CURSOR,
};
constexpr UINT IDS_SET_TIME_AT_CURSOR = 16622;
constexpr UINT IDS_USE_MEDIA_FRAME_RATE = 46784;
constexpr UINT IDS_USE_PROJECT_FRAME_RATE = 46785;
// Names of the twenty formats in the ruler's menu: this id plus the code.
constexpr UINT IDS_RULER_FORMAT_FIRST = 46750;
constexpr int kRulerOffsetTextChars = 40;
constexpr int kRulerOffsetBoxChars = 16;

// The drag mode a plain press on the handle starts, the scrub's pace and its
// fastest rate are the program's preferences (g_appPrefs.timeRuler).

// What a scrub plays: the timeline (no source record), or an audio stream of
// the media the trimmer shows.
constexpr int32_t kScrubSourceMedia = 16;
struct TimelineScrubSource {
  int32_t kind;          // kScrubSourceMedia
  QZMEDIA* media;
  MediaStream* audio;    // the media's audio stream, or null without one
  int32_t streamIndex;   // the stream's place in its reader, -1 without a stream
  int32_t streamId;
};

// What a scrub through the transport needs; the audio side installs it.
// Without one every call answers E_UNEXPECTED and the drag goes on quietly.
struct ITimelineScrub {
  // `source` is null for the timeline, else a TimelineScrubSource.
  virtual HRESULT BeginScrub(QZPROJECT* project, void* source, int64_t time) = 0;
  // Plays `samples` (signed) at `rate` times the normal speed.
  virtual HRESULT ScrubBy(QZPROJECT* project, int64_t samples, double rate) = 0;
  virtual HRESULT EndScrub(QZPROJECT* project, int64_t position) = 0;

 protected:
  ~ITimelineScrub() = default;
};
// Installs the scrub (null takes it back); without one nothing plays.
void TimeRuler_InstallScrub(ITimelineScrub* service);

uint32_t TimeRuler_HitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int y);
LRESULT TimeRuler_OnMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam);
// 1 when a format was set, else 0.
int TimeRuler_OnCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT id);
// Builds the format menu: the formats with the current one checked (CD time
// grayed without CD tracks); the trimmer's strip also picks whose frame rate
// its frame formats count.
HMENU TimeRuler_CreateFormatMenu(TrackViewContext* ctx);
void TimeRuler_InitFormatMenu(TrackViewContext* ctx, HMENU menu);
void TimeRuler_EditOffset(TrackViewContext* ctx, TrackViewPane* pane);
// Re-bases the labels so that the cursor shows `text`; S_FALSE when the text
// is the one shown, E_INVALIDARG when the format does not read it.
HRESULT TimeRuler_ApplyOffsetText(TrackViewContext* ctx, const wchar_t* text);
void TimeRuler_ResetOffset(TrackViewContext* ctx);

void TimeRuler_BeginCursorDrag(TrackViewContext* ctx, TrackViewPane* pane, int x, int y, int mode);
void TimeRuler_DragCursor(TrackViewContext* ctx, TrackViewPane* pane, int x, int y);
void TimeRuler_EndCursorDrag(TrackViewContext* ctx, TrackViewPane* pane, int x, int y, bool cancel);
void TimeRuler_PanView(TrackViewContext* ctx, TrackViewPane* pane, int x, int y);
// The cursor-drag mode of the running drag (program-wide).
int TimeRuler_CursorDragMode();

// The main timeline's commands for the ruler and the cursor: the formats, the
// time at the cursor, Mark In and Mark Out, the shuttle keys. 0 when handled, 1 when not one of them.
LRESULT TimelineRulers_OnCommand(TrackViewContext* ctx, UINT id);

// The main timeline shows a project's time in the project's stored ruler format.
void TimeRuler_AttachProject(TrackViewContext* ctx, const QZPROJECT* project);
// The ruler takes its project's time settings again (they changed in the
// project's properties): redrawn, and for the main timeline published as the
// program's ruler format.
void TimeRuler_FollowProject(TrackViewContext* ctx);
