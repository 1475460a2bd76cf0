/*
 * Builds the menu of a list's effect envelopes, hangs it under an item of a track menu, and
 * carries out the commands it sends. An envelope's command id is a base plus its type key, and the
 * handler subtracts the base to get the lane back, so both sides must use the same base. The
 * checked item comes from the list's shownLane, which the handler changes through
 * EnvelopeList_SetShownLane before it repaints the track list.
 */
#include "timeline/envelopes/fxautomationmenu.h"

#include <algorithm>
#include <cwchar>

#include "model/core/envelope.h"
#include "model/mixer/fxenvelopes.h"
#include "model/core/track.h"
#include "model/services/fxwindows.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr size_t kMaxItemText = 80;

void AppendEnvelopeItem(HMENU menu, Envelope* envelope) {
  // The label is read just below, so stale parameter info has to be refreshed first.
  if (!envelope->paramInfoValid) Envelope_RefreshFxParamInfo(envelope);
  wchar_t text[kMaxItemText + 1] = {};
  if (envelope->paramLabel[0])
    wcsncpy(text, envelope->paramLabel, kMaxItemText);
  else
    swprintf(text, kMaxItemText, L"Parameter %d", envelope->paramIndex + 1);
  // Key 301 gets the id 44350.
  AppendMenuW(menu, MF_STRING, kCmdFxEnvelopeBase + static_cast<UINT>(envelope->typeKey), text);
}

UINT CheckedCommand(int32_t lane) {
  if (lane == kShownLaneAll) return kCmdShowAllFxEnvelopes;
  if (lane == kShownLaneNone) return kCmdHideAllFxEnvelopes;
  if (EnvelopeKey_IsFx(lane)) return kCmdFxEnvelopeBase + static_cast<UINT>(lane);
  return 0;
}

void RadioCheck(HMENU menu, UINT id) {
  MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_STATE};
  // The shown lane may have no item, as with show all in a menu that holds only the chooser; then
  // nothing is checked. Reading first also keeps the item's other type and state bits.
  if (!GetMenuItemInfoW(menu, id, FALSE, &info)) return;
  info.fType |= MFT_RADIOCHECK;
  info.fState |= MFS_CHECKED;
  SetMenuItemInfoW(menu, id, FALSE, &info);
}

}  // namespace

HMENU EnvelopeList_BuildFxAutomationMenu(EnvelopeList* list) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  bool any = false;
  const int32_t effects = list ? EnvelopeList_GetFxCount(list) : 0;
  const int32_t count = list ? EnvelopeList_Count(list) : 0;
  // Going slot by slot puts the items in chain order whatever the order of the list; within one
  // slot they keep the list's order.
  for (int32_t slot = 0; slot < effects; ++slot) {
    for (int32_t i = 0; i < count; ++i) {
      Envelope* envelope = EnvelopeList_At(list, i);
      if (!envelope || !EnvelopeKey_IsFx(envelope->typeKey) || envelope->effectSlot != slot) continue;
      AppendEnvelopeItem(menu, envelope);
      any = true;
    }
  }
  if (any) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCmdShowAllFxEnvelopes, L"&Show All FX Automation Envelopes");
    AppendMenuW(menu, MF_STRING, kCmdHideAllFxEnvelopes, L"&Hide All FX Automation Envelopes");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenuW(menu, MF_STRING, kCmdFxAutomationChooser, L"F&X Automation...");
  if (list) RadioCheck(menu, CheckedCommand(list->shownLane));
  return menu;
}

void TrackHeader_SetFxAutomationMenu(QZTRACK* track, HMENU menu) {
  // GetMenuState gives -1 when the item is absent. Leaving here, before the popup is built, means
  // no menu is left without an owner.
  if (!menu || GetMenuState(menu, kCmdFxAutomationEnvelopes, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
  HMENU popup = nullptr;
  if (track && Track_FXSupportsAutomation(track)) popup = EnvelopeList_BuildFxAutomationMenu(&track->envelopes);
  MENUITEMINFOW info{sizeof(info), MIIM_SUBMENU | MIIM_STATE};
  GetMenuItemInfoW(menu, kCmdFxAutomationEnvelopes, FALSE, &info);
  // The submenu of an earlier call is destroyed as it is replaced. Once attached, the new popup is
  // destroyed together with its parent menu.
  if (info.hSubMenu && info.hSubMenu != popup) DestroyMenu(info.hSubMenu);
  info.fMask = MIIM_SUBMENU | MIIM_STATE;
  info.hSubMenu = popup;
  info.fState = popup ? (info.fState & ~MFS_GRAYED) : (info.fState | MFS_GRAYED);
  SetMenuItemInfoW(menu, kCmdFxAutomationEnvelopes, FALSE, &info);
}

// A command of this menu gives TRUE even without a track, with a result of 1; setting a lane gives
// 0. For any other id it gives FALSE and leaves *result untouched.
BOOL FxAutomationMenu_OnCommand(TrackViewContext* ctx, UINT command, QZTRACK* track, LRESULT* result) {
  int32_t lane = 0;
  if (command >= kCmdFxLaneFirst && command <= kCmdFxLaneLast)
    lane = static_cast<int32_t>(command - kCmdFxEnvelopeBase);
  else if (command == kCmdShowAllFxEnvelopes || command == kCmdShowTrackFxEnvelopes)
    lane = kShownLaneAll;
  else if (command == kCmdHideAllFxEnvelopes || command == kCmdHideTrackFxEnvelopes)
    lane = kShownLaneNone;
  else if (command != kCmdFxAutomationChooser)
    return FALSE;
  LRESULT r = 1;
  if (command == kCmdFxAutomationChooser) {
    r = track ? FxView_ShowFxAutomationChooser(ctx ? ctx->window : nullptr, track, 0) : 1;
    // Applied or cancelled: the lanes the track shows may have changed.
    if (track && r >= 0) TrackView_Invalidate(ctx, kBandTrackList);
  } else if (track) {
    EnvelopeList_SetShownLane(&track->envelopes, lane);
    TrackView_Invalidate(ctx, kBandTrackList);
    r = 0;
  }
  if (result) *result = r;
  return TRUE;
}
