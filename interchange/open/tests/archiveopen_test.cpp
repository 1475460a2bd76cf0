// ZIP archives opened through the open list: where each name goes (names
// that would leave the chosen folder go nowhere), the files of an archive
// Python's zipfile packed extracted byte for byte with their projects
// listed, the user's answer about a file already there, a damaged archive
// named in the error box, and seeded damage that never writes outside the
// folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "interchange/open/archiveopen.h"
#include "interchange/open/openlist.h"
#include "interchange/open/openlisthost.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "ui/images/ziparchive.h"

namespace {

// Widens char by char without a code page, which suits the ASCII text used here.
std::wstring ArchiveWiden(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Empty when the variable is not set; the tests that need the fixtures skip themselves on that.
std::wstring ArchiveFixtures() {
  const char* folder = std::getenv("TAVRO_OPEN_FIXTURES");
  return folder ? ArchiveWiden(folder) + L"\\" : std::wstring();
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ArchiveReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void ArchiveWriteAll(const std::wstring& path, const std::string& text) {
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << text;
}
bool ArchiveExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A plain writer of stored (uncompressed) entries, for names no packer writes.
uint32_t ArchiveCrc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // One bit of the reflected CRC-32 that ZIP uses: 0 - (crc & 1) is all ones when the low bit is
    // set and zero otherwise, so the polynomial is mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}
// Builds the archive in two buffers: each file's local header, name and data go to out, its
// central record to directory. The directory is appended once all files are in, followed by the
// end record that tells where it starts. Names are taken as given, without a check, so a test can
// put in paths such as ../escaped.txt.
std::vector<uint8_t> ArchiveStoredZip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<uint8_t> out, directory;
  // Writes the low n bytes of v, lowest first, as ZIP wants them: 0x04034B50 in 4 bytes becomes 50
  // 4B 03 04.
  auto put = [](std::vector<uint8_t>& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  for (const auto& [name, data] : files) {
    // The offset must be taken before the local header is written, since the central record points
    // to the header's first byte.
    const uint32_t offset = static_cast<uint32_t>(out.size()), crc = ArchiveCrc32(data), size = static_cast<uint32_t>(data.size());
    // Signature, version needed, flags, method 0 (stored), then time and date. As nothing is
    // compressed, the size is written twice below, as compressed and as uncompressed size.
    put(out, 0x04034B50, 4), put(out, 20, 2), put(out, 0, 2), put(out, 0, 2), put(out, 0, 4);
    put(out, crc, 4), put(out, size, 4), put(out, size, 4), put(out, static_cast<uint32_t>(name.size()), 2), put(out, 0, 2);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
    put(directory, 0x02014B50, 4), put(directory, 20, 2), put(directory, 20, 2), put(directory, 0, 2);
    put(directory, 0, 2), put(directory, 0, 4), put(directory, crc, 4), put(directory, size, 4), put(directory, size, 4);
    put(directory, static_cast<uint32_t>(name.size()), 2), put(directory, 0, 2), put(directory, 0, 2);
    put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 4), put(directory, offset, 4);
    directory.insert(directory.end(), name.begin(), name.end());
  }
  const uint32_t at = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  // The end record has 22 bytes: signature, two disk numbers, the entry count twice, the
  // directory's size and offset, and a comment length of 0.
  put(out, 0x06054B50, 4), put(out, 0, 2), put(out, 0, 2), put(out, static_cast<uint32_t>(files.size()), 2);
  put(out, static_cast<uint32_t>(files.size()), 2), put(out, static_cast<uint32_t>(directory.size()), 4), put(out, at, 4);
  put(out, 0, 2);
  return out;
}

// The program's side as the user answers: the folder, the overwrite answer,
// the failures shown.
class AnsweringHost final : public IOpenListHost {
 public:
  HWND Frame() override { return nullptr; }
  // The path is recorded before the result is given, so a refused open still shows up in opened.
  HRESULT OpenProject(const wchar_t* path) override {
    opened.push_back(path);
    return openResult;
  }
  HRESULT AddMediaToProject(const wchar_t*) override { return S_OK; }
  HQZMETRIC SettingsKey() override { return nullptr; }
  HRESULT ChooseArchiveFolder(wchar_t* chosen, int size) override {
    // An empty folder plays the user cancelling the choice.
    if (folder.empty()) return QZ_E_CANCELLED;
    lstrcpynW(chosen, folder.c_str(), size);
    return S_OK;
  }
  int AskOverwrite(const wchar_t* name, const wchar_t*) override {
    asked.push_back(name);
    return overwrite;
  }
  void ReportArchiveFailure(const wchar_t* path, HRESULT why) override {
    reported.push_back(path);
    failure = why;
  }

  std::wstring folder;
  int overwrite = IDNO;
  HRESULT openResult = S_OK;  // what opening an extracted project gives
  std::vector<std::wstring> asked, reported, opened;
  HRESULT failure = S_OK;
};

class ArchiveOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps parallel runs apart. Tests within one process share the name, so
    // TearDown has to leave nothing behind.
    root_ = std::wstring(temp) + L"tavro_archive_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(root_.c_str(), nullptr);
    folder_ = root_ + L"into\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    host_.folder = folder_;
    previous_ = OpenList_InstallHost(&host_);
  }
  void TearDown() override {
    // The host is a member of the fixture and must be uninstalled before it is destroyed.
    OpenList_InstallHost(previous_);
    RemoveAll(root_);
  }
  // Deletes depth first, because RemoveDirectoryW takes only an empty folder. The path must end in
  // a backslash, as names are appended to it directly.
  static void RemoveAll(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((folder + L"*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // Following these two entries would recurse without end or climb into the parent folder.
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveAll(folder + name + L"\\");
        else DeleteFileW((folder + name).c_str());
      } while (FindNextFileW(walk, &found));
      FindClose(walk);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring root_, folder_;
  AnsweringHost host_;
  IOpenListHost* previous_ = nullptr;
};

// Besides paths that climb or start at a root, the table covers names Windows reads differently: a
// colon means a drive or a stream, CON and aux are devices even with an extension, and a trailing
// dot is dropped. A name ending in a slash is a folder, with no file to write.
TEST(ArchiveTarget, NamesStayInsideTheChosenFolder) {
  const std::wstring in = L"D:\\into\\";
  const struct {
    const wchar_t* name;
    const wchar_t* target;  // empty: not extracted
  } cases[] = {
      {L"project.tav", L"D:\\into\\project.tav"},
      {L"show/media/a.wav", L"D:\\into\\show\\media\\a.wav"},
      {L"show\\b.wav", L"D:\\into\\show\\b.wav"},
      {L"show/", L""},
      {L"../up.tav", L""},
      {L"show/../../up.tav", L""},
      {L"/rooted.tav", L""},
      {L"C:/drive.tav", L""},
      {L"C:drive.tav", L""},
      {L"name.wav:stream", L""},
      {L"CON.txt", L""},
      {L"media/aux", L""},
      {L"trailing./a.wav", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(Archive_TargetOf(in, c.name), c.target) << c.name;
  // 300 characters exceed MAX_PATH (260) even before the folder is added.
  EXPECT_EQ(Archive_TargetOf(in, std::wstring(300, L'n')), L"") << "too long for a path";
}

TEST_F(ArchiveOpenTest, AnArchivePythonPackedExtractsWholeAndListsItsProject) {
  if (ArchiveFixtures().empty()) GTEST_SKIP() << "TAVRO_OPEN_FIXTURES is not set (run through ctest)";
  CQzZipArchive archive;
  ASSERT_EQ(archive.OpenFile((ArchiveFixtures() + L"archive.zip").c_str()), S_OK);
  std::vector<std::wstring> projects;
  ASSERT_EQ(Archive_ExtractProjects(archive, folder_, &projects), S_OK);
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0], folder_ + L"inner\\project.tav");
  EXPECT_EQ(ArchiveReadAll(projects[0]), ArchiveReadAll(ArchiveFixtures() + L"project.tav")) << "byte for byte";
  const std::vector<uint8_t> readme = ArchiveReadAll(folder_ + L"inner\\readme.txt");
  EXPECT_EQ(std::string(readme.begin(), readme.end()), "the project of the archive\n");
  EXPECT_TRUE(host_.asked.empty());

  // Again: both files are there; the user keeps the readme and replaces the project.
  ArchiveWriteAll(folder_ + L"inner\\readme.txt", "mine");
  ArchiveWriteAll(projects[0], "mine too");
  // IDNO has to come first: its check needs the "mine" text still in place, which the IDYES round
  // then overwrites.
  for (const int answer : {IDNO, IDYES}) {
    host_.asked.clear();
    host_.overwrite = answer;
    projects.clear();
    ASSERT_EQ(Archive_ExtractProjects(archive, folder_, &projects), S_OK);
    EXPECT_EQ(host_.asked.size(), 2u) << "asked about each file there";
    const std::vector<uint8_t> kept = ArchiveReadAll(folder_ + L"inner\\readme.txt");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), answer == IDNO ? "mine" : "the project of the archive\n");
    EXPECT_EQ(projects.size(), answer == IDNO ? 0u : 1u) << "a kept file that is no project is no project";
  }
}

