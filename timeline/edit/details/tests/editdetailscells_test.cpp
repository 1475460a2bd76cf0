// Cell edits of the Edit Details grid typed through its editor: values in
// the field's format become one undo step each, anything else leaves the
// project as it was.
#include "timeline/edit/details/tests/editdetailsfixture.h"

#include "kernel/tests/menuletters.h"
#include "media/tests/wavfile.h"
#include "media/tests/fileiomanager.h"
#include "model/core/commandmarker.h"
#include "model/core/take.h"
#include "model/services/transport.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/edit/takeedit.h"
#include "ui/keymap/keymap.h"
#include "ui/tests/fakeskinlook.h"

namespace details_test {
namespace {

class EditDetailsCellsTest : public EditDetailsTest {};

// Typing a start in every time format moves the event exactly there; texts
// the format does not read, negative times and trailing junk change nothing.
TEST_F(EditDetailsCellsTest, StartCellsTakeEveryTimeFormatAndRefuseOtherTexts) {
  MakeTimeline({QZTRACK_AUDIO});
  QZEVENT* e = AddEvent(0, kSecond, kSecond);
  Open(kDetailsViewEvents);
  const int start = Column(kColStart);
  const struct Format {
    int32_t code;
    int64_t target;  // on a boundary of the format
  } formats[] = {
      {kTimeFormatSamples, 48000 * 3 / 2 * kSecond / 48000}, {kTimeFormatTime, 2500 * 10000},
      {kTimeFormatSeconds, 3 * kSecond},                       {kTimeFormatTimeAndFrames, 4 * kSecond + kSecond / 25 * 3},
      {kTimeFormatAbsoluteFrames, kSecond / 25 * 130},         {kTimeFormatMeasures, 4 * kSecond},
      {kTimeFormatSmpteEbu, 6 * kSecond + kSecond / 25 * 7},   {kTimeFormatSmpteFilm, 7 * kSecond},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.code);
    g_appPrefs.defaultTime.timeFormat = f.code;
    wchar_t text[64] = {};
    ASSERT_GT(QzNanoTimeToText(&g_appPrefs.defaultTime, f.target, text, 64), 0);
    const int steps = UndoSteps();
    TypeIntoCell(0, start, text);
    EXPECT_EQ(e->start, f.target) << "typed " << std::string(text, text + wcslen(text));
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(Cell(0, start), text);

    for (const wchar_t* bad : {L"abc", L"", L"-00:00:01.000", L"1 2 3 x", L"99999999999999999999999"}) {
      SCOPED_TRACE(testing::Message() << std::string(bad, bad + wcslen(bad)));
      const std::string before = StoredAll();
      const int held = UndoSteps();
      TypeIntoCell(0, start, bad);
      EXPECT_EQ(e->start, f.target);
      EXPECT_EQ(UndoSteps(), held);
      EXPECT_TRUE(StoredAll() == before);
    }
  }
  // The current value again is no edit.
  g_appPrefs.defaultTime.timeFormat = kTimeFormatSeconds;
  const int steps = UndoSteps();
  TypeIntoCell(0, start, Cell(0, start));
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(EditDetailsCellsTest, StartTypedWithThreeRowsSelectedMovesAllInOneStep) {
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO});
  AddEvent(0, 0, kSecond);
  AddEvent(0, 3 * kSecond, kSecond);
  AddEvent(1, 5 * kSecond, kSecond);
  Open(kDetailsViewEvents);
  const int start = Column(kColStart);
  const std::string before = StoredAll();
  ClickCell(0, start);
  ClickCell(2, start, MK_SHIFT);
  const int steps = UndoSteps();
  // Typing over the selection opens the editor with the first character.
  GridPost(WM_CHAR, L'9', 1);
  HWND editor = EditDetailsGrid_Editor(grid);
  ASSERT_NE(editor, nullptr);
  for (wchar_t c : std::wstring(L".5")) PostMessageW(editor, WM_CHAR, c, 1);
  PostMessageW(editor, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(LastStepOp(), 37);  // Move Events
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < EventCount(t); ++i) EXPECT_EQ(EventOf(t, i)->start, 95 * kSecond / 10);
  Undo();
  EXPECT_TRUE(StoredAll() == before);
}

