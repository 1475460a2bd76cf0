// The plug-in host's log of each OpenFX plug-in and context, as a developer
// of a plug-in meets it: tavro.exe finds the tests' probe through
// OFX_PLUGIN_PATH, describes it from its module and leaves, beside its scan
// log, the probe's own log with what the probe declared (its identifier,
// label, description, file, render thread safety, clips and each parameter
// with the values its kind keeps: type, default and limits). A start that
// lists the probe from the plug-in cache does not describe it and leaves
// that log as it was; named in the developer setting TAVRO_OFX_LOG_PLUGINS,
// its log holds the property calls it makes too, and its clips as it
// defines them and looks them up.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kPlugInLogCacheName[] = L"plume_plugin_cache.bin";
constexpr wchar_t kProbeLogName[] = L"plume_Ofx1_1_plugin_x86-'net.tavro.test.probe' (0, Filter).log";
constexpr wchar_t kPlugInLogSafety[] = L"TAVRO_TEST_OFX_PROBE_SAFETY";
constexpr wchar_t kPlugInLogParams[] = L"TAVRO_TEST_OFX_PROBE_PARAMS";

std::wstring PlugInLogHostData() {
  wchar_t local[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
  return std::wstring(local) + L"\\Tavro\\10.0\\";
}

std::string PlugInLogFileText(const std::wstring& path) {
  std::string text;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return text;
  text.resize(GetFileSize(h, nullptr));
  DWORD got = 0;
  if (!text.empty()) ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
  text.resize(got);
  CloseHandle(h);
  return text;
}

void PlugInLogStartAndClose() {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(PlugInLogJourney, EachPlugInDescribedFromItsModuleLeavesItsOwnLog) {
  const std::wstring work = WorkFolder(L"PlugInLogJourney");
  const std::wstring program_folder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring folder = work + L"ofx";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring probe = folder + L"\\probe.ofx";
  ASSERT_TRUE(CopyFileW((program_folder + L"..\\plumeengine\\OFX Probe\\probe.ofx").c_str(), probe.c_str(), FALSE));
  const std::wstring log = PlugInLogHostData() + kProbeLogName;
  DeleteFileW((PlugInLogHostData() + kPlugInLogCacheName).c_str());  // the probe is described from its module
  DeleteFileW(log.c_str());
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  SetEnvironmentVariableW(kPlugInLogSafety, L"OfxImageEffectRenderInstanceSafe");
  SetEnvironmentVariableW(kPlugInLogParams, L"1");
  PlugInLogStartAndClose();
  const std::string first = PlugInLogFileText(log);
  for (const std::string& line :
       {std::string("**** Dumping video plug-in Information ****\r\n"),
        std::string("    EffectType                    = Filter     \r\n"),
        std::string("    UniqueID                      = 'net.tavro.test.probe'\r\n"),
        std::string("    Label                         = 'Probe'\r\n"),
        std::string("    Description                   = 'Reports what its host hands it'\r\n"),
        std::string("    Plugin Path                   = '") + Narrow(probe) + "'\r\n",
        std::string("    Thread Safety                 = Instance Safe\r\n"),
        std::string("**** 2 Clips defined ****\r\n"), std::string("        Name             = 'Source'\r\n"),
        std::string("        Name             = 'Output'\r\n")}) {
    EXPECT_NE(first.find(line), std::string::npos) << line << "in " << Narrow(log) << ":\n" << first;
  }
  // Each parameter the probe defined, with what its kind keeps after its kind line.
  for (const std::string& block :
       {std::string("    Name               = 'angle'\r\n"),
        std::string("    --PLUMEPLUGIN_PARAMTYPE_DOUBLE\r\n"
                    "         fPlain             = NO\r\n"
                    "         fAngle             = YES\r\n"),
        std::string("         Default            = (45)\r\n"),
        std::string("         Minimum            = (-360)\r\n"
                    "         Maximum            = (360)\r\n"),
        std::string("    Name               = 'mode'\r\n"),
        std::string("    --PLUMEPLUGIN_PARAMTYPE_CHOICE\r\n"
                    "         Default            = 1\r\n"),
        std::string("         Choice 0           = 'Soft'\r\n"
                    "         Choice 1           = 'Hard'\r\n"),
        std::string("    --PLUMEPLUGIN_PARAMTYPE_STRING\r\n"),
        std::string("         Default            = 'C:\\probe.png'\r\n"
                    "         String Mode        = File Path\r\n")}) {
    EXPECT_NE(first.find(block), std::string::npos) << block << "in " << Narrow(log) << ":\n" << first;
  }

  // Listed from the cache the second time: no log of its own, the first kept.
  SetEnvironmentVariableW(kPlugInLogSafety, nullptr);
  PlugInLogStartAndClose();
  EXPECT_EQ(PlugInLogFileText(log), first);
  EXPECT_EQ(first.find("PropGetString"), std::string::npos) << "no property calls unless asked for";

  // Named in the developer setting, described again: its property calls too.
  DeleteFileW((PlugInLogHostData() + kPlugInLogCacheName).c_str());
  SetEnvironmentVariableW(L"TAVRO_OFX_LOG_PLUGINS", L"net.tavro.other;net.tavro.test.probe");
  PlugInLogStartAndClose();
  SetEnvironmentVariableW(L"TAVRO_OFX_LOG_PLUGINS", nullptr);
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  SetEnvironmentVariableW(kPlugInLogParams, nullptr);
  const std::string logged = PlugInLogFileText(log);
  // The probe's instance reads the project's size: the default project's 720 x 480.
  EXPECT_NE(logged.find("    EffectInstance              PropGetDouble  OfxImageEffectPropProjectSize[0] -> 720.000000 "
                        "kOfxStatOK\r\n"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("    Thread Safety                 = Fully Safe\r\n"), std::string::npos) << logged;
  // Its clips as it defines them and looks them up (the instance asks for
  // "source", a name of another case, and finds no clip).
  for (const char* clip_line : {"    ClipDefine Source clip: 0x", "    ClipDefine Output clip: 0x"}) {
    EXPECT_NE(logged.find(clip_line), std::string::npos) << clip_line << " in " << logged;
  }
  const size_t lookup = logged.find(" ClipGetHandle  source ");
  ASSERT_NE(lookup, std::string::npos) << logged;
  const std::string lookup_line = logged.substr(lookup, logged.find("\r\n", lookup) - lookup);
  EXPECT_NE(lookup_line.find("-> clip: 0x0000000000000000 propertyset: 0x0000000000000000"), std::string::npos)
      << "no clip and no set: " << lookup_line;
}

}  // namespace
}  // namespace journey
