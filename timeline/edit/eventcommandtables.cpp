/*
 * Runs the timeline's table-driven event commands: groups, channel and video switches, fade
 * curves, transitions, effect windows and a few track commands. TrackView_RunCommandTables offers
 * the id to one family of handlers after another and stops at the first that claims it; the return
 * value says whether the id was claimed, and the outcome travels separately in *result. Windows
 * and renderers are services installed at run time, and while one is absent its commands end in a
 * result that explains what they wait for. Edits of groups and switches share one order: open an
 * undo step, record, change, mark modified, then end the step with the failure flag.
 */
#include "timeline/edit/eventcommandtables.h"

#include "model/services/fxwindows.h"

#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/base/qzservice.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/text/qzerrortext.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventsettings.h"
#include "model/services/eventmotion.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/openers/editorcommands.h"
#include "timeline/edit/openers/eventopeners.h"
#include "timeline/edit/openers/sourceproject.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/eventviewcommands.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/edit/transitioncommands.h"
#include "timeline/edit/transitionsatcuts.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackeventinserts.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr uint32_t kChangeEventSwitches = 0x10000;
// Indexed by id - kCmdChannelsDisableLeft, so the order has to follow the command ids: the first
// id gives 1001, the seventh 1000. The range test in ChangeFor keeps the index inside the array.
constexpr int32_t kChannelModes[] = {1001, 1002, 1003, 1004, 1005, 1006, 1000};  // 32906..32912
constexpr UINT kCmdChannelFirst = CMD_EVENT_CHANNEL_FIRST;   // channel n of a wide stream
constexpr UINT kCmdChannelPairFirst = CMD_EVENT_CHANNEL_PAIR_FIRST_ITEM;
constexpr UINT kCmdChannelPairLast = CMD_EVENT_CHANNEL_LAST;
// The same mode numbers as in kChannelModes; ChangeChannels uses them for streams with fewer than
// three channels.
constexpr int32_t kChannelsBoth = 1000;
constexpr int32_t kChannelsSecond = 1001;
constexpr int32_t kChannelsFirst = 1002;

// ---- what waits for a component ----

struct WaitingRange {
  // Both ends belong to the range; a single command has first equal to last.
  UINT first, last;
  // String id of the explanation. It must not be 0, because TrackView_CommandWaitsFor returns 0
  // for a command that does not wait.
  UINT reason;
};
// A command stays listed here even though its component can be installed:
// TrackView_CommandWaitsFor asks the installed services first and searches this table last.
constexpr WaitingRange kWaiting[] = {
    {CMD_EVENT_STORE_TRANSITION_SLOT_FIRST, CMD_EVENT_STORE_TRANSITION_SLOT_LAST, IDS_WAITS_FOR_VIDEO_FX},  // store the event's transition as a slot
    {CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, IDS_WAITS_FOR_VIDEO_FX},  // pan/crop
    {CMD_EVENT_RED_EYE_REDUCTION, CMD_EVENT_RED_EYE_REDUCTION, IDS_WAITS_FOR_VIDEO_FX},  // red-eye reduction
    {CMD_TOOLS_AUDIO_APPLY_EVENT_FX, CMD_TOOLS_AUDIO_APPLY_EVENT_FX, IDS_WAITS_FOR_AUDIO_FX},  // apply non-real-time event FX
    {CMD_INSERT_AUDIO_TRANSITION, CMD_INSERT_AUDIO_TRANSITION, IDS_WAITS_FOR_AUDIO_FX},  // insert audio transition
    {CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL, CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL, IDS_WAITS_FOR_WINDOW},    // select in the project media list
    {CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, IDS_WAITS_FOR_WINDOW},    // open in the trimmer
    {CMD_TRACK_VIEW_EVENT_OPEN_PARENT_IN_TRIMMER, CMD_TRACK_VIEW_EVENT_OPEN_PARENT_IN_TRIMMER, IDS_WAITS_FOR_WINDOW},    // open the parent media in the trimmer
    {CMD_EVENT_PROPERTIES, CMD_EVENT_PROPERTIES, IDS_WAITS_FOR_WINDOW},    // properties
    {CMD_EVENT_MEDIA_PROPERTIES, CMD_EVENT_MEDIA_PROPERTIES, IDS_WAITS_FOR_WINDOW},
    {CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT, CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT, IDS_WAITS_FOR_WINDOW},    // edit the source project
    {CMD_EDIT_OPEN_IN_IMAGE_EDITOR, CMD_EDIT_OPEN_IN_IMAGE_EDITOR, IDS_WAITS_FOR_EXTERNAL_EDITOR},
    {CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, IDS_WAITS_FOR_EXTERNAL_EDITOR},
    {CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR, CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR, IDS_WAITS_FOR_EXTERNAL_EDITOR},
    {CMD_EVENT_REGENERATE_MUSIC, CMD_EVENT_REGENERATE_MUSIC, IDS_WAITS_FOR_GENERATOR},  // regenerate music
    {CMD_EVENT_REPLACE_WITH_MUSIC, CMD_EVENT_REPLACE_WITH_MUSIC, IDS_WAITS_FOR_GENERATOR},  // replace with music
};