TEST_F(EditDetailsCellsTest, TrackCellsMoveEventsAndOneTrackPastTheLastAppendsOne) {
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO});
  QZEVENT* e = AddEvent(0, kSecond, kSecond);
  Open(kDetailsViewEvents);
  const int track = Column(kColTrack);
  const std::string before = StoredAll();
  const struct {
    const wchar_t* text;
    int tracks;     // afterwards
    int eventTrack; // list index of the event's track afterwards
  } cases[] = {
      {L"0", 4, 0}, {L"6", 4, 0}, {L"x", 4, 0}, {L"3", 4, 0},  // 3 is a video track
      {L"2", 4, 1}, {L"5", 5, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
    TypeIntoCell(0, track, c.text);
    EXPECT_EQ(project->tracks->count, c.tracks);
    EXPECT_EQ(e->track->listIndex, c.eventTrack);
  }
  EXPECT_EQ(Track(4)->type, QZTRACK_AUDIO);
  Undo();
  Undo();
  EXPECT_TRUE(StoredAll() == before);
}

TEST_F(EditDetailsCellsTest, LengthEndAndSnapOffsetKeepTheEventSound) {
  MakeTimeline({QZTRACK_AUDIO});
  QZEVENT* e = AddEvent(0, 2 * kSecond, 4 * kSecond);
  Open(kDetailsViewEvents);
  TypeIntoCell(0, Column(kColLength), L"3.000");
  EXPECT_EQ(e->length, 3 * kSecond);
  EXPECT_EQ(LastStepOp(), 40);  // Set Event Size
  TypeIntoCell(0, Column(kColEnd), L"7.000");  // the end moves, the start stays
  EXPECT_EQ(e->start, 2 * kSecond);
  EXPECT_EQ(e->length, 5 * kSecond);
  const int steps = UndoSteps();
  TypeIntoCell(0, Column(kColEnd), L"1.000");  // before the start: refused
  EXPECT_EQ(e->length, 5 * kSecond);
  EXPECT_EQ(UndoSteps(), steps);
  TypeIntoCell(0, Column(kColSnapOffset), L"60.000");  // longer than the event: its length
  EXPECT_EQ(e->snapOffset, 5 * kSecond);
  TypeIntoCell(0, Column(kColSnapOffset), L"1.500");
  EXPECT_EQ(e->snapOffset, 15 * kSecond / 10);
}

TEST_F(EditDetailsCellsTest, LockedEventsTakeOnlyLockAndSelect) {
  MakeTimeline({QZTRACK_AUDIO});
  QZEVENT* e = AddEvent(0, kSecond, kSecond);
  e->flags |= QZEVENT_F_LOCKED;
  Open(kDetailsViewEvents);
  ClickCell(0, Column(kColStart));
  GridKey(VK_F2);
  EXPECT_EQ(EditDetailsGrid_Editor(grid), nullptr);
  ClickCell(0, Column(kColMute));
  EXPECT_FALSE(e->flags & QZEVENT_F_MUTE);
  ClickCell(0, Column(kColLock));  // a click on a check cell toggles it
  EXPECT_FALSE(e->flags & QZEVENT_F_LOCKED);
  ClickCell(0, Column(kColMute));
  EXPECT_TRUE(e->flags & QZEVENT_F_MUTE);
  EXPECT_EQ(LastStepOp(), 66);  // Change Event Switches
  ClickCell(0, Column(kColSelect));
  EXPECT_TRUE(e->flags & QZEVENT_F_SELECTED);
  EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
  // Space on a single check cell toggles it as well.
  GridKey(VK_SPACE);
  EXPECT_FALSE(e->flags & QZEVENT_F_SELECTED);
}

