// The skin the preferences name, through start-ups of tavro.exe: the
// framework preference file names a skin in the skins folder beside the
// program, with "Show Skin Loading Errors" on. A name that is neither file
// nor folder and a damaged archive each get the error-log box over the
// frame, and the program goes on to idle with its built-in look; a sound
// archive and a sound folder load without a box, and the frame's pixels on
// the screen (where this desktop lets them be read) are those of a run
// without a skin.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

std::wstring ProgramFolder() {
  std::wstring path = ProgramPath();
  path.resize(path.find_last_of(L'\\') + 1);
  return path;
}

std::wstring SkinsFolder() { return ProgramFolder() + L"skins\\"; }

std::wstring MakerFolder() {
  wchar_t base[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, base, CSIDL_APPDATA, TRUE);
  return std::wstring(base) + L"\\Ulvo\\";
}

// Where the program keeps its settings files.
std::wstring SettingsFolder() { return MakerFolder() + L"Tavro Raz\\"; }

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = bytes.empty() || WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return ok && written == bytes.size();
}

uint32_t ZipCrc(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void Put(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A zip archive of stored entries, as any zip writer makes it.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string zip, directory;
  for (const auto& [name, data] : entries) {
    const uint32_t offset = static_cast<uint32_t>(zip.size()), crc = ZipCrc(data);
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
  const uint32_t at = static_cast<uint32_t>(zip.size());
  zip += directory;
  Put(&zip, 0x06054B50u, 4), Put(&zip, 0, 2), Put(&zip, 0, 2), Put(&zip, static_cast<uint32_t>(entries.size()), 2);
  Put(&zip, static_cast<uint32_t>(entries.size()), 2), Put(&zip, static_cast<uint32_t>(directory.size()), 4);
  Put(&zip, at, 4), Put(&zip, 0, 2);
  return zip;
}

// The framework preference file, naming the skin, for the journey's runs;
// put back as it was when the journey ends.
class FrameworkPrefsFile {
 public:
  FrameworkPrefsFile() : path_(SettingsFolder() + L"QZFWPrefs.xml") {
    HANDLE f = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      had_ = true;
      char buffer[4096];
      DWORD read = 0;
      while (ReadFile(f, buffer, sizeof buffer, &read, nullptr) && read > 0) old_.append(buffer, read);
      CloseHandle(f);
    }
  }
  ~FrameworkPrefsFile() {
    if (had_)
      WriteBytes(path_, old_);
    else
      DeleteFileW(path_.c_str());
  }
  bool NameSkin(const std::string& skin) {
    CreateDirectoryW(MakerFolder().c_str(), nullptr);
    CreateDirectoryW(SettingsFolder().c_str(), nullptr);
    const std::string text =
        "<ROOT><PREFS>"
        "<PREF name=\"szCurrentSkyn\" type=\"String\"><VERSION>1</VERSION><VALUE>" + skin + "</VALUE></PREF>"
        "<PREF name=\"fShowSkynLoadErrors\" type=\"Bool\"><VERSION>1</VERSION><VALUE>TRUE</VALUE></PREF>"
        "</PREFS></ROOT>";
    return WriteBytes(path_, text);
  }

 private:
  std::wstring path_;
  bool had_ = false;
  std::string old_;
};

// The frame's client area as the screen shows it, in 32-bit pixels.
std::vector<uint32_t> FramePixels(HWND frame, RECT* area) {
  GetClientRect(frame, area);
  const int w = area->right, h = area->bottom;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  HDC screen = GetDC(frame);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, section);
  BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  GdiFlush();
  memcpy(pixels.data(), bits, pixels.size() * 4);
  SelectObject(memory, old);
  DeleteObject(section);
  DeleteDC(memory);
  ReleaseDC(frame, screen);
  return pixels;
}

