// The frame's keys as the main loop hands them to the key map, typed into
// the windows a user focuses: the undo keys and the Global keys reach the
// frame's commands from every tool window (a list in the docked Project
// Media window, a list in a floating tool window), while a text box or a
// name's editor keeps its own undo keys (the Global ones still reach the
// frame), a tool window's list keeps its clipboard and Space keys, the
// timeline translates its own undo keys, and the second key of a chord is
// the chord's.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "audio/mixer/mixerwindow.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/ui/qzexpstoragefs.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/explorer/explorerpane.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/framekeys.h"
#include "shell/layouts/windowset.h"
#include "shell/tests/framesettingsfixture.h"
#include "framework/application.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycontexts.h"
#include "ui/keymap/keytranslate.h"

namespace {

constexpr DWORD kFrameKeysTestVersion = 0x0A0001D8;
const wchar_t kFrameKeysTestProduct[] = L"Tavro Frame Keys Test";
constexpr UINT_PTR kCommandTrapId = 1;

struct HeldKeys final : IKeyModifierSource {
  UINT held = 0;
  UINT Modifiers() override { return held; }
};

// The frame's WM_COMMAND of the commands looked for, kept and not run (an
// undo or a save of the test's project is not what is tested here).
LRESULT CALLBACK TrapCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  if (message == WM_COMMAND) {
    switch (LOWORD(wParam)) {
      case CMD_EDIT_UNDO:
      case CMD_EDIT_REDO:
      case CMD_FILE_SAVE:
      case CMD_EDIT_COPY:
      case CMD_EDIT_DELETE:
      case CMD_TRANSPORT_PLAY_TOGGLE:
        reinterpret_cast<std::vector<UINT>*>(data)->push_back(LOWORD(wParam));
        return 0;
    }
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK AllKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  return DefSubclassProc(window, message, wParam, lParam);
}

class FrameKeysTest : public framefixture::FrameOwnSettingsTest {
 protected:
  FrameKeysTest() : FrameOwnSettingsTest(kFrameKeysTestProduct, kFrameKeysTestVersion) {}
  void SetUp() override {
    FrameOwnSettingsTest::SetUp();
    if (HasFatalFailure()) return;
    ShowWindow(frame, SW_SHOW);
    SetForegroundWindow(frame);
    ASSERT_TRUE(SetWindowSubclass(frame, &TrapCommands, kCommandTrapId, reinterpret_cast<DWORD_PTR>(&commands)));
  }
  void TearDown() override {
    if (docked) DestroyWindow(docked);
    RemoveWindowSubclass(frame, &TrapCommands, kCommandTrapId);
    KeyMap_CancelPendingChord();
    FrameOwnSettingsTest::TearDown();
  }
  // A key pressed in a window as the main loop hands it to the key map.
  int Press(HWND window, UINT key, UINT modifiers) {
    HeldKeys held;
    held.held = modifiers;
    IKeyModifierSource* previous = KeyMap_InstallModifierSource(&held);
    const bool alt = (modifiers & FHK_ALT) != 0;
    const MSG message{window, static_cast<UINT>(alt ? WM_SYSKEYDOWN : WM_KEYDOWN), key, alt ? 0x20000001 : 1};
    const int taken = FrameKeys_Translate(&message);
    KeyMap_InstallModifierSource(previous);
    return taken;
  }
  // A list in the docked Project Media window, as the pool's own list sits.
  HWND DockedList() {
    int kind = -1;
    for (int k = 0; k < kWindowSetKinds; ++k)
      if (WindowSet_KindCommand(k) == CMD_VIEW_PROJECT_MEDIA) kind = k;
    DockWindow* pool = DockManager_FindKind(Frame_GetContext()->docks, kind);
    if (!pool || !pool->window) return nullptr;
    docked = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 100, 50, pool->window,
                             nullptr, nullptr, nullptr);
    return docked;
  }

  std::vector<UINT> commands;
  HWND docked = nullptr;
};

