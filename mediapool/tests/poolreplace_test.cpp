// The media menu's replace and open-in-trimmer items, chosen with the mouse
// and the menu's keys: the open dialog answered as a user types a path, the
// takes, bins and media list afterwards and after undo; the trimmer showing
// the chosen media or a sub-clip's parent; the timeline's events of the
// chosen media selected.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "kernel/transport/qztransportsuspend.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/mediabins.h"
#include "mediapool/mediapoolcommands.h"
#include "mediapool/mediapoolreplace.h"
#include "mediapool/tests/poolfixture.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaops.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/eventfree.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/transport.h"
#include "model/services/trimmer.h"
#include "persistence/undocommands.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmermarkers.h"
#include "preview/trimmermodelservice.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/maintimeline.h"
#include "ui/tests/dialogdriver.h"

namespace {

// Keys pressed while the pop-up menu is up, from a timer the menu's loop runs.
std::vector<UINT> g_keys;
// The timer has no window, so its callback runs when the menu's own message loop dispatches
// WM_TIMER. It ends the timer at once, so the keys are pressed a single time.
void CALLBACK PressKeys(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  for (UINT key : g_keys) {
    // The keys are posted so that the menu's loop takes them from the queue in order. An access
    // key reaches a menu as WM_CHAR, so that message is posted as well.
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
    PostMessageW(GetFocus(), WM_CHAR, key, 1);
    PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
  }
}

// Most cases open the media menu as a user does and then read the result from the model: takes,
// bins, the media list and the undo count. Objects that a replacement or an undo may recreate are
// looked up again by path or name.
class PoolReplaceTest : public PoolTest {
 protected:
  int UndoSteps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  // Each call adds a track of its own holding one event at time 0, so the first event added in a
  // test is found again as event 0 of track 0. The event and its take have the same length, and
  // the rest of the take pattern stays zero.
  QZEVENT* AddEvent(int type, QZMEDIA* media) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, type, -1, nullptr, TRUE)));
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project, track, 0, 5000000), S_OK);
    QZTAKE pattern{};
    pattern.length = 5000000;
    EXPECT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    return event;
  }
  // Right click on the media's row, then the menu item by its access key.
  void ChooseFromMenu(QZMEDIA* media, wchar_t key) {
    MediaPool_SetViewMode(pool, kPoolViewDetails);
    int row = -1;
    for (size_t i = 0; i < pool->shown.size(); ++i)
      if (pool->shown[i]->media == media) row = static_cast<int>(i);
    // The media must already have a row, so a test that adds media without Import calls Refresh
    // first.
    ASSERT_GE(row, 0);
    RECT r{};
    ASSERT_TRUE(ListView_GetItemRect(pool->grid, row, &r, LVIR_LABEL));
    // The left click selects the row before the right click opens the menu, so the chosen command
    // acts on this media.
    Click(pool->grid, Centre(r));
    g_keys = {static_cast<UINT>(key)};
    // The timer is started before the right click, because SendMessage returns only after the menu
    // has closed.
    SetTimer(nullptr, 0, 100, PressKeys);
    // The button release is queued before the press is sent: the list view waits for it inside its
    // handling of the press, and nothing else could supply it then.
    PostMessageW(pool->grid, WM_RBUTTONUP, 0, At(Centre(r)));
    SendMessageW(pool->grid, WM_RBUTTONDOWN, MK_RBUTTON, At(Centre(r)));
    Pump();
  }
  // The ids of the media the bin refers to.
  static std::vector<uint32_t> Refs(MediaBinEntry* bin) {
    std::vector<uint32_t> ids;
    for (int i = 0; bin->children && i < bin->children->count; ++i)
      ids.push_back((*QzList_Item<MediaBinEntry*>(bin->children, i))->mediaId);
    return ids;
  }
};

