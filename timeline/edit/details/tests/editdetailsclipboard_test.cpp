// The Edit Details clipboard through the grid's keys: copies as text and in
// the program's own format, pastes into cells and over rows, and deletes of
// whole rows, each one undo step that undo takes back byte for byte.
#include "timeline/edit/details/tests/editdetailsfixture.h"

#include <random>

#include "model/edit/trackremoval.h"
#include "model/storage/eventstream.h"

namespace details_test {
namespace {

// A stand-in frame that notes the commands it is sent.
struct CommandTarget {
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) commands.push_back(LOWORD(wp));
    return DefWindowProcW(w, m, wp, lp);
  }
  static inline std::vector<UINT> commands;
};

class EditDetailsClipboardTest : public EditDetailsTest {
 protected:
  void Markers(std::initializer_list<const wchar_t*> names) {
    int64_t t = kSecond;
    for (const wchar_t* name : names) {
      AddMarker(project->markers, t, 0, false, name);
      t += kSecond;
    }
  }
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    for (int i = 0; i < project->markers->count; ++i) {
      const _qzmarker* m = *QzList_Item<_qzmarker*>(project->markers, i);
      if (!(m->flags & QZMARKER_F_REGION)) names.push_back(m->name ? m->name : L"");
    }
    return names;
  }
  // Event rows in the one-by-one form (content 37): the used tracks' ids, then
  // each event's track id and its full record.
  struct StoredEvent {
    int32_t trackId;
    const QZEVENT* event;
  };
  static std::vector<uint8_t> StoredEventsClip(const std::vector<int32_t>& trackIds,
                                               const std::vector<StoredEvent>& events) {
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    uint32_t header[16] = {48, 37, static_cast<uint32_t>(events.size())};
    header[10] = kDetailsViewEvents;
    header[13] = 1;  // whole rows
    stream->Write(header, sizeof(header), nullptr);
    const uint32_t count = static_cast<uint32_t>(trackIds.size());
    stream->Write(&count, sizeof(count), nullptr);
    for (int32_t id : trackIds) stream->Write(&id, sizeof(id), nullptr);
    for (const StoredEvent& e : events) {
      stream->Write(&e.trackId, sizeof(e.trackId), nullptr);
      EXPECT_EQ(Event_PersistRecord(e.event, stream, TRUE), S_OK);
    }
    const std::string bytes = StreamBytes(stream);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  static void SetClipboardOwn(const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    SetClipboardData(EditDetails_ClipboardFormat(), memory);
    CloseClipboard();
  }
  // Undo of the newest step, then the rows collected again.
  void UndoAndRefresh() {
    Undo();
    EditDetails_Refresh(project, nullptr, details->view);
  }
};

TEST_F(EditDetailsClipboardTest, CopiedCellsAreTabbedTextAndTheWholeGridCarriesItsHeaders) {
  MakeTimeline({QZTRACK_AUDIO});
  Markers({L"one", L"two", L"three"});
  Open(kDetailsViewMarkers);
  ClickCell(0, 0);
  ClickCell(1, 1, MK_SHIFT);
  GridKey('C', true);
  EXPECT_EQ(ClipboardText(), L"1.000\tone\r\n2.000\ttwo\r\n");
  // The corner selects everything: the first line names the columns.
  GridPost(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  GridPost(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  GridKey('C', true);
  EXPECT_EQ(ClipboardText(), L"Position\tName\r\n1.000\tone\r\n2.000\ttwo\r\n3.000\tthree\r\n");
}

TEST_F(EditDetailsClipboardTest, ThreeLinesPastedIntoOneNameCellNameThreeMarkersInOneStep) {
  MakeTimeline({QZTRACK_AUDIO});
  Markers({L"a", L"b", L"c", L"d"});
  Open(kDetailsViewMarkers);
  const std::string before = StoredAll();
  SetClipboardText(L"first\r\nsecond\nthird");
  ClickCell(1, Column(kColName));
  const int steps = UndoSteps();
  GridKey('V', true);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a", L"first", L"second", L"third"}));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(LastStepOp(), 1115);  // Paste Cell
  UndoAndRefresh();
  EXPECT_TRUE(StoredAll() == before);
  // A piece ended by a tab ends the paste.
  SetClipboardText(L"x\ty\r\nz");
  ClickCell(0, Column(kColName));
  GridKey('V', true);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"x", L"b", L"c", L"d"}));
}