// Starts the program, answers the skin's error box when one is expected, and
// returns the frame's pixels once it idles.
void RunWithSkin(bool expectBox, const wchar_t* boxText, std::vector<uint32_t>* pixels, RECT* area) {
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  if (expectBox) {
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      box = program.OpenBox();
      return box && program.BoxText(box).find(boxText) != std::wstring::npos;
    })) << program.Failure() << (box ? Narrow(program.BoxText(box)) : std::string());
    program.ClickBoxButton(box, IDOK);
  }
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  EXPECT_EQ(nullptr, program.OpenBox()) << Narrow(program.BoxText(program.OpenBox()));
  // Let the frame finish its first paints, then read it twice until it holds still.
  std::vector<uint32_t> last;
  for (int i = 0; i < 20; ++i) {
    RedrawWindow(program.Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    program.WaitUntil([] { return false; }, 300);
    *pixels = FramePixels(program.Frame(), area);
    if (*pixels == last) break;
    last = *pixels;
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(SkinJourney, TheNamedSkinLoadsAtStartUpAndBadOnesGetTheErrorLog) {
  const std::wstring skins = SkinsFolder();
  CreateDirectoryW(skins.c_str(), nullptr);
  const std::string description = "<Skyns></Skyns>\n";
  ASSERT_TRUE(WriteBytes(skins + L"Journey Skin.zip", StoredZip({{"Skyns.xml", description}})));
  CreateDirectoryW((skins + L"Journey Folder").c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(skins + L"Journey Folder\\Skyns.xml", description));
  std::string damaged = StoredZip({{"Skyns.xml", description}});
  damaged.resize(damaged.size() - 22);  // no end record
  ASSERT_TRUE(WriteBytes(skins + L"Journey Damaged.zip", damaged));

  FrameworkPrefsFile prefs;
  std::vector<uint32_t> plain, skinned;
  RECT plainArea{}, skinnedArea{};
  ASSERT_TRUE(prefs.NameSkin(""));
  ASSERT_NO_FATAL_FAILURE(RunWithSkin(false, nullptr, &plain, &plainArea));
  ASSERT_FALSE(plain.empty());
  // On a desktop of its own (ctest's) the window system hands this process no
  // pixels of another's windows: the frame then reads as one colour and only
  // the boxes and the idle program are checked.
  size_t colours = 0;
  for (size_t i = 1; i < plain.size() && colours < 2; ++i) colours += plain[i] != plain[0];
  const bool screenReadable = colours >= 2;
  if (!screenReadable) std::printf("[ NOTE     ] the frame's pixels cannot be read on this desktop\n");

  struct Case {
    const char* skin;
    bool box;
    const wchar_t* text;
  } cases[] = {
      {"Journey Skin.zip", false, nullptr},
      {"Journey Folder", false, nullptr},
      {"No Such Skin.zip", true, L"Specified skin file or folder is invalid"},
      {"Journey Damaged.zip", true, L"The skin could not be opened (Error code: 0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    ASSERT_TRUE(prefs.NameSkin(c.skin));
    ASSERT_NO_FATAL_FAILURE(RunWithSkin(c.box, c.text, &skinned, &skinnedArea));
    // The skin replaces no built-in element, so the frame draws as without one.
    ASSERT_EQ(plainArea.right, skinnedArea.right);
    ASSERT_EQ(plainArea.bottom, skinnedArea.bottom);
    if (!screenReadable) continue;
    size_t differing = 0;
    for (size_t i = 0; i < plain.size(); ++i) differing += plain[i] != skinned[i];
    EXPECT_EQ(0u, differing) << "of " << plain.size() << " pixels";
  }
  DeleteFileW((skins + L"Journey Skin.zip").c_str());
  DeleteFileW((skins + L"Journey Damaged.zip").c_str());
  DeleteFileW((skins + L"Journey Folder\\Skyns.xml").c_str());
  RemoveDirectoryW((skins + L"Journey Folder").c_str());
}

}  // namespace
}  // namespace journey
