// The plug-in manager with real OpenFX plug-ins built beside the test
// program in "OFX Video Plug-Ins": start-up, the folder scan, modules and
// bindings, the refusal of bad plug-ins with their reasons in the scan log,
// instances, shutdown, and a second start in the same process.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdio>
#include <map>
#include <string>

#include "model/tests/committedmemory.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumelog.h"
#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeofxmodule.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginlog.h"
#include "plumeengine/plumepluginmanager.h"

namespace {

constexpr wchar_t kTrace[] = L"TAVRO_TEST_OFX_TRACE";

std::wstring ExePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring PlugInFolder() {
  std::wstring exe = ExePath();
  return exe.substr(0, exe.find_last_of(L'\\') + 1) + kPlumeExeFolderPlugIns;
}

std::wstring TakeTrace() {
  wchar_t text[8192] = {};
  GetEnvironmentVariableW(kTrace, text, 8192);
  SetEnvironmentVariableW(kTrace, nullptr);
  return text;
}

// What one listed descriptor is, in one line for comparing whole lists.
struct Listed {
  std::wstring identifier;
  int32_t context;
  bool operator<(const Listed& other) const {
    return identifier != other.identifier ? identifier < other.identifier : context < other.context;
  }
};

std::map<Listed, CPlumePlugIn*> ListOf(const CPlumePlugInManager& manager) {
  std::map<Listed, CPlumePlugIn*> list;
  for (int i = 0; i < manager.Count(); ++i) {
    CPlumePlugIn* plugin = manager.At(i);
    list[{manager.Identifier(plugin), manager.Context(plugin)}] = plugin;
  }
  return list;
}

class PlugInManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    TakeTrace();
    Start();
  }
  void TearDown() override { Stop(); }
  void Start() {
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    ASSERT_EQ(hr, S_OK);
    manager_->SetHostName(L"Tavro", 10, 469);
    manager_->SetLanguageCode(L"en-US");
    ASSERT_EQ(manager_->ScanAll(ExePath().c_str()), S_OK);
  }
  void Stop() {
    delete manager_;
    manager_ = nullptr;
  }
  std::wstring Log() const { return manager_->ScanLog()->Text(); }
  CPlumePlugInManager* manager_ = nullptr;
};

const Listed kExpected[] = {
    {L"net.tavro.test.bad.survivor", kPlumeContextFilter},
    {L"net.tavro.test.colour", kPlumeContextGenerator},
    {L"net.tavro.test.invert", kPlumeContextFilter},
    {L"net.tavro.test.invert", kPlumeContextGeneral},  // one input: it stays general
    // General with two input clips: listed as a compositor.
    {L"net.tavro.test.subtract", kPlumeContextCompositor},
    {L"net.tavro.test.wipe", kPlumeContextTransition},
};

TEST_F(PlugInManagerTest, TheFolderBesideTheProgramYieldsOneDescriptorPerPlugInAndContext) {
  const auto list = ListOf(*manager_);
  ASSERT_EQ(list.size(), std::size(kExpected)) << Log();
  for (const Listed& expected : kExpected) {
    EXPECT_EQ(list.count(expected), 1u) << expected.identifier.c_str() << " context " << expected.context;
  }
  // Folders in their order: beside the program, the common files folder, the fixed path.
  ASSERT_GE(manager_->ScannedFolders().size(), 2u);
  EXPECT_EQ(manager_->ScannedFolders().front(), PlugInFolder());
  EXPECT_EQ(manager_->ScannedFolders().back(), kPlumeFixedCommonFolder);
}

