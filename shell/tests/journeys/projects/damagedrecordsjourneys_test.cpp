// Damaged stored records the program meets as it starts: its preference
// block in the user's settings, its plug-in cache file and the user's own
// render templates. The program starts and settles without a box, uses the
// default for what is damaged (or leaves it out, saying so in its log),
// keeps what is sound, and stores a sound record again when it ends.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/fileio/qzrenderformat.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// Where the program keeps its preference block and its plug-in cache.
constexpr wchar_t kPrefsKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kCacheName[] = L"plume_plugin_cache.bin";
constexpr wchar_t kScanLogName[] = L"plume_video_grovel_x86.log";
// Stored preferences by their value names: the most recent files kept (a
// number of 0 to 20, default 6), the default tempo (8 bytes), automatic
// saving (a yes or no, default yes) and the projects folder (a text).
constexpr wchar_t kRecentFiles[] = L"10070";
constexpr wchar_t kTempo[] = L"10014";
constexpr wchar_t kAutoSave[] = L"10486";
constexpr wchar_t kProjectsFolder[] = L"10869";

void StartAndSettle(RunningProgram& program, const std::wstring& arguments) {
  ASSERT_TRUE(program.Start(arguments)) << "cannot start " << Narrow(ProgramPath()) << ": " << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  ASSERT_TRUE(IsWindow(program.Frame()));
}

void StartAndClose() {
  RunningProgram program;
  StartAndSettle(program, L"");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

struct StoredValue {
  bool present = false;
  DWORD type = 0;
  std::vector<uint8_t> data;
};

StoredValue ReadValue(HKEY key, const wchar_t* name) {
  StoredValue v;
  DWORD bytes = 0;
  if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &bytes) != ERROR_SUCCESS) return v;
  v.data.resize(bytes);
  if (RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &bytes) != ERROR_SUCCESS) return v;
  v.present = true;
  return v;
}

void WriteValue(HKEY key, const wchar_t* name, const StoredValue& v) {
  if (!v.present) {
    RegDeleteValueW(key, name);
    return;
  }
  RegSetValueExW(key, name, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
}

StoredValue Dword(DWORD value) {
  StoredValue v{true, REG_DWORD, std::vector<uint8_t>(4)};
  memcpy(v.data.data(), &value, 4);
  return v;
}

// The preference block with a sound value of its own and four damaged ones
// (a number out of its field's kind, an 8-byte value of 3 bytes, one that is
// not a number, a text of a megabyte): the program starts and settles, and
// what it stores at its end keeps the sound value and has the damaged ones
// at their defaults (which it does not store).
void ADamagedPreferenceBlockStartsWithItsDefaults(const std::wstring&, const std::wstring&) {
  StartAndClose();  // a block of this program's version in the settings
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kPrefsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const wchar_t* const names[] = {kRecentFiles, kTempo, kAutoSave, kProjectsFolder};
  std::vector<StoredValue> saved;
  for (const wchar_t* name : names) saved.push_back(ReadValue(key, name));

  WriteValue(key, kRecentFiles, Dword(7));
  WriteValue(key, kTempo, StoredValue{true, REG_BINARY, {'a', 'b', 'c'}});
  WriteValue(key, kAutoSave, Dword(7));
  const std::wstring huge(512 * 1024, L'x');
  WriteValue(key, kProjectsFolder,
             StoredValue{true, REG_SZ,
                         std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(huge.c_str()),
                                              reinterpret_cast<const uint8_t*>(huge.c_str() + huge.size() + 1))});
  StartAndClose();
  const StoredValue recent = ReadValue(key, kRecentFiles);
  const StoredValue tempo = ReadValue(key, kTempo);
  const StoredValue autoSave = ReadValue(key, kAutoSave);
  const StoredValue folder = ReadValue(key, kProjectsFolder);
  for (size_t i = 0; i < saved.size(); ++i) WriteValue(key, names[i], saved[i]);
  RegCloseKey(key);

  ASSERT_TRUE(recent.present);
  EXPECT_EQ(recent.data, Dword(7).data) << "the sound value is kept";
  EXPECT_FALSE(tempo.present) << "a tempo of 3 bytes leaves the default, which is not stored";
  EXPECT_TRUE(!autoSave.present || autoSave.data == Dword(1).data) << "automatic saving 7 is yes";
  EXPECT_TRUE(!folder.present || folder.data.size() < 1024) << "the megabyte projects folder is not taken";
}

