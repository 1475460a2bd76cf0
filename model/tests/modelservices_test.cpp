// The model's calls into later subsystems: they reach whatever start-up
// installed, and give their quiet answers while nothing is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/services/controlsurfacefeed.h"
#include "model/services/hostmixer.h"
#include "model/services/toolwindows.h"
#include "model/services/transport.h"
#include "model/services/waitcursor.h"

namespace {

class FakeTransport : public IModelTransport {
 public:
  int64_t GetPosition(int) override { return position; }
  BOOL IsPlaying() override { return playing; }
  BOOL IsPlayingAny() override { return playing; }
  BOOL IsRecording() override { return FALSE; }
  BOOL IsAnyActive() override { return playing; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return FALSE; }
  void StopPreview() override { ++previewStops; }
  HRESULT Suspend() override { ++holds; return S_OK; }
  HRESULT ResumeHeld() override { --holds; return S_OK; }

  int64_t position = 0;
  BOOL playing = FALSE;
  int previewStops = 0;
  int holds = 0;
};

class FakeFeed : public IModelControlSurfaceFeed {
 public:
  HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void* object) override {
    changes.push_back(change);
    objects.push_back(object);
    return S_OK;
  }
  int IsActive() override { return -1; }
  void RefreshChannelList() override { ++refreshes; }

  std::vector<ControlSurfaceChangeEvent> changes;
  std::vector<void*> objects;
  int refreshes = 0;
};

// Takes the installed services away for one test and puts them back after.
class ModelServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTransport = ModelServices_GetTransport();
    savedFeed = ModelServices_GetControlSurfaceFeed();
    savedMixer = ModelServices_GetHostMixer();
    savedWindows = ModelServices_GetToolWindows();
    savedCursor = ModelServices_GetWaitCursor();
    ModelServices_SetToolWindows(nullptr);
    ModelServices_SetWaitCursor(nullptr);
    ModelServices_SetTransport(nullptr);
    ModelServices_SetControlSurfaceFeed(nullptr);
    ModelServices_SetHostMixer(nullptr);
  }
  void TearDown() override {
    ModelServices_SetWaitCursor(savedCursor);
    ModelServices_SetToolWindows(savedWindows);
    ModelServices_SetHostMixer(savedMixer);
    ModelServices_SetControlSurfaceFeed(savedFeed);
    ModelServices_SetTransport(savedTransport);
  }
  IModelTransport* savedTransport = nullptr;
  IModelControlSurfaceFeed* savedFeed = nullptr;
  IModelHostMixer* savedMixer = nullptr;
  IModelToolWindows* savedWindows = nullptr;
  IModelWaitCursor* savedCursor = nullptr;
};

