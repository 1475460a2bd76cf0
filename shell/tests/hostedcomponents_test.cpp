// The hosted runtime's start-up where no .NET runtime is installed, the
// render-status arguments raised to scripts and the free-threaded root.
#include <gtest/gtest.h>

#include <string>

#include "kernel/base/ketrionunknown.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "framework/appprefs.h"
#include "shell/startup/clrhost.h"
#include "shell/startup/hostedcomponents.h"
#include "shell/startup/scriptevents.h"

namespace {

// Counts the error boxes and keeps the last one's text and style.
struct Boxes final : IQzErrorBox {
  // A null text is kept as an empty string, since a std::wstring can't be built from a null
  // pointer. Returning IDOK at once stands for a pressed button, so no modal box holds up the run.
  int Show(HWND, const wchar_t*, const wchar_t* shown, UINT shownStyle) override {
    text = shown ? shown : L"";
    style = shownStyle;
    ++count;
    return IDOK;
  }
  std::wstring text;
  UINT style = 0;
  int count = 0;
};

TEST(ClrHostTest, WithoutARuntimeStartUpFailsWithTheErrorBoxAndKeepsNothing) {
  Boxes boxes;
  // The box lives on this test's stack, so it is taken out again before the first ASSERT, which
  // could leave the function early and let the handler keep a dangling pointer.
  QzErrorHandler_InstallBox(&boxes);
  const HRESULT hr = App_StartClrHost();
  QzErrorHandler_InstallBox(nullptr);
  ASSERT_TRUE(FAILED(hr)) << "this machine has no .NET runtime";
  EXPECT_EQ(boxes.count, 1);
  EXPECT_TRUE(boxes.style & MB_ICONWARNING);
  EXPECT_NE(boxes.text.find(L".NET Framework"), std::wstring::npos) << std::string(boxes.text.begin(), boxes.text.end());
  EXPECT_EQ(App_GetClrHost(), nullptr);
  EXPECT_EQ(App_GetHostAppObject(), nullptr);
  // Stopping after a failed start must be harmless: there is no host to release at this point.
  App_StopClrHost();

  // The same failure on a host object of its own, apart from the program-wide one: a failed Start
  // leaves it not started and without an application domain.
  CCLRHost host;
  EXPECT_TRUE(FAILED(host.Start(kClrRuntimeVersion)));
  EXPECT_FALSE(host.Started());
  EXPECT_EQ(host.GetAppDomain(), nullptr);
}

// Start-up's step on a machine without the runtime's loader library: the
// program goes on without a runtime and shows nothing.
TEST(ClrHostTest, WithoutTheRuntimesLibraryTheStartUpStepGoesOnQuietly) {
  // Only a probe: FreeLibrary gives back the reference it took, and where the library loads the
  // test is skipped, as its premise doesn't hold.
  HMODULE loader = LoadLibraryW(kClrRuntimeLibrary);
  if (loader) {
    FreeLibrary(loader);
    GTEST_SKIP() << "this prefix has the runtime's library";
  }
  Boxes boxes;
  QzErrorHandler_InstallBox(&boxes);
  EXPECT_EQ(App_StartHostedRuntime(), S_OK);
  QzErrorHandler_InstallBox(nullptr);
  EXPECT_EQ(boxes.count, 0);
  EXPECT_EQ(App_GetClrHost(), nullptr);
  App_StopClrHost();
}

// Without a runtime no managed component can start: each start step either
// leaves its component out and lets start-up go on, or ends start-up.
TEST(HostedComponentsTest, WithoutARuntimeEachComponentFailsAsItsStartStepSays) {
  ASSERT_EQ(App_GetClrHost(), nullptr);
  // A non-null dummy that is never dereferenced: finding null afterwards proves that the failing
  // call cleared the out pointer rather than left it alone.
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(ScriptingHost_CreateObject(L"Ulvo.Tavro.StartPage", L"Ulvo.Tavro.StartPage.RunStartPage", &object),
            E_UNEXPECTED);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(ScriptingHost_CreateObject(L"a", L"b", nullptr), E_POINTER);

  struct Case {
    const char* name;
    HRESULT (*start)(BOOL);
    HRESULT expected;   // what start-up sees
    bool failedFlag;    // the component's start-failed flag afterwards
    // A pointer to member, so that one loop can read a different flag of the shared state for each
    // row.
    const BOOL HostedComponentState::*flag;
  } cases[] = {
      {"media database", &MediaDbHost_Start, S_OK, false, &HostedComponentState::mediaDbStartFailed},
      {"disc-camera explorer", &OrvikExplorer_Start, S_OK, true, &HostedComponentState::orvikStartFailed},
      {"device explorer", &DeviceExplorer_Start, S_OK, true, &HostedComponentState::deviceStartFailed},
      {"video-effects interface", &VideoEffectsUi_Start, E_UNEXPECTED, true,
       &HostedComponentState::videoEffectsUiStartFailed},
  };
  // The two explorers return S_OK yet set their flag, so the result alone doesn't tell a failed
  // start. The media database returns S_OK with its flag clear, and only the video-effects row
  // passes an error on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.start(FALSE), c.expected);
    EXPECT_EQ(HostedComponents_State().*(c.flag) != FALSE, c.failedFlag);
  }
  // Bound by reference: the checks further down read it again after HostedComponents_Stop and
  // expect the changed values.
  const HostedComponentState& state = HostedComponents_State();
  EXPECT_FALSE(state.mediaDbAvailable) << "the media-database component is not installed";
  EXPECT_EQ(state.orvikExplorer, nullptr);
  EXPECT_EQ(state.deviceExplorer, nullptr);
  EXPECT_EQ(state.videoEffectsUi, nullptr);
  StartPage_Run();
  EXPECT_EQ(state.startPage, nullptr) << "the start page is silently absent";
  HostedComponents_Stop();
  // The loop left this flag set, so Stop must have cleared it. The checks on switched-off
  // explorers need that clean start, because a skipped start and a failed one both return S_OK.
  EXPECT_FALSE(state.orvikStartFailed);

