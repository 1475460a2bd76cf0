/*
 * Keeps the state of the video bus row and gives access to the keyframes of the video output
 * plug-ins shown under it. The row functions read and write the project's videoBusRow, where the
 * minimised state and the stored height are independent of each other. The keyframe functions find
 * a plug-in by index, take its keyframe interface and work on its single row; those that change
 * keyframes do so under a modify lock. Setting a keyframe's time does not reorder the row, so a
 * caller that moves keyframes sorts afterwards and passes the index it wants to follow.
 */
#include "model/video/videooutputfx.h"

#include "model/core/modeltesthooks.h"
#include "model/core/fxnameformat.h"
#include "kernel/dib/qzdibtext.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/videopluginkeyframes.h"
#include "framework/appprefs.h"

namespace {

constexpr int kUIFont = 100;
// The bit of the shown-keyframes mask (metric 10562) that View > Track
// Keyframes (command 40194) toggles.
constexpr uint32_t kVideoKeyframeRowsShown = 0x2;
constexpr int kPluginRow = 0;  // an output plug-in has one keyframe row

bool KeyframeRowsSwitchedOff() { return (g_appPrefs.shownKeyframeMask & kVideoKeyframeRowsShown) == 0; }

int PluginCount(const QZPROJECT* p) { return p && p->videoOutputFx ? p->videoOutputFx->Count() : 0; }

// Null for an index out of range as well as for a project without plug-ins, so callers need no
// range check of their own.
CVideoPluginInstance* PluginAt(const QZPROJECT* p, int index) {
  if (index < 0 || index >= PluginCount(p)) return nullptr;
  return p->videoOutputFx->GetAt(index);
}

IVideoPluginKeyframes* KeyframesOf(const QZPROJECT* p, int index) {
  CVideoPluginInstance* instance = PluginAt(p, index);
  return instance ? VideoPlugin_GetKeyframes(instance) : nullptr;
}

}  // namespace

// A height of 13 gives a full row of 14 and a half row of 9; a height of 16 gives 16 and 9.
int TextRow_Full(int fontHeight) { return fontHeight + (fontHeight & 1); }
int TextRow_Half(int fontHeight) { return ((fontHeight + 1) / 2 + 1) | 1; }

int OutputFXRows_GetFontHeight() {
  if (int height = static_cast<int>(g_modelTestHooks.outputFxFontHeight)) return height;
  return QzDibText_LineHeight(kUIFont);
}

// Zero or a negative height removes the override, and the text service's height counts again.
void OutputFXRows_SetFontHeightOverride(int height) { InterlockedExchange(&g_modelTestHooks.outputFxFontHeight, height > 0 ? height : 0); }

// The pointer returned lies one whole layout structure past the start of videoBusHeaderLayout.
void* Project_GetVideoBusHeader(QZPROJECT* p, int /*index*/) {
  return p && p->videoBusHeaderLayout ? p->videoBusHeaderLayout + 1 : nullptr;
}

int Project_GetVideoBusHeaderHeight(const QZPROJECT* p) {
  if (!p) return 0;
  // Minimising only hides the stored height, so the row returns to its former size when it is
  // restored.
  return p->videoBusRow.collapsed ? kVideoBusMinimizedHeight : p->videoBusRow.height;
}

BOOL Project_IsVideoBusHeaderMinimized(const QZPROJECT* p) { return p && p->videoBusRow.collapsed; }

void Project_SetVideoBusHeaderMinimized(QZPROJECT* p, BOOL minimized) {
  if (p) p->videoBusRow.collapsed = minimized ? 1 : 0;
}

// Only negative heights are corrected; kVideoBusMinHeight is not applied here.
void Project_SetVideoBusHeaderHeight(QZPROJECT* p, int height) {
  if (p) p->videoBusRow.height = height < 0 ? 0 : height;
}

int32_t Project_GetVideoBusRowValue(const QZPROJECT* p) { return p ? p->videoBusRow.showAutomationControls : 0; }

