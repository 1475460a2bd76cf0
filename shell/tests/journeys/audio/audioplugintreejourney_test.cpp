// The system's audio effects in the Plug-In Manager of the running program:
// the program's scan found the journeys' test effect ("Tavro Test Gain",
// registered in their Wine prefix, one automatable parameter, not of the
// program's own maker). Ctrl+Alt+1 opens the manager; in its folder tree the
// audio folder opens, and each of "All", "Automatable" and "Other Makers",
// chosen there, lists the test gain in the manager's item list.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kernel/ui/qzexplorerctl.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kPlugInTreeTextChars = 260;
constexpr wchar_t kEmptyFolder[] = L"VST";  // no class here is a VST plug-in

struct ChildOfClass {
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindChildOfClass(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<ChildOfClass*>(context);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, search->className) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

HWND ChildOf(HWND parent, const wchar_t* className) {
  ChildOfClass search{className, nullptr};
  EnumChildWindows(parent, &FindChildOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A control's answer that carries a text, read through the program's memory
// (a pointer in a message is not carried across processes): `fill` sets up
// the record at `remote`, whose text buffer is at `remote + textAt`.
template <typename Record>
std::wstring RemoteText(RunningProgram& program, HWND control, UINT message, WPARAM wParam,
                        void (*fill)(Record*, wchar_t*)) {
  struct Block {
    Record record;
    wchar_t text[kPlugInTreeTextChars];
  } block{};
  void* remote = VirtualAllocEx(program.Process(), nullptr, sizeof block, MEM_COMMIT, PAGE_READWRITE);
  if (!remote) return L"";
  fill(&block.record, reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + offsetof(Block, text)));
  if (WriteProcessMemory(program.Process(), remote, &block, sizeof block, nullptr)) {
    SendMessageW(control, message, wParam, reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(program.Process(), remote, &block, sizeof block, nullptr);
  }
  VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
  return std::wstring(block.text, wcsnlen(block.text, kPlugInTreeTextChars));
}

HTREEITEM g_item = nullptr;  // the item TreeText reads

std::wstring TreeText(RunningProgram& program, HWND tree, HTREEITEM item) {
  g_item = item;
  return RemoteText<TVITEMW>(program, tree, TVM_GETITEMW, 0, [](TVITEMW* record, wchar_t* text) {
    record->mask = TVIF_TEXT | TVIF_HANDLE;
    record->hItem = g_item;
    record->pszText = text;
    record->cchTextMax = kPlugInTreeTextChars;
  });
}

// The first child of `parent` (the root's items for null) whose text is `name`.
HTREEITEM TreeChild(RunningProgram& program, HWND tree, HTREEITEM parent, const std::wstring& name) {
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
  for (; item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                               reinterpret_cast<LPARAM>(item))))
    if (TreeText(program, tree, item) == name) return item;
  return nullptr;
}

std::vector<std::wstring> ListTexts(RunningProgram& program, HWND list) {
  std::vector<std::wstring> texts;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    texts.push_back(RemoteText<LVITEMW>(program, list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                                        [](LVITEMW* record, wchar_t* text) {
                                          record->iSubItem = 0;
                                          record->pszText = text;
                                          record->cchTextMax = kPlugInTreeTextChars;
                                        }));
  return texts;
}

bool Holds(const std::vector<std::wstring>& texts, const std::wstring& text) {
  for (const std::wstring& one : texts)
    if (one == text) return true;
  return false;
}

std::string Joined(const std::vector<std::wstring>& texts) {
  std::string out;
  for (const std::wstring& one : texts) out += (out.empty() ? "" : ", ") + Narrow(one);
  return out;
}

TEST(AudioPlugInTreeJourney, TheTestGainIsInTheManagersAllAutomatableAndOtherMakersFolders) {
  const JourneyAudioPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok) << "the test gain is not registered in the prefix";
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  program.PressKeys({VK_CONTROL, VK_MENU, '1'});
  HWND manager = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (manager = program.FindOwnWindow(L"Plug-In Manager")) != nullptr; }),
              program);
  HWND explorer = nullptr, tree = nullptr, list = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                explorer = ChildOf(manager, kQzExplorerClass);
                tree = explorer ? ChildOf(explorer, WC_TREEVIEWW) : nullptr;
                list = explorer ? reinterpret_cast<HWND>(SendMessageW(explorer, QZEXP_GETLIST, 0, 0)) : nullptr;
                return tree && list;
              }),
              program);

  // The audio folder, a root of the tree or under the tree's top, opened as
  // a user opens it (the explorer fills its tree again for each folder it shows).
  const auto audioFolder = [&]() -> HTREEITEM {
    if (HTREEITEM audio = TreeChild(program, tree, nullptr, L"Audio")) return audio;
    HTREEITEM top = TreeChild(program, tree, nullptr, L"Plug-Ins");
    if (!top) return nullptr;
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(top));
    return TreeChild(program, tree, top, L"Audio");
  };
  const auto choose = [&](const wchar_t* folder) {
    HTREEITEM item = nullptr;
    const bool found = program.WaitUntil([&] {
      HTREEITEM audio = audioFolder();
      if (!audio) return false;
      SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(audio));
      return (item = TreeChild(program, tree, audio, folder)) != nullptr;
    });
    if (found) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    return found;
  };
  // Each folder chosen after the empty VST folder, so that the list shows
  // that folder's items and not those of the one before.
  for (const wchar_t* folder : {L"All", L"Automatable", L"Other Makers"}) {
    std::vector<std::wstring> shown;
    ASSERT_STEP(choose(kEmptyFolder), program);
    ASSERT_STEP(program.WaitUntil([&] { return !Holds(shown = ListTexts(program, list), kTestGainName); }), program)
        << Narrow(kEmptyFolder) << " lists " << Joined(shown);
    ASSERT_STEP(choose(folder), program) << Narrow(folder);
    EXPECT_TRUE(program.WaitUntil([&] { return Holds(shown = ListTexts(program, list), kTestGainName); }))
        << Narrow(folder) << " lists " << Joined(shown);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
