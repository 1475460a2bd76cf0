/*
 * Builds and shows the context menu of an envelope list and passes on the command chosen from it.
 * EnvelopeList_ShowContextMenu picks the envelope, lets EnvelopeList_BuildContextMenu find the
 * point or line segment at the mouse position and fill the menu, and hands the result to
 * EnvelopeList_RunMenuCommand. Which items appear depends on that hit, on whether the envelope can
 * only jump, and on the selection. EnvelopeMenu_SetPointItems puts the envelope's own values into
 * the point items.
 */
#include "timeline/envelopes/envelopemenu.h"

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "model/automation/envelopevalue.h"
#include "timeline/envelopes/envelopecommands.h"
#include "timeline/envelopes/envelopeedit.h"

namespace {

constexpr int32_t kEnvelopeMenuFirstFxKey = 301;
constexpr int32_t kEnvelopeMenuLastFxKey = 400;
constexpr uint32_t kEnvelopeHidden = 0x8;  // the envelope's hidden flag
constexpr UINT IDS_SET_TO_LABEL = 1704;
constexpr int kLabelChars = 40;
// Leaves room for a format and a label of 39 characters each: with one %s replaced that makes 39 -
// 2 + 39 = 76 characters and the terminator.
constexpr int kItemChars = 80;

struct EnvelopeMenuItem {
  UINT id;
  const wchar_t* text;
};

const EnvelopeMenuItem kCurveItems[] = {
    {kCmdEnvelopeLinear, L"&Linear Fade"}, {kCmdEnvelopeFast, L"&Fast Fade"},   {kCmdEnvelopeSlow, L"&Slow Fade"},
    {kCmdEnvelopeSmooth, L"S&mooth Fade"}, {kCmdEnvelopeSharp, L"S&harp Fade"}, {kCmdEnvelopeHold, L"H&old"},
};

UINT CurveCommand(int32_t curve) {
  switch (curve) {
    case kCurveHold: return kCmdEnvelopeHold;
    case kCurveFast: return kCmdEnvelopeFast;
    case kCurveSlow: return kCmdEnvelopeSlow;
    case kCurveSmooth: return kCmdEnvelopeSmooth;
    case kCurveSharp: return kCmdEnvelopeSharp;
    // A curve value not listed above shows as linear.
    default: return kCmdEnvelopeLinear;
  }
}

// Mute envelopes and switch-like effect parameters only jump.
bool StepOnly(const Envelope* e) {
  if (e->typeKey == kEnvMute) return true;
  // Both ends belong to the range, so keys 301 and 400 are tested too. Keys outside it, apart from
  // kEnvMute, keep their curve items.
  if (e->typeKey >= kEnvelopeMenuFirstFxKey && e->typeKey <= kEnvelopeMenuLastFxKey)
    return e->paramType == 2 || e->paramType == 3 || (e->paramCaps & 1);
  return false;
}

bool IsEffectEnvelope(const Envelope* e) {
  return e->typeKey >= kEnvelopeMenuFirstFxKey && e->typeKey <= kEnvelopeMenuLastFxKey && e->effectSlot != -1;
}

void Append(HMENU menu, UINT id, const wchar_t* text, bool enabled = true) {
  AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, text);
}

void SetItemText(HMENU menu, UINT id, const wchar_t* format, const wchar_t* label) {
  wchar_t text[kItemChars];
  QzCchPrintF(text, kItemChars, 0, format, label);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  info.dwTypeData = text;
  SetMenuItemInfoW(menu, id, FALSE, &info);
}

}  // namespace

// The three items must already be in the menu, since their texts are set by command id.
void EnvelopeMenu_SetPointItems(const Envelope* e, HMENU menu) {
  if (!e || !menu) return;
  wchar_t minimum[kLabelChars], maximum[kLabelChars], byDefault[kLabelChars];
  Envelope_GetRangeLabels(e, minimum, maximum, byDefault, kLabelChars);
  wchar_t format[kLabelChars];
  if (QzLoadString(nullptr, IDS_SET_TO_LABEL, format, kLabelChars) <= 0) lstrcpynW(format, L"Set to %s", kLabelChars);
  SetItemText(menu, kCmdEnvelopeMinimum, format, minimum);
  SetItemText(menu, kCmdEnvelopeMaximum, format, maximum);
  SetItemText(menu, kCmdEnvelopeDefault, format, byDefault);
  // An item that would offer the same value as the default one is removed: when minimum and
  // default are both 0, only the default item offers 0. The default item itself stays, as it is
  // made the menu's default below.
  if (e->defaultValue == e->minimum) DeleteMenu(menu, kCmdEnvelopeMinimum, MF_BYCOMMAND);
  if (e->defaultValue == e->maximum) DeleteMenu(menu, kCmdEnvelopeMaximum, MF_BYCOMMAND);
  SetMenuDefaultItem(menu, kCmdEnvelopeDefault, FALSE);
}