// The fallback serves both a string that is not found and one that is empty, so the result is null
// only if the fallback is.
const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// Files the explanation under the same code that it returns, so a caller only has to put the
// return value into its result.
HRESULT Unavailable(UINT reason) {
  QzErrorHandler_DetailsAddString(kCommandWaitsForComponent,
                                  Text(reason, L"This command needs a component that is not part of this build."));
  return kCommandWaitsForComponent;
}

// ---- event groups ----

std::vector<QZEVENT*> Selection(TrackViewContext* ctx) {
  // A copy of the selection rather than a walk over the live list: SelectGroup adds events to the
  // selection while it loops over this result.
  std::vector<QZEVENT*> out;
  const int count = TrackView_GetSelectedEventCount(ctx);
  for (int i = 0; i < count; ++i)
    if (QZEVENT* e = TrackView_SelectedEventAt(ctx, i)) out.push_back(e);
  return out;
}

// Groups hold 64-bit event ids, not pointers, so each member is looked up in the project. Ids that
// find no event are skipped, which can make the result shorter than the group's count; a group
// without a member list gives an empty result.
std::vector<QZEVENT*> MembersOf(QZPROJECT* project, const QZEVENTGROUP* group) {
  std::vector<QZEVENT*> out;
  for (int i = 0; group->members && i < group->members->count; ++i) {
    const int64_t id = *QzList_Item<int64_t>(group->members, i);
    if (QZEVENT* e = Project_FindEventById(project, nullptr, EventIdentity_Low(id), EventIdentity_High(id)))
      out.push_back(e);
  }
  return out;
}

// Records the event lists of the events' tracks, then the group list: undo
// restores the groups over the restored events, so the counts agree.
HRESULT RecordEventsThenGroups(QZPROJECT* project, const std::vector<QZEVENT*>& events) {
  // Each track goes in once, however many of its events are passed, so callers may hand over lists
  // with duplicates. Events without a track add nothing.
  std::vector<QZTRACK*> tracks;
  for (const QZEVENT* e : events)
    if (e->track && std::find(tracks.begin(), tracks.end(), e->track) == tracks.end()) tracks.push_back(e->track);
  for (QZTRACK* track : tracks) {
    const HRESULT hr = UndoRecordTrack(project, track, kUndoKindEventList, 0);
    // The caller has the undo step open and must end it; this function neither begins nor ends
    // one.
    if (FAILED(hr)) return hr;
  }
  return UndoRecordEventGroups(project);
}

// The search keeps its place in position between calls, so the loop goes on from the group found
// last until no further group holds the event. Members that are selected already are left out, so
// none is added twice.
void AddGroupOf(TrackViewContext* ctx, const QZEVENT* event) {
  int position = 0;
  while (QZEVENTGROUP* group = Project_FindGroupOfEvent(ctx->project, &position, event))
    for (QZEVENT* member : MembersOf(ctx->project, group))
      if (!(member->flags & kEventSelected)) TrackView_AddToSelection(ctx, member);
}

// With a clicked event, the selection becomes that event and its group, or grows by them while
// Shift is held. Without one, the selection grows by the groups of the events already in it.
void SelectGroup(TrackViewContext* ctx, QZEVENT* target) {
  if (target) {
    // GetKeyState is negative while a key is down, so this clears the old selection when Shift is
    // up.
    if (GetKeyState(VK_SHIFT) >= 0) TrackView_ClearSelectionAndRepaint(ctx);
    // Tested after the clear, since a target that was selected before may have just lost its place
    // in the selection.
    if (!(target->flags & kEventSelected)) TrackView_AddToSelection(ctx, target);
    AddGroupOf(ctx, target);
  } else {
    for (QZEVENT* e : Selection(ctx)) AddGroupOf(ctx, e);
  }
  // The selection has changed, so the group marks are worked out again against the new list.
  Project_MarkGroupedEvents(ctx->project, ctx->selectedEvents);
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
}

// Puts the selected events into one new group and takes them out of their former ones, as one undo
// step. With fewer than two events it returns S_FALSE before a step is opened.
HRESULT NewGroup(TrackViewContext* ctx) {
  QZPROJECT* project = ctx->project;
  const std::vector<QZEVENT*> events = Selection(ctx);
  if (events.size() < 2) return S_FALSE;
  HRESULT hr = UndoBegin(project, kUndoOpNewGroup, nullptr);
  if (FAILED(hr)) return hr;
  // The events' former groups lose members too: their tracks are recorded.
  std::vector<QZEVENT*> touched = events;
  for (const QZEVENT* e : events) {
    int position = 0;
    // Example: A and B are selected and A is grouped with C on another track. C is added here, so
    // C's track is recorded too before A leaves that group. Repeated events do not matter, as
    // RecordEventsThenGroups reduces them to distinct tracks.
    while (QZEVENTGROUP* old = Project_FindGroupOfEvent(project, &position, e))
      for (QZEVENT* member : MembersOf(project, old)) touched.push_back(member);
  }
  // Has to come before the first change to groups or events, otherwise undo would restore a state
  // that is already altered.
  hr = RecordEventsThenGroups(project, touched);
  QZEVENTGROUP* group = nullptr;
  int index = -1;
  // The project may have no group list yet; it is created on first use, after the recording and
  // inside the undo step.
  if (SUCCEEDED(hr) && !Project_GetEventGroupList(project)) hr = Project_CreateEventGroupList(project);
  if (SUCCEEDED(hr)) hr = Project_CreateEventGroup(project, g_appPrefs.defaultEventGroupFlags, &group, &index);
  for (size_t i = 0; i < events.size() && SUCCEEDED(hr); ++i) {
    // Leaving the former groups comes before joining the new one; the other way round, this call
    // would take the event out of the new group as well.
    Event_RemoveFromAllGroups(project, events[i], TRUE);
    hr = EventGroup_AddEvent(project, group, events[i]);
  }
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  // The second argument is true on failure, which ends the step as a failed one; UndoMarkModified
  // has then been skipped.
  UndoEnd(project, FAILED(hr));
  // Runs after success and failure alike, once the undo step is closed.
  TrackView_SyncSelectedEvents(ctx);
  return FAILED(hr) ? hr : S_OK;
}

