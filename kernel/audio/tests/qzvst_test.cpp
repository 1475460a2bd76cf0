// The VST scan and processor against the tests' own effect and the four
// modules beside it that are no effect (one crashes in its entry point); a
// processor whose effect crashes; the host callback's answers.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "kernel/audio/qzdmoprocessor.h"
#include "kernel/audio/qzvstpresets.h"
#include "kernel/audio/qzvstprocessor.h"
#include "kernel/audio/qzvstscan.h"
#include "kernel/audio/tests/testgainvst.h"

namespace {

std::wstring Module(const wchar_t* name) { return std::wstring(TAVRO_TEST_VST_FOLDER) + L"\\" + name; }

// The plug-in log's lines written while this lives (the log goes to a file of its own).
class VstLogLines {
 public:
  // With 0 as its number GetTempFileNameW creates the file and so reserves the name. The log is
  // one shared object, so two of these must not live at the same time.
  VstLogLines() {
    wchar_t folder[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"vst", 0, path_);
    QzDmo_Log().Open(path_);
  }
  // Closed before the delete, which can fail while a handle to the file is still open.
  ~VstLogLines() {
    QzDmo_Log().Close();
    DeleteFileW(path_);
  }
  std::string Text() {
    // Closing the log first brings every line into the file. Nothing here opens it again, so Text
    // belongs after the last call whose lines are wanted.
    QzDmo_Log().Close();
    std::string text;
    HANDLE file = CreateFileW(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    // An unreadable file gives an empty text, which makes the searches in it fail visibly.
    if (file == INVALID_HANDLE_VALUE) return text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) text.append(chunk, got);
    CloseHandle(file);
    return text;
  }

