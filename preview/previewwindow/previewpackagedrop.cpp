/*
 * Tells whether a drag offers video filter packages and drops them on the project's video output,
 * test-loading package data into a throwaway chain first and judging success by the output's
 * effect count.
 */
#include "preview/previewwindow/previewpackagedrop.h"

#include <vector>

#include "kernel/videofx/qzfxpackage.h"
#include "model/core/projectaccessors.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "ui/fxpackagebox.h"
#include "ui/plugindragformat.h"
#include "video/edits/videofxedits.h"

bool PreviewPackages_Offered(const PlugInDrag& drag) { return FxPackageBox_Offers(drag, kFxPackageVideoFilter); }

bool PreviewPackages_Apply(QZPROJECT* project, const PlugInDrag& drag, HWND owner) {
  if (!project) return false;
  // A package reads whole when it reads into a chain of the output's own.
  const std::vector<HGLOBAL> packages =
      FxPackageBox_ReadDropped(drag, kFxPackageVideoFilter, owner, [&](HGLOBAL data, int* effects) {
        CVideoEffectChain* scratch = nullptr;
        const HRESULT hr =
            VideoFx_LoadChainData(&scratch, data, project, kVideoFxOwnerProject, kVideoFxNoLength, FALSE, FALSE);
        *effects = VideoEffectChain_Count(scratch);
        // The scratch chain serves only for the count, so it goes whether or not the load
        // succeeded; deleting a null pointer does nothing.
        delete scratch;
        return hr;
      });
  if (packages.empty()) return false;
  const int context = Project_GetActiveVideoContext(project, FALSE);
  // Counted before the drop for the comparison at the end: 2 effects then 3 gives true, 2 and
  // still 2 gives false.
  const int before = VideoEffectChain_Count(Project_GetVideoOutputFX(project, context, 0));
  VideoFx_DropPackageOnVideoOutput(project, packages.data(), static_cast<int>(packages.size()), TRUE);
  // This function owns the handles and frees them only after the drop has used them.
  for (HGLOBAL data : packages) GlobalFree(data);
  return VideoEffectChain_Count(Project_GetVideoOutputFX(project, context, 0)) != before;
}
