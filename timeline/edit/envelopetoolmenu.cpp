/*
 * Builds a popup menu to fit what lies under the pointer and sends the chosen command to whoever
 * carries it out. The context-menu handler hit-tests the stored menu point, and KindFor turns that
 * hit, together with the tool's current envelope list, into a menu kind that decides which item
 * tables and popups go in. Check marks and grayed items are worked out while the menu is built, so
 * a menu is made afresh for each click and destroyed after it. The chosen id then goes to the main
 * frame, the track command dispatcher or the strip's window.
 */
#include "timeline/edit/envelopetoolmenu.h"

#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "timeline/edit/edittools.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/eventviewcommands.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/envelopes/fxautomationmenu.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

enum : UINT {
  kCmdCut = CMD_EDIT_CUT,
  kCmdCopy = CMD_EDIT_COPY,
  kCmdPaste = CMD_EDIT_PASTE,
  kCmdDelete = CMD_EDIT_DELETE,
  kCmdOpen = CMD_FILE_OPEN,
  kCmdPreferences = CMD_OPTIONS_PREFERENCES,
  // Show or hide envelope kinds (the view commands).
  kCmdShowVolume = CMD_VIEW_ENVELOPE_TRACK_VOLUME,
  kCmdShowPan = CMD_VIEW_ENVELOPE_TRACK_PAN,
  kCmdShowMute = CMD_VIEW_ENVELOPE_TRACK_MUTE,
  kCmdShowCompositeLevel = CMD_VIEW_ENVELOPE_TRACK_COMPOSITE_LEVEL,
  kCmdShowFadeToColour = CMD_VIEW_ENVELOPE_TRACK_FADE_TO_COLOR,
  kCmdShowVideoMute = CMD_VIEW_ENVELOPE_VIDEO_MUTE,
  kCmdShowVelocity = CMD_VIEW_ENVELOPE_EVENT_VELOCITY,
  kCmdShowColourFade = CMD_VIEW_ENVELOPE_EVENT_COLOUR_FADE,
  kCmdShowTransitionProgress = CMD_VIEW_ENVELOPE_TRANSITION_PROGRESS,
};

// These values are looked up in envelope lists and in the visibility state, so they must match the
// type keys stored with the envelopes; they are not command ids.
enum : int32_t {
  kKeyVolume = 0,
  kKeyPan = 1,
  kKeyCompositeLevel = 29,
  kKeyFadeToColour = 30,
  kKeyMute = 31,
  kKeyTransitionProgress = 200,
  kKeyColourFade = 201,
  kKeyVelocity = 202,
};

// The plain tables put 0 in key, which is also kKeyVolume. Append never reads the field, but a
// plain table given to ShowMenu would be checked by the volume envelope's state.
struct Item {
  UINT id;
  const wchar_t* text;
  int32_t key;  // the envelope key whose state checks the item
};

constexpr Item kClipboardItems[] = {
    {kCmdCut, L"Cu&t", 0}, {kCmdCopy, L"&Copy", 0}, {kCmdPaste, L"&Paste", 0}, {kCmdDelete, L"&Delete", 0}};
constexpr Item kInsertTrackItems[] = {
    {kCmdInsertAudioTrack, L"Insert &Audio Track", 0}, {kCmdInsertVideoTrack, L"Insert &Video Track", 0}};
constexpr Item kGeneralItems[] = {
    {kCmdOpen, L"&Open...", 0}, {kCmdInsertAudioTrack, L"Insert &Audio Track", 0},
    {kCmdInsertVideoTrack, L"Insert &Video Track", 0}, {kCmdPreferences, L"&Preferences...", 0}};
constexpr Item kAudioShowItems[] = {
    {kCmdShowVolume, L"&Volume", kKeyVolume}, {kCmdShowPan, L"&Pan", kKeyPan}, {kCmdShowMute, L"&Mute", kKeyMute}};
// Mute has a different command here than in the audio table but the same key, 31, so both items
// show the same check state.
constexpr Item kVideoShowItems[] = {
    {kCmdShowVideoMute, L"&Mute", kKeyMute}, {kCmdShowCompositeLevel, L"&Composite Level", kKeyCompositeLevel},
    {kCmdShowFadeToColour, L"&Fade to Colour", kKeyFadeToColour}};
constexpr Item kEventEnvelopeItems[] = {
    {kCmdEventTransitionEnvelope, L"&Transition Progress", kKeyTransitionProgress},
    {kCmdEventColourFadeEnvelope, L"Colour &Fade", kKeyColourFade},
    {kCmdEventVelocityEnvelope, L"&Velocity", kKeyVelocity}};