TEST_F(FrameKeysTest, UndoAndGlobalKeysReachTheFrameFromEveryToolWindow) {
  HWND pool = DockedList();
  ASSERT_NE(pool, nullptr) << "the default layout has Project Media";
  HWND floating = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"tool", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, frame,
                                  nullptr, nullptr, nullptr);
  HWND floatingList = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, floating, nullptr,
                                      nullptr, nullptr);
  HWND edit = CreateWindowExW(0, L"EDIT", L"text", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, frame, nullptr, nullptr,
                              nullptr);
  // A name's editor answers for all keys, without the edit's own code.
  HWND nameEditor = CreateWindowExW(0, L"EDIT", L"name", WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, frame, nullptr, nullptr,
                                    nullptr);
  SetWindowSubclass(nameEditor, &AllKeys, 1, 0);
  HWND unowned = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                                 nullptr);
  const FrameContext* context = Frame_GetContext();
  HWND trackView = context->timeline && context->timeline->ctx ? context->timeline->ctx->window : nullptr;
  ASSERT_NE(floatingList, nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(trackView, nullptr);

  constexpr UINT kNone = 0;
  const struct Case {
    const char* name;
    HWND window;
    UINT key;
    UINT modifiers;
    int taken;
    UINT command;
  } cases[] = {
      {"Ctrl+Z in a docked tool window's list", pool, 'Z', FHK_CTRL, 1, CMD_EDIT_UNDO},
      {"Ctrl+Y in a docked tool window's list", pool, 'Y', FHK_CTRL, 1, CMD_EDIT_REDO},
      {"Ctrl+Shift+Z in a docked tool window's list", pool, 'Z', FHK_CTRL | FHK_SHIFT, 1, CMD_EDIT_REDO},
      {"Ctrl+S in a docked tool window's list", pool, 'S', FHK_CTRL, 1, CMD_FILE_SAVE},
      {"Ctrl+C in a docked tool window's list is the list's", pool, 'C', FHK_CTRL, 0, kNone},
      {"Space in a docked tool window's list is the list's", pool, VK_SPACE, 0, 0, kNone},
      {"Ctrl+Z in a floating tool window's list", floatingList, 'Z', FHK_CTRL, 1, CMD_EDIT_UNDO},
      {"Ctrl+Y in a floating tool window's list", floatingList, 'Y', FHK_CTRL, 1, CMD_EDIT_REDO},
      {"Ctrl+Z in a text box is the text's", edit, 'Z', FHK_CTRL, 0, kNone},
      {"Ctrl+S in a text box", edit, 'S', FHK_CTRL, 1, CMD_FILE_SAVE},
      {"Ctrl+Z in a name's editor is the text's", nameEditor, 'Z', FHK_CTRL, 0, kNone},
      {"Ctrl+Y in a name's editor is the text's", nameEditor, 'Y', FHK_CTRL, 0, kNone},
      {"Ctrl+Z on the timeline is the timeline's own", trackView, 'Z', FHK_CTRL, 0, kNone},
      {"Ctrl+Z in a window the frame does not own", unowned, 'Z', FHK_CTRL, 0, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commands.clear();
    EXPECT_EQ(Press(c.window, c.key, c.modifiers), c.taken);
    if (c.command == kNone)
      EXPECT_TRUE(commands.empty()) << commands.size() << " commands, the first " << commands.front();
    else
      EXPECT_EQ(commands, std::vector<UINT>{c.command});
  }
  DestroyWindow(unowned);
  RemoveWindowSubclass(nameEditor, &AllKeys, 1);
  DestroyWindow(nameEditor);
  DestroyWindow(edit);
  DestroyWindow(floating);
}

// A window's own list comes first in the windows that have one (the Edit
// Details grid, the mixer): a key the user bound there (over the common
// list's Ctrl+Z, over the Global list's Ctrl+Shift+T) goes to the window to
// translate; its other keys reach the frame as in every tool window.
TEST_F(FrameKeysTest, KeysBoundInAWindowsOwnListAreTheWindowsOwn) {
  HWND floating = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"tool", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, frame,
                                  nullptr, nullptr, nullptr);
  ASSERT_NE(floating, nullptr);
  EditDetailsWindow* details = EditDetails_Create(floating, App_CurrentProject, nullptr);
  ASSERT_NE(details, nullptr);
  ASSERT_NE(details->grid, nullptr);
  const RECT mixerRect{0, 0, 300, 200};
  HWND mixer = MixerWindow_Create(floating, mixerRect);
  ASSERT_NE(mixer, nullptr);
  ASSERT_EQ(MixerWindow_Handle(), mixer);
  const struct Window {
    const char* name;
    HWND window;
    int list;
    UINT zCommand, tCommand;
  } windows[] = {
      {"the Edit Details grid", details->grid, QZKEYCTX_EDITDETAILS, CMD_DETAILS_DELETE, CMD_DETAILS_COPY},
      {"the mixer", mixer, QZKEYCTX_MIXER, CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE, CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO},
  };
  const struct Case {
    const char* name;
    bool bind;
    UINT key;
    UINT modifiers;
    int taken;
    std::vector<UINT> frameCommands;
  } cases[] = {
      {"Ctrl+Z unbound in the window is the frame's undo", false, 'Z', FHK_CTRL, 1, {CMD_EDIT_UNDO}},
      {"Ctrl+Z bound in the window is the window's", true, 'Z', FHK_CTRL, 0, {}},
      {"Ctrl+Shift+T bound in the window is the window's", true, 'T', FHK_CTRL | FHK_SHIFT, 0, {}},
      {"Ctrl+Y is still the frame's redo", true, 'Y', FHK_CTRL, 1, {CMD_EDIT_REDO}},
      {"Ctrl+S is still the frame's save", true, 'S', FHK_CTRL, 1, {CMD_FILE_SAVE}},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    tQZLIST* own = KeyMap_BuiltInList(w.list);
    ASSERT_NE(own, nullptr);
    const KeyBinding bound[] = {{'Z', 0, FHK_CTRL, w.zCommand}, {'T', 0, FHK_CTRL | FHK_SHIFT, w.tCommand}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.bind) ASSERT_EQ(KeyMap_ApplyOverrides(own, bound, 2), S_OK);
      commands.clear();
      EXPECT_EQ(Press(w.window, c.key, c.modifiers), c.taken);
      EXPECT_EQ(commands, c.frameCommands);
      KeyBinding removed[] = {bound[0], bound[1]};
      for (KeyBinding& b : removed) b.command = 0;
      ASSERT_EQ(KeyMap_ApplyOverrides(own, removed, 2), S_OK);
    }
    EXPECT_EQ(KeyMap_FindBinding(own, 'Z', 0, FHK_CTRL), nullptr) << "the list is left as it was";
  }
  MixerWindow_Destroy();
  EditDetails_Destroy(details);
  DestroyWindow(floating);
}

