// The Edit Details window: its views list the project's items, follow the
// project's changes, sort by header clicks and keep the user's layouts.
#include "timeline/edit/details/tests/editdetailsfixture.h"

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/openers/eventopeners.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/trackviewselection.h"
#include "ui/skinlook.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "ui/toolbars/toolbarwrapper.h"

namespace details_test {
namespace {

class EditDetailsWindowTest : public EditDetailsTest {
 protected:
  // Two audio tracks with three events, markers, regions, commands and CD entries.
  void Populate() {
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO});
    AddEvent(0, 2 * kSecond, kSecond);
    AddEvent(0, 0, kSecond);
    AddEvent(1, kSecond, 3 * kSecond);
    AddMarker(project->markers, 3 * kSecond, 0, false, L"beta");
    AddMarker(project->markers, 1 * kSecond, 0, false, L"alpha");
    AddMarker(project->markers, 2 * kSecond, 4 * kSecond, true, L"verse");
    AddMarker(project->commandMarkers, 5 * kSecond, 0, false, L"note", L"URL:http\\://example");
    AddMarker(project->keyframeMarkers, 6 * kSecond, 0, false, L"key");
    AddMarker(project->cdTracks, kSecond, 8 * kSecond, true, L"one");
    AddMarker(project->cdTracks, 5 * kSecond, 0, false, L"");
    AddMarker(project->cdTracks, 9 * kSecond, 20 * kSecond, true, L"two");
  }
  HWND Toolbar() { return ToolbarWrapper_GetToolbar(details->toolbar); }
  // A click of the mouse on the toolbar's button of the command.
  void ClickToolbarButton(int command) {
    HWND toolbar = Toolbar();
    const LRESULT index = SendMessageW(toolbar, TB_COMMANDTOINDEX, command, 0);
    RECT r{};
    ASSERT_TRUE(index >= 0 && SendMessageW(toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(toolbar, WM_MOUSEMOVE, 0, at);
    PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(toolbar, WM_LBUTTONUP, 0, at);
    Pump();
  }
  // The tooltip text the window gives a toolbar button.
  std::wstring TipOf(UINT_PTR id) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = details->toolbarTooltip;
    info.hdr.idFrom = id;
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(details->window, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
    return info.lpszText ? info.lpszText : L"";
  }
};

TEST_F(EditDetailsWindowTest, EveryViewListsItsItemsInItsBuiltInOrder) {
  Populate();
  EventOf(1, 0)->flags |= QZEVENT_F_SELECTED;
  TrackView_SyncSelectedEvents(ctx);
  struct Case {
    int view;
    int rows;
    int column;  // kind shown in the checked column
    const wchar_t* firstRow;
    const wchar_t* lastRow;
  } cases[] = {
      {kDetailsViewEvents, 3, kColStart, L"0.000", L"1.000"},  // track 1's two events by start, then track 2
      {kDetailsViewSelectedEvents, 1, kColStart, L"1.000", L"1.000"},
      {kDetailsViewMarkers, 2, kColName, L"alpha", L"beta"},
      {kDetailsViewRegions, 1, kColMarkerLength, L"4.000", L"4.000"},
      {kDetailsViewCommands, 1, kColParameter, L"http\\://example", L"http\\://example"},
      {kDetailsViewKeyframes, 1, kColName, L"key", L"key"},
      {kDetailsViewCdTracks, 3, kColCdTrack, L"1", L"2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    Open(c.view);
    ASSERT_EQ(Rows(), c.rows);
    EXPECT_EQ(Cell(0, Column(c.column)), c.firstRow);
    EXPECT_EQ(Cell(c.rows - 1, Column(c.column)), c.lastRow);
    EditDetails_Destroy(details);
    details = nullptr;
    Pump();
  }
}

TEST_F(EditDetailsWindowTest, CdViewCountsTimesFromTheFirstTracksPregapAtSeventyFiveFrames) {
  g_appPrefs.defaultTime.timeFormat = kTimeFormatTime;
  Populate();
  Open(kDetailsViewCdTracks);
  // The first track's pregap begins 2 s before its start at 1 s: the second
  // track, 10 s after that, shows 10 s.
  const int64_t pregap = Project_GetFirstCDTrackPregapStart(project);
  ASSERT_EQ(pregap, -kSecond);
  QZTIMESETTINGS cd = g_appPrefs.defaultTime;
  cd.timeFormat = kTimeFormatTimeAndFrames;
  cd.frameRate = kCdFramesPerSecond;
  cd.rulerOffset = pregap;
  wchar_t expected[64] = {};
  QzNanoTimeToText(&cd, 9 * kSecond, expected, 64);
  EXPECT_EQ(Cell(2, Column(kColPosition)), expected);
  cd.rulerOffset = 0;
  wchar_t tenSeconds[64] = {};
  QzNanoTimeToText(&cd, 10 * kSecond, tenSeconds, 64);
  EXPECT_STREQ(expected, tenSeconds);
  // An index point shows neither end nor length, and no check boxes.
  EXPECT_EQ(Cell(1, Column(kColMarkerEnd)), L"");
  EXPECT_EQ(Cell(1, Column(kColMarkerLength)), L"");
  EXPECT_EQ(Cell(1, Column(kColCdProtect)), L"");
  EXPECT_EQ(Cell(1, Column(kColCdIndex)), L"2");
  EXPECT_EQ(Cell(0, Column(kColCdProtect)), L"T");  // without CD data: protected
  EXPECT_EQ(Cell(0, Column(kColCdEmphasis)), L"F");
}

TEST_F(EditDetailsWindowTest, RowsFollowTheProjectThroughRefreshesAndTheUndoHistory) {
  Populate();
  Open(kDetailsViewEvents);
  ASSERT_EQ(Rows(), 3);
  // An editor adds an event and refreshes the view.
  UndoBegin(project, 35, nullptr);
  UndoRecordTrack(project, Track(1), kUndoKindEventList, 0);
  AddEvent(1, 8 * kSecond, kSecond);
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  EditDetails_Refresh(project, nullptr, kDetailsViewEvents);
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(Cell(3, Column(kColStart)), L"8.000");
  // Undo frees that event: the rows are collected again before the grid reads them.
  Undo();
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Cell(2, Column(kColStart)), L"1.000");
  // The idle refresh with the markers' bit rebuilds a marker view.
  EditDetails_SetView(details, kDetailsViewMarkers);
  AddMarker(project->markers, 0, 0, false, L"zero");
  const uint32_t masks[4] = {0, 0, 0x100, 0};
  EditDetails_OnRefreshFlags(masks);
  ASSERT_EQ(Rows(), 3);
  EXPECT_EQ(Cell(0, Column(kColName)), L"zero");
  // A refresh for another view does nothing.
  EXPECT_EQ(EditDetails_Refresh(project, nullptr, kDetailsViewRegions), 0);
}

TEST_F(EditDetailsWindowTest, HeaderClicksSortAscendingThenDescendingButNotTheSelectedEvents) {
  Populate();
  Open(kDetailsViewMarkers);
  const int name = Column(kColName);
  ClickHeader(name);
  EXPECT_EQ(Cell(0, name), L"alpha");
  ClickHeader(name);
  EXPECT_EQ(Cell(0, name), L"beta");
  bool ascending = true;
  int position = 0;
  EditDetailsGrid_GetSortIndicator(grid, &ascending, &position);
  EXPECT_FALSE(ascending);
  EXPECT_EQ(position, name);

  EditDetails_SetView(details, kDetailsViewSelectedEvents);
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < EventCount(t); ++i) EventOf(t, i)->flags |= QZEVENT_F_SELECTED;
  TrackView_SyncSelectedEvents(ctx);
  EditDetails_Refresh(project, nullptr, kDetailsViewSelectedEvents);
  ASSERT_EQ(Rows(), 3);
  std::vector<std::wstring> before;
  for (int r = 0; r < 3; ++r) before.push_back(Cell(r, Column(kColStart)));
  ClickHeader(Column(kColStart));
  ClickHeader(Column(kColStart));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Cell(r, Column(kColStart)), before[r]);
  EditDetailsGrid_GetSortIndicator(grid, &ascending, &position);
  EXPECT_EQ(position, kGridWhole);
}