// A locked event's texts are greyed in the skin's grey text colour (the
// system's without a skin); an unlocked event's keep the grid's text colour.
TEST_F(EditDetailsCellsTest, LockedEventTextsTakeTheSkinsGreyText) {
  constexpr int kGreyText = 17;
  FakeSkinLook look;
  look.SkinAll();
  struct Installed {
    IQzSkinLook* previous;
    ~Installed() { QzSkinLook_Install(previous); }
  } installed{QzSkinLook_Install(&look)};
  MakeTimeline({QZTRACK_AUDIO});
  QZEVENT* locked = AddEvent(0, 0, kSecond);
  AddEvent(0, 2 * kSecond, kSecond);
  locked->flags |= QZEVENT_F_LOCKED;
  Open(kDetailsViewEvents);
  struct Case {
    int row;
    bool greyed;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.row);
    wchar_t buffer[1024] = {};
    GridCellDisplay d{buffer, 1024, buffer, 0, 0, 0, nullptr};
    EditDetails_GetCellDisplay(details, c.row, Column(kColStart), &d);
    ASSERT_NE(d.text, nullptr);
    EXPECT_EQ((d.flags & kGridCellColour) != 0, c.greyed);
    if (c.greyed) EXPECT_EQ(d.colour, FakeSkinLook::ColourOf(kGreyText));
  }
}

TEST_F(EditDetailsCellsTest, NormalizeIsForAudioEventsOnly) {
  MakeTimeline({QZTRACK_VIDEO, QZTRACK_AUDIO});
  QZEVENT* video = AddEvent(0, 0, kSecond);
  QZEVENT* audio = AddEvent(1, 0, kSecond);
  Open(kDetailsViewEvents);
  const int normalize = Column(kColNormalize);
  for (int r = 0; r < 2; ++r) ClickCell(r, normalize);
  EXPECT_FALSE(video->flags & QZEVENT_F_NORMALIZE);
  EXPECT_TRUE(audio->flags & QZEVENT_F_NORMALIZE);
}

TEST_F(EditDetailsCellsTest, MarkerNamesCommandsAndRegionTimesAreEditsOfTheirLists) {
  MakeTimeline({QZTRACK_AUDIO});
  _qzmarker* region = AddMarker(project->markers, kSecond, 2 * kSecond, true, L"intro");
  _qzmarker* command = AddMarker(project->commandMarkers, kSecond, 0, false, L"", L"URL:old");
  const std::string before = StoredAll();
  Open(kDetailsViewRegions);
  TypeIntoCell(0, Column(kColName), L"a much longer name than the region had before");
  EXPECT_STREQ(region->name, L"a much longer name than the region had before");
  EXPECT_EQ(LastStepOp(), 2);  // Change Region Name
  TypeIntoCell(0, Column(kColMarkerLength), L"5.000");
  EXPECT_EQ(region->length, 5 * kSecond);
  TypeIntoCell(0, Column(kColMarkerEnd), L"4.000");
  EXPECT_EQ(region->length, 3 * kSecond);
  EditDetails_SetView(details, kDetailsViewCommands);
  TypeIntoCell(0, Column(kColParameter), L"new:part");
  EXPECT_STREQ(command->comment, L"URL:new:part");
  TypeIntoCell(0, Column(kColCommand), L"TEXT");
  EXPECT_EQ(Cell(0, Column(kColCommand)), L"TEXT");
  EXPECT_EQ(Cell(0, Column(kColParameter)), L"new:part");
  EXPECT_EQ(UndoSteps(), 5);
  for (int i = 0; i < 5; ++i) Undo();
  EXPECT_TRUE(StoredAll() == before);
}