// The archive's project extracted but refused by the open: no box of the
// extraction, and the open of the list gives the open's failure (with the
// project's detail line) for its caller's box, not a cancel that shows none.
TEST_F(ArchiveOpenTest, AProjectThatDoesNotOpenIsNamedByTheCallersBox) {
  if (ArchiveFixtures().empty()) GTEST_SKIP() << "TAVRO_OPEN_FIXTURES is not set (run through ctest)";
  const std::wstring zip = ArchiveFixtures() + L"archive.zip";
  host_.openResult = QZ_E_NOTPROJECTFILE;
  // The second open below meets the files the first one extracted, so the overwrite question has
  // to be answered with yes.
  host_.overwrite = IDYES;
  QzErrorHandler_DetailsTake();  // the lines another test left are not this open's
  BOOL openFailed = FALSE;
  EXPECT_EQ(Archive_Open(zip.c_str(), &openFailed), QZ_E_NOTPROJECTFILE);
  // The flag tells a project that failed to open from an extraction that failed, which would have
  // been reported through the host.
  EXPECT_TRUE(openFailed);
  EXPECT_TRUE(host_.reported.empty()) << "the extraction went well";
  ASSERT_EQ(host_.opened.size(), 1u);
  EXPECT_EQ(host_.opened[0], folder_ + L"inner\\project.tav");
  std::vector<std::wstring> lines = QzErrorHandler_DetailsTake();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(L"project.tav"), std::wstring::npos) << "the detail names the project";

  // The same archive through the open list: the failure must come back unchanged and without a
  // second detail line.
  EXPECT_EQ(OpenList_OpenPath(zip.c_str()), QZ_E_NOTPROJECTFILE);
  lines = QzErrorHandler_DetailsTake();
  EXPECT_EQ(lines.size(), 1u) << "one line, the project's";
}