HMENU EnvelopeList_BuildContextMenu(EnvelopeList* list, int x, int y, EnvelopeMenuKind* kind, int32_t* target) {
  // Set first, so that each early return leaves kEnvelopeMenuNone and -1 behind.
  if (kind) *kind = kEnvelopeMenuNone;
  if (target) *target = -1;
  if (!list) return nullptr;
  // EnvelopeList_ShowContextMenu makes the same choice and has to stay in step with it, or the
  // command would run on another envelope than the menu describes.
  Envelope* e = EnvelopeList_At(list, list->hotEnvelope);
  if (!e) e = EnvelopeList_At(list, list->currentEnvelope);
  if (!e || (e->flags & kEnvelopeHidden)) return nullptr;
  const int32_t point = EnvelopeList_PointAt(list, e, x, y);
  // A point wins over the line: the segment is looked for only when no point is hit, so at most
  // one of the two is valid.
  const int32_t segment = point < 0 ? EnvelopeList_SegmentAt(list, e, x, y) : -1;
  if (point < 0 && segment < 0) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const bool run = list->selectedFirst >= 0 && list->selectedCount > 0;
  const bool stepOnly = StepOnly(e);
  if (point < 0) {
    const bool canAdd = EnvelopeList_CanAddPointAt(list, e, x, y) >= 0;
    Append(menu, kCmdEnvelopeAddPoint, L"&Add Point", canAdd);
    if (canAdd) SetMenuDefaultItem(menu, kCmdEnvelopeAddPoint, FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  if (!stepOnly) {
    for (const EnvelopeMenuItem& item : kCurveItems) Append(menu, item.id, item.text);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  // Flip and thin work on the selected points, or without them on the points
  // inside the time selection: either way the items name selected points.
  int64_t selectionStart = 0, selectionLength = 0;
  EnvelopeList_GetTimeSelection(list, &selectionStart, &selectionLength);
  const bool selectedRange = run || selectionLength > 0;
  Append(menu, kCmdEnvelopeSelectAll, run ? L"Sele&ct None" : L"Sele&ct All");
  Append(menu, kCmdEnvelopeFlip, selectedRange ? L"Flip Selected Points" : L"Flip All Poi&nts");
  Append(menu, kCmdEnvelopeThin, selectedRange ? L"Thin Selected Points" : L"Thin All Poin&ts");
  Append(menu, kCmdEnvelopeReset, L"&Reset All");
  if (IsEffectEnvelope(e)) Append(menu, kCmdEnvelopeProperties, L"&Properties...");
  if (point >= 0) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    Append(menu, kCmdEnvelopeMaximum, L"Set to Ma&ximum");
    Append(menu, kCmdEnvelopeDefault, L"Set to D&efault");
    Append(menu, kCmdEnvelopeMinimum, L"Set to Mi&nimum");
    if (!stepOnly) Append(menu, kCmdEnvelopeSetValue, L"Set &Value...");
    // The first point, index 0, has its delete item greyed.
    Append(menu, kCmdEnvelopeDelete, L"&Delete", point > 0);
    EnvelopeMenu_SetPointItems(e, menu);
  }
  const int32_t on = point >= 0 ? point : segment;
  // The curve items are in the menu only when stepOnly is false. A segment takes the curve of the
  // point with the same index, and the bounds check guards that read.
  if (!stepOnly && on >= 0 && on < Envelope_PointCount(e))
    CheckMenuItem(menu, CurveCommand(Envelope_Points(e)[on].curve), MF_BYCOMMAND | MF_CHECKED);
  if (kind) *kind = point >= 0 ? kEnvelopeMenuPoint : kEnvelopeMenuLine;
  if (target) *target = on;
  // The caller owns the menu and has to destroy it.
  return menu;
}

int EnvelopeList_ShowContextMenu(EnvelopeList* list, WPARAM keyFlags, int x, int y) {
  if (!list || (keyFlags & MK_LBUTTON)) return 0;
  const auto* services = static_cast<const EnvelopeViewServices*>(list->viewServices);
  HWND window = services ? services->window : nullptr;
  if (!window) return 0;
  Envelope* e = EnvelopeList_At(list, list->hotEnvelope);
  if (!e) e = EnvelopeList_At(list, list->currentEnvelope);
  EnvelopeMenuKind kind = kEnvelopeMenuNone;
  int32_t target = -1;
  HMENU menu = EnvelopeList_BuildContextMenu(list, x, y, &kind, &target);
  if (!menu) return 0;
  for (int32_t i = 0; i < EnvelopeList_Count(list); ++i)
    if (EnvelopeList_At(list, i) == e) EnvelopeList_SetCurrent(list, i);
  POINT at = {x, y};
  // Only this copy becomes screen coordinates; x and y stay as they came in for the command below.
  ClientToScreen(window, &at);
  // TPM_RETURNCMD hands back the chosen id, or 0 when the menu is dismissed. Then no command runs,
  // but the function still returns 1.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window, nullptr));
  DestroyMenu(menu);
  if (chosen) EnvelopeList_RunMenuCommand(list, e, chosen, target, x, y);
  return 1;
}
