// Every command of the table through the real frame's WM_COMMAND, and the
// File commands on real project files.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "kernel/vocabulary/commandnames.h"
#include "media/tests/wavfile.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/dispatch/commandtable.h"
#include "shell/files/projectfiles.h"
#include "shell/frame/contexthelp.h"
#include "shell/dispatch/commanddispatch.h"
#include "shell/frame/menustate.h"
#include "shell/files/filedialog/filedialog.h"
#include "kernel/text/qzlang.h"
#include "shell/tests/framefixture.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keycommandtables.h"
#include "ui/keymap/keymap.h"
#include "ui/keymap/keymapfile.h"

namespace {

using framefixture::FrameTest;

// Compares each pair of rows once. A row added with an id or a name already taken fails here, and
// the message gives the ids concerned.
TEST(CommandTable, EveryIdBelongsToOneRowAndNamesAreUnique) {
  int count = 0;
  const CommandRow* rows = CommandTable_Rows(&count);
  ASSERT_GT(count, 200);
  for (int i = 0; i < count; ++i) {
    ASSERT_LE(rows[i].firstId, rows[i].lastId) << "row " << i;
    for (int j = i + 1; j < count; ++j) {
      // Both ends of a row belong to it, so two rows overlap when each starts no later than the
      // other ends. Rows 10-12 and 12-14 share 12: 10 <= 14 and 12 <= 12.
      const bool overlap = rows[i].firstId <= rows[j].lastId && rows[j].firstId <= rows[i].lastId;
      EXPECT_FALSE(overlap) << "ids " << rows[i].firstId << " and " << rows[j].firstId;
      // Case is ignored here because the lookup by name ignores it too. Two names that differ only
      // in case could not be told apart.
      if (rows[i].name && rows[j].name) EXPECT_NE(lstrcmpiW(rows[i].name, rows[j].name), 0) << rows[i].firstId;
    }
    if (rows[i].name) {
      EXPECT_NE(wcschr(rows[i].name, L'.'), nullptr) << rows[i].firstId;
      EXPECT_EQ(CommandTable_FindByName(rows[i].name), rows[i].firstId);
    }
    // Asked with the last id of a row, not the first: an id inside a range answers with its own
    // number, not with the number its row starts at.
    EXPECT_EQ(CommandTable_HelpStringId(rows[i].lastId), rows[i].lastId);
  }
  EXPECT_EQ(CommandTable_FindByName(L"file.open"), 32130u);
  // 0 is the answer for an unknown name, so no command may have the id 0.
  EXPECT_EQ(CommandTable_FindByName(L"File.NoSuchThing"), 0u);
  EXPECT_EQ(CommandTable_HelpStringId(12345), 0u);
}

// The vocabulary's names are the command table's: each row is named after its
// first id, and every id a row covers is a command of the vocabulary.
TEST(CommandVocabulary, TheCommandTableIsBuiltFromIt) {
  int count = 0;
  const CommandRow* rows = CommandTable_Rows(&count);
  for (int i = 0; i < count; ++i) {
    for (UINT id = rows[i].firstId; id <= rows[i].lastId; ++id) EXPECT_TRUE(CommandVocabulary_Contains(id)) << id;
    const wchar_t* name = CommandVocabulary_Name(rows[i].firstId);
    if (name) {
      // Unlike the lookup, this comparison minds the case. A row must also be nameless exactly
      // where the vocabulary has no name for its first id.
      EXPECT_STREQ(rows[i].name, name) << rows[i].firstId;
    } else {
      EXPECT_EQ(rows[i].name, nullptr) << rows[i].firstId;
    }
  }
}

// The key maps store the main and timeline commands under the vocabulary's
// dotted names; the other windows' tables name vocabulary ids their own way.
TEST(CommandVocabulary, TheKeyMapNamesAreItsNames) {
  for (const KeyCommandDesc* table : {g_MainCommands, g_TimelineCommands}) {
    for (int i = 0; i < KeyCommandTable_Count(table); ++i) {
      EXPECT_STREQ(CommandVocabulary_Name(table[i].command), table[i].name) << table[i].command;
    }
  }
  // For all the tables, the main and timeline ones included, only the ids are checked. The names
  // in the other windows' tables may differ from the vocabulary's.
  for (const KeyCommandDesc* table : {g_MainCommands, g_TimelineCommands, g_TrimmerCommands, g_MixerCommands,
                                      g_EditDetailsCommands, g_TrackMotionCommands, g_ScriptEditorCommands}) {
    for (int i = 0; i < KeyCommandTable_Count(table); ++i) {
      EXPECT_TRUE(CommandVocabulary_Contains(table[i].command)) << table[i].name;
    }
  }
}

// One definition per id and per dotted name; only the error log's toolbar
// numbers two of its commands like the trimmer's.
TEST(CommandVocabulary, IdsAndNamesAreDefinedOnce) {
  // The only ids that two single-id entries may share. A new duplicate has to be added here on
  // purpose, or the test fails.
  const UINT shared[] = {CMD_LOG_COPY, CMD_LOG_HELP};
  for (int i = 0; i < kCommandVocabularyCount; ++i) {
    const CommandVocabularyEntry& a = kCommandVocabulary[i];
    ASSERT_LE(a.first, a.last) << a.first;
    for (int j = i + 1; j < kCommandVocabularyCount; ++j) {
      const CommandVocabularyEntry& b = kCommandVocabulary[j];
      if (a.name && b.name) {
        EXPECT_NE(lstrcmpiW(a.name, b.name), 0) << a.first << " and " << b.first;
      }
      const bool singles = a.first == a.last && b.first == b.last;
      // Two entries of one id each must not repeat that id. A single id that lies in a block, even
      // at its start, is allowed, because a block may have named members.
      if (singles && a.first == b.first) {
        EXPECT_NE(std::find(std::begin(shared), std::end(shared), a.first), std::end(shared)) << a.first;
      }
      // Blocks nest or stand apart; they do not cross.
      const bool cross = a.first < b.first && b.first <= a.last && a.last < b.last;
      // The same test with the two entries exchanged. Blocks 10-20 and 15-25 cross, since 15 lies
      // in the first and 25 beyond it; 10-20 and 12-18 nest and pass.
      const bool crossBack = b.first < a.first && a.first <= b.last && b.last < a.last;
      EXPECT_FALSE(cross || crossBack) << a.first << "-" << a.last << " and " << b.first << "-" << b.last;
    }
  }
}

// A few numbers as the program has always had them (menus, key maps and
// scripts store them).
TEST(CommandVocabulary, KnownNumbers) {
  // The expected numbers are written out instead of taken from the constants, so renumbering a
  // constant fails here before stored menus, key maps or scripts point at another command.
  const struct {
    UINT id;
    UINT expected;
    const wchar_t* name;
  } cases[] = {
      {CMD_FILE_SAVE, 32132, L"File.Save"},
      {CMD_FILE_OPEN, 32130, L"File.Open"},
      {CMD_EDIT_UNDO, 32159, L"Edit.Undo"},
      {CMD_TRANSPORT_PLAY, 31001, L"Transport.Play"},
      {CMD_VIEW_ENVELOPE_TRACK_VOLUME, 40100, L"View.Envelope.TrackVolume"},
      {CMD_CANCEL_JOB, 2, nullptr},
      {CMD_FILE_RECENT_FIRST, 32145, nullptr},
      {CMD_FILE_RECENT_LAST, 32154, nullptr},
      {CMD_GRID_FIRST, 32280, L"Options.SnapToMilliseconds"},
      {CMD_GRID_LAST, 32296, nullptr},
      {CMD_EVENT_CHANNEL_FIRST, 42300, nullptr},
      {CMD_EVENT_CHANNEL_LAST, 42499, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, c.expected);
    // A null name leaves the name unchecked; it does not claim that the id has none.
    if (c.name) {
      EXPECT_STREQ(CommandVocabulary_Name(c.id), c.name) << c.expected;
    }
  }
}

// The main menu resource takes its ids from the vocabulary's header.
TEST(CommandVocabulary, TheMainMenuUsesItsIds) {
  HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMainMenuResource));
  ASSERT_NE(menu, nullptr);
  int items = 0;
  // Popups still to be walked. Each submenu found is pushed here, so menus of any depth are
  // covered without recursion.
  std::vector<HMENU> open = {menu};
  while (!open.empty()) {
    HMENU popup = open.back();
    open.pop_back();
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      // This comes before the id is read because an item that opens a submenu has no command id:
      // GetMenuItemID returns -1 for it.
      if (HMENU sub = GetSubMenu(popup, i)) {
        open.push_back(sub);
        continue;
      }
      const UINT id = GetMenuItemID(popup, i);
      if (id == 0 || id == static_cast<UINT>(-1)) continue;  // a separator
      ++items;
      EXPECT_TRUE(CommandVocabulary_Contains(id)) << id;
    }
  }
  // Without a lower bound, a menu that loaded empty would pass the loop with nothing checked.
  EXPECT_GT(items, 100);
  // Destroying the main menu destroys its submenus as well, so the handles gathered above must not
  // be destroyed one by one.
  DestroyMenu(menu);
}

