// The Edit Details window for the tests: a main timeline over a project with
// an undo store, the window beside it in a parent of its own, helpers that
// deliver real mouse and key messages to the grid and its cell editor, and
// the project's stored form (tracks with their events and every marker list)
// for comparing states byte for byte.
#pragma once

#include "timeline/edit/tests/maintimelinefixture.h"

#include <string>
#include <vector>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/base/qzmetric.h"
#include "kernel/tests/fakeerrorbox.h"
#include "model/core/markers.h"
#include "model/services/markerstreams.h"
#include "persistence/markerpersist.h"
#include "persistence/markerstreamsmodelservice.h"
#include "timeline/edit/details/editdetailsedit.h"
#include "timeline/edit/details/editdetailsgrid.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "timeline/view/layout/timerulertext.h"
#include "framework/tests/streambytes.h"

namespace details_test {

using edit_test::kSecond;

// Names the settings store that SetUp and TearDown delete whole, so it must never match a product
// whose stored settings matter.
constexpr wchar_t kProduct[] = L"Tavro Details Test";
constexpr DWORD kVersion = 0x01000000;

// SetUp leaves details and grid null, so a test calls Open before any helper that reads a cell,
// clicks or types.
class EditDetailsTest : public edit_test::MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    savedDetails_ = g_editDetailsPrefs;
    g_editDetailsPrefs = EditDetailsPrefs{};
    // Pinned time settings keep cell texts predictable: with seconds and no ruler offset, an event
    // starting at 8 s reads "8.000".
    g_appPrefs.defaultTime.timeFormat = kTimeFormatSeconds;
    g_appPrefs.defaultTime.rulerOffset = 0;
    g_appPrefs.defaultTime.frameRate = 25.0;
    g_appPrefs.defaultTime.sampleRate = 48000;
    g_appPrefs.defaultTime.tempo = 120.0;
    g_appPrefs.defaultTime.beatsPerMeasure = 4;
    g_appPrefs.defaultTime.beatNoteValue = 4;
    // Clears layouts left by a run that never reached TearDown; a leftover would take a slot and
    // shift the expected layout indexes.
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, L"Details", &settings), S_OK);
    QzErrorHandler_InstallBox(&errorBox_);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroDetailsTestHost";
    RegisterClassW(&wc);
    host_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 60, 60,
                            900, 400, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host_, nullptr);
  }

  void TearDown() override {
    // The window goes before its parent, and the parent before its class, since a class with a
    // live window cannot be unregistered. The null checks cover a SetUp that stopped early and
    // tests that closed the window themselves.
    if (details) EditDetails_Destroy(details);
    details = nullptr;
    if (host_) DestroyWindow(host_);
    UnregisterClassW(L"TavroDetailsTestHost", GetModuleHandleW(nullptr));
    QzErrorHandler_InstallBox(nullptr);
    if (settings) QzMetric_Close(settings);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    g_editDetailsPrefs = savedDetails_;
    MainTimelineTest::TearDown();
    ModelServices_SetMarkerStreams(nullptr);
  }

  // The window on a view, over the project.
  void Open(int view) {
    // Creation takes no view argument, so the choice travels through the preferences. The value is
    // passed unchecked, which lets tests store kinds outside the range, such as 42.
    g_editDetailsPrefs.view = view;
    details = EditDetails_Create(host_, project, settings);
    ASSERT_NE(details, nullptr);
    grid = details->grid;
    RECT client{};
    GetClientRect(host_, &client);
    MoveWindow(details->window, 0, 0, client.right, client.bottom, TRUE);
    Pump();
  }

  _qzmarker* AddMarker(tQZLIST* list, int64_t position, int64_t length, bool region, const wchar_t* name,
                       const wchar_t* comment = nullptr) {
    _qzmarker* m = nullptr;
    EXPECT_EQ(Marker_Create(&m, position, length, region ? QZMARKER_F_REGION : 0, name, comment), S_OK);
    // Appends at the end whatever the position, so list order is call order: "beta" at 3 s added
    // before "alpha" at 1 s stays first in the list, though the marker view shows alpha first.
    EXPECT_EQ(QzList_InsertList(list, list->count, &m, 1), S_OK);
    return m;
  }

  int Rows() { return EditDetails_RowCount(details); }
  std::wstring Cell(int row, int column) {
    wchar_t buffer[1024] = {};
    GridCellDisplay d{buffer, 1024, buffer, 0, 0, 0, nullptr};
    EditDetails_GetCellDisplay(details, row, column, &d);
    // Reads the struct's pointer rather than the buffer, because the call may point it at other
    // text; null becomes an empty string.
    return d.text ? d.text : L"";
  }
  // Header drags reorder and remove columns, so an index found earlier may be stale afterwards;
  // look it up again.
  int Column(int kind) {
    for (size_t i = 0; i < details->layout.columns.size(); ++i) {
      if (details->layout.columns[i].kind == kind) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no column of kind " << kind;
    return -1;
  }
  POINT CellPoint(int row, int column) {
    RECT r{};
    EXPECT_TRUE(EditDetailsGrid_GetCellRect(grid, row, column, &r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  void GridPost(UINT message, WPARAM w, LPARAM l) {
    // Posted rather than sent, so the message passes through the queue; pumping at once lets its
    // effects finish before the test's next step.
    PostMessageW(grid, message, w, l);
    Pump();
  }
  void ClickCell(int row, int column, WPARAM keys = 0) {
    const POINT p = CellPoint(row, column);
    // The button flag is set on the press and absent on the release, as Windows reports it.
    // Modifier flags in keys travel only in the message; the keyboard state is untouched.
    GridPost(WM_LBUTTONDOWN, keys | MK_LBUTTON, MAKELPARAM(p.x, p.y));
    GridPost(WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
  }
  void ClickRowHeader(int row, WPARAM keys = 0) {
    const POINT p = CellPoint(row, 0);
    GridPost(WM_LBUTTONDOWN, keys | MK_LBUTTON, MAKELPARAM(kGridRowHeaderWidth / 2, p.y));
    GridPost(WM_LBUTTONUP, keys, MAKELPARAM(kGridRowHeaderWidth / 2, p.y));
  }
  void ClickHeader(int column) {
    const POINT p = CellPoint(0, column);
    GridPost(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, kGridHeaderHeight / 2));
    GridPost(WM_LBUTTONUP, 0, MAKELPARAM(p.x, kGridHeaderHeight / 2));
  }
  void GridKey(UINT key, bool ctrl = false, bool shift = false) {
    // Shift comes first here, the reverse of this method's own parameters. Key messages carry no
    // Ctrl or Shift flags, so the modifiers must stay in force until both messages are pumped.
    edit_test::ScopedModifiers modifiers(shift, ctrl);
    GridPost(WM_KEYDOWN, key, 1);
    GridPost(WM_KEYUP, key, 0xC0000001);
  }
  // F2 on the current cell, the text typed over the editor's, then Enter.
  void TypeIntoCurrentCell(const std::wstring& text) {
    GridKey(VK_F2);
    HWND editor = EditDetailsGrid_Editor(grid);
    ASSERT_NE(editor, nullptr) << "the cell did not open its editor";
    // Selects everything and clears it, so the typed text replaces the old value instead of
    // joining it.
    PostMessageW(editor, EM_SETSEL, 0, -1);
    PostMessageW(editor, WM_CLEAR, 0, 0);
    Pump();
    for (wchar_t c : text) PostMessageW(editor, WM_CHAR, c, 1);
    Pump();
    PostMessageW(editor, WM_KEYDOWN, VK_RETURN, 1);
    Pump();
  }
  void TypeIntoCell(int row, int column, const std::wstring& text) {
    ClickCell(row, column);
    TypeIntoCurrentCell(text);
  }

  // Clipboard text (empty when none).
  static std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      // Copies the text while the memory is locked. The handle belongs to the clipboard and is not
      // freed here.
      if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) text = p;
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  }
  static void SetClipboardText(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Room for the terminator too: "abc" takes 4 characters, 8 bytes. Once SetClipboardData
    // succeeds the system owns the block, so it is not freed.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
  }

  // Tracks, events and every marker list in their stored forms.
  std::string StoredAll() {
    std::string bytes = Stored();
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    for (tQZLIST* list : {project->markers, project->commandMarkers, project->keyframeMarkers, project->cdTracks}) {
      // A missing list writes -1 and an empty one 0, so the two compare as different. The count
      // also marks where each list begins, so a marker moved to the next list changes the bytes.
      const int32_t count = list ? list->count : -1;
      stream->Write(&count, sizeof(count), nullptr);
      for (int i = 0; list && i < list->count; ++i) {
        EXPECT_EQ(Marker_PersistToStream(*QzList_Item<_qzmarker*>(list, i), stream, 0), S_OK);
      }
    }
    return bytes + StreamBytes(stream);
  }

  // The operation code of the newest undo step.
  int LastStepOp() {
    int op = -1;
    UndoBuffer_GetLastOpCode(UndoBuffer_Store(project), &op);
    return op;
  }

  FakeErrorBox errorBox_{[this](HWND, const wchar_t*, const wchar_t* text, UINT) {
    // Null text is recorded as an empty string, so the number of boxes still counts every call.
    boxes.push_back(text ? text : L"");
    return IDOK;
  }};

  // A test that destroys the window itself must set this to null, or TearDown destroys it a second
  // time.
  EditDetailsWindow* details = nullptr;
  HWND grid = nullptr;
  HQZMETRIC settings = nullptr;
  std::vector<std::wstring> boxes;

 private:
  EditDetailsPrefs savedDetails_;
  HWND host_ = nullptr;
};

}  // namespace details_test