// Takes each selected event out of its group, or (dissolve) ends the groups
// of the selected events; one undo step, opened at the first grouped event.
HRESULT Ungroup(TrackViewContext* ctx, bool dissolve) {
  QZPROJECT* project = ctx->project;
  HRESULT hr = S_OK;
  bool open = false;
  // When two selected events share a group and dissolve is set, the first one ends the group. The
  // second then finds no group, merely has its mark cleared below, and causes no second deletion.
  for (QZEVENT* e : Selection(ctx)) {
    int position = 0;
    // Looks up the first group that holds the event; position starts at 0 again for each event.
    QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, e);
    if (!group) {
      e->flags2 &= ~QZEVENT_F2_GROUP_MARK;
      continue;
    }
    // The step is opened late so that a selection without grouped events leaves no empty entry in
    // the undo history.
    if (!open) {
      hr = UndoBegin(project, dissolve ? kUndoOpDissolveGroup : kUndoOpRemoveFromGroup, nullptr);
      // Returning directly is right here, because no step is open yet that would have to be ended.
      if (FAILED(hr)) return hr;
      open = true;
    }
    // Every member is recorded: the group marks and counts of all of them change.
    const std::vector<QZEVENT*> members = MembersOf(project, group);
    // Leaves the loop rather than the function, so that the step opened above is still ended
    // below.
    if (FAILED(hr = RecordEventsThenGroups(project, members))) break;
    if (dissolve) {
      // The member list was copied before this call; the marks are cleared from that copy because
      // the group must not be read once it is deleted.
      Project_DeleteEventGroup(project, group);
      for (QZEVENT* member : members) member->flags2 &= ~QZEVENT_F2_GROUP_MARK;
    } else {
      // Takes out this one event; the other members stay grouped.
      EventGroup_RemoveEvent(project, group, e, TRUE);
      e->flags2 &= ~QZEVENT_F2_GROUP_MARK;
    }
  }
  // S_FALSE tells the caller that nothing was grouped. It is no failure, so no error box follows.
  if (!open) return S_FALSE;
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  Project_MarkGroupedEvents(project, ctx->selectedEvents);
  return FAILED(hr) ? hr : S_OK;
}

// ---- switches of the selected events ----

void Touch(QZPROJECT* project, QZEVENT* e) {
  // An event that is on no track has nothing to mark dirty, and the project is then not reported
  // as changed either.
  if (!e->track) return;
  e->track->flags |= QZTRACK_F_DIRTY;
  Project_SetChanged(project, kChangeEventSwitches);
}

// Null when the event has no active take, the take has no media, or the take's stream is not
// audio. ChangeChannels relies on this to refuse such events before it touches activeTake.
const MediaStream* AudioStream(const QZEVENT* e) {
  const QZTAKE* take = e->activeTake;
  if (!take || !take->media) return nullptr;
  const MediaStream* stream = Take_GetStream(take);
  return stream && stream->type == kMediaStreamAudio ? stream : nullptr;
}

// One change of one event: false when the event does not take it.
using EventChange = bool (*)(QZPROJECT* project, QZEVENT* event, UINT id, uint32_t videoAll, HRESULT* hr);

// Toggles event by event, not by a common state: of two audio events, one normalized and one not,
// each changes over. Switching on computes the gain anew; switching off puts it back to 1.0.
bool ChangeNormalize(QZPROJECT*, QZEVENT* e, UINT, uint32_t, HRESULT* hr) {
  if (e->type != QZTRACK_AUDIO) return false;
  if (e->flags & QZEVENT_F_NORMALIZE) *hr = Event_SetNormalize(e, FALSE, 1.0f);
  else *hr = Event_SetNormalize(e, TRUE, Event_ComputeNormalizeGain(e));
  return true;
}

// The XOR flips each audio event's own state, so a mixed selection stays mixed.
bool ChangePhase(QZPROJECT*, QZEVENT* e, UINT, uint32_t, HRESULT*) {
  if (e->type != QZTRACK_AUDIO) return false;
  e->audio.stretch ^= QZSTRETCH_F_PHASE_INVERT;
  return true;
}

