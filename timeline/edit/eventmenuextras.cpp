/*
 * Builds the channel, envelope, still image and time selection parts of an event's context menu,
 * then sets their enabled and checked states. The add functions decide from the clicked event, the
 * selection and the time selection which items appear; EventMenu_PrepareEventItems then finds
 * those items by command id, so it has to run after them. Adding and preparing both summarise the
 * selected audio events afresh through SummariseAudio, and no state is kept here between calls.
 */
#include "timeline/edit/eventmenuextras.h"

#include <algorithm>
#include <cwchar>

#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventsettings.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/eventviewcommands.h"
#include "timeline/headers/trackeventinserts.h"
#include "model/core/videoeffectchain.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewselection.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

// Bounds both id ranges: at most 99 single items (first + 0 to first + 98) and 98 pair items,
// however many channels the stream has.
constexpr int kMaxChannelItems = 99;
constexpr int kMenuTextChars = 64;

// The channel mappings CMD_EVENT_CHANNELS_DISABLE_LEFT-CMD_EVENT_CHANNELS_DEFAULT and the modes they set.
struct Mapping {
  UINT id;
  int32_t mode;
  const wchar_t* text;
};
// Disabling one side means playing the other, hence QZCHANNELS_RIGHT for Disable Left. The ids
// must stay within kCmdChannelsDisableLeft to kCmdChannelsDefault, the range over which the radio
// mark is moved.
constexpr Mapping kMappings[] = {
    {kCmdChannelsDisableLeft, QZCHANNELS_RIGHT, L"Disable &Left"},
    {kCmdChannelsDisableLeft + 1, QZCHANNELS_LEFT, L"Disable &Right"},
    {kCmdChannelsDisableLeft + 2, QZCHANNELS_RIGHT_MONO, L"Ri&ght to Both"},
    {kCmdChannelsDisableLeft + 3, QZCHANNELS_LEFT_MONO, L"L&eft to Both"},
    {kCmdChannelsDisableLeft + 4, QZCHANNELS_COMBINED, L"&Combine"},
    {kCmdChannelsDisableLeft + 5, QZCHANNELS_SWAPPED, L"&Swap"},
    {kCmdChannelsDefault, QZCHANNELS_BOTH, L"&Both"},
};

// Null for a null event, another event type, or a take without media; the stream's own type is
// checked as well, so callers need only test the result.
const MediaStream* AudioStreamOf(const QZEVENT* e) {
  if (!e || e->type != QZTRACK_AUDIO || !e->activeTake || !e->activeTake->media) return nullptr;
  const MediaStream* stream = Take_GetStream(e->activeTake);
  return stream && stream->type == kMediaStreamAudio ? stream : nullptr;
}

const MediaStream* VideoStreamOf(const QZEVENT* e) {
  if (!e || e->type != QZTRACK_VIDEO || !e->activeTake || !e->activeTake->media) return nullptr;
  const MediaStream* stream = Take_GetStream(e->activeTake);
  return stream && stream->type == kMediaStreamVideo ? stream : nullptr;
}

// The selection's audio events: the smallest channel count of their streams
// and whether they share one channel choice and one channel mapping.
struct AudioSummary {
  int events = 0;
  bool anyVideo = false;
  // An audio event without a usable stream counts as 0 channels, so one such event in the
  // selection pulls the minimum to 0 and the single channel items are left out.
  int channels = 0;
  bool commonChoice = true;
  uint16_t firstChannel = 0, channelCount = 0;
  bool commonMapping = true;
  int32_t mapping = QZCHANNELS_BOTH;
};

// The selection takes precedence: the clicked event counts only when nothing is selected, and may
// be null.
AudioSummary SummariseAudio(TrackViewContext* ctx, const QZEVENT* clicked) {
  AudioSummary s;
  const int count = TrackView_GetSelectedEventCount(ctx);
  auto add = [&](const QZEVENT* e) {
    if (e->type != QZTRACK_AUDIO) {
      s.anyVideo = true;
      return;
    }
    const MediaStream* stream = AudioStreamOf(e);
    const int channels = stream ? stream->channels : 0;
    const uint16_t first = e->activeTake ? e->activeTake->firstChannel : 0;
    const uint16_t width = e->activeTake ? e->activeTake->channelCount : 0;
    // The first audio event sets the values the later ones are compared with. Streams of 6 and 2
    // channels give 2, which is too narrow for channel items.
    if (s.events == 0) {
      s.channels = channels;
      s.firstChannel = first;
      s.channelCount = width;
      s.mapping = e->audio.channelMode;
    } else {
      s.channels = std::min(s.channels, channels);
      if (first != s.firstChannel || width != s.channelCount) s.commonChoice = false;
      if (e->audio.channelMode != s.mapping) s.commonMapping = false;
    }
    ++s.events;
  };
  for (int i = 0; i < count; ++i) add(TrackView_SelectedEventAt(ctx, i));
  if (count == 0 && clicked) add(clicked);
  return s;
}