TEST_F(PlugInManagerTest, DescriptorsCarryWhatThePlugInsDescribed) {
  const auto list = ListOf(*manager_);
  CPlumePlugIn* invert = list.at({L"net.tavro.test.invert", kPlumeContextFilter});
  EXPECT_STREQ(invert->GetName(), L"Invert");
  EXPECT_STREQ(invert->GetGrouping(), L"Tavro Test");
  EXPECT_STREQ(invert->GetDescription(), L"Inverts the picture, mixed with the source");
  EXPECT_EQ(invert->supported_contexts, kPlumeSupportsFilter | kPlumeSupportsGeneral);
  EXPECT_EQ(invert->supported_pixel_depths, kPlumeDepthByte | kPlumeDepthFloat);
  EXPECT_EQ(invert->capabilities, static_cast<uint32_t>(kPlumeCapMultiResolution | kPlumeCapFieldRenderTwiceAlways));
  EXPECT_EQ(invert->render_thread_safety, kPlumeRenderFullySafe);
  uint32_t major = 0, minor = 0;
  invert->GetVersion(&major, &minor);
  EXPECT_EQ(major, 1u);
  EXPECT_EQ(minor, 2u);
  EXPECT_EQ(std::wstring(invert->GetModulePath()), PlugInFolder() + L"\\invert.ofx");
  wchar_t resources[MAX_PATH];
  ASSERT_EQ(invert->GetResourceFolder(resources, MAX_PATH), S_OK);
  EXPECT_EQ(std::wstring(resources), PlugInFolder() + L"\\..\\Resources\\");
  // Both contexts of the invert share one binding, described in a context.
  CPlumePlugIn* general = list.at({L"net.tavro.test.invert", kPlumeContextGeneral});
  EXPECT_EQ(general->binding, invert->binding);
  EXPECT_EQ(invert->binding->use_count, 2u);
  EXPECT_EQ(invert->binding->state, kPlumeBindingLoaded | kPlumeBindingDescribed | kPlumeBindingDescribedInContext);

  CPlumePlugIn* wipe = list.at({L"net.tavro.test.wipe", kPlumeContextTransition});
  EXPECT_EQ(wipe->render_thread_safety, kPlumeRenderInstanceSafe);
  EXPECT_EQ(wipe->uplift_count, 1);  // the text that is no GUID is not counted
  GUID older = {};
  ASSERT_EQ(CLSIDFromString(L"{5A20FD8E-1B0A-4C8B-9D1C-3E2F4A5B6C7D}", &older), S_OK);
  EXPECT_TRUE(manager_->DeclaresUpliftGuid(wipe, older));
  EXPECT_TRUE(wipe->capabilities & kPlumeCapTemporalClipAccess);

  CPlumePlugIn* colour = list.at({L"net.tavro.test.colour", kPlumeContextGenerator});
  EXPECT_EQ(colour->render_thread_safety, kPlumeRenderUnsafe);
  // The plug-in's ANSI label, widened in the system code page.
  wchar_t expected[64] = {};
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "Solid Colour \xC4", -1, expected, 64);
  EXPECT_STREQ(colour->GetName(), expected);
  if (GetACP() == 1252) {
    EXPECT_STREQ(colour->GetName(), L"Solid Colour \u00C4");
  }
}

TEST_F(PlugInManagerTest, BadPlugInsAreRefusedWithTheirReasonsLogged) {
  const std::wstring log = Log();
  const wchar_t* reasons[] = {
      // wrong API version
      L"           CPlumePlugInOfx1_1::IsPlugInCompatible: apiVersion=2 NOT supported\n"
      L"    ****CAN'T CREATE PLUG-IN ix=0, hr=00000001\n",
      // a describe action that fails
      L"    **** Plug-in net.tavro.test.bad.describefails action OfxActionDescribe Failed\n"
      L"    ****CAN'T CREATE PLUG-IN ix=1, hr=80004005\n",
      // a property fetched under a wrong name: describe fails with the property suite's status
      L"    **** Plug-in net.tavro.test.bad.wrongname action OfxActionDescribe Failed\n"
      L"    ****CAN'T CREATE PLUG-IN ix=2, hr=80070057\n",
      // no context declared
      L"    **** Found 0 Contexts on Plug-in net.tavro.test.bad.nocontexts\n"
      L"    ****CAN'T CREATE PLUG-IN ix=3, hr=80004005\n",
      // another API
      L"           CPlumePlugInOfx1_1::IsPlugInCompatible: pluginApi NOT supported\n"
      L"    ****CAN'T CREATE PLUG-IN ix=4, hr=00000001\n",
      L"    ****Found 1 compatible plug-ins in bad.ofx\n",
      // missing entry points
      L"    ****MISSING OPENFX ENTRY POINT IN noentry.ofx\n",
  };
  for (const wchar_t* reason : reasons) {
    EXPECT_NE(log.find(reason), std::wstring::npos) << "missing from the scan log:\n" << std::string(reason, reason + wcslen(reason)) << "\nlog:\n" << std::string(log.begin(), log.end());
  }
  // The module without entry points is not kept; the bad module is, for its survivor.
  for (int i = 0; i < manager_->ModuleCount(); ++i) {
    EXPECT_EQ(std::wstring(manager_->ModuleAt(i)->path).find(L"noentry"), std::wstring::npos);
  }
  EXPECT_EQ(GetModuleHandleW((PlugInFolder() + L"\\Refused\\noentry.ofx").c_str()), nullptr);
  // The scan log is on disk too.
  wchar_t path[MAX_PATH];
  ASSERT_EQ(manager_->GetScanLogPath(path, MAX_PATH), S_OK);
  EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PlugInManagerTest, InstancesCarryThePlugInsInstanceData) {
  const auto list = ListOf(*manager_);
  CPlumePlugIn* wipe = list.at({L"net.tavro.test.wipe", kPlumeContextTransition});
  TakeTrace();
  HRESULT hr = E_FAIL;
  CPlumePlugIn* instance = CPlumePlugIn::CreateInstance(wipe, &hr, false);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(instance->descriptor, wipe);
  EXPECT_STREQ(instance->GetName(), L"Soft Wipe");
  EXPECT_EQ(instance->context, kPlumeContextTransition);
  EXPECT_FALSE(instance->HasUpliftGuid(wipe->uplift_guids[0]));
  ASSERT_NE(instance->instance_data, nullptr);
  delete instance;
  EXPECT_TRUE(wipe->instances.empty());
  EXPECT_EQ(TakeTrace(), L"wipe:create;wipe:destroy;");
}

