// A project file that does not read, opened from the command line: the box
// says in words why it did not open (not "Error 0x8004E0.."), names the
// file, and once it is answered the program runs on, idle, and the file is
// as it was. The files: a text file given the project's extension, a saved
// project cut short, one whose project record says it was written by a newer
// version, and one whose project record's id was damaged (so it holds no
// project record).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {


std::string DamagedBoxNarrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
  return narrow;
}

std::vector<uint8_t> DamagedBoxBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(h, nullptr));
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  bytes.resize(got);
  CloseHandle(h);
  return bytes;
}

bool DamagedBoxWrite(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
  CloseHandle(h);
  return ok;
}

enum class Damage { kText, kCutShort, kNewerVersion, kNoProjectRecord };

struct DamagedBoxCase {
  const char* name;
  Damage damage;
  const wchar_t* words;  // what the box says of the cause
  // Where the cut lands depends on the saved paths' lengths: inside a record
  // the box names a short record, at a chunk's edge the end of the file.
  const wchar_t* orWords = nullptr;
};

const DamagedBoxCase kDamagedBoxCases[] = {
    {"TextFile", Damage::kText, L"No installed file format can read this file."},
    {"CutShort", Damage::kCutShort, L"End of file", L"it is cut short"},
    {"NewerVersion", Damage::kNewerVersion, L"newer version than this program reads"},
    {"NoProjectRecord", Damage::kNoProjectRecord, L"not a file of the kind expected"},
};

// The project record's chunk id as it lies in the file.
constexpr GUID kDamagedBoxProjectChunk = {0xB28F2D5A, 0x230F, 0x11D2, {0x86, 0xAF, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
// Past the id, the chunk's 64-bit size, then the record: its size, its version.
constexpr size_t kDamagedBoxVersionOffset = sizeof(GUID) + sizeof(uint64_t) + sizeof(uint32_t);

size_t DamagedBoxFind(const std::vector<uint8_t>& bytes, const GUID& id) {
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&id);
  for (size_t at = 0; at + sizeof id <= bytes.size(); ++at) {
    if (std::equal(raw, raw + sizeof id, bytes.begin() + static_cast<ptrdiff_t>(at))) return at;
  }
  return std::string::npos;
}

class DamagedProjectBoxJourney : public ::testing::TestWithParam<DamagedBoxCase> {};

TEST_P(DamagedProjectBoxJourney, TheBoxSaysWhyInWordsAndTheProgramRunsOn) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const DamagedBoxCase& c = GetParam();
  const std::wstring work = WorkFolder(L"damaged project box");
  const std::wstring project = work + L"broken.tav";
  std::vector<uint8_t> bytes;
  if (c.damage == Damage::kText) {
    const char text[] = "These are notes about the edit, not a project.\r\n";
    bytes.assign(text, text + sizeof text - 1);
  } else {
    const std::wstring saved = work + L"saved.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
    bytes = DamagedBoxBytes(saved);
    ASSERT_GT(bytes.size(), 64u);
    const size_t record = DamagedBoxFind(bytes, kDamagedBoxProjectChunk);
    ASSERT_NE(record, std::string::npos) << "no project record in the saved file";
    ASSERT_LT(record + kDamagedBoxVersionOffset + sizeof(uint32_t), bytes.size());
    if (c.damage == Damage::kCutShort) {
      bytes.resize(bytes.size() / 2);
    } else if (c.damage == Damage::kNewerVersion) {
      const uint32_t newer = 0x7FFF0000;
      std::memcpy(bytes.data() + record + kDamagedBoxVersionOffset, &newer, sizeof newer);
    } else {
      bytes[record] ^= 0xFF;
    }
  }
  ASSERT_TRUE(DamagedBoxWrite(project, bytes));

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  HWND box = nullptr;
  std::wstring text;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    text = box ? program.BoxText(box) : L"";
    return !text.empty();
  })) << program.Failure();
  std::printf("DamagedProjectBoxJourney %s: %s\n", c.name, DamagedBoxNarrow(text).c_str());
  EXPECT_NE(text.find(L"broken.tav"), std::wstring::npos) << DamagedBoxNarrow(text);
  EXPECT_TRUE(text.find(c.words) != std::wstring::npos || (c.orWords && text.find(c.orWords) != std::wstring::npos))
      << DamagedBoxNarrow(text);
  EXPECT_EQ(text.find(L"Error 0x"), std::wstring::npos) << "a bare number: " << DamagedBoxNarrow(text);
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  EXPECT_EQ(DamagedBoxBytes(project), bytes) << "the file was changed";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedProjectBoxJourney, ::testing::ValuesIn(kDamagedBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
