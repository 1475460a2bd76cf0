// The open-type classifier over generated fixtures: each file's type in the
// classifier's order, agreeing with the family `file --brief` gives it, and
// seeded mutations of every fixture that never crash, hang or answer a type
// outside the vocabulary.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/open/fileprobes.h"
#include "interchange/open/openfiletype.h"
#include "kernel/vocabulary/opentypes.h"

namespace {

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::wstring FixtureFolder() {
  const char* folder = std::getenv("TAVRO_OPEN_FIXTURES");
  return folder ? Widen(folder) : std::wstring();
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the file whole; 0 or the Win32 error of the last try. A file just
// closed by the classifier can still be held for a moment by the file system
// under load, so a sharing or access failure is tried again a few times.
DWORD WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  constexpr int kTries = 5;
  constexpr DWORD kRetryMs = 100;
  DWORD error = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return error;
      Sleep(kRetryMs);
      continue;
    }
    DWORD written = 0;
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    error = ok && written == bytes.size() ? 0 : GetLastError();
    CloseHandle(file);
    return error;
  }
  return error;
}

// `file --brief`'s answer for each fixture, from the table the fixture script wrote.
std::map<std::string, std::string> PeerAnswers() {
  std::map<std::string, std::string> answers;
  const std::wstring table = FixtureFolder() + L"\\families.tsv";
  std::ifstream in(table.c_str());
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) answers[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return answers;
}

struct Fixture {
  const char* name;
  int type;  // what the classifier's order gives
};

const Fixture kFixtures[] = {
    {"a.wav", OPENTYPE_FILE},
    {"b_u8.wav", OPENTYPE_FILE},
    {"b.avi", OPENTYPE_FILE},
    {"img0001.png", OPENTYPE_FILE},
    {"project.tav", OPENTYPE_PROJECT},
    {"archive.zip", OPENTYPE_ARCHIVE},  // holds a project: the ZIP signature is tested first
    {"cmx.edl", OPENTYPE_EDL_TITLE},
    {"reel.edl", OPENTYPE_EDL_REEL},
    {"kqx_wide.txt", OPENTYPE_EDL_KQX},
    {"kqx_narrow.txt", OPENTYPE_EDL_KQX_NARROW},
    {"kqx_narrow_other.txt", OPENTYPE_EDL_KQX},  // the other editor's narrow header reads as wide
    {"kqx_marks.txt", OPENTYPE_EDL_KQX},         // both marks, no header
    {"table.csv", OPENTYPE_EDL_CSV},
    {"script.js", OPENTYPE_SCRIPT},   // the ID header, but the script's extension decides first
    {"utf16.edl", OPENTYPE_TEXT},     // the EDL probe reads ANSI text and ends at the first zero byte
    {"short78.edl", OPENTYPE_TEXT},   // 78 characters are never an EDL
    {"edge79.edl", OPENTYPE_EDL_TITLE},
    {"notes.txt", OPENTYPE_TEXT},
    {"clip.AAF", OPENTYPE_FILE},      // a WAV by its content whatever its name
    {"interchange.aaf", OPENTYPE_AAF},
    {"interchange.dat", OPENTYPE_AAF},    // an AAF file by its root's class whatever its name
    {"document.aaf", OPENTYPE_FILE},      // a compound file of another kind
    {"random.bin", OPENTYPE_FILE},
    {"peaks.qzk", OPENTYPE_PEAKFILE},
    {"empty.tav", OPENTYPE_FILE},
};

// The family of `file --brief`'s answer and the open types that belong to it.
struct Family {
  const char* word;  // found in the answer
  std::vector<int> types;
};

