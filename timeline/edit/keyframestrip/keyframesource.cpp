/*
 * Wraps the optional callbacks of a keyframe source so that callers need not test them, and builds
 * selection, cursor movement and the strip's commands on top. Most functions work on the current
 * row by index: they read a record, change it and write it back through SetKeyframe. The strip's
 * state holds a copy of the descriptor, the cursor and the focus index; SetSource has to fill it
 * before commands can do anything, because OnCommand refuses a source without rows.
 */
#include "timeline/edit/keyframestrip/keyframesource.h"

#include <algorithm>
#include <limits>

#include "framework/appprefs.h"
#include "model/core/projectlock.h"
#include "timeline/edit/keyframestrip/keyframeclipboard.h"

namespace {

constexpr int kCurrentRow = -1;

bool Get(KeyframeSourceDesc* desc, int index, KeyframeRecord* record) {
  *record = KeyframeRecord{};
  return desc->GetKeyframe && SUCCEEDED(desc->GetKeyframe(record, desc, kCurrentRow, index));
}

// An unreadable keyframe counts as time 0.
int64_t TimeOf(KeyframeSourceDesc* desc, int index) {
  KeyframeRecord r;
  return Get(desc, index, &r) ? r.time : 0;
}

// Only the keyframe `only` stays selected (-1: none).
void SelectOnly(KeyframeSourceDesc* desc, int only) {
  if (!desc->SetKeyframe) return;
  const int n = KeyframeSource_GetKeyframeCount(desc, kCurrentRow);
  for (int i = 0; i < n; ++i) {
    KeyframeRecord r;
    if (!Get(desc, i, &r)) continue;
    const uint32_t flags = i == only ? (r.flags | kKeyframeSelected) : (r.flags & ~kKeyframeSelected);
    // Only keyframes whose selection really changes are written back to the source.
    if (flags == r.flags) continue;
    r.flags = flags;
    desc->SetKeyframe(&r, desc, kCurrentRow, i);
  }
}

// Goes to keyframe `index`: it becomes the focus and only selected keyframe and the cursor moves there.
void GoTo(KeyframeStripState* strip, int index) {
  int64_t time = TimeOf(&strip->desc, index);
  // The search starts from the keyframe's own time and returns a time limited to the source's
  // length, which becomes the cursor. Of several keyframes at one time the earliest index wins, so
  // `found` can differ from `index`.
  const int found = KeyframeStrip_NearestKeyframe(strip, strip->nearTolerance, &time);
  if (found < 0) return;
  strip->focusKeyframe = found;
  SelectOnly(&strip->desc, found);
  strip->cursor = time;
}

}  // namespace

int64_t KeyframeSource_GetLength(KeyframeSourceDesc* desc) {
  return desc && desc->GetExtent ? desc->GetExtent(desc, nullptr) : 0;
}

int64_t KeyframeSource_GetStart(KeyframeSourceDesc* desc) {
  int64_t start = 0;
  if (desc && desc->GetExtent) desc->GetExtent(desc, &start);
  return start;
}

void KeyframeSource_GetName(KeyframeSourceDesc* desc, wchar_t* buffer, int characters) {
  if (!buffer || characters <= 0) return;
  buffer[0] = 0;
  if (desc && desc->GetName) desc->GetName(desc, kCurrentRow, buffer, characters);
  // Ends the text whatever the callback wrote, so a name that fills the buffer is still
  // terminated.
  buffer[characters - 1] = 0;
}

int KeyframeSource_GetRowCount(KeyframeSourceDesc* desc) {
  return desc && desc->GetRowCount ? std::max(desc->GetRowCount(desc), 0) : 0;
}

int KeyframeSource_GetKeyframeCount(KeyframeSourceDesc* desc, int row) {
  return desc && desc->GetKeyframeCount ? std::max(desc->GetKeyframeCount(desc, row), 0) : 0;
}

// This and the next two calls return 1 when the source lacks the callback, so a source without
// edit handling looks like one that agreed.
int KeyframeSource_BeginEdit(KeyframeSourceDesc* desc, int undoOperation) {
  return desc && desc->BeginEdit ? desc->BeginEdit(desc, undoOperation) : 1;
}

int KeyframeSource_PrepareEdit(KeyframeSourceDesc* desc) {
  return desc && desc->PrepareEdit ? desc->PrepareEdit(desc) : 1;
}