bool ChangeChannelMode(QZPROJECT*, QZEVENT* e, UINT id, uint32_t, HRESULT*) {
  if (e->type != QZTRACK_AUDIO) return false;
  // Sets the mode outright instead of toggling it, so repeating the command changes nothing
  // further.
  e->audio.channelMode = kChannelModes[id - kCmdChannelsDisableLeft];
  return true;
}

// Picks channel n, or the pair that begins at n. On a stream with six channels, kCmdChannelFirst +
// 4 gives firstChannel 4 and channelCount 1, and kCmdChannelPairFirst + 2 gives 2 and 2.
bool ChangeChannels(QZPROJECT*, QZEVENT* e, UINT id, uint32_t, HRESULT*) {
  const MediaStream* stream = AudioStream(e);
  if (!stream) return false;
  // Works because the pair ids lie above the single channel ids; the offset n is then counted from
  // the start of its own block.
  const bool pair = id >= kCmdChannelPairFirst;
  const UINT n = id - (pair ? kCmdChannelPairFirst : kCmdChannelFirst);
  // Mono and stereo streams use the event's channel mode instead of the take's channel fields: a
  // pair gives 1000, channel 0 gives 1002 and a higher n gives 1001.
  if (stream->channels < 3) {
    e->audio.channelMode = pair ? kChannelsBoth : (n == 0 ? kChannelsFirst : kChannelsSecond);
  } else {
    e->activeTake->firstChannel = static_cast<uint16_t>(n);
    e->activeTake->channelCount = pair ? 2 : 1;
  }
  return true;
}

// Video switch kinds and the bits of the switch word that show them.
uint32_t VideoSwitchBit(int kind) { return kind == 0 ? 0x1u : 1u << (kind + 1); }

// Toggles go by all, the switch words of the selected video events ANDed together: a switch goes
// on unless every one of them has it. VideoSwitchBit maps kind 0 to 0x1 and any other kind k to
// bit k + 1, so kind 4 is 0x20 and kind 7 is 0x100.
bool ChangeVideo(QZPROJECT* project, QZEVENT* e, UINT id, uint32_t all, HRESULT* hr) {
  if (e->type != QZTRACK_VIDEO) return false;
  auto set = [&](int kind, bool on) {
    // After a failure the remaining calls do nothing, so the first error is the one that reaches
    // RunChange.
    if (SUCCEEDED(*hr)) *hr = Event_SetVideoSwitch(project, e, kind, on ? TRUE : FALSE);
  };
  switch (id) {
    case kCmdVideoMaintainAspect: set(0, !(all & VideoSwitchBit(0))); break;
    // The resample commands set fixed values and do not look at the current state; choosing one
    // twice does not switch it off.
    case kCmdVideoSmartResample: set(8, true); break;
    case kCmdVideoForceResample: set(6, true); break;
    // Disabling means that both resample switches, 6 and 8, are off.
    case kCmdVideoDisableResample: set(6, false); set(8, false); break;
    default: {
      // Whatever else ChangeFor lets through from the video range lands on kind 7, so an id added
      // to that range needs its own case.
      const int kind = id == CMD_EDIT_EVENT_FIELD_ORDER_4 ? 4 : id == CMD_EDIT_EVENT_FIELD_ORDER_5 ? 5 : 7;
      set(kind, !(all & VideoSwitchBit(kind)));
      break;
    }
  }
  return true;
}

// Maps an id to its change, or null when it is none of these commands. TrackView_CommandTablesRun
// uses the same lookup, so a change added here is reported there too. The range tests need the
// command ids to stay contiguous.
EventChange ChangeFor(UINT id) {
  if (id == kCmdNormalize) return &ChangeNormalize;
  if (id == kCmdInvertPhase) return &ChangePhase;
  if (id >= kCmdChannelsDisableLeft && id <= kCmdChannelsDefault) return &ChangeChannelMode;
  if (id >= kCmdChannelFirst && id <= kCmdChannelPairLast) return &ChangeChannels;
  if (id >= kCmdVideoMaintainAspect && id <= CMD_EDIT_EVENT_REDUCE_INTERLACE_FLICKER) return &ChangeVideo;
  return nullptr;
}

// Runs the change over every selected event that takes it, as one step.
HRESULT RunChange(TrackViewContext* ctx, UINT id, EventChange change) {
  QZPROJECT* project = ctx->project;
  const std::vector<QZEVENT*> events = Selection(ctx);
  // Worked out before the first change, so that all video events get the same new value: with
  // switch words 0x1 and 0x0 the AND is 0, and maintain aspect goes on for both. Without a video
  // event it stays all ones, which does not matter because ChangeVideo refuses other events.
  uint32_t videoAll = ~0u;
  for (const QZEVENT* e : events)
    if (e->type == QZTRACK_VIDEO) videoAll &= e->video.switches;
  HRESULT hr = UndoBegin(project, kUndoOpEventSwitches, nullptr);
  if (FAILED(hr)) return hr;
  bool changed = false;
  for (QZEVENT* e : events) {
    // Every selected event is recorded; one that does not take the change stays as it was.
    if (FAILED(hr = UndoRecordEvent(project, e, kUndoKindEvent, 0))) break;
    // False means that the event does not take this command, such as an audio event under a video
    // switch; the loop goes on with the next one.
    if (!change(project, e, id, videoAll, &hr)) continue;
    // A change may return true and still have failed, so hr is tested separately before the event
    // counts as changed.
    if (FAILED(hr)) break;
    changed = true;
    Touch(project, e);
  }
  if (SUCCEEDED(hr) && changed) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  // S_FALSE reports that no selected event took the change; the project was then not marked
  // modified.
  return FAILED(hr) ? hr : (changed ? S_OK : S_FALSE);
}