TEST_F(PoolReplaceTest, ReplaceSwapsTheFileInEveryTakeAndBinInOneUndoStep) {
  // The second file differs in sample rate and channel count too, so the replacement can't depend
  // on both files having the same format.
  const std::wstring first = Wav(L"first take.wav"), second = Wav(L"second take.wav", 48000, 1);
  QZMEDIA* old = Import(first);
  ASSERT_NE(old, nullptr);
  // Kept as a number because the media object itself leaves the project with the replacement.
  const uint32_t oldId = static_cast<uint32_t>(old->id);
  MediaBinEntry* bin = Bin(Root(), L"Takes");
  Ref(bin, oldId);
  QZEVENT* a = AddEvent(QZTRACK_AUDIO, old);
  QZEVENT* b = AddEvent(QZTRACK_AUDIO, old);
  Refresh();
  // Importing and adding events may have recorded steps of their own. Clearing them gives the
  // count below a fixed start, and the undo further down can only meet the replacement.
  UndoBuffer_ClearHistory(project);
  const int steps = UndoSteps();
  // The open dialog, answered as a user types the new file's path.
  DialogDriver driver({[&](HWND dialog) {
                         // The file dialog holds the name in a combo box or in a plain edit
                         // control, depending on how it was opened, so both ids are tried.
                         constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
                         HWND name = GetDlgItem(dialog, kFileNameCombo);
                         if (!name) name = GetDlgItem(dialog, kFileNameEdit);
                         ASSERT_NE(name, nullptr);
                         SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(second.c_str()));
                       },
                       [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); }});
  ChooseFromMenu(old, L'p');
  // Shows that the dialog really came up and that both steps ran; otherwise the checks below would
  // be about a menu item that was not chosen.
  EXPECT_TRUE(driver.finished());
  QZMEDIA* fresh = Media_FindInList(project, second.c_str());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(a->activeTake->media, fresh);
  EXPECT_EQ(b->activeTake->media, fresh);
  EXPECT_EQ(Media_FindInList(project, first.c_str()), nullptr) << "the old file left the project";
  bin = MediaPool_FindBinByName(project, Root(), L"Takes", TRUE);  // the recorded bins may come back as new entries
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(Refs(bin), std::vector<uint32_t>{static_cast<uint32_t>(fresh->id)});
  // The two takes, the bin and the media list all changed, yet the count has grown by just one.
  EXPECT_EQ(UndoSteps(), steps + 1);
  // Undo brings the old file back everywhere.
  ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
  // The media is looked up by path and not through the old pointer, which need not be valid after
  // the replacement and the undo.
  QZMEDIA* back = Media_FindInList(project, first.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Media_FindInList(project, second.c_str()), nullptr);
  // The event is fetched through the project for the same reason: undo may put a new object in the
  // old one's place.
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  EXPECT_EQ((*QzList_Item<QZEVENT*>(track->events, 0))->activeTake->media, back);
  bin = MediaPool_FindBinByName(project, Root(), L"Takes", TRUE);
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(Refs(bin), std::vector<uint32_t>{static_cast<uint32_t>(back->id)});
}