TEST_F(EditDetailsWindowTest, HeaderDragsMoveRemoveAndResizeColumnsOfAnUntitledLayout) {
  Populate();
  Open(kDetailsViewRegions);
  auto kinds = [&] {
    std::vector<int> k;
    for (const EditDetailsColumn& c : details->layout.columns) k.push_back(c.kind);
    return k;
  };
  const int header = kGridHeaderHeight / 2;
  auto drag = [&](POINT from, POINT to) {
    GridPost(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    for (int i = 1; i <= 4; ++i) {
      GridPost(WM_MOUSEMOVE, MK_LBUTTON,
               MAKELPARAM(from.x + (to.x - from.x) * i / 4, static_cast<WORD>(static_cast<short>(from.y + (to.y - from.y) * i / 4))));
    }
    GridPost(WM_LBUTTONUP, 0, MAKELPARAM(to.x, static_cast<WORD>(static_cast<short>(to.y))));
  };
  // Name (last) dragged onto Start (first).
  drag(POINT{CellPoint(0, 3).x, header}, POINT{CellPoint(0, 0).x, header});
  EXPECT_EQ(kinds(), (std::vector<int>{kColName, kColRegionStart, kColMarkerEnd, kColMarkerLength}));
  wchar_t text[64] = {};
  GetWindowTextW(details->layoutBox, text, 64);
  EXPECT_STREQ(text, L"(Untitled)");
  // Start, the sort column, dragged out of the header: gone, and nothing sorts.
  drag(POINT{CellPoint(0, 1).x, header}, POINT{CellPoint(0, 1).x, 200});
  EXPECT_EQ(kinds(), (std::vector<int>{kColName, kColMarkerEnd, kColMarkerLength}));
  EXPECT_EQ(details->layout.sortKind, 0);
  // The right border of the first column widens it.
  RECT first{};
  EditDetailsGrid_GetCellRect(grid, 0, 0, &first);
  drag(POINT{first.right + 1, header}, POINT{first.right + 41, header});
  EXPECT_EQ(details->layout.columns[0].width, 192 + 40);
  // The last column stays.
  for (int i = 0; i < 3; ++i) drag(POINT{CellPoint(0, 0).x, header}, POINT{CellPoint(0, 0).x, 200});
  EXPECT_EQ(kinds().size(), 1u);
}

TEST_F(EditDetailsWindowTest, StoredViewKindsOutsideTheRangeAreClampedAndTheKeyframeViewOpens) {
  Populate();
  const struct {
    int stored, shown;
  } cases[] = {{-3, kDetailsViewNone}, {42, kDetailsViewCdTracks}, {kDetailsViewKeyframes, kDetailsViewKeyframes}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Open(c.stored);
    EXPECT_EQ(details->view, c.shown);
    EditDetails_Destroy(details);
    details = nullptr;
    Pump();
  }
}

TEST_F(EditDetailsWindowTest, SavedLayoutsKeepTheirColumnsAndBuiltInNamesAreRefused) {
  Populate();
  Open(kDetailsViewMarkers);
  ClickHeader(Column(kColName));  // sort by name
  ASSERT_EQ(EditDetails_SaveLayout(details, L"  By name  "), S_OK);
  EXPECT_EQ(details->layoutIndex, 1);
  EXPECT_EQ(EditDetails_SaveLayout(details, L"all fields"), E_ACCESSDENIED);
  EXPECT_EQ(EditDetails_DeleteLayout(details, L"All Fields"), E_ACCESSDENIED);
  // The save button with a built-in name in the box shows the box and saves nothing.
  SetWindowTextW(details->layoutBox, L"All Fields");
  ClickToolbarButton(kEditDetailsSaveButtonId);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(EditDetails_SavedLayoutNames(settings, kDetailsViewMarkers), std::vector<std::wstring>{L"By name"});

  EditDetails_SetLayout(details, 0);
  EditDetails_SetLayout(details, 1);
  EXPECT_EQ(details->layout.sortKind, kColName);
  EXPECT_EQ(Cell(0, Column(kColName)), L"alpha");

  // Fourteen slots at most: a fifteenth name saves nothing.
  for (int i = 1; i < kEditDetailsSavedSlots; ++i) {
    ASSERT_EQ(EditDetails_SaveLayout(details, (L"layout " + std::to_wstring(i)).c_str()), S_OK);
  }
  EXPECT_EQ(EditDetails_SaveLayout(details, L"one too many"), S_FALSE);
  EXPECT_EQ(EditDetails_SavedLayoutNames(settings, kDetailsViewMarkers).size(), 14u);
  ASSERT_EQ(EditDetails_DeleteLayout(details, L"By name"), S_OK);
  const auto names = EditDetails_SavedLayoutNames(settings, kDetailsViewMarkers);
  ASSERT_EQ(names.size(), 13u);
  EXPECT_EQ(names[0], L"layout 1");
}

TEST_F(EditDetailsWindowTest, TheToolbarShowsTheProgramsSaveAndDeletePicturesWithTheirTips) {
  // The program's shared button images, as start-up sets them.
  HIMAGELIST before = Toolbar_GetSharedImageList();
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  ASSERT_NE(images, nullptr);
  Toolbar_SetSharedImageLists(images, images, images);
  Populate();
  Open(kDetailsViewMarkers);
  HWND toolbar = Toolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0)), images);
  ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 2);
  const struct {
    int id, pictureOf;
    const wchar_t* tip;
  } cases[] = {{kEditDetailsSaveButtonId, CMD_FILE_SAVE, L"Save"}, {kEditDetailsDeleteButtonId, CMD_EDIT_DELETE, L"Delete"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TBBUTTON button{};
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)));
    EXPECT_EQ(button.idCommand, cases[i].id);
    EXPECT_GE(button.iBitmap, 0);
    EXPECT_EQ(button.iBitmap, Command_GetImageIndex(cases[i].pictureOf));
    EXPECT_EQ(TipOf(cases[i].id), cases[i].tip);
  }
  // The buttons sit in the strip, right of the layout box and above the grid.
  RECT bar{}, box{}, list{};
  GetWindowRect(details->toolbar, &bar);
  GetWindowRect(details->layoutBox, &box);
  GetWindowRect(details->grid, &list);
  EXPECT_GT(bar.right, bar.left);
  EXPECT_GE(bar.left, box.right);
  EXPECT_LE(bar.bottom, list.top);

  // Clicks on the buttons save the layout named in the box and delete it again.
  const struct {
    int button;
    const wchar_t* name;
    std::vector<std::wstring> saved;
  } clicks[] = {
      {kEditDetailsSaveButtonId, L"Clicked", {L"Clicked"}},
      {kEditDetailsSaveButtonId, L"Second", {L"Clicked", L"Second"}},
      {kEditDetailsDeleteButtonId, L"Clicked", {L"Second"}},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(testing::Message() << c.button << " " << testing::PrintToString(std::wstring(c.name)));
    SetWindowTextW(details->layoutBox, c.name);
    ClickToolbarButton(c.button);
    EXPECT_EQ(EditDetails_SavedLayoutNames(settings, kDetailsViewMarkers), c.saved);
  }
  EXPECT_TRUE(boxes.empty());
  EditDetails_Destroy(details);
  details = nullptr;
  Pump();
  Toolbar_SetSharedImageLists(before, before, before);
  ImageList_Destroy(images);
}