constexpr Item kEventShowItems[] = {
    {kCmdShowTransitionProgress, L"&Transition Progress", kKeyTransitionProgress},
    {kCmdShowColourFade, L"Colour &Fade", kKeyColourFade}, {kCmdShowVelocity, L"&Velocity", kKeyVelocity}};

template <size_t N>
void Append(HMENU menu, const Item (&items)[N]) {
  for (const Item& item : items) AppendMenuW(menu, MF_STRING, item.id, item.text);
}

void Separator(HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); }

// An attached popup belongs to the menu and is destroyed with it. A popup that could not be
// created is left out, and the rest of the menu still appears.
void AppendPopup(HMENU menu, HMENU popup, const wchar_t* title) {
  if (popup) AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
}

// A popup of show/hide items, each checked while its key is shown.
template <size_t N>
HMENU ShowMenu(const Item (&items)[N]) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return nullptr;
  for (const Item& item : items)
    AppendMenuW(popup, MF_STRING | (Envelope_IsTypeVisible(item.key, nullptr) ? MF_CHECKED : 0), item.id, item.text);
  return popup;
}

// Transition progress may also sit in either of the two transition lists, so those are searched
// for that key alone. The event must be a video event, which KindFor ensures before this menu is
// built.
bool EventHasEnvelope(const QZEVENT* event, int32_t key) {
  if (EnvelopeList_Find(&event->envelopes, key)) return true;
  return key == kKeyTransitionProgress && (EnvelopeList_Find(&event->video.transitionEnvelopes[0], key) ||
                                           EnvelopeList_Find(&event->video.transitionEnvelopes[1], key));
}

// The event envelopes to add or remove: transition progress only over a fade.
HMENU EventEnvelopeMenu(const QZEVENT* event) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return nullptr;
  // A fade on one side is enough: fadeIn 0 with fadeOut 500 leaves the item enabled, while 0 and 0
  // gray it, even if it is checked.
  const bool faded = event->fade.fadeIn > 0 || event->fade.fadeOut > 0;
  for (const Item& item : kEventEnvelopeItems) {
    UINT flags = MF_STRING | (EventHasEnvelope(event, item.key) ? MF_CHECKED : 0);
    if (item.key == kKeyTransitionProgress && !faded) flags |= MF_GRAYED;
    AppendMenuW(popup, flags, item.id, item.text);
  }
  return popup;
}

// The header's envelope menu with the track's effect-automation envelopes at its end.
HMENU AudioEnvelopeMenu(TrackViewContext* ctx, QZTRACK* track) {
  HMENU popup = TrackHeader_CreateEnvelopeMenu(ctx, track, FALSE);
  if (!popup) return nullptr;
  Separator(popup);
  AppendMenuW(popup, MF_STRING, kCmdFxAutomationEnvelopes, L"F&X Automation Envelopes");
  TrackHeader_SetFxAutomationMenu(track, popup);
  return popup;
}

// The owner record is untyped; its first 32-bit value is read as a tag that tells an event from
// other owners.
bool ListBelongsToEvent(const EnvelopeList* list) {
  return list && list->ownerRecord && *static_cast<const int32_t*>(list->ownerRecord) == QZEVENT_TAG;
}

// Over a video event the event's menu, unless the tool edits selected points
// of a track's envelope.
int KindFor(TrackViewContext* ctx, const EventHitRecord& hit) {
  if (!hit.track) return kEnvelopeToolMenuGeneral;
  // The getter drops a list whose owner has left the project, so the pointer can be read here.
  // Over a video event, a track's list with 3 selected points gives the track menu, so that the
  // clipboard items are offered for those points; with 0 selected, or with an event's own list,
  // the event menu opens.
  const EnvelopeList* current = TrackView_GetCurrentEnvelopeList(ctx);
  if (hit.event && hit.event->type == QZTRACK_VIDEO &&
      (!current || ListBelongsToEvent(current) || current->selectedCount <= 0))
    return kEnvelopeToolMenuVideoEvent;
  return hit.track->type == QZTRACK_VIDEO ? kEnvelopeToolMenuVideoTrack : kEnvelopeToolMenuAudioTrack;
}

