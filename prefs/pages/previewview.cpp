#include "prefs/pages/previewview.h"

#include "prefs/pages/prefspage.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewwindow.h"

namespace {

// The window's background commands by background (0 default, 1 white, 2 black).
constexpr UINT kBackgroundCommands[] = {kPreviewCmdBackgroundSkin, kPreviewCmdBackgroundWhite, kPreviewCmdBackgroundBlack};

}  // namespace

void PreviewView_TakeFromWindow(PrefsSheetContext* context) {
  if (!context) return;
  context->previewBackground = g_previewPrefs.background;
  context->previewSimulateAspect = g_previewPrefs.simulateDeviceAspect ? 1 : 0;
  context->previewSizeMode = g_previewPrefs.sizeMode;
  context->previewViewMark = 0;
}

void PreviewView_GiveToWindow(const PrefsSheetContext& context) {
  const int32_t background = context.previewBackground;
  if (background >= 0 && background < static_cast<int32_t>(sizeof(kBackgroundCommands) / sizeof(kBackgroundCommands[0])) &&
      background != g_previewPrefs.background) {
    // The window repaints its background; without one the option is kept for it.
    if (!VideoPreview_ForwardCommand(kBackgroundCommands[background], 0) && g_previewPrefs.background != background)
      g_previewPrefs.background = background;
  }
  const int32_t aspect = context.previewSimulateAspect ? 1 : 0;
  if (aspect != (g_previewPrefs.simulateDeviceAspect ? 1 : 0)) {
    // The window's command switches it and lays the picture out again.
    VideoPreview_ForwardCommand(kPreviewCmdSimulateAspect, 0);
    if ((g_previewPrefs.simulateDeviceAspect ? 1 : 0) != aspect) g_previewPrefs.simulateDeviceAspect = aspect;
  }
  if (context.previewSizeMode != g_previewPrefs.sizeMode) VideoPreview_SetSizeMode(context.previewSizeMode);
}