void Project_SetVideoBusRowValue(QZPROJECT* p, int32_t value) {
  if (p) p->videoBusRow.showAutomationControls = value;
}

BOOL Project_AreOutputFXRowsShown(const QZPROJECT* p) {
  return p && p->videoBusRow.showsEffects && !p->videoBusRow.collapsed;
}

void Project_SetOutputFXRowsExpanded(QZPROJECT* p, BOOL expand) {
  if (!p) return;
  const int32_t wanted = expand ? 1 : 0;
  // Without this return a repeated call would add or subtract the height of the rows a second
  // time.
  if (wanted == (p->videoBusRow.showsEffects ? 1 : 0)) return;
  p->videoBusRow.showsEffects = wanted;
  const int n = PluginCount(p);
  // With the keyframe rows switched off or no plug-ins there are no rows to make room for: the
  // state is stored, but the height stays.
  if (KeyframeRowsSwitchedOff() || n == 0) return;
  const int font = OutputFXRows_GetFontHeight();
  const int full = TextRow_Full(font), half = TextRow_Half(font);
  // The row grows or shrinks by the full rows less a half row, plus 1. With font height 13 and two
  // plug-ins that is 14 * 2 - 9 + 1 = 20, so 60 becomes 80.
  const int d = full * n - half + 1;
  int height = p->videoBusRow.height + (wanted ? d : -d);
  // Collapsing never goes below the half row plus the minimum: with font height 13 that is 9 + 41
  // = 50, so a row of 60 less 20 ends at 50, not 40.
  if (!wanted && height < half + kVideoBusMinHeight) height = half + kVideoBusMinHeight;
  p->videoBusRow.height = height;
  Project_SetChanged(p, QZCHANGE_NAMES);
}

int Project_GetOutputFXRowCount(const QZPROJECT* p, BOOL forDisplay) {
  if (forDisplay && KeyframeRowsSwitchedOff()) return 0;
  return PluginCount(p);
}

int Project_GetOutputFXKeyframeCount(const QZPROJECT* p, int index) {
  CVideoPluginInstance* instance = PluginAt(p, index);
  IVideoPluginKeyframes* keyframes = instance ? VideoPlugin_GetKeyframes(instance) : nullptr;
  // A plug-in with flag bit 5 set reports no keyframes, which also makes reading and sorting them
  // do nothing.
  if (!keyframes || instance->GetFlagBit5()) return 0;
  const int count = keyframes->KeyframeCount(kPluginRow);
  return count > 0 ? count : 0;
}

int Project_GetOutputFXKeyframe(const QZPROJECT* p, int index, int k, int32_t* value, int64_t* time, BOOL* selected,
                                int32_t* reserved, int64_t* second) {
  // Cleared even when the call fails; the other outputs are written only on success.
  if (reserved) *reserved = 0;
  if (k < 0 || k >= Project_GetOutputFXKeyframeCount(p, index)) return 0;
  KeyframeInfo info{};
  // The interface needs no null check here: a count above k means that the plug-in has one.
  if (!KeyframesOf(p, index)->GetKeyframe(kPluginRow, k, &info)) return 0;
  if (value) *value = info.interpolation;
  if (time) *time = info.time;
  if (selected) *selected = (info.flags & QZKEYFRAME_F_SELECTED) ? TRUE : FALSE;
  if (second) *second = info.shiftOrigin;
  return 1;
}