TEST_F(EditDetailsWindowTest, AWindowOpenedAgainShowsTheSavedLayoutItWasLeftOn) {
  Populate();
  Open(kDetailsViewMarkers);
  ClickHeader(Column(kColName));
  SetWindowTextW(details->layoutBox, L"By name");
  ClickToolbarButton(kEditDetailsSaveButtonId);
  ASSERT_EQ(details->layoutIndex, 1);
  EditDetails_Destroy(details);
  details = nullptr;
  Pump();
  Open(kDetailsViewMarkers);
  EXPECT_EQ(details->layoutIndex, 1);
  EXPECT_EQ(details->layout.sortKind, kColName);
  EXPECT_EQ(Cell(0, Column(kColName)), L"alpha");
}

TEST_F(EditDetailsWindowTest, ASavedLayoutNamingAnotherViewsColumnIsDeletedAndLaterSlotsMoveUp) {
  Populate();
  Open(kDetailsViewMarkers);
  ASSERT_EQ(EditDetails_SaveLayout(details, L"first"), S_OK);
  ASSERT_EQ(EditDetails_SaveLayout(details, L"second"), S_OK);
  // Slot 0 now names the Track column of the event views.
  HQZMETRIC columns = nullptr;
  ASSERT_EQ(QzMetric_OpenSubKey(settings, L"EditDetailsLayouts", &columns), S_OK);
  const uint8_t bad[] = {0, 0, 0, 0, 1, 0, 0, 0, kColTrack, 0, 64, 0};
  ASSERT_EQ(QzSetMetricBinary(columns, EditDetails_SlotId(kDetailsViewMarkers, 0), bad, sizeof(bad)), S_OK);
  QzMetric_Close(columns);
  EditDetailsLayout layout;
  EXPECT_FALSE(EditDetails_LoadLayout(settings, kDetailsViewMarkers, 1, &layout));
  EXPECT_EQ(EditDetails_SavedLayoutNames(settings, kDetailsViewMarkers), std::vector<std::wstring>{L"second"});
  ASSERT_TRUE(EditDetails_LoadLayout(settings, kDetailsViewMarkers, 1, &layout));
  EXPECT_EQ(layout.name, L"second");
  EXPECT_EQ(layout.columns.size(), 2u);
}