struct NoExplorerActions final : IExplorerHostActions {
  HRESULT OpenFiles(const wchar_t* const*, int) override { return S_OK; }
  void DragFiles(const std::vector<std::wstring>&) override {}
};

// The Explorer's own list comes first in the Explorer: a bound command the
// Explorer has a take of is the Explorer's (Delete, with nothing selected,
// deletes nothing and is not the frame's Delete), another bound command is
// the frame's (Ctrl+Z bound to Save, over the common list's undo); its
// path box keeps its keys; its unbound keys reach the frame as in every
// tool window.
TEST_F(FrameKeysTest, KeysBoundInTheExplorersListAreTheExplorers) {
  HWND floating = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"tool", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, frame,
                                  nullptr, nullptr, nullptr);
  ASSERT_NE(floating, nullptr);
  NoExplorerActions actions;
  IExpStorage* storage = nullptr;
  if (!Explorer_GetStorage()) {
    ASSERT_EQ(GetCExpStorageFS(&storage), S_OK);
    Explorer_SetStorage(storage);
  }
  HWND pane = ExplorerPane_Window();
  const bool made = pane == nullptr;
  if (made) pane = ExplorerPane_Create(floating, App_CurrentProject, &actions, nullptr);
  ASSERT_NE(pane, nullptr) << "no Explorer";
  HWND control = ExplorerPane_Control();
  ASSERT_NE(control, nullptr);
  HWND list = reinterpret_cast<HWND>(SendMessageW(control, QZEXP_GETCHILD, kExpChildList, 0));
  HWND pathBox = reinterpret_cast<HWND>(SendMessageW(control, QZEXP_GETCHILD, kExpChildPathBox, 0));
  HWND pathEdit = pathBox ? FindWindowExW(pathBox, nullptr, L"Edit", nullptr) : nullptr;
  ASSERT_NE(list, nullptr);
  ASSERT_NE(pathEdit, nullptr);
  tQZLIST* own = KeyMap_BuiltInList(QZKEYCTX_EXPLORER);
  ASSERT_NE(own, nullptr);
  const KeyBinding bound[] = {{'Z', 0, FHK_CTRL, CMD_FILE_SAVE}, {'D', 0, FHK_CTRL | FHK_SHIFT, CMD_EDIT_DELETE}};
  const struct Case {
    const char* name;
    bool bind;
    HWND window;
    UINT key;
    UINT modifiers;
    int taken;
    std::vector<UINT> frameCommands;
  } cases[] = {
      {"Ctrl+Z unbound in the Explorer is the frame's undo", false, list, 'Z', FHK_CTRL, 1, {CMD_EDIT_UNDO}},
      {"Ctrl+Z bound to Save in the Explorer saves", true, list, 'Z', FHK_CTRL, 1, {CMD_FILE_SAVE}},
      {"Delete bound in the Explorer is the Explorer's", true, list, 'D', FHK_CTRL | FHK_SHIFT, 1, {}},
      {"Ctrl+Y is still the frame's redo", true, list, 'Y', FHK_CTRL, 1, {CMD_EDIT_REDO}},
      {"Ctrl+Z in the path box is the text's", true, pathEdit, 'Z', FHK_CTRL, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bind) ASSERT_EQ(KeyMap_ApplyOverrides(own, bound, 2), S_OK);
    commands.clear();
    EXPECT_EQ(Press(c.window, c.key, c.modifiers), c.taken);
    EXPECT_EQ(commands, c.frameCommands);
    KeyBinding removed[] = {bound[0], bound[1]};
    for (KeyBinding& b : removed) b.command = 0;
    ASSERT_EQ(KeyMap_ApplyOverrides(own, removed, 2), S_OK);
  }
  EXPECT_EQ(KeyMap_FindBinding(own, 'Z', 0, FHK_CTRL), nullptr) << "the list is left as it was";
  if (made) DestroyWindow(pane);
  DestroyWindow(floating);
  if (storage) {
    Explorer_SetStorage(nullptr);
    storage->Release();
  }
}

