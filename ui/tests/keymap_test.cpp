/*
 * Loads key maps from a keyboard.ini in a folder made for the test, feeds hand-made key messages
 * to the translator and checks which window receives which command, then saves the maps and reads
 * them back. Modifier keys come from a global variable through an installed source, so a test sets
 * it before each key instead of relying on the keyboard. The key lists, pending chord, frame
 * window and modifier source are shared by the whole process, and the fixture resets them after
 * each test. Files are compared byte by byte and lists binding by binding, including flags.
 */
#include "ui/keymap/keymap.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/errorlog.h"
#include "kernel/vocabulary/commandids.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"
#include "ui/keymap/keycommandtables.h"
#include "ui/keymap/keydefaults.h"
#include "ui/keymap/keytranslate.h"
#include "ui/tests/testfolder.h"

namespace {

// ---- fixtures ----

UINT g_modifiers = 0;
// Asks the variable at the moment of each call, so a test can change the modifiers between the two
// keys of a chord.
struct TestModifiers final : IKeyModifierSource {
  UINT Modifiers() override { return g_modifiers; }
} g_testModifiers;

// A window that records the WM_COMMAND messages it receives.
class CommandSink {
 public:
  CommandSink() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    // The result is ignored on purpose of reuse: with two sinks alive the second registration
    // fails, and its window is made from the class the first one registered.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    // Messages sent while the window is being created arrive before this pointer is set, which is
    // why Proc checks for null.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CommandSink() {
    // A class cannot be unregistered while it still has windows, so the window goes first; with
    // two sinks alive it is the last one that removes the class.
    DestroyWindow(window_);
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
  }
  HWND Window() const { return window_; }
  std::vector<WPARAM> commands;

 private:
  static constexpr const wchar_t* kClass = L"TavroKeyMapTestSink";
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CommandSink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The whole wParam is kept: the command in the low word, the modifiers and a 1 in the high
    // word. The tests pump no messages, so a command shows up here only if it is sent rather than
    // posted.
    if (message == WM_COMMAND && self) self->commands.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND window_ = nullptr;
};

// Borrows the list and the window and frees neither, so both must outlive it. The list pointer
// goes stale when the key maps are freed.
class ListContext : public CQzKeyContext {
 public:
  ListContext(tQZLIST* list, HWND window, DWORD flags = 0) : list_(list), window_(window), flags_(flags) {}
  tQZLIST* KeyBindings() const override { return list_; }
  DWORD KeyFlags() const override { return flags_; }
  HWND KeyWindow() const override { return window_; }

 private:
  tQZLIST* list_;
  HWND window_;
  DWORD flags_;
};