std::wstring HostDataFolder() {
  wchar_t local[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
  return std::wstring(local) + L"\\Tavro\\10.0\\";
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(h, nullptr));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

void DamagedRecordsJourneysWriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The plug-in cache cut short and with a changed byte: the program starts,
// says in its scan log that the cache was not used, loads the test probe
// plug-in from its module again (the probe reports the load and the
// instance the program makes of it), and writes the same cache as before.
void ADamagedPlugInCacheIsRebuiltAndThePlugInsLoad(const std::wstring&, const std::wstring& work) {
  const std::wstring program_folder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring folder = work + L"ofx";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring probe = folder + L"\\probe.ofx";
  ASSERT_TRUE(CopyFileW((program_folder + L"..\\plumeengine\\OFX Probe\\probe.ofx").c_str(), probe.c_str(), FALSE));
  const std::wstring reports = work + L"probe.txt";
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_FILE", reports.c_str());
  StartAndClose();  // lists the probe and writes the cache
  const std::wstring cache = HostDataFolder() + kCacheName;
  const std::vector<uint8_t> good = ReadBytes(cache);
  ASSERT_GT(good.size(), 100u) << Narrow(cache);
  EXPECT_NE(Text(good).find("p\0r\0o\0b\0e\0.\0o\0f\0x", 0, 17), std::string::npos) << "the probe is in the cache";

  std::vector<uint8_t> damaged(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() * 2 / 3));
  damaged[damaged.size() / 2] ^= 0x5A;
  DamagedRecordsJourneysWriteBytes(cache, damaged);
  DeleteFileW(reports.c_str());
  StartAndClose();
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_FILE", nullptr);

  const std::string log = Text(ReadBytes(HostDataFolder() + kScanLogName));
  EXPECT_NE(log.find("not used (missing or damaged)"), std::string::npos) << log;
  EXPECT_NE(log.find("Plug-in cache written, hr=00000000"), std::string::npos) << log;
  const std::string text = Text(ReadBytes(reports));
  EXPECT_NE(text.find("load.label=Tavro Raz;"), std::string::npos) << text;
  EXPECT_NE(text.find("create.label=Tavro Raz;"), std::string::npos) << text;
  EXPECT_TRUE(ReadBytes(cache) == good) << "the rebuilt cache is the one the first start wrote";
}

// Where the program keeps the user's own render templates, one binary value
// each by number, and where it names those it leaves out.
constexpr wchar_t kTemplatesKey[] = L"Software\\Tavro Raz\\10.0\\Application\\Render Templates";
constexpr wchar_t kTemplateLogPath[] = L"\\Tavro Raz\\10.0\\Render Templates.log";
constexpr DWORD kRenderTimeoutMs = 180000;
constexpr int kComparedFrames = 5;
// The command line's project from a PAL clip is the default 525/60 one, and
// the user's template halves it.
constexpr char kPalIntoHalfNtsc[] = "scale=720:480,fps=30000/1001,scale=360:240";
constexpr double kMinHalfSizePsnr = 25.0;

// A built-in template by its name, renamed.
bool BuiltInTemplate(const wchar_t* name, const wchar_t* rename, QZTEMPLATE* out) {
  int32_t rows = 0;
  const QzRenderFormat* const* formats = QzRenderFormat_BuiltIn(&rows);
  for (int32_t r = 0; r < rows; ++r) {
    int32_t count = 0;
    const QZTEMPLATE* const* all = formats[r]->templates(&count);
    for (int32_t i = 0; i < count; ++i) {
      if (wcscmp(all[i]->name, name) != 0) continue;
      *out = *all[i];
      lstrcpynW(out->name, rename, kQzTemplateNameChars);
      return true;
    }
  }
  return false;
}