void EnableClipboardItems(TrackViewContext* ctx, HMENU menu) {
  const UINT cutCopy = TrackView_EnvelopePointsCanCutCopy(ctx) ? MF_ENABLED : MF_GRAYED;
  // Delete follows the cut and copy state, not a test of its own.
  for (UINT id : {kCmdCut, kCmdCopy, kCmdDelete}) EnableMenuItem(menu, id, MF_BYCOMMAND | cutCopy);
  EnableMenuItem(menu, kCmdPaste, MF_BYCOMMAND | (TrackView_EnvelopePointsCanPaste(ctx) ? MF_ENABLED : MF_GRAYED));
}

bool IsTrackEnvelopeCommand(UINT id) {
  return (id >= kCmdEnvelopeVolume && id <= kCmdEnvelopeBusLast) || id == kCmdEnvelopeCompositeLevel ||
         id == kCmdEnvelopeFadeToColour || id == kCmdEnvelopeVideoMute;
}

}  // namespace

HMENU TrackView_BuildEnvelopeToolMenu(TrackViewContext* ctx, const EventHitRecord& hit, int* kind) {
  const int which = KindFor(ctx, hit);
  // The kind is reported even when creating the menu then fails and null is returned.
  if (kind) *kind = which;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (which == kEnvelopeToolMenuGeneral) {
    Append(menu, kGeneralItems);
  } else {
    Append(menu, kClipboardItems);
    Separator(menu);
    if (which == kEnvelopeToolMenuVideoEvent) {
      AppendPopup(menu, EventEnvelopeMenu(hit.event), L"&Insert/Remove Envelope");
      AppendPopup(menu, ShowMenu(kEventShowItems), L"&Show Envelopes");
    } else if (which == kEnvelopeToolMenuVideoTrack) {
      AppendPopup(menu, TrackHeader_CreateVideoEnvelopeMenu(ctx, hit.track), L"&Insert/Remove Envelope");
      AppendPopup(menu, ShowMenu(kVideoShowItems), L"&Show Envelopes");
    } else {
      AppendPopup(menu, AudioEnvelopeMenu(ctx, hit.track), L"&Insert/Remove Envelope");
      AppendPopup(menu, ShowMenu(kAudioShowItems), L"&Show Envelopes");
    }
    Separator(menu);
    Append(menu, kInsertTrackItems);
    EnableClipboardItems(ctx, menu);
  }
  Menu_AddShortcutTexts(menu, Toolbar_ShortcutKeyLists(), kToolbarShortcutListCount, TRUE);
  return menu;
}

void TrackView_RunEnvelopeToolMenuCommand(TrackViewContext* ctx, UINT id, QZTRACK* track) {
  // Id 0 is what a dismissed menu returns.
  if (!ctx || !id) return;
  TrackViewPane* trackList = ctx->panes[kPaneTrackList];
  if (id == kCmdInsertAudioTrack || id == kCmdInsertVideoTrack) {
    TrackView_RunFrameCommand(ctx, id);
  } else if (id == kCmdFxAutomationChooser || id == kCmdShowAllFxEnvelopes || id == kCmdHideAllFxEnvelopes ||
             (id >= kCmdFxLaneFirst && id <= kCmdFxLaneLast)) {
    // Effect-automation choices act on the focus track, not on the clicked one, and do nothing
    // when no track has the focus.
    if (QZTRACK* focus = TrackView_GetFocusTrackRecord(ctx)) TrackView_OnTrackCommand(ctx, trackList, id, 0, focus);
  } else if (IsTrackEnvelopeCommand(id)) {
    // The clicked track, or every selected track when it is one of them.
    TrackView_OnTrackCommand(ctx, trackList, id, 0, track);
  } else if (ctx->window) {
    // Cut, copy, paste and delete arrive here too; while the envelope tool is current, its command
    // hook applies them to envelope points instead of events.
    SendMessageW(ctx->window, WM_COMMAND, id, 0);
  }
}

LRESULT TrackView_EnvelopeToolContextMenu(TrackViewContext* ctx, TrackViewPane*) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !ctx->window) return 0;
  TrackView_HitTest(ctx, ctx->menuPoint.x, ctx->menuPoint.y);
  // Taken by value, because messages handled while the menu is open can run another hit test and
  // overwrite the shared record.
  const EventHitRecord hit = timeline->hit;
  HMENU menu = TrackView_BuildEnvelopeToolMenu(ctx, hit, nullptr);
  if (!menu) return 0;
  POINT at = ctx->menuPoint;
  ClientToScreen(ctx->window, &at);
  // TPM_RETURNCMD hands the id back instead of posting WM_COMMAND, so the choice can be routed
  // together with the clicked track.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  TrackView_RunEnvelopeToolMenuCommand(ctx, chosen, hit.track);
  return 0;
}
