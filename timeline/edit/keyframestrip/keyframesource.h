// The keyframe source descriptor: how a keyframe strip reaches the keyframes
// of what its owner window edits (an event's effects or pan/crop, a track's
// effect chains or motion, the video output effects, generated media, media
// effects, transitions). The strip knows nothing of the source itself: it
// counts, reads, writes, adds, deletes and copies keyframes only through the
// descriptor's callbacks, any of which may be missing. Also the keyframe
// state a strip keeps (current row, focus keyframe, cursor, clipboard list)
// and the strip's keyframe operations on it: nearest keyframe, going to a
// keyframe, adding one at the cursor.
//
// Stand-in: the strip window itself (row header pane, keyframe area, ruler,
// scroll bars and toolbar 104) is not part of the program yet; the
// operations here work on `KeyframeStripState`, which that window will hold.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct tQZLIST;

// Source kinds.
enum KeyframeSourceKind : uint32_t {
  kKeyframeSourceEventFx = 1,        // event effects or event pan/crop (owner: event)
  kKeyframeSourceTrackFxA = 2,       // the two effect chains of a track (owner: track)
  kKeyframeSourceTrackFxB = 3,
  kKeyframeSourceOutputFx = 4,       // video output effects (owner: project)
  kKeyframeSourceGenerated = 5,      // generated media (owner: event)
  kKeyframeSourceMediaFx = 6,        // media effects (owner: media record)
  kKeyframeSourceTransitionIn = 7,   // transition at the event's start (owner: event)
  kKeyframeSourceTransitionOut = 8,  // transition at the event's end (owner: event)
  kKeyframeSourceFurtherChain = 9,
};

// Interpolation types of a keyframe.
enum KeyframeInterpolation : int32_t {
  kKeyframeLinear = 0,
  kKeyframeHold = 1,
  kKeyframeSlow = 2,
  kKeyframeFast = 3,
  kKeyframeSmooth = 4,
  kKeyframeSharp = 5,
};

constexpr uint32_t kKeyframeSelected = 0x1;

// A keyframe as a strip sees it; times relative to the source start.
struct KeyframeRecord {
  int64_t time;
  int64_t anchorTime;       // the time kept when a drag or nudge starts
  int32_t interpolation;
  uint32_t flags;
};
static_assert(sizeof(KeyframeRecord) == 24, "a keyframe record is 24 bytes");

// Paste modes of PasteKeyframe.
constexpr int kKeyframePasteAt = 6;      // place the item at the time; returns the item's own time
constexpr int kKeyframePasteOffset = 7;  // the time is an offset added to the item's own time

// Undo operation of the pre/post toggle (BeginEdit).
constexpr int kKeyframeUndoPrePost = 1138;

// The descriptor: three words, then the 27 callbacks. `row` -1 means the current row.
struct KeyframeSourceDesc {
  uint32_t kind;
  void* owner;
  int32_t currentRow;  // -1 none
  void (*GetName)(KeyframeSourceDesc* desc, int row, wchar_t* buffer, int characters);
  void (*GetRowName)(KeyframeSourceDesc* desc, int row, wchar_t* buffer, int characters);
  int (*GetRowButton)(KeyframeSourceDesc* desc, int row);  // 0 none, 1 enable check box, 2 pre/post toggle
  int (*GetRowState)(KeyframeSourceDesc* desc, int row);
  void (*SetRowState)(KeyframeSourceDesc* desc, int row, int state);
  int64_t (*GetExtent)(KeyframeSourceDesc* desc, int64_t* start);  // the length; the start when asked
  int (*GetRowCount)(KeyframeSourceDesc* desc);
  int (*GetClipboardItemSize)(KeyframeSourceDesc* desc);
  void (*SetCurrentRow)(KeyframeSourceDesc* desc, int row);
  void (*OnKeyframesChanged)(KeyframeSourceDesc* desc, int row, int flag);
  BOOL (*GetRowEmphasis)(KeyframeSourceDesc* desc, int row);
  int (*GetKeyframeCount)(KeyframeSourceDesc* desc, int row);
  int (*GetKeyframeDataSize)(KeyframeSourceDesc* desc, int row);
  HRESULT (*AddKeyframe)(KeyframeSourceDesc* desc, int row, int64_t time);
  BOOL (*OnCursorMoved)(KeyframeSourceDesc* desc, int64_t time, BOOL centre);
  HRESULT (*DeleteKeyframe)(KeyframeSourceDesc* desc, int row, int index);
  HRESULT (*GetKeyframe)(KeyframeRecord* record, KeyframeSourceDesc* desc, int row, int index);
  HRESULT (*SetKeyframe)(const KeyframeRecord* record, KeyframeSourceDesc* desc, int row, int index);
  HRESULT (*GetKeyframeData)(void* buffer, int size, KeyframeSourceDesc* desc, int row, int index);
  void (*ReleaseKeyframeData)(void* item, KeyframeSourceDesc* desc, int row);
  HRESULT (*WriteClipboard)(IStream* stream, tQZLIST* items, int itemSize);
  HRESULT (*ReadClipboard)(IStream* stream, tQZLIST* items, int itemSize);
  int64_t (*PasteKeyframe)(KeyframeSourceDesc* desc, int row, int64_t time, int mode, const void* item);
  int (*BeginEdit)(KeyframeSourceDesc* desc, int undoOperation);
  int (*PrepareEdit)(KeyframeSourceDesc* desc);
  int (*EndEdit)(KeyframeSourceDesc* desc, BOOL changed);
  void (*OnEdited)(KeyframeSourceDesc* desc);
};
static_assert(sizeof(KeyframeSourceDesc) == 30 * sizeof(void*), "the descriptor is 30 words");

