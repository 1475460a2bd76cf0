/*
 * Sets up skins and preferences on disk for the journeys, then reads back what the running program
 * shows as pixels. A SkinPreference keeps the old preference file while tests write skins and
 * names, and puts it back when it is destroyed, so it has to outlive the program run it
 * configures. Pictures are requested from the program strip by strip through WM_COPYDATA and
 * assembled as 0xRRGGBB values, the same form Rgb and SystemColour give. The comparing, counting
 * and waiting helpers all work on those assembled pictures.
 */
#include "shell/tests/journeys/skins/skinfiles.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/mouseinput.h"

namespace journey {

// The result ends in a backslash, so callers append a skin's name directly: a program at
// C:\x\tavro.exe gives C:\x\skins\.
std::wstring SkinsFolder() {
  std::wstring path = ProgramPath();
  path.resize(path.find_last_of(L'\\') + 1);
  return path + L"skins\\";
}

bool WriteSkinFolder(const std::wstring& name, const std::string& description) {
  const std::wstring skins = SkinsFolder();
  // The results of both calls are ignored because the folders may already exist; a folder that
  // really is missing makes WriteBytes fail.
  CreateDirectoryW(skins.c_str(), nullptr);
  CreateDirectoryW((skins + name).c_str(), nullptr);
  return WriteBytes(skins + name + L"\\Skyns.xml", description);
}

void RemoveSkinFolder(const std::wstring& name) {
  const std::wstring folder = SkinsFolder() + name;
  DeleteFileW((folder + L"\\Skyns.xml").c_str());
  // Removes the folder only when it is empty, so a file a test adds beside Skyns.xml has to be
  // deleted first. The skins folder itself stays.
  RemoveDirectoryW(folder.c_str());
}

std::wstring SettingsFolder() {
  wchar_t base[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, base, CSIDL_APPDATA, TRUE);
  return std::wstring(base) + L"\\Ulvo\\Tavro Raz\\";
}

// Replaces any existing file, but does not create missing folders. True means that every byte was
// written.
bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Empty input skips the write and leaves written at 0, which equals the size, so an empty file
  // counts as success.
  const BOOL ok = bytes.empty() || WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return ok && written == bytes.size();
}

bool WriteSolidBitmap(const std::wstring& path, int width, int height, uint32_t rgb) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3)
  // & ~3 gives 16.
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t pixelBytes = static_cast<uint32_t>(stride * height), headerBytes = 54;
  std::string bmp(headerBytes, '\0');
  // Stores a value lowest byte first, as the bitmap header needs whatever the alignment of the
  // field. Header bytes not put here stay zero.
  auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put(2, headerBytes + pixelBytes, 4), put(10, headerBytes, 4), put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4), put(22, static_cast<uint32_t>(height), 4), put(26, 1, 2), put(28, 24, 2);
  put(34, pixelBytes, 4);
  std::string row(static_cast<size_t>(stride), '\0');
  for (int x = 0; x < width; ++x) {
    // 24-bit bitmaps hold blue, green, red in that order, so the lowest byte of 0xRRGGBB goes
    // first.
    row[x * 3] = static_cast<char>(rgb & 0xFF);
    row[x * 3 + 1] = static_cast<char>((rgb >> 8) & 0xFF);
    row[x * 3 + 2] = static_cast<char>((rgb >> 16) & 0xFF);
  }
  // A positive height means rows run from the bottom up, which makes no difference here as all
  // rows are alike.
  for (int y = 0; y < height; ++y) bmp += row;
  return WriteBytes(path, bmp);
}