TEST_F(PlugInManagerTest, ShutdownUnloadsEveryModuleAndASecondStartBehavesLikeTheFirst) {
  const auto first = ListOf(*manager_);
  std::map<Listed, std::wstring> first_names;
  for (const auto& [key, plugin] : first) first_names[key] = plugin->GetName();
  const std::wstring first_log = Log();
  const std::wstring trace = TakeTrace();
  for (const wchar_t* loaded : {L"invert:load;", L"wipe:load;", L"colour:load;"}) {
    EXPECT_NE(trace.find(loaded), std::wstring::npos) << std::string(trace.begin(), trace.end());
  }
  Stop();
  EXPECT_FALSE(PlumeHeap_Exists());
  const std::wstring after = TakeTrace();
  for (const wchar_t* unloaded : {L"invert:unload;", L"wipe:unload;", L"colour:unload;", L"bad.survivor:unload;"}) {
    EXPECT_NE(after.find(unloaded), std::wstring::npos) << std::string(after.begin(), after.end());
  }
  for (const wchar_t* name : {L"\\invert.ofx", L"\\wipe.ofx", L"\\bad.ofx", L"\\Generators\\colour.ofx"}) {
    EXPECT_EQ(GetModuleHandleW((PlugInFolder() + name).c_str()), nullptr) << "still loaded";
  }

  Start();
  const auto second = ListOf(*manager_);
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [key, plugin] : second) {
    ASSERT_EQ(first_names.count(key), 1u);
    EXPECT_EQ(first_names[key], plugin->GetName());
  }
  EXPECT_EQ(Log(), first_log);  // the second start logs exactly what the first did
}

TEST_F(PlugInManagerTest, PlugInPathFoldersAreScannedInOrderSkippingEmptyParts) {
  Stop();
  const std::wstring path = PlugInFolder() + L"\\Generators;;C:\\no\\such\\folder";
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", path.c_str());
  Start();
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  const auto& folders = manager_->ScannedFolders();
  auto at = std::find(folders.begin(), folders.end(), PlugInFolder() + L"\\Generators\\");
  // The scan walked into Generators from the first folder, then took the path's two parts.
  std::vector<std::wstring> tops;
  for (const std::wstring& folder : folders) {
    if (folder == PlugInFolder() + L"\\Generators" || folder == L"C:\\no\\such\\folder") tops.push_back(folder);
  }
  (void)at;
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_EQ(tops[1], PlugInFolder() + L"\\Generators");
  EXPECT_EQ(tops[2], L"C:\\no\\such\\folder");
  // The colour generator reached twice is listed once: the second is the same version.
  int colours = 0;
  for (int i = 0; i < manager_->Count(); ++i) colours += std::wstring(manager_->Identifier(manager_->At(i))) == L"net.tavro.test.colour";
  EXPECT_EQ(colours, 1);
  EXPECT_NE(Log().find(L"Same version or better of plugin already exists"), std::wstring::npos);
}

