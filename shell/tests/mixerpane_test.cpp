// The frame's Mixer and Surround Panner dock windows: the mixer fills its
// tool window with the current project's strips (a new project's channel
// lists built from the host mixer, which nothing else has done yet), a bus
// inserted by the frame's command gets a strip, closing the tool window takes
// the mixer with it and reopening it brings the mixer back; the panner opens
// in its own tool window.
#include <gtest/gtest.h>

#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "audio/mixer/mixersettings.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/surroundpanner.h"
#include "audio/mixerwindowmodelservice.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/commandids.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/services/hostmixer.h"
#include "model/services/mixerwindow.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/mixerpane.h"
#include "shell/layouts/windowset.h"
#include "shell/tests/framefixture.h"

namespace {

using framefixture::FrameTest;

class MixerPaneTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (HasFatalFailure()) return;
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ModelServices_SetMixerWindow(MixerWindow_ModelService());
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 4, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
    ASSERT_EQ(nullptr, Project_GetBusList(App_CurrentProject)) << "a new project starts without channel lists";
    // The preview strip hidden, whatever the commands of other tests left.
    savedSettings = g_mixerSettings;
    g_mixerSettings.showPreview = FALSE;
    ASSERT_EQ(S_OK, MixerPane_Start());
  }
  void TearDown() override {
    MixerPane_Stop();
    if (App_CurrentProject) Project_ReleaseChannelLists(App_CurrentProject, 0, TRUE);
    HostMixer_Shutdown();
    if (engine) engine->Release();
    ModelServices_SetMixerWindow(nullptr);
    ModelServices_SetHostMixer(nullptr);
    g_mixerSettings = savedSettings;
    FrameTest::TearDown();
  }
  static DockWindow* Tool(UINT command) {
    for (int kind = 0; kind < kWindowSetKinds; ++kind)
      if (WindowSet_KindCommand(kind) == command) return DockManager_FindKind(Frame_GetContext()->docks, kind);
    return nullptr;
  }
  // The idle step's refresh of what the commands changed.
  static void Refresh() {
    RefreshMasks masks;
    masks.project = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_PROJECT], 0));
    masks.ui = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_UI], 0));
    Frame_ApplyRefresh(Frame_GetContext(), masks, TRUE);
  }
  static int ShownStrips() {
    OutMix* pane = MixerWindow_Pane();
    int shown = 0;
    for (int i = 0; pane && i < pane->StripCount(); ++i) shown += pane->IsShown(pane->StripAt(i)) ? 1 : 0;
    return shown;
  }

  QzMixerEngine* engine = nullptr;
  MixerSettings savedSettings{};
};

TEST_F(MixerPaneTest, TheMixerFillsItsDockWindowAndFollowsItsCommands) {
  DockWindow* tool = Tool(CMD_VIEW_MIXER);
  if (!tool) {
    Send(CMD_VIEW_MIXER);
    tool = Tool(CMD_VIEW_MIXER);
  }
  ASSERT_NE(nullptr, tool);
  HWND mixer = MixerWindow_Handle();
  ASSERT_NE(nullptr, mixer);
  EXPECT_EQ(tool->window, GetParent(mixer));
  RECT toolClient{}, mixerRect{};
  GetClientRect(tool->window, &toolClient);
  GetClientRect(mixer, &mixerRect);
  EXPECT_EQ(toolClient.right, mixerRect.right);
  EXPECT_EQ(toolClient.bottom, mixerRect.bottom);
  QZPROJECT* project = App_CurrentProject;
  ASSERT_NE(nullptr, Project_GetMasterBus(project));
  EXPECT_NE(nullptr, MixerWindow_Pane()->FindStrip(Project_GetMasterBus(project)));
  EXPECT_EQ(1, ShownStrips()) << "the master alone";
  // Insert > Audio Bus through the frame: a bus, and its strip after the refresh.
  Send(CMD_INSERT_AUDIO_BUS);
  Refresh();
  ASSERT_EQ(1, Project_GetBusCount(project));
  EXPECT_NE(nullptr, MixerWindow_Pane()->FindStrip(Project_GetBusByKind(project, kMixerBus, 1)));
  EXPECT_EQ(2, ShownStrips());
  // The tool window closed takes the mixer with it; opened again, the mixer is back.
  Send(CMD_VIEW_MIXER);
  EXPECT_EQ(nullptr, Tool(CMD_VIEW_MIXER));
  EXPECT_EQ(nullptr, MixerWindow_Handle());
  Send(CMD_VIEW_MIXER);
  ASSERT_NE(nullptr, Tool(CMD_VIEW_MIXER));
  ASSERT_NE(nullptr, MixerWindow_Handle());
  EXPECT_EQ(Tool(CMD_VIEW_MIXER)->window, GetParent(MixerWindow_Handle()));
  EXPECT_EQ(2, ShownStrips());
}

TEST_F(MixerPaneTest, TheSurroundPannerOpensInItsOwnDockWindow) {
  if (Tool(CMD_VIEW_SURROUND_PANNER)) Send(CMD_VIEW_SURROUND_PANNER);
  ASSERT_EQ(nullptr, SurroundPanner_Window());
  Send(CMD_VIEW_SURROUND_PANNER);
  DockWindow* tool = Tool(CMD_VIEW_SURROUND_PANNER);
  ASSERT_NE(nullptr, tool);
  ASSERT_NE(nullptr, SurroundPanner_Window());
  EXPECT_EQ(tool->window, GetParent(SurroundPanner_Window()));
  Send(CMD_VIEW_SURROUND_PANNER);
  EXPECT_EQ(nullptr, SurroundPanner_Window());
}

}  // namespace
