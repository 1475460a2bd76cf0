// The Track Motion window's keyframe strip, preset bar and toolbar menus
// driven by real mouse and key messages, then the track's motion set and the
// settings store checked: the strip shows and edits the set's rows, copies
// and pastes whole keyframes through the Windows clipboard in the stored
// record form (checked against records built here from the documented
// layout), presets keep one record each in the settings store and give it
// back, and the compositing-mode and layout menus switch the track and the
// views. Every edit is one undo step giving the stored form back byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/base/qzmetric.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/trackmotion.h"
#include "model/video/videocontext.h"
#include "motion/common/motionrefresh.h"
#include "motion/modelview/modelview.h"
#include "motion/presets/keyframepresets.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"
#include "motion/trackmotion/trackmotionpersist.h"
#include "motion/trackmotionmodelservice.h"
#include "motion/trackmotionwindow/trackmotionsource.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/headers/trackcompositingmode.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/edit/clipboard/rangeenvelopes.h"
#include "model/services/undorecorder.h"
#include "kernel/vocabulary/refreshflags.h"
#include "framework/appprefs.h"
#include "timeline/view/tests/stripinput.h"
#include "ui/keymap/keymap.h"

namespace {

// Each test works on a real, visible window opened over one video track, and reads results from
// the track's motion set, the clipboard or the settings store. The fixture opens the store and
// registers the motion service before it adds the track and opens the window, and its helpers turn
// times and rows into strip pixels. A typical edit test takes the stored form, makes the gesture,
// then hands both states to ExpectOneStep, which undoes and redoes it. Times are whole ticks,
// 10,000,000 to the second.
constexpr int64_t kSecond = 10000000;
constexpr wchar_t kProduct[] = L"Tavro Motion Strip Test";
constexpr DWORD kVersion = 0x0A000000;

// The stored record of a Position keyframe, byte by byte from the layout:
// length, curve, time, the box's 20 doubles, smoothness, the extras.
std::vector<uint8_t> PositionRecord(const TrackMotionKeyframe& k, double divideX = 1.0) {
  // The fields fill the record without gaps: 4 + 4 + 8 bytes, then 20 doubles from 16 to 176, 8
  // for smoothness, then 4 + 24 + 8 of extras, ending at 220.
  std::vector<uint8_t> r(220, 0);
  auto put = [&](size_t at, const void* v, size_t n) { std::memcpy(r.data() + at, v, n); };
  const uint32_t length = 220;
  put(0, &length, 4);
  put(4, &k.curve, 4);
  put(8, &k.time, 8);
  tBOUNDINGEDITBOX box = k.box;
  // Only the horizontal values of the copied box are divided, so the caller's keyframe stays as it
  // was. The default divisor of 1 gives the clipboard form, and the set's aspect gives the preset
  // form.
  box.centreOffset.x /= divideX, box.position.x /= divideX, box.size.x /= divideX;
  // The loop steps through the box as one run of 20 doubles, so it relies on centreOffset.x being
  // the first of them and on no other kind of field in between.
  const double* d = &box.centreOffset.x;
  for (int i = 0; i < 20; ++i) put(16 + 8 * i, &d[i], 8);
  put(176, &k.smoothness, 8);
  put(184, &k.extras.mode, 4);
  put(188, k.extras.vector, 24);
  put(212, &k.extras.last, 8);
  return r;
}

// Gives an empty vector when the clipboard cannot be opened or lacks the format, so callers check
// the size before reading. The block belongs to the clipboard and is only locked and copied, not
// freed. GlobalSize may report more than was asked for at allocation, so the result can have extra
// bytes at the end.
std::vector<uint8_t> ClipboardBytes(const wchar_t* format) {
  std::vector<uint8_t> bytes;
  if (!OpenClipboard(nullptr)) return bytes;
  if (HGLOBAL block = GetClipboardData(RegisterClipboardFormatW(format))) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    if (p) bytes.assign(p, p + GlobalSize(block));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return bytes;
}

// The base fixture supplies the project, the undo stack and Stored(). This one adds a settings
// store of its own, one video track and the open window.
class TrackMotionStripTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    // Presets or layouts left under this product name by an interrupted run would change the
    // counts the tests check, so the store starts out empty.
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, L"Application", &settings), S_OK);
    TrackMotionWindow_SetSettings(settings);
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    project->length = 20 * kSecond;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    Open();
  }
  void TearDown() override {
    TrackMotionWindow_InstallMenuChooser(nullptr);
    // The window writes its layout table to the settings store as it closes, so it has to go
    // before the store is detached and closed further down.
    TrackMotionWindow_Close();
    UndoTest::TearDown();
    ModelServices_SetTrackMotion(nullptr);
    TrackMotionWindow_SetSettings(nullptr);
    QzMetric_Close(settings);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    // The clipboard is shared by the whole desktop, so a keyframe copied here would otherwise
    // still be there for the next test to paste.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  void Open() {
    ASSERT_EQ(TrackMotionWindow_Open(track, FALSE, 0), S_OK);
    w = TrackMotionWindow_Get();
    ASSERT_NE(w, nullptr);
    // A fixed size gives the strip and the views the same room in every run, whatever size the
    // window opened with.
    SetWindowPos(w->window, nullptr, 0, 0, 1100, 800, SWP_NOZORDER | SWP_NOMOVE);
    strip = TrackMotionWindow_Strip(w);
    ASSERT_NE(strip, nullptr);
    stripWindow = KeyframeStrip_Window(strip);
    ASSERT_TRUE(IsWindowVisible(stripWindow));
  }
  // The pointer is read from the track at each call and not kept, so a test that goes through undo
  // and redo looks at the set the track holds now.
  TrackMotionData* Set() { return static_cast<TrackMotionData*>(track->video.blocks[0].motion); }
  // Unlike Stored(), this covers the motion set alone. The length comes from the stream's Stat,
  // because the memory block behind it may be larger than what was written. The bytes are copied
  // out before Release, which frees the block along with the stream. A failure gives an empty
  // vector.
  std::vector<uint8_t> MotionBytes() {
    IStream* s = nullptr;
    std::vector<uint8_t> bytes;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s))) return bytes;
    if (SUCCEEDED(TrackMotion_Persist(Set(), s))) {
      HGLOBAL block = nullptr;
      GetHGlobalFromStream(s, &block);
      STATSTG st{};
      s->Stat(&st, STATFLAG_NONAME);
      const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
      bytes.assign(p, p + st.cbSize.QuadPart);
      GlobalUnlock(block);
    }
    s->Release();
    return bytes;
  }
  // Row 0 starts with a keyframe at time 0, so the first one a test adds after that is index 1 and
  // the next later one index 2.
  TrackMotionKeyframe* Position(int i) { return QzList_Item<TrackMotionKeyframe>(Set()->rows[0], i); }
  int X(int64_t time) const { return KeyframeStrip_TimeToX(strip, time); }
  // Aims at the middle of the row, so a click does not land on the border between two rows.
  int Y(int row) const { return KeyframeStrip_RowTop(strip, row) + strip->rowHeight / 2; }
  void Mouse(UINT message, int x, int y, WPARAM keys = 0) { SendMessageW(stripWindow, message, keys, MAKELPARAM(x, y)); }
  // Any capture left by an earlier gesture is dropped first, and the pointer is moved to the spot
  // before the press, as a real mouse would do.
  void Click(int x, int y) {
    ReleaseCapture();
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
  }
  // The button stays down through four equal moves. From x 100 to 200 they land on 125, 150, 175
  // and 200, so the release comes where the last move already was.
  void Drag(int x0, int y, int x1) {
    ReleaseCapture();
    Mouse(WM_MOUSEMOVE, x0, y);
    Mouse(WM_LBUTTONDOWN, x0, y, MK_LBUTTON);
    for (int step = 1; step <= 4; ++step) Mouse(WM_MOUSEMOVE, x0 + (x1 - x0) * step / 4, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x1, y);
  }
  // Checks that the gesture changed something, that one undo restores `before` and that one redo
  // restores `after`. The project ends in the state after the gesture, so a test can carry on from
  // there. The strings are compared inside a boolean, which keeps their binary content out of the
  // failure message.
  void ExpectOneStep(const std::string& before, const std::string& after) {
    ASSERT_TRUE(before != after) << "the gesture changed nothing";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_TRUE(Stored() == before) << "one undo takes the whole gesture back";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
    EXPECT_TRUE(Stored() == after) << "redo";
  }
  // A Position keyframe at `time` with every field set.
  void Keyframe(int64_t time, double shift) {
    tBOUNDINGEDITBOX box;
    // Starting from the box the set already gives at this time means that fields not assigned
    // below keep the default or in-between value.
    TrackMotion_GetBoxAt(&box, project, Set(), FALSE, 0, time, FALSE, 0.0);
    box.position.x = 0.3 + shift, box.position.y = -0.2, box.size.x *= 0.5, box.size.y = 0.625;
    box.rotation.z = 0.25 + shift, box.centreOffset.x = 0.125;
    TrackMotion_SetKeyframeBox(Set(), 0, time, &box, FALSE);
    // The keyframe is looked up by its time, since its index depends on which others are already
    // in the row.
    TrackMotionKeyframe* k = Position(TrackMotion_FindKeyframe(Set()->rows[0], time));
    // The box call takes only a time and a box, so the curve, smoothness and extras are written
    // straight into the keyframe to give the record comparisons values to catch.
    k->curve = 4, k->smoothness = 0.375, k->extras.mode = 2, k->extras.vector[0] = 0.5;
    // The set was changed behind the window's back, so the window and its strip are told to read
    // it again before a test clicks on them.
    TrackMotionWindow_Refresh(w);
  }

  HQZMETRIC settings = nullptr;
  QZTRACK* track = nullptr;
  // Open fills this and the two strip members below. They are valid until the window closes, and a
  // test that reopens it must go through Open again.
  TrackMotionWindow* w = nullptr;
  KeyframeStrip* strip = nullptr;
  HWND stripWindow = nullptr;
};