TEST_F(EditDetailsWindowTest, TheViewBoxSwitchesViewsAndKeepsTheChoiceInThePreferences) {
  Populate();
  Open(kDetailsViewEvents);
  const LRESULT count = SendMessageW(details->viewBox, CB_GETCOUNT, 0, 0);
  EXPECT_EQ(count, 6);  // every view but the keyframes
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(details->viewBox, CB_GETITEMDATA, i, 0) != kDetailsViewRegions) continue;
    SendMessageW(details->viewBox, CB_SETCURSEL, i, 0);
    SendMessageW(details->window, WM_COMMAND, MAKEWPARAM(kEditDetailsViewBoxId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(details->viewBox));
  }
  Pump();
  EXPECT_EQ(details->view, kDetailsViewRegions);
  EXPECT_EQ(g_editDetailsPrefs.view, kDetailsViewRegions);
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(Cell(0, Column(kColName)), L"verse");
}

// A skin whose window, text and face colours no system scheme has; its
// skinning switch as the case sets it.
class BoxColoursLook final : public IQzSkinLook {
 public:
  static constexpr COLORREF kWindow = RGB(0x10, 0x30, 0xC0), kText = RGB(0xC0, 0x10, 0x10);
  explicit BoxColoursLook(bool on) : on_(on), brush_(CreateSolidBrush(kWindow)) {}
  ~BoxColoursLook() { DeleteObject(brush_); }
  BOOL IsOn(QZSKINSWITCH which) override { return which == QZSKIN_ON && on_; }
  COLORREF Color(int index) override {
    return index == QZSKINCOLOR_WINDOW ? kWindow : index == QZSKINCOLOR_WINDOWTEXT ? kText : GetSysColor(index);
  }
  HBRUSH Brush(int index) override { return index == QZSKINCOLOR_WINDOW ? brush_ : nullptr; }
  HFONT CreateTooltipFont() override { return nullptr; }
  BOOL PaintFrame(HWND, QZSKINFRAME, DWORD) override { return FALSE; }
  HBRUSH ButtonColours(HDC, HWND) override { return nullptr; }
  HBRUSH ComboColours(HDC, HWND) override { return nullptr; }
  HBRUSH WindowBrush() const { return brush_; }