  // Explorers switched off are not started at all.
  g_appPrefs.startup.enableOrvikExplorer = 0;
  g_appPrefs.startup.enableDeviceExplorer = 0;
  EXPECT_EQ(OrvikExplorer_Start(TRUE), S_OK);
  EXPECT_EQ(DeviceExplorer_Start(TRUE), S_OK);
  EXPECT_FALSE(state.orvikStartFailed);
  EXPECT_FALSE(state.deviceStartFailed);
  // The preferences are global to the process, so both are switched on again for whatever runs
  // next.
  g_appPrefs.startup.enableOrvikExplorer = 1;
  g_appPrefs.startup.enableDeviceExplorer = 1;
  HostedComponents_Stop();
}

TEST(ScriptEventsTest, RenderStatusMapsTheResult) {
  // S_FALSE has a row of its own because SUCCEEDED is true for it as well: it must give status 2
  // with a text, not the 4 without text of S_OK.
  struct Case {
    HRESULT result;
    LONG status;
    bool text;
  } cases[] = {{S_OK, 4, false}, {S_FALSE, 2, true}, {QZ_E_CANCELLED, 5, true}, {E_OUTOFMEMORY, 6, true}};
  for (const Case& c : cases) {
    Scripting::RenderStatusEventArgs args(73, c.result);
    Ulvo_Tavro::IRenderStatusEventArgs* face = nullptr;
    ASSERT_EQ(args.QueryInterface(Ulvo_Tavro::IID_IRenderStatusEventArgs, reinterpret_cast<void**>(&face)), S_OK);
    LONG percent = 0, status = 0;
    HRESULT code = 0;
    BSTR text = nullptr;
    EXPECT_EQ(face->get_PercentComplete(&percent), S_OK);
    EXPECT_EQ(percent, 73);
    EXPECT_EQ(face->get_Status(&status), S_OK);
    EXPECT_EQ(status, c.status) << std::hex << c.result;
    EXPECT_EQ(face->get_ResultCode(&code), S_OK);
    EXPECT_EQ(code, c.result);
    EXPECT_EQ(face->get_ErrorText(&text), S_OK);
    EXPECT_EQ(text != nullptr, c.text) << std::hex << c.result;
    // SysFreeString accepts null, so the S_OK row needs no branch.
    SysFreeString(text);
    EXPECT_EQ(face->AddRef(), 1u);
    // The object is still used after Release has returned 0, so reaching zero must not delete it.
    EXPECT_EQ(face->Release(), 0u) << "arguments live on the caller's stack";
    EXPECT_EQ(face->get_Status(nullptr), E_POINTER);
  }
  Scripting::RenderStatusEventArgs args(0, S_OK);
  // Starts non-null so that the refused query is seen to reset it.
  void* out = &args;
  EXPECT_EQ(args.QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(args.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ScriptEventsTest, TheFreeThreadedRootCountsAndAnswersIMarshal) {
  auto* object = new Ulvo_Ketrion::FTMUnknown;
  IMarshal* marshal = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
  // One reference from the creation and one from the query.
  EXPECT_EQ(object->RefCount(), 2);
  CLSID clsid{};
  EXPECT_EQ(marshal->GetUnmarshalClass(IID_IUnknown, nullptr, 0, nullptr, 0, &clsid), S_OK);
  EXPECT_EQ(clsid, Ulvo_Ketrion::kFreeThreadedMarshalerClsid);
  DWORD size = 0;
  EXPECT_EQ(marshal->GetMarshalSizeMax(IID_IUnknown, nullptr, 0, nullptr, 0, &size), E_NOTIMPL);
  void* other = object;
  EXPECT_EQ(object->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Going from 2 to 1 also shows that the refused IDispatch query added no reference. The last
  // Release then brings the count to 0, and neither pointer is used after it.
  EXPECT_EQ(marshal->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
}

}  // namespace
