// Where the disc-at-once burn keeps its image: in the temporary files folder
// when it exists, else beside the program; and its deletion.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "disc/daoimagecache.h"

namespace {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring TempFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return folder;  // ends in a separator
}

TEST(DaoImageCache, ThePathIsInTheTemporaryFolderWhenItExistsElseBesideTheProgram) {
  const std::wstring temp = TempFolder();
  // The same folder without its final separator. The two forms must lead to the same path, with
  // the separator added in one case and not doubled in the other.
  const std::wstring plain = temp.substr(0, temp.size() - 1);
  const std::wstring missing = temp + L"no such folder here";
  const std::wstring file = temp + L"daoimagecache-a-file.txt";
  // Makes an empty file and closes it at once. Its path exists but is no folder, so a check for
  // mere existence would wrongly accept it.
  CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const struct {
    const char* name;
    const wchar_t* folder;
    std::wstring path;
  } kCases[] = {
      {"a folder", plain.c_str(), plain + L"\\daotemp.dat"},
      {"a folder ending in its separator", temp.c_str(), temp + L"daotemp.dat"},
      {"a missing folder", missing.c_str(), ProgramFolder() + L"\\daotemp.dat"},
      {"a file, not a folder", file.c_str(), ProgramFolder() + L"\\daotemp.dat"},
      {"none", L"", ProgramFolder() + L"\\daotemp.dat"},
      {"null", nullptr, ProgramFolder() + L"\\daotemp.dat"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Left unset on purpose of the check: BuildPath has to fill in a terminated path in each case,
    // the null folder included.
    wchar_t path[MAX_PATH];
    DaoImageCache_BuildPath(c.folder, path);
    EXPECT_EQ(std::wstring(path), c.path);
  }
  DeleteFileW(file.c_str());
}

TEST(DaoImageCache, DeletingSaysWhetherThereWasAnImage) {
  wchar_t path[MAX_PATH];
  DaoImageCache_BuildPath(TempFolder().c_str(), path);
  // CREATE_ALWAYS empties an image already there or makes a new one, so the first deletion has a
  // file to find whatever was there before.
  CloseHandle(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_TRUE(DaoImageCache_Delete(path));
  // Asks the file system as well, so the TRUE answer is not taken on its word. The same path then
  // answers FALSE, as do an empty and a null one.
  EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(DaoImageCache_Delete(path)) << "nothing left to delete";
  EXPECT_FALSE(DaoImageCache_Delete(L""));
  EXPECT_FALSE(DaoImageCache_Delete(nullptr));
}

}  // namespace