// Three templates of the user's in the settings: one with a bit count no
// coder has, a DV one coded as YUY2 (what no DV writer writes) and a sound
// half-size NTSC one after them. The program starts, its template log names
// the two damaged ones and not the sound one, and a render from the command
// line through the sound one has its frame size and the clip's pictures
// (against ffmpeg's decode). The damaged ones are not offered: File > Render
// As lists the sound one among the AVI templates and not them, and a render
// asking for one by its name fails and makes no file.
void DamagedStoredTemplatesAreLeftOutWithALogLine(const std::wstring& media, const std::wstring& work) {
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  QZTEMPLATE bits{}, yuy2{}, sound{};
  ASSERT_TRUE(BuiltInTemplate(L"NTSC Uncompressed", L"Journey Bits", &bits));
  bits.bitCount = 0xFFFFFFFFu;
  ASSERT_TRUE(BuiltInTemplate(L"PAL DV", L"Journey YUY2 DV", &yuy2));
  yuy2.compression = QzRenderFourCC('Y', 'U', 'Y', '2');
  ASSERT_TRUE(BuiltInTemplate(L"NTSC Uncompressed", L"Journey Half NTSC", &sound));
  sound.width = 360;
  sound.height = 240;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTemplatesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  struct Restore {
    HKEY key;
    std::vector<StoredValue> saved;
    ~Restore() {
      for (size_t i = 0; i < saved.size(); ++i) WriteValue(key, std::to_wstring(i).c_str(), saved[i]);
      RegCloseKey(key);
    }
  } restore{key, {}};
  const QZTEMPLATE* stored[] = {&bits, &yuy2, &sound};
  for (size_t i = 0; i < 3; ++i) {
    restore.saved.push_back(ReadValue(key, std::to_wstring(i).c_str()));
    ASSERT_EQ(RegSetValueExW(key, std::to_wstring(i).c_str(), 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(stored[i]), sizeof(QZTEMPLATE)),
              ERROR_SUCCESS);
  }
  wchar_t local[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
  const std::wstring logPath = std::wstring(local) + kTemplateLogPath;
  DeleteFileW(logPath.c_str());

  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((media + L"render_pal.dv").c_str(), clip.c_str(), FALSE));
  const std::wstring out = work + L"half.avi";
  const std::wstring refused = work + L"refused.avi";
  std::vector<DWORD> exits;
  for (const std::wstring& target : {out + L"|Journey Half NTSC", refused + L"|Journey Bits"}) {
    RunningProgram program;
    program.AllowBoxes(true);
    ASSERT_TRUE(program.Start(Quoted(clip) + L" -RENDERAS " + Quoted(target) + L" -EXIT")) << program.Failure();
    ASSERT_TRUE(program.WaitUntil(
        [&] {
          // The refused render's error box is the user's to close.
          if (HWND box = program.OpenBox(); box && target.find(L"Journey Bits") != std::wstring::npos)
            program.ClickBoxButton(box, IDOK);
          return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0;
        },
        kRenderTimeoutMs))
        << program.Failure();
    exits.push_back(program.WaitForExit());
  }
  EXPECT_EQ(exits[0], 0u) << "the render through the sound template";
  EXPECT_NE(exits[1], 0u) << "the render through a template that was left out";
  // File > Render As offers the sound one among the AVI templates, and not the damaged ones.
  {
    constexpr int kRenderAsFormat = 1076, kRenderAsTemplate = 1071;
    constexpr WPARAM kFileRenderAs = 32134;
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(clip))) << program.Failure();
    program.AllowBoxes(true);
    PostMessageW(program.Frame(), WM_COMMAND, kFileRenderAs, 0);
    HWND dialog = nullptr;
    ASSERT_STEP(program.WaitUntil([&] {
      dialog = program.OpenBox();
      return dialog && WindowText(dialog) == L"Render As";
    }),
                program);
    std::string seen;
    ASSERT_TRUE(ChooseItem(dialog, kRenderAsFormat, L"avi", &seen)) << seen;
    seen.clear();
    EXPECT_TRUE(ChooseItem(dialog, kRenderAsTemplate, L"Journey Half NTSC", &seen)) << seen;
    for (const std::wstring& item : ComboItems(GetDlgItem(dialog, kRenderAsTemplate)))
      EXPECT_TRUE(item.find(L"Journey Bits") == std::wstring::npos && item.find(L"Journey YUY2") == std::wstring::npos)
          << "a damaged template is offered: " << Narrow(item);
    program.ClickBoxButton(dialog, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const std::string log = Text(ReadBytes(logPath));
  EXPECT_NE(log.find("\"Journey Bits\" left out"), std::string::npos) << log;
  EXPECT_NE(log.find("\"Journey YUY2 DV\" left out"), std::string::npos) << log;
  EXPECT_EQ(log.find("Journey Half NTSC"), std::string::npos) << log;
  EXPECT_FALSE(FileExists(refused)) << "a render through a template that was left out";

  ASSERT_TRUE(FileExists(out));
  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.codec, "rawvideo") << probed.Describe();
  EXPECT_EQ(probed.width, 360) << probed.Describe();
  EXPECT_EQ(probed.height, 240) << probed.Describe();
  ASSERT_GT(probed.frames, kComparedFrames) << probed.Describe();
  std::string why;
  const std::vector<FramePsnr> measured =
      ComparedFrames(out, clip, kPalIntoHalfNtsc, SeededFrames(88, probed.frames, kComparedFrames), work, &why);
  ASSERT_EQ(measured.size(), static_cast<size_t>(kComparedFrames)) << why;
  for (const FramePsnr& m : measured) {
    EXPECT_GE(m.psnr, kMinHalfSizePsnr) << "frame " << m.frame;
    std::printf("custom template render frame %d: %.2f dB\n", m.frame, m.psnr);
  }
}

struct Journey {
  const char* name;
  void (*run)(const std::wstring& media, const std::wstring& work);
};

const Journey kJourneys[] = {
    {"ADamagedPreferenceBlockStartsWithItsDefaults", &ADamagedPreferenceBlockStartsWithItsDefaults},
    {"ADamagedPlugInCacheIsRebuiltAndThePlugInsLoad", &ADamagedPlugInCacheIsRebuiltAndThePlugInsLoad},
    {"DamagedStoredTemplatesAreLeftOutWithALogLine", &DamagedStoredTemplatesAreLeftOutWithALogLine},
};

class DamagedRecordJourneyTest : public ::testing::TestWithParam<Journey> {};

TEST_P(DamagedRecordJourneyTest, Runs) {
  const Journey& j = GetParam();
  const std::wstring name(j.name, j.name + strlen(j.name));
  j.run(MediaFolder(), WorkFolder(name));
}

INSTANTIATE_TEST_SUITE_P(DamagedRecords, DamagedRecordJourneyTest, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<Journey>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