 private:
  bool on_;
  HBRUSH brush_;
};

// The layout box's edit field is on the skin's window colour; its drop-down
// list takes the skin's window and text colours only while skinning is on
// (the list's own colours otherwise). The colour messages come as the
// combo boxes hand them on from their edit field and list.
TEST_F(EditDetailsWindowTest, TheBoxesTakeTheSkinsColoursAndTheListsOnlyWithSkinningOn) {
  Populate();
  Open(kDetailsViewEvents);
  COMBOBOXINFO combo{sizeof combo};
  ASSERT_TRUE(GetComboBoxInfo(details->layoutBox, &combo));
  ASSERT_NE(combo.hwndItem, nullptr) << "the layout box has an edit field";
  struct Case {
    const char* name;
    bool skinning;
    UINT message;
    bool skinned;  // the skin's colours and brush, else the window leaves it to the default
  };
  const Case cases[] = {
      {"edit field, skinning on", true, WM_CTLCOLOREDIT, true},
      {"edit field, skinning off", false, WM_CTLCOLOREDIT, true},
      {"list, skinning on", true, WM_CTLCOLORLISTBOX, true},
      {"list, skinning off", false, WM_CTLCOLORLISTBOX, false},
  };
  HDC dc = GetDC(details->window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxColoursLook look(c.skinning);
    CQzScopedSkinLook installed(&look);
    SetBkColor(dc, RGB(1, 2, 3));
    SetTextColor(dc, RGB(4, 5, 6));
    HWND from = c.message == WM_CTLCOLOREDIT ? combo.hwndItem : combo.hwndList;
    const LRESULT brush = SendMessageW(details->layoutBox, c.message, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(from));
    if (c.skinned) {
      EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), look.WindowBrush());
      EXPECT_EQ(GetBkColor(dc), BoxColoursLook::kWindow);
      if (c.message == WM_CTLCOLORLISTBOX) EXPECT_EQ(GetTextColor(dc), BoxColoursLook::kText);
    } else {
      EXPECT_NE(reinterpret_cast<HBRUSH>(brush), look.WindowBrush());
      EXPECT_NE(GetBkColor(dc), BoxColoursLook::kWindow);
      EXPECT_NE(GetTextColor(dc), BoxColoursLook::kText);
    }
  }
  ReleaseDC(details->window, dc);
}