TEST_F(FrameTest, EveryCommandIdIsHandledOrReportedAsNotAvailable) {
  chosenPath.clear();  // every dialog is cancelled
  int count = 0;
  const CommandRow* rows = CommandTable_Rows(&count);
  int notBuilt = 0, ran = 0;
  for (int r = 0; r < count; ++r) {
    for (UINT id = rows[r].firstId; id <= rows[r].lastId; ++id) {
      // Cleared for each command, so that the box counts below belong to this id alone.
      boxes.clear();
      const CommandOutcome outcome = Send(id);
      // Help.WhatsThis turns the help mode on, which would take the next command.
      Frame_EndContextHelpMode(Frame_GetContext());
      // Stops the whole test: once a command has destroyed the frame, the remaining ids have no
      // window to go to.
      ASSERT_TRUE(IsWindow(frame)) << "command " << id;
      EXPECT_EQ(outcome.id, id);
      // The state fixes what may come back. A command that is not built returns E_NOTIMPL and
      // shows one box, an unavailable one returns 1 (S_FALSE) and shows none, and an enabled one
      // may return anything but E_NOTIMPL, since with every dialog cancelled many cannot finish.
      switch (outcome.state) {
        case COMMAND_NOT_BUILT:
          ++notBuilt;
          EXPECT_EQ(outcome.result, E_NOTIMPL) << id;
          EXPECT_EQ(boxes.size(), 1u) << "a command that is not built says so: " << id;
          break;
        case COMMAND_UNAVAILABLE:
          EXPECT_EQ(outcome.result, 1) << id;
          EXPECT_TRUE(boxes.empty()) << id;
          break;
        case COMMAND_ENABLED:
          ++ran;
          EXPECT_NE(outcome.result, E_NOTIMPL) << id;
          break;
        default:
          ADD_FAILURE() << "command " << id << " is not in the table";
      }
    }
  }
  // Both kinds must occur in number. A dispatch that put every command into one state would
  // otherwise satisfy the switch above.
  EXPECT_GT(ran, 40);
  EXPECT_GT(notBuilt, 40);
  // An id that is no command reaches the dispatch too and changes nothing.
  EXPECT_EQ(Send(12345).state, COMMAND_UNKNOWN);
  // The last recorded outcome is that of the unknown id just sent.
  EXPECT_EQ(outcomes.back().result, S_FALSE);
}