TEST_F(EditDetailsClipboardTest, PastedTimesThatDoNotParseLeaveTheirCells) {
  MakeTimeline({QZTRACK_AUDIO});
  Markers({L"a", L"b", L"c"});
  Open(kDetailsViewMarkers);
  SetClipboardText(L"7.000\r\nnonsense\r\n9.000\r\n");
  ClickCell(0, Column(kColPosition));
  GridKey('V', true);
  std::vector<int64_t> positions;
  for (int i = 0; i < project->markers->count; ++i) positions.push_back((*QzList_Item<_qzmarker*>(project->markers, i))->position);
  std::sort(positions.begin(), positions.end());
  EXPECT_EQ(positions, (std::vector<int64_t>{2 * kSecond, 7 * kSecond, 9 * kSecond}));
}

TEST_F(EditDetailsClipboardTest, DeletingWholeRowsIsOneStepAndUndoRestoresEveryByte) {
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO});
  AddEvent(0, 0, kSecond);
  AddEvent(0, 2 * kSecond, kSecond);
  AddEvent(1, kSecond, kSecond);
  Markers({L"a", L"b", L"c"});
  for (int view : {kDetailsViewEvents, kDetailsViewMarkers}) {
    SCOPED_TRACE(view);
    if (details) EditDetails_SetView(details, view);
    else Open(view);
    const std::string before = StoredAll();
    const int rows = Rows();
    ClickRowHeader(0);
    ClickRowHeader(1, MK_SHIFT);
    const int steps = UndoSteps();
    GridKey(VK_DELETE);
    EXPECT_EQ(Rows(), rows - 2);
    EXPECT_EQ(UndoSteps(), steps + 1);
    UndoAndRefresh();
    EXPECT_EQ(Rows(), rows);
    EXPECT_TRUE(StoredAll() == before);
    // Delete on single cells deletes nothing.
    ClickCell(0, 0);
    GridKey(VK_DELETE);
    EXPECT_EQ(Rows(), rows);
  }
}

TEST_F(EditDetailsClipboardTest, MarkerRowsCutAndPastedInTheOwnFormatComeBackWithTheirFields) {
  MakeTimeline({QZTRACK_AUDIO});
  Markers({L"a", L"b", L"c"});
  Open(kDetailsViewMarkers);
  ClickRowHeader(1);
  GridKey('X', true);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a", L"c"}));
  EXPECT_TRUE(IsClipboardFormatAvailable(EditDetails_ClipboardFormat()));
  const int steps = UndoSteps();
  // Pasted over row 0: that row goes, the stored one comes.
  ClickRowHeader(0);
  GridKey('V', true);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"b", L"c"}));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(LastStepOp(), 9);  // Insert Marker
  const _qzmarker* b = *QzList_Item<_qzmarker*>(project->markers, 0);
  EXPECT_EQ(b->position, 2 * kSecond);
  EXPECT_NE(b->number, 0u);  // a fresh number: the copy stores none
  // Rows of markers are refused by the regions view, and by single cells.
  EditDetails_SetView(details, kDetailsViewRegions);
  AddMarker(project->markers, 0, kSecond, true, L"r");
  EditDetails_Refresh(project, nullptr, kDetailsViewRegions);
  const std::string before = StoredAll();
  ClickRowHeader(0);
  GridKey('V', true);
  ClickCell(0, 0);
  GridKey('V', true);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(StoredAll() == before);
}

TEST_F(EditDetailsClipboardTest, TextPastedOverEventRowsRemovesThemAndAddsNone) {
  MakeTimeline({QZTRACK_AUDIO});
  AddEvent(0, 0, kSecond);
  AddEvent(0, 2 * kSecond, kSecond);
  AddEvent(0, 4 * kSecond, kSecond);
  Open(kDetailsViewEvents);
  SetClipboardText(L"line one\r\nline two\r\n");
  ClickRowHeader(0);
  const int steps = UndoSteps();
  GridKey('V', true);
  EXPECT_EQ(EventCount(0), 1);
  EXPECT_EQ(EventOf(0, 0)->start, 4 * kSecond);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(LastStepOp(), 35);  // Paste Event
}