// An empty result is ambiguous by itself: found tells an empty file from one that could not be
// opened.
std::string ReadBytes(const std::wstring& path, bool* found) {
  std::string bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  *found = f != INVALID_HANDLE_VALUE;
  if (!*found) return bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(f, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(f);
  return bytes;
}

namespace {

// The bitwise form of the checksum zip archives use, with no table.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void Put(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

// Builds an archive in memory with its entries uncompressed (method 0), which is why the same size
// is written twice in each header. Local headers and data go to one string and the central
// directory grows in another, to be appended after the last entry. A single entry with a 9-byte
// name and 100 bytes of data puts the directory at 30 + 9 + 100 = 139.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string zip, directory;
  for (const auto& [name, data] : entries) {
    // The offset must be taken before the local header is appended, since the directory entry
    // points to that header's first byte.
    const uint32_t offset = static_cast<uint32_t>(zip.size()), crc = Crc32(data);
    const uint32_t size = static_cast<uint32_t>(data.size()), length = static_cast<uint32_t>(name.size());
    Put(&zip, 0x04034B50u, 4), Put(&zip, 20, 2), Put(&zip, 0, 2), Put(&zip, 0, 2), Put(&zip, 0, 4);
    Put(&zip, crc, 4), Put(&zip, size, 4), Put(&zip, size, 4), Put(&zip, length, 2), Put(&zip, 0, 2);
    zip += name + data;
    Put(&directory, 0x02014B50u, 4), Put(&directory, 20, 2), Put(&directory, 20, 2), Put(&directory, 0, 2);
    Put(&directory, 0, 2), Put(&directory, 0, 4), Put(&directory, crc, 4), Put(&directory, size, 4);
    Put(&directory, size, 4), Put(&directory, length, 2), Put(&directory, 0, 2), Put(&directory, 0, 2);
    Put(&directory, 0, 2), Put(&directory, 0, 2), Put(&directory, 0, 4), Put(&directory, offset, 4);
    directory += name;
  }
  // Taken before the directory is appended: the end record needs the position where the directory
  // starts.
  const uint32_t at = static_cast<uint32_t>(zip.size());
  const uint32_t count = static_cast<uint32_t>(entries.size());
  zip += directory;
  Put(&zip, 0x06054B50u, 4), Put(&zip, 0, 2), Put(&zip, 0, 2), Put(&zip, count, 2), Put(&zip, count, 2);
  Put(&zip, static_cast<uint32_t>(directory.size()), 4), Put(&zip, at, 4), Put(&zip, 0, 2);
  return zip;
}

std::string StoredZip(const std::string& name, const std::string& data) { return StoredZip({{name, data}}); }

// Reads the old file before any call of Name can replace it; had_ remembers whether there was one
// to restore.
SkinPreference::SkinPreference() : path_(SettingsFolder() + L"QZFWPrefs.xml") { old_ = ReadBytes(path_, &had_); }

SkinPreference::~SkinPreference() {
  if (had_)
    WriteBytes(path_, old_);
  else
    DeleteFileW(path_.c_str());
}

// Writes the whole preference file anew, so settings the old file held are absent until the
// destructor restores it. An empty skin name gives an empty VALUE.
bool SkinPreference::Name(const std::string& skin, bool showErrors) {
  SHCreateDirectoryExW(nullptr, SettingsFolder().c_str(), nullptr);
  return WriteBytes(path_,
                    "<ROOT><PREFS>"
                    "<PREF name=\"szCurrentSkyn\" type=\"String\"><VERSION>1</VERSION><VALUE>" + skin +
                        "</VALUE></PREF>"
                        "<PREF name=\"fShowSkynLoadErrors\" type=\"Bool\"><VERSION>1</VERSION><VALUE>" +
                        std::string(showErrors ? "TRUE" : "FALSE") + "</VALUE></PREF></PREFS></ROOT>");
}

// Pixels inside this picture's changing rectangle are ignored; the other picture's rectangle is
// not consulted, so the left operand decides what is left out.
bool Picture::operator==(const Picture& other) const {
  if (width != other.width || height != other.height || pixels.size() != other.pixels.size()) return false;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const POINT at{static_cast<LONG>(i % static_cast<size_t>(width)), static_cast<LONG>(i / static_cast<size_t>(width))};
    if (pixels[i] != other.pixels[i] && !PtInRect(&changing, at)) return false;
  }
  return true;
}

size_t Picture::Count(uint32_t colour) const {
  size_t count = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const POINT at{static_cast<LONG>(i % static_cast<size_t>(width)), static_cast<LONG>(i / static_cast<size_t>(width))};
    count += pixels[i] == colour && !PtInRect(&changing, at);
  }
  return count;
}

std::string Differences(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return "the sizes differ";
  size_t count = 0;
  // Starts inside out, so the first differing pixel sets all four edges: a difference at (7, 3)
  // alone gives (7, 3)-(8, 4), right and bottom being exclusive.
  RECT box{a.width, a.height, 0, 0};
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const LONG x = static_cast<LONG>(i % static_cast<size_t>(a.width)), y = static_cast<LONG>(i / static_cast<size_t>(a.width));
    const POINT at{x, y};
    if (a.pixels[i] == b.pixels[i] || PtInRect(&a.changing, at)) continue;
    ++count;
    box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  }
  char text[160];
  std::snprintf(text, sizeof text, "%zu pixels differ within (%ld, %ld)-(%ld, %ld)", count, box.left, box.top,
                box.right, box.bottom);
  return text;
}