TEST_F(FrameTest, PreferenceSwitchesFlipBackAndForth) {
  struct Case {
    UINT id;
    // Points into the live preferences, so the test sees the command's effect directly and has to
    // leave the value as it found it.
    int32_t* field;
  };
  const Case cases[] = {
      {CMD_OPTIONS_ENABLE_SNAPPING, &g_appPrefs.editing.enableSnapping}, {CMD_OPTIONS_SNAP_TO_GRID, &g_appPrefs.editing.snapToGrid},
      {CMD_OPTIONS_IGNORE_EVENT_GROUPING, &g_appPrefs.editing.ignoreEventGrouping}, {CMD_OPTIONS_AUTO_CROSSFADE, &g_appPrefs.autoCrossfade},
      {CMD_VIEW_SHOW_WAVEFORMS_IN_EVENTS, &g_appPrefs.editing.showWaveforms}, {CMD_VIEW_AUDIO_BUS_TRACKS, &g_appPrefs.editing.showAudioBusTracks},
  };
  for (const Case& c : cases) {
    const int32_t before = *c.field;
    EXPECT_EQ(Send(c.id).result, S_OK) << c.id;
    // The switch stores exactly 0 or 1. A preference of 1 goes to 0 with the first command and
    // back to 1 with the second, which also restores it for the tests that follow.
    EXPECT_EQ(*c.field, before ? 0 : 1) << c.id;
    Send(c.id);
    EXPECT_EQ(*c.field, before) << c.id;
  }
}