// Whole event rows copied in the own format and pasted over one row: that
// row goes and the stored events come back with their fades, names and
// flags on the tracks they came from, or on a new track of their type at
// the end when that track is gone; one step that undo takes back whole.
TEST_F(EditDetailsClipboardTest, EventRowsPastedInTheOwnFormatComeBackOnTheirTracksInOneStep) {
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO});
  QZEVENT* a = AddEvent(0, 0, kSecond);
  a->fade.fadeIn = kSecond / 4;
  a->fade.gain = 0.5;
  a->flags |= QZEVENT_F_LOCKED | QZEVENT_F_MUTE;
  ASSERT_EQ(Event_SetName(project, a->track, a, L"first"), S_OK);
  QZEVENT* v = AddEvent(1, kSecond, 2 * kSecond);
  v->fade.fadeOut = kSecond / 2;
  AddEvent(2, 3 * kSecond, kSecond);
  Open(kDetailsViewEvents);
  ASSERT_EQ(Rows(), 3);
  ClickRowHeader(0);
  ClickRowHeader(1, MK_SHIFT);
  GridKey('C', true);
  ASSERT_TRUE(IsClipboardFormatAvailable(EditDetails_ClipboardFormat()));
  struct Case {
    const char* name;
    bool dropVideoTrack;  // the source's video track removed before the paste
    int videoTrack;       // where the pasted video event lands
    int videoEvents;      // events on that track after the paste
  };
  const Case cases[] = {{"tracks kept", false, 1, 2}, {"video track gone", true, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The undo of the case before brought the events back as new records
    // (one may or may not land where the old one was): the original is the
    // first track's one event.
    ASSERT_EQ(EventCount(0), 1);
    a = EventOf(0, 0);
    if (c.dropVideoTrack) {
      ASSERT_EQ(Project_RemoveTrack(project, Track(1), 0), S_OK);
      EditDetails_Refresh(project, nullptr, details->view);
    }
    const std::string before = StoredAll();
    const int steps = UndoSteps();
    ClickRowHeader(Rows() - 1);  // over the last audio track's event
    GridKey('V', true);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(LastStepOp(), 35);  // Paste Event
    ASSERT_EQ(project->tracks->count, 3);
    EXPECT_EQ(EventCount(c.dropVideoTrack ? 1 : 2), 0) << "the pasted-over event is gone";
    ASSERT_EQ(EventCount(0), 2);
    const QZEVENT* pasted = EventOf(0, 0) == a ? EventOf(0, 1) : EventOf(0, 0);
    EXPECT_EQ(pasted->start, 0);
    EXPECT_EQ(pasted->length, kSecond);
    EXPECT_EQ(pasted->fade.fadeIn, kSecond / 4);
    EXPECT_DOUBLE_EQ(pasted->fade.gain, 0.5);
    EXPECT_STREQ(pasted->name, L"first");
    EXPECT_EQ(pasted->flags & QZEVENT_F_LOCKED, 0u) << "a pasted event comes unlocked";
    EXPECT_NE(pasted->flags & QZEVENT_F_MUTE, 0u);
    EXPECT_NE(pasted->flags & QZEVENT_F_SELECTED, 0u);
    ASSERT_EQ(Track(c.videoTrack)->type, QZTRACK_VIDEO);
    ASSERT_EQ(EventCount(c.videoTrack), c.videoEvents);
    const QZEVENT* pastedVideo = EventOf(c.videoTrack, c.videoEvents - 1);
    EXPECT_EQ(pastedVideo->start, kSecond);
    EXPECT_EQ(pastedVideo->length, 2 * kSecond);
    EXPECT_EQ(pastedVideo->fade.fadeOut, kSecond / 2);
    UndoAndRefresh();
    EXPECT_TRUE(StoredAll() == before) << "undo restores the project byte for byte";
  }
}

