// The event strip's edit messages: cut, copy, paste and clear from the
// window messages, the clipboard's render and loss messages, and the edit
// queries the owner's Edit menu asks (whether cut, copy, paste and undo are
// possible, and the paste variants).
#pragma once

#include <windows.h>

#include "timeline/view/layout/trackviewtypes.h"

// The edit queries of the strip (private messages of the owner, not command ids).
enum : UINT {
  kEditQueryCanCut = 32513,
  kEditQueryCanCopy = 32514,
  kEditQueryCanPaste = 32515,
  kEditQueryCanDelete = 32516,
  kEditQueryCanUndo = 32517,
  kEditQueryCanPasteSpecial = 32518,
  kEditQueryPasteSpecial = 32519,
  kEditQueryHasSelection = 32520,
  kEditQuerySelectAll = 32521,
};

// wparam of kEditQueryPasteSpecial.
enum : WPARAM {
  kPasteSpecialInsert = 0,
  kPasteSpecialRepeat = 1,
  kPasteSpecialAttributes = 2,
};

// Whether a paste would place something: never while audio records, nor
// into an untitled project without the legacy path behaviour; from another
// window exactly when the event data format is on the clipboard; from this
// strip when its list holds events or envelopes (only an envelope clip
// while the envelope tool is current).
int TrackView_CanPaste(const TrackViewContext* ctx);
// Whether the clipboard's summary counts event items of a kind among the
// selected events (what Paste Event Attributes can give them).
int TrackView_ClipboardMatchesSelection(const TrackViewContext* ctx);

LRESULT TrackView_OnEditMessage(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