TEST_F(PoolReplaceTest, AFileWithoutTheStreamTakesTheEventsAlongAndACancelChangesNothing) {
  const std::wstring voice = Wav(L"voice.wav"), picture = Png(L"picture.png");
  QZMEDIA* old = Import(voice);
  ASSERT_NE(old, nullptr);
  AddEvent(QZTRACK_AUDIO, old);
  UndoBuffer_ClearHistory(project);
  const int steps = UndoSteps();
  // Cancelled in the dialog: nothing happens.
  DialogDriver cancel({[](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }});
  // MediaPool_ReplaceMedia asks for the file itself, so the driver's single step answers its
  // dialog. The calls below pass a path to Media_ReplaceByFile and need no dialog.
  EXPECT_EQ(MediaPool_ReplaceMedia(project, pool->window, old, nullptr), QZ_E_CANCELLED);
  EXPECT_EQ(UndoSteps(), steps);
  // A still has no audio: the audio take, and its event, go.
  uint32_t id = 0;
  ASSERT_EQ(Media_ReplaceByFile(project, pool->window, old, picture.c_str(), &id), S_OK);
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  // A track may have no event list at all, which counts as no events here.
  EXPECT_EQ(track->events ? track->events->count : 0, 0);
  QZMEDIA* fresh = Media_FindInList(project, picture.c_str());
  ASSERT_NE(fresh, nullptr);
  // The id handed back must be that of the media now in the list.
  EXPECT_EQ(static_cast<uint32_t>(fresh->id), id);
  EXPECT_EQ(UndoSteps(), steps + 1);
  ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
  // The track outlives both the replacement and its undo, so the same pointer serves; only its
  // event went and came back.
  ASSERT_EQ(track->events ? track->events->count : 0, 1);
  EXPECT_NE(Media_FindInList(project, voice.c_str()), nullptr);
  // The same file again changes nothing.
  QZMEDIA* same = Media_FindInList(project, voice.c_str());
  // S_FALSE still passes a SUCCEEDED test, so a caller who must know whether something changed has
  // to compare with S_OK.
  EXPECT_EQ(Media_ReplaceByFile(project, pool->window, same, voice.c_str(), nullptr), S_FALSE);
}

// A transport that is always busy: the replacement must hold it still.
struct BusyTransport : IModelTransport {
  int64_t GetPosition(int) override { return 0; }
  // Playback is reported at every call, so the replacement finds something to suspend.
  BOOL IsPlaying() override { return TRUE; }
  BOOL IsPlayingAny() override { return TRUE; }
  BOOL IsRecording() override { return FALSE; }
  BOOL IsAnyActive() override { return TRUE; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return FALSE; }
  void StopPreview() override {}
  HRESULT Suspend() override { return S_OK; }
  // Resuming succeeds here, so the failure flag checked later comes from the replacement that
  // failed and not from this transport.
  HRESULT ResumeHeld() override { return S_OK; }
};

// The source text of a sub-clip's path, or empty.
std::wstring SourcesOf(const QZMEDIA* media) {
  // Null media is tested first because the path is read through it. A path that does not parse, or
  // one of another kind, gives an empty text too.
  MetaMediaDescriptor d{};
  if (!media || FAILED(MetaMediaPath_Parse(media->path, &d)) || d.kind != kMetaMediaSubClip) return L"";
  return d.name;
}