// ---- fade curves and track commands ----

HRESULT FadeCurve(TrackViewContext* ctx, UINT id, QZEVENT* event) {
  // The side is the part of the event the menu was opened over.
  const int64_t t = TrackView_XToTime(ctx, ctx->menuPoint.x) - event->start;
  // With start 1000, length 500, fadeIn 100 and fadeOut 50, a click at 1050 gives t = 50 and the
  // fade-in side. A click at 1470 gives t = 470, which is past 450, and the fade-out side; 1200
  // lies on neither. Where the fades overlap, the fade-in side wins because it is tested first.
  int edge = kFadePartNone;
  if (t >= 0 && t <= event->fade.fadeIn) edge = kFadePartInEdge;
  else if (t >= event->length - event->fade.fadeOut && t <= event->length) edge = kFadePartOutEdge;
  return Event_ApplyFadeCurveCommand(event, id, edge);
}

// Passes some commands on to the track list's dispatcher and turns the envelope commands into a
// key for Track_ToggleEnvelope. False means that the id is neither, and the caller goes on
// looking.
bool RunTrackCommand(TrackViewContext* ctx, UINT id, QZTRACK* track, HRESULT* result) {
  int32_t key = -1;
  switch (id) {
    case kCmdDeleteTrack:
    case kCmdMuteToggle:
    case kCmdSoloToggle:
    case kCmdDuplicateTracks: {
      const LRESULT r = TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], id, 0, track);
      // Only a negative value is an error. A positive one, such as 1 for not handled, leaves
      // *result as the caller set it.
      if (static_cast<HRESULT>(r) < 0) *result = static_cast<HRESULT>(r);
      return true;
    }
    case CMD_INSERT_ENVELOPE_TRACK_VOLUME: key = 0; break;
    case CMD_INSERT_ENVELOPE_TRACK_PAN: key = 1; break;
    // The mute envelope has key 31 on audio and video tracks alike, so both commands meet here.
    case CMD_INSERT_ENVELOPE_TRACK_MUTE:
    case CMD_INSERT_ENVELOPE_VIDEO_MUTE: key = 31; break;
    case CMD_INSERT_ENVELOPE_TRACK_COMPOSITE_LEVEL: key = 29; break;
    case CMD_INSERT_ENVELOPE_TRACK_FADE_TO_COLOR: key = 30; break;
    default: return false;
  }
  *result = Track_ToggleEnvelope(ctx->project, track, key, 0);
  return true;
}

// The effect windows the commands open on the event (or its media).
bool FxWindowCommandRuns(UINT id) {
  // Has to list the same ids as the switch in TrackView_RunFxWindowCommand, since
  // TrackView_CommandTablesRun reports them from here.
  switch (id) {
    case CMD_EVENT_AUDIO_FX:
    case CMD_TOOLS_VIDEO_VIDEO_EVENT_FX:
    case CMD_TOOLS_VIDEO_MEDIA_FX:
    case CMD_EVENT_EDIT_GENERATED_MEDIA: return true;
    default: return false;
  }
}

}  // namespace

// Without an event it claims nothing and the id goes on to the later handlers. With one, each id
// listed is claimed even if no window can open; *result is then S_FALSE, or the waiting code with
// its text.
bool TrackView_RunFxWindowCommand(TrackViewContext* ctx, UINT id, QZEVENT* event, HRESULT* result) {
  if (!event) return false;
  switch (id) {
    case CMD_EVENT_AUDIO_FX:
      // The plug-in chain window of the event, activated; it runs the chooser for an empty chain.
      *result = FxView_ShowEventFx(ctx, event, nullptr, 0, 0, 1, 0, -1);
      if (*result == S_FALSE) *result = S_OK;
      return true;
    case CMD_TOOLS_VIDEO_VIDEO_EVENT_FX: {
      const VideoFxTarget target{kVideoFxEventChain, event, -1};
      *result = VideoFxWindow_OpenTarget(&target, ctx->cursor);
      // E_NOTIMPL is taken as the sign that the video effect windows are not there and is replaced
      // by the result that explains this. Other errors pass through unchanged.
      if (*result == E_NOTIMPL) *result = Unavailable(IDS_WAITS_FOR_VIDEO_FX);
      return true;
    }
    case CMD_TOOLS_VIDEO_MEDIA_FX: {
      // The chain of the media the event's active take plays, when it is online and has pictures.
      QZMEDIA* media = event->type == QZTRACK_VIDEO && event->activeTake ? event->activeTake->media : nullptr;
      // The tests run from left to right, so flags and streams are read only once media is known
      // to exist.
      if (!media || (media->flags & QZMEDIA_F_OFFLINE) || !media->FindStream(kMediaStreamVideo)) {
        *result = S_FALSE;
        return true;
      }
      const VideoFxTarget target{kVideoFxMediaChain, media, -1};  // at the media's current plug-in
      *result = VideoFxWindow_OpenTarget(&target, 0);
      if (*result == E_NOTIMPL) {
        *result = Unavailable(IDS_WAITS_FOR_VIDEO_FX);
        // Returns before the refresh below, which is meant for the case that a window took the
        // request.
        return true;
      }
      media->flags |= QZMEDIA_F_REFRESH;
      RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
      return true;
    }
    case CMD_EVENT_EDIT_GENERATED_MEDIA: {
      // The window on the generator of the generated medium the event plays.
      const QZMEDIA* media = event->activeTake ? event->activeTake->media : nullptr;
      // Ordinary media have no generator to edit, so the command is claimed and ends in S_FALSE
      // without an error box.
      if (!media || !(media->flags & QZMEDIA_F_GENERATED)) {
        *result = S_FALSE;
        return true;
      }
      const VideoFxTarget target{kVideoFxGeneratorChain, event, 0};
      *result = VideoFxWindow_OpenTarget(&target, 0);
      if (*result == E_NOTIMPL) *result = Unavailable(IDS_WAITS_FOR_VIDEO_FX);
      return true;
    }
    default:
      return false;
  }
}

