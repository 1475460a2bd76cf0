// Start-up installs what the timeline's event commands open: the trimmer
// dock's opener with the timeline group, the media pool's event windows with
// the media group. While installed the commands no longer wait; once taken
// back they wait again. The trimmer opener opens nothing before the
// trimmer's start-up step has run.
#include <gtest/gtest.h>

#include "kernel/vocabulary/commandids.h"
#include "shell/frame/trimmerdock.h"
#include "shell/startup/programservices.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/openers/eventopeners.h"

TEST(EventOpenerServices, StartUpInstallsTheTrimmerAndEventWindowOpenersAndTakesThemBack) {
  const UINT trimmerCommand = CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER;
  const UINT windowCommands[] = {CMD_EVENT_PROPERTIES, CMD_EVENT_MEDIA_PROPERTIES, CMD_EVENT_RED_EYE_REDUCTION};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(nullptr, TrackView_TrimmerOpener());
    EXPECT_NE(0u, TrackView_CommandWaitsFor(trimmerCommand));
    for (UINT id : windowCommands) EXPECT_NE(0u, TrackView_CommandWaitsFor(id)) << id;

    ProgramServices_InstallMediaServices();
    ProgramServices_InstallTimelineServices();
    EXPECT_EQ(TrimmerDock_TrimmerOpener(), TrackView_TrimmerOpener());
    EXPECT_EQ(0u, TrackView_CommandWaitsFor(trimmerCommand));
    for (UINT id : windowCommands) EXPECT_EQ(0u, TrackView_CommandWaitsFor(id)) << id;
    EXPECT_EQ(S_FALSE, TrackView_TrimmerOpener()->OpenEvent(nullptr, false)) << "no trimmer step, nothing opened";

    ProgramServices_UninstallTimelineServices();
    ProgramServices_UninstallMediaServices();
    EXPECT_EQ(nullptr, TrackView_TrimmerOpener());
    EXPECT_NE(0u, TrackView_CommandWaitsFor(trimmerCommand));
    for (UINT id : windowCommands) EXPECT_NE(0u, TrackView_CommandWaitsFor(id)) << id;
  }
}