TEST_F(TrackMotionStripTest, TheStripShowsTheRowsSelectsAndMovesKeyframesAsOneStep) {
  Keyframe(2 * kSecond, 0);
  Keyframe(5 * kSecond, 0.1);
  KeyframeSourceDesc* desc = &strip->keys.desc;
  EXPECT_EQ(KeyframeSource_GetRowCount(desc), 3);
  // The keyframe at time 0 and the two added above.
  EXPECT_EQ(KeyframeSource_GetKeyframeCount(desc, 0), 3);
  wchar_t name[64] = L"";
  desc->GetRowName(desc, 2, name, 64);
  EXPECT_STREQ(name, L"2D Glow");
  // A click selects the keyframe in the set and moves the window's edit cursor to it.
  Click(X(5 * kSecond), Y(0));
  EXPECT_TRUE(Position(2)->flags & kTrackMotionKeySelected);
  EXPECT_FALSE(Position(1)->flags & kTrackMotionKeySelected);
  EXPECT_EQ(w->cursor, strip->ctx->cursor);
  // A drag moves it as one undo step.
  const std::string before = Stored();
  Drag(X(5 * kSecond), Y(0), X(8 * kSecond));
  // Pixels are coarser than ticks, so the landing time is checked to within a twentieth of a
  // second.
  EXPECT_NEAR(static_cast<double>(Position(2)->time), 8.0 * kSecond, 0.05 * kSecond);
  // Keyframe computed this as 0.3 + 0.1, which in doubles is exactly 0.4, so an exact comparison
  // holds.
  EXPECT_EQ(Position(2)->box.position.x, 0.4) << "the keyframe moves whole";
  ExpectOneStep(before, Stored());
}

