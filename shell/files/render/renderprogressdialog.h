// The controls of the render progress dialog (166), shared by the render
// job's progress window (shell/files/render/renderjob.h), the take render's and the
// real-time render's (shell/transport/realtimerenderdialog.h).
#pragma once

#include <windows.h>

enum : int {
  kRenderDialogTitle = 1562,
  kRenderDialogDoneBar = 1559,
  kRenderDialogRemaining = 1556,
  kRenderDialogElapsed = 1563,
  kRenderDialogCloseWhenDone = 1724,
  kRenderDialogOpen = 1723,
  kRenderDialogOpenFolder = 1722,
  kRenderDialogOverallBar = 1558,    // the render job's dialog: all jobs queued
  kRenderDialogOverallLabel = 1565,
  kRenderDialogElapsedLabel = 1564,
  kRenderDialogRemainingLabel = 1557,
};
// How often the dialog's times are refreshed.
constexpr UINT kRenderDialogUpdateMs = 950;