namespace {
QzService<ITrackViewTrimmerOpener> g_trimmerOpener;  // none: the trimmer commands wait
QzService<ITrackViewTakeRenderer> g_takeRenderer;
bool IsTrimmerOpen(UINT id) {
  return id == CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER || id == CMD_TRACK_VIEW_EVENT_OPEN_PARENT_IN_TRIMMER;
}
bool IsTakeRender(UINT id) {
  return id == CMD_TOOLS_AUDIO_APPLY_EVENT_FX || id == CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR;
}
QzService<ITrackViewEventWindows> g_eventWindows;  // none: the three commands wait
QzService<ITrackViewMediaWindow> g_mediaWindow;    // none: Select in Media Pool waits
constexpr UINT kCmdSelectInMediaPool = CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL;

// The media of the selected events' active takes, each once, in selection
// order; the clicked event's first when it is not selected.
std::vector<QZMEDIA*> SelectedEventMedia(TrackViewContext* ctx, QZEVENT* clicked) {
  std::vector<QZMEDIA*> media;
  // Skips events without a take or media, and media already in the list, so two events cut from
  // the same medium yield it once.
  auto add = [&](const QZEVENT* e) {
    QZMEDIA* m = e && e->activeTake ? e->activeTake->media : nullptr;
    if (m && std::find(media.begin(), media.end(), m) == media.end()) media.push_back(m);
  };
  // A clicked event that is selected is left to the loop below and keeps its place in the
  // selection order.
  if (clicked && !(clicked->flags & kEventSelected)) add(clicked);
  for (QZEVENT* e : Selection(ctx)) add(e);
  return media;
}
// Red-eye reduction stands in kWaiting with the video effects text, yet it is these event windows
// that carry it out once they are installed.
bool IsEventWindow(UINT id) {
  return id == CMD_EVENT_PROPERTIES || id == CMD_EVENT_MEDIA_PROPERTIES || id == CMD_EVENT_RED_EYE_REDUCTION;
}
}  // namespace

ITrackViewTakeRenderer* TrackView_InstallTakeRenderer(ITrackViewTakeRenderer* renderer) {
  return g_takeRenderer.Install(renderer);
}

// E_NOTIMPL while no renderer is installed; TrackView_HasTakeRenderer lets a caller find that out
// beforehand.
HRESULT TrackView_RenderTakeThrough(TrackViewContext* ctx, QZEVENT* event, CQzAudioGraph* graph) {
  return g_takeRenderer ? g_takeRenderer->RunThrough(ctx, event, graph) : E_NOTIMPL;
}

bool TrackView_HasTakeRenderer() { return static_cast<bool>(g_takeRenderer); }

ITrackViewTrimmerOpener* TrackView_InstallTrimmerOpener(ITrackViewTrimmerOpener* opener) {
  return g_trimmerOpener.Install(opener);
}

ITrackViewEventWindows* TrackView_InstallEventWindows(ITrackViewEventWindows* windows) {
  return g_eventWindows.Install(windows);
}

ITrackViewMediaWindow* TrackView_InstallMediaWindow(ITrackViewMediaWindow* window) {
  return g_mediaWindow.Install(window);
}

// Null while no opener is installed, so callers have to test the pointer.
ITrackViewTrimmerOpener* TrackView_TrimmerOpener() { return g_trimmerOpener.Installed(); }

ITrackViewMediaWindow* TrackView_MediaWindow() { return g_mediaWindow.Installed(); }

// The pan/crop window runs once the motion windows are installed.
static bool PanCropWindowRuns(UINT id) { return id == CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP && ModelServices_GetEventMotion(); }