TEST_F(TrackMotionStripTest, TheShadowRowsCheckBoxSwitchesTheShadowAsOneStep) {
  RECT button;
  ASSERT_EQ(KeyframeStrip_RowButtonRect(&button, strip, 1), kRowButtonCheck);
  ASSERT_EQ(KeyframeStrip_RowButtonRect(&button, strip, 0), kRowButtonNone);
  // The call for row 0 used the same rectangle, so row 1's button is fetched again before its
  // centre is clicked.
  KeyframeStrip_RowButtonRect(&button, strip, 1);
  const std::string before = Stored();
  Click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  EXPECT_TRUE(Set()->flags & kTrackMotionShadowOn);
  ExpectOneStep(before, Stored());
}

TEST_F(TrackMotionStripTest, CopyAndPasteCarryTheWholeKeyframeInTheStoredRecordForm) {
  Keyframe(2 * kSecond, 0);
  Click(X(2 * kSecond), Y(0));
  ASSERT_TRUE(Position(1)->flags & kTrackMotionKeySelected);
  SendMessageW(stripWindow, WM_COPY, 0, 0);
  // On the clipboard: a count, then the record.
  const std::vector<uint8_t> clip = ClipboardBytes(L"Ulvo Tavro Video Track Motion Keyframes 0");
  // 4 bytes of count and one 220-byte record. The block may be larger, so this is a lower bound
  // and the comparison below stops at the record's end.
  ASSERT_GE(clip.size(), 224u);
  uint32_t count = 0;
  std::memcpy(&count, clip.data(), 4);
  EXPECT_EQ(count, 1u);
  const std::vector<uint8_t> want = PositionRecord(*Position(1));
  EXPECT_TRUE(std::equal(want.begin(), want.end(), clip.begin() + 4)) << "the record, byte for byte";

  TrackView_SetCursorAndSelection(strip->ctx, 9 * kSecond, 0, kSelectNoHistory);
  const std::string before = Stored();  // the cursor is part of the set's stored form
  SendMessageW(stripWindow, WM_PASTE, 0, 0);
  const int at = TrackMotion_FindKeyframe(Set()->rows[0], 9 * kSecond);
  ASSERT_GE(at, 0);
  std::vector<uint8_t> pasted = PositionRecord(*Position(at));
  std::vector<uint8_t> source = PositionRecord(*Position(1));
  // Bytes 8 to 15 hold the time, the one field that has to differ between a keyframe and its
  // pasted copy.
  std::memset(pasted.data() + 8, 0, 8), std::memset(source.data() + 8, 0, 8);  // all but the time
  EXPECT_TRUE(pasted == source);
  EXPECT_TRUE(Position(at)->flags & kTrackMotionKeySelected) << "the pasted keyframe is the selection";
  ExpectOneStep(before, Stored());

  // The strip pastes over a keyframe at the cursor; a Position keyframe does
  // not paste into the shadow row.
  const int keyframes = Set()->rows[0]->count;
  // The cursor is still on the keyframe pasted at 9 s, so this paste meets an occupied time and
  // the row's count must not grow.
  SendMessageW(stripWindow, WM_PASTE, 0, 0);
  EXPECT_EQ(Set()->rows[0]->count, keyframes);
  // The window and the strip each have a current row, and both are set to the shadow row before
  // pasting.
  TrackMotionWindow_SetRow(w, kTrackMotionRowShadow);
  KeyframeStrip_SetCurrentRow(strip, kTrackMotionRowShadow, TRUE);
  const int shadows = Set()->rows[1]->count;
  SendMessageW(stripWindow, WM_PASTE, 0, 0);
  EXPECT_EQ(Set()->rows[1]->count, shadows);
}