TEST_F(ModelServicesTest, WithoutServicesTheModelSeesAStillProgram) {
  EXPECT_EQ(TransportClient_GetPosition(0), 0);
  EXPECT_FALSE(TransportClient_IsPlaying());
  EXPECT_FALSE(TransportClient_IsAnyActive());
  EXPECT_EQ(TransportClient_Suspend(), S_FALSE);
  EXPECT_EQ(TransportClient_ResumeHeld(), S_FALSE);
  TransportClient_StopPreview();

  int object = 0;
  EXPECT_EQ(ControlSurface_NotifyChange(4, 0x10000, 1, &object), S_FALSE);
  EXPECT_EQ(ControlSurface_NotifyChannelChange(&object, -1, 0x10000, 1), S_FALSE);
  EXPECT_EQ(ControlSurface_IsActive(), 0);
  ControlSurface_RefreshChannelList();

  void* out = &object;
  EXPECT_EQ(HostMixer_QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(HostMixer_IsMixerRunning());
  EXPECT_EQ(HostMixer_GetMixer(), nullptr);
  EXPECT_EQ(HostMixer_SetDriver(0, L"none", 5), E_UNEXPECTED);
  EXPECT_EQ(HostMixer_CountMIDIOutPorts(TRUE), 0);

  EXPECT_EQ(ToolWindows_GetMainFrame(), nullptr);
  ToolWindows_CloseProjectWindows();
  ToolWindows_NotifyEventChanged(nullptr);
  { ModelWaitCursor wait; }
}

TEST_F(ModelServicesTest, CallsReachTheInstalledTransportUntilItIsTakenBack) {
  FakeTransport transport;
  transport.position = 12345;
  transport.playing = TRUE;
  ModelServices_SetTransport(&transport);
  EXPECT_EQ(TransportClient_GetPosition(0), 12345);
  EXPECT_TRUE(TransportClient_IsPlaying());
  EXPECT_EQ(TransportClient_Suspend(), S_OK);
  EXPECT_EQ(transport.holds, 1);
  EXPECT_EQ(TransportClient_ResumeHeld(), S_OK);
  EXPECT_EQ(transport.holds, 0);
  TransportClient_StopPreview();
  EXPECT_EQ(transport.previewStops, 1);

  ModelServices_SetTransport(nullptr);
  EXPECT_FALSE(TransportClient_IsPlaying());
  EXPECT_EQ(TransportClient_GetPosition(0), 0);
}

TEST_F(ModelServicesTest, ChangesReachTheFeedWithTheirWords) {
  FakeFeed feed;
  ModelServices_SetControlSurfaceFeed(&feed);
  int object = 0;
  EXPECT_EQ(ControlSurface_NotifyChange(5, 0x40000, 2, &object, 7, 8), S_OK);
  EXPECT_EQ(ControlSurface_NotifyChannelChange(&object, 3, 0x10000, 16), S_OK);
  EXPECT_EQ(ControlSurface_IsActive(), -1);
  ControlSurface_RefreshChannelList();

  ASSERT_EQ(feed.changes.size(), 2u);
  EXPECT_EQ(feed.changes[0].type, 5);
  EXPECT_EQ(feed.changes[0].scope, 0x40000u);
  EXPECT_EQ(feed.changes[0].mask, 2u);
  EXPECT_EQ(feed.changes[0].words[1], 7u);
  EXPECT_EQ(feed.changes[0].words[2], 8u);
  EXPECT_EQ(feed.objects[0], &object);
  EXPECT_EQ(feed.changes[1].type, 4);  // a channel change is an object change of one channel
  EXPECT_EQ(feed.changes[1].words[1], 3u);
  EXPECT_EQ(feed.changes[1].words[2], 1u);
  EXPECT_EQ(feed.refreshes, 1);
}

}  // namespace

namespace {

// Counts what it is asked; the wait cursor hands out a token per show.
class FakeWindows : public IModelToolWindows, public IModelWaitCursor {
 public:
  HWND GetMainFrame() override { return reinterpret_cast<HWND>(0x51); }
  void CloseProjectToolWindows() override { log.push_back("close"); }
  void NotifyEventChanged(QZEVENT* event) override { log.push_back(event ? "event" : "null event"); }
  void* Show() override {
    log.push_back("show");
    return &token;
  }
  void Restore(void* previous) override { log.push_back(previous == &token ? "restore" : "restore other"); }
  std::vector<std::string> log;
  int token = 0;
};

TEST_F(ModelServicesTest, WindowCallsReachTheShellUntilItIsTakenBack) {
  FakeWindows shell;
  ModelServices_SetToolWindows(&shell);
  ModelServices_SetWaitCursor(&shell);
  EXPECT_EQ(ToolWindows_GetMainFrame(), reinterpret_cast<HWND>(0x51));
  ToolWindows_CloseProjectWindows();
  int event = 0;
  ToolWindows_NotifyEventChanged(reinterpret_cast<QZEVENT*>(&event));
  {
    ModelWaitCursor wait;
    // Taken back while the cursor shows: it still goes back through the shell that showed it.
    ModelServices_SetWaitCursor(nullptr);
  }
  { ModelWaitCursor quiet; }
  ModelServices_SetToolWindows(nullptr);
  ToolWindows_CloseProjectWindows();
  EXPECT_EQ(ToolWindows_GetMainFrame(), nullptr);
  EXPECT_EQ(shell.log, (std::vector<std::string>{"close", "event", "show", "restore"}));
}

}  // namespace