TEST_F(PlugInManagerTest, SuitesAreServedByNameAndVersionOne) {
  CPlumePlugIn* any = manager_->At(0);
  ASSERT_NE(any, nullptr);
  const OfxPropertySetHandle host = any->binding->host.host;
  EXPECT_NE(PlumeHost_FetchSuite(host, kOfxPropertySuite, 1), nullptr);
  EXPECT_NE(PlumeHost_FetchSuite(host, kOfxImageEffectSuite, 1), nullptr);
  EXPECT_EQ(PlumeHost_FetchSuite(host, kOfxPropertySuite, 2), nullptr);
  EXPECT_EQ(PlumeHost_FetchSuite(host, "ofxPropertySuite", 1), nullptr);
  EXPECT_EQ(PlumeHost_FetchSuite(host, kOfxParameterSuite, 2), nullptr);
  EXPECT_EQ(PlumeHost_FetchSuite(nullptr, kOfxPropertySuite, 1), nullptr);
}

TEST_F(PlugInManagerTest, PropertyCallsOfALoggedPlugInGoToItsLog) {
  Stop();
  HRESULT hr = E_FAIL;
  manager_ = new CPlumePlugInManager(&hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(manager_->SetLoggedPlugIns(L"net.tavro.test.other;net.tavro.test.invert"), S_OK);
  ASSERT_EQ(manager_->ScanAll(ExePath().c_str()), S_OK);
  const auto list = ListOf(*manager_);
  CPlumePlugIn* invert = list.at({L"net.tavro.test.invert", kPlumeContextFilter});
  CPlumePlugIn* wipe = list.at({L"net.tavro.test.wipe", kPlumeContextTransition});
  EXPECT_EQ(invert->property_logging, 1);
  EXPECT_EQ(wipe->property_logging, 0);
  ASSERT_NE(invert->plugin_log, nullptr);
  // Describe-in-context read the context through the property suite.
  EXPECT_NE(invert->plugin_log->Text().find(L"    Effect                      PropGetString  OfxImageEffectPropContext[0] -> OfxImageEffectContextFilter kOfxStatOK"),
            std::wstring::npos)
      << std::string(invert->plugin_log->Text().begin(), invert->plugin_log->Text().end());
  // The scan's dumps follow in the same log.
  const std::wstring text = invert->plugin_log->Text();
  for (const wchar_t* line : {L"**** Dumping video plug-in Information ****\n",
                              L"    EffectType                    = Filter     \n",
                              L"    UniqueID                      = 'net.tavro.test.invert'\n",
                              L"    Thread Safety                 = Fully Safe\n",
                              L"**** 2 Clips defined ****\n",
                              L"        Name             = 'Source'\n",
                              L"**** Dumping video plug-in Parameters ****\n",
                              L"    Name               = 'mix'\n",
                              L"    --PLUMEPLUGIN_PARAMTYPE_DOUBLE\n"}) {
    EXPECT_NE(text.find(line), std::wstring::npos) << std::string(line, line + wcslen(line));
  }
  // An instance made of the logged plug-in says so in its log before the create action.
  HRESULT made = E_FAIL;
  CPlumePlugIn* instance = CPlumePlugIn::CreateInstance(invert, &made, false);
  ASSERT_EQ(made, S_OK);
  EXPECT_NE(invert->plugin_log->Text().find(L"    -- Plug-in Create Instance Action\n"), std::wstring::npos);
  delete instance;
  // The developer setting names the plug-ins to log when the manager is made.
  Stop();
  SetEnvironmentVariableW(kPlumeLoggedPlugInsVariable, L"net.tavro.test.wipe");
  manager_ = new CPlumePlugInManager(&hr);
  SetEnvironmentVariableW(kPlumeLoggedPlugInsVariable, nullptr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(manager_->ScanAll(ExePath().c_str()), S_OK);
  const auto relisted = ListOf(*manager_);
  EXPECT_EQ(relisted.at({L"net.tavro.test.wipe", kPlumeContextTransition})->property_logging, 1);
  EXPECT_EQ(relisted.at({L"net.tavro.test.invert", kPlumeContextFilter})->property_logging, 0);
  Stop();
  Start();
  wipe = ListOf(*manager_).at({L"net.tavro.test.wipe", kPlumeContextTransition});
  EXPECT_EQ(wipe->property_logging, 0) << "without the setting nothing is logged";
  // A plug-in not logged has its log too, with the dumps but no property calls.
  ASSERT_NE(wipe->plugin_log, nullptr);
  const std::wstring quiet = wipe->plugin_log->Text();
  EXPECT_NE(quiet.find(L"    UniqueID                      = 'net.tavro.test.wipe'\n"), std::wstring::npos);
  EXPECT_EQ(quiet.find(L"PropGetString"), std::wstring::npos);
}

std::string FileText(const std::wstring& path) {
  std::string text;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char block[4096];
  DWORD read = 0;
  while (ReadFile(file, block, sizeof(block), &read, nullptr) && read > 0) text.append(block, read);
  CloseHandle(file);
  return text;
}

// Each plug-in and context described from its module writes its own log file
// beside the scan log (one left from an earlier start is replaced), with the
// scan's dumps of what the plug-in declared.
TEST_F(PlugInManagerTest, EachPlugInAndContextHasItsOwnLogFileBesideTheScanLog) {
  wchar_t scan[MAX_PATH];
  ASSERT_EQ(manager_->GetScanLogPath(scan, MAX_PATH), S_OK);
  std::wstring folder(scan);
  folder.resize(folder.find_last_of(L'\\') + 1);
  struct Case {
    const wchar_t* file;
    const char* lines[3];
  } const cases[] = {
      {L"plume_Ofx1_1_plugin_x86-'net.tavro.test.invert' (0, Filter).log",
       {"    EffectType                    = Filter     \r\n", "    UniqueID                      = 'net.tavro.test.invert'\r\n",
        "    Name               = 'mix'\r\n"}},
      {L"plume_Ofx1_1_plugin_x86-'net.tavro.test.invert' (0, General).log",
       {"    UniqueID                      = 'net.tavro.test.invert'\r\n", "**** 2 Clips defined ****\r\n", nullptr}},
      {L"plume_Ofx1_1_plugin_x86-'net.tavro.test.wipe' (0, Transition).log",
       {"**** 3 Clips defined ****\r\n", "    UniqueID                      = 'net.tavro.test.wipe'\r\n",
        "    Thread Safety                 = Instance Safe\r\n"}},
      {L"plume_Ofx1_1_plugin_x86-'net.tavro.test.colour' (0, Generator).log",
       {"    UniqueID                      = 'net.tavro.test.colour'\r\n", nullptr, nullptr}},
      {L"plume_Ofx1_1_plugin_x86-'net.tavro.test.bad.survivor' (5, Filter).log",
       {"    UniqueID                      = 'net.tavro.test.bad.survivor'\r\n", nullptr, nullptr}},
  };
  // A file of an earlier start is deleted, not appended to.
  {
    Stop();
    const std::wstring stale = folder + cases[0].file;
    HANDLE file = CreateFileW(stale.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "stale\r\n", 7, &written, nullptr);
    CloseHandle(file);
    Start();
  }
  for (const Case& c : cases) {
    const std::string text = FileText(folder + c.file);
    ASSERT_FALSE(text.empty()) << std::string(c.file, c.file + wcslen(c.file));
    EXPECT_EQ(text.find("stale"), std::string::npos);
    for (const char* line : c.lines)
      if (line) EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
  }
}

// A log file stops at its size with a last line saying so, whatever the
// lines' lengths; its in-memory copy keeps the lines from the first on.
TEST(PlugInLogSize, AFileStopsAtItsSizeWithALastLineSayingSo) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"tavro plug-in log size.log";
  const std::string full(kPlumeLogFullLine);
  for (unsigned limit : {120u, 200u, 1000u}) {
    for (int width : {1, 7, 30}) {
      {
        CPlumeLog log;
        ASSERT_EQ(log.Open(path.c_str(), kPlumeScanLogMode, limit), S_OK);
        for (int i = 0; i < 200; ++i) log.Write(0, L"%d %.*hs", i, width, "..............................");
        EXPECT_EQ(log.Text().rfind(L"0 ", 0), 0u);
        EXPECT_NE(log.Text().find(L"\n199 "), std::wstring::npos) << "a short log keeps every line in memory";
      }
      const std::string text = FileText(path);
      EXPECT_LE(text.size(), limit) << limit << " " << width;
      ASSERT_GE(text.size(), full.size());
      EXPECT_EQ(text.substr(text.size() - full.size()), full) << limit << " " << width;
      EXPECT_EQ(text.rfind("0 ", 0), 0u) << "the first lines are kept";
      EXPECT_GT(text.size() + 40 + width, size_t(limit)) << "lines are written up to the size";
    }
  }
  DeleteFileW(path.c_str());
}

// What no file name may hold becomes "_"; the rest stays.
TEST(PlugInLogNames, ReservedCharactersBecomeUnderscores) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } const cases[] = {{L"plain.id (0, Filter).log", L"plain.id (0, Filter).log"},
                     {L"a/b\\c:d", L"a_b_c_d"},
                     {L"q?s*\"<>|", L"q_s_____"},
                     {L"tab\there'", L"tab_here'"},
                     {L"", L""}};
  for (const Case& c : cases) {
    std::wstring name(c.in);
    PlumePlugInLog_ValidateName(&name);
    EXPECT_EQ(name, c.out) << std::string(c.in, c.in + wcslen(c.in));
  }
}

}  // namespace