TEST_F(TrackMotionStripTest, PasteFlagsOverwriteOffsetAndPin) {
  KeyframeSourceDesc* desc = &strip->keys.desc;
  Keyframe(3 * kSecond, 0);
  TrackMotionClipItem item{};
  item.row = 0;
  // The item holds its own copy of the keyframe, so pastes that change the row do not alter what
  // the next case pastes.
  std::memcpy(&item.keyframe, Position(1), sizeof(TrackMotionKeyframe));
  struct Case {
    int flags;
    int64_t time;
    int64_t lands;
    int count;  // keyframes of the row after the paste
    bool selected, pinned;
  } cases[] = {
      {0, 3 * kSecond, 3 * kSecond + 1, 3, false, false},
      {kTrackMotionPasteOverwrite, 3 * kSecond, 3 * kSecond, 3, false, false},
      {kTrackMotionPasteOffset | kTrackMotionPasteSelect, kSecond, 4 * kSecond, 4, true, false},
      {kTrackMotionPastePin, 6 * kSecond, 6 * kSecond, 5, false, true},
  };
  for (const Case& c : cases) {
    // The call returns the item's own time, 3 s, in every case and not the time it landed on.
    EXPECT_EQ(desc->PasteKeyframe(desc, 0, c.time, c.flags, &item), 3 * kSecond) << c.flags;
    const int at = TrackMotion_FindKeyframe(Set()->rows[0], c.lands);
    ASSERT_GE(at, 0) << c.flags;
    EXPECT_EQ(Set()->rows[0]->count, c.count) << c.flags;
    EXPECT_EQ((Position(at)->flags & kTrackMotionKeySelected) != 0, c.selected) << c.flags;
    EXPECT_EQ((Position(at)->flags & kTrackMotionKeyPinned) != 0, c.pinned) << c.flags;
  }
}

TEST_F(TrackMotionStripTest, PresetsKeepOneRecordEachAndGiveItBack) {
  Keyframe(2 * kSecond, 0);
  TrackMotionWindow_SetCursor(w, 2 * kSecond);
  SetWindowTextW(w->presetCombo, L"Corner");
  SendMessageW(GetDlgItem(w->window, kTmCmdSavePreset), BM_CLICK, 0, 0);
  // The stored record: the keyframe with its horizontal values divided by the set's aspect.
  std::vector<uint8_t> stored(400);
  // The size goes in as the buffer's room and comes back as the stored length. Cutting the vector
  // to it makes the comparison below check the length as well as the content.
  DWORD size = static_cast<DWORD>(stored.size());
  ASSERT_EQ(QzGetMetricBinary(settings, 4800, stored.data(), &size), S_OK);
  stored.resize(size);
  // Taken by value, because the row is edited further down and the original is needed again for
  // comparison.
  TrackMotionKeyframe k = *Position(1);
  EXPECT_TRUE(stored == PositionRecord(k, Set()->aspect));
  EXPECT_EQ(SendMessageW(w->presetCombo, CB_GETCOUNT, 0, 0), 2) << "the default item and the preset";

  // Chosen at another time, the preset gives the keyframe back there, as one step.
  TrackMotionWindow_SetCursor(w, 7 * kSecond);
  const std::string before = Stored();
  // CB_SETCURSEL does not notify the parent window, so the selection message a user's choice would
  // cause is sent by hand on the next line.
  SendMessageW(w->presetCombo, CB_SETCURSEL, 1, 0);
  SendMessageW(w->window, WM_COMMAND, MAKEWPARAM(kTmPresetComboId, CBN_SELENDOK),
               reinterpret_cast<LPARAM>(w->presetCombo));
  const int at = TrackMotion_FindKeyframe(Set()->rows[0], 7 * kSecond);
  ASSERT_GE(at, 0);
  // Both records use the default divisor of 1, so a match shows that the horizontal values stored
  // divided by the aspect came back to full size.
  std::vector<uint8_t> recalled = PositionRecord(*Position(at)), original = PositionRecord(k);
  std::memset(recalled.data() + 8, 0, 8), std::memset(original.data() + 8, 0, 8);
  EXPECT_TRUE(recalled == original) << "byte for byte but the time";
  ExpectOneStep(before, Stored());

  // The default item stores the row's default keyframe; it cannot be replaced.
  SendMessageW(w->presetCombo, CB_SETCURSEL, 0, 0);
  SendMessageW(w->window, WM_COMMAND, MAKEWPARAM(kTmPresetComboId, CBN_SELENDOK),
               reinterpret_cast<LPARAM>(w->presetCombo));
  tBOUNDINGEDITBOX d;
  TrackMotion_DefaultBox(&d, 0, FALSE, project);
  // After the redo, `at` still names the keyframe at 7 s, which the default item has now
  // overwritten.
  EXPECT_EQ(Position(at)->box.size.x, d.size.x);
  EXPECT_EQ(Position(at)->box.position.x, 0);
  SendMessageW(w->presetCombo, CB_SETCURSEL, 0, 0);
  // The count of message boxes so far is kept, so the check below sees only the one this save
  // causes.
  const int boxes = errorBoxes;
  SendMessageW(GetDlgItem(w->window, kTmCmdSavePreset), BM_CLICK, 0, 0);
  EXPECT_EQ(errorBoxes, boxes + 1) << "the built-in preset is refused with a message";
  // The default item is in the list but not in the store, so one saved preset counts as 1 here
  // while the combo box showed 2.
  EXPECT_EQ(KeyframePresets_Count(settings, 4800), 1);
}