namespace {

// One strip of a window's client area as the program reads it: the frame's
// (window null) or another window of the program's.
bool AskStrip(RunningProgram& program, HWND window, const RECT& part, std::vector<uint8_t>* record) {
  // The number of notices before the request separates its answer from pictures received for
  // earlier strips.
  const size_t from = program.Notices().size();
  RECT frameAsk = part;
  // The handle travels as a 64-bit integer, which keeps the record's field the same width whatever
  // the pointer size of either process.
  WINDOW_PICTURE_ASK windowAsk{static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window)), part};
  COPYDATASTRUCT copy = window ? COPYDATASTRUCT{COPYDATA_WINDOW_PICTURE, sizeof windowAsk, &windowAsk}
                               : COPYDATASTRUCT{COPYDATA_FRAME_PICTURE, sizeof frameAsk, &frameAsk};
  DWORD_PTR result = 0;
  SendMessageTimeoutW(program.Frame(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, kStepTimeoutMs,
                      &result);
  if (!program.WaitForCode(NOTIFY_FRAME_PICTURE, from)) return false;
  // Searches from the newest notice back to the mark, so the latest picture wins if several have
  // come.
  for (size_t i = program.Notices().size(); i-- > from;) {
    if (program.Notices()[i].code != NOTIFY_FRAME_PICTURE) continue;
    *record = program.Notices()[i].data;
    return true;
  }
  return false;
}

// Fills the picture from strips of at most 32 rows: a client height of 70 is asked for as rows
// 0-32, 32-64 and 64-70. A null window means the frame. On failure the picture may be partly
// filled.
bool AskPicture(RunningProgram& program, HWND window, Picture* picture) {
  constexpr int kStripRows = 32;
  RECT client{};
  if (!GetClientRect(window ? window : program.Frame(), &client) || client.right <= 0 || client.bottom <= 0)
    return false;
  picture->width = client.right;
  picture->height = client.bottom;
  picture->pixels.assign(static_cast<size_t>(client.right) * client.bottom, 0);
  for (int top = 0; top < client.bottom; top += kStripRows) {
    const RECT part{0, top, client.right, std::min<LONG>(top + kStripRows, client.bottom)};
    std::vector<uint8_t> record;
    if (!AskStrip(program, window, part, &record) || record.size() < 8) return false;
    int32_t size[2];
    memcpy(size, record.data(), 8);
    // A record is two 32-bit sizes followed by four bytes a pixel, so a full strip 800 wide must
    // have 8 + 800 * 32 * 4 = 102408 bytes. Checking this before the copy keeps memcpy within the
    // pixels assigned above.
    if (size[0] != client.right || size[1] != part.bottom - part.top ||
        record.size() != 8 + static_cast<size_t>(size[0]) * size[1] * 4)
      return false;
    memcpy(picture->pixels.data() + static_cast<size_t>(top) * client.right, record.data() + 8, record.size() - 8);
  }
  // Clears the top byte, which would otherwise make equal colours compare unequal to the 0xRRGGBB
  // values of the tests.
  for (uint32_t& p : picture->pixels) p &= 0x00FFFFFFu;
  // Callers reuse one Picture for several readings, so an earlier rectangle must not linger.
  picture->changing = RECT{};
  return true;
}

}  // namespace

bool AskWindowPicture(RunningProgram& program, HWND window, Picture* picture) {
  // Null is refused here because AskPicture would take it for the frame.
  return window && AskPicture(program, window, picture);
}

bool AskFramePicture(RunningProgram& program, Picture* picture) {
  if (!AskPicture(program, nullptr, picture)) return false;
  // The status bar's area, turned from screen into frame client coordinates, is marked as changing
  // so that comparisons skip its text.
  if (HWND status = program.FindChild(L"QzStatusBar")) {
    RECT bar{};
    GetWindowRect(status, &bar);
    MapWindowPoints(nullptr, program.Frame(), reinterpret_cast<POINT*>(&bar), 2);
    picture->changing = bar;
  }
  return true;
}

bool SettledFramePicture(RunningProgram& program, Picture* picture) {
  constexpr int kTries = 20;
  constexpr DWORD kPaintPauseMs = 300;
  Picture last;
  // The mouse rests off the toolbars: a button under it would show hot in
  // some pictures and not in others.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  for (int i = 0; i < kTries; ++i) {
    // Repaints the frame and its children before each reading, so that the picture does not depend
    // on what was painted earlier.
    RedrawWindow(program.Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The condition is never true, which turns the wait into a plain pause.
    program.WaitUntil([] { return false; }, kPaintPauseMs);
    if (!AskFramePicture(program, picture)) return false;
    // The first round compares with an empty picture of width 0 and cannot match, so a match takes
    // at least two readings.
    if (*picture == last) return true;
    last = *picture;
  }
  return true;
}