TEST_F(FrameTest, GridCommandsStoreTheirGrid) {
  struct Case {
    UINT id;
    // Fixed time grids are stored as a length in units of 100 ns: 10000 is a millisecond and
    // 600000000 a minute. Ruler marks, frames and notes have no fixed length and are stored as
    // zero or a negative code.
    int64_t grid;
  };
  const Case cases[] = {{CMD_OPTIONS_SNAP_TO_MILLISECONDS, 10000},    {CMD_OPTIONS_SNAP_TO_MINUTES, 600000000}, {CMD_OPTIONS_SNAP_TO_UNNAMED_2, 1},   {CMD_OPTIONS_SNAP_TO_RULER_MARKS, 0},
                        {CMD_OPTIONS_SNAP_TO_FRAMES, -1},       {CMD_OPTIONS_SNAP_TO_QUARTER_NOTE_TRIPLETS, -5},        {CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS, -33}, {CMD_OPTIONS_SNAP_TO_16TH_NOTES, -16}};
  for (const Case& c : cases) {
    Send(c.id);
    EXPECT_EQ(g_appPrefs.editing.gridSpacing, c.grid) << c.id;
  }
}

TEST_F(FrameTest, SaveAsWritesTheProjectAndOpenReadsItBack) {
  AddMarker(App_CurrentProject, 10000000, L"Chorus");
  // Marks the project as modified, so that the check for a clean project after the save shows that
  // the save cleared the mark.
  Project_SetMediaChangedFlag(App_CurrentProject, TRUE);
  // The letters outside ASCII must survive in the file name, the window title and the project's
  // own path, all of which are checked below.
  const std::wstring path = TempPath(L"My Song \u00fc\u00df.tav");
  chosenPath = path;
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, S_OK);
  ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(Project_IsUntitled(App_CurrentProject));
  EXPECT_FALSE(Project_IsDirty(App_CurrentProject));
  wchar_t title[260];
  GetWindowTextW(frame, title, 260);
  EXPECT_NE(wcsstr(title, L"My Song \u00fc\u00df.tav"), nullptr);

  // New: nothing to save, no question; the marker is gone.
  EXPECT_EQ(Send(CMD_FILE_NEW).result, S_OK);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(App_CurrentProject->markers->count, 0);

  // chosenPath still holds the path given to Save As, so the Open dialog answers with the file
  // just written.
  EXPECT_EQ(Send(CMD_FILE_OPEN).result, S_OK);
  ASSERT_EQ(App_CurrentProject->markers->count, 1);
  EXPECT_STREQ(App_CurrentProject->path, path.c_str());
  EXPECT_FALSE(Project_IsUntitled(App_CurrentProject));

  // Save writes to the same file without a dialog.
  const int before = dialogs;
  AddMarker(App_CurrentProject, 20000000, L"Bridge");
  EXPECT_EQ(Send(CMD_FILE_SAVE).result, S_OK);
  EXPECT_EQ(dialogs, before);
  // Closing and opening again drops the project in memory, so the count of 2 can only come from
  // the file. It shows that Save wrote the second marker to the same path.
  Send(CMD_FILE_CLOSE);
  Send(CMD_FILE_OPEN);
  EXPECT_EQ(App_CurrentProject->markers->count, 2);
}

// Markers in the project file at `path` (-1 when it does not read).
int MarkersInFile(const std::wstring& path) {
  // Reads the file into a project of its own and leaves App_CurrentProject alone, so the result is
  // what is on disk and not what is in memory. The project is destroyed before returning.
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE))) return -1;
  const int count = project->markers->count;
  Project_Destroy(project, TRUE, FALSE);
  return count;
}