int KeyframeSource_EndEdit(KeyframeSourceDesc* desc, BOOL cancelled) {
  // The callback's flag has the opposite sense: it gets TRUE when the edit is kept and FALSE when
  // it is cancelled.
  return desc && desc->EndEdit ? desc->EndEdit(desc, cancelled ? FALSE : TRUE) : 1;
}

void KeyframeSource_GetKeyframeInfo(KeyframeSourceDesc* desc, int row, int index, int32_t* interpolation,
                                    int64_t* time, BOOL* selected) {
  KeyframeRecord r{};
  const bool inside = desc && index >= 0 && index < KeyframeSource_GetKeyframeCount(desc, row) && desc->GetKeyframe &&
                      SUCCEEDED(desc->GetKeyframe(&r, desc, row, index));
  // A failed call may have filled part of the record, so it is reset and the caller gets the
  // default values for a bad index or an unreadable keyframe.
  if (!inside) r = KeyframeRecord{};
  if (interpolation) *interpolation = r.interpolation;
  if (time) *time = r.time;
  if (selected) *selected = (r.flags & kKeyframeSelected) ? TRUE : FALSE;
}

int KeyframeSource_CountSelected(KeyframeSourceDesc* desc, int* count) {
  int selected = 0;
  const int n = KeyframeSource_GetKeyframeCount(desc, kCurrentRow);
  for (int i = 0; i < n; ++i) {
    KeyframeRecord r;
    if (Get(desc, i, &r) && (r.flags & kKeyframeSelected)) ++selected;
  }
  if (count) *count = selected;
  return selected;
}

void KeyframeSource_CommitAnchors(KeyframeSourceDesc* desc) {
  if (!desc || !desc->SetKeyframe) return;
  const int n = KeyframeSource_GetKeyframeCount(desc, kCurrentRow);
  for (int i = 0; i < n; ++i) {
    KeyframeRecord r;
    if (!Get(desc, i, &r) || !(r.flags & kKeyframeSelected)) continue;
    // The current time becomes the new starting point, so a later move measures its offset from
    // here.
    r.anchorTime = r.time;
    desc->SetKeyframe(&r, desc, kCurrentRow, i);
  }
}

int KeyframeList_SelectRange(KeyframeSourceDesc* desc, BOOL toggle, BOOL clearOthers, int64_t start, int64_t end) {
  if (!desc || !desc->SetKeyframe) return 0;
  ProjectLockGuard lock(App_CurrentProject, QZLOCK_MODIFY);
  // The pair -1, -1 means no range at all; together with clearOthers it deselects everything.
  const bool none = start == -1 && end == -1;
  const int64_t length = std::max<int64_t>(KeyframeSource_GetLength(desc), 0);
  int selected = 0;
  const int n = KeyframeSource_GetKeyframeCount(desc, kCurrentRow);
  for (int i = 0; i < n; ++i) {
    KeyframeRecord r;
    if (!Get(desc, i, &r)) continue;
    // Times are limited to the source's length for the test only, so a keyframe at 120 in a source
    // of length 100 is found by a range ending at 100. Its stored time is not changed.
    const int64_t t = std::clamp<int64_t>(r.time, 0, length);
    uint32_t flags = r.flags;
    if (!none && t >= start && t <= end) flags = toggle ? (flags ^ kKeyframeSelected) : (flags | kKeyframeSelected);
    else if (clearOthers) flags &= ~kKeyframeSelected;
    if (flags & kKeyframeSelected) ++selected;
    if (flags == r.flags) continue;
    r.flags = flags;
    desc->SetKeyframe(&r, desc, kCurrentRow, i);
  }
  return selected;
}

void KeyframeStrip_SetSource(KeyframeStripState* strip, const KeyframeSourceDesc* desc) {
  if (!strip) return;
  strip->desc = desc ? *desc : KeyframeSourceDesc{};
  // The old index means nothing in the new source, and the cursor below is brought into the new
  // length.
  strip->focusKeyframe = -1;
  const int64_t length = KeyframeSource_GetLength(&strip->desc);
  strip->cursor = std::clamp<int64_t>(strip->cursor, 0, std::max<int64_t>(length, 0));
  KeyframeStrip_ResetClipboardList(strip);
}