TEST_F(TrackMotionStripTest, DeletingAPresetMovesTheLaterOnesDown) {
  const wchar_t* names[5] = {L"one", L"two", L"three", L"four", L"five"};
  for (int i = 0; i < 5; ++i) {
    TrackMotionWindow_SetCursor(w, (i + 1) * kSecond);
    // With no item selected, the save goes by the typed name. A selection left from the previous
    // round would no longer test that.
    SendMessageW(w->presetCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(w->presetCombo, names[i]);
    SendMessageW(GetDlgItem(w->window, kTmCmdSavePreset), BM_CLICK, 0, 0);
  }
  ASSERT_EQ(KeyframePresets_Count(settings, 4800), 5);
  std::vector<uint8_t> fourth;
  // The fourth preset's bytes are read before the delete, to compare with whatever holds id 3
  // afterwards.
  ASSERT_EQ(KeyframePresets_Read(settings, 4800, 4, &fourth), S_OK);
  // The default item takes list position 0, so a preset's position in the list equals its id.
  SendMessageW(w->presetCombo, CB_SETCURSEL, 3, 0);  // preset 3 ("three")
  SendMessageW(GetDlgItem(w->window, kTmCmdDeletePreset), BM_CLICK, 0, 0);
  EXPECT_EQ(KeyframePresets_Count(settings, 4800), 4);
  wchar_t name[64];
  KeyframePresets_GetName(settings, 4800, 3, name, 64);
  EXPECT_STREQ(name, L"four");
  KeyframePresets_GetName(settings, 4800, 4, name, 64);
  EXPECT_STREQ(name, L"five");
  std::vector<uint8_t> third;
  ASSERT_EQ(KeyframePresets_Read(settings, 4800, 3, &third), S_OK);
  EXPECT_TRUE(third == fourth) << "preset 4 moved to id 3 whole";
  // Saving under an existing name with nothing selected replaces that preset.
  SendMessageW(w->presetCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // Typed in capitals on purpose: it must match the stored "two" regardless of case, so the count
  // stays at 4 and does not become 5.
  SetWindowTextW(w->presetCombo, L"TWO");
  TrackMotionWindow_SetCursor(w, 9 * kSecond);
  SendMessageW(GetDlgItem(w->window, kTmCmdSavePreset), BM_CLICK, 0, 0);
  EXPECT_EQ(KeyframePresets_Count(settings, 4800), 4);
}

// The menu command the chooser below picks. A test sets it before it presses the button that opens
// the menu.
int g_choice = 0;
// Answers a menu without showing it. GetMenuState returns -1 for a command the menu does not
// contain, and the answer is then 0, no choice, so a command that is not offered cannot be
// switched on by the test.
int ChooseIfOffered(HMENU menu, HWND, POINT) {
  return GetMenuState(menu, static_cast<UINT>(g_choice), MF_BYCOMMAND) == static_cast<UINT>(-1) ? 0 : g_choice;
}
// Lives at file scope because the window is given its address, which must stay valid until
// TearDown uninstalls the chooser.
QzMenuChooserCall g_chooseIfOffered(&ChooseIfOffered);

TEST_F(TrackMotionStripTest, TheModeAndLayoutMenusSwitchTheTrackAndTheViewsWhoseEdgesMoveAndAreKept) {
  g_appPrefs.askMotionInto3d = 0;
  TrackMotionWindow_InstallMenuChooser(&g_chooseIfOffered);
  TrackMotionFxParams fx{{0, 0, 0, 1}, 0.2, 0.5, 1};
  // Gives the shadow row a keyframe at 3 s, so that finding just one keyframe in it after the
  // switch to 3-D means something was removed.
  TrackMotion_SetKeyframeFx(&fx, Set(), 1, 3 * kSecond);
  g_choice = kCmdComposite3dSourceAlpha;
  const std::vector<uint8_t> before = MotionBytes();
  const int32_t modeBefore = track->video.blocks[0].mode;
  SendMessageW(w->modeButton, BM_CLICK, 0, 0);

  // Asking for the same mode again gives S_FALSE, which shows that the button's menu had already
  // set it.
  EXPECT_EQ(TrackMotionWindow_SetCompositingMode(w, kCmdComposite3dSourceAlpha), S_FALSE) << "the mode is set";
  EXPECT_EQ(track->video.blocks[0].mode, kCompositing3DSourceAlpha);
  EXPECT_TRUE(TrackMotionWindow_Is3D(w));
  EXPECT_EQ(w->layout, w->layout3D);
  EXPECT_TRUE(IsWindowVisible(w->layoutButton));
  EXPECT_EQ(Set()->rows[1]->count, 1) << "entering 3-D empties the shadow row";
  EXPECT_EQ(KeyframeSource_GetRowCount(&strip->keys.desc), 1);
  // One step takes the mode and the motion's conversion back (the track's
  // change counter, which only grows, is no part of it).
  const std::vector<uint8_t> after = MotionBytes();
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
  EXPECT_EQ(track->video.blocks[0].mode, modeBefore);
  EXPECT_TRUE(MotionBytes() == before);
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  EXPECT_TRUE(MotionBytes() == after);

  g_choice = kTmCmdLayoutFirst + 3;  // the top view over the perspective view
  SendMessageW(w->layoutButton, BM_CLICK, 0, 0);
  ASSERT_EQ(w->layout, 3);
  EXPECT_EQ(ModelView_GetViewType(w->views[0]), kViewTop);
  EXPECT_FALSE(IsWindowVisible(w->views[2]));
  // The edge between the two views, dragged far down, stops at 0.9 of the area.
  RECT top;
  GetWindowRect(w->views[0], &top);
  // The middle of the gap just below the upper view. GetWindowRect works in screen coordinates, so
  // the point is converted to the window's own before it goes into the messages.
  POINT edge{(top.left + top.right) / 2, top.bottom + kTmSplitGap / 2};
  ScreenToClient(w->window, &edge);
  SendMessageW(w->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge.x, edge.y));
  // 2000 pixels is well beyond the window's height of 800, so the limit and not the pointer
  // decides where the edge stops.
  SendMessageW(w->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge.x, edge.y + 2000));
  SendMessageW(w->window, WM_LBUTTONUP, 0, MAKELPARAM(edge.x, edge.y + 2000));
  // The window keeps view edges in thousandths, so 900 is 0.9 of the area. The lower view's top
  // has to follow the upper view's bottom, or the two would overlap or leave a hole.
  EXPECT_EQ(w->viewFractions[0].bottom, 900);
  EXPECT_EQ(w->viewFractions[1].top, 900);
  // The table goes to the settings store when the window closes, and comes back.
  TrackMotionWindow_Close();
  // One record per view, a layout's views next to each other, so view v of layout n is at n *
  // kTmViews + v.
  std::vector<TrackMotionLayoutRecord> table(kTmLayouts * kTmViews);
  DWORD size = static_cast<DWORD>(table.size() * sizeof(TrackMotionLayoutRecord));
  ASSERT_EQ(QzGetMetricBinary(settings, 2150, table.data(), &size), S_OK);
  EXPECT_EQ(size, 1120u);
  // The store holds the edge as a fraction, 0.9, where the open window has 900.
  EXPECT_DOUBLE_EQ(table[3 * kTmViews + 0].bottom, 0.9);
  EXPECT_EQ(table[3 * kTmViews + 1].type, kViewPerspective);
  // A layout the test did not touch is stored with its built-in view type.
  EXPECT_EQ(table[5 * kTmViews + 2].type, TrackMotionWindow_BuiltInLayouts()[5][2].type);
  Open();
  EXPECT_EQ(w->layout, 3) << "the 3-D layout is kept too";
  EXPECT_EQ(w->viewFractions[0].bottom, 900);
}

