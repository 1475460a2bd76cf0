// The track headers' own menus and the compositing mode: chosen with the
// real mouse and menu keys, each edit one undo step that undo restores; the
// confirmation before 3-D switches answered in its real dialog; keyframe
// lanes on the header side; the named height commands.
#include "timeline/rulers/trackheadermenus.h"

#include <atomic>
#include <memory>
#include <thread>

#include "kernel/qzoverlay.h"
#include "model/automation/automation.h"
#include "model/core/compositing.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videopluginkeyframes.h"
#include "model/mixer/audioproperties.h"
#include "model/services/trackmotion.h"
#include "timeline/rulers/envelopetoggles.h"
#include "timeline/rulers/tests/tracklistfixture.h"
#include "timeline/rulers/trackcommands.h"
#include "timeline/rulers/trackcompositingmode.h"
#include "timeline/rulers/trackheight.h"
#include "timeline/view/trackrowlayout.h"
#include "timeline/view/trackviewinput.h"
#include "timeline/view/trackviewpaint.h"

namespace {

using namespace tracklist_test;

// Where two stored forms first differ, for a failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  // Stops at the first unequal byte or at the end of the shorter string. A string that has run out
  // shows as 00, so a pure length difference is told by the two sizes.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  char text[96];
  snprintf(text, sizeof(text), "sizes %zu/%zu, first difference at byte %zu (%02x/%02x)", a.size(), b.size(), i,
           i < a.size() ? static_cast<unsigned char>(a[i]) : 0u, i < b.size() ? static_cast<unsigned char>(b[i]) : 0u);
  return text;
}

// Answers the next dialog of this program: ticks its "do not show again"
// box when asked and presses Yes or No; records whether one appeared.
class DialogAnswer {
 public:
  DialogAnswer(bool yes, bool dontAsk) : yes_(yes), dontAsk_(dontAsk), thread_([this] { Run(); }) {}
  // Tells the search loop to stop and waits for it. Destroying a std::thread that is still
  // joinable would end the program.
  ~DialogAnswer() {
    done_ = true;
    thread_.join();
  }
  bool Answered() const { return answered_; }

 private:
  // Runs on its own thread because a modal dialog holds the test's thread until it is closed. It
  // looks through the top-level windows of the standard dialog class, pausing 2 ms between rounds,
  // and gives up after kWaitMs.
  void Run() {
    const DWORD deadline = GetTickCount() + kWaitMs;
    while (!done_ && GetTickCount() < deadline) {
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w; w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        // The search covers the whole desktop, so dialogs of other processes, hidden ones and
        // those without the "do not show again" box are passed over.
        if (process != GetCurrentProcessId() || !IsWindowVisible(w) || !GetDlgItem(w, kIdConfirmDontAsk)) continue;
        // SendMessageW returns after the box has been ticked, so the tick is in place before the
        // button press is handled. The press is posted instead, which lets this thread go on
        // without waiting for the dialog to close.
        if (dontAsk_) SendMessageW(GetDlgItem(w, kIdConfirmDontAsk), BM_SETCHECK, BST_CHECKED, 0);
        PostMessageW(w, WM_COMMAND, MAKEWPARAM(yes_ ? IDYES : IDNO, BN_CLICKED), 0);
        answered_ = true;
        return;
      }
      Sleep(2);
    }
  }
  static constexpr DWORD kWaitMs = 20000;
  bool yes_, dontAsk_;
  std::atomic<bool> done_{false}, answered_{false};
  // Declared last because members are initialised in this order: the thread starts at once and
  // reads the flags above it.
  std::thread thread_;
};

// Track motion whose records hold the keyframe kinds a test names.
class MotionKinds : public IModelTrackMotion {
 public:
  // The record passed in is ignored; the answer depends on whether the asked mask shares a bit
  // with kinds. A test can therefore change what the track seems to hold by setting one field.
  BOOL HasMotion(const void*, int mask) override { return (mask & kinds) != 0; }
  void ReleaseTrack(QZTRACK*) override {}
  void FreeData(void*) override {}
  ITrackMotionKeyframes* GetKeyframes(void*) override { return nullptr; }
  HRESULT OpenWindow(QZTRACK*, BOOL, int64_t) override { return S_OK; }
  int kinds = 0;
};