namespace {

// Versions of one identifier, each module in its own folder, scanned in the
// order the test gives: within a major version only the newest minor stays.
TEST(PlugInVersions, OnlyTheNewestMinorOfAMajorVersionStaysListed) {
  const std::wstring exe = ExePath();
  const std::wstring root = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"OFX Versions\\";
  HRESULT hr = E_FAIL;
  CPlumePlugInManager manager(&hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(manager.BeginScan(), S_OK);
  auto labels = [&manager]() {
    std::wstring text;
    for (int i = 0; i < manager.Count(); ++i) text += std::wstring(manager.At(i)->GetName()) + L";";
    return text;
  };
  manager.ScanFolder((root + L"1_0").c_str(), false);
  EXPECT_EQ(labels(), L"Version 1.0;");
  manager.ScanFolder((root + L"1_2").c_str(), false);  // newer: the older one goes at the end of the pattern
  EXPECT_EQ(labels(), L"Version 1.2;");
  manager.ScanFolder((root + L"1_1").c_str(), false);  // older than the listed one: dumped
  EXPECT_EQ(labels(), L"Version 1.2;");
  manager.ScanFolder((root + L"2_0").c_str(), false);  // another major version: both stay
  EXPECT_EQ(labels(), L"Version 1.2;Version 2.0;");
  manager.EndScan();
  const std::wstring log = manager.ScanLog()->Text();
  EXPECT_NE(log.find(L"    **** Older version of plugin already exists, mark for delete...\n"), std::wstring::npos);
  EXPECT_NE(log.find(L"    **** Same version or better of plugin already exists, dumping...\n"), std::wstring::npos);
  EXPECT_NE(log.find(L"**** Grovelling PLUME/OFX video plug-ins ****\nPhase 1 - Enumerating dlls\n"), std::wstring::npos);
  EXPECT_NE(log.find(L"Enumerating folder " + root + L"2_0\n"), std::wstring::npos);
  EXPECT_NE(log.find(L"    Loading version_2_0.ofx\n"), std::wstring::npos);
  // The dumped 1.1 module is still a module of the list (its plug-in is not).
  EXPECT_EQ(manager.ModuleCount(), 4);
}

// Starts and deletions of the manager over the test plug-ins' folder (its
// modules loaded and freed each time) keep nothing behind: 1,000 of them
// (the long form, bench program plumeofx_long) stay within 1 MB of where
// they began, a test run's 100 within a tenth of that.
TEST_F(PlugInManagerTest, StartsAndDeletionsKeepNothingBehind) {
  const int starts = kRepeatedStarts;
  const SIZE_T limit = kRepeatedStartsLimit;
  // The first starts make what lives for the process (the loader's own records).
  for (int i = 0; i < 10; ++i) {
    Stop();
    Start();
  }
  const SIZE_T before = CommittedPrivateBytes();
  for (int i = 0; i < starts; ++i) {
    Stop();
    Start();
  }
  const SIZE_T after = CommittedPrivateBytes();
  std::printf("plug-in manager: %lld bytes of committed memory over %d starts and deletions\n",
              static_cast<long long>(after) - static_cast<long long>(before), starts);
  EXPECT_LT(after > before ? after - before : 0, limit)
      << "from " << before << " to " << after << " bytes over " << starts << " starts";
  EXPECT_EQ(ListOf(*manager_).size(), sizeof(kExpected) / sizeof(kExpected[0]));
}

}  // namespace