TEST_F(TrackMotionStripTest, ARangeEditMovesTheKeyframesTheWindowShowsAndTellsTheViews) {
  Keyframe(4 * kSecond, 0);
  TrackMotionWindow_SetCursor(w, 4 * kSecond);
  tBOUNDINGEDITBOX shown;
  ASSERT_EQ(ModelView_GetBox(w->views[0], &shown), S_OK);
  EXPECT_NEAR(shown.position.x, 0.3, 1e-12);
  // Clears the whole word first, so a bit found set at the end can only come from the edit below.
  InterlockedAnd(&RefreshFlags[kMotionRefreshWord], 0);
  // Insert time before the keyframe: it moves on, and the window at 4 s now
  // shows the box between the keyframes at 0 and 6 s at once.
  ASSERT_EQ(UndoBegin(project, 1111, L"insert time"), S_OK);
  // Two seconds go in at 1 s, so the keyframe at 4 s moves to 6 s. Nothing in the test refreshes
  // the window after this, so what the view shows next comes from its own response to the edit.
  ASSERT_EQ(VideoTrack_EditKeyframesInRange(project, track, kSecond, 2 * kSecond, kRangeInsert), S_OK);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  EXPECT_EQ(Position(1)->time, 6 * kSecond);
  tBOUNDINGEDITBOX now, want;
  ASSERT_EQ(ModelView_GetBox(w->views[0], &now), S_OK);
  TrackMotionWindow_CurrentBox(w, &want);
  EXPECT_NEAR(now.position.x, want.position.x, 1e-12);
  // The window's cursor is still at 4 s, now short of the keyframe at 6 s, so the box is on its
  // way from the default position to 0.3 and has not reached it.
  EXPECT_LT(now.position.x, 0.3);
  EXPECT_TRUE(RefreshFlags[kMotionRefreshWord] & kMotionRefreshKeyframes) << "the keyframe views hear of it";
  // A delete over the keyframe takes it out; the row keeps its keyframe at 0.
  ASSERT_EQ(UndoBegin(project, 1111, L"delete"), S_OK);
  // The range runs from 5 s to 7 s and so contains the keyframe now at 6 s.
  ASSERT_EQ(VideoTrack_EditKeyframesInRange(project, track, 5 * kSecond, 2 * kSecond, kRangeDelete), S_OK);
  UndoMarkModified(project);
  ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
  EXPECT_EQ(Set()->rows[0]->count, 1) << "the keyframe inside the deleted range went";
  EXPECT_EQ(Position(0)->time, 0);
}

