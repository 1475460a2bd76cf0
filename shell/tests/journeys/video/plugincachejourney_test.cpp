// The OpenFX plug-in cache as a user meets it across starts of tavro.exe:
// the tests' invert filter and colour generator, copied into a folder that
// OFX_PLUGIN_PATH names, are loaded at the first start, which writes the
// cache file beside the scan log with each module's path, size and
// last-write time and the identifiers it holds. The starts after that list
// both from the cache without loading them (the scan log says so) and leave
// the file as it was, and the filter listed from the cache still works: a
// script puts it on an event and the render is the filter over the render
// without it. A module given a new last-write time is loaded again and its
// entry rewritten with that time while the other stays listed from the
// cache; a damaged cache file counts as none: every module is loaded and the
// file written again whole.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/invertframes.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kPlugInCacheFileName[] = L"plume_plugin_cache.bin";
constexpr wchar_t kPlugInCacheScanLogName[] = L"plume_video_grovel_x86.log";
constexpr uint32_t kPlugInCacheFormatVersion = 2;
constexpr size_t kPlugInCacheRecordBytes = 192;
constexpr int kPlugInCacheRecordTexts = 4;  // identifier, label, grouping, description
constexpr double kPlugInCacheMix = 0.75;
constexpr int kPlugInCacheCheckedFrame = 15;
constexpr int64_t kPlugInCacheTouchStep = 864000000000;  // a day in 100-ns units

std::wstring PlugInCacheHostData() {
  wchar_t local[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
  return std::wstring(local) + L"\\Tavro\\10.0\\";
}

std::string PlugInCacheFileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(h, nullptr));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  bytes.resize(got);
  CloseHandle(h);
  return bytes;
}

FILETIME PlugInCacheWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// One module's entry as the file holds it.
struct PlugInCacheEntry {
  std::wstring path;
  uint64_t size = 0;
  uint32_t dosTime = 0;
  std::vector<std::wstring> identifiers;
};

// The cache file's entries, read field by field from its bytes (version,
// count, then per module its size, DOS date and time, record count, path and
// records, each 192 bytes and its counted texts; a checksum word ends it).
// False when the bytes do not hold that whole.
bool PlugInCacheRead(const std::string& bytes, std::vector<PlugInCacheEntry>* entries) {
  size_t at = 0;
  auto word = [&](uint32_t* value) {
    if (bytes.size() - at < 4) return false;
    std::memcpy(value, bytes.data() + at, 4);
    at += 4;
    return true;
  };
  auto text = [&](std::wstring* out) {
    uint32_t length = 0;
    if (!word(&length) || bytes.size() - at < length || length % 2 != 0) return false;
    out->assign(reinterpret_cast<const wchar_t*>(bytes.data() + at), length / 2);
    if (!out->empty()) out->pop_back();  // the terminating zero
    at += length;
    return true;
  };
  uint32_t version = 0, count = 0;
  if (!word(&version) || version != kPlugInCacheFormatVersion || !word(&count)) return false;
  for (uint32_t m = 0; m < count; ++m) {
    PlugInCacheEntry entry;
    uint32_t low = 0, high = 0, records = 0;
    if (!word(&low) || !word(&high) || !word(&entry.dosTime) || !word(&records) || !text(&entry.path)) return false;
    entry.size = (static_cast<uint64_t>(high) << 32) | low;
    for (uint32_t r = 0; r < records; ++r) {
      if (bytes.size() - at < kPlugInCacheRecordBytes) return false;
      at += kPlugInCacheRecordBytes;
      std::wstring texts[kPlugInCacheRecordTexts];
      for (std::wstring& t : texts)
        if (!text(&t)) return false;
      entry.identifiers.push_back(texts[0]);
    }
    entries->push_back(entry);
  }
  return bytes.size() - at == 4;  // the checksum
}

// The entry of the module at `path`, or null.
const PlugInCacheEntry* PlugInCacheEntryOf(const std::vector<PlugInCacheEntry>& entries, const std::wstring& path) {
  for (const PlugInCacheEntry& e : entries)
    if (_wcsicmp(e.path.c_str(), path.c_str()) == 0) return &e;
  return nullptr;
}

