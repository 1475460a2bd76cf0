// The Edit Details window as the frame's tool window: View.EditDetails opens
// it filled with the current project's rows and closes it again, and the
// frame's refresh keeps its rows following the project.
#include <gtest/gtest.h>

#include "model/core/markers.h"
#include "model/services/markerstreams.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "persistence/markerstreamsmodelservice.h"
#include "shell/docking/dockmanager.h"
#include "shell/frame/editdetailspane.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/tests/framefixture.h"
#include "timeline/edit/details/editdetailswindow.h"

namespace {

using framefixture::FrameTest;

class EditDetailsPaneTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    saved_ = g_editDetailsPrefs;
    g_editDetailsPrefs = EditDetailsPrefs{};
    g_editDetailsPrefs.view = kDetailsViewMarkers;
    ASSERT_EQ(EditDetailsPane_Start(), S_OK);
  }
  void TearDown() override {
    EditDetailsPane_Stop();
    g_editDetailsPrefs = saved_;
    FrameTest::TearDown();
    ModelServices_SetMarkerStreams(nullptr);
  }
  EditDetailsPrefs saved_;
};

TEST_F(EditDetailsPaneTest, TheViewCommandOpensTheToolWindowWithTheProjectsRowsAndClosesIt) {
  AddMarker(App_CurrentProject, 10000000, L"one");
  AddMarker(App_CurrentProject, 20000000, L"two");
  ASSERT_EQ(Send(kEditDetailsToggleCommand).result, S_OK);
  DockWindow* tool = DockManager_FindKind(Frame_GetContext()->docks, kEditDetailsToolWindow);
  ASSERT_NE(tool, nullptr);
  EditDetailsWindow* details = EditDetails_Current();
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(GetParent(details->window), tool->window);
  EXPECT_EQ(details->project, App_CurrentProject);
  EXPECT_EQ(EditDetails_RowCount(details), 2);
  // It fills the tool window as that one changes size.
  MoveWindow(tool->window, 0, 0, 640, 300, TRUE);
  RECT toolClient{}, client{};
  GetClientRect(tool->window, &toolClient);
  GetClientRect(details->window, &client);
  EXPECT_TRUE(EqualRect(&toolClient, &client));
  // A marker added in an undo step comes in with the frame's next refresh.
  ASSERT_TRUE(SUCCEEDED(UndoBegin(App_CurrentProject, 9, nullptr)));
  UndoRecordMarker(App_CurrentProject, nullptr, kUndoKindMarkers);
  AddMarker(App_CurrentProject, 30000000, L"three");
  UndoMarkModified(App_CurrentProject);
  UndoEnd(App_CurrentProject, FALSE);
  RefreshMasks masks;
  masks.project = 0x80;
  Frame_ApplyRefresh(Frame_GetContext(), masks, TRUE);
  EXPECT_EQ(EditDetails_RowCount(details), 3);

  ASSERT_EQ(Send(kEditDetailsToggleCommand).result, S_OK);
  EXPECT_EQ(EditDetails_Current(), nullptr);
  EXPECT_EQ(DockManager_FindKind(Frame_GetContext()->docks, kEditDetailsToolWindow), nullptr);
  EXPECT_EQ(g_editDetailsPrefs.view, kDetailsViewMarkers);
}

}  // namespace