// The keys a view passes to the window, with the thread's modifiers held.
void Press(HWND view, UINT key, bool shift, bool ctrl) {
  // The modifiers are held until the function returns, so both the key-down and the key-up message
  // see them.
  const strip_input::ScopedModifiers held(shift, ctrl);
  SendMessageW(view, WM_KEYDOWN, key, 1);
  // The two top bits mark the key as previously down and now released, and the low 1 is the repeat
  // count, as in a real WM_KEYUP.
  SendMessageW(view, WM_KEYUP, key, LPARAM(0xC0000001u));
}

// Reads the count in front of the records. A clipboard that is empty or holds another format gives
// 0, so a key that copied nothing shows up as 0.
uint32_t ClipboardCount() {
  const std::vector<uint8_t> clip = ClipboardBytes(L"Ulvo Tavro Video Track Motion Keyframes 0");
  uint32_t count = 0;
  if (clip.size() >= 4) std::memcpy(&count, clip.data(), 4);
  return count;
}

TEST_F(TrackMotionStripTest, TheClipboardKeysOnAViewCopyCutPasteAndDeleteTheStripsKeyframes) {
  Keyframe(2 * kSecond, 0);
  Click(X(2 * kSecond), Y(0));
  HWND view = w->views[0];
  SetFocus(view);
  Press(view, 'C', false, true);
  EXPECT_EQ(ClipboardCount(), 1u) << "Ctrl+C on the view copies the selected keyframe";
  // Kept by value before the paste, so the comparison does not depend on what later edits do to
  // the row.
  const std::vector<uint8_t> copied = PositionRecord(*Position(1));

  TrackView_SetCursorAndSelection(strip->ctx, 9 * kSecond, 0, kSelectNoHistory);
  std::string before = Stored();
  Press(view, 'V', false, true);
  int at = TrackMotion_FindKeyframe(Set()->rows[0], 9 * kSecond);
  ASSERT_GE(at, 0) << "Ctrl+V pastes at the strip's cursor";
  std::vector<uint8_t> pasted = PositionRecord(*Position(at));
  std::vector<uint8_t> source = copied;
  std::memset(pasted.data() + 8, 0, 8), std::memset(source.data() + 8, 0, 8);
  EXPECT_TRUE(pasted == source) << "the whole keyframe but its time";
  ExpectOneStep(before, Stored());

  // Shift+Delete cuts the selected keyframe (one step), Shift+Insert brings
  // it back as the selection, Delete alone takes that out, Ctrl+Insert copies.
  Click(X(9 * kSecond), Y(0));
  SetFocus(view);
  before = Stored();
  // Emptied so that the count of 1 after the cut cannot be left over from the earlier Ctrl+C.
  OpenClipboard(nullptr), EmptyClipboard(), CloseClipboard();
  Press(view, VK_DELETE, true, false);
  EXPECT_LT(TrackMotion_FindKeyframe(Set()->rows[0], 9 * kSecond), 0) << "cut";
  EXPECT_EQ(ClipboardCount(), 1u) << "the cut keyframe is on the clipboard";
  ExpectOneStep(before, Stored());
  Press(view, VK_INSERT, true, false);
  at = TrackMotion_FindKeyframe(Set()->rows[0], 9 * kSecond);
  ASSERT_GE(at, 0) << "Shift+Insert pastes";
  // Taken after the Shift+Insert paste, so that the single undo step measured next is the Delete
  // alone.
  before = Stored();
  Press(view, VK_DELETE, false, false);
  EXPECT_LT(TrackMotion_FindKeyframe(Set()->rows[0], 9 * kSecond), 0) << "Delete clears";
  ExpectOneStep(before, Stored());
  OpenClipboard(nullptr), EmptyClipboard(), CloseClipboard();
  Click(X(2 * kSecond), Y(0));
  SetFocus(view);
  Press(view, VK_INSERT, false, true);
  EXPECT_EQ(ClipboardCount(), 1u) << "Ctrl+Insert copies";
  // Ctrl+A selects every keyframe of the row.
  Press(view, 'A', false, true);
  for (int i = 0; i < Set()->rows[0]->count; ++i) EXPECT_TRUE(Position(i)->flags & kTrackMotionKeySelected) << i;
}