uint32_t Rgb(int red, int green, int blue) {
  return (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
}

uint32_t SystemColour(int index) {
  const COLORREF c = GetSysColor(index);
  // A COLORREF has red in its lowest byte, the reverse of the pictures' order: 0x000000FF becomes
  // 0xFF0000.
  return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The rectangle is clipped to the picture, so parts outside add nothing. Unlike Picture::Count, it
// does not leave out the changing rectangle.
size_t CountIn(const Picture& p, const RECT& r, uint32_t rgb) {
  size_t n = 0;
  for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, p.height); ++y)
    for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, p.width); ++x)
      n += p.pixels[static_cast<size_t>(y) * p.width + x] == rgb;
  return n;
}

RECT BoxIn(const Picture& p, const RECT& r, uint32_t rgb) {
  // Starts inside out, with right below left, so that no match can be told at the end. In a
  // rectangle from x = 10 to 20, a single match at 12 moves left from 20 to 12 and right from 9 to
  // 13.
  RECT box{r.right, r.bottom, r.left - 1, r.top - 1};
  for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, p.height); ++y)
    for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, p.width); ++x)
      if (p.pixels[static_cast<size_t>(y) * p.width + x] == rgb) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box.right < box.left ? RECT{} : box;
}

long Area(const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); }

void MouseOnWindow(RunningProgram& program, HWND window, POINT at, DWORD flags) {
  INPUT in = MouseInputAt(window, at, flags);
  SendInput(1, &in, sizeof(INPUT));
  WaitForInputIdle(program.Process(), kInputStepMs);
}

// Reads at least once, then again about every 200 ms until the condition holds or the step's time
// is up. False means either a failed reading or a timeout; after a timeout the picture holds the
// last reading, which tests can use in their messages.
bool ReadWindowUntil(RunningProgram& program, HWND window, const std::function<bool(const Picture&)>& shows,
                     Picture* picture) {
  const ULONGLONG end = GetTickCount64() + kStepTimeoutMs;
  do {
    if (!AskWindowPicture(program, window, picture)) return false;
    if (shows(*picture)) return true;
    program.WaitUntil([] { return false; }, 200);
  } while (GetTickCount64() < end);
  return false;
}

bool SettledWindowPicture(RunningProgram& program, HWND window, bool skinned,
                          const std::function<bool(const Picture&)>& shows, Picture* picture) {
  Picture last;
  // Two readings in a row must be equal, and with a skin the condition must hold for them too;
  // without a skin it is not asked. Last is updated on every reading, whatever the outcome.
  return ReadWindowUntil(program, window, [&](const Picture& p) {
    const bool same = p == last;
    last = p;
    return same && (!skinned || shows(p));
  }, picture);
}

void DriveWithoutAndWithSkin(const std::wstring& name, const std::string& description,
                             const std::function<void(bool skinned)>& drive) {
  ASSERT_TRUE(WriteSkinFolder(name, description));
  SkinPreference preference;
  std::string narrow;
  // Narrows character by character, so the name has to be plain ASCII to match the folder's.
  for (wchar_t c : name) narrow.push_back(static_cast<char>(c));
  if (preference.Name("")) drive(false);
  else ADD_FAILURE() << "the preference file was not written";
  // A fatal failure in the run without the skin skips the run with it; ADD_FAILURE is not fatal
  // and lets it go ahead.
  if (!::testing::Test::HasFatalFailure()) {
    if (preference.Name(narrow)) drive(true);
    else ADD_FAILURE() << "the preference file was not written";
  }
  RemoveSkinFolder(name);
}

std::wstring SkinProblemsText(const RunningProgram& program, HWND dialog) {
  constexpr int kLogControlId = 17012, kLogListId = 17008;
  std::wstring text = program.BoxText(dialog);
  // The list is a child of the log control, not of the dialog, hence the two lookups. Its lines
  // are joined to the dialog's text so that a test can search one string for any of them.
  for (const std::wstring& line : ListViewLines(program, GetDlgItem(GetDlgItem(dialog, kLogControlId), kLogListId)))
    text += L" | " + line;
  return text;
}

}  // namespace journey
