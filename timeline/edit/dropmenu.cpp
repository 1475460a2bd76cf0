/*
 * Builds the popup menu shown when media is dropped on the timeline, turns the picked command into
 * a layout mode and a stream filter, and cuts a drop plan down to the streams that filter lets
 * through. One table of rows drives both directions: the menu is filled from it, and the chosen
 * command is looked up in it again. The menu only reads the plan, so a choice changes nothing
 * until a caller applies it. DropPlan_KeepStreams then edits the plan in place and can release
 * media from the project's list.
 */
#include "timeline/edit/dropmenu.h"

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr uint32_t kAllStreams = kDropFilterAudio | kDropFilterVideo;

// `filter` does two jobs: it picks the menu a row is listed in, and it is handed back as the
// streams to keep.
struct DropMenuRow {
  UINT command;
  const wchar_t* text;
  uint32_t filter;
  int32_t layoutMode;
};

// The items in menu order: the whole files, then each stream kind alone in its submenu.
constexpr DropMenuRow kRows[] = {
    {kDropMenuAcrossTime, L"Add Across &Time", kAllStreams, kDropAcrossTime},
    {kDropMenuAcrossTracks, L"Add Across T&racks", kAllStreams, kDropAcrossTracks},
    {kDropMenuAsTakes, L"Add as T&akes", kAllStreams, kDropAsTakes},
    {kDropMenuVideoAcrossTime, L"Video Across &Time", kDropFilterVideo, kDropAcrossTime},
    {kDropMenuVideoAcrossTracks, L"Video Across T&racks", kDropFilterVideo, kDropAcrossTracks},
    {kDropMenuVideoAsTakes, L"Video as T&akes", kDropFilterVideo, kDropAsTakes},
    {kDropMenuAudioAcrossTime, L"Audio Across &Time", kDropFilterAudio, kDropAcrossTime},
    {kDropMenuAudioAcrossTracks, L"Audio Across T&racks", kDropFilterAudio, kDropAcrossTracks},
    {kDropMenuAudioAsTakes, L"Audio as T&akes", kDropFilterAudio, kDropAsTakes},
};
constexpr wchar_t kVideoOnlyText[] = L"&Video Only";
constexpr wchar_t kAudioOnlyText[] = L"A&udio Only";
constexpr wchar_t kOpenProjectText[] = L"Open Pro&ject";
constexpr wchar_t kCancelText[] = L"&Cancel";

// A stream that is neither video nor audio gives 0, which no filter matches, so
// DropPlan_KeepStreams drops such items under every filter.
uint32_t FilterOf(int32_t streamType) {
  return streamType == kMediaStreamVideo ? kDropFilterVideo : streamType == kMediaStreamAudio ? kDropFilterAudio : 0;
}

uint32_t StreamsOf(const DropPlan* plan) {
  uint32_t streams = 0;
  for (int i = 0; i < plan->count; ++i) streams |= FilterOf(plan->items[i].streamType);
  return streams;
}

// The kind of the event under the pointer at the drop's last layout.
int EventTypeUnder(MainTimeline* timeline, const DropPlan* plan) {
  TrackViewContext* ctx = timeline->ctx;
  // 0 means no event under the pointer; BuildMenu then leaves the takes items of both submenus
  // enabled.
  if (TrackView_HitPane(TrackView_HitTest(ctx, plan->point.x, plan->point.y)) != kPaneEventArea) return 0;
  const EventHitRecord* hit = TrackView_GetHitRecord(ctx);
  return hit && hit->event ? hit->event->type : 0;
}

// The filter is compared whole, not bit by bit: kAllStreams lists just the three whole-file rows,
// although it shares bits with the others.
void AppendRows(HMENU menu, uint32_t filter, UINT grayed) {
  for (const DropMenuRow& row : kRows)
    if (row.filter == filter)
      AppendMenuW(menu, MF_STRING | (row.command == grayed ? MF_GRAYED : 0u), row.command, row.text);
}