// A key map folder of its own per test, removed afterwards; the maps are loaded
// from it and everything global is put back when the fixture goes.
class KeyMapFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ui_test::MakeTestFolder(L"tavro_keymap_");
    // The source that was installed before is kept, so TearDown can put it back before the next
    // test.
    previousModifiers_ = KeyMap_InstallModifierSource(&g_testModifiers);
    g_modifiers = 0;
    log_.Init();
  }
  void TearDown() override {
    // The lists and the chord go first, while the log that the load was given is still running.
    KeyMap_FreeAllLists();
    KeyMap_CancelPendingChord();
    KeyMap_SetFrame(nullptr, nullptr);
    KeyMap_InstallModifierSource(previousModifiers_);
    log_.Term();
    ui_test::RemoveTestFolder(folder_);
  }
  // The settings are filled with pointers into folder_ and to log_, both of which last as long as
  // the fixture. With the default empty file name the tests find their map in keyboard.ini.
  HRESULT Load(const wchar_t* file = L"") {
    KeyMapSettings settings;
    settings.folder = folder_.c_str();
    settings.fileName = file;
    settings.errorLog = &log_;
    return KeyMap_LoadAll(settings);
  }
  // Replaces any file of that name. The method hides the Windows function of the same name, hence
  // the :: in the call inside; ReadFile below does the same.
  void WriteFile(const std::wstring& name, const std::string& bytes) {
    HANDLE file = CreateFileW((folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  std::string ReadFile(const std::wstring& name) {
    HANDLE file = CreateFileW((folder_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A missing file reads as empty text, so a search or comparison fails in the test instead of
    // here.
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string out(GetFileSize(file, nullptr), 0);
    DWORD got = 0;
    ::ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
    CloseHandle(file);
    return out;
  }
  // The modifiers are not in the message but in g_modifiers. Windows itself would send
  // WM_SYSKEYDOWN for a key pressed with Alt; here it is WM_KEYDOWN throughout, with lParam 0, so
  // no key counts as repeated.
  static MSG Key(HWND window, UINT key) {
    MSG m{};
    m.hwnd = window;
    m.message = WM_KEYDOWN;
    m.wParam = key;
    return m;
  }
  // Copies the bindings by value, so the result can still be compared after the lists are freed
  // and loaded again.
  static std::vector<KeyBinding> Snapshot(int context) {
    std::vector<KeyBinding> out;
    const tQZLIST* list = KeyMap_BuiltInList(context);
    for (int i = 0; i < KeyList_Count(list); ++i) out.push_back(*KeyList_At(list, i));
    return out;
  }
  // Builds a fresh list from the context's default table and destroys it after copying, so the
  // result does not depend on any edits to the live list.
  static std::vector<KeyBinding> Factory(int context) {
    tQZLIST* list = nullptr;
    KeyMap_CreateDefaultList(KeyMap_BuiltInContexts()[context].defaults, &list);
    std::vector<KeyBinding> out;
    for (int i = 0; i < KeyList_Count(list); ++i) out.push_back(*KeyList_At(list, i));
    QzList_Destroy(list);
    return out;
  }

  std::wstring folder_;
  CQzErrorLog log_;
  IKeyModifierSource* previousModifiers_ = nullptr;
};

bool SameBindings(const std::vector<KeyBinding>& a, const std::vector<KeyBinding>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (memcmp(&a[i], &b[i], sizeof(KeyBinding)) != 0) return false;
  return true;
}

// ---- tables ----

TEST(KeyMapTables, EveryContextHasItsFactoryRowsAndNamesEachCommand) {
  // The counts are written out by hand, so adding or removing a row in the tables means changing
  // them here as well.
  struct Expect {
    int context, defaults, commands;
  } expected[] = {{QZKEYCTX_COMMON, 16, 261},  {QZKEYCTX_GLOBAL, 76, 261},     {QZKEYCTX_TRACKVIEW, 157, 230},
                  {QZKEYCTX_TRACKLIST, 34, 230}, {QZKEYCTX_EXPLORER, 0, 261},  {QZKEYCTX_TRIMMER, 81, 111},
                  {QZKEYCTX_MIXER, 4, 13},       {QZKEYCTX_EDITDETAILS, 1, 8}, {QZKEYCTX_TRANSITIONS, 0, 261},
                  {QZKEYCTX_FILTERS, 0, 261},    {QZKEYCTX_GENERATORS, 0, 261}, {QZKEYCTX_PLUGINMANAGER, 0, 261},
                  {QZKEYCTX_SCOPES, 0, 261},     {QZKEYCTX_TRACKMOTION, 17, 17}, {QZKEYCTX_SCRIPTEDITOR, 11, 13}};
  const KeyContextDesc* contexts = KeyMap_BuiltInContexts();
  for (const Expect& e : expected) {
    const KeyContextDesc& c = contexts[e.context];
    int rows = 0;
    // The table ends at a row whose key is kKeyTableEnd, and a null table counts as one with no
    // rows.
    for (const KeyBinding* b = c.defaults; b && b->key != kKeyTableEnd; ++b, ++rows) {
      EXPECT_TRUE(b->flags & FHK_DEFAULT) << c.section << " row " << rows;
      bool named = false;
      // The command table ends at a null name. Every default must use a command listed there,
      // since the name is what the key map file stores.
      for (const KeyCommandDesc* d = c.commands; d->name && !named; ++d) named = d->command == b->command;
      EXPECT_TRUE(named) << c.section << " command " << b->command;
    }
    EXPECT_EQ(e.defaults, rows) << c.section;
    EXPECT_EQ(e.commands, KeyCommandTable_Count(c.commands)) << c.section;
    tQZLIST* list = nullptr;
    ASSERT_EQ(S_OK, KeyMap_CreateDefaultList(c.defaults, &list));
    EXPECT_EQ(e.defaults, KeyList_Count(list));
    // Strictly less rather than less or equal: two defaults on the same keys would compare 0 and
    // fail here.
    for (int i = 1; i < KeyList_Count(list); ++i)
      EXPECT_LT(KeyBinding_Compare(*KeyList_At(list, i - 1), *KeyList_At(list, i)), 0) << c.section << " at " << i;
    QzList_Destroy(list);
  }
  EXPECT_STREQ(L"Global", contexts[QZKEYCTX_GLOBAL].section);
  EXPECT_STREQ(L"", contexts[QZKEYCTX_COMMON].section);
}

TEST(KeyMapTables, ChordsSortBeforeTheirKeysSingleBinding) {
  // The fields are key, second key, flags and command.
  const KeyBinding chord{'D', '1', FHK_ALT, 1}, single{'D', 0, FHK_ALT, 2}, plain{'D', 0, 0, 3};
  EXPECT_EQ(-1, KeyBinding_Compare(chord, single));
  // A plain D sorts before Alt+D,1 although it is a single binding, so the modifiers weigh more
  // than the chord rule.
  EXPECT_EQ(-1, KeyBinding_Compare(plain, chord));
  // Equality looks at the keys and modifiers only; the different command and the FHK_DEFAULT bit
  // do not count.
  EXPECT_EQ(0, KeyBinding_Compare(single, KeyBinding{'D', 0, FHK_ALT | FHK_DEFAULT, 9}));
}

// ---- translation ----

TEST_F(KeyMapFixture, GlobalChordRunsItsCommandAndPassesModifiers) {
  ASSERT_EQ(S_OK, Load());
  CommandSink frame;
  KeyMap_SetFrame(frame.Window(), nullptr);
  // The flag word is shared by the program, so it is saved, cleared to make the check below
  // meaningful, and restored at the end.
  const uint32_t refreshBefore = RefreshFlags[2];
  RefreshFlags[2] = 0;
  g_modifiers = FHK_ALT;
  MSG m = Key(frame.Window(), 'D');
  // A result of 1 means the key was used up, 0 that the caller should handle it as usual.
  EXPECT_EQ(1, KeyMap_TranslateMessage(nullptr, &m));
  // The pending chord packs the first key into the low word and its modifiers into the high word;
  // 0 means no chord.
  EXPECT_EQ(MAKELONG('D', FHK_ALT), static_cast<LONG>(KeyMap_GetPendingChord()));
  EXPECT_TRUE(RefreshFlags[2] & kRefreshPendingChord);
  // Shift, Ctrl and Alt alone leave the chord pending.
  for (UINT modifierKey : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    m = Key(frame.Window(), modifierKey);
    EXPECT_EQ(0, KeyMap_TranslateMessage(nullptr, &m));
  }
  EXPECT_NE(0u, KeyMap_GetPendingChord());
  g_modifiers = 0;
  m = Key(frame.Window(), '1');
  EXPECT_EQ(1, KeyMap_TranslateMessage(nullptr, &m));
  EXPECT_EQ(0u, KeyMap_GetPendingChord());
  ASSERT_EQ(1u, frame.commands.size());
  EXPECT_EQ(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_1, LOWORD(frame.commands[0]));
  // Alt was up when the second key came, so the FHK_ALT in the high word comes from the chord's
  // first key.
  EXPECT_EQ(FHK_ALT | 1, HIWORD(frame.commands[0]));
  RefreshFlags[2] = refreshBefore;
}

TEST_F(KeyMapFixture, UnboundSecondKeyIsSwallowedAndCancelsTheChord) {
  ASSERT_EQ(S_OK, Load());
  CommandSink frame;
  KeyMap_SetFrame(frame.Window(), nullptr);
  g_modifiers = FHK_ALT;
  MSG m = Key(frame.Window(), 'D');
  ASSERT_EQ(1, KeyMap_TranslateMessage(nullptr, &m));
  g_modifiers = 0;
  m = Key(frame.Window(), 'Q');
  // The key counts as used although no command runs, so the second key of a mistyped chord does
  // not reach the window as ordinary input.
  EXPECT_EQ(1, KeyMap_TranslateMessage(nullptr, &m));
  EXPECT_EQ(0u, KeyMap_GetPendingChord());
  EXPECT_TRUE(frame.commands.empty());
  // The next plain key is translated fresh: Q is unbound in Global, so it is passed on.
  EXPECT_EQ(0, KeyMap_TranslateMessage(nullptr, &m));
}

TEST_F(KeyMapFixture, ChordStartedInOneWindowIsCancelledByAnother) {
  ASSERT_EQ(S_OK, Load());
  CommandSink frame, other;
  KeyMap_SetFrame(frame.Window(), nullptr);
  g_modifiers = FHK_ALT;
  // Alt+D leaves a chord pending for the frame window only; g_modifiers stays at Alt for the next
  // key.
  MSG m = Key(frame.Window(), 'D');
  ASSERT_EQ(1, KeyMap_TranslateMessage(nullptr, &m));
  // Alt+1 in the other window: the chord goes, Alt+1 runs View.Explorer.
  m = Key(other.Window(), '1');
  EXPECT_EQ(1, KeyMap_TranslateMessage(nullptr, &m));
  EXPECT_EQ(0u, KeyMap_GetPendingChord());
  ASSERT_EQ(1u, frame.commands.size());
  // 1 is also the second key of Alt+D,1, so a chord that survived the change of window would have
  // loaded a layout instead.
  EXPECT_EQ(CMD_VIEW_EXPLORER, LOWORD(frame.commands[0]));
}

TEST_F(KeyMapFixture, ContextListsComeFirstAndUsesBitsIgnoreModifiers) {
  ASSERT_EQ(S_OK, Load());
  CommandSink frame, timeline;
  KeyMap_SetFrame(frame.Window(), nullptr);
  ListContext trackView(KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW), timeline.Window());
  // toContext tells which sink must receive the command. A command of 0 stands for a key that only
  // starts a chord.
  struct Case {
    UINT modifiers, key, command, highWord;
    bool toContext;
  } cases[] = {
      {0, 'S', CMD_EDIT_SPLIT, 1, true},                        // Edit.Split in the timeline
      {FHK_SHIFT, '5', CMD_CURSOR_TO_MARKER_5, FHK_SHIFT | 1, true},    // CursorTo.Marker5 reads Shift itself
      {0, '5', CMD_CURSOR_TO_MARKER_5, 1, true},
      {FHK_CTRL, 'N', CMD_FILE_NEW, FHK_CTRL | 1, false},     // not in TrackView: Global's File.New
      {FHK_CTRL | FHK_ALT, 'D', 0, 0, false},          // Ctrl+Alt+D starts a Global chord
  };
  for (const Case& c : cases) {
    frame.commands.clear();
    timeline.commands.clear();
    // The table's last case leaves a chord pending, and a pending chord would change the meaning
    // of the next key, so each case starts without one.
    KeyMap_CancelPendingChord();
    g_modifiers = c.modifiers;
    MSG m = Key(timeline.Window(), c.key);
    EXPECT_EQ(1, KeyMap_TranslateMessage(&trackView, &m)) << c.key;
    const auto& got = c.toContext ? timeline.commands : frame.commands;
    if (!c.command) {
      EXPECT_NE(0u, KeyMap_GetPendingChord());
      continue;
    }
    ASSERT_EQ(1u, got.size()) << c.key;
    EXPECT_EQ(c.command, LOWORD(got[0]));
    EXPECT_EQ(c.highWord, HIWORD(got[0]));
  }
  // A window that translates its own single keys gets them back.
  ListContext own(KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW), timeline.Window(), QZKEYCTX_F_OWN_SINGLE_KEYS);
  KeyMap_CancelPendingChord();
  g_modifiers = 0;
  MSG m = Key(timeline.Window(), 'S');
  EXPECT_EQ(0, KeyMap_TranslateMessage(&own, &m));
}

TEST_F(KeyMapFixture, WindowTranslationReportsCommandPrefixAndUsedModifiers) {
  ASSERT_EQ(S_OK, Load());
  const tQZLIST* common = KeyMap_BuiltInList(QZKEYCTX_COMMON);
  const tQZLIST* global = KeyMap_BuiltInList(QZKEYCTX_GLOBAL);
  DWORD prefix = 0;
  UINT command = 0;
  int shift, ctrl, alt, repeat;
  g_modifiers = FHK_SHIFT | FHK_CTRL;
  // Bit 30 of a key message's lParam is set when the key was already down. This binding is still
  // expected to report no repeat, while the held Shift and Ctrl are both reported.
  KeyMap_TranslateKey(common, VK_ESCAPE, 1 << 30, &prefix, &command, &shift, &ctrl, &alt, &repeat);
  EXPECT_EQ(31002u, command);  // Transport.Stop reads Shift and Ctrl
  EXPECT_EQ(1, shift);
  EXPECT_EQ(1, ctrl);
  EXPECT_EQ(0, repeat);
  g_modifiers = FHK_ALT;
  // The first key of a chord gives no command; it leaves its packed form in prefix.
  KeyMap_TranslateKey(global, 'D', 0, &prefix, &command, &shift, &ctrl, &alt, &repeat);
  EXPECT_EQ(0u, command);
  EXPECT_EQ(static_cast<DWORD>(MAKELONG('D', FHK_ALT)), prefix);
  g_modifiers = 0;
  // prefix goes in as well as out: the Alt+D left by the call before makes this 3 the second key
  // of a chord, and the call clears it to 0. alt comes back 0 even though the chord began with
  // Alt.
  KeyMap_TranslateKey(global, '3', 0, &prefix, &command, &shift, &ctrl, &alt, &repeat);
  EXPECT_EQ(32263u, command);
  EXPECT_EQ(0u, prefix);
  EXPECT_EQ(0, alt);
  KeyMap_TranslateKey(global, 'Q', 0, &prefix, &command, &shift, &ctrl, &alt, &repeat);
  EXPECT_EQ(static_cast<UINT>('Q'), command);  // nothing bound: the key itself
}

// ---- files ----

TEST(KeyMapText, KeysParseBackToThemselves) {
  // Every key code from 1 to 255 is tried plain, with each modifier alone and with all three
  // together (2 + 4 + 8 = 14).
  for (UINT key = 1; key < 256; ++key)
    for (UINT modifiers : {0u, 2u, 4u, 8u, 14u}) {
      const std::wstring text = KeyMap_FormatKey(modifiers, key);
      // FHK_DEFAULT is set beforehand to show that parsing changes the modifier bits and leaves
      // the other flags alone.
      KeyBinding b{0, 0, FHK_DEFAULT, 0};
      const wchar_t* end = nullptr;
      ASSERT_TRUE(KeyMap_ParseKey(text.c_str(), &b, &end)) << key;
      ASSERT_EQ(key, b.key) << std::string(text.begin(), text.end());
      ASSERT_EQ(modifiers, b.flags & FHK_MODIFIERS);
      ASSERT_TRUE(b.flags & FHK_DEFAULT);
    }
  // A key with no name of its own is written by its number, and VK_OEM_PLUS is 187.
  EXPECT_EQ(L"Ctrl+VK_187", KeyMap_FormatKey(FHK_CTRL, VK_OEM_PLUS));
  std::vector<KeyBinding> read;
  // A comma joins the two keys of a chord, while a semicolon or a colon starts another binding.
  // The text therefore gives Ctrl+D,1, then Shift+F5, then Q, each with the flags passed in.
  EXPECT_TRUE(KeyMap_ParseValue(L"ctrl+d,1; shift+f5:q", 7, FHK_USES_REPEAT, &read));
  ASSERT_EQ(3u, read.size());
  EXPECT_EQ('D', read[0].key);
  EXPECT_EQ('1', read[0].secondKey);
  EXPECT_EQ(FHK_CTRL | FHK_USES_REPEAT, read[0].flags);
  EXPECT_EQ(VK_F5, read[1].key);
  EXPECT_EQ('Q', read[2].key);
  read.clear();
  // Parsing stops at the first part it cannot read: F5 is kept, and F6 after the bad part is not
  // reached.
  EXPECT_FALSE(KeyMap_ParseValue(L"F5;%%;F6", 1, 0, &read));
  EXPECT_EQ(1u, read.size());
}

TEST_F(KeyMapFixture, ChangesRoundTripThroughTheFileAndSavingIsStable) {
  ASSERT_EQ(S_OK, Load());
  tQZLIST* trackView = KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW);
  // Rebind S (Edit.Split) to Edit.Trim, remove the default I, add Ctrl+F9 and a
  // chord on OEM plus; each with the flags its command gets when read from a file.
  const KeyBinding changes[] = {{'S', 0, 0, CMD_EDIT_TRIM},
                                {'I', 0, 0, 0},
                                {VK_F9, 0, FHK_CTRL | FHK_USES_REPEAT, CMD_EDIT_SPLIT},
                                {VK_OEM_PLUS, 'X', FHK_ALT, CMD_TRACK_VIEW_REFRESH}};
  ASSERT_EQ(S_OK, KeyMap_ApplyOverrides(trackView, changes, 4));
  // Taken before saving, because the live list is freed and rebuilt from the file below.
  const auto edited = Snapshot(QZKEYCTX_TRACKVIEW);
  ASSERT_EQ(S_OK, KeyMap_SaveAllContexts(QZKEYSAVE_CHANGES));
  const std::string first = ReadFile(L"keyboard.ini");
  EXPECT_NE(std::string::npos, first.find("[TrackView]"));
  // A removed default has no command to be saved under, so it is written as a numbered Null entry.
  EXPECT_NE(std::string::npos, first.find("Null.0=I"));
  EXPECT_NE(std::string::npos, first.find("Alt+VK_187,X"));
  EXPECT_EQ(std::string::npos, first.find("Null.1"));  // the rebound S is a user binding, not a removal
  ASSERT_EQ(S_OK, KeyMap_SaveAllContexts(QZKEYSAVE_CHANGES));
  // Equal bytes show that saving neither appends to the file nor depends on what it already holds.
  EXPECT_EQ(first, ReadFile(L"keyboard.ini"));
  KeyMap_FreeAllLists();
  ASSERT_EQ(S_OK, Load());
  // The comparison includes flags, so loading must restore those that belong to the command as
  // well as the keys.
  EXPECT_TRUE(SameBindings(edited, Snapshot(QZKEYCTX_TRACKVIEW)));
  EXPECT_TRUE(SameBindings(Factory(QZKEYCTX_GLOBAL), Snapshot(QZKEYCTX_GLOBAL)));
  EXPECT_EQ(0, log_.Count(QZERRORLOG_ALL));
}

TEST_F(KeyMapFixture, SingleKeyFromTheFileReplacesTheChordsOnThatKey) {
  // The removal entry is in lower case and numbered 5 with none before it, so neither the case nor
  // a gap in the numbers may matter. The unknown command must not make the load fail.
  WriteFile(L"keyboard.ini", "[QzKeyMap]\r\nName=Mine\r\n[Global]\r\nView.Explorer=Alt+D\r\nnull.5=Ctrl+N\r\nNo.Such.Command=F2\r\n");
  ASSERT_EQ(S_OK, Load());
  const tQZLIST* global = KeyMap_BuiltInList(QZKEYCTX_GLOBAL);
  const KeyBinding* b = KeyMap_FindBinding(global, 'D', 0, FHK_ALT);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(CMD_VIEW_EXPLORER, b->command);
  EXPECT_EQ(0, b->secondKey);
  // Alt+D,1 is a factory chord. It has to go, because a first key that waits for a second could
  // not run View.Explorer at once.
  EXPECT_EQ(nullptr, KeyMap_FindBinding(global, 'D', '1', FHK_ALT));
  EXPECT_EQ(nullptr, KeyMap_FindBinding(global, 'N', 0, FHK_CTRL));
  EXPECT_NE(nullptr, KeyMap_FindBinding(global, 'D', '1', FHK_ALT | FHK_CTRL));  // the other chords stay
  std::wstring name;
  KeyMap_GlobalRegistry().ReadName(&name);
  EXPECT_EQ(L"Mine", name);
}

TEST_F(KeyMapFixture, DamagedFileFallsBackToTheFactoryMapAndIsKept) {
  // The first text starts with a zero byte, so its length is given; without it the string would be
  // empty.
  const std::string garbage[] = {std::string("\x00\x01\x02PK\x03\x04", 8), "just some text without sections\r\n",
                                 "[Global]\r\nthis line has no equals sign\r\n"};
  for (const std::string& bytes : garbage) {
    WriteFile(L"keyboard.ini", bytes);
    // The log is emptied so that the single error counted below belongs to this load.
    log_.RemoveAll();
    ASSERT_EQ(S_OK, Load());
    // The load still succeeds, so damage has to be asked for separately.
    EXPECT_TRUE(KeyMap_GlobalRegistry().LastLoadFoundDamage());
    for (int context = 0; context < QZKEYCTX_BUILTIN_COUNT; ++context)
      EXPECT_TRUE(SameBindings(Factory(context), Snapshot(context))) << context;
    EXPECT_EQ(1, log_.Count(QZERRORLOG_ERROR));
    // The bytes are set aside unchanged, so a user's file is not lost when the factory map is
    // saved over it.
    EXPECT_EQ(bytes, ReadFile(L"keyboard.ini.damaged"));
    KeyMap_FreeAllLists();
  }
  // A value that does not parse keeps what came before it and warns.
  WriteFile(L"keyboard.ini", "[Global]\r\nFile.Save=F2;???\r\n");
  log_.RemoveAll();
  ASSERT_EQ(S_OK, Load());
  // One bad value is not damage to the file: the F2 before it is bound and only a warning is
  // logged.
  EXPECT_FALSE(KeyMap_GlobalRegistry().LastLoadFoundDamage());
  EXPECT_NE(nullptr, KeyMap_FindBinding(KeyMap_BuiltInList(QZKEYCTX_GLOBAL), VK_F2, 0, 0));
  EXPECT_EQ(1, log_.Count(QZERRORLOG_WARNING));
}

// Seeded mutations of a real key map file: every one loads (a damaged file
// falls back to the factory map), and what it loads saves to a file that
// loads and saves again to the same bytes.
TEST_F(KeyMapFixture, MutatedKeyMapFilesLoadAndSaveStably) {
  ASSERT_EQ(S_OK, Load());
  // These edits put a rebound key, a removal, a modified key and a chord into the file, so the
  // mutations have every kind of entry to hit.
  const KeyBinding changes[] = {{'S', 0, 0, CMD_EDIT_TRIM},
                                {'I', 0, 0, 0},
                                {VK_F9, 0, FHK_CTRL | FHK_USES_REPEAT, CMD_EDIT_SPLIT},
                                {VK_OEM_PLUS, 'X', FHK_ALT, CMD_TRACK_VIEW_REFRESH}};
  ASSERT_EQ(S_OK, KeyMap_ApplyOverrides(KeyMap_BuiltInList(QZKEYCTX_TRACKVIEW), changes, 4));
  ASSERT_EQ(S_OK, KeyMap_SaveAllContexts(QZKEYSAVE_CHANGES));
  const std::string real = ReadFile(L"keyboard.ini");
  KeyMap_FreeAllLists();
  const std::vector<uint8_t> good(real.begin(), real.end());
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 5000;
#else
  const unsigned seeds = 150;
#endif
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    // The seed decides the mutation, so the number in a message is enough to repeat the case.
    const std::vector<uint8_t> bytes = test_mutation::Mutate(good, seed);
    WriteFile(L"keyboard.ini", std::string(bytes.begin(), bytes.end()));
    HRESULT loaded = E_FAIL;
    // The load is measured, and its cost must stay within limits that depend on the size of the
    // file, so a mutated file may not make it run away.
    const test_mutation::ReadCost cost = test_mutation::MeasureRead([&] { loaded = Load(); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size())) << "seed " << seed;
    ASSERT_EQ(S_OK, loaded) << "seed " << seed;
    ASSERT_EQ(S_OK, KeyMap_SaveAllContexts(QZKEYSAVE_CHANGES)) << "seed " << seed;
    // The first save puts the surviving entries into the program's own form. It is this text, not
    // the mutated one, that the second load and save must reproduce.
    const std::string first = ReadFile(L"keyboard.ini");
    KeyMap_FreeAllLists();
    ASSERT_EQ(S_OK, Load()) << "seed " << seed;
    ASSERT_EQ(S_OK, KeyMap_SaveAllContexts(QZKEYSAVE_CHANGES)) << "seed " << seed;
    EXPECT_EQ(first, ReadFile(L"keyboard.ini")) << "seed " << seed;
    KeyMap_FreeAllLists();
    // Damaged files leave log entries, which would otherwise pile up over all the seeds.
    log_.RemoveAll();
    // The EXPECT checks do not stop the test, so it ends at the first bad seed instead of
    // repeating one fault many times.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(KeyMapFixture, RegisteredContextsLoadAndLeave) {
  ASSERT_EQ(S_OK, Load());
  // The descriptor holds the address of this pointer; adding the context fills it and removing the
  // context sets it back to null.
  static tQZLIST* surfaceList = nullptr;
  // The last row is the end marker that the table needs, so the list has one binding.
  static const KeyBinding surfaceDefaults[] = {{'P', 0, FHK_DEFAULT, CMD_EDIT_UNDO}, {kKeyTableEnd, 0, 0, 0}};
  const KeyContextDesc surface{&surfaceList, L"Surface", surfaceDefaults, g_MainCommands};
  ASSERT_EQ(S_OK, KeyMap_AddContext(&surface));
  ASSERT_NE(nullptr, surfaceList);
  EXPECT_EQ(1, KeyList_Count(surfaceList));
  EXPECT_EQ(S_OK, KeyMap_RemoveContext(&surface));
  EXPECT_EQ(nullptr, surfaceList);
  // Removing a context that is not there is no error, but S_FALSE tells it from a real removal.
  EXPECT_EQ(S_FALSE, KeyMap_RemoveContext(&surface));
  EXPECT_EQ(E_INVALIDARG, KeyMap_AddContext(nullptr));
}

// A command a script registers joins the command lists already made (sorted,
// found by name without case), takes a new command when registered again,
// joins a private copy's lists made before it too, is saved by its name, and
// is gone once the key maps load again.
TEST_F(KeyMapFixture, RegisteredCommandsJoinTheMadeListsAndLastUntilTheNextLoad) {
  constexpr uint16_t kFirst = 0xFE01, kSecond = 0xFE02;
  ASSERT_EQ(S_OK, Load());
  // The returned list is changed in place: later checks use the same pointer and see the
  // registered row without asking again.
  const auto* global = KeyMap_GetCommandList(L"Global");
  ASSERT_NE(nullptr, global);
  const wchar_t* const copied[] = {L"Global"};
  KeyMapRegistry copy;
  ASSERT_EQ(S_OK, copy.CopyContexts(KeyMap_GlobalRegistry(), copied, 1));
  const auto* copyList = copy.GetCommandList(copy.FindContext(L"Global")->commands);
  ASSERT_NE(nullptr, copyList);
  // The size before registering is the base for the later checks that exactly one row was added.
  const size_t builtIn = global->size();
  ASSERT_EQ(S_OK, KeyMap_RegisterCommand(L"Tools.AddClip", kFirst, 7, L"Add Clip"));
  const KeyCommandDesc* row = KeyMap_FindCommandByName(*global, L"tools.ADDCLIP");
  ASSERT_NE(nullptr, row);
  EXPECT_EQ(kFirst, row->command);
  // The third argument of the registration, 7, comes back in the upper 16 bits of reserved.
  EXPECT_EQ(7u, row->reserved >> 16);
  EXPECT_STREQ(L"Add Clip", reinterpret_cast<const wchar_t*>(row->displayName));
  // The name differs only in case, so it must replace the command of the existing row.
  ASSERT_EQ(S_OK, KeyMap_RegisterCommand(L"TOOLS.addclip", kSecond, 0, nullptr));
  EXPECT_EQ(builtIn + 1, global->size()) << "registered again, the name keeps one row";
  EXPECT_EQ(kSecond, KeyMap_FindCommandByName(*global, L"Tools.AddClip")->command);
  for (size_t i = 1; i < global->size(); ++i)
    EXPECT_LE(lstrcmpiW((*global)[i - 1]->name, (*global)[i]->name), 0) << "out of order at " << i;
  // A context whose list is made after the registration has it too.
  const auto* trimmer = KeyMap_GetCommandList(L"Trimmer");
  ASSERT_NE(nullptr, trimmer);
  EXPECT_NE(nullptr, KeyMap_FindCommandByName(*trimmer, L"Tools.AddClip"));
  const KeyCommandDesc* copyRow = KeyMap_FindCommandByName(*copyList, L"Tools.AddClip");
  ASSERT_NE(nullptr, copyRow) << "a copy's list made before the registration";
  EXPECT_EQ(kSecond, copyRow->command);
  EXPECT_EQ(global->size(), copyList->size());

  struct Refused {
    const wchar_t* name;
    uint16_t command;
    HRESULT result;
  } const refused[] = {{KeyMap_BuiltInContexts()[QZKEYCTX_GLOBAL].commands[0].name, kFirst,
                        HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)},
                       {L"", kFirst, E_INVALIDARG},
                       {nullptr, kFirst, E_INVALIDARG},
                       {L"Tools.Nothing", 0, E_INVALIDARG}};
  for (const Refused& r : refused)
    EXPECT_EQ(r.result, KeyMap_RegisterCommand(r.name, r.command, 0, L"")) << (r.name ? r.name : L"(null)");
  EXPECT_EQ(builtIn + 1, global->size());

  // Bound to the second command, so the saved name shows that the lookup from command to name
  // follows the latest registration.
  const KeyBinding bound{VK_F11, 0, FHK_CTRL, kSecond};
  ASSERT_EQ(S_OK, KeyMap_ApplyOverrides(KeyMap_BuiltInList(QZKEYCTX_GLOBAL), &bound, 1));
  ASSERT_EQ(S_OK, KeyMap_SaveAllContexts(QZKEYSAVE_CHANGES));
  EXPECT_NE(std::string::npos, ReadFile(L"keyboard.ini").find("Tools.AddClip=Ctrl+F11"));
  ASSERT_EQ(S_OK, Load());
  // The list is asked for again, because pointers taken before the load must not be used after it.
  const auto* reloaded = KeyMap_GetCommandList(L"Global");
  ASSERT_NE(nullptr, reloaded);
  EXPECT_EQ(nullptr, KeyMap_FindCommandByName(*reloaded, L"Tools.AddClip"));
}

}  // namespace
