/*
 * Moves, scales and draws the strip's keyframes and handles its keys. Both edits follow one path:
 * under the project lock they collect the selected keyframes, compute new times from each record's
 * anchorTime, and write the records back through the desc's callbacks. Since anchorTime is only
 * read, repeated calls during one gesture do not add up. The drawing code keeps no state and
 * depends only on its arguments.
 */
#include "timeline/edit/keyframestrip/keyframearea.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "model/core/projectlock.h"
#include "timeline/edit/keyframestrip/keyframeclipboard.h"

namespace {

constexpr int kKeyframeAreaCurrentRow = -1;
constexpr int kSelectedInset = 3;
constexpr int kStackGap = 2;
constexpr COLORREF kOutlineColour = RGB(32, 32, 32);
constexpr COLORREF kOutlineOnlyColour = RGB(160, 160, 160);
constexpr COLORREF kOtherColour = RGB(160, 160, 160);

// Keeps the row index beside the record copy, because SetKeyframe needs it to write the changed
// copy back.
struct Selected {
  int index;
  KeyframeRecord record;
};

// Keyframes that fail to read are skipped, and a desc without GetKeyframe gives an empty list,
// which callers treat as nothing to do.
std::vector<Selected> SelectedKeyframes(KeyframeSourceDesc* desc) {
  std::vector<Selected> out;
  if (!desc->GetKeyframe) return out;
  const int n = KeyframeSource_GetKeyframeCount(desc, kKeyframeAreaCurrentRow);
  for (int i = 0; i < n; ++i) {
    KeyframeRecord r{};
    if (SUCCEEDED(desc->GetKeyframe(&r, desc, kKeyframeAreaCurrentRow, i)) && (r.flags & kKeyframeSelected)) out.push_back({i, r});
  }
  return out;
}

// Sends one change notice after the whole batch rather than one per keyframe.
void WriteTimes(KeyframeSourceDesc* desc, std::vector<Selected>& keys) {
  if (!desc->SetKeyframe) return;
  for (Selected& k : keys) desc->SetKeyframe(&k.record, desc, kKeyframeAreaCurrentRow, k.index);
  if (desc->OnKeyframesChanged) desc->OnKeyframesChanged(desc, kKeyframeAreaCurrentRow, 1);
}

}  // namespace

// Shifts the selection by time - anchor as a block, so its spacing survives the limits. With
// anchors 20 and 60, time 30 and anchor 60, the offset of -30 would put the first at -10; it
// becomes -20, giving 0 and 40.
void KeyframeStrip_MoveSelected(KeyframeStripState* strip, int64_t time, int64_t anchor) {
  if (!strip) return;
  KeyframeSourceDesc* desc = &strip->desc;
  ProjectLockGuard lock(App_CurrentProject, QZLOCK_MODIFY);
  std::vector<Selected> keys = SelectedKeyframes(desc);
  if (keys.empty()) return;
  const int64_t length = KeyframeSource_GetLength(desc);
  int64_t offset = time - anchor;
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (const Selected& k : keys) {
    first = std::min(first, k.record.anchorTime);
    last = std::max(last, k.record.anchorTime);
  }
  if (first + offset < 0) offset = -first;
  // A selection at least as long as the source skips this limit, as pulling its end back could
  // push its start below zero.
  if (last + offset > length && last - first < length) offset = length - last;
  for (Selected& k : keys) k.record.time = k.record.anchorTime + offset;
  WriteTimes(desc, keys);
}

// Stretches the selection about the end farther from the grabbed point. With anchors 20 and 60,
// length 200, anchor 60 and time 100, the pivot is 20 and the factor 80 / 40 = 2, so 60 moves to
// 100 and 20 stays.
void KeyframeStrip_ScaleSelected(KeyframeStripState* strip, int64_t time, int64_t anchor) {
  if (!strip) return;
  KeyframeSourceDesc* desc = &strip->desc;
  ProjectLockGuard lock(App_CurrentProject, QZLOCK_MODIFY);
  std::vector<Selected> keys = SelectedKeyframes(desc);
  if (keys.empty()) return;
  const int64_t length = KeyframeSource_GetLength(desc);
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (const Selected& k : keys) {
    first = std::min(first, k.record.anchorTime);
    last = std::max(last, k.record.anchorTime);
  }
  const bool aroundFirst = static_cast<double>(anchor) >= (static_cast<double>(first) + static_cast<double>(last)) / 2;
  const double pivot = static_cast<double>(aroundFirst ? first : last);
  // Grabbing the pivot itself would divide by zero, so the factor stays 1.
  double factor = anchor == static_cast<int64_t>(pivot) ? 1.0 : (time - pivot) / (anchor - pivot);
  const double span = static_cast<double>(aroundFirst ? last : first) - pivot;  // the other end, from the pivot
  // Limits the factor so the far end stays between 0 and length; a negative factor mirrors the
  // keys across the pivot. A zero span means that all keys sit on the pivot and cannot move.
  if (span != 0.0) {
    double low = (aroundFirst ? -pivot : length - pivot) / span;
    double high = (aroundFirst ? length - pivot : -pivot) / span;
    if (low > high) std::swap(low, high);
    factor = std::clamp(factor, low, high);
  }
  const int64_t lastTime = std::max<int64_t>(length - 1, 0);
  for (Selected& k : keys) {
    const double scaled = pivot + std::round((static_cast<double>(k.record.anchorTime) - pivot) * factor);
    k.record.time = std::clamp<int64_t>(static_cast<int64_t>(scaled), 0, lastTime);
  }
  WriteTimes(desc, keys);
}