int KeyframeStrip_NearestKeyframe(KeyframeStripState* strip, int64_t tolerance, int64_t* time) {
  if (!strip || !time) return -1;
  KeyframeSourceDesc* desc = &strip->desc;
  const int64_t length = std::max<int64_t>(KeyframeSource_GetLength(desc), 0);
  int best = -1;
  int64_t bestDistance = std::numeric_limits<int64_t>::max(), bestTime = 0;
  const int n = KeyframeSource_GetKeyframeCount(desc, kCurrentRow);
  for (int i = 0; i < n; ++i) {
    KeyframeRecord r;
    if (!Get(desc, i, &r)) continue;
    const int64_t t = std::clamp<int64_t>(r.time, 0, length);
    const int64_t distance = t > *time ? t - *time : *time - t;
    // The tolerance is inclusive: with 5, a keyframe at 105 is found from 100 and one at 106 is
    // not. `time` is changed only when something is found.
    if (distance > tolerance || distance >= bestDistance) continue;  // ties keep the earlier
    best = i;
    bestDistance = distance;
    bestTime = t;
  }
  if (best >= 0) *time = bestTime;
  return best;
}

LRESULT KeyframeStrip_OnCommand(KeyframeStripState* strip, UINT id) {
  if (!strip || KeyframeSource_GetRowCount(&strip->desc) <= 0) return 1;
  KeyframeSourceDesc* desc = &strip->desc;
  const int n = KeyframeSource_GetKeyframeCount(desc, kCurrentRow);
  switch (id) {
    case kCmdKeyframeCentre:
      return 0;  // the strip's view follows its cursor
    case kCmdKeyframeFirst:
      if (n == 0) return 0;
      // A second press, with the cursor already on the first keyframe, goes on to the start of the
      // source and leaves focus and selection alone. The last-keyframe command does the same
      // towards the end.
      if (strip->cursor == TimeOf(desc, 0)) strip->cursor = 0;
      else GoTo(strip, 0);
      return 0;
    case kCmdKeyframeLast:
      if (n == 0) return 0;
      if (strip->cursor == TimeOf(desc, n - 1)) strip->cursor = KeyframeSource_GetLength(desc);
      else GoTo(strip, n - 1);
      return 0;
    case kCmdKeyframePrevious: {
      if (n == 0) return 0;
      // Keeps the last keyframe before the cursor; with keys at 0, 50 and 100 and the cursor at
      // 100 that is index 1. If none lies before it, the first keyframe is used. This relies on
      // the keys being in time order.
      int index = 0;
      for (int i = 0; i < n; ++i)
        if (TimeOf(desc, i) < strip->cursor) index = i;
      GoTo(strip, index);
      return 0;
    }
    case kCmdKeyframeNext: {
      if (n == 0) return 0;
      int index = n - 1;
      // The downward scan ends on the earliest keyframe after the cursor, or stays on the last one
      // if there is none.
      for (int i = n - 1; i >= 0; --i)
        if (TimeOf(desc, i) > strip->cursor) index = i;
      GoTo(strip, index);
      return 0;
    }
    case kCmdKeyframeAdd: {
      int64_t at = strip->cursor;
      // A keyframe within the tolerance blocks the add, so no second one lands almost on top of
      // it. The search works on a copy because it overwrites the time it is given.
      if (KeyframeStrip_NearestKeyframe(strip, strip->nearTolerance, &at) >= 0 || !desc->AddKeyframe) return 0;
      KeyframeSource_BeginEdit(desc, 0);
      KeyframeSource_PrepareEdit(desc);
      const bool added = SUCCEEDED(desc->AddKeyframe(desc, kCurrentRow, strip->cursor));
      if (added) {
        at = strip->cursor;
        // The new keyframe's index is not returned by the source, so it is looked up by its exact
        // time. If it is not found there, index is -1, which clears both selection and focus.
        const int index = KeyframeStrip_NearestKeyframe(strip, 0, &at);
        SelectOnly(desc, index);
        strip->focusKeyframe = index;
      }
      KeyframeSource_EndEdit(desc, added ? FALSE : TRUE);
      return 0;
    }
    case kCmdKeyframeDelete:
      KeyframeStrip_DeleteSelected(strip);
      return 0;
    default:
      return 1;
  }
}