TEST_F(FrameTest, ReplacingAModifiedProjectAsksFirst) {
  struct Case {
    UINT command;
    int answer;
    // Whether App_CurrentProject is another object afterwards. Only IDCANCEL keeps the old one;
    // IDYES and IDNO both let the command go on.
    bool replaced;
    bool saved;
  };
  const Case cases[] = {
      {CMD_FILE_NEW, IDCANCEL, false, false}, {CMD_FILE_NEW, IDNO, true, false},
      {CMD_FILE_CLOSE, IDYES, true, true},    {CMD_FILE_OPEN, IDCANCEL, false, false},
      {CMD_FILE_OPEN, IDYES, true, true},
  };
  const std::wstring other = TempPath(L"other.tav");
  ASSERT_EQ(App_SaveProjectAs(other.c_str()), S_OK);
  const std::wstring path = TempPath(L"work.tav");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // Each case starts from the same point: work.tav on disk without markers, then one marker
    // added in memory only. MarkersInFile therefore gives 0 unless the answer led to a save.
    ASSERT_EQ(App_NewProject(FALSE), S_OK);
    ASSERT_EQ(App_SaveProjectAs(path.c_str()), S_OK);
    AddMarker(App_CurrentProject, 0, L"unsaved");
    Project_SetMediaChangedFlag(App_CurrentProject, TRUE);
    QZPROJECT* before = App_CurrentProject;
    questions.clear();
    answers = {c.answer};
    // What the Open cases load. It is a different file from work.tav, so opening it cannot change
    // the count read back below.
    chosenPath = other;
    Send(c.command);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], static_cast<UINT>(IDS_SAVE_CHANGES));
    EXPECT_EQ(App_CurrentProject != before, c.replaced);
    // After a cancel the unsaved marker must still be there; the same pointer alone would not show
    // that the contents were kept.
    if (!c.replaced) EXPECT_EQ(App_CurrentProject->markers->count, 1);
    // File.Close answered with IDYES leaves 1 marker in the file. File.New answered with IDNO
    // replaces the project too, but the file keeps 0.
    EXPECT_EQ(MarkersInFile(path), c.saved ? 1 : 0);
  }
}

TEST_F(FrameTest, AFileThatCannotBeOpenedLeavesTheProjectAndSaysWhy) {
  AddMarker(App_CurrentProject, 0, L"kept");
  const std::wstring text = TempPath(L"notes.txt");
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "not a project", 13, &written, nullptr);
  CloseHandle(file);
  struct Case {
    std::wstring path;
    HRESULT result;
  };
  // A file that is no project is taken for media; in a saved project one that does not read is refused.
  const std::wstring saved = TempPath(L"titled.tav");
  ASSERT_EQ(App_SaveProjectAs(saved.c_str()), S_OK);
  const Case cases[] = {
      {tempFolder + L"missing \u00e9.tav", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {text, E_FAIL},
  };
  QZPROJECT* before = App_CurrentProject;
  for (const Case& c : cases) {
    boxes.clear();
    chosenPath = c.path;
    const HRESULT result = Send(CMD_FILE_OPEN).result;
    // E_FAIL in the table stands for any failure, as the exact code for an unreadable file is left
    // open. The missing file must give exactly ERROR_FILE_NOT_FOUND as an HRESULT.
    if (c.result == E_FAIL) EXPECT_TRUE(FAILED(result));
    else EXPECT_EQ(result, c.result);
    // A file refused as a project must not remain behind as a media record either.
    EXPECT_EQ(App_CurrentProject->mediaList.GetCount(), 0);
    EXPECT_EQ(App_CurrentProject, before);
    EXPECT_EQ(App_CurrentProject->markers->count, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.path), std::wstring::npos) << "the box names the file: " << testing::PrintToString(boxes[0]);
  }
}

