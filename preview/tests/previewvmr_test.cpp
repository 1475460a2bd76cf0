// The VMR-9 display path: the push source's pin on its own, the graph built
// with the program's push source feeding a renderer (the Null Renderer put in
// through the renderer seam, as the VMR-9 needs a display), and the preview
// falling back to GDI where the VMR-9 cannot be set up (Wine's null driver)
// or its creation is made to fail through the seam.
#include <gtest/gtest.h>

#include <dshow.h>

#include "preview/previewobject/previewobject.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewobject/vmrgraph.h"
#include "preview/tests/previewfixture.h"

namespace {

// {C1F400A4-3F08-11D3-9F0B-006008039E37}
const CLSID kClsidNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

HRESULT NullRenderer(IBaseFilter** out) {
  return CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(out));
}
HRESULT NoRenderer(IBaseFilter** out) {
  *out = nullptr;
  return REGDB_E_CLASSNOTREG;
}
// The factories as the graph takes them.
struct RendererFactory final : IVmrRendererFactory {
  explicit RendererFactory(HRESULT (*make)(IBaseFilter**)) : make(make) {}
  HRESULT Create(IBaseFilter** renderer) override { return make(renderer); }
  HRESULT (*make)(IBaseFilter**);
};
RendererFactory g_nullRenderer(&NullRenderer), g_noRenderer(&NoRenderer);

struct ComScope {
  ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ~ComScope() { CoUninitialize(); }
};

