// The Project Media window's bin tree in tavro.exe: a right click on All
// Media and the menu's Search Media Bins (by its letter) open the search
// dialog. A name that no media has is told in a box and adds no results to
// the tree. Then the dialog offers the value conditions for the Length field,
// and media longer than five seconds are found: the eight-second clip, not
// the two-second one. A right click on the results and Save as Bin turn them
// into a bin (each menu acts on the item clicked though the pointer moved on
// to another one at once), which Ctrl+S keeps in the project file with that clip alone. A
// new bin from the menu on the bins, given that bin's name in other letter
// case, is refused with a box and keeps the name it was made with.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/mediabinsmodelservice.h"
#include "mediapool/mediapoolsearchdialog.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/mediabins.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kPoolSearchTitle[] = L"Search Media Bins";
constexpr wchar_t kPoolSearchMenuClass[] = L"#32768";  // a shown popup menu
constexpr wchar_t kPoolSearchLonger[] = L"00:00:05:00";  // in the default time format: between the clips' two and eight seconds


// The top-level item of the tree at the index (0 All Media, 1 the bins, then results), or null.
HTREEITEM PoolSearchTopItem(HWND tree, int index) {
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (int i = 0; item && i < index; ++i)
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  return item;
}

int PoolSearchTopCount(HWND tree) {
  int count = 0;
  while (PoolSearchTopItem(tree, count)) ++count;
  return count;
}

// The middle of what the narrow pane shows of the item's text, scrolled to, or false.
bool PoolSearchItemMiddle(RunningProgram& program, HWND tree, HTREEITEM item, POINT* middle) {
  // A short pane shows the item once it is scrolled to.
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  RECT r{}, client{};
  *reinterpret_cast<HTREEITEM*>(&r) = item;
  if (!item || !program.AskRect(tree, TVM_GETITEMRECT, TRUE, &r) || !GetClientRect(tree, &client)) return false;
  *middle = POINT{(std::max(r.left, client.left) + std::min(r.right, client.right)) / 2, (r.top + r.bottom) / 2};
  if (!PtInRect(&client, *middle) || !PtInRect(&r, *middle)) {
    ADD_FAILURE() << "the item at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom
                  << " is not in the tree's " << client.right << "x" << client.bottom;
    return false;
  }
  return true;
}

// A right click on the middle of the item's text, the pointer moved on to
// another item at once (before the program takes the click: the menu is
// still the clicked item's), and the menu item's letter.
bool PoolSearchMenuOnItem(RunningProgram& program, HWND tree, HTREEITEM item, WORD letter) {
  const HTREEITEM first = PoolSearchTopItem(tree, 0);
  const HTREEITEM other = item == first ? PoolSearchTopItem(tree, 1) : first;
  const auto menuShown = [] {
    HWND menu = FindWindowW(kPoolSearchMenuClass, nullptr);
    return menu && IsWindowVisible(menu);
  };
  // The menu selects the item it was opened on. A tree that scrolled between
  // the item's place being read and the click gives the menu of the item that
  // came under it: that menu is closed and the click made again.
  constexpr int kPoolSearchClickTries = 3;
  for (int attempt = 1; attempt <= kPoolSearchClickTries; ++attempt) {
    POINT away{}, middle{};
    if (!PoolSearchItemMiddle(program, tree, other, &away) || !PoolSearchItemMiddle(program, tree, item, &middle))
      return false;
    INPUT input[] = {MouseInputAt(tree, middle, 0), MouseInputAt(tree, middle, MOUSEEVENTF_RIGHTDOWN),
                     MouseInputAt(tree, middle, MOUSEEVENTF_RIGHTUP), MouseInputAt(tree, away, 0)};
    SendInput(static_cast<UINT>(std::size(input)), input, sizeof(INPUT));
    if (!program.WaitUntil(menuShown)) return false;
    const auto selected = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (selected == item) {
      TapKeys({letter});
      return true;
    }
    std::printf("the right click at %ld,%ld opened the menu of another item (try %d)\n", middle.x, middle.y, attempt);
    TapKeys({VK_ESCAPE});
    if (!program.WaitUntil([&] { return !menuShown(); })) return false;
  }
  return false;
}