// Alt+D starts a chord of the Global list in a docked tool window's list: a Ctrl+Z
// typed next is the chord's unmatched second key, swallowed, not an undo;
// the Ctrl+Z after it undoes.
TEST_F(FrameKeysTest, TheSecondKeyOfAChordIsTheChords) {
  HWND pool = DockedList();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(Press(pool, 'D', FHK_ALT), 1);
  ASSERT_NE(KeyMap_GetPendingChord(), 0u);
  EXPECT_EQ(Press(pool, 'Z', FHK_CTRL), 1);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(KeyMap_GetPendingChord(), 0u);
  EXPECT_EQ(Press(pool, 'Z', FHK_CTRL), 1);
  EXPECT_EQ(commands, std::vector<UINT>{CMD_EDIT_UNDO});
}

// An application command that reaches the frame (a media key's, sent up from
// the window that had it) is answered handled, without acting on it, when the
// Global list binds its key: the key press is what runs the command. Another
// command, or the key with other modifiers, goes on to the system.
TEST_F(FrameKeysTest, TheFrameClaimsTheApplicationCommandsTheGlobalListBinds) {
  tQZLIST* global = KeyMap_BuiltInList(QZKEYCTX_GLOBAL);
  ASSERT_NE(global, nullptr);
  const KeyBinding bound[] = {{VK_MEDIA_PLAY_PAUSE, 0, 0, CMD_TRANSPORT_PLAY_TOGGLE}};
  ASSERT_EQ(KeyMap_ApplyOverrides(global, bound, 1), S_OK);
  HeldKeys held;
  IKeyModifierSource* previous = KeyMap_InstallModifierSource(&held);
  const struct Case {
    const char* name;
    UINT appCommand;
    WORD keys;
    LRESULT answer;
  } cases[] = {
      {"the bound media key", APPCOMMAND_MEDIA_PLAY_PAUSE, 0, TRUE},
      {"the media key with Shift", APPCOMMAND_MEDIA_PLAY_PAUSE, MK_SHIFT, FALSE},
      {"a command no key of the list is", APPCOMMAND_BROWSER_HOME, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commands.clear();
    const LPARAM lParam = MAKELPARAM(c.keys, c.appCommand | FAPPCOMMAND_KEY);
    EXPECT_EQ(SendMessageW(frame, WM_APPCOMMAND, reinterpret_cast<WPARAM>(frame), lParam), c.answer);
    EXPECT_TRUE(commands.empty()) << "the frame runs no command for it";
  }
  KeyMap_InstallModifierSource(previous);
  KeyBinding removed[] = {bound[0]};
  removed[0].command = 0;
  ASSERT_EQ(KeyMap_ApplyOverrides(global, removed, 1), S_OK);
  EXPECT_EQ(KeyMap_FindBinding(global, VK_MEDIA_PLAY_PAUSE, 0, 0), nullptr) << "the list is left as it was";
}

}  // namespace