// Returns 1 for a key it handled and 0 otherwise; Home, End and the arrows count only with Ctrl.
LRESULT KeyframeStrip_AreaKey(KeyframeStripState* strip, UINT key, BOOL ctrl, int64_t pixelDuration,
                              int64_t frameDuration) {
  if (!strip) return 0;
  switch (key) {
    case VK_HOME: return ctrl ? (KeyframeStrip_OnCommand(strip, kCmdKeyframeFirst), 1) : 0;
    case VK_END: return ctrl ? (KeyframeStrip_OnCommand(strip, kCmdKeyframeLast), 1) : 0;
    case VK_LEFT: return ctrl ? (KeyframeStrip_OnCommand(strip, kCmdKeyframePrevious), 1) : 0;
    case VK_RIGHT: return ctrl ? (KeyframeStrip_OnCommand(strip, kCmdKeyframeNext), 1) : 0;
    case VK_INSERT:
    case VK_ADD: KeyframeStrip_OnCommand(strip, kCmdKeyframeAdd); return 1;
    case VK_DELETE:
    case VK_SUBTRACT: KeyframeStrip_DeleteSelected(strip); return 1;
    case VK_NUMPAD4:
    case VK_NUMPAD6: {
      KeyframeSourceDesc* desc = &strip->desc;
      const int64_t step = ctrl && frameDuration > 1 ? frameDuration : pixelDuration;
      const int64_t offset = key == VK_NUMPAD4 ? -step : step;
      KeyframeSource_BeginEdit(desc, 0);
      KeyframeSource_PrepareEdit(desc);
      KeyframeSource_CommitAnchors(desc);
      // The offset goes in as time with anchor 0, so time - anchor is the step itself. The move
      // starts from anchorTime, so the anchors are committed first.
      KeyframeStrip_MoveSelected(strip, offset, 0);
      KeyframeSource_EndEdit(desc, FALSE);
      return 1;
    }
    default: return 0;
  }
}

COLORREF Keyframe_InterpolationColour(int32_t interpolation) {
  static const COLORREF kColours[] = {RGB(96, 160, 255), RGB(255, 96, 96),  RGB(96, 208, 96),
                                      RGB(255, 208, 64), RGB(208, 96, 255), RGB(64, 208, 208)};
  // The value indexes the table directly, so the colours must stay in the order of the
  // interpolation constants; values outside the range get grey.
  return interpolation >= kKeyframeLinear && interpolation <= kKeyframeSharp ? kColours[interpolation] : kOtherColour;
}

void KeyframeStrip_DrawKeyframe(HDC dc, int x, int y, int width, int height, int32_t interpolation, BOOL selected,
                                BOOL stacked, BOOL outlineOnly) {
  if (!dc || width <= 0 || height <= 0) return;
  const POINT diamond[4] = {{x - width / 2, y}, {x, y - height / 2}, {x + width / 2, y}, {x, y + height / 2}};
  HPEN pen = CreatePen(PS_SOLID, 1, outlineOnly ? kOutlineOnlyColour : kOutlineColour);
  HBRUSH brush = outlineOnly ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                             : CreateSolidBrush(Keyframe_InterpolationColour(interpolation));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Polygon(dc, diamond, 4);
  // Leaves out the inner mark when the inset would use up the diamond. A width of 12 at x 50 spans
  // 44 to 56, with the white part from 47 to 53.
  if (selected && width > 2 * kSelectedInset && height > 2 * kSelectedInset) {
    const POINT inner[4] = {{x - width / 2 + kSelectedInset, y},
                            {x, y - height / 2 + kSelectedInset},
                            {x + width / 2 - kSelectedInset, y},
                            {x, y + height / 2 - kSelectedInset}};
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, inner, 4);
    // The stack lines below need the outline pen again after NULL_PEN.
    SelectObject(dc, pen);
  }
  if (stacked) {
    MoveToEx(dc, x - width / 2, y + kStackGap, nullptr);
    LineTo(dc, x, y + height / 2 + kStackGap);
    // LineTo leaves out its end point, so the target lies one pixel further along the slope.
    LineTo(dc, x + width / 2 + 1, y + kStackGap - 1);
  }
  // GDI objects must be deselected before they are deleted; the stock brush of the outline case is
  // not ours to delete.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  if (!outlineOnly) DeleteObject(brush);
  DeleteObject(pen);
}
