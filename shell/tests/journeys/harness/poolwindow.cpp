/*
 * Finds the media pool's list in the program, opens commands from its context menu, saves with
 * Ctrl+S and compares thumbnails. A list is accepted only when PoolWindowOf, climbing its parents,
 * meets the pool's class. Saving is judged from the file alone: SaveWithKeys watches the last
 * write time and then waits until the file can be opened, and SavedWithKeys goes on to read the
 * project. Menu clicks and save keys are repeated a bounded number of times.
 */
#include "shell/tests/journeys/harness/poolwindow.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cmath>

#include "mediapool/thumbnailcache.h"

#include "shell/tests/journeys/harness/projectcontents.h"

namespace journey {
namespace {

constexpr wchar_t kMediaPoolClass[] = L"Tavro.MediaPoolParent";
constexpr int kClassChars = 64;
constexpr int kSaveTries = 10;
constexpr DWORD kSaveTryMs = 3000;
constexpr int kMediaMenuTries = 5;          // right clicks while the pool is still busy
constexpr DWORD kMediaMenuWaitMs = 3000;    // for the menu to show
constexpr DWORD kMediaMenuOpenedMs = 5000;  // for the command's window

bool IsPoolWindow(HWND window) {
  wchar_t cls[kClassChars] = {};
  GetClassNameW(window, cls, kClassChars);
  return lstrcmpW(cls, kMediaPoolClass) == 0;
}

struct ListSearch {
  HWND found = nullptr;
};

BOOL CALLBACK FindPoolList(HWND window, LPARAM lParam) {
  wchar_t cls[kClassChars] = {};
  GetClassNameW(window, cls, kClassChars);
  // Hidden lists and lists outside the pool return TRUE, so the walk goes on to the next window.
  if (lstrcmpW(cls, WC_LISTVIEWW) != 0 || !IsWindowVisible(window)) return TRUE;
  if (!PoolWindowOf(window)) return TRUE;
  reinterpret_cast<ListSearch*>(lParam)->found = window;
  return FALSE;
}

}  // namespace

HWND PoolWindowOf(HWND list) {
  for (HWND up = list ? GetParent(list) : nullptr; up; up = GetParent(up))
    if (IsPoolWindow(up)) return up;
  return nullptr;
}

bool ShownItemPoint(const RunningProgram& program, HWND list, int item, POINT* at) {
  RECT label{LVIR_LABEL, 0, 0, 0}, client{};
  if (!list || !GetClientRect(list, &client) || !program.AskRect(list, LVM_GETITEMRECT, item, &label)) return false;
  const POINT middle{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
  // An item scrolled out of view still has a rectangle; a click there would miss the list, so it
  // is refused and the caller's point is left alone.
  if (!PtInRect(&client, middle)) return false;
  *at = middle;
  return true;
}

HWND PoolList(const RunningProgram& program) {
  ListSearch search;
  EnumChildWindows(program.Frame(), &FindPoolList, reinterpret_cast<LPARAM>(&search));
  if (search.found) return search.found;
  // A floating tool window is a window of its own.
  struct Top {
    DWORD pid;
    ListSearch* search;
  } top{GetProcessId(program.Process()), &search};
  EnumWindows(
      [](HWND w, LPARAM l) -> BOOL {
        auto* t = reinterpret_cast<Top*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == t->pid) EnumChildWindows(w, &FindPoolList, reinterpret_cast<LPARAM>(t->search));
        return t->search->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&top));
  return search.found;
}

bool Readable(const std::wstring& path) {
  // Sharing everything lets this open succeed beside other handles; it still fails while a holder
  // denies read sharing.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

ULONGLONG WriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A missing file gives 0, so the first save to a new name also counts as a change in
  // SaveWithKeys.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

bool SaveWithKeys(RunningProgram& program, const std::wstring& saved) {
  const ULONGLONG before = WriteTime(saved);
  // The keys are pressed again only while the write time is unchanged, at most 10 times with up to
  // 3 seconds each.
  for (int i = 0; i < kSaveTries && WriteTime(saved) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return WriteTime(saved) != before; }, kSaveTryMs);
  }
  if (WriteTime(saved) == before) return false;
  // The file takes its name while the save still holds it, shared with
  // nobody: it is written once a reader can open it.
  return program.WaitUntil([&] { return Readable(saved); });
}

ProjectSeen SavedWithKeys(RunningProgram& program, const std::wstring& saved) {
  ProjectSeen project;
  if (!SaveWithKeys(program, saved)) {
    ADD_FAILURE() << "Ctrl+S wrote no project: " << program.Failure();
    return project;
  }
  // Reading repeats until the project opens; on a timeout the last failed attempt is returned.
  if (!program.WaitUntil([&] {
        project = ReadProject(saved);
        return SUCCEEDED(project.opened);
      }))
    ADD_FAILURE() << "the saved project does not open: " << program.Failure();
  return project;
}

std::vector<uint8_t> FileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  // The result is empty for a missing file, an empty one and one that another handle has open for
  // writing.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD got = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  bytes.resize(got);
  CloseHandle(file);
  return bytes;
}

double ThumbnailBoxPsnr(const std::vector<uint32_t>& seen, const std::vector<uint8_t>& rgb) {
  const int w = kThumbWidth - 2, h = kThumbHeight - 2;
  if (seen.size() != size_t(w) * h || rgb.size() != size_t(kThumbWidth) * kThumbHeight * 3) return 0;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = seen[size_t(y) * w + x];
      // The seen pixels leave out the thumbnail's one-pixel border, so their (0, 0) is compared
      // with (1, 1) in rgb.
      const uint8_t* r = &rgb[(size_t(y + 1) * kThumbWidth + x + 1) * 3];
      const int shown[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
      for (int c = 0; c < 3; ++c) sum += double(shown[c] - r[c]) * double(shown[c] - r[c]);
    }
  const double mse = sum / (double(w) * h * 3);
  // Higher is closer: a difference of 1 in every sample gives an mse of 1 and about 48.1 dB, one
  // of 255 gives 0. Equal images would divide by zero, so they get 99.
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

HWND OpenFromMediaMenu(RunningProgram& program, HWND list, POINT item, WORD key, const std::function<HWND()>& opened) {
  HWND window = nullptr;
  for (int i = 0; i < kMediaMenuTries && !window; ++i) {
    program.RightClick(list, item);
    // Without a menu the key would go to whatever has the focus, so the right click is tried again
    // instead.
    if (!program.WaitUntil([] { return PopupMenuUp(); }, kMediaMenuWaitMs)) continue;
    program.PressKeysHere({key});
    program.WaitUntil([&] { return (window = opened()) != nullptr; }, kMediaMenuOpenedMs);
  }
  return window;
}

}  // namespace journey