// Ctrl+Shift+V is the paste insert of the focused control; keyframes have
// no time to make room in, so the strip pastes the keyframe at its cursor,
// one undo step, whether the key reaches a view or the strip itself.
TEST_F(TrackMotionStripTest, CtrlShiftVPastesTheCopiedKeyframeAtTheStripsCursor) {
  Keyframe(2 * kSecond, 0);
  Click(X(2 * kSecond), Y(0));
  SetFocus(w->views[0]);
  Press(w->views[0], 'C', false, true);
  ASSERT_EQ(ClipboardCount(), 1u);
  HWND stripWindow = KeyframeStrip_Window(TrackMotionWindow_Strip(w));
  ASSERT_TRUE(stripWindow);
  struct Case {
    const char* name;
    int64_t at;
    std::function<void()> press;
  };
  // The times differ, so the second case cannot pass on the keyframe the first one pasted. Each
  // key press is stored as a function and runs only after the cursor has been placed.
  const Case cases[] = {
      {"on a view", 7 * kSecond, [&] { Press(w->views[0], 'V', true, true); }},
      {"on the strip", 8 * kSecond, [&] { Press(stripWindow, 'V', true, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackView_SetCursorAndSelection(strip->ctx, c.at, 0, kSelectNoHistory);
    const std::string before = Stored();
    c.press();
    EXPECT_GE(TrackMotion_FindKeyframe(Set()->rows[0], c.at), 0) << "pasted at the strip's cursor";
    ExpectOneStep(before, Stored());
  }
}

TEST_F(TrackMotionStripTest, TabOpensTheNextVideoTracksMotionAndWraps) {
  QZTRACK* audio = nullptr;
  QZTRACK* second = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&second, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  HWND view = w->views[0];
  // The tracks are now video, audio, video, so the next video track is two places on.
  Press(view, VK_TAB, false, false);
  EXPECT_EQ(w->track, second) << "the audio track is passed over";
  EXPECT_FALSE(w->parent);
  // The view is read from the window again, since the previous Tab switched it to another track.
  Press(w->views[0], VK_TAB, false, false);
  EXPECT_EQ(w->track, track) << "Tab on the last video track wraps to the first";
  Press(w->views[0], VK_TAB, true, false);
  EXPECT_EQ(w->track, second) << "Shift+Tab goes back, wrapping";
}

TEST_F(TrackMotionStripTest, TheWindowsKeyBindingsToggleItsConstraints) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const std::wstring folder = std::wstring(temp) + L"tavro-motionkeys-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  KeyMapSettings keys;
  keys.folder = folder.c_str();
  keys.noWindow = true;
  ASSERT_EQ(KeyMap_LoadAll(keys), S_OK);
  // Runs however the test ends, even when an assertion returns early, so the loaded key map does
  // not carry over into other tests. The key map is shut down before its folder is removed.
  struct Unload {
    std::wstring folder;
    ~Unload() {
      KeyMap_Shutdown();
      RemoveDirectoryW(folder.c_str());
    }
  } const unload{folder};
  const uint32_t state = w->state;
  const struct {
    UINT key;
    bool shift;
    uint32_t bit;
  } cases[] = {{'X', false, kTmNoMoveX}, {'X', true, kTmNoScaleX}, {VK_F8, false, kTmSnap},
               {VK_F8, true, kTmRotate}, {'A', false, kTmLockAspect}, {'C', false, kTmScaleCentre}};
  for (const auto& c : cases) {
    Press(w->views[0], c.key, c.shift, false);
    // XOR with the starting state leaves only the bits that changed, so this checks that the key
    // flipped its own bit and no other. The second press must bring the state back, which also
    // gives the next case the same start.
    EXPECT_EQ(w->state ^ state, c.bit) << "key " << c.key << (c.shift ? " with Shift" : "");
    Press(w->views[0], c.key, c.shift, false);
    EXPECT_EQ(w->state, state) << "pressed again";
  }
  Press(w->views[0], 'O', false, false);
  EXPECT_NE(w->state & kTmObjectSpace, state & kTmObjectSpace) << "O switches object space";
  // The two bits are opposites: whichever way O switched object space, the pivot bit must be set
  // exactly when object space is off.
  EXPECT_EQ((w->state & kTmPivot) != 0, (w->state & kTmObjectSpace) == 0) << "the pivot drags outside object space";
}

}  // namespace
