/*
 * Turns a driver's track edit request into the timeline's own commands, choosing first by the
 * row's handler and then, for the argument group, by its number.
 */
#include "controlsurface/functions/trackedithandlers.h"

#include "controlsurface/functions/blockchannel.h"
#include "model/core/projectaccessors.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/headers/trackcommands.h"

namespace {

// The group's row numbers.
constexpr int32_t kDuplicate = 1, kCut = 2, kPaste = 3, kCopy = 4;
constexpr int kWholeGroups = 1, kNoRipple = 0, kOverwrite = 0, kOnce = 1;

}  // namespace

HRESULT ControlHandler_RunTrackEdit(TrackViewContext* view, QZPROJECT* project, const ControlFunctionRow& row,
                                    const void* block) {
  if (!view || !project) return S_FALSE;
  // Handled before the block is read, so deleting works whatever the block holds, even null.
  if (row.handler == ControlHandler::kDeleteTracks) return Track_DeleteSelected(project, nullptr, view);
  if (row.handler != ControlHandler::kTrackEdit) return S_FALSE;
  QZTRACK* track = ControlBlock_Track(project, block);
  if (!track) return S_FALSE;
  switch (row.number) {
    case kDuplicate: return Track_Duplicate(view, track);
    // Cut, paste and copy get only the view; the block's track merely had to resolve for them to
    // run.
    case kCut: return TrackView_Cut(view, kWholeGroups, kNoRipple);
    case kPaste: return TrackView_Paste(view, kOverwrite, kOnce);
    case kCopy: return TrackView_Copy(view, kWholeGroups);
    default: return S_FALSE;
  }
}