// A video effect with one keyframe row.
class LanePlugin : public CVideoPluginInstance, public IVideoPluginKeyframes {
 public:
  // Keeps the pointer without copying the text, so the name must outlive the plug-in and its
  // clones. The tests pass string literals.
  explicit LanePlugin(const wchar_t* name) : name_(name) {}
  HRESULT AttachToOwner(void*, int) override { return S_OK; }
  HRESULT ShiftKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* Clone() const override { return new LanePlugin(name_); }
  bool IsHidden() const override { return false; }
  void GetName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, name_, size); }
  bool IsBypassed() const override { return false; }
  HRESULT SetBypass(bool) override { return S_OK; }
  int KeyframeCount(int) const override { return 1; }
  // Index 0 is the single valid keyframe, in agreement with KeyframeCount, and it is reported with
  // zero in its fields.
  bool GetKeyframe(int, int index, KeyframeInfo* info) const override {
    if (index != 0) return false;
    *info = KeyframeInfo{0, 0, 0, 0};
    return true;
  }
  HRESULT SetKeyframe(int, int, const KeyframeInfo&) override { return S_OK; }
  // Inserting and deleting are refused, so the row keeps the one keyframe that KeyframeCount
  // reports.
  HRESULT InsertKeyframe(int, int64_t, int*) override { return E_NOTIMPL; }
  HRESULT DeleteKeyframe(int, int) override { return E_NOTIMPL; }
  HRESULT SwapKeyframes(int, int, int) override { return S_OK; }

 private:
  const wchar_t* name_;
};

float g_pickedColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // blue, green, red, alpha: red
// Stands in for the colour dialog: it opens no window and returns TRUE as if the user had accepted
// red.
BOOL PickRed(HWND, float colour[4]) {
  for (int i = 0; i < 4; ++i) colour[i] = g_pickedColour[i];
  return TRUE;
}

// Fixture for the header menu tests. It saves the project's audio properties and the confirmation
// settings, since tests change both, and installs a colour picker that needs no user. TearDown
// puts them back before the base class takes the project down.
class TrackHeaderMenusTest : public TrackListTest {
 protected:
  void SetUp() override {
    TrackListTest::SetUp();
    ASSERT_NE(project->audioProps, nullptr);
    savedProps_ = *project->audioProps;
    TrackHeader_SetFadeColourPicker(PickRed);
    // The settings are reached through a reference to shared state, so a "do not ask again" from
    // one test would carry over to the next without this copy.
    savedConfirm_ = CompositingMode_ConfirmSettings();
  }
  void TearDown() override {
    TrackHeader_SetFadeColourPicker(nullptr);
    CompositingMode_ConfirmSettings() = savedConfirm_;
    *project->audioProps = savedProps_;
    TrackListTest::TearDown();
  }
  // Sets the counts and marks the list for relayout, but does not lay it out. A test that reads
  // header rectangles afterwards has to call Relayout.
  void Counts(int32_t buses, int32_t sends) {
    project->audioProps->busCount = buses;
    project->audioProps->fxSendCount = sends;
    state->flags |= kListRelayout;
  }
  // Pumps the messages after invalidating, so that rectangles read through Header afterwards
  // belong to the new layout.
  void Relayout() {
    state->flags |= kListRelayout;
    TrackView_InvalidateAll(ctx, 1);
    Pump();
  }
  // A point just right of the minimise button at half the body's height, where a right click opens
  // the header's own menu.
  POINT HeaderPoint(int row) {
    const HeaderLayout* h = Header(row);
    return POINT{h->minimize.right + 4, Mid(h->body.top, h->body.bottom)};
  }
  void RightClick(POINT p) {
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, p.x, p.y);
  }
  // Makes row 3 a compositing child of row 1.
  void NestRow3UnderRow1() {
    // The level alone does not make row 1 a parent; the hierarchy update after it works that out,
    // and the relayout then gives row 1 its parent button and child connector.
    Track(3)->video.compositingLevel = 1;
    Project_UpdateCompositingHierarchy(project);
    Relayout();
  }
  // The stored form without the tracks' change counters: a change raises a
  // track's counter and its undo raises it again (caches keyed by it must
  // not take the undone state for the changed one).
  std::string StoredContent() {
    // Sets the counters to 1 while the project is stored and then puts the real values back by
    // row, so caches that depend on them notice nothing. Two snapshots then differ just where
    // content differs.
    std::vector<int32_t> counters;
    for (int i = 0; i < project->tracks->count; ++i) {
      counters.push_back(Track(i)->revision);
      Track(i)->revision = 1;
    }
    const std::string bytes = Stored();
    for (int i = 0; i < project->tracks->count; ++i) Track(i)->revision = counters[static_cast<size_t>(i)];
    return bytes;
  }
  int32_t Mode(int row, int block) { return Track(row)->video.blocks[block].mode; }

  QZAUDIOPROPS savedProps_{};
  CompositingConfirmSettings savedConfirm_;
};