void PoolSearchClick(RunningProgram& program, HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  ASSERT_NE(control, nullptr) << id;
  RECT r{};
  GetClientRect(control, &r);
  program.Click(control, POINT{r.right / 2, r.bottom / 2});
}

// The search dialog opened from the menu on All Media, or null.
HWND PoolSearchOpen(RunningProgram& program, HWND tree) {
  if (!PoolSearchMenuOnItem(program, tree, PoolSearchTopItem(tree, 0), 'E')) return nullptr;
  HWND dialog = nullptr;
  program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kPoolSearchTitle)) != nullptr; });
  return dialog;
}

// The paths of the media the saved project's bins hold, and the bins' names.
std::vector<std::wstring> PoolSearchSavedBins(const std::wstring& path, std::wstring* names) {
  std::vector<std::wstring> paths;
  // The reader takes the bins only with the media pool's service, as the program has it.
  struct PoolSearchScopedBins {
    PoolSearchScopedBins() { ModelServices_SetMediaBins(MediaBins_ModelService()); }
    ~PoolSearchScopedBins() { ModelServices_SetMediaBins(nullptr); }
  } service;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return {L"(not opened)"};
  const MediaBinEntry* root = project->mediaBins;
  for (int i = 0; i < MediaBins_ChildCount(root); ++i) {
    const MediaBinEntry* bin = MediaBins_ChildAt(root, i);
    if (bin->kind != kMediaBinKindBin) continue;
    *names += std::wstring(bin->name ? bin->name : L"(no name)") + L";";
    for (int j = 0; j < MediaBins_ChildCount(bin); ++j) {
      QZMEDIA* media = nullptr;
      const MediaBinEntry* ref = MediaBins_ChildAt(bin, j);
      if (SUCCEEDED(project->mediaList.FindById(static_cast<int32_t>(ref->mediaId), &media)) && media)
        paths.push_back(media->path);
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return paths;
}

TEST(MediaPoolSearchJourney, TheBinTreesMenuSearchesByLengthAndSavesTheResultsAsABin) {
  const KeyTreeSnapshot settings(L"");  // the settings and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PoolSearch");
  const std::wstring shortClip = work + L"interview.wav", longClip = work + L"music.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), shortClip.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), longClip.c_str(), FALSE));
  const std::wstring made = work + L"search.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(shortClip) + L" " + Quoted(longClip) + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 2; }))
      << "the Project Media window shows the two clips; " << program.Failure();
  HWND tree = FindControl(PoolWindowOf(list), kMediaPoolTreeId);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(PoolSearchTopCount(tree), 2) << "All Media and the bins";

  // A name no media has: the box says so, and no results join the tree.
  HWND dialog = PoolSearchOpen(program, tree);
  ASSERT_NE(dialog, nullptr) << program.Failure() << " (no search dialog from the tree's menu)";
  program.AllowBoxes(true);
  EXPECT_EQ(ComboItems(GetDlgItem(dialog, kSearchConditionCombo)),
            (std::vector<std::wstring>{L"contains", L"does not contain"}))
      << "all fields are searched as texts";
  ASSERT_NO_FATAL_FAILURE(PoolSearchClick(program, dialog, kSearchTextEdit));
  TypeOverField(L"no such clip");
  ASSERT_NO_FATAL_FAILURE(PoolSearchClick(program, dialog, IDOK));
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog) && (box = program.OpenBox()) != nullptr; }))
      << program.Failure() << " (no box said that nothing matched)";
  EXPECT_NE(program.BoxText(box).find(L"No media matched"), std::wstring::npos) << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  EXPECT_EQ(PoolSearchTopCount(tree), 2) << "a search that found nothing left results in the tree";

  // Length greater than five seconds: the value conditions, the eight-second clip.
  dialog = PoolSearchOpen(program, tree);
  ASSERT_NE(dialog, nullptr) << program.Failure() << " (no search dialog the second time)";
  std::string seen;
  ASSERT_TRUE(ChooseItem(dialog, kSearchFieldCombo, L"Length", &seen)) << seen;
  EXPECT_EQ(ComboItems(GetDlgItem(dialog, kSearchConditionCombo)),
            (std::vector<std::wstring>{L"less than", L"greater than", L"equal to", L"between"}))
      << "a length is searched as a value";
  EXPECT_EQ(WindowText(GetDlgItem(dialog, kSearchTextLabel)), L"Value to search:");
  seen.clear();
  ASSERT_TRUE(ChooseItem(dialog, kSearchConditionCombo, L"greater than", &seen)) << seen;
  ASSERT_NO_FATAL_FAILURE(PoolSearchClick(program, dialog, kSearchTextEdit));
  TypeOverField(kPoolSearchLonger);
  ASSERT_NO_FATAL_FAILURE(PoolSearchClick(program, dialog, IDOK));
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog) && PoolSearchTopCount(tree) == 3; }))
      << program.Failure() << " (no search results in the tree)";
  ASSERT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 1; }))
      << ListView_GetItemCount(list) << " shown: the results show the one longer clip";

  // Save as Bin: the results become a bin of the project.
  ASSERT_TRUE(PoolSearchMenuOnItem(program, tree, PoolSearchTopItem(tree, 2), 'S'));
  ASSERT_TRUE(program.WaitUntil([&] { return PoolSearchTopCount(tree) == 2; }))
      << program.Failure() << " (the results stayed after Save as Bin; menu open "
      << (FindWindowW(kPoolSearchMenuClass, nullptr) != nullptr) << ", selected is the results "
      << (SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) ==
          reinterpret_cast<LRESULT>(PoolSearchTopItem(tree, 2)))
      << ")";
  // A new bin from the menu on the bins, named as the saved one (case aside): the box refuses the name.
  ASSERT_TRUE(PoolSearchMenuOnItem(program, tree, PoolSearchTopItem(tree, 1), 'N'));
  HWND edit = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    return (edit = reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0))) != nullptr;
  })) << program.Failure() << " (the new bin's name is not edited)";
  // The keys go where the focus is: the name's editor takes it just after it is made.
  const auto editHasFocus = [&] {
    GUITHREADINFO focus{sizeof(focus)};
    return GetGUIThreadInfo(GetWindowThreadProcessId(edit, nullptr), &focus) && focus.hwndFocus == edit;
  };
  ASSERT_TRUE(program.WaitUntil(editHasFocus)) << program.Failure() << " (the new bin's name editor has no focus)";
  TypeOverField(L"new bin");
  ASSERT_TRUE(program.WaitUntil([&] { return WindowText(edit) == L"new bin"; }))
      << "the name editor shows \"" << Narrow(WindowText(edit)) << "\"";
  TapKeys({VK_RETURN});
  if (!program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; })) {
    std::wstring bins;
    SaveWithKeys(program, made);
    PoolSearchSavedBins(made, &bins);
    FAIL() << program.Failure() << " (no box refused the name; editing " << (SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0) != 0)
           << "; saved bins " << Narrow(bins) << ")";
  }
  EXPECT_NE(program.BoxText(box).find(L"already exists"), std::wstring::npos) << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  ASSERT_TRUE(SaveWithKeys(program, made)) << program.Failure();
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  std::wstring bins;
  const std::vector<std::wstring> saved = PoolSearchSavedBins(made, &bins);
  EXPECT_EQ(bins, L"New Bin;New Bin (1);") << "the refused name was not taken";
  ASSERT_EQ(saved.size(), 1u) << "the saved bin holds one clip; bins: " << Narrow(bins);
  const std::wstring name = saved[0].substr(saved[0].find_last_of(L"\\/") + 1);
  EXPECT_EQ(lstrcmpiW(name.c_str(), L"music.wav"), 0) << Narrow(saved[0]);
  DeleteFileW(made.c_str());
}

}  // namespace
}  // namespace journey