// The media window and the trimmer are not in this build: in the events view
// their commands say so in a box and change nothing; other views ignore them.
TEST_F(EditDetailsWindowTest, MediaWindowAndTrimmerCommandsTellWhatTheyWaitFor) {
  MakeTimeline({QZTRACK_AUDIO});
  AddEvent(0, 0, kSecond);
  struct Case {
    int view;
    UINT command;
    size_t boxes;
  };
  const Case cases[] = {{kDetailsViewEvents, kDetailsCmdSelectInMediaPool, 1},
                        {kDetailsViewEvents, kDetailsCmdOpenInTrimmer, 1},
                        {kDetailsViewMarkers, kDetailsCmdSelectInMediaPool, 0},
                        {kDetailsViewMarkers, kDetailsCmdOpenInTrimmer, 0}};
  Open(kDetailsViewEvents);
  const std::string before = StoredAll();
  const int steps = UndoSteps();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EditDetails_SetView(details, c.view);
    boxes.clear();
    ClickCell(0, 0);
    EditDetails_OnForwardedCommand(details, c.command);
    ASSERT_EQ(boxes.size(), c.boxes);
    if (c.boxes) EXPECT_NE(boxes[0].find(L"not part of this build"), std::wstring::npos) << std::string(boxes[0].begin(), boxes[0].end());
  }
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(StoredAll() == before);
}


// With the trimmer started, Open in Trimmer hands it the current row's event.
TEST_F(EditDetailsWindowTest, OpenInTrimmerHandsTheRowsEventToTheTrimmer) {
  MakeTimeline({QZTRACK_AUDIO});
  QZEVENT* event = AddEvent(0, 0, kSecond);
  struct RecordingTrimmer final : ITrackViewTrimmerOpener {
    HRESULT OpenEvent(QZEVENT* e, bool parent) override {
      opened = e;
      calls += parent ? 100 : 1;
      return S_OK;
    }
    QZEVENT* opened = nullptr;
    int calls = 0;
  } trimmer;
  TrackView_InstallTrimmerOpener(&trimmer);
  Open(kDetailsViewEvents);
  boxes.clear();
  ClickCell(0, 0);
  EditDetails_OnForwardedCommand(details, kDetailsCmdOpenInTrimmer);
  TrackView_InstallTrimmerOpener(nullptr);
  EXPECT_EQ(trimmer.calls, 1);
  EXPECT_EQ(trimmer.opened, event);
  EXPECT_TRUE(boxes.empty());
}

// With the media window installed, Select in Media Pool hands it the media
// of the selected rows' events (each once) and changes nothing.
TEST_F(EditDetailsWindowTest, SelectInMediaPoolHandsTheRowsMediaToTheMediaWindow) {
  MakeTimeline({QZTRACK_AUDIO});
  QZEVENT* first = AddEvent(0, 0, kSecond);
  QZEVENT* second = AddEvent(0, 2 * kSecond, kSecond);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\details\\pool.wav", &media), S_OK);
  media->AddStream(kMediaStreamAudio, 10 * kSecond);
  for (QZEVENT* e : {first, second}) {
    QZTAKE pattern{};
    pattern.length = e->length;
    ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
  }
  struct RecordingPool final : ITrackViewMediaWindow {
    HRESULT SelectMedia(QZMEDIA* const* m, int count, bool extend) override {
      chosen.assign(m, m + count);
      extended = extend;
      ++calls;
      return S_OK;
    }
    std::vector<QZMEDIA*> chosen;
    bool extended = true;
    int calls = 0;
  } pool;
  TrackView_InstallMediaWindow(&pool);
  Open(kDetailsViewEvents);
  const std::string before = StoredAll();
  const int steps = UndoSteps();
  boxes.clear();
  ClickCell(0, 0);
  EditDetails_OnForwardedCommand(details, kDetailsCmdSelectInMediaPool);
  EditDetails_SetView(details, kDetailsViewMarkers);
  EditDetails_OnForwardedCommand(details, kDetailsCmdSelectInMediaPool);  // not in other views
  TrackView_InstallMediaWindow(nullptr);
  EXPECT_EQ(pool.calls, 1);
  EXPECT_EQ(pool.chosen, std::vector<QZMEDIA*>{media});
  EXPECT_FALSE(pool.extended);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(StoredAll() == before);
}

}  // namespace
}  // namespace details_test
