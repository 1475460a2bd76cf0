#include "shell/tests/journeys/harness/pluginchooser.h"

#include <commctrl.h>

#include "kernel/vocabulary/commandids.h"

namespace journey {
namespace {

constexpr wchar_t kPlugInChooserTitle[] = L"Plug-In Chooser";
constexpr wchar_t kTrackStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr DWORD kTrackFxShownMs = 5000;  // from the command to its window on screen, before it is asked again

}  // namespace

HWND FindPlugInChooser(RunningProgram& program) {
  const DWORD id = GetProcessId(program.Process());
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
  const SIZE_T bytes = sizeof(LVFINDINFOW) + (text.size() + 1) * sizeof(wchar_t);
  auto* remote = static_cast<BYTE*>(VirtualAllocEx(program.Process(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
  if (!remote) return -1;
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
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
  r.left = LVIR_LABEL;
  if (!program.AskRect(list, LVM_GETITEMRECT, WPARAM(index), &r)) return false;
  *at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return true;
}

HWND AskFirstTrackFx(RunningProgram& program, const std::function<HWND()>& shown) {
  HWND strip = program.FindChild(kTrackStripClass);
  if (!strip) return nullptr;
  program.PressKeys({VK_MENU, '0'});
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; })) return nullptr;
  program.PressKeys({VK_TAB});
  program.PressKeys({VK_HOME});
  program.AllowBoxes(true);
  HWND window = nullptr;
  program.WaitUntil([&] {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_AUDIO_EDIT_TRACK_FX, 0), 0);
    return program.WaitUntil([&] { return (window = shown()) != nullptr; }, kTrackFxShownMs);
  });
  return window;
}

}  // namespace journey