// Caption command rows keep their comment as pop-on markup and their
// parameter as the text the caption shows; each typed edit is one step.
TEST_F(EditDetailsCellsTest, CaptionCommentsGoThroughTheCaptionCodec) {
  MakeTimeline({QZTRACK_AUDIO});
  wchar_t joined[64] = {};
  ASSERT_EQ(CommandMarker_JoinText(joined, 64, L"608CC1", L""), S_OK);
  _qzmarker* caption = AddMarker(project->commandMarkers, kSecond, 0, false, L"", joined);
  ASSERT_EQ(CommandMarker_JoinText(joined, 64, L"TEXT", L"old"), S_OK);
  _qzmarker* text = AddMarker(project->commandMarkers, 2 * kSecond, 0, false, L"Hi there", joined);
  const std::string before = StoredAll();
  Open(kDetailsViewCommands);
  ASSERT_EQ(Rows(), 2);

  struct Case {
    const wchar_t* typed;
    const wchar_t* comment;
    const wchar_t* parameter;
  };
  const Case cases[] = {
      {L"Hello", L"{RCL}{ENM}{R15In12Wh}{TabOff1}Hello{EDM}{EOC}", L"Hello"},
      // Markup typed as it is sent stays as typed.
      {L"{RCL}{ENM}{R14In00Wh}ab{R15In00Wh}cd{EDM}{EOC}", L"{RCL}{ENM}{R14In00Wh}ab{R15In00Wh}cd{EDM}{EOC}",
       L"ab[br]cd"},
      // Markup that does not start with a command is laid out again.
      {L"ab{R15In00Wh}cd", L"{RCL}{ENM}{R14In12Wh}{TabOff3}ab{R15In12Wh}{TabOff3}cd{EDM}{EOC}", L"ab[br]cd"},
      // Nothing of it can be sent: no comment, no caption text.
      {L"```", L"", L""},
  };
  int steps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.typed, c.typed + wcslen(c.typed)));
    TypeIntoCell(0, Column(kColComment), c.typed);
    EXPECT_EQ(Cell(0, Column(kColComment)), c.comment);
    EXPECT_EQ(Cell(0, Column(kColParameter)), c.parameter);
    EXPECT_EQ(Cell(0, Column(kColCommand)), L"608CC1");
    EXPECT_EQ(LastStepOp(), 76);  // Change Command Name
    EXPECT_EQ(UndoSteps(), ++steps);
  }
  // The caption's parameter follows its comment and takes no typing.
  TypeIntoCell(0, Column(kColComment), L"Hello");
  ++steps;
  ClickCell(0, Column(kColParameter));
  GridKey(VK_F2);
  EXPECT_EQ(EditDetailsGrid_Editor(grid), nullptr);
  EXPECT_EQ(Cell(0, Column(kColParameter)), L"Hello");

  // A row whose command becomes a caption command sends its comment.
  TypeIntoCell(1, Column(kColCommand), L"608cc3");
  EXPECT_EQ(Cell(1, Column(kColParameter)), L"Hi there");
  EXPECT_STREQ(text->name, L"{RCL}{ENM}{R15In12Wh}Hi there{EDM}{EOC}");
  EXPECT_EQ(LastStepOp(), 78);
  EXPECT_EQ(UndoSteps(), ++steps);
  EXPECT_STREQ(caption->name, L"{RCL}{ENM}{R15In12Wh}{TabOff1}Hello{EDM}{EOC}");

  // With two rows selected from the comment column, a parameter written into
  // a caption row is the caption's text again (as a paste over the rows does).
  GridSelection rows{0, Column(kColComment), 0, Column(kColComment), 2, 1};
  EditDetailsGrid_SetSelection(grid, rows);
  EditDetails_SetCellText(details, 0, Column(kColParameter), L"typed over");
  EXPECT_EQ(Cell(0, Column(kColParameter)), L"Hello");
  rows.anchorColumn = rows.firstColumn = Column(kColPosition);
  EditDetailsGrid_SetSelection(grid, rows);
  EXPECT_EQ(EditDetails_SetCellText(details, 0, Column(kColParameter), L"typed over"), 0);
  EXPECT_EQ(Cell(0, Column(kColParameter)), L"Hello");
  EXPECT_EQ(UndoSteps(), steps);

  for (int i = 0; i < steps; ++i) Undo();
  EXPECT_TRUE(StoredAll() == before);
}

