// A skin's description through start-ups of tavro.exe: the framework
// preference file names a skin in the skins folder beside the program. The
// skin's Skyns.xml blends a named colour and gives it to the button-face
// colour element; what the frame's window shows (asked of the program)
// then has that colour wherever a run without a skin shows the system's
// button face, as a folder and as an archive alike; the empty name brings
// the built-in look back pixel for pixel; and a description with mistakes
// opens the error log listing each of them with its line, and a colour
// whose text is refused leaves the built-in look as it was.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

std::wstring SkinsFolder() {
  std::wstring path = ProgramPath();
  path.resize(path.find_last_of(L'\\') + 1);
  return path + L"skins\\";
}

std::wstring SettingsFolder() {
  wchar_t base[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, base, CSIDL_APPDATA, TRUE);
  return std::wstring(base) + L"\\Ulvo\\Tavro Raz\\";
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = bytes.empty() || WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return ok && written == bytes.size();
}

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

uint32_t Crc32(const std::string& data) {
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

// A zip archive of one stored entry.
std::string StoredZip(const std::string& name, const std::string& data) {
  std::string zip, directory;
  const uint32_t crc = Crc32(data), size = static_cast<uint32_t>(data.size());
  const uint32_t length = static_cast<uint32_t>(name.size());
  Put(&zip, 0x04034B50u, 4), Put(&zip, 20, 2), Put(&zip, 0, 2), Put(&zip, 0, 2), Put(&zip, 0, 4);
  Put(&zip, crc, 4), Put(&zip, size, 4), Put(&zip, size, 4), Put(&zip, length, 2), Put(&zip, 0, 2);
  zip += name + data;
  Put(&directory, 0x02014B50u, 4), Put(&directory, 20, 2), Put(&directory, 20, 2), Put(&directory, 0, 2);
  Put(&directory, 0, 2), Put(&directory, 0, 4), Put(&directory, crc, 4), Put(&directory, size, 4);
  Put(&directory, size, 4), Put(&directory, length, 2), Put(&directory, 0, 2), Put(&directory, 0, 2);
  Put(&directory, 0, 2), Put(&directory, 0, 2), Put(&directory, 0, 4), Put(&directory, 0, 4);
  directory += name;
  const uint32_t at = static_cast<uint32_t>(zip.size());
  zip += directory;
  Put(&zip, 0x06054B50u, 4), Put(&zip, 0, 2), Put(&zip, 0, 2), Put(&zip, 1, 2), Put(&zip, 1, 2);
  Put(&zip, static_cast<uint32_t>(directory.size()), 4), Put(&zip, at, 4), Put(&zip, 0, 2);
  return zip;
}

// The framework preference file of the journey's runs, put back as it was.
class SkinPreference {
 public:
  SkinPreference() : path_(SettingsFolder() + L"QZFWPrefs.xml") { old_ = ReadBytes(path_, &had_); }
  ~SkinPreference() {
    if (had_)
      WriteBytes(path_, old_);
    else
      DeleteFileW(path_.c_str());
  }
  bool Name(const std::string& skin) {
    SHCreateDirectoryExW(nullptr, SettingsFolder().c_str(), nullptr);
    return WriteBytes(path_,
                      "<ROOT><PREFS>"
                      "<PREF name=\"szCurrentSkyn\" type=\"String\"><VERSION>1</VERSION><VALUE>" + skin +
                          "</VALUE></PREF>"
                          "<PREF name=\"fShowSkynLoadErrors\" type=\"Bool\"><VERSION>1</VERSION><VALUE>TRUE</VALUE>"
                          "</PREF></PREFS></ROOT>");
  }

 private:
  std::wstring path_;
  bool had_ = false;
  std::string old_;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  // The status bar, whose texts (the program's messages, the record time
  // that follows the free disk space) change from run to run; left out of
  // the comparisons.
  RECT changing{};
  bool operator==(const Picture& other) const {
    if (width != other.width || height != other.height || pixels.size() != other.pixels.size()) return false;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const POINT at{static_cast<LONG>(i % static_cast<size_t>(width)), static_cast<LONG>(i / static_cast<size_t>(width))};
      if (pixels[i] != other.pixels[i] && !PtInRect(&changing, at)) return false;
    }
    return true;
  }
};