// Event rows cut short on the clipboard are refused with a box and change nothing.
TEST_F(EditDetailsClipboardTest, DamagedEventRowsAreRefusedAndChangeNothing) {
  MakeTimeline({QZTRACK_AUDIO});
  AddEvent(0, 0, kSecond);
  AddEvent(0, 2 * kSecond, kSecond);
  Open(kDetailsViewEvents);
  ClickRowHeader(0);
  GridKey('C', true);
  // Damage the stored items behind the header.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE held = GetClipboardData(EditDetails_ClipboardFormat());
  ASSERT_NE(held, nullptr);
  const SIZE_T size = GlobalSize(held);
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(GlobalLock(held)),
                             static_cast<const uint8_t*>(GlobalLock(held)) + size);
  GlobalUnlock(held);
  GlobalUnlock(held);
  CloseClipboard();
  ASSERT_GT(bytes.size(), 80u);
  std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + 80);  // the header and a piece of the item
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, damaged.size());
  memcpy(GlobalLock(memory), damaged.data(), damaged.size());
  GlobalUnlock(memory);
  SetClipboardData(EditDetails_ClipboardFormat(), memory);
  CloseClipboard();
  const std::string before = StoredAll();
  const int steps = UndoSteps();
  ClickRowHeader(1);
  GridKey('V', true);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(StoredAll() == before);
}

TEST_F(EditDetailsClipboardTest, TextLinesPastedOverMarkerRowsBecomeNewMarkers) {
  MakeTimeline({QZTRACK_AUDIO});
  Markers({L"old"});
  Open(kDetailsViewMarkers);
  const std::string before = StoredAll();
  SetClipboardText(L"5.000\tfive\r\n6.000\tsix\r\n");
  ClickRowHeader(0);
  GridKey('V', true);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"five", L"six"}));
  EXPECT_EQ((*QzList_Item<_qzmarker*>(project->markers, 1))->position, 6 * kSecond);
  UndoAndRefresh();
  EXPECT_TRUE(StoredAll() == before);
}

TEST_F(EditDetailsClipboardTest, CtrlZInTheGridAsksTheFrameForUndo) {
  MakeTimeline({QZTRACK_AUDIO});
  Markers({L"a"});
  Open(kDetailsViewMarkers);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &CommandTarget::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavroDetailsFrameStandIn";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  details->commandTarget = frame;
  CommandTarget::commands.clear();
  ClickCell(0, 0);
  GridKey('Z', true);
  GridKey('Y', true);
  EXPECT_EQ(CommandTarget::commands, (std::vector<UINT>{kFrameCmdUndo, kFrameCmdRedo}));
  DestroyWindow(frame);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

}  // namespace
}  // namespace details_test