const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {"Zip archive", {OPENTYPE_ARCHIVE}},
      {"Composite Document File", {OPENTYPE_AAF, OPENTYPE_FILE}},
      {"text", {OPENTYPE_TEXT, OPENTYPE_SCRIPT, OPENTYPE_EDL_CSV, OPENTYPE_EDL_REEL, OPENTYPE_EDL_TITLE,
                OPENTYPE_EDL_KQX, OPENTYPE_EDL_KQX_NARROW}},
      {"audio", {OPENTYPE_FILE}},
      {"AVI", {OPENTYPE_FILE}},
      {"image", {OPENTYPE_FILE}},
      // The project file's container, whose form the peer does not know.
      {"Wave64 RIFF data", {OPENTYPE_PROJECT}},
      {"empty", {OPENTYPE_FILE}},
      {"data", {OPENTYPE_FILE, OPENTYPE_PEAKFILE}},
  };
  return families;
}

const Family* FamilyOf(const std::string& answer) {
  for (const Family& family : Families())
    if (answer.find(family.word) != std::string::npos) return &family;
  return nullptr;
}

class OpenFileTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixtureFolder().empty()) GTEST_SKIP() << "TAVRO_OPEN_FIXTURES is not set (run through ctest)";
  }
  static std::wstring PathOf(const char* name) { return FixtureFolder() + L"\\" + Widen(name); }
};

TEST_F(OpenFileTypeTest, EachFixtureGetsTheTypeOfTheOrderAndThePeersFamily) {
  const std::map<std::string, std::string> answers = PeerAnswers();
  ASSERT_FALSE(answers.empty()) << "families.tsv is missing";
  int disagreements = 0;
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const int type = GetFileOpenType(PathOf(f.name).c_str());
    EXPECT_EQ(type, f.type);
    const auto answer = answers.find(f.name);
    ASSERT_NE(answer, answers.end()) << "no peer answer";
    const Family* family = FamilyOf(answer->second);
    ASSERT_NE(family, nullptr) << "no family for: " << answer->second;
    bool agrees = false;
    for (int t : family->types) agrees |= t == type;
    if (!agrees) {
      ++disagreements;
      ADD_FAILURE() << "type " << type << " is not of the peer's family: " << answer->second;
    }
  }
  // Every fixture the script made is in the table above.
  EXPECT_EQ(answers.size(), std::size(kFixtures));
  EXPECT_EQ(disagreements, 0);
}

TEST_F(OpenFileTypeTest, PathsThatAreNoFileFallBack) {
  const struct {
    std::wstring path;
    int type;
  } rows[] = {
      {FixtureFolder() + L"\\missing.wav", OPENTYPE_FILE},
      {FixtureFolder() + L"\\missing.QZK", OPENTYPE_PEAKFILE},
      {FixtureFolder() + L"\\seq", OPENTYPE_FILE},  // a folder does not open as a file
      {L"", OPENTYPE_FILE},
  };
  for (const auto& row : rows) EXPECT_EQ(GetFileOpenType(row.path.c_str()), row.type) << std::string(row.path.begin(), row.path.end());
  EXPECT_EQ(GetFileOpenType(nullptr), OPENTYPE_FILE);
}