// The module file's size and DOS date and time, as the cache keeps them.
void PlugInCacheExpectStamp(const PlugInCacheEntry* entry, const std::wstring& module) {
  ASSERT_NE(entry, nullptr) << "no entry for " << Narrow(module);
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExW(module.c_str(), GetFileExInfoStandard, &data));
  WORD date = 0, time = 0;
  ASSERT_TRUE(FileTimeToDosDateTime(&data.ftLastWriteTime, &date, &time));
  EXPECT_EQ(entry->size, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) << Narrow(module);
  EXPECT_EQ(entry->dosTime, (static_cast<uint32_t>(date) << 16) | time) << Narrow(module);
}

std::vector<PlugInCacheEntry> PlugInCacheEntries() {
  std::vector<PlugInCacheEntry> entries;
  EXPECT_TRUE(PlugInCacheRead(PlugInCacheFileBytes(PlugInCacheHostData() + kPlugInCacheFileName), &entries))
      << "the cache file is whole";
  return entries;
}

std::string PlugInCacheScanLog() { return PlugInCacheFileBytes(PlugInCacheHostData() + kPlugInCacheScanLogName); }

void PlugInCacheStartAndClose() {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

struct PlugInCachePath {
  explicit PlugInCachePath(const std::wstring& folder) {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", (folder + L";" + folder + L"\\Generators").c_str());
  }
  ~PlugInCachePath() {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    DeleteFileW((PlugInCacheHostData() + kPlugInCacheFileName).c_str());  // its paths are this journey's
  }
};

TEST(PlugInCacheJourney, ModulesListedFromTheCacheWorkAndATouchedModuleOrADamagedCacheIsLoadedAgain) {
  const std::wstring work = WorkFolder(L"plug-in cache");
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring built = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins\\";
  const std::wstring folder = work + L"ofx";
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\Generators").c_str(), nullptr);
  const std::wstring invert = folder + L"\\invert.ofx", colour = folder + L"\\Generators\\colour.ofx";
  ASSERT_TRUE(CopyFileW((built + L"invert.ofx").c_str(), invert.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((built + L"Generators\\colour.ofx").c_str(), colour.c_str(), FALSE));
  const std::wstring cacheFile = PlugInCacheHostData() + kPlugInCacheFileName;
  DeleteFileW(cacheFile.c_str());
  const PlugInCachePath plugInPath(folder);

  // No cache: both modules loaded, the cache written with both.
  const std::wstring project = work + L"generated.tav";
  ASSERT_NO_FATAL_FAILURE(MakeGeneratedColourProject(work, project));
  std::string log = PlugInCacheScanLog();
  EXPECT_NE(log.find("    Loading invert.ofx"), std::string::npos) << log;
  EXPECT_NE(log.find("    Loading colour.ofx"), std::string::npos) << log;
  {
    const std::vector<PlugInCacheEntry> entries = PlugInCacheEntries();
    const PlugInCacheEntry* entry = PlugInCacheEntryOf(entries, invert);
    ASSERT_NO_FATAL_FAILURE(PlugInCacheExpectStamp(entry, invert));
    EXPECT_EQ(entry->identifiers, std::vector<std::wstring>(2, L"net.tavro.test.invert"))
        << "one descriptor of each context, filter and general";
    ASSERT_NO_FATAL_FAILURE(PlugInCacheExpectStamp(PlugInCacheEntryOf(entries, colour), colour));
  }
  const std::string written = PlugInCacheFileBytes(cacheFile);
  const FILETIME writtenAt = PlugInCacheWriteTime(cacheFile);

  // Listed from the cache, the filter goes on an event at the mix a script sets.
  const std::wstring script = work + L"invert.js";
  const std::wstring plain = work + L"plain.tav", filtered = work + L"filtered.tav";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(
      script, "var T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, P = Tavro.Project;\r\n"
              "var args = Tavro.Arguments.split('|');\r\n"
              "function check(c, what) { if (!c) throw new Error(what); }\r\n"
              "var video = -1;\r\n"
              "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) video = P.TrackId(i);\r\n"
              "var event = T.EventId(video, 0);\r\n"
              "var g = M.GeneratorEffects(M.IdAt(0)), gp = g.Parameters(g.EffectId(0));\r\n"
              "gp.SetValue(gp.FindParameter('colour'), 0.2, 0.4, 0.6, 1.0);\r\n"
              "check(Tavro.SaveProjectAs(args[0]), 'the plain project');\r\n"
              "var invert = Tavro.PlugIns(9).FindByIdString('" +
                  std::string(kInvertFramesInvertId) +
                  "');\r\n"
                  "check(invert != null, 'the invert filter in the plug-in tree');\r\n"
                  "var fx = E.Effects(video, event), a = fx.Add(invert);\r\n"
                  "var p = fx.Parameters(a);\r\n"
                  "p.SetValue(p.FindParameter('mix'), " +
                  std::to_string(kPlugInCacheMix) +
                  ");\r\n"
                  "check(Tavro.SaveProjectAs(args[1]), 'the project with the filter');\r\n"));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(project, script, plain + L"|" + filtered, filtered));
  log = PlugInCacheScanLog();
  EXPECT_NE(log.find("    Load from Cache " + Narrow(invert)), std::string::npos) << log;
  EXPECT_NE(log.find("    Load from Cache " + Narrow(colour)), std::string::npos) << log;
  EXPECT_EQ(log.find("    Loading "), std::string::npos) << log;
  const std::wstring plainOut = work + L"plain.avi", filteredOut = work + L"filtered.avi";
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(plain, plainOut));
  ASSERT_NO_FATAL_FAILURE(RenderUncompressedNtsc(filtered, filteredOut));
  ExpectInvertedFrame(plainOut, filteredOut, kPlugInCacheCheckedFrame, kPlugInCacheMix, kPlugInCacheMix, work);
  // Starts that loaded no module leave the file as it was.
  EXPECT_EQ(PlugInCacheFileBytes(cacheFile), written);
  const FILETIME afterRenders = PlugInCacheWriteTime(cacheFile);
  EXPECT_EQ(CompareFileTime(&writtenAt, &afterRenders), 0) << "the cache was written again";

  // A module with a new last-write time: loaded again, its entry rewritten.
  {
    HANDLE h = CreateFileW(invert.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME when = PlugInCacheWriteTime(invert);
    ULARGE_INTEGER t{{when.dwLowDateTime, when.dwHighDateTime}};
    t.QuadPart += kPlugInCacheTouchStep;
    when = {t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
    CloseHandle(h);
  }
  ASSERT_NO_FATAL_FAILURE(PlugInCacheStartAndClose());
  log = PlugInCacheScanLog();
  EXPECT_NE(log.find("    Loading invert.ofx"), std::string::npos) << log;
  EXPECT_NE(log.find("    Load from Cache " + Narrow(colour)), std::string::npos) << log;
  {
    const std::vector<PlugInCacheEntry> entries = PlugInCacheEntries();
    EXPECT_EQ(entries.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(PlugInCacheExpectStamp(PlugInCacheEntryOf(entries, invert), invert));
    ASSERT_NO_FATAL_FAILURE(PlugInCacheExpectStamp(PlugInCacheEntryOf(entries, colour), colour));
  }

  // A damaged cache (cut short) counts as none and is written again whole.
  const std::string whole = PlugInCacheFileBytes(cacheFile);
  {
    HANDLE h = CreateFileW(cacheFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, whole.data(), static_cast<DWORD>(whole.size() / 2), &put, nullptr);
    CloseHandle(h);
  }
  ASSERT_NO_FATAL_FAILURE(PlugInCacheStartAndClose());
  log = PlugInCacheScanLog();
  EXPECT_NE(log.find("not used (missing or damaged)"), std::string::npos) << log;
  EXPECT_NE(log.find("    Loading invert.ofx"), std::string::npos) << log;
  EXPECT_NE(log.find("    Loading colour.ofx"), std::string::npos) << log;
  const std::vector<PlugInCacheEntry> rebuilt = PlugInCacheEntries();
  EXPECT_EQ(rebuilt.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(PlugInCacheExpectStamp(PlugInCacheEntryOf(rebuilt, invert), invert));
}

// How the scan walks a plug-in folder, as the scan log and the cache file show
// it after a start: a folder named as a bundle is entered through its
// binaries' folder (Contents\Win64), other folders are searched through,
// folders and modules whose names begin with an at sign are left alone, and a
// named folder that is missing is passed over. The start after that lists the
// bundle's module from the cache under its path inside the bundle.
size_t PlugInScanCount(const std::string& text, const std::string& line) {
  size_t count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++count;
  return count;
}

TEST(PlugInScanJourney, BundlesAreEnteredThroughTheirBinariesAndAtSignNamesAreLeftAlone) {
  const std::wstring work = WorkFolder(L"plug-in scan");
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring built = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins\\";
  const std::wstring folder = work + L"ofx";
  const std::wstring bundleBinaries = folder + L"\\Effects.ofx.bundle\\Contents\\Win64";
  for (const std::wstring& made : {folder, folder + L"\\Effects.ofx.bundle", folder + L"\\Effects.ofx.bundle\\Contents",
                                   bundleBinaries, folder + L"\\Sources", folder + L"\\@Disabled"})
    CreateDirectoryW(made.c_str(), nullptr);
  const std::wstring invert = bundleBinaries + L"\\invert.ofx", colour = folder + L"\\Sources\\colour.ofx";
  const std::wstring hiddenFolderCopy = folder + L"\\@Disabled\\invert.ofx", hiddenFileCopy = folder + L"\\@invert.ofx";
  for (const auto& [from, to] : {std::pair{L"invert.ofx", invert}, std::pair{L"Generators\\colour.ofx", colour},
                                 std::pair{L"invert.ofx", hiddenFolderCopy}, std::pair{L"invert.ofx", hiddenFileCopy}})
    ASSERT_TRUE(CopyFileW((built + from).c_str(), to.c_str(), FALSE)) << Narrow(to);
  DeleteFileW((PlugInCacheHostData() + kPlugInCacheFileName).c_str());
  const PlugInCachePath plugInPath(folder);  // its Generators folder does not exist here

  ASSERT_NO_FATAL_FAILURE(PlugInCacheStartAndClose());
  std::string log = PlugInCacheScanLog();
  EXPECT_NE(log.find("Enumerating folder " + Narrow(bundleBinaries)), std::string::npos) << log;
  EXPECT_NE(log.find("    Recursive Search Win64"), std::string::npos) << log;
  EXPECT_NE(log.find("    Recursive Search Sources"), std::string::npos) << log;
  EXPECT_EQ(PlugInScanCount(log, "    Loading invert.ofx"), 1u) << "only the bundle's copy\n" << log;
  EXPECT_EQ(PlugInScanCount(log, "    Loading colour.ofx"), 1u) << log;
  EXPECT_EQ(log.find("Disabled"), std::string::npos) << log;
  EXPECT_EQ(log.find("@invert"), std::string::npos) << log;
  EXPECT_EQ(log.find(Narrow(folder + L"\\Generators")), std::string::npos) << "a missing folder is passed over\n" << log;
  {
    const std::vector<PlugInCacheEntry> entries = PlugInCacheEntries();
    EXPECT_EQ(entries.size(), 2u);
    const PlugInCacheEntry* entry = PlugInCacheEntryOf(entries, invert);
    ASSERT_NO_FATAL_FAILURE(PlugInCacheExpectStamp(entry, invert));
    EXPECT_EQ(entry->identifiers, std::vector<std::wstring>(2, L"net.tavro.test.invert"));
    ASSERT_NO_FATAL_FAILURE(PlugInCacheExpectStamp(PlugInCacheEntryOf(entries, colour), colour));
    EXPECT_EQ(PlugInCacheEntryOf(entries, hiddenFolderCopy), nullptr);
    EXPECT_EQ(PlugInCacheEntryOf(entries, hiddenFileCopy), nullptr);
  }

  ASSERT_NO_FATAL_FAILURE(PlugInCacheStartAndClose());
  log = PlugInCacheScanLog();
  EXPECT_NE(log.find("    Load from Cache " + Narrow(invert)), std::string::npos) << log;
  EXPECT_EQ(log.find("    Loading "), std::string::npos) << log;
}

// What the scan does with modules and plug-in entries the host cannot run, as
// the scan log and the cache file show it after a start: a file that is no
// library is logged with the loader's failure, a module without both OpenFX
// entry points is refused, and in a module of bad entries (an API version
// the host does not run, another API, a describe that fails, no context)
// each entry is logged with its reason while the one good filter beside them
// is listed and cached on its own.
TEST(PlugInScanJourney, ModulesAndEntriesTheHostCannotRunAreLoggedAndTheGoodFilterBesideThemListed) {
  const std::wstring work = WorkFolder(L"plug-in refusals");
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring built = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins\\";
  const std::wstring folder = work + L"ofx";
  for (const std::wstring& made : {folder, folder + L"\\Refused", folder + L"\\Broken"})
    CreateDirectoryW(made.c_str(), nullptr);
  // Each module that fails to load in a folder of its own: such a failure ends its folder's pattern.
  const std::wstring bad = folder + L"\\bad.ofx", noEntry = folder + L"\\Refused\\noentry.ofx";
  const std::wstring notLibrary = folder + L"\\Broken\\notes.ofx";
  ASSERT_TRUE(CopyFileW((built + L"bad.ofx").c_str(), bad.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((built + L"Refused\\noentry.ofx").c_str(), noEntry.c_str(), FALSE));
  {
    HANDLE h = CreateFileW(notLibrary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const char kText[] = "not a plug-in module";
    DWORD put = 0;
    WriteFile(h, kText, sizeof kText - 1, &put, nullptr);
    CloseHandle(h);
  }
  DeleteFileW((PlugInCacheHostData() + kPlugInCacheFileName).c_str());
  const PlugInCachePath plugInPath(folder);

  ASSERT_NO_FATAL_FAILURE(PlugInCacheStartAndClose());
  const std::string log = PlugInCacheScanLog();
  for (const std::string& reason : {
           std::string("    ****FAILED TO LOAD MODULE ") + Narrow(notLibrary) + " (hr=0x8007",
           std::string("    ****MISSING OPENFX ENTRY POINT IN noentry.ofx"),
           std::string("           CPlumePlugInOfx1_1::IsPlugInCompatible: apiVersion=2 NOT supported\r\n"
                       "    ****CAN'T CREATE PLUG-IN ix=0, hr=00000001"),
           std::string("    **** Plug-in net.tavro.test.bad.describefails action OfxActionDescribe Failed\r\n"
                       "    ****CAN'T CREATE PLUG-IN ix=1, hr=80004005"),
           std::string("    **** Found 0 Contexts on Plug-in net.tavro.test.bad.nocontexts\r\n"
                       "    ****CAN'T CREATE PLUG-IN ix=3, hr=80004005"),
           std::string("           CPlumePlugInOfx1_1::IsPlugInCompatible: pluginApi NOT supported\r\n"
                       "    ****CAN'T CREATE PLUG-IN ix=4, hr=00000001"),
           std::string("    ****Found 1 compatible plug-ins in bad.ofx"),
       }) {
    EXPECT_NE(log.find(reason), std::string::npos) << reason << "\nnot in the scan log:\n" << log;
  }
  const std::vector<PlugInCacheEntry> entries = PlugInCacheEntries();
  const PlugInCacheEntry* entry = PlugInCacheEntryOf(entries, bad);
  ASSERT_NO_FATAL_FAILURE(PlugInCacheExpectStamp(entry, bad));
  EXPECT_EQ(entry->identifiers, std::vector<std::wstring>{L"net.tavro.test.bad.survivor"}) << "only the good filter";
  EXPECT_EQ(PlugInCacheEntryOf(entries, noEntry), nullptr);
  EXPECT_EQ(PlugInCacheEntryOf(entries, notLibrary), nullptr);
}

}  // namespace
}  // namespace journey