namespace details_test {
namespace {

// Events stored one by one land on the tracks their ids name, a new audio
// track at the end for an id the project lacks; the target row goes, all in
// one step that undo takes back. An event that does not fit its track (a video
// event for a new audio track) refuses the whole paste and changes nothing.
TEST_F(EditDetailsClipboardTest, EventsStoredOneByOneLandOnTheTracksTheirIdsName) {
  struct Case {
    const char* name;
    bool unknownAudioId;  // the audio event names a track id the project lacks
    bool unknownVideoId;  // the video event does
    bool pasted;
    int tracksAfter;
  };
  const Case cases[] = {
      {"ids known", false, false, true, 2},
      {"audio id unknown", true, false, true, 3},
      {"video id unknown", false, true, false, 2},
  };
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
  QZEVENT* a = AddEvent(0, 0, kSecond);
  a->fade.fadeIn = kSecond / 4;
  a->flags |= QZEVENT_F_LOCKED | QZEVENT_F_MUTE;
  ASSERT_EQ(Event_SetName(project, a->track, a, L"stored"), S_OK);
  QZEVENT* v = AddEvent(1, kSecond, 2 * kSecond);
  AddEvent(1, 5 * kSecond, kSecond);  // the last row however the rows sort
  // Every clip is made before the first paste: an undo brings events back as
  // new records.
  std::vector<std::vector<uint8_t>> clips;
  for (const Case& c : cases) {
    const int32_t audioId = c.unknownAudioId ? 9001 : Track(0)->id;
    const int32_t videoId = c.unknownVideoId ? 9002 : Track(1)->id;
    clips.push_back(StoredEventsClip({audioId, videoId}, {{audioId, a}, {videoId, v}}));
  }
  Open(kDetailsViewEvents);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Rows(), 3);
    int target = -1;  // the row of the event at 5 s
    for (int r = 0; r < Rows(); ++r) {
      if (static_cast<const QZEVENT*>(EditDetails_RowAt(details, r))->start == 5 * kSecond) target = r;
    }
    ASSERT_EQ(target, Rows() - 1);
    SetClipboardOwn(clips[i]);
    boxes.clear();
    const std::string before = StoredAll();
    const int steps = UndoSteps();
    ClickRowHeader(target);  // the event at 5 s
    GridKey('V', true);
    EXPECT_EQ(boxes.size(), c.pasted ? 0u : 1u);
    ASSERT_EQ(project->tracks->count, c.tracksAfter);
    if (!c.pasted) {
      EXPECT_EQ(UndoSteps(), steps);
      EXPECT_TRUE(StoredAll() == before) << "a refused paste changes nothing";
      EXPECT_EQ(Rows(), 3);
      continue;
    }
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(LastStepOp(), 35);  // Paste Event
    const int audioTrack = c.unknownAudioId ? 2 : 0;
    EXPECT_EQ(EventCount(0), c.unknownAudioId ? 1 : 2);
    ASSERT_EQ(EventCount(audioTrack), c.unknownAudioId ? 1 : 2);
    const QZEVENT* pasted = nullptr;  // the stored event was locked; its paste is not
    for (int e = 0; e < EventCount(audioTrack); ++e) {
      if (!(EventOf(audioTrack, e)->flags & QZEVENT_F_LOCKED)) pasted = EventOf(audioTrack, e);
    }
    ASSERT_NE(pasted, nullptr) << "a pasted event comes unlocked";
    EXPECT_EQ(Track(audioTrack)->type, QZTRACK_AUDIO);
    EXPECT_EQ(pasted->start, 0);
    EXPECT_EQ(pasted->length, kSecond);
    EXPECT_EQ(pasted->fade.fadeIn, kSecond / 4);
    EXPECT_STREQ(pasted->name, L"stored");
    EXPECT_NE(pasted->flags & QZEVENT_F_MUTE, 0u);
    EXPECT_NE(pasted->flags & QZEVENT_F_SELECTED, 0u);
    ASSERT_EQ(EventCount(1), 2) << "the event at 5 s is gone, the stored one came";
    for (int e = 0; e < 2; ++e) {
      EXPECT_EQ(EventOf(1, e)->start, kSecond);
      EXPECT_EQ(EventOf(1, e)->length, 2 * kSecond);
    }
    EXPECT_EQ(Rows(), 4);
    UndoAndRefresh();
    EXPECT_TRUE(StoredAll() == before) << "undo restores the project byte for byte";
  }
}

// Damaged one-by-one data (bytes behind the header changed by a seeded
// generator) either pastes in one step that undo takes back, or is refused
// with one box and changes nothing; it never leaves half a paste.
TEST_F(EditDetailsClipboardTest, DamagedEventsStoredOneByOneNeverLeaveHalfAPaste) {
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
  QZEVENT* a = AddEvent(0, 0, kSecond);
  QZEVENT* v = AddEvent(1, kSecond, 2 * kSecond);
  const std::vector<uint8_t> clip =
      StoredEventsClip({Track(0)->id, Track(1)->id}, {{Track(0)->id, a}, {Track(1)->id, v}, {Track(0)->id, a}});
  Open(kDetailsViewEvents);
  const uint32_t seeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597};
  int pastes = 0, refusals = 0;
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::vector<uint8_t> damaged = clip;
    std::uniform_int_distribution<size_t> at(64, damaged.size() - 1);
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) damaged[at(random)] = static_cast<uint8_t>(random());
    if (random() % 3 == 0) damaged.resize(at(random));  // cut short as well
    SetClipboardOwn(damaged);
    boxes.clear();
    const std::string before = StoredAll();
    const int steps = UndoSteps();
    ClickRowHeader(0);
    GridKey('V', true);
    if (UndoSteps() == steps) {
      EXPECT_TRUE(StoredAll() == before) << "a refused paste changes nothing";
      EXPECT_EQ(boxes.size(), 1u) << "a refused paste says so";
      ++refusals;
      continue;
    }
    ++pastes;
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_TRUE(boxes.empty());
    UndoAndRefresh();
    EXPECT_TRUE(StoredAll() == before) << "undo restores the project byte for byte";
  }
  EXPECT_GT(pastes, 0) << "the seed table reaches a damage that still pastes";
  EXPECT_GT(refusals, 0) << "the seed table reaches a refusal";
}

}  // namespace
}  // namespace details_test