// Goes through the modes by real clicks and menu keys, counts the undo steps made, then undoes
// that many and compares the stored project with the one before. The second half checks the menu
// itself with a registered plug-in compositor.
TEST_F(TrackHeaderMenusTest, CompositingButtonsChooseTheModeInOneUndoStep) {
  NestRow3UnderRow1();
  ASSERT_TRUE(Track(1)->video.switches & QZVIDEOTRACK_F_PARENT);
  struct Case {
    const char* name;
    int row;
    // A pointer to member, so one loop can click either the track's own compositing button or the
    // one for its children.
    RECT HeaderLayout::*button;
    // Letters to type in the open menu. When null, downs gives the number of arrow presses
    // instead; one press reaches the first item, 3-D source alpha.
    const wchar_t* keys;
    int downs;
    int block;
    int32_t mode;
    bool newStep;
  };
  const Case cases[] = {
      {"subtract on the track", 1, &HeaderLayout::compositing, L"s", 0, QZCOMPOSITE_OWN, QZCOMPMODE_SUBTRACT, true},
      {"multiply on the track", 1, &HeaderLayout::compositing, L"m", 0, QZCOMPOSITE_OWN, QZCOMPMODE_MULTIPLY, true},
      {"the same mode again", 1, &HeaderLayout::compositing, L"m", 0, QZCOMPOSITE_OWN, QZCOMPMODE_MULTIPLY, false},
      {"the children's composite", 1, &HeaderLayout::parentCompositing, L"s", 0, QZCOMPOSITE_PARENT,
       QZCOMPMODE_SUBTRACT, true},
      {"3-D source alpha on the child", 3, &HeaderLayout::compositing, nullptr, 1, QZCOMPOSITE_OWN,
       QZCOMPMODE_3D_SOURCE_ALPHA, true},
  };
  // The selection is emptied before both snapshots, so a selection changed by the clicks cannot
  // count as a difference.
  Select({});
  const std::string before = StoredContent();
  int made = 0;
  for (const Case& c : cases) {
    const RECT button = Header(c.row)->*c.button;
    ASSERT_LT(button.left, button.right) << c.name;
    EXPECT_EQ(PartAt(Centre(button)), c.button == &HeaderLayout::compositing ? kPartCompositingMode
                                                                               : kPartParentCompositing)
        << c.name;
    const int steps = UndoSteps();
    {
      // The chooser has to exist before the click, because the open menu holds this thread until
      // something is chosen. The braces end it before the results are checked.
      std::unique_ptr<MenuChooser> choose(c.keys ? new MenuChooser(c.keys) : new MenuChooser(c.downs));
      ClickAt(Centre(button));
      EXPECT_TRUE(choose->Chose()) << c.name;
    }
    EXPECT_EQ(Mode(c.row, c.block), c.mode) << c.name;
    // Choosing the mode already set must add no step. Of the five cases one repeats multiply, so
    // made ends at 4 and four undos follow.
    EXPECT_EQ(UndoSteps(), steps + (c.newStep ? 1 : 0)) << c.name;
    EXPECT_EQ(Header(c.row)->pressed, 0u) << c.name;
    made += c.newStep ? 1 : 0;
  }
  for (int i = 0; i < made; ++i) Undo();
  Select({});
  const std::string after = StoredContent();
  // Compared with == inside EXPECT_TRUE so that a failure prints the place of the first difference
  // and not two whole binary strings.
  EXPECT_TRUE(after == before) << FirstDifference(after, before);
  // The menu names the modes in order and marks the current one; a plug-in
  // compositor follows the built-in modes under its own command.
  const GUID plugin = {0x1d2c3b4a, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Emptied first so that the plug-in registered next takes the first compositor command, and
  // emptied again below so that other tests do not meet it.
  QzOverlay_Clear();
  ASSERT_EQ(QzOverlay_Register(plugin, L"Wipe Compositor"), S_OK);
  HMENU menu = CompositingMode_CreateMenu(QZCOMPMODE_PLUGIN, plugin);
  ASSERT_NE(menu, nullptr);
  // Seven built-in items at positions 0 to 6, then the plug-in at position 7.
  EXPECT_EQ(GetMenuItemCount(menu), 8);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(kCmdComposite3dSourceAlpha));
  EXPECT_EQ(GetMenuItemID(menu, 7), static_cast<UINT>(kCmdCompositorFirst));
  EXPECT_TRUE(GetMenuState(menu, kCmdCompositorFirst, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, kCmdCompositeCustom, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  GUID found{};
  EXPECT_EQ(Compositing_CommandToMode(kCmdCompositorFirst, &found), QZCOMPMODE_PLUGIN);
  EXPECT_TRUE(IsEqualGUID(found, plugin));
  wchar_t name[64];
  EXPECT_TRUE(CompositingMode_GetName(name, 64, QZCOMPMODE_PLUGIN, plugin));
  EXPECT_STREQ(name, L"Wipe Compositor");
  // With one plug-in registered, the command after it belongs to nothing and must map to no mode.
  EXPECT_EQ(Compositing_CommandToMode(kCmdCompositorFirst + 1, &found), QZCOMPMODE_NONE);
  QzOverlay_Clear();
  // A track that is no compositing parent has no children's mode to set.
  EXPECT_EQ(Track_SetCompositingMode(ctx, Track(3), TRUE, QZCOMPMODE_ADD, GUID{}, window), S_FALSE);
}

TEST_F(TrackHeaderMenusTest, TheChildConnectorSelectsTheParentWithItsChildren) {
  NestRow3UnderRow1();
  const RECT connector = Header(1)->childConnector;
  ASSERT_LT(connector.left, connector.right);
  // The connector belongs to row 1 but reaches down to the bottom of row 3, so a click at row 3's
  // height still acts on the parent.
  EXPECT_EQ(connector.bottom, Header(3)->body.bottom);
  const POINT p = {Mid(connector.left, connector.right), Mid(Header(3)->body.top, Header(3)->body.bottom)};
  EXPECT_EQ(PartAt(p), kPartChildConnector);
  EXPECT_EQ(Header(0)->childConnector.left, Header(0)->childConnector.right);  // audio: none
  struct Case {
    const char* name;
    std::vector<int> before;
    bool ctrl;
    std::vector<int> after;
  };
  // The block covers the rows from the parent to its last child. Row 2 lies between them and is
  // selected too, although NestRow3UnderRow1 does not nest it.
  const Case cases[] = {
      {"a plain click selects the block alone", {0}, false, {1, 2, 3}},
      {"Ctrl adds the block", {0}, true, {0, 1, 2, 3}},
      {"Ctrl on a selected block takes it away", {0, 1, 2, 3}, true, {0}},
  };
  for (const Case& c : cases) {
    Select({});
    for (int r : c.before) Track(r)->flags |= QZTRACK_F_SELECTED;
    {
      // Ctrl is given both as a held key and in the mouse message, so the two sources agree
      // whichever one the view reads.
      ScopedModifiers held(false, c.ctrl);
      ClickAt(p, c.ctrl ? MK_CONTROL : 0);
    }
    EXPECT_EQ(SelectedRows(), c.after) << c.name;
  }
}

// Checks when the question appears and what follows from the answer. Going to 3-D puts shadow and
// glow keyframes at stake, going to 2-D the motion keyframes. The last part sends a No through the
// real mode change.
TEST_F(TrackHeaderMenusTest, SwitchingIntoOrOutOf3dAsksFirstWhenKeyframesWouldGo) {
  MotionKinds motion;
  ModelServices_SetTrackMotion(&motion);
  // Its address is enough, since MotionKinds does not look inside the record. The pointer is
  // cleared at the end because this local goes away while the track lives on.
  int record = 0;  // stands for the track's motion record
  QZTRACK* video = Track(1);
  video->video.blocks[QZCOMPOSITE_OWN].motion = &record;
  struct Case {
    const char* name;
    bool into3d;
    int kinds;
    bool ask;
    bool yes, dontAsk;
    bool asked, result, askAfter;
  };
  // Ticking the box counts only together with Yes: the third row turns asking off, while the
  // seventh answers No with the box ticked and asking stays on.
  const Case cases[] = {
      {"shadow keyframes, answered No", true, QZMOTION_SHADOW, true, false, false, true, false, true},
      {"glow keyframes, answered Yes", true, QZMOTION_GLOW, true, true, false, true, true, true},
      {"Yes and do not ask again", true, QZMOTION_SHADOW, true, true, true, true, true, false},
      {"not asked once turned off", true, QZMOTION_SHADOW, false, true, false, false, true, false},
      {"nothing to lose going to 3-D", true, QZMOTION_MOTION, true, true, false, false, true, true},
      {"3-D keyframes going to 2-D, No", false, QZMOTION_MOTION, true, false, false, true, false, true},
      {"No with the box ticked keeps asking", false, QZMOTION_MOTION, true, false, true, true, false, true},
      {"nothing to lose going to 2-D", false, QZMOTION_SHADOW, true, true, false, false, true, true},
  };
  for (const Case& c : cases) {
    motion.kinds = c.kinds;
    // A reference to the shared settings, so the check after the call sees what the dialog
    // changed.
    CompositingConfirmSettings& settings = CompositingMode_ConfirmSettings();
    (c.into3d ? settings.askInto3d : settings.askOutOf3d) = c.ask;
    bool answered = false;
    BOOL result = FALSE;
    {
      // Starts looking before the call, because the confirmation does not return while its dialog
      // is open. In rows without a dialog, leaving the braces stops the search.
      DialogAnswer answer(c.yes, c.dontAsk);
      result = CompositingMode_Confirm(window, video, c.into3d);
      if (!c.asked) Sleep(0);
      answered = answer.Answered() && c.asked;
    }
    EXPECT_EQ(answered, c.asked) << c.name;
    EXPECT_EQ(result != FALSE, c.result) << c.name;
    EXPECT_EQ(c.into3d ? settings.askInto3d : settings.askOutOf3d, c.askAfter) << c.name;
  }
  // A No leaves the track as it was and opens no undo step.
  CompositingMode_ConfirmSettings() = CompositingConfirmSettings{};
  motion.kinds = QZMOTION_SHADOW;
  const int32_t mode = Mode(1, QZCOMPOSITE_OWN);
  const int steps = UndoSteps();
  {
    DialogAnswer answer(false, false);
    // A declined change returns S_FALSE, the same result as a change that does not apply, and
    // leaves both the mode and the undo count alone.
    EXPECT_EQ(Track_SetCompositingMode(ctx, video, FALSE, QZCOMPMODE_3D_SOURCE_ALPHA, GUID{}, window), S_FALSE);
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(Mode(1, QZCOMPOSITE_OWN), mode);
  EXPECT_EQ(UndoSteps(), steps);
  video->video.blocks[QZCOMPOSITE_OWN].motion = nullptr;
  // Unregistered before motion goes out of scope, so the model is not left with a pointer to a
  // dead object.
  ModelServices_SetTrackMotion(nullptr);
}

// For each row the change must be absent at first, present after the menu choice and gone after
// one undo. Undoing inside the loop gives the next row the original project again.
TEST_F(TrackHeaderMenusTest, HeaderMenuItemsAreOneUndoStepThatUndoRestores) {
  // Bus B has to exist for its envelope and output items to be offered, hence more than one bus.
  Counts(3, 4);
  Relayout();
  struct Case {
    const char* name;
    int row;
    // The first letter opens a submenu and the second picks an item in it: "pb" reaches the bus B
    // envelope, "ob" the output to bus B.
    const wchar_t* keys;
    bool (*changed)(QZPROJECT* project, QZTRACK* track);
  };
  const Case cases[] = {
      {"volume envelope", 0, L"pv",
       [](QZPROJECT* p, QZTRACK* t) { return Track_HasEnvelopeForAll(p, t, 0) != FALSE; }},
      {"bus B envelope", 0, L"pb",
       [](QZPROJECT* p, QZTRACK* t) { return Track_HasEnvelopeForAll(p, t, 4) != FALSE; }},
      {"output to bus B", 0, L"ob", [](QZPROJECT*, QZTRACK* t) { return t->audio.outputSelection == 2; }},
      {"record the right channel", 2, L"ir", [](QZPROJECT*, QZTRACK* t) { return t->audio.recordChannelMode == 2; }},
      {"film pan law", 2, L"nf", [](QZPROJECT*, QZTRACK* t) { return t->audio.panType == 5; }},
      {"composite level envelope", 1, L"pc",
       [](QZPROJECT* p, QZTRACK* t) { return Track_HasEnvelopeForAll(p, t, 29) != FALSE; }},
      {"subtract from the header menu", 3, L"ms",
       [](QZPROJECT*, QZTRACK* t) { return t->video.blocks[QZCOMPOSITE_OWN].mode == QZCOMPMODE_SUBTRACT; }},
      {"top fade colour", 1, L"ft", [](QZPROJECT*, QZTRACK* t) {
         // The colour is stored as blue, green, red, alpha, so red means c[2] at 1 and c[0] at 0,
         // as PickRed returns it.
         return t->video.colors[1].c[2] == 1.0f && t->video.colors[1].c[0] == 0.0f;
       }},
  };
  for (const Case& c : cases) {
    Select({});
    const std::string before = StoredContent();
    // Makes sure the row starts without the change; otherwise it could pass although the menu did
    // nothing.
    ASSERT_FALSE(c.changed(project, Track(c.row))) << c.name;
    const int steps = UndoSteps();
    {
      MenuChooser choose(c.keys);
      RightClick(HeaderPoint(c.row));
      EXPECT_TRUE(choose.Chose()) << c.name;
    }
    EXPECT_TRUE(c.changed(project, Track(c.row))) << c.name;
    EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    Undo();
    Select({});
    EXPECT_FALSE(c.changed(project, Track(c.row))) << c.name;
    const std::string after = StoredContent();
    EXPECT_TRUE(after == before) << c.name << ": " << FirstDifference(after, before);
  }
}

TEST_F(TrackHeaderMenusTest, MenusShowTheProjectsSendsAndTheTracksState) {
  // 30 effect sends: 30 FX items, the tenth "FX 1&0"; a second update adds none.
  Counts(3, 30);
  HMENU menu = TrackHeader_CreateEnvelopeMenu(ctx, Track(0), TRUE);
  ASSERT_NE(menu, nullptr);
  // Counts by command range on the menu itself, not in submenus. A submenu entry reports -1, which
  // as an unsigned value lies above these ranges.
  auto count = [&](UINT first, UINT last) {
    int n = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      n += GetMenuItemID(menu, i) >= first && GetMenuItemID(menu, i) <= last;
    return n;
  };
  EXPECT_EQ(count(kCmdEnvelopeFxSendFirst, kCmdEnvelopeFxSendLast), 30);
  EXPECT_EQ(count(kCmdEnvelopeBusFirst, kCmdEnvelopeBusLast), 3);
  wchar_t text[64];
  GetMenuStringW(menu, kCmdEnvelopeFxSendFirst + 9, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"FX 1&0");
  GetMenuStringW(menu, kCmdEnvelopeBusFirst + 1, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"Bus &B Envelope");
  // The same menu is updated to fewer buses and more sends. 40 sends give 32 items, the upper
  // limit, and the third bus item disappears; the total of 37 shows that old items were replaced,
  // not added to.
  Counts(2, 40);
  TrackHeader_UpdateEnvelopeMenu(ctx, Track(0), menu, FALSE);
  EXPECT_EQ(count(kCmdEnvelopeFxSendFirst, kCmdEnvelopeFxSendLast), 32);
  EXPECT_EQ(count(kCmdEnvelopeBusFirst, kCmdEnvelopeBusLast), 2);
  EXPECT_EQ(GetMenuItemCount(menu), 3 + 32 + 2);
  DestroyMenu(menu);
  // The track's own state is marked in the output, input and pan-law menus.
  struct Case {
    const char* name;
    HMENU (*make)(TrackViewContext* ctx, QZTRACK* track);
    void (*set)(QZTRACK* track);
    UINT checked;
  };
  const Case cases[] = {
      {"the master", [](TrackViewContext* x, QZTRACK* t) { return TrackHeader_CreateOutputBusMenu(x, t, FALSE); },
       [](QZTRACK* t) { t->audio.outputSelection = 0; }, kCmdOutputMaster},
      {"bus B", [](TrackViewContext* x, QZTRACK* t) { return TrackHeader_CreateOutputBusMenu(x, t, FALSE); },
       [](QZTRACK* t) { t->audio.outputSelection = 2; }, kCmdOutputMaster + 2},
      {"left channel", [](TrackViewContext* x, QZTRACK* t) { return TrackHeader_CreateOutputBusMenu(x, t, TRUE); },
       [](QZTRACK* t) { t->audio.recordChannelMode = 1; }, kCmdInputStereo + 1},
      {"constant power", [](TrackViewContext*, QZTRACK* t) { return TrackHeader_CreatePanModelMenu(t); },
       [](QZTRACK* t) { t->audio.panType = 1; }, kCmdPanLawFirst + 1},
  };
  for (const Case& c : cases) {
    c.set(Track(0));
    HMENU m = c.make(ctx, Track(0));
    ASSERT_NE(m, nullptr) << c.name;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      const UINT id = GetMenuItemID(m, i);
      // Separators report 0 and submenus -1; neither is a command whose check mark can be looked
      // up.
      if (id == 0 || id == static_cast<UINT>(-1)) continue;
      // Tests both directions: the expected item is marked and the other commands in the menu are
      // not.
      EXPECT_EQ((GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == c.checked) << c.name << " " << id;
    }
    DestroyMenu(m);
  }
  // Without effects the FX button's all-effects items are grey.
  HMENU fx = TrackHeader_CreateFxMenu(Track(0));
  ASSERT_NE(fx, nullptr);
  for (UINT id : {kCmdFxBypassAll, kCmdFxEnableAll, kCmdFxDeleteAll})
    EXPECT_TRUE(GetMenuState(fx, id, MF_BYCOMMAND) & MF_GRAYED) << id;
  EXPECT_FALSE(GetMenuState(fx, kCmdFxChooser, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(fx);
  // Row 1 is a video track, for which no such menu is made.
  EXPECT_EQ(TrackHeader_CreateFxMenu(Track(1)), nullptr);
}

TEST_F(TrackHeaderMenusTest, KeyframeLanesShowBesideTheHeaderAndItsButtonTogglesThem) {
  QZTRACK* video = Track(1);
  ASSERT_NE(video->video.fxChain, nullptr);
  // Two plug-ins with one keyframe row apiece give two lanes, which the hit tests below rely on.
  video->video.fxChain->InsertAtEnd(new LanePlugin(L"Blur"));
  video->video.fxChain->InsertAtEnd(new LanePlugin(L"Glow"));
  // Tall enough to leave room for the lanes as well as for the controls above them.
  video->height = 200;
  Relayout();
  const HeaderLayout* header = Header(1);
  ASSERT_LT(header->keyframeButton.left, header->keyframeButton.right);
  EXPECT_EQ(header->keyframeArea.left, header->keyframeArea.right);  // hidden
  EXPECT_EQ(Header(3)->keyframeButton.left, Header(3)->keyframeButton.right);  // no lanes, no button
  // The event part of the row keeps its height when the lanes open.
  auto eventPart = [&] {
    // Row height less the share of the keyframe lanes. It lays the row out anew on each call, so
    // it can be compared before and after the lanes open.
    TrackRowLayout r{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &r));
    int o = 0, h = 0;
    Track_SplitRowHeight(video, r.row.bottom - r.row.top, kLaneKeyframes, &o, &h);
    return r.row.bottom - r.row.top - h;
  };
  const int events = eventPart();
  ClickAt(Centre(header->keyframeButton));
  EXPECT_TRUE(Track_AreKeyframeRowsExpanded(video));
  Pump();
  // Opening the lanes must make the row taller by their height and not take space from the events;
  // one pixel is allowed for rounding.
  EXPECT_NEAR(eventPart(), events, 1);
  // Read again because opening the lanes changed the layout.
  header = Header(1);
  ASSERT_LT(header->keyframeArea.top, header->keyframeArea.bottom);
  // The lanes begin where the row layout puts the keyframe lane; the
  // controls stay above them.
  TrackRowLayout row{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &row));
  int offset = 0, height = 0;
  Track_SplitRowHeight(video, row.row.bottom - row.row.top, kLaneKeyframes, &offset, &height);
  EXPECT_EQ(header->keyframeArea.top, row.row.top + offset);
  EXPECT_LE(header->slider1.rect.bottom, header->keyframeArea.top);
  EXPECT_EQ(PartAt(POINT{header->keyframeArea.left + 4, header->keyframeArea.top + 2}), kPartKeyframeArea);
  const int lane = TrackHeader_KeyframeLaneHeight(header);
  ASSERT_GT(lane, 0);
  // With lanes 20 pixels high, offset 10 falls in lane 0, offset 30 in lane 1, and offset 41 lies
  // past both and gives -1.
  EXPECT_EQ(TrackHeader_KeyframeLaneAt(header, header->keyframeArea.top + lane / 2), 0);
  EXPECT_EQ(TrackHeader_KeyframeLaneAt(header, header->keyframeArea.top + lane + lane / 2), 1);
  EXPECT_EQ(TrackHeader_KeyframeLaneAt(header, header->keyframeArea.top + 2 * lane + 1), -1);  // below the last
  // Below the last lane the lane menu opens nothing.
  POINT screen = {header->keyframeArea.left + 4, header->keyframeArea.top + 2 * lane + 1};
  ClientToScreen(window, &screen);
  // The height is passed in client coordinates and the menu position in screen coordinates. No
  // chooser is waiting here, so a menu that did open would hold up the test.
  EXPECT_EQ(TrackHeader_ShowKeyframeLaneMenu(ctx, video, header->keyframeArea.top + 2 * lane + 1, screen), 1);
  ClickAt(Centre(Header(1)->keyframeButton));
  EXPECT_FALSE(Track_AreKeyframeRowsExpanded(video));
  Pump();
  EXPECT_EQ(Header(1)->keyframeArea.top, Header(1)->keyframeArea.bottom);
}

TEST_F(TrackHeaderMenusTest, AutomationArrowAndMotionBlurButtonActOnTheTrack) {
  Relayout();
  // The arrow at the automation button's end opens the mode menu: "Read".
  const RECT automation = Header(2)->automation;
  ASSERT_LT(automation.left, automation.right);
  {
    MenuChooser choose(2);
    // Three pixels in from the right edge lands on the arrow part of the button. Two presses of
    // the down key then reach "Read".
    ClickAt(POINT{automation.right - 3, Mid(automation.top, automation.bottom)});
    EXPECT_TRUE(choose.Chose());
  }
  // The mode is read from the track's automation object when there is one, and otherwise from the
  // value kept in the track.
  EXPECT_EQ(Track(2)->automation ? Track(2)->automation->GetAutomationMode() : Track(2)->automationValues.state,
            kAutomationRead);
  EXPECT_EQ(Header(2)->pressed, 0u);
  // Bypassing motion blur is one undo step that undo takes back.
  const RECT blur = Header(1)->bypassBlur;
  ASSERT_LT(blur.left, blur.right);
  Select({});
  const std::string before = StoredContent();
  const int steps = UndoSteps();
  ClickAt(Centre(blur));
  EXPECT_TRUE(Track(1)->video.switches & 0x100);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  Select({});
  EXPECT_FALSE(Track(1)->video.switches & 0x100);
  const std::string after = StoredContent();
  EXPECT_TRUE(after == before) << FirstDifference(after, before);
}

// The commands run one after another, and each starts from the heights the previous one left: 100
// becomes 101 and then 100 again, before the larger step, minimise, restore and default follow.
TEST_F(TrackHeaderMenusTest, NamedHeightCommandsStepResetAndMinimiseTheRows) {
  for (int i = 0; i < project->tracks->count; ++i) Track(i)->height = 100;
  struct Case {
    const char* name;
    UINT command;
    int32_t height;   // of row 0 afterwards, 0 to skip
    bool minimised;
  };
  const Case cases[] = {
      {"one pixel more", kCmdMoreTrackHeightBy1, 101, false},
      {"one pixel less", kCmdLessTrackHeightBy1, 100, false},
      {"a step more", kCmdMoreTrackHeight, 0, false},
      {"minimise all", kCmdMinTrackHeight, 0, true},
      {"restore all", kCmdMaxTrackHeight, kTrackRestoredHeight, false},
      {"default heights", kCmdDefaultTrackHeight, 0, false},
  };
  int32_t last = Track(0)->height;
  for (const Case& c : cases) {
    TrackView_OnKeyCommand(ctx, c.command, 0, 0);
    Pump();
    if (c.height) EXPECT_EQ(Track(0)->height, c.height) << c.name;
    // The size of the step is left open; the row only has to be taller than after the previous
    // command, which left it at 100.
    if (c.command == kCmdMoreTrackHeight) EXPECT_GT(Track(0)->height, last) << c.name;
    EXPECT_EQ((Track(0)->flags & kTrackFlagMinimized) != 0, c.minimised) << c.name;
    last = Track(0)->height;
  }
}

}  // namespace