// Accessors: quiet answers (0, empty) where the callback is missing.
int64_t KeyframeSource_GetLength(KeyframeSourceDesc* desc);
int64_t KeyframeSource_GetStart(KeyframeSourceDesc* desc);
void KeyframeSource_GetName(KeyframeSourceDesc* desc, wchar_t* buffer, int characters);
int KeyframeSource_GetRowCount(KeyframeSourceDesc* desc);
int KeyframeSource_GetKeyframeCount(KeyframeSourceDesc* desc, int row);
// 1 when the callback is missing.
int KeyframeSource_BeginEdit(KeyframeSourceDesc* desc, int undoOperation);
int KeyframeSource_PrepareEdit(KeyframeSourceDesc* desc);
// `cancelled` gives EndEdit "not changed".
int KeyframeSource_EndEdit(KeyframeSourceDesc* desc, BOOL cancelled);
// Zeros when the index lies outside the row.
void KeyframeSource_GetKeyframeInfo(KeyframeSourceDesc* desc, int row, int index, int32_t* interpolation,
                                    int64_t* time, BOOL* selected);
int KeyframeSource_CountSelected(KeyframeSourceDesc* desc, int* count);
// Every selected keyframe's time becomes its anchor time.
void KeyframeSource_CommitAnchors(KeyframeSourceDesc* desc);
// The current row's keyframes whose time (clamped to the source) lies in
// [start, end] are selected, or flip their selection with `toggle`; with
// `clearOthers` the rest lose theirs. -1, -1 takes none in. The selected count.
int KeyframeList_SelectRange(KeyframeSourceDesc* desc, BOOL toggle, BOOL clearOthers, int64_t start, int64_t end);

// The keyframe state of a strip.
struct KeyframeStripState {
  KeyframeSourceDesc desc{};
  HWND window = nullptr;          // the strip window (clipboard owner, menus)
  int64_t cursor = 0;             // source time
  int32_t focusKeyframe = -1;
  tQZLIST* clipboard = nullptr;   // copied keyframe data blocks
  int32_t clipboardItemSize = 0;
  int64_t nearTolerance = 0;      // half a row height in time
};

// Takes the descriptor; the clipboard list is made anew for its rows.
void KeyframeStrip_SetSource(KeyframeStripState* strip, const KeyframeSourceDesc* desc);
// The current row's keyframe nearest *time within `tolerance` (ties: the
// earlier), its time written back; -1 when none is that near.
int KeyframeStrip_NearestKeyframe(KeyframeStripState* strip, int64_t tolerance, int64_t* time);

// Toolbar and key commands of the strip.
enum : UINT {
  kCmdKeyframeCentre = 1225,
  kCmdKeyframeFirst = CMD_KEYFRAME_FIRST_KEYFRAME,
  kCmdKeyframePrevious = CMD_KEYFRAME_PREVIOUS,
  kCmdKeyframeNext = CMD_KEYFRAME_NEXT,
  kCmdKeyframeLast = CMD_KEYFRAME_LAST_KEYFRAME,
  kCmdKeyframeAdd = CMD_KEYFRAME_ADD,
  kCmdKeyframeDelete = CMD_KEYFRAME_REMOVE,
};
// 0 when handled, 1 when not the strip's (or no row).
LRESULT KeyframeStrip_OnCommand(KeyframeStripState* strip, UINT id);
