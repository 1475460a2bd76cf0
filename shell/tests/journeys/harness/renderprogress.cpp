/*
 * Reads a render's completion from the Open Folder button, which must exist, be visible and be
 * enabled; a null window counts as not completed.
 */
#include "shell/tests/journeys/harness/renderprogress.h"

#include "shell/files/render/renderprogressdialog.h"

namespace journey {

bool RenderWindowShowsCompleted(HWND progress) {
  HWND folder = progress ? GetDlgItem(progress, kRenderDialogOpenFolder) : nullptr;
  return folder && IsWindowVisible(folder) && IsWindowEnabled(folder);
}

}  // namespace journey