TEST_F(EditDetailsCellsTest, IsrcCellsReadCodesAndRefuseIndexPointsAndOtherTexts) {
  MakeTimeline({QZTRACK_AUDIO});
  _qzmarker* track = AddMarker(project->cdTracks, 0, 60 * kSecond, true, L"one");
  AddMarker(project->cdTracks, 30 * kSecond, 0, false, L"");
  Open(kDetailsViewCdTracks);
  const std::string before = StoredAll();
  const int steps = UndoSteps();
  const int isrc = Column(kColIsrc);
  EXPECT_EQ(EditDetails_CanEditCell(details, 1, isrc), 0);
  const struct {
    const wchar_t* typed;
    const wchar_t* shown;
  } cases[] = {
      {L"us-abc-12-34567", L"US-ABC-12-34567"}, {L"GB1239900001", L"GB-123-99-00001"},
      {L"not an isrc", L"GB-123-99-00001"},     {L"GB-123-99-0000", L"GB-123-99-00001"},
      {L"1B-123-99-00001", L"GB-123-99-00001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.typed, c.typed + wcslen(c.typed)));
    TypeIntoCell(0, isrc, c.typed);
    EXPECT_EQ(Cell(0, isrc), c.shown);
  }
  EXPECT_EQ(track->tag, QZMARKER_TAG_CDTRACK);
  EXPECT_EQ(UndoSteps(), steps + 2) << "one step for each code taken";
  Undo();
  Undo();
  EXPECT_TRUE(StoredAll() == before) << "undo gives the list back without the codes";
  // A click on Prot of an entry makes its CD data and clears protection.
  _qzmarker* bare = AddMarker(project->cdTracks, 90 * kSecond, kSecond, true, L"two");
  EditDetails_Refresh(project, nullptr, kDetailsViewCdTracks);
  ClickCell(2, Column(kColCdProtect));
  ASSERT_NE(EditDetails_CdData(bare), nullptr);
  EXPECT_EQ(Cell(2, Column(kColCdProtect)), L"F");
}

TEST_F(EditDetailsCellsTest, TakeNameAndTapeNameNeedAnActiveTake) {
  MakeTimeline({QZTRACK_AUDIO});
  AddEvent(0, 0, kSecond);
  Open(kDetailsViewEvents);
  EXPECT_EQ(EditDetails_CanEditCell(details, 0, Column(kColActiveTakeName)), 0);
  EXPECT_EQ(EditDetails_CanEditCell(details, 0, Column(kColTakeStart)), 0);
  EXPECT_EQ(EditDetails_CanEditCell(details, 0, Column(kColTimecodeIn)), 0);
  EXPECT_EQ(Cell(0, Column(kColActiveTakeName)), L"");
  EXPECT_EQ(Cell(0, Column(kColTakeCount)), L"0");
  const int steps = UndoSteps();
  EXPECT_EQ(EditDetails_SetCellText(details, 0, Column(kColTapeName), L"Reel 1"), 0);
  EXPECT_EQ(UndoSteps(), steps);
}

// A transport that plays or records at a position.
struct FakeTransport : IModelTransport {
  int64_t position = 0;
  BOOL playing = FALSE, recording = FALSE;
  int64_t GetPosition(int) override { return position; }
  BOOL IsPlaying() override { return playing || recording; }
  BOOL IsPlayingAny() override { return playing; }
  BOOL IsRecording() override { return recording; }
  BOOL IsAnyActive() override { return playing || recording; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return FALSE; }
  void StopPreview() override {}
  HRESULT Suspend() override { return S_OK; }
  HRESULT ResumeHeld() override { return S_OK; }
};

// The context menu as it opens: its items' ids, texts and whether they are grayed.
struct SeenMenuItem {
  UINT id;
  std::wstring text;
  bool grayed;
};
std::vector<SeenMenuItem> g_seenMenu;
std::vector<std::string> g_seenMenuClashes;  // the letters the menu gives twice
bool g_menuSeen = false;

// Runs inside the menu's loop: reads the open popup's items and closes it.
void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND popup = FindWindowW(L"#32768", nullptr);
  HMENU menu = popup ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
  if (!menu) return;  // not open yet: the next tick looks again
  KillTimer(nullptr, timer);
  g_menuSeen = true;
  g_seenMenuClashes = menuletters::Clashes(menu, "details menu");
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 127;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    g_seenMenu.push_back({info.wID, text, (info.fState & MFS_GRAYED) != 0});
  }
  EndMenu();
}

// The folder of the key maps' file for one test, and the maps loaded from it.
struct LoadedKeyMaps {
  LoadedKeyMaps() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder = std::wstring(temp) + L"tavro_details_keys_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    KeyMapSettings settings;
    settings.folder = folder.c_str();
    settings.noWindow = true;  // nothing is saved behind the test's back
    loaded = KeyMap_LoadAll(settings) == S_OK;
  }
  ~LoadedKeyMaps() {
    KeyMap_FreeAllLists();
    RemoveDirectoryW(folder.c_str());
  }
  std::wstring folder;
  bool loaded = false;
};