// The event type is tested before the video fields are read, and a chain that exists but holds no
// effects is no transition. The event must not be null.
bool HasTransition(const QZEVENT* e) {
  return e->type == QZTRACK_VIDEO && ((e->video.fadeInChain && e->video.fadeInChain->Count() > 0) ||
                                      (e->video.fadeOutChain && e->video.fadeOutChain->Count() > 0));
}

// Looks exactly one level down: items directly in the menu or in nested submenus are not found.
// CheckMenuRadioItem needs the popup that itself holds the group.
HMENU FindPopupHolding(HMENU menu, UINT id) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) continue;
    for (int j = 0, m = GetMenuItemCount(sub); j < m; ++j) {
      if (GetMenuItemID(sub, j) == id) return sub;
    }
  }
  return nullptr;
}

}  // namespace

void EventMenu_AddEventItems(TrackViewContext* ctx, HMENU menu, const QZEVENT* clicked) {
  if (!clicked) return;
  if (clicked->type == QZTRACK_AUDIO) {
    HMENU channels = CreatePopupMenu();
    if (!channels) return;
    const AudioSummary s = SummariseAudio(ctx, clicked);
    // EventMenu_PrepareEventItems tests the same condition before checking these items, so the two
    // must change together. Six channels give Channel 1 to 6 and the pairs 1/2 to 5/6.
    if (s.channels > 2 && s.commonChoice) {
      const int n = std::min(s.channels, kMaxChannelItems);
      wchar_t text[kMenuTextChars];
      for (int k = 0; k < n; ++k) {
        swprintf(text, kMenuTextChars, L"Channel %d", k + 1);
        AppendMenuW(channels, MF_STRING, kCmdChannelItemFirst + k, text);
      }
      AppendMenuW(channels, MF_SEPARATOR, 0, nullptr);
      for (int k = 0; k + 1 < n; ++k) {
        swprintf(text, kMenuTextChars, L"Channels %d/%d", k + 1, k + 2);
        AppendMenuW(channels, MF_STRING, kCmdChannelPairItemFirst + k, text);
      }
      AppendMenuW(channels, MF_SEPARATOR, 0, nullptr);
    }
    for (const Mapping& m : kMappings) AppendMenuW(channels, MF_STRING, m.id, m.text);
    // From here the parent menu owns the popup and destroys it along with itself.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(channels), L"Channels");
    return;
  }
  if (HMENU envelopes = CreatePopupMenu()) {
    AppendMenuW(envelopes, MF_STRING, kCmdEventTransitionEnvelope, L"&Transition Progress");
    AppendMenuW(envelopes, MF_STRING, kCmdEventColourFadeEnvelope, L"&Fade to Color");
    AppendMenuW(envelopes, MF_STRING, kCmdEventVelocityEnvelope, L"&Velocity");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(envelopes), L"Insert/Remove Envelope");
  }
  if (EventMenu_ShowsStill(clicked)) AppendMenuW(menu, MF_STRING, kCmdRedEyeReduction, L"Red-Eye Reduction...");
}

bool EventMenu_ShowsStill(const QZEVENT* event) {
  const MediaStream* video = VideoStreamOf(event);
  return video && video->frameRate == 0;
}