// Where two pictures differ (outside the changing part), for a failure's message.
std::string Differences(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return "the sizes differ";
  size_t count = 0;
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

// One strip of what the frame's window shows, as the program reads it.
bool AskStrip(RunningProgram& program, const RECT& part, std::vector<uint8_t>* record) {
  const size_t from = program.Notices().size();
  RECT ask = part;
  COPYDATASTRUCT copy{COPYDATA_FRAME_PICTURE, sizeof ask, &ask};
  DWORD_PTR result = 0;
  SendMessageTimeoutW(program.Frame(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, kStepTimeoutMs,
                      &result);
  if (!program.WaitForCode(NOTIFY_FRAME_PICTURE, from)) return false;
  for (size_t i = program.Notices().size(); i-- > from;) {
    if (program.Notices()[i].code != NOTIFY_FRAME_PICTURE) continue;
    *record = program.Notices()[i].data;
    return true;
  }
  return false;
}

// What the frame's window shows, read strip by strip.
bool AskFramePicture(RunningProgram& program, Picture* picture) {
  constexpr int kStripRows = 32;
  RECT client{};
  if (!GetClientRect(program.Frame(), &client) || client.right <= 0 || client.bottom <= 0) return false;
  picture->width = client.right;
  picture->height = client.bottom;
  picture->pixels.assign(static_cast<size_t>(client.right) * client.bottom, 0);
  for (int top = 0; top < client.bottom; top += kStripRows) {
    const RECT part{0, top, client.right, std::min<LONG>(top + kStripRows, client.bottom)};
    std::vector<uint8_t> record;
    if (!AskStrip(program, part, &record) || record.size() < 8) return false;
    int32_t size[2];
    memcpy(size, record.data(), 8);
    if (size[0] != client.right || size[1] != part.bottom - part.top ||
        record.size() != 8 + static_cast<size_t>(size[0]) * size[1] * 4)
      return false;
    memcpy(picture->pixels.data() + static_cast<size_t>(top) * client.right, record.data() + 8, record.size() - 8);
  }
  for (uint32_t& p : picture->pixels) p &= 0x00FFFFFFu;
  return true;
}

// Starts the program, answers the skin's error box (its text kept) when one
// is expected, and reads the frame once it idles and holds still.
void RunProgram(bool expectBox, std::wstring* boxText, Picture* picture) {
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  if (expectBox) {
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; })) << program.Failure();
    *boxText = program.BoxText(box);
    program.ClickBoxButton(box, IDOK);
  }
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  EXPECT_EQ(nullptr, program.OpenBox()) << Narrow(program.BoxText(program.OpenBox()));
  Picture last;
  for (int i = 0; i < 20; ++i) {
    RedrawWindow(program.Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    program.WaitUntil([] { return false; }, 300);
    ASSERT_TRUE(AskFramePicture(program, picture)) << program.Failure();
    if (*picture == last) break;
    last = *picture;
  }
  if (HWND status = program.FindChild(L"QzStatusBar")) {
    RECT bar{};
    GetWindowRect(status, &bar);
    MapWindowPoints(nullptr, program.Frame(), reinterpret_cast<POINT*>(&bar), 2);
    picture->changing = bar;
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

uint32_t Rgb(int red, int green, int blue) {
  return (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
}

uint32_t SystemColour(int index) {
  const COLORREF c = GetSysColor(index);
  return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The skin: a quarter of red blended into blue (t = 64, w = 191) for the
// button face, by a named colour.
const char kDescription[] =
    "<?xml version=\"1.0\"?>\n"
    "<Skyns version=\"1.0\">\n"
    "  <SKYN-INFO><NAME>Journey colours</NAME></SKYN-INFO>\n"
    "  <SKYN-COLOR-LIST>\n"
    "    <SKYN-COLOR name=\"Journey.Face\"><BLEND>0.25</BLEND><COLOR1>#FF0000</COLOR1>"
    "<COLOR2>0, 0, 255</COLOR2></SKYN-COLOR>\n"
    "  </SKYN-COLOR-LIST>\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.ButtonFace\"><COLOR>Journey.Face</COLOR></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";
const uint32_t kSkinFace = 0x4000BF;  // red 64, green 0, blue 191

const char kMistakes[] =
    "<Skyns>\n"
    "<SKYN-LIST>\n"
    "<BOGUS/>\n"
    "<SKYN type=\"Color\" name=\"System.Color.ButtonFace\"><COLOR>256, 0, 0</COLOR></SKYN>\n"
    "<SKYN type=\"Color\" name=\"No.Such.Color\"><COLOR>#FFFFFF</COLOR></SKYN>\n"
    "</SKYN-LIST>\n"
    "</Skyns>\n";

TEST(SkinFileJourney, TheSkinsColoursReachTheFrameAndTheEmptyNameBringsTheBuiltInLookBack) {
  const std::wstring skins = SkinsFolder();
  CreateDirectoryW(skins.c_str(), nullptr);
  const std::wstring folder = skins + L"Journey Colours";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(folder + L"\\Skyns.xml", kDescription));
  ASSERT_TRUE(WriteBytes(skins + L"Journey Colours.zip", StoredZip("Skyns.xml", kDescription)));
  const std::wstring mistakes = skins + L"Journey Mistakes";
  CreateDirectoryW(mistakes.c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(mistakes + L"\\Skyns.xml", kMistakes));

  SkinPreference preference;
  std::wstring box;
  Picture plain, folderRun, archiveRun, mistakesRun, plainAgain;
  ASSERT_TRUE(preference.Name(""));
  ASSERT_NO_FATAL_FAILURE(RunProgram(false, nullptr, &plain));
  ASSERT_TRUE(preference.Name("Journey Colours"));
  ASSERT_NO_FATAL_FAILURE(RunProgram(false, nullptr, &folderRun));
  ASSERT_TRUE(preference.Name("Journey Colours.zip"));
  ASSERT_NO_FATAL_FAILURE(RunProgram(false, nullptr, &archiveRun));
  ASSERT_TRUE(preference.Name("Journey Mistakes"));
  ASSERT_NO_FATAL_FAILURE(RunProgram(true, &box, &mistakesRun));
  ASSERT_TRUE(preference.Name(""));
  ASSERT_NO_FATAL_FAILURE(RunProgram(false, nullptr, &plainAgain));

  // Where the built-in look shows the button face, the skin's face shows.
  const uint32_t face = SystemColour(COLOR_BTNFACE);
  ASSERT_NE(face, kSkinFace);
  ASSERT_EQ(plain.width, folderRun.width);
  ASSERT_EQ(plain.height, folderRun.height);
  size_t faces = 0, skinned = 0, skinColoured = 0;
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    const POINT at{static_cast<LONG>(i % static_cast<size_t>(plain.width)),
                   static_cast<LONG>(i / static_cast<size_t>(plain.width))};
    if (PtInRect(&plain.changing, at)) continue;
    skinColoured += folderRun.pixels[i] == kSkinFace;
    if (plain.pixels[i] != face) continue;
    ++faces;
    skinned += folderRun.pixels[i] == kSkinFace;
  }
  std::printf("[ NOTE     ] %zu of %zu pixels show the button face; %zu of them the skin's, %zu in all\n", faces,
              plain.pixels.size(), skinned, skinColoured);
  ASSERT_GT(faces, plain.pixels.size() / 20) << "the frame shows too little of the button face to compare";
  // The toolbars, pane headers and panes take the skin's face; the frame's
  // own background and the splitters keep the system's.
  EXPECT_GT(skinned, faces / 2);
  EXPECT_EQ(skinned, skinColoured) << "the skin's face shows only where the face was: "
                                   << Differences(plain, folderRun);
  EXPECT_EQ(0, std::count(plain.pixels.begin(), plain.pixels.end(), kSkinFace));
  EXPECT_TRUE(folderRun == archiveRun) << "the archive and the folder give one look: " << Differences(folderRun, archiveRun);
  EXPECT_TRUE(plain == plainAgain) << "the empty name brings the built-in look back: " << Differences(plain, plainAgain);

  // Each mistake is one line of the error log; the rejected colour changes nothing.
  for (const wchar_t* line : {L"Unable to parse node <BOGUS> on line 3.",
                              L"Unexpected value for <COLOR> node: '256, 0, 0' (Line 4)",
                              L"Skin 'No.Such.Color' : Unable to set color."}) {
    EXPECT_NE(std::wstring::npos, box.find(line)) << Narrow(line) << "\n" << Narrow(box);
  }
  EXPECT_TRUE(mistakesRun == plain) << "a refused colour leaves the built-in look: " << Differences(plain, mistakesRun);

  DeleteFileW((folder + L"\\Skyns.xml").c_str());
  RemoveDirectoryW(folder.c_str());
  DeleteFileW((mistakes + L"\\Skyns.xml").c_str());
  RemoveDirectoryW(mistakes.c_str());
  DeleteFileW((skins + L"Journey Colours.zip").c_str());
}

}  // namespace
}  // namespace journey
