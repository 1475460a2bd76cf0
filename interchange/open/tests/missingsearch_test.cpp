// The search for a missing file over drives: the drives a look-in text
// names, the walk's order and matches over a made folder tree, a stop that
// keeps what was found, and a match in a drive's root.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "interchange/open/missingsearch.h"

namespace {

// Checks how a look-in text becomes drive roots and how the walk under given roots reports to its
// sink. Collect is that sink: it keeps each folder read and each match, and can ask the walk to
// stop after a set number of matches. The tree tests build a small folder tree under the temp
// folder, while the last test writes to the root of C: and so needs the right to do that. Narrow
// makes wide text printable in failure messages, with '?' for anything outside ASCII.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

struct Collect final : IMissingSearchSink {
  int stopAfter = -1;  // matches before the walk is told to stop; -1 never
  std::vector<MissingSearchMatch> found;
  std::vector<std::wstring> read;
  // With stopAfter at 1 this turns true once Found has stored the first match; at 0 it would be
  // true from the start.
  bool Stopped() override { return stopAfter >= 0 && static_cast<int>(found.size()) >= stopAfter; }
  void Reading(const std::wstring& folder) override { read.push_back(folder); }
  void Found(const MissingSearchMatch& match) override { found.push_back(match); }
};

void Touch(const std::wstring& path, size_t bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // A failed assert leaves only this helper; a caller goes on unless it wraps the call in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path);
  const std::string data(bytes, 'x');
  DWORD written = 0;
  WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(file);
}

TEST(MissingSearch, TheLookInTextNamesItsDrivesInOrderEachOnce) {
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> roots;
  } kCases[] = {
      {L"Local hard drives (C:,D:)", {L"C:\\", L"D:\\"}},
      {L"Removable Disk (e:)", {L"E:\\"}},
      {L"Z: C: z:", {L"Z:\\", L"C:\\"}},
      {L"::1:  :", {}},
      {L"", {}},
      {L"C", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "\"" << Narrow(c.text) << "\"");
    EXPECT_EQ(MissingSearch_Roots(c.text), c.roots);
  }
  EXPECT_TRUE(MissingSearch_Roots(nullptr).empty());
  // Seeded texts of letters, colons and anything: only drive roots come out, each once.
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    std::wstring text(random() % 40, L' ');
    // About a third are colons, so letter and colon pairs come up often. The rest are mostly from
    // 'A' to 'z' (65 + 57 = 122), otherwise any value from 1 to 0xFFFF; zero is left out because
    // it would end the text early in c_str().
    for (wchar_t& ch : text) ch = random() % 3 == 0 ? L':' : static_cast<wchar_t>(random() % 3 ? L'A' + random() % 58 : random() % 0xFFFF + 1);
    const std::vector<std::wstring> roots = MissingSearch_Roots(text.c_str());
    for (size_t i = 0; i < roots.size(); ++i) {
      ASSERT_EQ(roots[i].size(), 3u) << "seed " << seed;
      EXPECT_TRUE(roots[i][0] >= L'A' && roots[i][0] <= L'Z' && roots[i].substr(1) == L":\\") << "seed " << seed;
      for (size_t j = 0; j < i; ++j) EXPECT_NE(roots[i], roots[j]) << "seed " << seed;
    }
  }
}

class MissingSearchTree : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root = std::wstring(temp) + L"missingsearch" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    // Parents come before children, since CreateDirectoryW makes one level at a time; the empty
    // name is the root itself.
    for (const wchar_t* folder : {L"", L"a", L"a\\b", L"a\\b\\c", L"x"}) CreateDirectoryW((root + folder).c_str(), nullptr);
    Touch(root + L"a\\b\\c\\CAMERA.DV", 7);
    Touch(root + L"camera.dv", 3);
    // Two near misses: a name that only begins with the wanted one, and a different name.
    Touch(root + L"x\\camera.dv.bak", 1);
    Touch(root + L"x\\other.dv", 1);
  }
  void TearDown() override {
    for (const wchar_t* file : {L"a\\b\\c\\CAMERA.DV", L"camera.dv", L"x\\camera.dv.bak", L"x\\other.dv"})
      DeleteFileW((root + file).c_str());
    // Deepest first and after the files, because RemoveDirectoryW takes only empty folders.
    for (const wchar_t* folder : {L"a\\b\\c", L"a\\b", L"a", L"x", L""}) RemoveDirectoryW((root + folder).c_str());
  }
  std::wstring root;
};

TEST_F(MissingSearchTree, EveryFileOfTheNameIsFoundBreadthFirstAndAStopKeepsWhatWasFound) {
  Collect all;
  int matches = -1;
  ASSERT_EQ(MissingSearch_Walk({root}, L"Camera.dv", &all, &matches), S_OK);
  EXPECT_EQ(matches, 2);
  ASSERT_EQ(all.found.size(), 2u);
  // A match's folder comes without the closing backslash, while the folders passed to Reading keep
  // it.
  EXPECT_EQ(all.found[0].folder, root.substr(0, root.size() - 1));
  EXPECT_EQ(all.found[0].name, L"camera.dv");
  EXPECT_EQ(all.found[0].size, 3);
  EXPECT_EQ(all.found[1].folder, root + L"a\\b\\c");
  EXPECT_EQ(all.found[1].name, L"CAMERA.DV");
  EXPECT_EQ(all.found[1].size, 7);
  // Breadth first: the root, its folders, then theirs.
  ASSERT_GE(all.read.size(), 5u);
  EXPECT_EQ(all.read[0], root);
  EXPECT_EQ(all.read.back(), root + L"a\\b\\c\\");

  Collect stopped;
  stopped.stopAfter = 1;
  // The root is given twice, so a full walk would find four matches; the stop ends the whole walk,
  // not just the current root.
  EXPECT_EQ(MissingSearch_Walk({root, root}, L"camera.dv", &stopped, &matches), S_FALSE);
  EXPECT_EQ(matches, 1);
  EXPECT_EQ(stopped.found.size(), 1u);

  Collect none;
  EXPECT_EQ(MissingSearch_Walk({root}, L"", &none, nullptr), E_INVALIDARG);
  EXPECT_EQ(MissingSearch_Walk({root}, L"camera.dv", nullptr, nullptr), E_INVALIDARG);
  // A root that cannot be read is no error. matches still holds 1 from the stopped walk, so the 0
  // below shows that the walk sets it.
  EXPECT_EQ(MissingSearch_Walk({L"Q:\\no such drive\\"}, L"camera.dv", &none, &matches), S_OK);
  EXPECT_EQ(matches, 0);
}

// A match in a drive's root names the root with its backslash as its folder.
TEST(MissingSearch, AMatchInADrivesRootShowsTheRootAsItsFolder) {
  const std::wstring name = L"missingsearch root " + std::to_wstring(GetCurrentProcessId()) + L".dv";
  const std::wstring path = L"C:\\" + name;
  ASSERT_NO_FATAL_FAILURE(Touch(path, 2));
  Collect first;
  first.stopAfter = 1;  // the root is read before any of its folders
  int matches = 0;
  EXPECT_EQ(MissingSearch_Walk(MissingSearch_Roots(L"(C:)"), name.c_str(), &first, &matches), S_FALSE);
  // Deleted before the asserts, so a failed check does not leave the file in the drive's root.
  DeleteFileW(path.c_str());
  ASSERT_EQ(first.found.size(), 1u);
  EXPECT_EQ(first.found[0].folder, L"C:\\");
  EXPECT_EQ(first.read.size(), 1u);
}

}  // namespace
