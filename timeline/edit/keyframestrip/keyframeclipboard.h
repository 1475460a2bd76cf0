// Cutting, copying, pasting and deleting the keyframes of a keyframe strip,
// and the choices of its keyframe menu. Copied keyframes are the source's own
// data blocks in the strip's list; on the Windows clipboard they travel in a
// format named by the source (so keyframes of one effect paste only into
// sources of the same name), written and read by the source. Sources that
// have no form of their own use one of the two stream forms below, which
// refuse a damaged block before anything changes.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/edit/keyframestrip/keyframesource.h"

struct tQZLIST;

// Keyframe menu items.
enum : UINT {
  kCmdKeyframeMenuCut = CMD_KEYFRAME_CUT,
  kCmdKeyframeMenuCopy = CMD_KEYFRAME_COPY,
  kCmdKeyframeMenuPaste = CMD_KEYFRAME_PASTE,
  kCmdKeyframeMenuDelete = CMD_KEYFRAME_DELETE,
  kCmdKeyframeMenuLinear = CMD_KEYFRAME_INTERPOLATION_FIRST,  // + interpolation type, up to CMD_KEYFRAME_INTERPOLATION_LAST sharp
  kCmdKeyframeMenuSharp = CMD_KEYFRAME_INTERPOLATION_LAST,
};

// The checked stream form: magic, version, item size, count, then the items.
constexpr uint32_t kKeyframeClipMagic = 0x4D52464B;  // "KFRM"
constexpr uint32_t kKeyframeClipVersion = 1;
constexpr int32_t kKeyframeClipMaxItems = 1 << 20;
constexpr HRESULT kKeyframeClipDamaged = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Frees the old list (releasing its items) and makes one whose item size is
// the largest keyframe data size of any row; false when no row has data.
bool KeyframeStrip_ResetClipboardList(KeyframeStripState* strip);
// Releases every item and empties the list.
void KeyframeClipboard_Clear(KeyframeStripState* strip);
// The registered clipboard format of the source's name (0 without a name).
UINT KeyframeClipboard_Format(KeyframeStripState* strip);
// The selected keyframes of the current row into the list and onto the Windows clipboard.
HRESULT KeyframeClipboard_Copy(KeyframeStripState* strip);
// Writes the list as `format`'s clipboard data (0: the source's format, with
// the clipboard opened here). S_FALSE for an empty list or another format.
HRESULT KeyframeClipboard_Render(KeyframeStripState* strip, UINT format);
// The list's items replaced by the clipboard's; the list is kept on failure.
HRESULT KeyframeClipboard_Read(KeyframeStripState* strip);
// Pastes the clipboard's keyframes with the first at `time`, spacing kept,
// as one edit of the source. S_FALSE when the clipboard lacks the format.
HRESULT KeyframeClipboard_Paste(KeyframeStripState* strip, int64_t time);
HRESULT KeyframeClipboard_Cut(KeyframeStripState* strip);
// Deletes the selected keyframes of the current row as one edit; a row keeps
// at least one keyframe. S_FALSE when nothing went.
HRESULT KeyframeStrip_DeleteSelected(KeyframeStripState* strip);
// Every selected keyframe gets the interpolation type, as one edit.
HRESULT KeyframeStrip_SetSelectedInterpolation(KeyframeStripState* strip, int32_t interpolation);
// A keyframe menu choice; 1 for an id that is not the menu's.
LRESULT KeyframeStrip_OnMenuCommand(KeyframeStripState* strip, UINT id);
// Which menu items are enabled: cut, copy, paste, delete, interpolation.
struct KeyframeMenuState {
  bool cut, copy, paste, remove, interpolation;
  int32_t checkedInterpolation;  // -1 none
};
KeyframeMenuState KeyframeStrip_MenuState(KeyframeStripState* strip, BOOL onKeyframe);

// The checked stream form, for sources' WriteClipboard and ReadClipboard.
HRESULT KeyframeClipboard_WriteItems(IStream* stream, tQZLIST* items, int itemSize);
HRESULT KeyframeClipboard_ReadItems(IStream* stream, tQZLIST* items, int itemSize);
// The counted form: a 32-bit little-endian count, then that many items of the
// source's record size. Reading refuses a count the block cannot hold, before
// anything changes.
HRESULT KeyframeClipboard_WriteCounted(IStream* stream, tQZLIST* items, int itemSize);
HRESULT KeyframeClipboard_ReadCounted(IStream* stream, tQZLIST* items, int itemSize);
