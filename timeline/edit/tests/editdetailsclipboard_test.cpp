// The Edit Details clipboard through the grid's keys: copies as text and in
// the program's own format, pastes into cells and over rows, and deletes of
// whole rows, each one undo step that undo takes back byte for byte.
#include "timeline/edit/tests/editdetailsfixture.h"

namespace details_test {
namespace {

// A stand-in frame that notes the commands it is sent.
struct CommandTarget {
  // Static, since a window class takes a plain function pointer. The low word of wParam holds the
  // command id; the high word tells a menu from an accelerator, so it is dropped. Messages still
  // go on to DefWindowProcW.
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) commands.push_back(LOWORD(wp));
    return DefWindowProcW(w, m, wp, lp);
  }
  // Shared by all windows of the class and kept between tests in the same process, so a test
  // clears it before sending keys.
  static inline std::vector<UINT> commands;
};

class EditDetailsClipboardTest : public EditDetailsTest {
 protected:
  // Markers land one second apart starting at 1 s: {L"a", L"b", L"c"} gives positions 1 s, 2 s and
  // 3 s, which later checks rely on.
  void Markers(std::initializer_list<const wchar_t*> names) {
    int64_t t = kSecond;
    for (const wchar_t* name : names) {
      AddMarker(project->markers, t, 0, false, name);
      t += kSecond;
    }
  }
  // Names come in list order. The list holds regions as well as markers, so regions are skipped by
  // their flag, and a null name reads as an empty string.
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    for (int i = 0; i < project->markers->count; ++i) {
      const _qzmarker* m = *QzList_Item<_qzmarker*>(project->markers, i);
      if (!(m->flags & QZMARKER_F_REGION)) names.push_back(m->name ? m->name : L"");
    }
    return names;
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
  // Shift extends the selection from (0, 0) to a block of two rows by two columns. Such a partial
  // copy carries no header line.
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
  // The line ends are mixed on purpose: CR LF and a bare LF both separate lines, and the last line
  // needs no ending.
  SetClipboardText(L"first\r\nsecond\nthird");
  ClickCell(1, Column(kColName));
  const int steps = UndoSteps();
  GridKey('V', true);
  // The lines run down from the clicked cell, so rows 1 to 3 are renamed and row 0 keeps its name.
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a", L"first", L"second", L"third"}));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(LastStepOp(), 1115);  // Paste Cell
  UndoAndRefresh();
  EXPECT_TRUE(StoredAll() == before);
  // A piece ended by a tab ends the paste.
  SetClipboardText(L"x\ty\r\nz");
  ClickCell(0, Column(kColName));
  GridKey('V', true);
  // Row 0 takes "x"; the tab after it stops the paste, so neither "y" nor "z" reaches a cell and
  // row 1 is still "b".
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"x", L"b", L"c", L"d"}));
}

TEST_F(EditDetailsClipboardTest, PastedTimesThatDoNotParseLeaveTheirCells) {
  MakeTimeline({QZTRACK_AUDIO});
  Markers({L"a", L"b", L"c"});
  Open(kDetailsViewMarkers);
  // A line that does not parse still uses up its row: 7.000 goes to row 0, row 1 keeps its 2 s,
  // and 9.000 goes to row 2 instead of moving up.
  SetClipboardText(L"7.000\r\nnonsense\r\n9.000\r\n");
  ClickCell(0, Column(kColPosition));
  GridKey('V', true);
  std::vector<int64_t> positions;
  for (int i = 0; i < project->markers->count; ++i) positions.push_back((*QzList_Item<_qzmarker*>(project->markers, i))->position);
  // Sorted so that the check does not depend on where the list puts markers whose positions have
  // changed.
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
    // The first pass opens the window, the second switches the same window to the markers view.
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
  // Counted after the cut, so the check below measures the paste alone.
  const int steps = UndoSteps();
  // Pasted over row 0: that row goes, the stored one comes.
  ClickRowHeader(0);
  GridKey('V', true);
  // The stored "b" takes the place of "a", and its position of 2 s keeps it ahead of "c" at 3 s.
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"b", L"c"}));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(LastStepOp(), 9);  // Insert Marker
  const _qzmarker* b = *QzList_Item<_qzmarker*>(project->markers, 0);
  EXPECT_EQ(b->position, 2 * kSecond);
  EXPECT_NE(b->number, 0u);  // a fresh number: the copy stores none
  // Rows of markers are refused by the regions view, and by single cells.
  EditDetails_SetView(details, kDetailsViewRegions);
  AddMarker(project->markers, 0, kSecond, true, L"r");
  // The region was added straight to the model, so the grid must collect its rows again before row
  // 0 can be clicked.
  EditDetails_Refresh(project, nullptr, kDetailsViewRegions);
  const std::string before = StoredAll();
  ClickRowHeader(0);
  GridKey('V', true);
  ClickCell(0, 0);
  GridKey('V', true);
  // One message box for each refused paste: the first over a region's row, the second into a
  // single cell.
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
  // One row was selected but the text has two lines, so two rows are covered: the events at 0 s
  // and 2 s go, and the one at 4 s stays.
  EXPECT_EQ(EventOf(0, 0)->start, 4 * kSecond);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(LastStepOp(), 35);  // Paste Event
}

TEST_F(EditDetailsClipboardTest, TextLinesPastedOverMarkerRowsBecomeNewMarkers) {
  MakeTimeline({QZTRACK_AUDIO});
  Markers({L"old"});
  Open(kDetailsViewMarkers);
  const std::string before = StoredAll();
  SetClipboardText(L"5.000\tfive\r\n6.000\tsix\r\n");
  ClickRowHeader(0);
  GridKey('V', true);
  // Each line's tabbed pieces fill Position and Name. The first line replaces "old"; the second
  // has no row to cover and still becomes a marker.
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
  // Created without WS_VISIBLE and never shown: the window exists just to receive messages.
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  details->commandTarget = frame;
  CommandTarget::commands.clear();
  ClickCell(0, 0);
  GridKey('Z', true);
  GridKey('Y', true);
  // Comparing the whole vector checks the order too, and that the two keys sent no further
  // command.
  EXPECT_EQ(CommandTarget::commands, (std::vector<UINT>{kFrameCmdUndo, kFrameCmdRedo}));
  // The window goes first, because UnregisterClassW fails while a window of the class still
  // exists.
  DestroyWindow(frame);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

}  // namespace
}  // namespace details_test