 private:
  wchar_t path_[MAX_PATH] = L"";
};

const CLSID& GainId() {
  static const CLSID id = QzVst_ClassId(testgainvst::kUniqueId, testgainvst::kName);
  return id;
}

TEST(VstScan, TheFolderGivesTheGainEffectAsAnAutomatableVstClassAndLeavesTheOthersOut) {
  // The list holds a blank entry, and the real folder carries a trailing backslash and space; the
  // scan finds the module only if these are trimmed away.
  QzVst_SetFolders((std::wstring(L" ;") + TAVRO_TEST_VST_FOLDER + L"\\ ;").c_str());
  int count = -1;
  ASSERT_EQ(QzPlugIn_AddVstPlugIns(nullptr, QZVSTLIST_SCAN, nullptr, 10000, 0, &count), S_OK);
  EXPECT_EQ(count, 1) << "only the gain is an effect";
  const QZPLUGINNODE* node = QzPlugIn_FindNode(GainId());
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->name, testgainvst::kName);
  EXPECT_EQ(node->paramCount, 1);
  EXPECT_STREQ(node->params[0].label, L"Gain");
  EXPECT_FLOAT_EQ(node->params[0].neutral, testgainvst::kStartValue);
  // Masked with the two flags, so both must be set while other capabilities may come and go.
  EXPECT_EQ(node->capabilities & (QZPLUGIN_CAP_VST | QZPLUGIN_CAP_AUTOMATABLE),
            QZPLUGIN_CAP_VST | QZPLUGIN_CAP_AUTOMATABLE);
  // A second scan replaces the first; the skip flag leaves none.
  ASSERT_EQ(QzPlugIn_AddVstPlugIns(nullptr, QZVSTLIST_RESCAN, nullptr, 10000, 0, &count), S_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(QzPlugIn_AddVstPlugIns(nullptr, QZVSTLIST_SKIP, nullptr, 10000, 0, &count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(QzPlugIn_FindNode(GainId()), nullptr);
  // The folder list outlives the test, so it is taken back here.
  QzVst_SetFolders(nullptr);
}

TEST(VstScan, ModulesThatAreNoEffectFailToRegister) {
  // Each module fails at its own step: no entry point, an effect without the right mark, a C++
  // exception, an access violation, and a file that is not there, for which the loader's own error
  // comes through.
  const struct {
    const wchar_t* module;
    HRESULT expected;
  } cases[] = {
      {testgainvst::kNoEntryModuleName, E_NOINTERFACE},
      {testgainvst::kWrongMagicModuleName, E_FAIL},
      {testgainvst::kThrowingModuleName, E_UNEXPECTED},
      {testgainvst::kFaultingModuleName, E_UNEXPECTED},
      {L"nowhere.dll", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
  };
  VstLogLines log;
  for (const auto& c : cases) EXPECT_EQ(QzVst_RegisterModule(Module(c.module).c_str()), c.expected) << c.module;
  const std::string text = log.Text();
  EXPECT_NE(text.find("tavrofaultingvst.dll\" faulted while it was opened: an access violation (0xC0000005) writing"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("tavrothrowingvst.dll\" threw while it was opened"), std::string::npos) << text;
}

// Stored references can only find their class again if equal inputs give equal ids; a change in
// either the number or the name alone must give another.
TEST(VstScan, TheClassIdIsStableAndTellsIdsAndNamesApart) {
  EXPECT_TRUE(IsEqualCLSID(QzVst_ClassId(7, L"A"), QzVst_ClassId(7, L"A")));
  EXPECT_FALSE(IsEqualCLSID(QzVst_ClassId(7, L"A"), QzVst_ClassId(8, L"A")));
  EXPECT_FALSE(IsEqualCLSID(QzVst_ClassId(7, L"A"), QzVst_ClassId(7, L"B")));
}

TEST(VstScan, FolderListsDropEmptyEntriesAndEndSpaces) {
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> folders;
  } cases[] = {
      {L"", {}},
      {L";;", {}},
      {L"C:\\a", {L"C:\\a"}},
      {L" C:\\a\\ ; D:\\b c ;", {L"C:\\a", L"D:\\b c"}},
  };
  // The last row trims spaces and the slash at the ends but keeps the space inside a name: " D:\b
  // c " becomes "D:\b c".
  for (const auto& c : cases) EXPECT_EQ(QzVst_SplitFolders(c.text), c.folders) << c.text;
}

// Mutated folder lists (characters of a list inserted, dropped and changed at
// random): the folders never hold a separator or end in a space or a
// slash, and splitting the joined folders gives them again.
TEST(VstScan, MutatedFolderListsSplitIntoCleanFoldersThatRoundTrip) {
  const std::wstring base = L"C:\\VST Plug-Ins;  D:\\more\\ ;;Z:/work/x/";
  const wchar_t alphabet[] = L"; \t\\/aZ:.";
  for (const uint32_t seed : {1u, 2u, 3u, 17u, 99u, 1234u, 65535u, 4000000000u}) {
    uint32_t state = seed;
    // Unsigned arithmetic wraps by definition, so a seed printed by a failing run gives the same
    // mutations again on every machine.
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    std::wstring text = base;
    // The changes pile up on one text, so later steps split lists far from the base; each step is
    // checked, not only the last.
    for (int step = 0; step < 40; ++step) {
      // May equal the length, which is a valid place to insert but not to erase or change; those
      // two cases check for it.
      const size_t at = text.empty() ? 0 : next() % (text.size() + 1);
      // The extra minus one leaves out the array's terminator. A null character in the text would
      // end it early for the splitter.
      const wchar_t c = alphabet[next() % (sizeof alphabet / sizeof *alphabet - 1)];
      switch (next() % 3) {
        case 0: text.insert(text.begin() + at, c); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = c; break;
      }
      const std::vector<std::wstring> folders = QzVst_SplitFolders(text.c_str());
      std::wstring joined;
      for (const std::wstring& f : folders) {
        ASSERT_FALSE(f.empty()) << "seed " << seed;
        ASSERT_EQ(f.find(L';'), std::wstring::npos) << "seed " << seed;
        ASSERT_EQ(std::wstring(L" \t\\/").find(f.back()), std::wstring::npos) << "seed " << seed;
        ASSERT_NE(f.front(), L' ') << "seed " << seed;
        joined += (joined.empty() ? L"" : L";") + f;
      }
      // Joined with bare semicolons and split again, the folders must come out unchanged, so
      // splitting is stable on its own output.
      ASSERT_EQ(QzVst_SplitFolders(joined.c_str()), folders) << "seed " << seed;
    }
  }
}

// The processor scales the interleaved frames by the gain the value maps to,
// blocks longer than the effect's most frames included.
TEST(VstProcessor, RunsTheBlockThroughTheEffectAtTheParameterValue) {
  CQzAudioProcessor* processor = nullptr;
  ASSERT_EQ(QzVst_CreateProcessor(Module(testgainvst::kModuleName).c_str(), testgainvst::kName, &processor), S_OK);
  ASSERT_EQ(processor->Prepare(48000, 2), S_OK);
  // Two full blocks and 7 frames more, so the processor has to split the data and also run a short
  // last piece.
  const uint32_t frames = QZVST_MAX_BLOCK * 2 + 7;
  for (const float value : {0.25f, 0.5f, 1.0f}) {
    std::vector<float> data(size_t(frames) * 2);
    // The second channel has its sign turned, so swapped or wrongly interleaved channels do not
    // pass.
    for (size_t i = 0; i < data.size(); ++i) data[i] = std::sin(float(i) * 0.01f) * (i % 2 ? -0.5f : 0.5f);
    const std::vector<float> before = data;
    // The parameter values are passed as an array; the effect has one parameter, so the address of
    // a single float will do.
    ASSERT_EQ(processor->Process(&value, data.data(), frames, 2, 48000), S_OK);
    for (size_t i = 0; i < data.size(); ++i)
      ASSERT_FLOAT_EQ(data[i], before[i] * value * testgainvst::kGainMaximum) << "value " << value << " sample " << i;
  }
  processor->Release();
}

TEST(VstProcessor, AnEffectThatCrashesInABlockIsLeftOutAndTheLogNamesIt) {
  VstLogLines log;
  CQzAudioProcessor* processor = nullptr;
  SetEnvironmentVariableW(testgainvst::kCrashVariable, L"1");
  const HRESULT made = QzVst_CreateProcessor(Module(testgainvst::kModuleName).c_str(), L"Crashing Gain", &processor);
  // Cleared before the result is asserted: a failed assertion leaves the test, and the variable
  // would otherwise make effects in later tests crash too.
  SetEnvironmentVariableW(testgainvst::kCrashVariable, nullptr);
  ASSERT_EQ(made, S_OK);
  ASSERT_EQ(processor->Prepare(48000, 2), S_OK);
  std::vector<float> data(64 * 2, 0.25f);
  const float unity = testgainvst::kStartValue, loud = 1.0f;
  // S_FALSE still counts as success, so a caller that tests with SUCCEEDED plays on with the
  // untouched block.
  EXPECT_EQ(processor->Process(&loud, data.data(), 64, 2, 48000), S_FALSE);
  EXPECT_EQ(data, std::vector<float>(64 * 2, 0.25f)) << "the block the effect crashed in is left as it was";
  // From then on the effect is not called: blocks pass, its calls fail.
  EXPECT_EQ(processor->Process(&unity, data.data(), 64, 2, 48000), S_FALSE);
  float value = 0.0f;
  // Calls that need an answer from the effect cannot pass quietly as blocks do, so they report the
  // failure.
  EXPECT_EQ(processor->Programs()->GetValue(0, &value), E_UNEXPECTED);
  EXPECT_EQ(processor->Prepare(44100, 2), E_UNEXPECTED);
  // Releasing must also work for a processor whose effect has crashed.
  processor->Release();
  const std::string text = log.Text();
  EXPECT_NE(text.find("\"Crashing Gain\" faulted while it processed: an access violation (0xC0000005) writing 0x0"),
            std::string::npos)
      << text;
}

TEST(VstProcessor, AModuleThatIsNoEffectMakesNoProcessor) {
  // A made-up non-null pointer, never followed: it shows that a failed creation sets the output to
  // null.
  CQzAudioProcessor* processor = reinterpret_cast<CQzAudioProcessor*>(1);
  EXPECT_EQ(QzVst_CreateProcessor(Module(testgainvst::kWrongMagicModuleName).c_str(), L"x", &processor), E_FAIL);
  EXPECT_EQ(processor, nullptr);
}

TEST(VstHost, TheCallbackAnswersTheVersionAndTheHostsName) {
  char text[kQzVstTextBytes] = {};
  EXPECT_EQ(QzVst_HostCallback(nullptr, kQzVstHostVersion, 0, 0, nullptr, 0.0f), kQzVstHostVersionNumber);
  EXPECT_EQ(QzVst_HostCallback(nullptr, kQzVstHostGetProductString, 0, 0, text, 0.0f), 1);
  EXPECT_STREQ(text, "Tavro");
  // A request the host does not know is answered with 0.
  EXPECT_EQ(QzVst_HostCallback(nullptr, 9999, 0, 0, nullptr, 0.0f), 0);
}

// The count tells whether the source was called at all, and -1 marks that no request has reached
// it yet.
struct FakeTimeSource {
  HRESULT result = S_OK;
  int32_t asked = -1;
  int calls = 0;
};

HRESULT FillFakeTime(void* context, int32_t requested, QzVstTimeInfo* info) {
  auto* source = static_cast<FakeTimeSource*>(context);
  source->asked = requested;
  ++source->calls;
  // Adds to what is there instead of setting it, so a record that was cleared or replaced between
  // calls shows as a wrong position.
  info->samplePos += 480.0;  // the thread's record keeps the answer before
  info->tempo = 96.0;
  return source->result;
}

TEST(VstHost, TheTimeRequestIsAnsweredThroughTheInstalledSourceOnly) {
  EXPECT_EQ(0, QzVst_HostCallback(nullptr, kQzVstHostGetTime, 0, 0x2200, nullptr, 0.0f)) << "no source";
  FakeTimeSource source;
  QzVst_SetTimeSource(&FillFakeTime, &source);
  // The answer is the address of the record, passed back as an integer; 0 means no time is
  // available.
  const intptr_t first = QzVst_HostCallback(nullptr, kQzVstHostGetTime, 0, 0x2200, nullptr, 0.0f);
  ASSERT_NE(0, first);
  EXPECT_EQ(0x2200, source.asked) << "the fields asked for reach the source";
  const auto* info = reinterpret_cast<const QzVstTimeInfo*>(first);
  EXPECT_DOUBLE_EQ(96.0, info->tempo);
  const double before = info->samplePos;
  EXPECT_EQ(first, QzVst_HostCallback(nullptr, kQzVstHostGetTime, 0, 0, nullptr, 0.0f)) << "one record per thread";
  // Read through the pointer from the first call: the later request refilled the same record,
  // moving it on by 480.
  EXPECT_DOUBLE_EQ(before + 480.0, info->samplePos);
  // Another thread gets a record of its own.
  intptr_t other = 0;
  // The join comes before the result is read. The other thread has ended by then, so its address
  // is only compared and never followed.
  std::thread([&] { other = QzVst_HostCallback(nullptr, kQzVstHostGetTime, 0, 0, nullptr, 0.0f); }).join();
  EXPECT_NE(0, other);
  EXPECT_NE(first, other);
  source.result = E_UNEXPECTED;
  EXPECT_EQ(0, QzVst_HostCallback(nullptr, kQzVstHostGetTime, 0, 0, nullptr, 0.0f)) << "a failed answer gives none";
  // The source is a local variable, so it has to be taken away before the test ends, or the
  // callback would keep a pointer to a dead object.
  QzVst_SetTimeSource(nullptr, nullptr);
  const int calls = source.calls;
  EXPECT_EQ(0, QzVst_HostCallback(nullptr, kQzVstHostGetTime, 0, 0, nullptr, 0.0f));
  EXPECT_EQ(calls, source.calls) << "a source taken away is not asked";
}

}  // namespace