TEST(VmrSourcePin, QueryAcceptTakesWiderSurfacesAndEnumeratesOnePin) {
  VMRSourceFilter* source = nullptr;
  ASSERT_EQ(VMRSource_Create(&source), S_OK);
  ASSERT_EQ(VMRSource_SetFormat(source, 720, 480), S_OK);
  VIDEOINFOHEADER vih{};
  vih.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 768, -480, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_RGB32;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof(vih);
  type.pbFormat = reinterpret_cast<BYTE*>(&vih);
  IPin* pin = VMRSource_Pin(source);
  EXPECT_EQ(pin->QueryAccept(&type), S_OK);
  EXPECT_EQ(VMRSource_Stride(source), 3072);
  vih.bmiHeader.biHeight = 576;
  EXPECT_EQ(pin->QueryAccept(&type), S_FALSE);
  vih.bmiHeader.biHeight = 480;
  vih.bmiHeader.biWidth = 640;
  EXPECT_EQ(pin->QueryAccept(&type), S_FALSE);
  vih.bmiHeader.biWidth = 720;
  vih.bmiHeader.biBitCount = 24;
  EXPECT_EQ(pin->QueryAccept(&type), S_FALSE);
  PIN_DIRECTION dir;
  EXPECT_EQ(pin->QueryDirection(&dir), S_OK);
  EXPECT_EQ(dir, PINDIR_OUTPUT);
  IPin* other = nullptr;
  EXPECT_EQ(pin->ConnectedTo(&other), VFW_E_NOT_CONNECTED);

  IEnumPins* pins = nullptr;
  ASSERT_EQ(VMRSource_Filter(source)->EnumPins(&pins), S_OK);
  IPin* got[2] = {};
  ULONG fetched = 0;
  EXPECT_EQ(pins->Next(1, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0], pin);
  got[0]->Release();
  EXPECT_EQ(pins->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(pins->Reset(), S_OK);
  EXPECT_EQ(pins->Skip(1), S_OK);
  EXPECT_EQ(pins->Skip(1), S_FALSE);
  IEnumPins* clone = nullptr;
  ASSERT_EQ(pins->Clone(&clone), S_OK);
  EXPECT_EQ(clone->Next(1, got, &fetched), S_OK);
  got[0]->Release();
  clone->Release();
  pins->Release();
  FILTER_INFO info{};
  EXPECT_EQ(VMRSource_Filter(source)->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"VMRSourceFilter");
  VMRSource_Release(source);
}

// The graph with the program's push source: built, run (black first), frames
// pushed; a frame of another size is refused; a window change reconnects.
TEST(VmrGraphPush, SourceFeedsTheRendererAndRefusesOtherSizes) {
  ComScope com;
  VMRGraph_InstallRendererFactory(&g_nullRenderer);
  {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 720, 480, nullptr, nullptr, nullptr, nullptr);
    VMRGraph graph;
    const HRESULT built = graph.Build(window);
    if (built == REGDB_E_CLASSNOTREG) GTEST_SKIP() << "no Null Renderer here";
    ASSERT_EQ(built, S_OK);
    ASSERT_EQ(graph.SetFormat(720, 480), S_OK);
    EXPECT_EQ(graph.Present(nullptr, nullptr, 0), S_FALSE) << "a stopped graph shows nothing";
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(graph.Delivered(), 1) << "pausing from stopped shows black";
    std::vector<uint8_t> frame(720 * 480 * 4, 200);
    BITMAPINFOHEADER h{sizeof(h), 720, 480, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(graph.Present(&h, frame.data(), 720 * 4), S_OK);
    EXPECT_EQ(graph.Delivered(), 6);
    BITMAPINFOHEADER small{sizeof(small), 640, 480, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(graph.Present(&small, frame.data(), 640 * 4), S_FALSE);
    HWND second = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(graph.SetWindow(second), S_OK);
    EXPECT_TRUE(graph.Running());
    EXPECT_EQ(graph.Present(&h, frame.data(), 720 * 4), S_OK);
    graph.Teardown(E_ABORT);
    EXPECT_EQ(graph.Present(&h, frame.data(), 720 * 4), E_ABORT) << "a torn-down graph keeps its status";
    DestroyWindow(second);
    DestroyWindow(window);
  }
  VMRGraph_InstallRendererFactory(nullptr);
}

// The preview window in display mode 3.
class PreviewVmrTest : public previewtest::PreviewProjectFixture {
 protected:
  void SetUp() override {
    previewtest::PreviewProjectFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    BuildTwoTracks();
    OpenWindow();
  }
  void TearDown() override {
    g_previewPrefs.displayMode = kPreviewDisplayResampled;
    VMRGraph_InstallRendererFactory(nullptr);
    previewtest::PreviewProjectFixture::TearDown();
  }
  CQzAXVideoPreview2* Output() { return static_cast<CQzAXVideoPreview2*>(VideoPreview_GetOutputObject(0)); }
  std::vector<uint32_t> PictureAt(int64_t frame) {
    MoveCursorAndWait(frame);
    SettleOutput();
    return ShownPicture();
  }
};

// Where the VMR-9 cannot be set up (a forced failure, and Wine's own under the
// null driver), the failure is kept and the frame is drawn as in mode 1.
TEST_F(PreviewVmrTest, FailedGraphsFallBackToTheGdiPicture) {
  const std::vector<uint32_t> gdi = PictureAt(30);
  SetCursorFrame(0);
  MoveCursorAndWait(0);
  g_previewPrefs.displayMode = kPreviewDisplayVmr9;
  for (bool forced : {true, false}) {
    VMRGraph_InstallRendererFactory(forced ? &g_noRenderer : nullptr);
    MoveCursorAndWait(forced ? 5 : 6);
    SettleOutput();
    const std::vector<uint32_t> shown = PictureAt(30);
    LONG delivered = 0;
    const HRESULT status = Output()->VmrStatus(&delivered);
    std::printf("%s: VMR-9 graph status 0x%08lx\n", forced ? "forced failure" : "Wine's VMR-9",
                static_cast<unsigned long>(status));
    if (forced) {
      EXPECT_EQ(status, REGDB_E_CLASSNOTREG);
    }
    if (SUCCEEDED(status)) {
      EXPECT_GT(delivered, 0) << "a working VMR-9 takes the frames";
    } else {
      EXPECT_TRUE(shown == gdi) << "the fallback draws the GDI picture";
    }
    // Leaving mode 3 deletes the graph; the next choice starts afresh.
    g_previewPrefs.displayMode = kPreviewDisplayResampled;
    PictureAt(7);
    EXPECT_EQ(Output()->VmrStatus(nullptr), E_PENDING);
    g_previewPrefs.displayMode = kPreviewDisplayVmr9;
  }
}

// With a renderer that runs here, the preview's frames go through the push source.
TEST_F(PreviewVmrTest, FramesGoThroughThePushSourceWhenTheGraphRuns) {
  VMRGraph_InstallRendererFactory(&g_nullRenderer);
  g_previewPrefs.displayMode = kPreviewDisplayVmr9;
  PictureAt(12);
  LONG first = 0;
  const HRESULT status = Output()->VmrStatus(&first);
  if (status == REGDB_E_CLASSNOTREG) GTEST_SKIP() << "no Null Renderer here";
  ASSERT_EQ(status, S_OK);
  EXPECT_GE(first, 2) << "black, then the frame";
  PictureAt(20);
  LONG second = 0;
  Output()->VmrStatus(&second);
  EXPECT_GT(second, first);
}

}  // namespace
