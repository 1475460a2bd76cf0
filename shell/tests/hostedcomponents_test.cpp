// The hosted runtime's start-up where no .NET runtime is installed, the
// render-status arguments raised to scripts and the free-threaded root.
#include <gtest/gtest.h>

#include <string>

#include "kernel/ketrionunknown.h"
#include "kernel/qzerrorhandler.h"
#include "kernel/qzresult.h"
#include "shell/clrhost.h"
#include "shell/scriptevents.h"

namespace {

struct Boxes {
  std::wstring text;
  UINT style = 0;
  int count = 0;
};

int Box(void* context, HWND, const wchar_t*, const wchar_t* text, UINT style) {
  auto* boxes = static_cast<Boxes*>(context);
  boxes->text = text ? text : L"";
  boxes->style = style;
  ++boxes->count;
  return IDOK;
}

TEST(ClrHostTest, WithoutARuntimeStartUpFailsWithTheErrorBoxAndKeepsNothing) {
  Boxes boxes;
  QzErrorHandler_SetBoxHook(&Box, &boxes);
  const HRESULT hr = App_StartClrHost();
  QzErrorHandler_SetBoxHook(nullptr, nullptr);
  ASSERT_TRUE(FAILED(hr)) << "this machine has no .NET runtime";
  EXPECT_EQ(boxes.count, 1);
  EXPECT_TRUE(boxes.style & MB_ICONWARNING);
  EXPECT_NE(boxes.text.find(L".NET Framework"), std::wstring::npos) << std::string(boxes.text.begin(), boxes.text.end());
  EXPECT_EQ(App_GetClrHost(), nullptr);
  EXPECT_EQ(App_GetHostAppObject(), nullptr);
  App_StopClrHost();

  CCLRHost host;
  EXPECT_TRUE(FAILED(host.Start(kClrRuntimeVersion)));
  EXPECT_FALSE(host.Started());
  EXPECT_EQ(host.GetAppDomain(), nullptr);
}

TEST(ScriptEventsTest, RenderStatusMapsTheResult) {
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
    SysFreeString(text);
    EXPECT_EQ(face->AddRef(), 1u);
    EXPECT_EQ(face->Release(), 0u) << "arguments live on the caller's stack";
    EXPECT_EQ(face->get_Status(nullptr), E_POINTER);
  }
  Scripting::RenderStatusEventArgs args(0, S_OK);
  void* out = &args;
  EXPECT_EQ(args.QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(args.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ScriptEventsTest, TheFreeThreadedRootCountsAndAnswersIMarshal) {
  auto* object = new Ulvo_Ketrion::FTMUnknown;
  IMarshal* marshal = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
  EXPECT_EQ(object->RefCount(), 2);
  CLSID clsid{};
  EXPECT_EQ(marshal->GetUnmarshalClass(IID_IUnknown, nullptr, 0, nullptr, 0, &clsid), S_OK);
  EXPECT_EQ(clsid, Ulvo_Ketrion::kFreeThreadedMarshalerClsid);
  DWORD size = 0;
  EXPECT_EQ(marshal->GetMarshalSizeMax(IID_IUnknown, nullptr, 0, nullptr, 0, &size), E_NOTIMPL);
  void* other = object;
  EXPECT_EQ(object->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(marshal->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
}

}  // namespace
