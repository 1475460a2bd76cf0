// The start-up rows that are built: the file-I/O manager row makes the
// program-wide manager with every built-in plug-in and takes it back; the
// video plug-in row scans the OpenFX modules, lists their plug-ins and, when
// it stops, keeps nothing behind; the first project is taken by the host
// mixer as any project that becomes the current one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "audio/hostmixermodelservice.h"
#include "framework/appprefs.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "model/mixer/audioproperties.h"
#include "model/services/hostmixer.h"
#include "model/tests/committedmemory.h"
#include "plumeengine/videopluginlist.h"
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

// The test plug-ins' folder of the build, from this program's folder (the
// test programs' or the long programs' one); empty when neither has it.
std::wstring TestPlugInsFolder() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  folder = folder.substr(0, folder.find_last_of(L'\\'));
  for (const wchar_t* up : {L"\\..\\..\\plumeengine\\OFX Video Plug-Ins", L"\\..\\plumeengine\\OFX Video Plug-Ins"}) {
    const std::wstring candidate = folder + up;
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
  }
  return L"";
}

// The program's start-up row of the video plug-ins, started and stopped over
// the test plug-ins' folder as each run of the program does (the scan, the
// cache file, the plug-in list, the render log): 1,000 starts and stops (the
// long form, bench program startup_long) stay within 1 MB of where they
// began, a test run's 100 within a tenth of that. Each start lists the
// plug-ins.
TEST(StartupSequence, TheVideoPlugInScanStartsAndStopsKeepingNothingBehind) {
  const int starts = kRepeatedStarts;
  const SIZE_T limit = kRepeatedStartsLimit;
  const StartupStep* step = FindStep(L"video plug-in factory and scan");
  ASSERT_NE(step, nullptr);
  ASSERT_NE(step->start, nullptr);
  ASSERT_NE(step->stop, nullptr);
  const std::wstring folder = TestPlugInsFolder();
  ASSERT_FALSE(folder.empty()) << "no test plug-ins beside the build";
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  struct PathBack {
    ~PathBack() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  } pathBack;
  auto startAndStop = [&](int round) {
    ASSERT_EQ(step->start(), S_OK) << "start " << round;
    const VideoPlugInList* list = VideoPlugInList_Get();
    const bool listed = list && list->FindById(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
    step->stop();
    ASSERT_TRUE(listed) << "start " << round << " did not list the test invert";
  };
  // The first starts make what lives for the process (the loader's own records).
  for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(startAndStop(i));
  const SIZE_T before = CommittedPrivateBytes();
  for (int i = 0; i < starts; ++i) ASSERT_NO_FATAL_FAILURE(startAndStop(i));
  const SIZE_T after = CommittedPrivateBytes();
  std::printf("video plug-in row: %lld bytes of committed memory over %d starts and stops\n",
              static_cast<long long>(after) - static_cast<long long>(before), starts);
  EXPECT_LT(after > before ? after - before : 0, limit)
      << "from " << before << " to " << after << " bytes over " << starts << " starts";
}

// Before the fix the first project's channel lists waited for the mixer
// window's refresh: playback and the panner had no master or buses of it.
TEST(StartupSequence, TheFirstProjectIsTakenByTheHostMixer) {
  const StartupStep* mixer = FindStep(L"transport client and host mixer");
  const StartupStep* first = FindStep(L"first project");
  ASSERT_NE(mixer, nullptr);
  ASSERT_NE(first, nullptr);
  // The project model reaches the host mixer as the program installs it.
  ModelServices_SetHostMixer(HostMixer_ModelService());
  ASSERT_EQ(mixer->start(), S_OK);
  ASSERT_EQ(first->start(), S_OK);
  QZPROJECT* project = App_CurrentProject;
  ASSERT_NE(project, nullptr);
  EXPECT_NE(Project_GetBusList(project), nullptr) << "its channel lists are the host mixer's";
  EXPECT_NE(Project_GetMasterBus(project), nullptr) << "the master is there";
  first->stop();
  mixer->stop();
  ModelServices_SetHostMixer(nullptr);
}

}  // namespace
