// A transform filter that faults as the program makes it: the tests' dimmer
// filter (its COM server registered in the prefix and listed among the
// program's transform filters, made to start at a strength that writes
// through a null pointer when it is started from its defaults) is dropped
// on the ramp's event. The program lives on, the event is still drawn plain
// (no effect was added), the render log names the filter and its call once,
// and the program ends well.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/videofx/qzvideofilters.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "plumeengine/videopluginlist.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFilterStartStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kFilterStartName[] = L"Test Dimmer";
constexpr wchar_t kFilterStartId[] = L"{7A3C1E50-2B4D-4F6E-9A8B-1C2D3E4F5061}";
constexpr double kFilterStartPlainBelowDb = 20.0;  // the plain ramp against black
constexpr int kFilterStartBodyLeftOfButton = 12;   // a point of the event's body, left of its FX button

// The engine's frame the preview shows at the cursor, as cells; empty until
// it shows one.
PictureCells FilterStartFrame(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return {};
  if (head.engineResult != S_OK || head.shownPosition != head.cursor || shown != engine) return {};
  return CellsOfPicture(engine, head.width, head.height);
}

double FilterStartAgainstBlack(const PictureCells& cells) { return CellsPsnr(cells, PictureCells(cells.size(), 0.0)); }

// The dimmer's server registered in the prefix and listed among the
// program's transform filters, starting at the strength that faults when it
// is started from its defaults; all taken back again.
struct StartFaultingDimmer {
  StartFaultingDimmer() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    server = LoadLibraryW((programFolder + L"..\\plumeengine\\" + kTestTransformDll).c_str());
    if (!server) return;
    auto registerServer =
        reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(server, "DllRegisterServer")));
    registered = registerServer && registerServer() == S_OK &&
                 QzVideoPlugin_RegisterFilter(nullptr, CLSID_TestTransform, kVideoPlugInKindEffect, 0,
                                              kFilterStartName) == S_OK;
    SetEnvironmentVariableW(kTestTransformStrengthVariable,
                            std::to_wstring(kTestTransformFaultsWhenStarted).c_str());
  }
  ~StartFaultingDimmer() {
    SetEnvironmentVariableW(kTestTransformStrengthVariable, nullptr);
    QzVideoPlugin_RemoveFilter(nullptr, CLSID_TestTransform);
    if (!server) return;
    auto unregisterServer =
        reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(server, "DllUnregisterServer")));
    if (unregisterServer) unregisterServer();
    FreeLibrary(server);
  }
  StartFaultingDimmer(const StartFaultingDimmer&) = delete;
  StartFaultingDimmer& operator=(const StartFaultingDimmer&) = delete;
  HMODULE server = nullptr;
  bool registered = false;
};

// The render log's text without the zero bytes of a UTF-16 file.
std::string FilterStartLogText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string narrow;
  for (char ch : bytes)
    if (ch) narrow += ch;
  return narrow;
}

size_t FilterStartCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(FilterStartJourney, AFilterThatFaultsAsItIsMadeLeavesTheEventPlainAndIsNamedInTheRenderLog) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StartFaultingDimmer dimmer;
  ASSERT_NE(dimmer.server, nullptr) << "no " << Narrow(kTestTransformDll) << " beside the plug-in host's tests";
  ASSERT_TRUE(dimmer.registered);
  wchar_t logPath[MAX_PATH] = {};
  {
    HRESULT hr = E_FAIL;
    CPlumePlugInManager paths(&hr);
    ASSERT_EQ(paths.GetRenderLogPath(logPath, MAX_PATH), S_OK);
  }
  DeleteFileW(logPath);

  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + MediaFolder() + L"ramp.png\"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_HOME});
  PictureCells plain;
  ASSERT_STEP(program.WaitUntil([&] { return !(plain = FilterStartFrame(program)).empty(); }), program);
  ASSERT_LT(FilterStartAgainstBlack(plain), kFilterStartPlainBelowDb) << "the ramp shows as black";

  HWND strip = program.FindChild(kFilterStartStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the event's FX button
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT body{button.left - kFilterStartBodyLeftOfButton, (button.top + button.bottom) / 2};

  IDataObject* filter = EffectDrag(kFilterStartId, kFilterStartName, kVideoFxKindEffect);
  ASSERT_NE(filter, nullptr);
  program.DropData(strip, body, filter);  // the drop is handled before it returns
  filter->Release();
  PictureCells after;
  ASSERT_STEP(program.WaitUntil([&] { return !(after = FilterStartFrame(program)).empty(); }), program)
      << "the preview shows no frame after the drop";
  EXPECT_EQ(after, plain) << "the event is drawn otherwise after a filter that could not be made";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const std::string log = FilterStartLogText(logPath);
  EXPECT_EQ(FilterStartCount(log, "\"Test Dimmer\" failed in InitNew"), 1u)
      << "the render log names the dimmer once: " << log;
  EXPECT_NE(log.find("an access violation"), std::string::npos) << log;
}

}  // namespace
}  // namespace journey