TEST_F(FrameTest, AFailedSaveKeepsTheProjectModified) {
  Project_SetMediaChangedFlag(App_CurrentProject, TRUE);
  // The folder does not exist, so the file cannot be created. The project is untitled, so
  // File.Save has to take its path from the dialog.
  chosenPath = tempFolder + L"no such folder\\song.tav";
  EXPECT_TRUE(FAILED(Send(CMD_FILE_SAVE).result));
  EXPECT_EQ(boxes.size(), 1u);
  // The path that failed must not become the project's own, and the project must still count as
  // modified, or closing it later would lose the changes without a question.
  EXPECT_TRUE(Project_IsUntitled(App_CurrentProject));
  EXPECT_TRUE(Project_IsDirty(App_CurrentProject));
  // Cancelling the dialog is no error.
  boxes.clear();
  chosenPath.clear();
  // Cancelling has a result code of its own, which the frame must tell apart from a failure so
  // that no error box appears.
  EXPECT_EQ(Send(CMD_FILE_SAVE_AS).result, QZ_E_CANCELLED);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FrameTest, ExitAsksToSaveAModifiedProjectAndCancelKeepsTheFrame) {
  Project_SetMediaChangedFlag(App_CurrentProject, TRUE);
  answers = {IDCANCEL};
  Send(CMD_FILE_EXIT);
  // The frame's queue is emptied before the checks, so a close that was posted instead of sent has
  // also run by then.
  MSG msg;
  while (PeekMessageW(&msg, frame, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(IsWindow(frame));
}

}  // namespace

namespace {

TEST_F(FrameTest, ClosingTheFrameSavesAModifiedProjectWhenTheUserSaysYes) {
  const std::wstring path = TempPath(L"closing.tav");
  ASSERT_EQ(App_SaveProjectAs(path.c_str()), S_OK);
  AddMarker(App_CurrentProject, 0, L"last words");
  Project_SetMediaChangedFlag(App_CurrentProject, TRUE);
  answers = {IDYES};
  // Goes to the window itself and not through File.Exit, as the close button does. SendMessageW
  // returns only after the close is dealt with, so the window and the file can be checked at once.
  SendMessageW(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame));
  // The file was saved before the marker was added, so 1 shows that closing saved it again.
  EXPECT_EQ(MarkersInFile(path), 1);
}

}  // namespace

