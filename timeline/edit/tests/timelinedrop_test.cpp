// Media files dragged onto the main timeline through its OLE drop target, in
// process: a data object carrying the files (CF_HDROP) enters, moves over and
// drops on the strip window at screen points. A drop is one undo step that
// restores the project exactly; a file that cannot be read or is not media
// refuses the drop with the reason in the error box and changes nothing.
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "media/tests/fileiomanager.h"
#include "framework/appstate.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/tests/wavfile.h"
#include "model/tests/fakequestions.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/edit/ripple.h"
#include "model/mixer/audioproperties.h"
#include "timeline/edit/busrows/tests/busmenupicker.h"
#include "timeline/edit/dropfeedback.h"
#include "timeline/edit/dropmenu.h"
#include "timeline/edit/openers/sourceproject.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/edit/timelinedrop.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

using namespace edit_test;

constexpr uint32_t kRate = 8000;

void WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(test_wav::WriteBytes(path, bytes));
}

// A 16-bit mono WAV of `samples` samples.
void WriteWav(const std::wstring& path, uint32_t samples) {
  WriteFileBytes(path, test_wav::PcmBytes(kRate, 1, samples, 37));
}

// A data object that offers the files as CF_HDROP.
class FileDataObject : public IDataObject {
 public:
  explicit FileDataObject(const std::vector<std::wstring>& paths) : paths_(paths) {}
  virtual ~FileDataObject() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    size_t chars = 1;
    for (const std::wstring& p : paths_) chars += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    if (!memory) return E_OUTOFMEMORY;
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& p : paths_) {
      std::memcpy(text, p.c_str(), p.size() * sizeof(wchar_t));
      text += p.size() + 1;
    }
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::vector<std::wstring> paths_;
  ULONG refs_ = 1;
};

std::wstring g_boxText;
struct CaptureBoxFake final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    g_boxText = text ? text : L"";
    return IDOK;
  }
} g_captureBox;

class TimelineDropTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
    wav = folder_ + L"\\tone.wav";
    WriteWav(wav, kRate);  // one second
    QzErrorHandler_InstallBox(&g_captureBox);
    g_boxText.clear();
  }
  void TearDown() override {
    QzErrorHandler_InstallBox(nullptr);
    MainTimelineTest::TearDown();
  }

  // Enters 10 pixels left of (x, y) of the strip with the buttons `held`,
  // looks at (x, y) once with each key state of `looks` and drops there; the
  // effects of the last drag-over and of the drop.
  std::pair<DWORD, DWORD> Drive(const std::vector<std::wstring>& paths, int x, int y, DWORD held,
                                const std::vector<DWORD>& looks) {
    IDropTarget* target = TimelineDrop_GetTarget(timeline);
    EXPECT_NE(target, nullptr);
    auto* data = new FileDataObject(paths);
    POINT p = {x, y};
    ClientToScreen(window, &p);
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, held, POINTL{p.x - 10, p.y}, &effect);
    DWORD over = DROPEFFECT_COPY;
    for (DWORD keys : looks) target->DragOver(keys, POINTL{p.x, p.y}, &over);
    DWORD dropped = DROPEFFECT_COPY;
    target->Drop(data, 0, POINTL{p.x, p.y}, &dropped);
    data->Release();
    target->Release();
    Pump();
    return {over, dropped};
  }

  // A left-button drag that moves by 10 pixels and drops.
  std::pair<DWORD, DWORD> DragAndDrop(const std::vector<std::wstring>& paths, int x, int y) {
    return Drive(paths, x, y, MK_LBUTTON, {MK_LBUTTON});
  }

  // The same with the right button held while dragging: the drop asks how
  // through its menu, answered with `command` by a picker.
  std::pair<DWORD, DWORD> RightDragAndDrop(const std::vector<std::wstring>& paths, int x, int y,
                                           busrows_test::MenuPicker* picker) {
    const std::pair<DWORD, DWORD> effects = Drive(paths, x, y, MK_RBUTTON, {MK_RBUTTON});
    EXPECT_TRUE(picker->Shown());
    return effects;
  }

  // A drag that comes in with `enterKeys` held and taps the layout key
  // `taps` times (held over two looks each, as a hand holds it); the drop's effect.
  DWORD DragTappingAndDrop(const std::vector<std::wstring>& paths, int x, int y, int taps, DWORD enterKeys) {
    std::vector<DWORD> looks = {MK_LBUTTON | enterKeys};
    for (int i = 0; i < taps; ++i)
      looks.insert(looks.end(), {MK_LBUTTON | kDropCycleLayoutKey, MK_LBUTTON | kDropCycleLayoutKey, MK_LBUTTON});
    return Drive(paths, x, y, MK_LBUTTON | enterKeys, looks).second;
  }

  std::wstring wav;

 private:
  test_media::FileIOManagerScope files_;
};

