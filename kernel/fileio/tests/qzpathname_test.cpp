#include <gtest/gtest.h>

#include "kernel/fileio/qzpathname.h"

TEST(QzPathName, FileNameAndExtension) {
  struct Case {
    const wchar_t* path;
    const wchar_t* name;
    const wchar_t* extension;
  } const cases[] = {
      {L"C:\\Work\\Show.v2.tav", L"Show.v2.tav", L".tav"},
      {L"C:\\Work\\Show", L"Show", L""},
      {L"C:/Work/a.b/Show", L"Show", L""},  // a dot in a folder is no extension
      {L"C:Show.img", L"Show.img", L".img"},
      {L"C:\\Discs\\", L"", L""},
      {L"plain", L"plain", L""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(QzGetFileNamePtrW(c.path), c.name) << c.path;
    EXPECT_STREQ(QzGetFileNameExtensionPtrW(c.path), c.extension) << c.path;
  }
  EXPECT_EQ(QzGetFileNamePtrW(nullptr), nullptr);
}

TEST(QzPathName, ClosingBackslash) {
  wchar_t path[8] = L"C:\\a";
  EXPECT_TRUE(QzAddSlashToPathName(path, 8));
  EXPECT_STREQ(path, L"C:\\a\\");
  EXPECT_TRUE(QzAddSlashToPathName(path, 8));  // already there
  EXPECT_STREQ(path, L"C:\\a\\");
  wchar_t full[6] = L"C:\\ab";
  EXPECT_FALSE(QzAddSlashToPathName(full, 6));  // no room: unchanged
  EXPECT_STREQ(full, L"C:\\ab");
  wchar_t empty[4] = L"";
  EXPECT_TRUE(QzAddSlashToPathName(empty, 4));
  EXPECT_STREQ(empty, L"");
}

TEST(QzPathName, ExistenceAndWriteAccess) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  EXPECT_TRUE(QzDoesFileExist(folder));
  EXPECT_TRUE(QzIsDirectoryWritable(folder));
  lstrcatW(folder, L"tavro_no_such_folder_42");
  EXPECT_FALSE(QzDoesFileExist(folder));
  EXPECT_FALSE(QzIsDirectoryWritable(folder));
  EXPECT_FALSE(QzDoesFileExist(L""));
  EXPECT_FALSE(QzDoesFileExist(nullptr));
  // A folder that is there but takes no new file (the host's /proc, which not
  // even its owner can write in): the system still answers a name for it.
  EXPECT_TRUE(QzDoesFileExist(L"Z:\\proc"));
  EXPECT_FALSE(QzIsDirectoryWritable(L"Z:\\proc"));
}