TEST_F(ArchiveOpenTest, NamesThatWouldLeaveTheFolderAreNotWritten) {
  // Resolved naively, both escaping names would land in root_, one level above the chosen folder.
  // The third entry shows that refusing them neither fails the extraction nor stops it.
  const std::vector<uint8_t> zip =
      ArchiveStoredZip({{"../escaped.txt", "out"}, {"inside/../../escaped2.txt", "out"}, {"fine/kept.txt", "in"}});
  CQzZipArchive archive;
  ASSERT_EQ(archive.OpenMemory(zip.data(), zip.size()), S_OK);
  std::vector<std::wstring> projects;
  ASSERT_EQ(Archive_ExtractProjects(archive, folder_, &projects), S_OK);
  EXPECT_TRUE(ArchiveExists(folder_ + L"fine\\kept.txt"));
  EXPECT_FALSE(ArchiveExists(root_ + L"escaped.txt"));
  EXPECT_FALSE(ArchiveExists(root_ + L"escaped2.txt"));
}

TEST_F(ArchiveOpenTest, ADamagedArchiveIsNamedWithWhyAndACancelledFolderOpensNothing) {
  const std::wstring damaged = root_ + L"damaged.zip";
  std::vector<uint8_t> zip = ArchiveStoredZip({{"a.txt", "some text"}});
  // Of the end record's 22 bytes 12 remain: the signature and the counts, but not the directory's
  // size and offset.
  zip.resize(zip.size() - 10);  // the end record cut
  {
    std::ofstream(damaged.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(zip.data()), zip.size());
  }
  EXPECT_TRUE(FAILED(Archive_Open(damaged.c_str())));
  ASSERT_EQ(host_.reported.size(), 1u);
  EXPECT_EQ(host_.reported[0], damaged);
  EXPECT_TRUE(FAILED(host_.failure));
  EXPECT_TRUE(host_.opened.empty());

  host_.folder.clear();  // the user cancels the folder choice
  host_.reported.clear();
  // A cancelled folder choice gives 1, which is a success code, so FAILED() does not catch it. The
  // archive is still the damaged one, yet no failure is reported.
  EXPECT_EQ(Archive_Open(damaged.c_str()), 1);
  EXPECT_TRUE(host_.reported.empty()) << "nothing read, nothing said";
}

// Flipped and cut bytes of an archive: each open either fails (named) or
// extracts inside the folder; nothing lands beside it.
TEST_F(ArchiveOpenTest, SeededDamageNeverWritesOutsideTheFolder) {
  const std::vector<uint8_t> clean =
      ArchiveStoredZip({{"show/project.tav", std::string(300, 'p')}, {"show/media/a.wav", std::string(500, 'w')}, {"x/../y", "z"}});
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // The seed alone fixes the damage, so the seed number in a failure message is enough to replay
    // it.
    std::mt19937 random(seed);
    std::vector<uint8_t> zip = clean;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      const size_t at = random() % zip.size();
      // Cutting to at + 1 keeps at least one byte, so the modulo above never divides by zero.
      if (random() % 5 == 0) zip.resize(at + 1);
      else zip[at] ^= static_cast<uint8_t>(1 + random() % 255);
    }
    CQzZipArchive archive;
    if (FAILED(archive.OpenMemory(zip.data(), zip.size()))) continue;
    std::vector<std::wstring> projects;
    // The result is ignored on purpose: a damaged entry may fail or not, and only where files land
    // is checked.
    Archive_ExtractProjects(archive, folder_, &projects);
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((root_ + L"*").c_str(), &found);
    ASSERT_NE(walk, INVALID_HANDLE_VALUE);
    do {
      const std::wstring name = found.cFileName;
      EXPECT_TRUE(name == L"." || name == L".." || name == L"into") << "seed " << seed << ": " << std::string(name.begin(), name.end());
    } while (FindNextFileW(walk, &found));
    FindClose(walk);
  }
}

}  // namespace
