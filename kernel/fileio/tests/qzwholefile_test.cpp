// A whole-file write over a file: the file that was there keeps its bytes
// whenever the write fails, the first half written or not, and no side file
// is left behind.
#include "kernel/fileio/qzwholefile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Returns the scratch folder with its trailing backslash, so callers append a bare file name.
// CreateDirectoryW's result is ignored because the folder may be there from an earlier run.
std::wstring Folder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"qzwholefile\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::string ReadAll(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<none>";
  std::string bytes(1 << 16, '\0');
  DWORD got = 0;
  ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
  CloseHandle(f);
  bytes.resize(got);
  return bytes;
}

// Replaces whatever the file held. A failed ASSERT leaves only this helper; the calling test goes
// on.
void WriteAll(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &put, nullptr);
  CloseHandle(f);
}

// Bytes whose first half is readable and whose second half lies on a page
// the process may not read: the system's write of them fails halfway, as a
// disk that fills up does.
class HalfUnreadableBytes {
 public:
  // Takes two adjacent pages and closes the second. The data starts size / 2 bytes before the
  // boundary, so that half must fit in one page: with 28 bytes and 4096-byte pages it starts at
  // offset 4082, and byte 14 is the first unreadable one.
  explicit HalfUnreadableBytes(size_t size) : size_(size) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD was = 0;
    if (base_) VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &was);
    // Only the readable half is filled; touching the second page here would fault in the test
    // itself.
    if (base_) std::memset(base_ + page_ - size_ / 2, 'h', size_ / 2);
  }
  ~HalfUnreadableBytes() {
    // MEM_RELEASE requires a size of 0 and frees both pages together.
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  // Null when the allocation failed, so a test must check it before use.
  const char* data() const { return base_ ? base_ + page_ - size_ / 2 : nullptr; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  size_t page_ = 0;
  char* base_ = nullptr;
};

// Chooses both what is set up on disk before the write and which calls do the writing. Values
// without a case of their own in the switch go through a plain QzFile_WriteWhole, and the disk
// setup alone decides how that ends.
enum class Failure {
  kNone,
  kHalfwayByTheSystem,
  kHalfwayByTheWriter,
  kCancelledHalfway,
  kSideFileBlocked,
  kNameIsAFolder,
  kKeptWithoutReplacing,
  kTargetReadOnly,
};

}  // namespace

