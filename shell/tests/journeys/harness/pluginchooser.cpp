/*
 * Drives the Plug-In Chooser of another process by window messages, clicks and keys.
 * AskFirstTrackFx brings up a window for the first track's chain; AddFromPlugInChooser, given an
 * open chooser, finds its list, waits for the named item, clicks it and presses Add and OK. List
 * view messages that carry pointers are not translated between processes, so their structures and
 * text are placed in memory allocated inside the program, used by a synchronous SendMessageW and
 * then released.
 */
#include "shell/tests/journeys/harness/pluginchooser.h"

#include <commctrl.h>

#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/vocabulary/commandids.h"

namespace journey {
namespace {

constexpr wchar_t kPlugInChooserTitle[] = L"Plug-In Chooser";
constexpr wchar_t kTrackStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr DWORD kTrackFxShownMs = 5000;  // from the command to its window on screen, before it is asked again
constexpr int kListTextChars = 128;      // the longest item text read from the chooser's list

}  // namespace

HWND FindPlugInChooser(RunningProgram& program) {
  const DWORD id = GetProcessId(program.Process());
  // Walks top-level windows from the front of the z-order, so the frontmost match is returned.
  for (HWND w = GetTopWindow(nullptr); w; w = GetNextWindow(w, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    wchar_t title[128] = L"";
    GetWindowTextW(w, title, 128);
    if (owner == id && IsWindowVisible(w) && std::wstring(title).rfind(kPlugInChooserTitle, 0) == 0) return w;
  }
  return nullptr;
}

HWND PlugInChooserList(HWND chooser) {
  HWND found = nullptr;
  // EnumChildWindows also visits nested windows, so the list is found at any depth; FALSE ends the
  // walk at the first.
  EnumChildWindows(
      chooser,
      [](HWND w, LPARAM out) -> BOOL {
        wchar_t name[64] = L"";
        GetClassNameW(w, name, 64);
        if (lstrcmpiW(name, WC_LISTVIEWW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

int FindListItem(RunningProgram& program, HWND list, const std::wstring& text, int after) {
  // One block holds the structure and, right behind it, the text with its terminator: "EQ" takes 3
  // extra wchar_t, 6 bytes.
  const SIZE_T bytes = sizeof(LVFINDINFOW) + (text.size() + 1) * sizeof(wchar_t);
  auto* remote = static_cast<BYTE*>(VirtualAllocEx(program.Process(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
  if (!remote) return -1;
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  // The program dereferences this pointer, so it must be the text's address there, not here. The
  // structure is laid out as in this process, so both must share the same pointer size.
  find.psz = reinterpret_cast<LPCWSTR>(remote + sizeof find);
  SIZE_T done = 0;
  int index = -1;
  if (WriteProcessMemory(program.Process(), remote, &find, sizeof find, &done) &&
      WriteProcessMemory(program.Process(), remote + sizeof find, text.c_str(), (text.size() + 1) * sizeof(wchar_t),
                         &done))
    index = int(SendMessageW(list, LVM_FINDITEMW, WPARAM(after), reinterpret_cast<LPARAM>(remote)));
  VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
  return index;
}

bool ListItemCentre(RunningProgram& program, HWND list, int index, POINT* at) {
  RECT r{};
  // LVM_GETITEMRECT reads the wanted part from left on entry and overwrites it with the result.
  r.left = LVIR_LABEL;
  if (!program.AskRect(list, LVM_GETITEMRECT, WPARAM(index), &r)) return false;
  *at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return true;
}

HWND AskFirstTrackFx(RunningProgram& program, const std::function<HWND()>& shown) {
  HWND strip = program.FindChild(kTrackStripClass);
  if (!strip) return nullptr;
  program.PressKeys({VK_MENU, '0'});
  // Tab and Home would act on another window if the strip did not have the focus yet.
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; })) return nullptr;
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_HOME});
  program.AllowBoxes(true);
  HWND window = nullptr;
  // Each pass posts the command again and gives its window 5 seconds; the outer wait ends as soon
  // as the inner one succeeds, and window stays null if none does.
  program.WaitUntil([&] {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_AUDIO_EDIT_TRACK_FX, 0), 0);
    return program.WaitUntil([&] { return (window = shown()) != nullptr; }, kTrackFxShownMs);
  });
  return window;
}

std::wstring PlugInChooserListTexts(RunningProgram& program, HWND list) {
  std::wstring texts;
  const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  const SIZE_T bytes = sizeof(LVITEMW) + kListTextChars * sizeof(wchar_t);
  auto* remote = static_cast<BYTE*>(VirtualAllocEx(program.Process(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
  if (!remote) return texts;
  for (int i = 0; i < count; ++i) {
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = reinterpret_cast<LPWSTR>(remote + sizeof item);
    // The limit includes the terminator, so longer names come back cut to 127 characters.
    item.cchTextMax = kListTextChars;
    SIZE_T done = 0;
    wchar_t text[kListTextChars] = {};
    if (WriteProcessMemory(program.Process(), remote, &item, sizeof item, &done) &&
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(remote)) >= 0 &&
        ReadProcessMemory(program.Process(), remote + sizeof item, text, sizeof text, &done))
      texts += std::wstring(text) + L"; ";
  }
  VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
  return texts;
}

::testing::AssertionResult AddFromPlugInChooser(RunningProgram& program, HWND chooser, const wchar_t* name) {
  HWND list = PlugInChooserList(chooser);
  if (!list) return ::testing::AssertionFailure() << "the chooser has no plug-in list";
  int item = -1;
  if (!program.WaitUntil([&] { return (item = FindListItem(program, list, name)) >= 0; }))
    return ::testing::AssertionFailure() << "no " << ::testing::PrintToString(std::wstring(name))
                                         << " in the chooser: " << ::testing::PrintToString(PlugInChooserListTexts(program, list));
  POINT at{};
  if (!ListItemCentre(program, list, item, &at)) return ::testing::AssertionFailure() << "the list tells no item's place";
  program.Click(list, at);
  // Waits for the click to take effect in the list before pressing Add. LVM_GETITEMSTATE carries
  // no pointer, so it needs no memory in the program.
  if (!program.WaitUntil([&] {
        return (SendMessageW(list, LVM_GETITEMSTATE, WPARAM(item), LVIS_SELECTED) & LVIS_SELECTED) != 0;
      }))
    return ::testing::AssertionFailure() << "the click picked no plug-in";
  // The Add and OK buttons belong to the explorer nested in the chooser, not to the chooser
  // itself.
  HWND inner = GetDlgItem(chooser, kExpIdInner);
  if (!inner) return ::testing::AssertionFailure() << "the chooser has no explorer";
  program.ClickBoxButton(inner, kExpIdAdd);
  program.ClickBoxButton(inner, kExpIdOk);
  if (!program.WaitUntil([&] { return !IsWindow(chooser); }))
    return ::testing::AssertionFailure() << "the chooser stayed open; " << program.Failure();
  return ::testing::AssertionSuccess();
}

}  // namespace journey