HMENU BuildMenu(uint32_t streams, int eventType, bool project) {
  HMENU menu = CreatePopupMenu();
  HMENU video = CreatePopupMenu();
  HMENU audio = CreatePopupMenu();
  // Nothing is attached yet, so each menu that was created has to be destroyed by itself.
  if (!menu || !video || !audio) {
    for (HMENU m : {menu, video, audio})
      if (m) DestroyMenu(m);
    return nullptr;
  }
  // A project file among the files is no take of anything.
  AppendRows(menu, kAllStreams, project ? kDropMenuAsTakes : 0);
  // Over an event of the other kind, the one-kind takes have nothing to join.
  AppendRows(video, kDropFilterVideo, eventType && eventType != QZTRACK_VIDEO ? kDropMenuVideoAsTakes : 0);
  AppendRows(audio, kDropFilterAudio, eventType && eventType != QZTRACK_AUDIO ? kDropMenuAudioAsTakes : 0);
  // From here the submenus belong to `menu`, and destroying it destroys them too. A kind the plan
  // has no stream of keeps its submenu, grayed.
  AppendMenuW(menu, MF_POPUP | ((streams & kDropFilterVideo) ? 0u : MF_GRAYED), reinterpret_cast<UINT_PTR>(video),
              kVideoOnlyText);
  AppendMenuW(menu, MF_POPUP | ((streams & kDropFilterAudio) ? 0u : MF_GRAYED), reinterpret_cast<UINT_PTR>(audio),
              kAudioOnlyText);
  AppendMenuW(menu, MF_STRING | (project ? 0u : MF_GRAYED), kDropMenuOpenProject, kOpenProjectText);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kDropMenuCancel, kCancelText);
  return menu;
}

}  // namespace

// False for commands outside the table, such as opening the project, with `*choice` left as it
// was.
bool DropMenu_ChoiceOf(UINT command, DropMenuChoice* choice) {
  for (const DropMenuRow& row : kRows)
    if (row.command == command) {
      *choice = DropMenuChoice{command, row.layoutMode, row.filter};
      return true;
    }
  return false;
}

DropMenuChoice TrackView_DropMenu(MainTimeline* timeline, const DropPlan* plan, POINT screen) {
  DropMenuChoice choice{kDropMenuCancel, plan->layoutMode, kAllStreams};
  HMENU menu = BuildMenu(StreamsOf(plan), EventTypeUnder(timeline, plan), plan->projectPath[0] != 0);
  if (!menu) return choice;
  // TPM_RETURNCMD makes the call return the command instead of posting it to the window; a menu
  // dismissed without a pick returns 0, which ends as a cancel.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, timeline->ctx->window, nullptr));
  DestroyMenu(menu);
  if (chosen == kDropMenuOpenProject) choice.command = kDropMenuOpenProject;
  else if (!DropMenu_ChoiceOf(chosen, &choice)) choice.command = kDropMenuCancel;
  return choice;
}

// Compacts the items in place and returns how many stay. A file's items must be adjacent, since a
// run ends where `media` changes. With video and audio of file A, then audio of file B, the video
// filter keeps item 0, releases B if this drop had added it, and returns 1.
int DropPlan_KeepStreams(MainTimeline* timeline, DropPlan* plan, uint32_t filter) {
  QZPROJECT* project = timeline->ctx->project;
  int kept = 0;
  for (int i = 0; i < plan->count;) {
    // One file's items at a time: its entry into the media list goes with
    // its first kept item, or the file leaves the list with none kept.
    int end = i;
    bool added = false;
    while (end < plan->count && plan->items[end].media == plan->items[i].media) added |= plan->items[end++].addedToList != 0;
    QZMEDIA* media = plan->items[i].media;
    const int first = kept;
    // `kept` never passes `k`, so the copy overwrites no item still to be read.
    for (int k = i; k < end; ++k) {
      if (!(FilterOf(plan->items[k].streamType) & filter)) continue;
      plan->items[kept] = plan->items[k];
      plan->items[kept++].addedToList = 0;
    }
    // The flag was cleared on each kept item, so just one item per run carries the list entry,
    // even if the item that held it was dropped.
    if (kept > first) plan->items[first].addedToList = added;
    else if (added && project) project->mediaList.Release(media, TRUE, nullptr, FALSE);
    i = end;
  }
  plan->count = kept;
  return kept;
}