// An executable is a plug-in only when it registers itself: a system COM
// server exports DllRegisterServer, this test program does not.
TEST(OpenFileTypeExecutables, APlugInRegistersItself) {
  wchar_t system[MAX_PATH] = {}, self[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_EQ(GetFileOpenType((std::wstring(system) + L"\\quartz.dll").c_str()), OPENTYPE_PLUGIN);
  EXPECT_EQ(GetFileOpenType(self), OPENTYPE_FILE);
}

// The EDL probe at the 79-character edge and with its marks, on bytes in memory.
TEST(TextEdlProbe, CharacterCountAndMarks) {
  const std::string title = "TITLE: X";
  const struct {
    std::string text;
    size_t leadingZeros;
    int type;
  } rows[] = {
      {title + std::string(78 - title.size(), 'x'), 0, 0},
      {title + std::string(79 - title.size(), 'x'), 0, OPENTYPE_EDL_TITLE},
      {title + std::string(79 - title.size(), 'x'), 5, OPENTYPE_EDL_TITLE},  // leading zeros do not count
      {std::string(70, 'x') + title + std::string(10, 'x'), 0, 0},           // too near the end to be walked
      {"\"ID\"" + std::string(100, ','), 0, OPENTYPE_EDL_CSV},
      {"title: lower case is no keyword" + std::string(60, ' '), 0, 0},
  };
  for (const auto& row : rows) {
    std::vector<unsigned char> bytes(row.leadingZeros, 0);
    bytes.insert(bytes.end(), row.text.begin(), row.text.end());
    EXPECT_EQ(FileProbe_DetectTextEDLInBytes(bytes.data(), static_cast<unsigned>(bytes.size())), row.type) << row.text;
  }
}

// One mutation of a fixture: flipped bytes, a cut, an inserted run, a head
// copied from another place, or a signature laid over its start.
std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  static const std::vector<std::vector<uint8_t>> kHeads = {
      {'P', 'K', 3, 4}, {'M', 'Z'}, {'R', 'I', 'F', 'F'}, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1},
      {'"', 'I', 'D', '"'}, {'T', 'I', 'T', 'L', 'E'}, {0xFF, 0xFE}, {0, 0}};
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    const size_t size = bytes.size();
    switch (rng() % 6) {
      case 0:
        if (size) bytes[rng() % size] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        if (size) bytes.resize(rng() % size);
        break;
      case 2: {
        const size_t at = size ? rng() % (size + 1) : 0;
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), 1 + rng() % 64, static_cast<uint8_t>(rng()));
        break;
      }
      case 3:
        if (size > 8) {
          const size_t from = rng() % size, n = std::min<size_t>(size - from, 1 + rng() % 64);
          std::vector<uint8_t> run(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
          std::copy(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(std::min(n, size)), bytes.begin());
        }
        break;
      case 4: {
        const std::vector<uint8_t>& head = kHeads[rng() % kHeads.size()];
        if (bytes.size() < head.size()) bytes.resize(head.size());
        std::copy(head.begin(), head.end(), bytes.begin());
        break;
      }
      default:
        if (size) bytes[rng() % size] = static_cast<uint8_t>(rng());
        break;
    }
  }
  return bytes;
}

uint64_t ThreadCpu100ns() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto value = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return value(kernel) + value(user);
}

constexpr uint32_t kFirstSeed = 1, kLastSeed = 1000;
// The processor time one classification may take (its own thread's, so a
// loaded machine does not count): 200 ms.
constexpr uint64_t kMaxCpu100ns = 200 * 10000;

TEST_F(OpenFileTypeTest, SeededMutationsOfEveryFixtureAnswerAType) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro_open_mutations_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  uint64_t slowest = 0;
  for (const Fixture& f : kFixtures) {
    const std::vector<uint8_t> original = ReadAll(PathOf(f.name));
    // The mutant keeps the fixture's name: the extension takes part in the order.
    const std::wstring mutant = folder + L"\\" + Widen(f.name);
    for (uint32_t seed = kFirstSeed; seed <= kLastSeed; ++seed) {
      ASSERT_EQ(WriteAll(mutant, Mutate(original, seed)), 0u) << f.name << " seed " << seed << " (Win32 error)";
      const uint64_t before = ThreadCpu100ns();
      const int type = GetFileOpenType(mutant.c_str());
      const uint64_t spent = ThreadCpu100ns() - before;
      slowest = std::max(slowest, spent);
      ASSERT_GE(type, OPENTYPE_FILE) << f.name << " seed " << seed;
      ASSERT_LE(type, OPENTYPE_LAST) << f.name << " seed " << seed;
      ASSERT_LE(spent, kMaxCpu100ns) << f.name << " seed " << seed;
    }
    DeleteFileW(mutant.c_str());
  }
  RemoveDirectoryW(folder.c_str());
  std::printf("slowest classification: %.1f ms of processor time\n", slowest / 10000.0);
}

}  // namespace