class EditDetailsMenuTest : public EditDetailsCellsTest {
 protected:
  // A right click on the cell, the menu read while it is open.
  std::vector<SeenMenuItem> RightClickCell(int row, int column) {
    g_seenMenu.clear();
    g_menuSeen = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &ReadOpenMenu);
    const POINT p = CellPoint(row, column);
    GridPost(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
    GridPost(WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_menuSeen) << "no context menu opened";
    for (const std::string& clash : g_seenMenuClashes) ADD_FAILURE() << clash;
    g_seenMenuClashes.clear();
    return g_seenMenu;
  }
};

// The menu names the window's keys for its items, and while audio is recorded
// the Events view's menu offers nothing (the other views' menus stay).
TEST_F(EditDetailsMenuTest, TheContextMenuNamesItsKeysAndIsGrayedWhileRecordingInTheEventsView) {
  LoadedKeyMaps keys;
  ASSERT_TRUE(keys.loaded);
  FakeTransport transport;
  ModelServices_SetTransport(&transport);
  struct Uninstall {
    ~Uninstall() { ModelServices_SetTransport(nullptr); }
  } uninstall;
  MakeTimeline({QZTRACK_AUDIO});
  AddEvent(0, kSecond, kSecond);
  AddMarker(project->markers, kSecond, 0, false, L"a");
  const struct Case {
    int view;
    int column;
    BOOL recording;
    int enabled;  // items offered
    bool takeItem;
  } cases[] = {
      {kDetailsViewEvents, kColStart, FALSE, 3, true},   // Edit, Copy, Paste (Choose Active Take counted apart)
      {kDetailsViewEvents, kColStart, TRUE, 0, true},
      {kDetailsViewMarkers, kColName, TRUE, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << (c.recording ? " recording" : ""));
    transport.recording = c.recording;
    Open(c.view);
    const std::vector<SeenMenuItem> items = RightClickCell(0, Column(c.column));
    int enabled = 0;
    const SeenMenuItem* take = nullptr;
    for (const SeenMenuItem& item : items) {
      if (item.id == kDetailsCmdChooseTake) take = &item;
      else if (!item.grayed) ++enabled;
    }
    EXPECT_EQ(enabled, c.enabled);
    ASSERT_EQ(take != nullptr, c.takeItem);
    if (take) {
      EXPECT_EQ(take->grayed, c.recording != FALSE);
      EXPECT_EQ(take->text, std::wstring(L"Choose &Active Take...") + wchar_t(0x08) + L"Shift+T");
    }
    EditDetails_Destroy(details);
    details = nullptr;
    Pump();
  }
}

TEST_F(EditDetailsCellsTest, ThePlayPositionStampsTheCurrentMarkerOnlyWhileTheTransportRuns) {
  FakeTransport transport;
  ModelServices_SetTransport(&transport);
  struct Uninstall {
    ~Uninstall() { ModelServices_SetTransport(nullptr); }
  } uninstall;
  MakeTimeline({QZTRACK_AUDIO});
  AddMarker(project->markers, kSecond, 0, false, L"a");
  AddMarker(project->markers, 2 * kSecond, 0, false, L"b");
  Open(kDetailsViewMarkers);
  ClickCell(0, Column(kColName));
  transport.position = 42 * kSecond;
  EditDetails_OnForwardedCommand(details, kDetailsCmdStampPlayPosition);  // stopped: nothing
  EXPECT_EQ(UndoSteps(), 0);
  transport.playing = TRUE;
  EditDetails_OnForwardedCommand(details, kDetailsCmdStampPlayPosition);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(LastStepOp(), 9);
  int row = -1;
  EditDetailsGrid_GetCurrentCell(grid, &row, nullptr);
  EXPECT_EQ(row, 1);
  const _qzmarker* last = *QzList_Item<_qzmarker*>(project->markers, 1);
  EXPECT_STREQ(last->name, L"a");
  EXPECT_EQ(last->position, 42 * kSecond);
  // While audio records, the event views neither edit nor copy.
  transport.recording = TRUE;
  AddEvent(0, 0, kSecond);
  EditDetails_SetView(details, kDetailsViewEvents);
  EXPECT_EQ(EditDetails_CanEditCell(details, 0, Column(kColStart)), 0);
  UINT formats[2] = {};
  EXPECT_EQ(EditDetails_QueryClipboard(details, kGridClipCopy, formats, 2), 0);
}

