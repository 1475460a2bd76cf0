// The start-up rows that are built: the file-I/O manager row makes the
// program-wide manager with every built-in plug-in and takes it back.
#include <gtest/gtest.h>

#include <cwchar>

#include "kernel/fileio/qzfileiomgr.h"
#include "shell/startup/startupsequence.h"

namespace {

const StartupStep* FindStep(const wchar_t* name) {
  int count = 0;
  const StartupStep* steps = StartupSequence_BeforeFrame(&count);
  for (int i = 0; i < count; ++i)
    if (std::wcscmp(steps[i].name, name) == 0) return &steps[i];
  return nullptr;
}

TEST(StartupSequence, TheFileIOManagerStartsWithItsPluginsAndGoesAtShutdown) {
  const StartupStep* step = FindStep(L"file-I/O manager");
  ASSERT_NE(step, nullptr);
  ASSERT_NE(step->start, nullptr);
  ASSERT_NE(step->stop, nullptr);
  IQzFileIOMgrForApp* before = nullptr;
  ASSERT_EQ(QzFileIOMgr_GetInstance(&before), E_UNEXPECTED);  // nothing else set one

  for (int round = 0; round < 2; ++round) {  // a second start behaves like the first
    ASSERT_EQ(step->start(), S_OK) << round;
    IQzFileIOMgrForApp* manager = nullptr;
    ASSERT_EQ(QzFileIOMgr_GetInstance(&manager), S_OK) << round;
    for (const GUID* id : {&CLSID_QzWaveFileClass, &CLSID_QzAiffFileClass, &CLSID_QzAviFileClass,
                           &CLSID_QzDVFileClass, &CLSID_QzMfFileClass, &CLSID_QzWicFileClass}) {
      IQzReadFileClass* fileClass = nullptr;
      EXPECT_EQ(manager->GetFileClass(&fileClass, *id), S_OK) << round;
      if (fileClass) fileClass->Release();
    }
    step->stop();
    // The manager the program held is shut down, and no instance is left.
    IQzReadFileClass* gone = nullptr;
    EXPECT_EQ(manager->GetFileClass(&gone, CLSID_QzWaveFileClass), E_UNEXPECTED) << round;
    manager->Release();
    IQzFileIOMgrForApp* after = nullptr;
    EXPECT_EQ(QzFileIOMgr_GetInstance(&after), E_UNEXPECTED) << round;
  }
}

}  // namespace
