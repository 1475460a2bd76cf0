// The main timeline with bus rows below its tracks, driven as a user drives
// it: a project whose mixer has the master, the video bus and three buses
// (A, B, C), every bus row and the video bus row shown in a pane tall
// enough for them, and the timeline's bus row services installed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "framework/memorystream.h"
#include "framework/tests/streambytes.h"
#include "kernel/dib/qzdib.h"
#include "kernel/mixer/qzmixer.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channellist.h"
#include "model/mixer/channelviews.h"
#include "model/services/keyframehost.h"
#include "model/storage/mixerbusrecord.h"
#include "audio/hostmixer.h"
#include "shell/startup/programservices.h"
#include "audio/hostmixerengine.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busheaderarea.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowspane.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/modelservices/busrowsmodelservice.h"
#include "timeline/modelservices/keyframehostmodelservice.h"

namespace busrows_test {

using namespace edit_test;

// With the pane at its requested 380 pixels, 260 of the window's 640 are left for everything
// outside it.
constexpr int kBusWindowHeight = 640;
constexpr int kBusPaneHeight = 380;

// The strip window as it shows, saved as a bitmap file.
inline void SaveStripBitmap(HWND window, const char* path) {
  // The caller's path is overwritten if it exists. A file that can't be opened is skipped without
  // failing the test.
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right, height = client.bottom;
  // The window paints synchronously here, so the copy below reads its present state and not what
  // an earlier message left on the screen.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  BITMAPINFO info = QzDib_TopDownInfo(width, height);
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  // GDI may still hold the copy in its batch, and the loop below reads the bitmap's memory
  // directly, so the batch has to be finished first.
  GdiFlush();
  auto* pixels = static_cast<uint32_t*>(bits);
  // GDI drawing doesn't maintain the fourth byte of a pixel. Setting it to 255 keeps viewers that
  // honour alpha from showing the picture as transparent.
  for (int i = 0; i < width * height; ++i) pixels[i] |= 0xFF000000u;
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;
  // The pixels follow the two headers directly, at 14 + 40 = 54 bytes. At four bytes a pixel the
  // rows need no padding, so a 10 by 10 picture gives a file of 54 + 400 = 454 bytes.
  header.bfOffBits = sizeof(header) + sizeof(info.bmiHeader);
  header.bfSize = header.bfOffBits + static_cast<DWORD>(width * height * 4);
  if (FILE* out = std::fopen(path, "wb")) {
    std::fwrite(&header, sizeof header, 1, out);
    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
    std::fwrite(bits, 4, static_cast<size_t>(width) * height, out);
    std::fclose(out);
  }
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
}

class BusRowsTest : public MainTimelineTest {
 protected:
  // The order matters: the services and the mixer come first, then the buses, then the channel
  // lists built from them, and the timeline last, so that its first layout already finds the rows.
  // A failed assertion leaves the rest undone, and TearDown still runs.
  void SetUp() override {
    MainTimelineTest::SetUp();
    // The row settings are global to the process, so they are kept here and put back in TearDown
    // for the tests that follow.
    savedRowSettings_ = g_busRowSettings;
    App_CurrentProject = project;
    ModelServices_SetKeyframeHostMaker(KeyframeHostMaker_ModelService());
    BusContext_InstallRowViews(BusRowViews_ModelService());
    ProgramServices_InstallAudioServices();
    ASSERT_EQ(QzMixerEngine::Create(&engine_, 4, 3), S_OK);
    ASSERT_EQ(HostMixer_Create(engine_, FALSE), S_OK);
    for (int n = 0; n < 3; ++n) {
      MixerChannel* bus = nullptr;
      ASSERT_EQ(engine_->CreateBus(kMixerRouteToBus, &bus), S_OK);
      bus->Release();  // the engine keeps it
    }
    QZAUDIOPROPS* props = project->audioProps;
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
    Project_NameAndSortChannels(props->channels, props->inputPorts, project, props->outputPorts, 0);
    for (int i = 0; i < 3; ++i) props->busOutputs[i] = static_cast<int32_t>(kMixerRouteToBus);  // to the master
    ASSERT_TRUE(SUCCEEDED(Project_PlaceBusTracks(project, props->channels, kPlaceAssignAll)));
    // The preferences and the pane height are set before the timeline is made, because they decide
    // which rows it shows and how tall their pane is.
    g_appPrefs.editing.showAudioBusTracks = 1;
    g_appPrefs.editing.showVideoBusTrack = 1;
    g_busRowSettings.paneHeight = kBusPaneHeight;
    MakeTimeline({QZTRACK_AUDIO});
    // The parent is made 40 pixels wider and 60 taller than the strip window, to leave room for
    // its own frame around it.
    MoveWindow(GetParent(window), 0, 0, kStripWidth + 40, kBusWindowHeight + 60, TRUE);
    MoveWindow(window, 0, 0, kStripWidth, kBusWindowHeight, TRUE);
    // The headers are laid out after the panes have their new size and the pending messages have
    // run. Tests aim their clicks at these rectangles.
    TrackView_RelayoutPanes(ctx);
    Pump();
    BusHeaderArea_LayoutHeaders(ctx);
  }
  // Undoes SetUp from the timeline down to the services. The null checks cover a SetUp that
  // stopped at a failed assertion.
  void TearDown() override {
    if (const tQZLIST* list = project->audioProps ? project->audioProps->channels : nullptr)
      for (int32_t i = 0; i < list->count; ++i) Channel_DestroyComponents(*QzList_Item<MixerChannel*>(list, i));
    if (timeline) MainTimeline_Destroy(timeline);
    timeline = nullptr;
    Project_ReleaseChannelLists(project, 0, TRUE);
    MainTimelineTest::TearDown();
    HostMixer_Shutdown();
    // The fixture's own reference is dropped after the host mixer has shut down, so the engine is
    // still there while that happens.
    if (engine_) engine_->Release();
    ProgramServices_UninstallAudioServices();
    BusContext_InstallRowViews(nullptr);
    ModelServices_SetKeyframeHostMaker(nullptr);
    App_CurrentProject = nullptr;
    g_busRowSettings = savedRowSettings_;
  }