// Times and names typed into the audio-CD list are one step each, and undo
// gives the list back exactly.
TEST_F(EditDetailsCellsTest, CdListEditsUndoToTheListAsItWas) {
  MakeTimeline({QZTRACK_AUDIO});
  AddMarker(project->cdTracks, 0, 60 * kSecond, true, L"one");
  AddMarker(project->cdTracks, 90 * kSecond, 30 * kSecond, true, L"two");
  Open(kDetailsViewCdTracks);
  const std::string before = StoredAll();
  const int steps = UndoSteps();
  const struct {
    int column;
    const wchar_t* typed;
  } edits[] = {{kColCdName, L"Overture"}, {kColPosition, L"70.000"}, {kColMarkerLength, L"10.000"}};
  for (const auto& e : edits) TypeIntoCell(1, Column(e.column), e.typed);
  EXPECT_EQ(UndoSteps(), steps + 3);
  for (int i = 0; i < 3; ++i) Undo();
  EXPECT_TRUE(StoredAll() == before);
}

// A file path typed into an event's cell gives the event a take of that file
// from the old take's offset, in one step that undo takes back exactly; a
// file that cannot be opened or has nothing of the event's kind is refused
// with a box and no step.
class EditDetailsFilesTest : public EditDetailsTest {
  test_media::FileIOManagerScope files_;
};

TEST_F(EditDetailsFilesTest, AFilePathGivesTheEventsATakeOfThatFile) {
  const std::wstring base = folder_ + L"\\take";
  const std::wstring first = base + L"-a.wav", second = base + L"-b.wav";
  ASSERT_TRUE(test_wav::WriteBytes(first, test_wav::PcmBytes(8000, 1, 8000, 3)));
  ASSERT_TRUE(test_wav::WriteBytes(second, test_wav::PcmBytes(8000, 1, 24000, 5)));
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_VIDEO});
  QZEVENT* audio = AddEvent(0, 0, kSecond / 2);
  AddEvent(1, 0, kSecond);
  QZMEDIA* media = nullptr;
  int added = 0;
  ASSERT_EQ(project->mediaList.FindOrCreate(first.c_str(), nullptr, &media, 0, &added, 0), S_OK);
  QZTAKE pattern{};
  pattern.offset = kSecond / 4;
  ASSERT_EQ(Event_AddTake(project, audio, media, &pattern, TRUE, TRUE), S_OK);
  project->mediaList.Release(media, TRUE, nullptr, FALSE);
  UndoBuffer_ClearHistory(project);
  Open(kDetailsViewEvents);
  const int path = Column(kColFilePath);
  ASSERT_EQ(Cell(0, path), first);
  const std::string before = StoredAll();

  TypeIntoCell(0, path, second);
  ASSERT_NE(audio->activeTake, nullptr);
  EXPECT_EQ(std::wstring(audio->activeTake->media->path), second);
  EXPECT_EQ(Event_GetTakeCount(audio), 1) << "the old take went";
  EXPECT_EQ(audio->activeTake->offset, kSecond / 4);
  EXPECT_EQ(audio->activeTake->length, 3 * kSecond - kSecond / 4) << "to the end of the new file";
  EXPECT_EQ(Cell(0, path), second);
  EXPECT_EQ(LastStepOp(), 47);
  EXPECT_EQ(UndoSteps(), 1);
  Undo();
  EXPECT_EQ(StoredAll(), before);
  EXPECT_EQ(std::wstring(audio->activeTake->media->path), first);

  const int steps = UndoSteps();
  boxes.clear();
  TypeIntoCell(0, path, base + L"-missing.wav");
  EXPECT_EQ(boxes.size(), 1u) << "a file that does not open is named in a box";
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(StoredAll(), before);
  boxes.clear();
  EXPECT_EQ(EditDetails_SetCellText(details, 1, path, second.c_str()), 0) << "audio for a video event";
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(StoredAll(), before);
}

}  // namespace
}  // namespace details_test