// Returns the string id of the reason, or 0 when nothing is awaited. That 0 covers both a command
// whose service is installed and one that was not in the table to begin with, so it does not prove
// that the id is known.
UINT TrackView_CommandWaitsFor(UINT id) {
  if (PanCropWindowRuns(id)) return 0;
  if (g_trimmerOpener && IsTrimmerOpen(id)) return 0;
  if (g_takeRenderer && IsTakeRender(id)) return 0;
  if (g_eventWindows && IsEventWindow(id)) return 0;
  if (g_mediaWindow && id == kCmdSelectInMediaPool) return 0;
  if (TrackView_EditorCommandRuns(id)) return 0;
  if (TrackView_SourceProjectCommandRuns(id)) return 0;
  // Reached when no installed service has answered for the id; only now does the table decide.
  for (const WaitingRange& w : kWaiting)
    if (id >= w.first && id <= w.last) return w.reason;
  return 0;
}

// Tells whether an id runs, without running it. False does not mean that
// TrackView_RunCommandTables refuses the id: a waiting command is claimed there in order to report
// its reason. A handler added there usually needs its entry here.
bool TrackView_CommandTablesRun(UINT id) {
  if (TrackView_ViewCommandIsBuilt(id) || TrackView_IsTransitionCommand(id) || PanCropWindowRuns(id) ||
      FxWindowCommandRuns(id))
    return true;
  if (g_takeRenderer && IsTakeRender(id)) return true;
  if (g_mediaWindow && id == kCmdSelectInMediaPool) return true;
  if (TrackView_EditorCommandRuns(id) || TrackView_SourceProjectCommandRuns(id)) return true;
  // An empty event, once the program has installed the inserts.
  if (id == kCmdInsertEmptyEvent) return TrackCommands_EventInserts() != nullptr;
  switch (id) {
    case kCmdVerticalMeters:
    case kCmdShowOutputMeters:
    case kCmdSelectGroup:
    case kCmdSelectGroupAlternative:
    case kCmdNewGroup:
    case kCmdNewGroupAlternative:
    case kCmdRemoveFromGroup:
    case kCmdRemoveFromGroupAlternative:
    case kCmdDissolveGroup:
    case kCmdDissolveGroupAlternative:
      return true;
    default:
      return ChangeFor(id) != nullptr;
  }
}