TEST(WholeFileWrite, TheFileThatWasThereKeepsItsBytesWheneverTheWriteFails) {
  const std::wstring folder = Folder();
  const std::string fresh = "the new bytes, written whole";
  struct Case {
    const char* name;
    const char* before;  // the file's bytes before, nullptr for none
    Failure failure;
    HRESULT result;  // the write's result; S_OK where it succeeds
  };
  const Case cases[] = {
      {"new file", nullptr, Failure::kNone, S_OK},
      {"over a file", "old bytes", Failure::kNone, S_OK},
      {"over an empty file", "", Failure::kNone, S_OK},
      {"the system's write fails halfway", "old bytes", Failure::kHalfwayByTheSystem, E_FAIL},
      {"the system's write fails halfway on a new file", nullptr, Failure::kHalfwayByTheSystem, E_FAIL},
      {"the writer fails halfway", "old bytes", Failure::kHalfwayByTheWriter, E_OUTOFMEMORY},
      {"cancelled halfway", "old bytes", Failure::kCancelledHalfway, E_ABORT},
      {"side file cannot be made", "old bytes", Failure::kSideFileBlocked, E_FAIL},
      {"name is a folder's", nullptr, Failure::kNameIsAFolder, E_FAIL},
      {"kept without replacing", "old bytes", Failure::kKeptWithoutReplacing, E_FAIL},
      {"over a read-only file", "old bytes", Failure::kTargetReadOnly, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a file named after it. Widening char by char is enough because the names are
    // plain ASCII.
    const std::wstring path = folder + std::wstring(c.name, c.name + std::strlen(c.name)) + L".txt";
    const std::wstring side = path + kQzWholeFileSideSuffix;
    // The name may be held by a file or by a folder from an earlier run, so both removals are
    // tried; the one that doesn't apply just fails.
    DeleteFileW(path.c_str());
    RemoveDirectoryW(path.c_str());
    DeleteFileW(side.c_str());
    RemoveDirectoryW(side.c_str());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (c.before) WriteAll(path, c.before);
    if (c.failure == Failure::kTargetReadOnly) ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // A folder standing at the side file's name keeps a file from being created there.
    if (c.failure == Failure::kSideFileBlocked) ASSERT_TRUE(CreateDirectoryW(side.c_str(), nullptr));
    if (c.failure == Failure::kNameIsAFolder) ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));

    HRESULT hr = S_OK;
    const size_t half = fresh.size() / 2;
    switch (c.failure) {
      case Failure::kHalfwayByTheSystem: {
        // fresh has 28 characters, so half is 14 and the buffer is 28 bytes with the last 14
        // unreadable.
        const HalfUnreadableBytes bytes(2 * half);
        ASSERT_NE(bytes.data(), nullptr);
        hr = QzFile_WriteWhole(path.c_str(), bytes.data(), bytes.size());
        break;
      }
      case Failure::kHalfwayByTheWriter:
      case Failure::kCancelledHalfway: {
        QzWholeFile file;
        ASSERT_EQ(file.Create(path.c_str()), S_OK);
        ASSERT_EQ(file.Write(fresh.data(), half), S_OK);
        if (c.failure == Failure::kCancelledHalfway) {
          file.Discard();
          // The cancelled write has no result to check, so the case's expected value is set by
          // hand; what counts are the checks of the files below.
          hr = E_ABORT;
          break;
        }
        // Once a failure is reported, the next Write and the final Keep both give that same code,
        // so a writer may check only at the end.
        file.Fail(E_OUTOFMEMORY);
        EXPECT_EQ(file.Write(fresh.data() + half, fresh.size() - half), E_OUTOFMEMORY);
        hr = file.Keep();
        break;
      }
      case Failure::kKeptWithoutReplacing: {
        QzWholeFile file;
        ASSERT_EQ(file.Create(path.c_str()), S_OK);
        ASSERT_EQ(file.Write(fresh.data(), fresh.size()), S_OK);
        // With false, Keep must not replace an existing file, so it fails here though every byte
        // was written.
        hr = file.Keep(false);
        break;
      }
      default:
        hr = QzFile_WriteWhole(path.c_str(), fresh.data(), fresh.size());
        break;
    }

    // E_FAIL in the table stands for any failure, as the system picks the code; other values must
    // match exactly.
    if (c.result == E_FAIL) EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    else EXPECT_EQ(hr, c.result) << std::hex << hr;
    if (SUCCEEDED(hr)) EXPECT_EQ(ReadAll(path), fresh);
    else if (c.before) EXPECT_EQ(ReadAll(path), c.before);
    else if (c.failure != Failure::kNameIsAFolder) EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // In the blocked case the side name is held by the folder the test made.
    if (c.failure != Failure::kSideFileBlocked) EXPECT_EQ(GetFileAttributesW(side.c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryW(side.c_str());
    RemoveDirectoryW(path.c_str());
    // DeleteFileW refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  }
}

TEST(WholeFileWrite, BadArgumentsAndMisuseAreRefused) {
  EXPECT_EQ(QzFile_WriteWhole(nullptr, "x", 1), E_INVALIDARG);
  EXPECT_EQ(QzFile_WriteWhole(L"", "x", 1), E_INVALIDARG);
  EXPECT_EQ(QzFile_WriteWhole(L"x", nullptr, 1), E_INVALIDARG);
  QzWholeFile file;
  // The same object is used throughout, so these calls meet a file that was never created.
  EXPECT_EQ(file.Write("x", 1), E_UNEXPECTED);  // before Create
  EXPECT_EQ(file.Keep(), E_UNEXPECTED);
  EXPECT_EQ(file.Create(nullptr), E_INVALIDARG);
}

// A file changed by name through its side file: the side file starts as the
// file's copy (or empty), and takes the file's place only when the change
// succeeds; a change that fails after writing half leaves the file as it was.
TEST(WholeFileWrite, AFileChangedByNameTakesTheChangeOnlyWhenItSucceeds) {
  const std::wstring folder = Folder();
  struct Case {
    const char* name;
    const char* before;  // nullptr for no file
    bool fresh;
    // What the edit callback returns, and what QzFile_EditWhole must hand back unchanged; the
    // read-only case is checked for any failure instead.
    HRESULT editResult;
    const char* after;  // the file's bytes after, nullptr for none
    bool writes = true;  // the edit adds its bytes
    bool readOnly = false;  // the file there is read-only
  };
  const Case cases[] = {
      {"edit of a file", "old;", false, S_OK, "old;added"},
      {"edit of no file", nullptr, false, S_OK, "added"},
      {"fresh edit of a file", "old;", true, S_OK, "added"},
      {"edit failing halfway", "old;", false, E_OUTOFMEMORY, "old;"},
      {"fresh edit failing halfway", "old;", true, E_OUTOFMEMORY, "old;"},
      {"empty edit of no file", nullptr, false, S_OK, nullptr, false},
      {"empty fresh edit of a file", "old;", true, S_OK, "", false},
      {"edit of a read-only file", "old;", false, E_ACCESSDENIED, "old;", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = folder + std::wstring(c.name, c.name + std::strlen(c.name)) + L".ini";
    // A read-only file left by an interrupted run could not be deleted otherwise.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
    if (c.before) WriteAll(path, c.before);
    if (c.readOnly) ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    std::wstring sideSeen;
    const HRESULT hr = QzFile_EditWhole(path.c_str(), c.fresh, [&](const wchar_t* side) {
      sideSeen = side;
      // OPEN_EXISTING requires the side file to exist before the callback runs, even when there is
      // no file to copy. Appending shows what it started with: a copy of "old;" ends as
      // "old;added", a fresh one as "added".
      HANDLE f = CreateFileW(side, FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
      DWORD put = 0;
      // The bytes go in before a failing result is returned, so a failed edit has already changed
      // the side file.
      if (c.writes) WriteFile(f, "added", 5, &put, nullptr);
      CloseHandle(f);
      return c.readOnly ? S_OK : c.editResult;
    });
    // A read-only file refuses the change (where the edit or the move fails).
    if (c.readOnly) EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    else EXPECT_EQ(hr, c.editResult);
    // Also shows that the callback ran, since sideSeen is empty until then.
    EXPECT_EQ(sideSeen, path + kQzWholeFileSideSuffix);
    // An edit that adds nothing creates no file where none was, but a fresh one over "old;" leaves
    // an empty file.
    EXPECT_EQ(ReadAll(path), c.after ? c.after : "<none>");
    EXPECT_EQ(GetFileAttributesW(sideSeen.c_str()), INVALID_FILE_ATTRIBUTES) << "a side file was left behind";
    SetFileAttributesW(sideSeen.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(sideSeen.c_str());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  }
  EXPECT_EQ(QzFile_EditWhole(nullptr, false, [](const wchar_t*) { return S_OK; }), E_INVALIDARG);
}
