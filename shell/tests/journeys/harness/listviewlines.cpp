/*
 * Reads list view items across processes by placing the item record and its text buffer in the
 * program's memory, sending the message with that address, and copying the record back.
 * AskEachLine does this for column 0 of every line and passes text and image index to a callback,
 * from which ListViewLines and ListViewImages fill their vectors. ListViewCellText makes one such
 * round trip for a single cell.
 */
#include "shell/tests/journeys/harness/listviewlines.h"

#include <commctrl.h>

#include <cstddef>
#include <cwchar>

namespace journey {
namespace {

constexpr int kLineChars = 1040;
constexpr int kCellChars = 260;

// An item record and a text buffer in the program's memory.
struct RemoteItem {
  LVITEMW item;
  wchar_t text[kLineChars];
};

// One remote record serves all lines and is freed on the way out. The first line that fails ends
// the loop with false; a list with no lines gives true without a callback.
template <typename Read>
bool AskEachLine(const RunningProgram& program, HWND list, const Read& read) {
  HANDLE process = program.Process();
  if (!process || !list) return false;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  auto* remote = static_cast<RemoteItem*>(VirtualAllocEx(process, nullptr, sizeof(RemoteItem), MEM_COMMIT, PAGE_READWRITE));
  if (!remote) return false;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    RemoteItem local{};
    local.item.mask = LVIF_TEXT | LVIF_IMAGE;
    local.item.iItem = i;
    // This is an address in the program: it is only computed here, never read through directly.
    local.item.pszText = remote->text;
    local.item.cchTextMax = kLineChars;
    SIZE_T done = 0;
    // The whole record is written again for each line, since the list may have changed the text
    // pointer and the buffer in the previous answer.
    ok = WriteProcessMemory(process, remote, &local, sizeof(local), &done) &&
         SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&remote->item)) != 0 &&
         ReadProcessMemory(process, remote, &local, sizeof(local), &done) && done == sizeof(local);
    if (ok) {
      local.text[kLineChars - 1] = L'\0';
      // A callback item names its own buffer: the text is read from there.
      std::wstring text = local.text;
      if (local.item.pszText && local.item.pszText != remote->text) {
        wchar_t own[kLineChars] = {};
        // One character less than the buffer is read, so the zero at its end remains as
        // terminator.
        ReadProcessMemory(process, local.item.pszText, own, sizeof(own) - sizeof(wchar_t), &done);
        text = own;
      }
      read(text, local.item.iImage);
    }
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return ok;
}

}  // namespace

std::vector<std::wstring> ListViewLines(const RunningProgram& program, HWND list) {
  std::vector<std::wstring> lines;
  // Lines gathered before a failure are dropped, so a caller never gets a partial list.
  if (!AskEachLine(program, list, [&](const std::wstring& text, int) { lines.push_back(text); })) lines.clear();
  return lines;
}

std::vector<int> ListViewImages(const RunningProgram& program, HWND list) {
  std::vector<int> images;
  if (!AskEachLine(program, list, [&](const std::wstring&, int image) { images.push_back(image); })) images.clear();
  return images;
}

std::wstring ListViewCellText(const RunningProgram& program, HWND list, int row, int column) {
  struct Cell {
    LVITEMW item;
    wchar_t text[kCellChars];
  } cell{};
  void* remote = VirtualAllocEx(program.Process(), nullptr, sizeof cell, MEM_COMMIT, PAGE_READWRITE);
  if (!remote) return L"";
  // The row travels in the message's WPARAM, so the record needs only the column.
  cell.item.iSubItem = column;
  cell.item.cchTextMax = kCellChars;
  cell.item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + offsetof(Cell, text));
  if (WriteProcessMemory(program.Process(), remote, &cell, sizeof cell, nullptr)) {
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(program.Process(), remote, &cell, sizeof cell, nullptr);
  }
  VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
  // If the write or the message brings nothing back, the zeroed buffer gives an empty text; the
  // bound keeps the scan inside the cell.
  return std::wstring(cell.text, wcsnlen(cell.text, kCellChars));
}

}  // namespace journey