// Runs after the event's other items are in the menu: both the separator and the choice of the
// letter E depend on what it already holds.
void EventMenu_AddSelectionItems(TrackViewContext* ctx, HMENU menu) {
  const bool timeSelection = ctx->selectionLength != 0;
  if (TrackView_GetSelectedEventCount(ctx) > 0) {
    // With selected events only a click near the time selection inserts or zooms.
    if (!timeSelection) return;
    // The selection length may be negative: a cursor at 500 with length -200 spans 300 to 500.
    const int64_t start = std::min(ctx->cursor, ctx->cursor + ctx->selectionLength);
    const int64_t end = std::max(ctx->cursor, ctx->cursor + ctx->selectionLength);
    // With a drag threshold of 4 and a selection drawn from x 100 to 200, clicks from 93 to 205
    // count as near; the height of the click plays no part.
    const int left = TrackView_TimeToX(ctx, start) - (ctx->dragThresholdX + 3);
    const int right = TrackView_TimeToX(ctx, end) + ctx->dragThresholdX + 1;
    if (ctx->menuPoint.x < left || ctx->menuPoint.x > right) return;
  }
  const bool inserts = TrackCommands_EventInserts() != nullptr;
  if (!inserts && !timeSelection) return;
  if (GetMenuItemCount(menu) > 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // An empty event over the time selection (the default length at the cursor without one).
  // Its letter E is Select Event to End's in an event's menu.
  const bool letterTaken = GetMenuState(menu, CMD_EDIT_SELECT_EVENT_TO_END, MF_BYCOMMAND) != static_cast<UINT>(-1);
  if (inserts)
    AppendMenuW(menu, MF_STRING, CMD_INSERT_EMPTY_EVENT, letterTaken ? L"Insert Empty Event" : L"Insert &Empty Event");
  if (timeSelection) AppendMenuW(menu, MF_STRING, kCmdZoomToSelection, L"&Zoom Selection");
}

void EventMenu_PrepareEventItems(TrackViewContext* ctx, HMENU menu, const QZEVENT* clicked) {
  const AudioSummary s = SummariseAudio(ctx, clicked);
  if (s.channels > 2 && s.commonChoice) {
    // A first channel of 2 with a width of 2 checks Channels 3/4, with a width of 1 Channel 3. Any
    // other width checks neither, 0 standing for no item.
    const UINT single = s.channelCount == 1 ? kCmdChannelItemFirst + s.firstChannel : 0;
    const UINT pair = s.channelCount == 2 ? kCmdChannelPairItemFirst + s.firstChannel : 0;
    if (single) CheckMenuItem(menu, single, MF_BYCOMMAND | MF_CHECKED);
    if (pair) CheckMenuItem(menu, pair, MF_BYCOMMAND | MF_CHECKED);
  }
  // One event of another type, or two audio events with different mappings, grays all the mapping
  // items and leaves them without a radio mark.
  const bool mappable = s.events > 0 && !s.anyVideo && s.commonMapping;
  for (const Mapping& m : kMappings) {
    EnableMenuItem(menu, m.id, MF_BYCOMMAND | (mappable ? MF_ENABLED : MF_GRAYED));
    if (mappable && m.mode == s.mapping) {
      if (HMENU popup = FindPopupHolding(menu, m.id)) {
        CheckMenuRadioItem(popup, kCmdChannelsDisableLeft, kCmdChannelsDefault, m.id, MF_BYCOMMAND);
      }
    }
  }
  // The video event envelopes of the clicked event.
  if (!clicked || clicked->type != QZTRACK_VIDEO) return;
  // Transition Progress needs a transition on just one selected event or the clicked one, while a
  // single selected audio event grays Velocity.
  bool anyTransition = false, anyAudio = false;
  for (int i = 0, n = TrackView_GetSelectedEventCount(ctx); i < n; ++i) {
    const QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    if (e->type == QZTRACK_AUDIO) anyAudio = true;
    if (HasTransition(e)) anyTransition = true;
  }
  if (HasTransition(clicked)) anyTransition = true;
  EnableMenuItem(menu, kCmdEventTransitionEnvelope, MF_BYCOMMAND | (anyTransition ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, kCmdEventVelocityEnvelope, MF_BYCOMMAND | (anyAudio ? MF_GRAYED : MF_ENABLED));
  // The check marks follow the clicked event alone, whatever the rest of the selection holds.
  CheckMenuItem(menu, kCmdEventTransitionEnvelope,
                MF_BYCOMMAND | (Event_HasViewEnvelope(clicked, kKeyTransitionProgress) ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu, kCmdEventColourFadeEnvelope,
                MF_BYCOMMAND | (Event_HasViewEnvelope(clicked, kKeyColourFade) ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu, kCmdEventVelocityEnvelope,
                MF_BYCOMMAND | (Event_HasViewEnvelope(clicked, kKeyVelocity) ? MF_CHECKED : MF_UNCHECKED));
}

// Without key lists the item texts stay as they are.
void EventMenu_AddShortcutTexts(HMENU menu) {
  const tQZLIST* const* lists = Toolbar_ShortcutKeyLists();
  if (lists) Menu_AddShortcutTexts(menu, lists, kToolbarShortcutListCount, TRUE);
}
