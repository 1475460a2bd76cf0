// The named functions drivers bind their buttons to: 14 groups of rows, each
// row either a frame command posted to the group's window or a handler that
// runs on the program's thread (controlsurface/functions/functionhandlers.h).
// A driver names a function by its group index and its row index.
#pragma once

#include <windows.h>

#include <cstdint>

// What a row does when it runs.
enum class ControlHandler : uint8_t {
  kNone,          // a handler row without a handler: S_FALSE, nothing happens
  kNoop,
  kFreeBlock,     // frees the driver's block and does nothing else
  kPost,          // posts the frame command of its function number
  kPlay, kStop, kPause, kTogglePlay, kRecord, kToggleRecord,
  kWind, kWindStart, kWindStop,
  kToggleLoop, kToggleShuttle, kShuttle, kShuttleStep, kToggleScrub, kScrubStep,
  kZoom, kCursorPreview, kCenterCursor, kRulerZero, kTakeNames, kMarkerKeys,
  kLoopEdge, kNudge, kByMarker, kByEdit, kByGrid, kByCdTrack, kCursorTo,
  kSelectLoop, kSelectMark, kInsertMarker, kRemoveMarker, kRemoveRegion,
  kTrackHeight, kMaxTrackHeight, kTrackFocus, kMoveTracks, kTrimMode, kTrim,
  kMasterMode, kSurroundPanner, kMoveToChannel,
  kEditTrackFx, kResolveChannel, kAssignableFx, kChannelChain,
  kTrackEdit, kDeleteTracks, kInputMenu, kOutputMenu, kStatusText, kChannelMenu,
};

// How a row runs (its message word).
constexpr int32_t kPostCommand = WM_COMMAND;  // post the command to the group's window
constexpr int32_t kHandlerRow = -1;           // queue the handler with the integer argument
constexpr int32_t kBlockRow = 0x8000;         // queue the handler; the argument is the driver's block
constexpr int32_t kValueRow = 0;              // a queued copy carrying a float value

struct ControlFunctionRow {
  int32_t number;  // stable inside the group, not the row's position
  const wchar_t* name;
  int32_t message;
  int32_t command;  // the posted command id, -1 for handler rows
  uint16_t code;    // the posted notification code (1: as from an accelerator)
  ControlHandler handler;
};

// Where a group's commands go.
enum ControlTarget : int32_t { kTargetNone, kTargetFrame, kTargetTimeline, kTargetPreview };

struct ControlFunctionGroup {
  int32_t groupId;
  const wchar_t* name;
  ControlTarget target;
  const ControlFunctionRow* rows;
  int32_t rowCount;
  int32_t argumentFlag;  // the group's handlers take the driver's block
};

constexpr int kControlFunctionGroupCount = 14;
constexpr int32_t kControlGroupSynchronous = 23;  // this group's handlers run on the caller's thread
extern const ControlFunctionGroup kControlFunctionGroups[kControlFunctionGroupCount];

// The row of a function id (group 1..14, row 1..count), or null.
const ControlFunctionRow* ControlFunction_Row(int32_t group, int32_t row);