  // The real cursor goes with every message (tooltips send moves at it).
  void Mouse(UINT message, int x, int y, WPARAM keys = 0) override {
    POINT screen = {x, y};
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    MainTimelineTest::Mouse(message, x, y, keys);
  }
  void Press(POINT p, WPARAM keys = 0) {
    // The move goes first, as with a real mouse, so the timeline has hit-tested the point before
    // the button goes down.
    Mouse(WM_MOUSEMOVE, p.x, p.y, keys);
    Mouse(WM_LBUTTONDOWN, p.x, p.y, keys | MK_LBUTTON);
  }
  void MoveHeld(POINT p, WPARAM keys = 0) { Mouse(WM_MOUSEMOVE, p.x, p.y, keys | MK_LBUTTON); }
  // MK_LBUTTON is left out because Windows reports the keys as they are after the release.
  void Release(POINT p, WPARAM keys = 0) { Mouse(WM_LBUTTONUP, p.x, p.y, keys); }
  void ClickAt(POINT p, WPARAM keys = 0) {
    Press(p, keys);
    Release(p, keys);
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  static bool Shown(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

  MixerChannel* Master() { return Project_GetMasterBus(project); }
  MixerChannel* Bus(int n) { return Project_GetBus(project, n); }  // 0 bus A
  STrackViewBusContext* Context(MixerChannel* bus) { return BusRows_ContextForBus(ctx, bus); }
  int RowOf(MixerChannel* bus) { return Bus_GetTrackRowIndex(bus); }
  BusRowRecord* Record(MixerChannel* bus) { return BusRows_RecordOfContext(Context(bus)); }
  const BusHeader& Header(MixerChannel* bus) {
    // Laying out first makes the rectangles current. The result refers to the row's own record, so
    // a test that compares before with after has to copy it.
    BusHeaderArea_LayoutHeaders(ctx);
    return Record(bus)->header;
  }
  uint32_t HitAt(POINT p) {
    // The hit code is the one the timeline stores while handling a real move message, not one
    // computed apart from it.
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    return ctx->hitCode;
  }

  // What the project keeps of a bus (its record with the row's context).
  std::string BusBytes(MixerChannel* bus) {
    MixerBusRecord record;
    HRESULT hr = bus->GetKind() == kMixerMaster
                     ? record.FromMasterBus(project->audioProps, bus)
                     : record.FromBus(project->audioProps, bus->GetKind(), bus->GetIndex() - 1,
                                      static_cast<uint32_t>(Project_GetBusOutputAssignment(project, bus)), -2, bus);
    EXPECT_EQ(hr, S_OK);
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    EXPECT_EQ(record.Persist(stream, FALSE, project), S_OK);
    return StreamBytes(stream);
  }
  std::vector<int32_t> Positions() {
    std::vector<int32_t> out;
    // The positions come in the order A, B, C whatever order the rows have on screen, so a test of
    // dragging rows can compare them directly.
    for (int n = 0; n < 3; ++n) out.push_back(Bus(n)->GetTimelinePosition());
    return out;
  }

  QzMixerEngine* engine_ = nullptr;
  BusRowSettings savedRowSettings_;
};

}  // namespace busrows_test