BOOL Project_SetOutputFXKeyframe(QZPROJECT* p, int index, int k, const int32_t* value, const int64_t* time,
                                 const BOOL* selected, const int32_t* /*reserved*/, const int64_t* second,
                                 const BOOL* state) {
  IVideoPluginKeyframes* keyframes = KeyframesOf(p, index);
  if (!keyframes || k < 0) return FALSE;
  ProjectLockGuard lock(p, QZLOCK_MODIFY);
  // The keyframe is read first and written back whole, so a null argument leaves its field as it
  // was. The index is checked under the lock, against the current count.
  KeyframeInfo info{};
  if (k >= keyframes->KeyframeCount(kPluginRow) || !keyframes->GetKeyframe(kPluginRow, k, &info)) return FALSE;
  if (value) info.interpolation = *value;
  if (time) info.time = *time < 0 ? 0 : *time;
  if (selected) info.flags = *selected ? info.flags | QZKEYFRAME_F_SELECTED : info.flags & ~QZKEYFRAME_F_SELECTED;
  if (second) info.shiftOrigin = *second;
  if (state) info.flags = *state ? info.flags | QZKEYFRAME_F_MOVED : info.flags & ~QZKEYFRAME_F_MOVED;
  return SUCCEEDED(keyframes->SetKeyframe(kPluginRow, k, info)) ? TRUE : FALSE;
}

int Project_InsertOutputFXKeyframe(QZPROJECT* p, int index, int64_t time) {
  IVideoPluginKeyframes* keyframes = KeyframesOf(p, index);
  if (!keyframes) return 0;
  ProjectLockGuard lock(p, QZLOCK_MODIFY);
  int at = -1;
  // A negative time inserts at 0. The position the plug-in reports is not passed on; the result
  // only tells success.
  return SUCCEEDED(keyframes->InsertKeyframe(kPluginRow, time < 0 ? 0 : time, &at)) ? 1 : 0;
}

int Project_DeleteOutputFXKeyframe(QZPROJECT* p, int index, int k) {
  IVideoPluginKeyframes* keyframes = KeyframesOf(p, index);
  if (!keyframes || k < 0 || k >= keyframes->KeyframeCount(kPluginRow)) return 0;
  ProjectLockGuard lock(p, QZLOCK_MODIFY);
  return SUCCEEDED(keyframes->DeleteKeyframe(kPluginRow, k)) ? 1 : 0;
}

int Project_SortOutputFXKeyframes(QZPROJECT* p, int index, int* tracked) {
  IVideoPluginKeyframes* keyframes = KeyframesOf(p, index);
  if (!keyframes) return 0;
  ProjectLockGuard lock(p, QZLOCK_MODIFY);
  const int count = Project_GetOutputFXKeyframeCount(p, index);
  int swapped = 0;
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      // Both are read again on each pass because a swap puts another keyframe into slot i. Times
      // 30, 10, 20 become 10, 30, 20 and then 10, 20, 30; a tracked index of 0 goes to 1 and then
      // to 2.
      KeyframeInfo a{}, b{};
      if (!keyframes->GetKeyframe(kPluginRow, i, &a) || !keyframes->GetKeyframe(kPluginRow, j, &b)) continue;
      // Equal times are not swapped, and a failed swap leaves the tracked index alone.
      if (b.time >= a.time || FAILED(keyframes->SwapKeyframes(kPluginRow, i, j))) continue;
      swapped = 1;
      // The two cases must exclude each other: a second independent test would move the index
      // straight back to i.
      if (tracked && *tracked == i)
        *tracked = j;
      else if (tracked && *tracked == j)
        *tracked = i;
    }
  return swapped;
}

BOOL Project_GetOutputFXRowLabel(const QZPROJECT* p, int index, wchar_t* dst, int size, BOOL* enabled) {
  // Emptied first, so the caller has a valid string even when there is no plug-in.
  if (dst && size > 0) dst[0] = 0;
  IVideoPluginKeyframes* keyframes = KeyframesOf(p, index);
  if (!keyframes) {
    if (enabled) *enabled = TRUE;
    return TRUE;
  }
  wchar_t name[260] = L"";
  keyframes->GetRowName(name, 260);
  if (dst && size > 0) FxName_Format(name, dst, size);
  // The return value is the enabled state, not success: a bypassed plug-in gives FALSE although
  // its name was written.
  const BOOL on = keyframes->IsRowBypassed() ? FALSE : TRUE;
  if (enabled) *enabled = on;
  return on;
}