// Replacing the parent file has to rebuild the sub-clip, since the sub-clip's path names its
// source. The test follows both objects by path and use count through the replacement, two rounds
// of undo and redo, and a final clean-up.
TEST_F(PoolReplaceTest, ASubclipOfTheReplacedFilePlaysTheNewFileAndUndoAndRedoKeepTheNewFilesUses) {
  const std::wstring first = Wav(L"interview.wav"), second = Wav(L"interview take 2.wav", 48000, 1);
  QZMEDIA* old = Import(first);
  ASSERT_NE(old, nullptr);
  // A start and a length, not a start and an end: the sub-clip runs from 2500000 to 6500000.
  const int64_t range[2] = {2500000, 4000000};
  const int32_t values[3] = {0, 0, 0};
  QZMEDIA* subclip = nullptr;
  ASSERT_EQ(Project_AddSubclip(project, first.c_str(), range, values, L"The answer", &subclip, FALSE, nullptr), S_OK);
  ASSERT_EQ(subclip->SetComment(L"keep this one"), S_OK);
  MediaBinEntry* bin = Bin(Root(), L"Answers");
  Ref(bin, static_cast<uint32_t>(subclip->id));
  QZEVENT* event = AddEvent(QZTRACK_AUDIO, subclip);
  Refresh();
  UndoBuffer_ClearHistory(project);
  const int steps = UndoSteps();
  // Paths are copied as strings because the sub-clip objects leave the list, while the path still
  // finds them after each undo or redo.
  const std::wstring oldPath = subclip->path;
  // The counts before the replacement are the measure for each undo below.
  const int oldUses = project->mediaList.GetRefCount(old);
  const int subclipUses = project->mediaList.GetRefCount(subclip);
  ASSERT_EQ(subclipUses, 1) << "a sub-clip made in the pool: its one take's use";

  BusyTransport busy;
  ModelServices_SetTransport(&busy);
  const LONG suspensions = Transport_GetSuspendCount();
  // The result is kept and asserted only after the transport has been taken out again. An ASSERT
  // that failed here would leave the test with the model still pointing at the local transport.
  const HRESULT replaced = Media_ReplaceByFile(project, pool->window, old, second.c_str(), nullptr);
  EXPECT_EQ(Transport_GetSuspendCount(), suspensions + 1) << "the replacement holds the transport once";
  EXPECT_EQ(Transport_GetSuspendDepth(), 0) << "and lets it go again";
  EXPECT_EQ(Transport_GetLastResumeFailed(), FALSE);
  // A file that does not open: the transport goes on with the failure told.
  EXPECT_TRUE(FAILED(Media_ReplaceByFile(project, pool->window, Media_FindInList(project, second.c_str()),
                                         (first.substr(0, first.rfind(L'\\') + 1) + L"not there.wav").c_str(), nullptr)));
  EXPECT_EQ(Transport_GetSuspendDepth(), 0);
  EXPECT_EQ(Transport_GetLastResumeFailed(), TRUE);
  // The transport is a local object, so it must be taken out before the test ends.
  ModelServices_SetTransport(nullptr);
  ASSERT_EQ(replaced, S_OK);

  // The event object survives the replacement and only its take's media changes, so the pointer
  // from AddEvent is still good here.
  QZMEDIA* rebuilt = event->activeTake->media;
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(SourcesOf(rebuilt), second) << "the event's sub-clip plays the new file";
  int64_t start = 0, length = 0;
  int32_t reversed = 0;
  QZMEDIA* parent = nullptr;
  // Reads the link itself, not just the path text: the rebuilt sub-clip must point at the media
  // object in the list and keep the old range.
  ASSERT_EQ(rebuilt->GetSourceMedia(&parent, &start, &length, &reversed), S_OK);
  EXPECT_EQ(parent, Media_FindInList(project, second.c_str()));
  EXPECT_EQ(start, range[0]);
  EXPECT_EQ(length, range[1]);
  ASSERT_NE(rebuilt->name, nullptr);
  EXPECT_STREQ(rebuilt->name, L"The answer");
  ASSERT_NE(rebuilt->comment, nullptr);
  EXPECT_STREQ(rebuilt->comment, L"keep this one");
  EXPECT_EQ(Media_FindInList(project, oldPath.c_str()), nullptr) << "the old sub-clip left the project";
  EXPECT_EQ(Media_FindInList(project, first.c_str()), nullptr) << "nothing reads the old file any more";
  bin = MediaPool_FindBinByName(project, Root(), L"Answers", TRUE);
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(Refs(bin), std::vector<uint32_t>{static_cast<uint32_t>(rebuilt->id)});
  EXPECT_EQ(UndoSteps(), steps + 1);
  const std::wstring rebuiltPath = rebuilt->path;
  // The count after the first replacement is the measure for each redo below.
  const int freshUses = project->mediaList.GetRefCount(Media_FindInList(project, second.c_str()));
  EXPECT_EQ(project->mediaList.GetRefCount(rebuilt), subclipUses) << "the take's use moved to the rebuilt sub-clip";

  // Undo and redo, twice: the sub-clip made over the new file gives its hold
  // on it back with the undo, so the new file leaves the project, and takes it
  // again with the redo.
  for (int round = 0; round < 2; ++round) {
    // Adds the round to every failure message. Two rounds show a count that drifts: one use too
    // many per round would read n + 1 in the first and n + 2 in the second.
    SCOPED_TRACE(round);
    ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
    QZMEDIA* back = Media_FindInList(project, oldPath.c_str());
    ASSERT_NE(back, nullptr) << "undo brings the old sub-clip back";
    QZMEDIA* oldBack = Media_FindInList(project, first.c_str());
    ASSERT_NE(oldBack, nullptr);
    EXPECT_EQ(project->mediaList.GetRefCount(oldBack), oldUses) << "the old file's uses as before the replace";
    EXPECT_EQ(project->mediaList.GetRefCount(back), subclipUses) << "the old sub-clip's uses are its take's";
    QZMEDIA* backSource = nullptr;
    // The range and the direction are not needed here, and null is passed for them.
    ASSERT_EQ(back->GetSourceMedia(&backSource, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(backSource, oldBack) << "the old sub-clip plays the old file again";
    EXPECT_EQ(Media_FindInList(project, rebuiltPath.c_str()), nullptr);
    EXPECT_EQ(Media_FindInList(project, second.c_str()), nullptr) << "the new file stays with no uses";
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
    EXPECT_EQ((*QzList_Item<QZEVENT*>(track->events, 0))->activeTake->media, back);

    ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditRedo, 1, nullptr)));
    QZMEDIA* again = Media_FindInList(project, rebuiltPath.c_str());
    ASSERT_NE(again, nullptr) << "redo brings the rebuilt sub-clip back";
    QZMEDIA* fresh = Media_FindInList(project, second.c_str());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(project->mediaList.GetRefCount(fresh), freshUses) << "the new file's uses as the replace left them";
    EXPECT_EQ(project->mediaList.GetRefCount(again), subclipUses) << "the rebuilt sub-clip's uses are its take's";
    QZMEDIA* source = nullptr;
    ASSERT_EQ(again->GetSourceMedia(&source, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(source, fresh);
    EXPECT_EQ(Media_FindInList(project, oldPath.c_str()), nullptr);
    EXPECT_EQ(Media_FindInList(project, first.c_str()), nullptr);
    // The track fetched after the undo is still the same object after the redo, while the event is
    // read from its list again.
    EXPECT_EQ((*QzList_Item<QZEVENT*>(track->events, 0))->activeTake->media, again);
  }
  // Undone once more, the event deleted: nothing uses the old sub-clip, and
  // removing the unused media takes it and then the old file away.
  ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  // Deleting the event takes away the sub-clip's one take, and with it the only use the sub-clip
  // should have.
  ASSERT_EQ(Track_DeleteEventAt(project, track, 0, 0, TRUE), S_OK);
  QZMEDIA* back = Media_FindInList(project, oldPath.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(project->mediaList.GetRefCount(back), 0) << "the undone sub-clip kept a use no take gives it";
  // Removal depends on the use count, so a sub-clip with a use left over would be kept and the
  // next check would fail.
  ASSERT_EQ(MediaPool_RemoveUnusedMediaUndoable(project), S_OK);
  EXPECT_EQ(Media_FindInList(project, oldPath.c_str()), nullptr) << "the unused sub-clip stays";
}

TEST_F(PoolReplaceTest, OpenInTrimmerShowsTheChosenMedia) {
  const std::wstring voice = Wav(L"to trim.wav");
  QZMEDIA* media = Import(voice);
  ASSERT_NE(media, nullptr);
  // The current project and the trimmer service are global, so both are set for this test and
  // cleared again at its end.
  App_CurrentProject = project;
  ModelServices_SetTrimmer(Trimmer_ModelService());
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavroPoolTrimmerHost";
  RegisterClassW(&wc);
  // The pool fills the screen from the top to 500, so a host starting at 520 does not cover the
  // grid that the test clicks.
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"Trimmer", WS_OVERLAPPEDWINDOW, 0, 520, 700, 300, nullptr, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_NE(host, nullptr);
  TrimmerPane* pane = Trimmer_CreatePane(host);
  ASSERT_NE(pane, nullptr);
  ChooseFromMenu(media, L'm');
  EXPECT_TRUE(Trimmer_IsCurrentMedia(media)) << "the trimmer shows the media the menu was opened on";

  // A sub-clip of the file: open in trimmer shows the sub-clip, open parent the file it was cut from.
  QZMEDIA* part = nullptr;
  // The cut starts at 0 and takes half of the audio stream: Wav writes 44100 samples at 44100 Hz
  // by default, so it covers the first half second of one second.
  ASSERT_EQ(Trimmer_CreateSubclip(project, media, 0, media->FindStream(kMediaStreamAudio)->length / 2, FALSE, nullptr,
                                  &part),
            S_OK);
  ASSERT_NE(part, nullptr);
  // The sub-clip was made outside the pool and has no row until the pool refreshes; ChooseFromMenu
  // would not find it.
  Refresh();
  ChooseFromMenu(part, L'm');
  EXPECT_TRUE(Trimmer_IsCurrentMedia(part));
  // Starts with the sub-clip in the trimmer, so the parent can only appear there if this command
  // worked.
  ChooseFromMenu(part, L'a');
  EXPECT_TRUE(Trimmer_IsCurrentMedia(media)) << "the parent media the sub-clip was cut from";
  // Taken down from the inside out: the pane before the window that hosts it, then the service and
  // the project that the pane worked with.
  Trimmer_DestroyPane();
  DestroyWindow(host);
  ModelServices_SetTrimmer(nullptr);
  App_CurrentProject = nullptr;
}


TEST_F(PoolReplaceTest, SelectTimelineEventsSelectsTheEventsOfTheChosenMedia) {
  QZMEDIA* voice = Import(Wav(L"voice.wav"));
  QZMEDIA* music = Import(Wav(L"music.wav"));
  ASSERT_NE(voice, nullptr);
  ASSERT_NE(music, nullptr);
  QZEVENT* first = AddEvent(QZTRACK_AUDIO, voice);
  // The event of the other media is added between the two wanted ones, so selecting everything
  // from the first to the last would be noticed.
  QZEVENT* other = AddEvent(QZTRACK_AUDIO, music);
  QZEVENT* second = AddEvent(QZTRACK_AUDIO, voice);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavroPoolTimelineHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"Timeline", WS_OVERLAPPEDWINDOW, 0, 520, 700, 300, nullptr,
                              nullptr, wc.hInstance, nullptr);
  ASSERT_NE(host, nullptr);
  MainTimeline* timeline = MainTimeline_Create(host, project);
  ASSERT_NE(timeline, nullptr);
  // The pool reaches the timeline through this pointer. The test sets it by hand because the pool
  // was created without a timeline.
  pool->clipboardView = timeline->ctx;
  auto selected = [](const QZEVENT* e) { return (e->flags & QZEVENT_F_SELECTED) != 0; };

  TrackView_AddToSelection(timeline->ctx, other);  // selected before: the command replaces the selection
  ChooseFromMenu(voice, L's');
  EXPECT_TRUE(selected(first));
  EXPECT_TRUE(selected(second));
  EXPECT_FALSE(selected(other));

  // With no timeline the item is greyed.
  pool->clipboardView = nullptr;
  // The menu is built but not shown, so its state can be read directly, and the test has to
  // destroy it itself.
  HMENU menu = MediaPool_BuildMediaMenu(pool);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(GetMenuState(menu, CMD_MEDIAPOOL_SELECT_TIMELINE_EVENTS, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  // The command is also called directly, past the greyed item, and reports that it did nothing.
  EXPECT_EQ(MediaPool_SelectTimelineEvents(pool, false), S_FALSE);
  // The pool's pointer was cleared above, so nothing in the pool refers to the timeline when it
  // goes. The host window follows once its content is gone.
  MainTimeline_Destroy(timeline);
  DestroyWindow(host);
}

}  // namespace