// The order of the tests matters: installed services come before the waiting check, and that check
// comes before the plain handlers. True means claimed, even when *result holds an error; false
// leaves the id to the caller as not handled.
bool TrackView_RunCommandTables(TrackViewContext* ctx, UINT id, QZEVENT* event, const TrackViewCommandTarget* target,
                                HRESULT* result, bool* repaintHits) {
  if (!ctx || !ctx->project) return false;
  if (TrackView_RunTransitionCommand(ctx, id, event, target, result, repaintHits)) return true;
  if (TrackView_RunFxWindowCommand(ctx, id, event, result)) return true;
  // Fetches the opener once for both the test and the call. While none is installed the id falls
  // through to the waiting check.
  if (ITrackViewTrimmerOpener* trimmer = g_trimmerOpener.Installed(); trimmer && IsTrimmerOpen(id)) {
    // The event the menu was opened on goes before the one the dispatcher passed in.
    QZEVENT* chosen = target && target->event ? target->event : event;
    *result = chosen ? trimmer->OpenEvent(chosen, id == CMD_TRACK_VIEW_EVENT_OPEN_PARENT_IN_TRIMMER) : S_FALSE;
    return true;
  }
  if (g_takeRenderer && IsTakeRender(id)) {
    QZEVENT* chosen = target && target->event ? target->event : event;
    // A last resort for a call with neither a target event nor a passed event: the first selected
    // event.
    if (!chosen && TrackView_GetSelectedEventCount(ctx) > 0) chosen = TrackView_SelectedEventAt(ctx, 0);
    *result = chosen ? g_takeRenderer->Run(ctx, id, chosen) : S_FALSE;
    return true;
  }
  if (TrackView_RunEditorCommand(ctx, id, target && target->event ? target->event : event, result)) return true;
  if (TrackView_RunSourceProjectCommand(ctx, id, target && target->event ? target->event : event, result)) return true;
  if (ITrackViewMediaWindow* pool = g_mediaWindow.Installed(); pool && id == kCmdSelectInMediaPool) {
    // Shift or Ctrl held adds to the media window's selection.
    const std::vector<QZMEDIA*> media = SelectedEventMedia(ctx, target && target->event ? target->event : event);
    const bool extend = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0;
    // An empty list is passed on as well, with a count of 0; success codes are then reduced to
    // S_OK.
    const HRESULT hr = pool->SelectMedia(media.data(), static_cast<int>(media.size()), extend);
    *result = FAILED(hr) ? hr : S_OK;
    return true;
  }
  if (ITrackViewEventWindows* windows = g_eventWindows.Installed(); windows && IsEventWindow(id)) {
    QZEVENT* chosen = target && target->event ? target->event : event;
    *result = chosen ? windows->Open(ctx, chosen, id) : S_FALSE;
    return true;
  }
  if (id == CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP) {
    // The pan/crop window opens on the focused video event, else the first
    // selected one (the Tools menu's way), when the motion windows are
    // there; without them the command waits for them like the other video
    // windows.
    QZEVENT* chosen = event && event->type == QZTRACK_VIDEO ? event : nullptr;
    // The test for chosen keeps the first video event found, so the focused event wins, then the
    // earliest in the selection.
    for (QZEVENT* e : Selection(ctx))
      if (!chosen && e->type == QZTRACK_VIDEO) chosen = e;
    const HRESULT shown = chosen ? EventPanCrop_ShowForEvent(chosen, nullptr) : E_NOTIMPL;
    // E_NOTIMPL covers two cases, no video event and no motion windows. Both go on to the check
    // below, which names a reason only while the windows are absent.
    if (shown != E_NOTIMPL) {
      *result = shown;
      return true;
    }
  }
  // Commands whose service is installed get 0 here and go on; for the rest, the search ends with
  // the explanation.
  if (const UINT reason = TrackView_CommandWaitsFor(id)) {
    *result = Unavailable(reason);
    return true;
  }
  if (TrackView_RunViewCommand(ctx, id, result, repaintHits)) return true;
  if ((id >= kCmdInsertEmptyEvent && id <= kCmdInsertGeneratedMedia) || id == kCmdInsertGeneratedMusic) {
    // The track list's dispatcher answers these (and shows its own box). An
    // empty event chosen from the menu of a track's row goes on that track:
    // it becomes the focus track and, unless it is selected already, the
    // selection, as a right press on its header makes it.
    if (id == kCmdInsertEmptyEvent && target && target->track) {
      // The focus track is set by row index, so the target's record is first searched among the
      // rows.
      for (int i = 0, n = TrackView_TrackCount(ctx); i < n; ++i)
        if (TrackView_TrackAt(ctx, i) == target->track) TrackView_SetFocusTrack(ctx, i, kFocusKeepSelected);
    }
    // The return value is not used and *result stays as it was, so the dispatcher does not show a
    // second error box.
    TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], id, 0, target ? target->track : nullptr);
    return true;
  }
  if (id == kCmdVerticalMeters || id == kCmdShowOutputMeters) {
    // The track headers' output meter settings.
    LRESULT r = 1;
    TrackMeters_OnHeaderCommand(ctx, id, nullptr, &r);
    *result = S_OK;
    return true;
  }
  // From here on the handlers go by the menu's target alone, not by event, which may be just the
  // first selected event. Commands from keys have no target and depend on the selection or the
  // focus track.
  QZEVENT* targetEvent = target ? target->event : nullptr;
  QZTRACK* targetTrack = target ? target->track : nullptr;
  if (id >= CMD_INSERT_TRANSITION_1 && id <= CMD_EVENT_TRANSITION_SLOT_LAST) {
    // A transition slot at the click (a menu's target) or at the cursor on the focus track (keys).
    QZTRACK* track = targetTrack ? targetTrack : targetEvent ? targetEvent->track : TrackView_GetFocusTrackRecord(ctx);
    // A target means that the command came from a menu, so the click's position counts; otherwise
    // the cursor does.
    const int64_t time = target ? TrackView_XToTime(ctx, ctx->menuPoint.x) : ctx->cursor;
    // Without a track, S_FALSE becomes S_OK on the next line: the command is claimed, does nothing
    // and shows no error.
    const HRESULT hr = track ? TrackView_ApplyTransitionCommand(ctx, track, time, id) : S_FALSE;
    *result = FAILED(hr) ? hr : S_OK;
    *repaintHits = true;
    return true;
  }
  if (id >= kCmdFadeCurveFirst && id <= kCmdFadeCurveLast) {
    // The fade side is derived from the click, so without a clicked event the command is reported
    // as not handled.
    if (!targetEvent) return false;
    *result = FadeCurve(ctx, id, targetEvent);
    *repaintHits = true;
    return true;
  }
  if (targetTrack && RunTrackCommand(ctx, id, targetTrack, result)) {
    *repaintHits = true;
    return true;
  }
  // Read here once for the group commands and switches below; those that need a selection return
  // false without one, before any undo step is opened.
  const bool selection = TrackView_GetSelectedEventCount(ctx) > 0;
  switch (id) {
    case kCmdSelectGroup:
    case kCmdSelectGroupAlternative:
      if (!targetEvent && !selection) return false;
      // *result is left alone, as selecting has no outcome to report.
      SelectGroup(ctx, targetEvent);
      return true;
    case kCmdNewGroup:
    case kCmdNewGroupAlternative:
      if (!selection) return false;
      *result = NewGroup(ctx);
      return true;
    case kCmdRemoveFromGroup:
    case kCmdRemoveFromGroupAlternative:
    case kCmdDissolveGroup:
    case kCmdDissolveGroupAlternative:
      if (!selection) return false;
      *result = Ungroup(ctx, id == kCmdDissolveGroup || id == kCmdDissolveGroupAlternative);
      *repaintHits = true;
      return true;
    default:
      break;
  }
  (void)event;
  // The switches come last, after the ids with a case of their own.
  if (EventChange change = ChangeFor(id)) {
    if (!selection) return false;
    *result = RunChange(ctx, id, change);
    return true;
  }
  return false;
}