TEST_F(TimelineDropTest, AWavFileDropsAsOneEventInOneUndoStep) {
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int x = X(5 * kSecond);
  const auto [over, dropped] = DragAndDrop({wav}, x, RowY(0));
  EXPECT_EQ(over, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(dropped, static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_EQ(EventCount(0), 1);
  QZEVENT* event = EventOf(0, 0);
  EXPECT_EQ(event->start, TrackView_XToTime(ctx, x));
  EXPECT_EQ(event->length, kSecond);
  QZTAKE* take = Event_GetTake(event, Event_GetActiveTakeIndex(event));
  ASSERT_NE(take, nullptr);
  ASSERT_NE(take->media, nullptr);
  EXPECT_EQ(lstrcmpiW(take->media->path, wav.c_str()), 0);
  EXPECT_TRUE(event->flags & kEventSelected);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_TRUE(g_boxText.empty());
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// A drop selects its events alone, whatever the list of selected events
// still names: right after an undo (before the refresh brings the list up to
// the project) it names the events the undo took out, and misses the events
// the undo gave back selected. The events' own flags are the selection.
TEST_F(TimelineDropTest, ADropSelectsItsEventsAloneWhileTheListStillLagsAnUndo) {
  const std::wstring second = folder_ + L"\\second.wav";
  WriteWav(second, kRate / 2);
  QZEVENT* restored = AddEvent(0, 0, kSecond);
  DragAndDrop({wav}, X(5 * kSecond), RowY(0));
  ASSERT_EQ(EventCount(0), 2);
  Undo();
  ASSERT_EQ(EventCount(0), 1);
  ASSERT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
  ASSERT_NE(*QzList_Item<QZEVENT*>(ctx->selectedEvents, 0), restored) << "the list names the event the undo took out";
  restored->flags |= kEventSelected;  // as an undo gives back a selected event
  const auto [over, dropped] = DragAndDrop({second}, X(8 * kSecond), RowY(0));
  EXPECT_EQ(dropped, static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_EQ(EventCount(0), 2);
  EXPECT_FALSE(restored->flags & kEventSelected) << "the drop deselects what was selected";
  QZEVENT* added = EventOf(0, 1);
  EXPECT_TRUE(added->flags & kEventSelected);
  ASSERT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(ctx->selectedEvents, 0), added);
}

TEST_F(TimelineDropTest, AudioDroppedOnAVideoRowGoesToANewAudioTrack) {
  const std::string before = Stored();
  DragAndDrop({wav}, X(2 * kSecond), RowY(1));
  ASSERT_EQ(project->tracks->count, 3);
  EXPECT_EQ(Track(2)->type, QZTRACK_AUDIO);
  EXPECT_EQ(EventCount(2), 1);
  EXPECT_EQ(EventCount(1), 0);
  Undo();
  EXPECT_EQ(project->tracks->count, 2);
  EXPECT_TRUE(Stored() == before);
}

// Across time a sound dropped on a video row goes onto the audio track just
// below it, or onto a new audio track that goes in there, between the rows.
// Each case adds a track below the ones before (the fixture's audio and
// video rows first).
TEST_F(TimelineDropTest, AcrossTimeASoundOnAVideoRowGoesOntoTheAudioTrackBelowOrANewOneThere) {
  struct Case {
    const char* name;
    int appended;            // the track added at the bottom
    int dropRow;             // the video row the sound is dropped on
    std::vector<int> types;  // the tracks after the drop
    int eventRow;            // where the sound lands
  } cases[] = {
      {"a video track below: a new audio track between", QZTRACK_VIDEO, 1,
       {QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_VIDEO}, 2},
      {"an audio track below", QZTRACK_AUDIO, 2, {QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_VIDEO, QZTRACK_AUDIO}, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QZTRACK* added = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&added, project, k.appended, -1, nullptr, FALSE)));
    Pump();
    const std::string before = Stored();
    DragAndDrop({wav}, X(2 * kSecond), RowY(k.dropRow));
    ASSERT_EQ(project->tracks->count, static_cast<int>(k.types.size()));
    for (size_t t = 0; t < k.types.size(); ++t) EXPECT_EQ(Track(static_cast<int>(t))->type, k.types[t]) << t;
    EXPECT_EQ(EventCount(k.eventRow), 1);
    Undo();
    EXPECT_TRUE(Stored() == before) << "one undo step takes the drop back";
  }
}

// A drop into a track records its ripple: with "Auto-execute Post Edit
// Ripple" on, what follows moves on by the dropped span, in the drop's one
// undo step; with it off, nothing moves.
TEST_F(TimelineDropTest, WithPostEditRippleOnWhatFollowsADropMovesOnByItsLength) {
  struct Case {
    const char* name;
    int ripple;
    int64_t laterStart;  // the event that began at 3 s, after the drop
  } cases[] = {{"post-edit ripple off", 0, 3 * kSecond}, {"post-edit ripple on", 1, 4 * kSecond}};
  const auto kept = g_appPrefs;
  ASSERT_NE(AddEvent(0, 3 * kSecond, kSecond), nullptr);
  // The latest start on the first track (an undo gives the events back as new records).
  const auto latestStart = [&] {
    int64_t latest = -1;
    for (int i = 0; i < EventCount(0); ++i) latest = std::max(latest, static_cast<QZEVENT**>(Track(0)->events->items)[i]->start);
    return latest;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.autoPostEditRipple = k.ripple;
    g_appPrefs.autoPostEditRippleCommand = QZCMD_RIPPLE_AFFECTED;
    const std::string before = Stored();
    DragAndDrop({wav}, X(2 * kSecond), RowY(0));
    ASSERT_EQ(EventCount(0), 2);
    EXPECT_EQ(latestStart(), k.laterStart);
    Undo();
    EXPECT_TRUE(Stored() == before) << "one undo step takes the drop and its ripple back";
    EXPECT_EQ(latestStart(), 3 * kSecond);
  }
  g_appPrefs = kept;
}

TEST_F(TimelineDropTest, UnreadableOrUnsupportedFilesAreRefusedWithTheReason) {
  const std::wstring missing = folder_ + L"\\gone.wav";
  const std::wstring text = folder_ + L"\\notes.txt";
  WriteFileBytes(text, std::vector<uint8_t>(200, 'x'));
  struct Case {
    const char* name;
    std::vector<std::wstring> files;
    std::wstring reported;
  };
  const Case cases[] = {
      {"missing file", {missing}, missing},
      {"not media", {text}, text},
      {"good file with a bad one", {wav, text}, text},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string before = Stored();
    const int steps = UndoSteps();
    const int media = project->mediaList.GetCount();
    g_boxText.clear();
    const auto [over, dropped] = DragAndDrop(k.files, X(3 * kSecond), RowY(0));
    EXPECT_EQ(over, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(dropped, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(Stored() == before);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(project->mediaList.GetCount(), media);
    // The box names the file and the reason.
    EXPECT_NE(g_boxText.find(k.reported), std::wstring::npos) << std::string(g_boxText.begin(), g_boxText.end());
  }
  DeleteFileW(text.c_str());
}

// A drag that leaves, or a drop refused for another file, leaves the list
// uses of a file the project already holds as they were.
TEST_F(TimelineDropTest, ADragThatDoesNotDropLeavesTheUsesOfListedMedia) {
  DragAndDrop({wav}, X(1 * kSecond), RowY(0));
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindByPath(wav.c_str(), &media), S_OK);
  const int uses = project->mediaList.GetRefCount(media);
  const std::wstring text = folder_ + L"\\notes.txt";
  WriteFileBytes(text, std::vector<uint8_t>(200, 'x'));
  IDropTarget* target = TimelineDrop_GetTarget(timeline);
  ASSERT_NE(target, nullptr);
  POINT p = {X(4 * kSecond), RowY(0)};
  ClientToScreen(window, &p);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto* data = new FileDataObject({wav});
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, MK_LBUTTON, POINTL{p.x, p.y}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    target->DragLeave();
    data->Release();
    EXPECT_EQ(project->mediaList.GetRefCount(media), uses);
  }
  DragAndDrop({wav, text}, X(4 * kSecond), RowY(0));
  EXPECT_EQ(project->mediaList.GetRefCount(media), uses);
  target->Release();
  DeleteFileW(text.c_str());
}

// A 5.1 file naming its speakers dropped on a stereo project: one event per
// stereo pair or channel, the first on the audio track under the pointer,
// the others on new tracks below, each empty track panned to its speaker,
// all in one group and one undo step.
TEST_F(TimelineDropTest, AMultichannelFileDropsAsOnePannedEventPerChannelGroup) {
  const std::wstring six = folder_ + L"\\six.wav";
  ASSERT_TRUE(test_wav::WriteBytes(six, test_wav::ExtensibleBytes(kRate, 6, 0x3F, kRate / 2, 5)));
  const std::string before = Stored();
  const int steps = UndoSteps();
  DragAndDrop({six}, X(2 * kSecond), RowY(0));
  struct Want {
    int track, first, count;
    float x, y;
    int32_t mode;
  } wants[] = {{0, 0, 2, 0.0f, 1.0f, 0x3}, {2, 2, 1, 0.0f, 1.0f, 0x4}, {3, 3, 1, 0.0f, 0.0f, 0x8},
               {4, 4, 2, 0.0f, -1.0f, 0x30}};
  ASSERT_EQ(project->tracks->count, 5);
  for (const Want& w : wants) {
    SCOPED_TRACE(w.track);
    ASSERT_EQ(EventCount(w.track), 1);
    const QZTAKE* take = EventOf(w.track, 0)->activeTake;
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->firstChannel, w.first);
    EXPECT_EQ(take->channelCount, w.count);
    EXPECT_EQ(Track(w.track)->audio.params[0], w.x);
    EXPECT_EQ(Track(w.track)->audio.params[1], w.y);
    EXPECT_EQ(Track(w.track)->audio.panMode, w.mode);
  }
  EXPECT_EQ(EventCount(1), 0);
  ASSERT_NE(project->eventGroups, nullptr);
  EXPECT_EQ(project->eventGroups->count, 1);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// The first multichannel file dropped on a stereo project asks, once,
// whether to switch the project to 5.1: No keeps it stereo and a later drop
// asks nothing; in another project Yes switches its master bus to 5.1 in the
// drop's undo step, and undoing the drop makes it stereo again. A stereo file asks nothing.
TEST_F(TimelineDropTest, AMultichannelDropOffersTheSwitchTo51OncePerProject) {
  FakeQuestions questions;  // the shell asks in the program
  const std::wstring six = folder_ + L"\\six.wav";
  ASSERT_TRUE(test_wav::WriteBytes(six, test_wav::ExtensibleBytes(kRate, 6, 0x3F, kRate / 2, 5)));
  DragAndDrop({wav}, X(0), RowY(0));
  EXPECT_EQ(0u, questions.asked.size()) << "a mono file";
  DragAndDrop({six}, X(2 * kSecond), RowY(0));
  ASSERT_EQ(1u, questions.asked.size());
  EXPECT_EQ(UINT(MB_YESNO), questions.styles[0] & MB_TYPEMASK);
  EXPECT_NE(questions.asked[0].find(L"5.1"), std::wstring::npos) << "the question names the switch";
  EXPECT_EQ(kMasterModeStereo, project->audioProps->masterBusMode);
  DragAndDrop({six}, X(5 * kSecond), RowY(0));
  EXPECT_EQ(1u, questions.asked.size()) << "asked once per project";

  Project_SetSurroundPromptAnswered(project, FALSE);  // as a project never asked
  questions.answer = IDYES;
  const int steps = UndoSteps();
  DragAndDrop({six}, X(8 * kSecond), RowY(0));
  EXPECT_EQ(2u, questions.asked.size());
  EXPECT_EQ(kMasterModeSurround, project->audioProps->masterBusMode);
  EXPECT_EQ(6u, uint32_t(project->audioProps->outputChannelCount));
  EXPECT_EQ(steps + 1, UndoSteps()) << "the switch is part of the drop's step";
  Undo();
  EXPECT_EQ(kMasterModeStereo, project->audioProps->masterBusMode);
}

// Files dropped on the track list go onto the rows of the headers under the
// pointer: a header of the file's kind takes the event, another kind's header
// sends it to a new track, the empty list below the headers makes a new
// track. The time is the one under the pointer (a list left of the view
// start gives the timeline's start), except within the border next to the
// event area, which stands for the view start.
TEST_F(TimelineDropTest, FilesDroppedOnTheTrackListGoOntoTheRowsUnderThePointer) {
  const RECT list = ctx->panes[kPaneTrackList]->rect;
  const RECT area = ctx->panes[kPaneEventArea]->rect;
  ASSERT_LT(list.left, list.right);
  const int64_t viewStart = 2 * kSecond;
  TrackView_SetVisibleRange(ctx, viewStart, 10 * kSecond, kRangeKeepFollowing);
  Pump();
  TrackRowLayout last{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &last));
  const int belowRows = std::min<int>(last.row.bottom + 12, area.bottom - 4);
  ASSERT_LT(last.row.bottom, belowRows);
  ASSERT_LT(TrackView_XToTime(ctx, list.left + 24), 0);
  struct Case {
    const char* name;
    int x, y;
    int track;       // the track that receives the event
    int trackCount;  // tracks after the drop
    int64_t start;
  } cases[] = {
      {"audio header", list.left + 24, RowY(0), 0, 2, 0},
      {"video header", list.left + 24, RowY(1), 2, 3, 0},
      {"below the headers", list.left + 24, belowRows, 2, 3, 0},
      {"border next to the event area", area.left - 2, RowY(0), 0, 2, viewStart},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(TrackView_HitPane(TrackView_HitTest(ctx, k.x, k.y)), kPaneTrackList);
    const std::string before = Stored();
    const int steps = UndoSteps();
    const auto [over, dropped] = DragAndDrop({wav}, k.x, k.y);
    EXPECT_EQ(over, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(dropped, static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(project->tracks->count, k.trackCount);
    EXPECT_EQ(Track(k.track)->type, QZTRACK_AUDIO);
    ASSERT_EQ(EventCount(k.track), 1);
    EXPECT_EQ(EventOf(k.track, 0)->start, k.start);
    EXPECT_EQ(EventCount(1), 0);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(project->tracks->count, 2);
    EXPECT_TRUE(Stored() == before);
  }
}

// Files dropped on the time ruler go onto new tracks inserted at the top,
// whatever the layout mode: across time the second file follows the first
// on the same track, frame aligned; across tracks each file gets a track of
// its own; as takes the files become takes of one event. The tracks that were
// there move down untouched, and one undo step gives the project back.
TEST_F(TimelineDropTest, FilesDroppedOnTheRulerGoOntoNewTracksAtTheTop) {
  const RECT ruler = ctx->panes[kPaneRuler]->rect;
  ASSERT_LT(ruler.top, ruler.bottom);
  const std::wstring second = folder_ + L"\\second.wav";
  WriteWav(second, kRate / 2);
  const int x = X(3 * kSecond);
  const int y = (ruler.top + ruler.bottom) / 2;
  ASSERT_EQ(TrackView_HitPane(TrackView_HitTest(ctx, x, y)), kPaneRuler);
  const int64_t at = TrackView_XToTime(ctx, x);
  struct Case {
    const char* name;
    int32_t mode;
    int newTracks;
    int firstTrackEvents;
    int64_t secondStart;  // the second file's event's start
    int takes;            // takes of the first new track's first event
  } cases[] = {
      {"across time", kDropAcrossTime, 1, 2, TrackView_QuantizeToFrameCeil(ctx, at + kSecond), 1},
      {"across tracks", kDropAcrossTracks, 2, 1, at, 1},
      {"as takes", kDropAsTakes, 1, 1, at, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    timeline->dropLayoutMode = k.mode;
    const std::string before = Stored();
    const int steps = UndoSteps();
    QZTRACK* oldFirst = Track(0);
    const auto [over, dropped] = DragAndDrop({wav, second}, x, y);
    EXPECT_EQ(over, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(dropped, static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(project->tracks->count, 2 + k.newTracks);
    EXPECT_EQ(Track(k.newTracks), oldFirst) << "the tracks that were there move down";
    EXPECT_EQ(EventCount(k.newTracks), 0);
    EXPECT_EQ(Track(0)->type, QZTRACK_AUDIO);
    ASSERT_EQ(EventCount(0), k.firstTrackEvents);
    EXPECT_EQ(EventOf(0, 0)->start, at);
    EXPECT_EQ(Event_GetTakeCount(EventOf(0, 0)), k.takes);
    const QZEVENT* next = k.newTracks == 2 ? EventOf(1, 0) : k.firstTrackEvents == 2 ? EventOf(0, 1) : nullptr;
    if (next) {
      EXPECT_EQ(next->start, k.secondStart);
    }
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(project->tracks->count, 2);
    EXPECT_TRUE(Stored() == before);
  }
}

// A drop with the right button asks how through its menu: across time,
// across tracks, or one kind of stream alone; Cancel drops nothing and
// leaves the project as it was (the files do not stay in its media either).
// The kinds the files do not carry are grayed.
TEST_F(TimelineDropTest, ARightButtonDropAsksHowThroughItsMenu) {
  const std::wstring second = folder_ + L"\\second.wav";
  WriteWav(second, kRate / 2);
  const int x = X(2 * kSecond);
  struct Case {
    const char* name;
    UINT command;
    DWORD effect;
    int trackCount;
    int firstTrackEvents;
    int secondOnTrack;  // the second file's track, -1 none
  } cases[] = {
      {"cancel", kDropMenuCancel, DROPEFFECT_NONE, 2, 0, -1},
      {"across time", kDropMenuAcrossTime, DROPEFFECT_COPY, 2, 2, 0},
      {"audio across tracks", kDropMenuAudioAcrossTracks, DROPEFFECT_COPY, 3, 1, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string before = Stored();
    const int media = project->mediaList.GetCount();
    std::pair<DWORD, DWORD> effects;
    {
      busrows_test::MenuPicker picker(k.command);
      effects = RightDragAndDrop({wav, second}, x, RowY(0), &picker);
      ASSERT_TRUE(picker.Found());
      for (const std::string& clash : picker.Clashes()) ADD_FAILURE() << "drop " << clash;
      const busrows_test::ShownItem* video = picker.FindText(L"&Video Only");
      ASSERT_NE(video, nullptr);
      EXPECT_TRUE(video->grayed) << "the files carry no video";
      const busrows_test::ShownItem* audio = picker.FindText(L"A&udio Only");
      ASSERT_NE(audio, nullptr);
      EXPECT_FALSE(audio->grayed);
    }
    EXPECT_EQ(effects.second, k.effect);
    ASSERT_EQ(project->tracks->count, k.trackCount);
    ASSERT_EQ(EventCount(0), k.firstTrackEvents);
    if (k.secondOnTrack < 0) {
      EXPECT_TRUE(Stored() == before);
      EXPECT_EQ(project->mediaList.GetCount(), media) << "a cancelled drop leaves no media behind";
      continue;
    }
    // The time under the pointer as the view stands after the menu (the
    // picker's keys may reach the strip's zoom on their way to the menu).
    const int64_t at = TrackView_XToTime(ctx, x);
    EXPECT_EQ(EventOf(0, 0)->start, at);
    const QZEVENT* next = EventOf(k.secondOnTrack, k.secondOnTrack == 0 ? 1 : 0);
    EXPECT_EQ(next->start, k.secondOnTrack == 0 ? at + kSecond : at);
    Undo();
    EXPECT_TRUE(Stored() == before);
  }
  EXPECT_EQ(timeline->dropLayoutMode, g_appPrefs.editing.defaultDropLayout) << "the menu's choice held for that drop";
}

// Each tap of the layout key while dragging takes the next layout: across
// time, across tracks, as takes, and round again; the key held as the drag
// comes in is no tap. The drop ends the choice: the next drag starts from
// the stored mode.
TEST_F(TimelineDropTest, TappingTheLayoutKeyWhileDraggingCyclesTheLayout) {
  const std::wstring second = folder_ + L"\\second.wav";
  WriteWav(second, kRate / 2);
  g_appPrefs.editing.defaultDropLayout = kDropAcrossTime;
  timeline->dropLayoutMode = kDropAcrossTime;
  const struct {
    const char* name;
    int taps;
    DWORD enterKeys;
    int trackCount;
    int firstTrackEvents;
    int secondOnTrack;  // -1: as takes of the event under the pointer
  } cases[] = {
      {"no tap: across time", 0, 0, 2, 2, 0},
      {"held from the entry: no tap", 0, kDropCycleLayoutKey, 2, 2, 0},
      {"one tap: across tracks", 1, 0, 3, 1, 2},
      {"three taps: across time again", 3, 0, 2, 2, 0},
      {"two taps: as takes", 2, 0, 2, 1, -1},  // last: its event stays
  };
  const int x = X(2 * kSecond);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    QZEVENT* under = k.secondOnTrack < 0 ? AddEvent(0, kSecond, 2 * kSecond) : nullptr;
    const std::string before = Stored();
    EXPECT_EQ(DragTappingAndDrop({wav, second}, x, RowY(0), k.taps, k.enterKeys), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(timeline->dropLayoutMode, kDropAcrossTime) << "the drop ends the choice";
    ASSERT_EQ(project->tracks->count, k.trackCount);
    ASSERT_EQ(EventCount(0), k.firstTrackEvents);
    if (under) {
      EXPECT_EQ(EventOf(0, 0), under);
      EXPECT_EQ(Event_GetTakeCount(under), 2);
    } else {
      const int64_t at = TrackView_XToTime(ctx, x);
      EXPECT_EQ(EventOf(0, 0)->start, at);
      const QZEVENT* next = EventOf(k.secondOnTrack, k.secondOnTrack == 0 ? 1 : 0);
      EXPECT_EQ(next->start, k.secondOnTrack == 0 ? at + kSecond : at);
    }
    Undo();
    EXPECT_TRUE(Stored() == before);
  }
}

// As takes over an event, the dropped files become takes of that event
// (it keeps its place and length); one undo step takes them away again.
TEST_F(TimelineDropTest, FilesDroppedAsTakesOnAnEventJoinIt) {
  const std::wstring second = folder_ + L"\\second.wav";
  WriteWav(second, kRate / 2);
  QZEVENT* event = AddEvent(0, kSecond, 2 * kSecond);
  const std::string before = Stored();
  timeline->dropLayoutMode = kDropAsTakes;
  const auto [over, dropped] = DragAndDrop({wav, second}, X(2 * kSecond), RowY(0));
  EXPECT_EQ(dropped, static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_EQ(EventCount(0), 1);
  EXPECT_EQ(EventOf(0, 0), event);
  EXPECT_EQ(event->start, kSecond);
  EXPECT_EQ(event->length, 2 * kSecond);
  EXPECT_EQ(Event_GetTakeCount(event), 2);
  EXPECT_EQ(project->tracks->count, 2);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

// The drop kind of every part of the track list; other panes' codes are not its.
TEST(TrackListDropKind, EachPartOfTheListHasItsKind) {
  const struct {
    uint32_t hit;
    int kind;
  } cases[] = {{0x10001, 7}, {0x10011, 6}, {0x10012, 5}, {0x10040, 8}, {0x100C5, 8},
               {0x10000, 8}, {0x10002, 8}, {0x00040, 8}, {0x00001, 0}, {0x60001, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.hit);
    EXPECT_EQ(TrackView_DropTrackListKind(k.hit), k.kind);
  }
  // Through the drop's own choice by pane.
  EXPECT_EQ(TrackView_DropKindFromHit(0x10012), 5);
  EXPECT_EQ(TrackView_DropKindFromHit(0x00001), 1);
  // The ruler and the marker bars lie above the tracks; the bars beside the area refuse.
  for (uint32_t pane : {4u, 6u, 10u, 11u, 12u}) EXPECT_EQ(TrackView_DropKindFromHit(pane << 16 | 1), 10) << pane;
  for (uint32_t pane : {2u, 3u, 8u, 15u}) EXPECT_EQ(TrackView_DropKindFromHit(pane << 16 | 1), 0) << pane;
}

// While the recorder adds its takes every drop is refused, over the event
// area and over the track list, and the project stays as it was.
TEST_F(TimelineDropTest, DropsAreRefusedWhileRecordedTakesAreAdded) {
  const RECT list = ctx->panes[kPaneTrackList]->rect;
  const POINT places[] = {{X(2 * kSecond), RowY(0)}, {list.left + 24, RowY(0)}};
  App_SetAddingRecordedTakes(TRUE);
  for (const POINT& p : places) {
    SCOPED_TRACE(p.x);
    const std::string before = Stored();
    const int steps = UndoSteps();
    const auto [over, dropped] = DragAndDrop({wav}, p.x, p.y);
    EXPECT_EQ(over, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(dropped, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(Stored() == before);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_TRUE(g_boxText.empty());
  }
  App_SetAddingRecordedTakes(FALSE);
  DragAndDrop({wav}, X(2 * kSecond), RowY(0));
  EXPECT_EQ(EventCount(0), 1) << "the drop works again once the takes are in";
}

// The frame's side of a dropped project, as the test sees it: the file
// named `project` counts as a project file, and what it was asked to open.
struct DroppedProjectOpener final : ITrackViewProjectOpener {
  HRESULT OpenProject(const wchar_t* path) override {
    opened.push_back(path);
    return S_OK;
  }
  BOOL IsProjectFile(const wchar_t* path) override { return project == path; }
  std::wstring project;
  std::vector<std::wstring> opened;
};

// A right-button drop with a project file among the files: the menu's Open
// Project opens it (and nothing lands, no media stay); Add as Takes is
// grayed, as the layouts skip the takes; while the menu shows, no outline
// shows where the files would land (the row above the pointer keeps its
// pixels). Without a project file Open Project is grayed and the outline
// stays while the menu asks.
TEST_F(TimelineDropTest, ARightButtonDropOffersToOpenADroppedProject) {
  const std::wstring song = folder_ + L"\\song.wav";  // stands for a project file that opens as media
  WriteWav(song, kRate / 2);
  DroppedProjectOpener opener;
  opener.project = song;
  TrackView_InstallProjectOpener(&opener);
  const int x = X(2 * kSecond);
  const struct {
    const char* name;
    std::vector<std::wstring> files;
    UINT command;
    bool openOffered;
    size_t opened;
    int firstTrackEvents;
  } cases[] = {
      {"open the project", {wav, song}, kDropMenuOpenProject, true, 1, 0},
      {"add the files", {wav, song}, kDropMenuAcrossTime, true, 0, 2},
      {"no project among the files", {wav}, kDropMenuAcrossTime, false, 0, 1},
  };
  // The row above the pointer, where the top edge of the first file's
  // outline lies (the menu opens below the pointer), right of the edit
  // cursor's line at the pointer.
  constexpr uint32_t kRgbBits = 0xFFFFFF;
  constexpr int kPastCursorLine = 4;
  TrackRowLayout row{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &row));
  const int bandTop = row.row.top, bandBottom = RowY(0) - 2;
  const int columnsFrom = x + kPastCursorLine, columnsTo = X(2 * kSecond + kSecond / 4);
  ASSERT_LT(columnsFrom, columnsTo);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string before = Stored();
    const int media = project->mediaList.GetCount();
    opener.opened.clear();
    InvalidateRect(window, nullptr, FALSE);
    Pump();
    const std::wstring shot = L"_right_drop_" + std::to_wstring(&k - cases);
    const std::vector<uint32_t> unmarked = Capture(window, (shot + L"_before").c_str());
    std::atomic<int> changedWhileAsked{-1};
    {
      busrows_test::MenuPicker picker(k.command, [&] {
        const std::vector<uint32_t> asked = Capture(window, (shot + L"_menu").c_str());
        int changed = 0;
        for (int y = bandTop; y < bandBottom; ++y)
          for (int c = columnsFrom; c < columnsTo; ++c)
            changed += ((asked[size_t(y) * kStripWidth + c] ^ unmarked[size_t(y) * kStripWidth + c]) & kRgbBits) != 0;
        changedWhileAsked = changed;
      });
      RightDragAndDrop(k.files, x, RowY(0), &picker);
      ASSERT_TRUE(picker.Found());
      if (k.openOffered) EXPECT_EQ(changedWhileAsked.load(), 0) << "an outline shows while the menu asks";
      else EXPECT_GT(changedWhileAsked.load(), 0) << "the outline went while the menu asks";
      for (const std::string& clash : picker.Clashes()) ADD_FAILURE() << "drop " << clash;
      const busrows_test::ShownItem* open = picker.Find(kDropMenuOpenProject);
      ASSERT_NE(open, nullptr);
      EXPECT_EQ(open->grayed, !k.openOffered);
      const busrows_test::ShownItem* takes = picker.Find(kDropMenuAsTakes);
      ASSERT_NE(takes, nullptr);
      EXPECT_EQ(takes->grayed, k.openOffered) << "a project file is no take";
    }
    ASSERT_EQ(opener.opened.size(), k.opened);
    if (k.opened) EXPECT_EQ(opener.opened[0], song);
    EXPECT_EQ(EventCount(0), k.firstTrackEvents);
    if (k.firstTrackEvents == 0) {
      EXPECT_TRUE(Stored() == before);
      EXPECT_EQ(project->mediaList.GetCount(), media) << "the files do not stay in the media";
    } else {
      Undo();
      EXPECT_TRUE(Stored() == before);
    }
  }

  // The layout key skips the takes while a project file is dragged.
  g_appPrefs.editing.defaultDropLayout = kDropAcrossTime;
  timeline->dropLayoutMode = kDropAcrossTracks;
  DropPlan* plan = nullptr;
  const wchar_t* files[] = {wav.c_str(), song.c_str()};
  ASSERT_EQ(DropPlan_Create(timeline, files, 2, &plan), S_OK);
  ASSERT_NE(plan, nullptr);
  timeline->dropPlan = plan;
  TrackView_DropCycleLayout(timeline, plan, POINT{x, RowY(0)});
  EXPECT_EQ(plan->layoutMode, kDropAcrossTime) << "across tracks is followed by across time";
  TrackView_DropSetLayout(timeline, plan, POINT{x, RowY(0)}, kDropAsTakes);
  EXPECT_EQ(plan->layoutMode, kDropAcrossTime) << "the takes layout is not taken";
  TimelineDrop_FreePlan(timeline);
  timeline->dropLayoutMode = kDropAcrossTime;
  TrackView_InstallProjectOpener(nullptr);
}

}  // namespace

// While files are dragged over the strip, each row they would land on shows
// an outline of two pixels drawn by inverting what lies there: across time
// one per file on the row, across tracks one per row (the items sharing a
// new track's row show as one stacked outline as long as the longest), as
// takes one stacked outline on the event they join, above the tracks one
// along the area's top. A repaint during the drag keeps the outlines, and
// leaving takes them away to the last pixel.
TEST_F(TimelineDropTest, TheDragShowsInvertedOutlinesWhereTheFilesWouldGoAndLeavesNoTrace) {
  const std::wstring second = folder_ + L"\\second.wav";
  WriteWav(second, kRate / 2);
  const std::wstring six = folder_ + L"\\six.wav";
  ASSERT_TRUE(test_wav::WriteBytes(six, test_wav::ExtensibleBytes(kRate, 6, 0x3F, kRate / 2, 5)));
  const RECT area = ctx->panes[kPaneEventArea]->rect;
  const RECT ruler = ctx->panes[kPaneRuler]->rect;
  constexpr int kAtTop = -1;
  struct Outline {
    int row;  // kAtTop: along the event area's top
    int64_t start, end;
    bool stacked;
  };
  const int x = X(2 * kSecond);
  const int64_t at = TrackView_XToTime(ctx, x);
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<std::wstring> files;
    int y;
    bool overEvent;  // an event lies under the pointer
    std::vector<Outline> outlines;
  } cases[] = {
      {"across time", kDropAcrossTime, {wav, second}, RowY(0), false,
       {{0, at, at + kSecond, false}, {0, at + kSecond, at + kSecond + kSecond / 2, false}}},
      {"across tracks onto new rows", kDropAcrossTracks, {six, wav}, RowY(0), false,
       {{0, at, at + kSecond / 2, false}, {2, at, at + kSecond, true}, {3, at, at + kSecond / 2, false}}},
      {"above the tracks", kDropAcrossTime, {wav, second}, (ruler.top + ruler.bottom) / 2, false,
       {{kAtTop, at, at + kSecond + kSecond / 2, false}}},
      {"as takes of the event under the pointer", kDropAsTakes, {wav, second}, RowY(0), true,
       {{0, kSecond, 2 * kSecond, true}}},  // last: its event stays
  };
  auto rowTop = [&](int row, int* height) {
    TrackRowLayout layout{};
    const int count = project->tracks->count;
    if (row < count) {
      EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, row, &layout));
      *height = layout.row.bottom - layout.row.top;
      return static_cast<int>(layout.row.top);
    }
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, count - 1, &layout));
    *height = g_appPrefs.defaultAudioTrackHeight;
    return static_cast<int>(layout.row.bottom) + (row - count) * *height;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.overEvent) AddEvent(0, kSecond, 2 * kSecond);
    timeline->dropLayoutMode = k.mode;
    InvalidateRect(window, nullptr, FALSE);
    Pump();
    const std::vector<uint32_t> before = Capture(window, L"_drop_before");
    IDropTarget* target = TimelineDrop_GetTarget(timeline);
    ASSERT_NE(target, nullptr);
    auto* data = new FileDataObject(k.files);
    POINT p = {x, k.y};
    ClientToScreen(window, &p);
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, MK_LBUTTON, POINTL{p.x - 10, p.y}, &effect);
    target->DragOver(MK_LBUTTON, POINTL{p.x, p.y}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    Pump();
    const std::vector<uint32_t> during = Capture(window, L"_drop_during");
    auto at = [&](const std::vector<uint32_t>& pixels, int px, int py) { return pixels[py * kStripWidth + px]; };
    auto inverted = [&](int px, int py) { return at(during, px, py) == (~at(before, px, py) & 0xffffff); };
    auto kept = [&](int px, int py) { return at(during, px, py) == at(before, px, py); };
    for (const Outline& o : k.outlines) {
      SCOPED_TRACE(o.row);
      int height = 8;
      const int top = o.row == kAtTop ? static_cast<int>(area.top) : rowTop(o.row, &height) + 3;
      const int bottom = o.row == kAtTop ? top + 8 : top - 3 + height - 4;
      const int left = X(o.start), right = X(o.end);
      ASSERT_LT(bottom, kStripHeight);
      EXPECT_TRUE(inverted(left + 3, top)) << "the outline's top at " << left + 3 << ", " << top;
      EXPECT_TRUE(inverted(left + 3, top + 1)) << "two pixels thick";
      EXPECT_TRUE(kept(left + 3, top + 2));
      EXPECT_TRUE(inverted(left, (top + bottom) / 2)) << "its left side";
      if (o.row == kAtTop) continue;
      EXPECT_EQ(inverted(right - 3, top + kDropStackOffset), o.stacked) << "the second outline of a stacked one";
      EXPECT_TRUE(kept(left + 3, (top + bottom) / 2)) << "inside the outline";
    }
    // Moving on and back leaves nothing of the outlines in between.
    target->DragOver(MK_LBUTTON, POINTL{p.x + 40, p.y}, &effect);
    target->DragOver(MK_LBUTTON, POINTL{p.x, p.y}, &effect);
    EXPECT_TRUE(Capture(window, L"_drop_moved") == during);
    // A repaint while dragging shows the same outlines.
    InvalidateRect(window, nullptr, FALSE);
    Pump();
    EXPECT_TRUE(Capture(window, L"_drop_repainted") == during);
    target->DragLeave();
    Pump();
    EXPECT_TRUE(Capture(window, L"_drop_left") == before) << "leaving takes the outlines away";
    data->Release();
    target->Release();
  }
}