namespace {

TEST_F(FrameTest, TheSavePromptAsksOnlyAboutChangesAndNeverAnUnattendedRun) {
  struct Case {
    bool modified;
    bool noWindow;
    int answer;
    // The prompt's return value: TRUE lets the caller go on and drop the project, FALSE stops it.
    // Only a cancelled question gives FALSE.
    BOOL goOn;
    size_t asked;
  };
  const Case cases[] = {
      {false, false, IDCANCEL, TRUE, 0}, {true, false, IDCANCEL, FALSE, 1},
      {true, false, IDNO, TRUE, 1},      {true, true, IDCANCEL, TRUE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Project_SetMediaChangedFlag(App_CurrentProject, c.modified ? TRUE : FALSE);
    // In the last case the project is modified and IDCANCEL lies ready, yet the prompt returns
    // TRUE and asks nothing, because without a window nobody could answer.
    App_SetFlag(APPF_NO_WINDOW, c.noWindow);
    questions.clear();
    answers = {c.answer};
    EXPECT_EQ(Project_PromptSaveChanges(TRUE), c.goOn);
    EXPECT_EQ(questions.size(), c.asked);
  }
  // The flag belongs to the whole program and would silence the save questions of later tests.
  App_SetFlag(APPF_NO_WINDOW, false);
}

// File.ImportMedia through the file dialog: a readable WAV file becomes a
// media record of the project; a missing file or one that is no media gives
// the error box and leaves the project as it was.
TEST_F(FrameTest, ImportMediaAddsReadableFilesAndRefusesOthers) {
  // The manager in use before the test, or null when there was none. It is put back at the end.
  IQzFileIOMgrForApp* previous = nullptr;
  if (FAILED(QzFileIOMgr_GetInstance(&previous))) previous = nullptr;
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  // Installed before any file is imported, so that the media are opened through this test's
  // manager.
  QzFileIOMgr_SetInstance(manager);

  constexpr uint32_t kRate = 8000;
  const std::vector<uint8_t> wav = test_wav::PcmBytes(kRate, 1, kRate, 0);  // a second of silence
  auto write = [&](const std::wstring& path, const void* bytes, DWORD size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes, size, &written, nullptr);
    CloseHandle(file);
  };
  const std::wstring good = TempPath(L"tone \u00e9.wav");
  write(good, wav.data(), static_cast<DWORD>(wav.size()));
  const std::wstring junk = TempPath(L"not media.wav");
  write(junk, "this is no RIFF file at all", 27);

  QZPROJECT* project = App_CurrentProject;
  struct Case {
    std::wstring path;
    bool imported;
  };
  // The good file comes twice. The second import must succeed and find the existing record, so the
  // count stays at 1.
  const Case cases[] = {{tempFolder + L"missing.wav", false}, {junk, false}, {good, true}, {good, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    const int before = project->mediaList.GetCount();
    // Compared with the state after a refused import, which must neither mark the project as
    // modified nor clear such a mark.
    const BOOL dirtyBefore = Project_IsDirty(project);
    boxes.clear();
    chosenPath = c.path;
    const CommandOutcome outcome = Send(CMD_FILE_IMPORT_MEDIA);
    if (c.imported) {
      EXPECT_EQ(outcome.result, S_OK);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(project->mediaList.GetCount(), 1);
      QZMEDIA* media = nullptr;
      ASSERT_EQ(project->mediaList.FindByPath(good.c_str(), &media), S_OK);
      EXPECT_EQ(media->streamCount, 1);
      EXPECT_TRUE(Project_IsDirty(project));
    } else {
      EXPECT_TRUE(FAILED(outcome.result));
      EXPECT_EQ(boxes.size(), 1u);
      // EXPECT_EQ above does not stop the test, so the empty case is caught here before boxes[0]
      // is read.
      EXPECT_NE(boxes.empty() ? std::wstring::npos : boxes[0].find(c.path), std::wstring::npos) << "the box names the file";
      EXPECT_EQ(project->mediaList.GetCount(), before);
      EXPECT_EQ(Project_IsDirty(project), dirtyBefore);
    }
  }
  // Several files chosen at once: the readable ones are added, the first
  // that fails is named, and nothing already there is lost.
  const std::wstring folder = tempFolder.substr(0, tempFolder.size() - 1);
  const std::wstring second = TempPath(L"second tone.wav");
  write(second, wav.data(), static_cast<DWORD>(wav.size()));
  const std::wstring nameOf[] = {good.substr(tempFolder.size()), L"not media.wav", second.substr(tempFolder.size())};
  // The form of a multiple selection: the folder without its closing backslash, then the bare file
  // names, with a null between the parts. The nulls are added as single characters, so the string
  // keeps them and what follows.
  chosenPath = folder + L'\0' + nameOf[0] + L'\0' + nameOf[1] + L'\0' + nameOf[2];
  boxes.clear();
  EXPECT_TRUE(FAILED(Send(CMD_FILE_IMPORT_MEDIA).result));
  // The first tone is already listed and the second is new, which makes 2. The second comes after
  // the unreadable file, so the import must go on past a failure.
  EXPECT_EQ(project->mediaList.GetCount(), 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(junk), std::wstring::npos);
  chosenPath.clear();
  EXPECT_EQ(Send(CMD_FILE_IMPORT_MEDIA).result, QZ_E_CANCELLED);
  // Media are released while this test's manager is still installed; only then is the manager
  // exchanged and let go.
  project->mediaList.ReleaseAll();
  // The program-wide list lets go of the files too, so that they can be written again.
  MediaList_GetGlobal()->ReleaseAllReaders();
  MediaList_GetGlobal()->Clear();
  // The earlier manager is put back first, so the global instance never refers to the one released
  // below.
  QzFileIOMgr_SetInstance(previous);
  // Gives back the reference that QzFileIOMgr_GetInstance handed out at the start.
  if (previous) previous->Release();
  manager->Release();
}

// Commands whose subsystem is missing stay grayed and, sent anyway, say
// what they wait for.
TEST_F(FrameTest, CommandsWaitingForASubsystemNameTheReason) {
  struct Case {
    UINT id;
    UINT reason;
  };
  const Case cases[] = {{CMD_FILE_PUBLISH, IDS_PUBLISH_COMPONENT_MISSING},
                        {CMD_FILE_PUBLISH_SETUP, IDS_PUBLISH_COMPONENT_MISSING},       {CMD_TOOLS_RESCAN_SCRIPT_MENU, IDS_SCRIPTS_NEED_SCRIPTING_HOST},
                        {CMD_SCRIPT_FIRST + 21, IDS_SCRIPTS_NEED_SCRIPTING_HOST}};
  for (const Case& c : cases) {
    // Checked before sending: if one of these commands gets built, the test stops here with its id
    // instead of failing on the text of a box.
    ASSERT_EQ(CommandTable_State(c.id), COMMAND_NOT_BUILT) << c.id;
    boxes.clear();
    EXPECT_EQ(Send(c.id).result, E_NOTIMPL) << c.id;
    ASSERT_EQ(boxes.size(), 1u) << c.id;
    const std::wstring reason = QzGetString(nullptr, c.reason);
    // An empty reason would be found in any text, and the search below would then prove nothing.
    ASSERT_FALSE(reason.empty()) << c.reason;
    EXPECT_NE(boxes[0].find(reason), std::wstring::npos) << c.id;
  }
}

TEST(FileDialogSelection, SplitsOneOrSeveralChosenFiles) {
  // The parts as the dialog leaves them: each ended by a null, the list by another.
  auto list = [](std::initializer_list<std::wstring> parts) {
    std::vector<wchar_t> buffer;
    for (const std::wstring& p : parts) {
      buffer.insert(buffer.end(), p.begin(), p.end());
      buffer.push_back(0);
    }
    // Two more nulls follow the one that ends the last part, so even an empty list gives a buffer
    // that begins with the closing null.
    buffer.push_back(0);
    buffer.push_back(0);
    return buffer;
  };
  struct Case {
    std::vector<wchar_t> buffer;
    std::vector<std::wstring> paths;
  };
  // A single part is a full path and is taken as it is. With several, the first is the folder and
  // is joined to each of the others; "C:\" already ends in a backslash and gets no second one. A
  // path that is too long is left out and not cut short.
  const Case cases[] = {
      {list({L"C:\\media\\one.wav"}), {L"C:\\media\\one.wav"}},
      {list({L"C:\\media", L"a.wav", L"b c.wav"}), {L"C:\\media\\a.wav", L"C:\\media\\b c.wav"}},
      {list({L"C:\\", L"a.wav"}), {L"C:\\a.wav"}},
      {list({}), {}},
      {list({L"C:\\" + std::wstring(300, L'x')}), {}},  // too long for a path
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileDialog_SplitSelection(c.buffer.data(), static_cast<int>(c.buffer.size())), c.paths)
        << "case " << (&c - cases);
  }
  // A list that runs to the end of the buffer without its second null stays inside it.
  const wchar_t unterminated[] = {L'C', L':', 0, L'a', L'b'};
  // The length of 5 is the only limit here. The last name ends with the buffer, so "C:" and "ab"
  // still give one path.
  EXPECT_EQ(FileDialog_SplitSelection(unterminated, 5), (std::vector<std::wstring>{L"C:\\ab"}));
}

// Options > Customize Keyboard: Cancel keeps the preference; OK keeps the
// key map the dialog made active as the preference of the next start.
TEST_F(FrameTest, CustomizeKeyboardKeepsTheChosenKeyMapOnlyOnOk) {
  ASSERT_TRUE(KeyMap_IsLoaded());
  const std::wstring activeBefore = KeyMap_GlobalRegistry().FileName();
  // Sized like the preference itself, so the copy holds any name that can be stored there and the
  // restore at the end is exact.
  wchar_t prefBefore[std::size(g_appPrefs.keyMapFile)];
  lstrcpynW(prefBefore, g_appPrefs.keyMapFile, static_cast<int>(std::size(prefBefore)));
  KeyMap_GlobalRegistry().SetFileName(L"Journey Keys.ini");  // as the dialog's OK leaves it

  struct Case {
    INT_PTR answer;
    const wchar_t* kept;
  } const cases[] = {{2, prefBefore}, {1, L"Journey Keys.ini"}};
  // Cancel (2) comes before OK (1). OK overwrites the preference, and after it the comparison with
  // the old name would no longer hold.
  for (const Case& c : cases) {
    keyboardDialogs = 0;
    keyboardDialogAnswer = c.answer;
    // Cancelling this dialog also counts as success, so the result does not tell the two answers
    // apart; only the preference does.
    EXPECT_EQ(Send(CMD_OPTIONS_CUSTOMIZE_KEYBOARD).result, S_OK) << c.answer;
    EXPECT_EQ(keyboardDialogs, 1);
    EXPECT_STREQ(g_appPrefs.keyMapFile, c.kept) << c.answer;
  }
  // The registry and the preferences are shared by the whole test program, so both get back the
  // names they had.
  KeyMap_GlobalRegistry().SetFileName(activeBefore.c_str());
  lstrcpynW(g_appPrefs.keyMapFile, prefBefore, static_cast<int>(std::size(g_appPrefs.keyMapFile)));
}

}  // namespace
