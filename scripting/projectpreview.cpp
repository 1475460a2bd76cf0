#include "scripting/projectpreview.h"

#include <algorithm>
#include <iterator>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewprefs.h"
#include "preview/previewwindow/previewcalls.h"
#include "scripting/paths.h"
#include "scripting/project.h"

// Named, not anonymous: the library compiles its files in batches, and these
// names are short.
namespace project_preview {

enum : DISPID {
  kPixelFormat = kScriptProjectPreviewFirstId,
  kPreviewFrameRate,
  kPreviewWidth,
  kPreviewHeight,
  kPreviewPixelAspect,
  kPreviewFieldOrder,
  kPreviewQuality,
  kPreviewSize,
  kLastId = kPreviewSize,
};

constexpr ScriptMember kMembers[] = {
    {L"PixelFormat", kPixelFormat},         {L"PreviewFrameRate", kPreviewFrameRate},
    {L"PreviewWidth", kPreviewWidth},       {L"PreviewHeight", kPreviewHeight},
    {L"PreviewPixelAspect", kPreviewPixelAspect}, {L"PreviewFieldOrder", kPreviewFieldOrder},
    {L"PreviewQuality", kPreviewQuality},   {L"PreviewSize", kPreviewSize},
};

constexpr int32_t kPixelFormat8Bit = 28;  // the context's 8-bit format
constexpr int32_t kMinPreviewSide = 8;
constexpr uint32_t kPreviewQualityBits = 0xF;  // the low four bits of the window's quality word

// The active context's settings as they stand (a read on the GUI thread takes no lock).
bool ActiveSettings(QZPROJECT* project, QZVIDEOCONTEXTSETTINGS* settings, int* index) {
  *index = Project_GetActiveVideoContext(project, FALSE);
  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, *index, QZVCLOCK_READ);
  if (!context) return false;
  *settings = context->settings;
  Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  return true;
}

int32_t PreviewSide(int32_t side, int32_t divisor) { return std::max(kMinPreviewSide, side / std::max(1, divisor)); }

HRESULT PixelFormat(WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  QZVIDEOCONTEXTSETTINGS settings{};
  int active = 0;
  if (!ActiveSettings(project, &settings, &active)) return E_UNEXPECTED;
  if (flags != DISPATCH_PROPERTYPUT) {
    if (settings.pixelFormat == kPixelFormat8Bit) return ScriptResult_Long(result, kScriptPixelFormat8Bit);
    if (settings.pixelFormat == kQzPixelFormatFloat) return ScriptResult_Long(result, kScriptPixelFormatFloat);
    return E_UNEXPECTED;
  }
  LONG value = 0;
  HRESULT hr = args.Long(0, &value);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (value != kScriptPixelFormat8Bit && value != kScriptPixelFormatFloat) return E_UNEXPECTED;
  UndoRecordProjectPart(project, kScriptUndoPartVideo, FALSE);
  const int32_t format = value == kScriptPixelFormatFloat ? kQzPixelFormatFloat : kPixelFormat8Bit;
  if (FAILED(hr = Project_SetVideoFormat(project, active, format, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0)))
    return hr;
  Project_SetChanged(project, QZCHANGE_VIDEO_FORMAT);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshPreviewQualityAndSize);
  *changed = true;
  return S_OK;
}

HRESULT PreviewFormat(DISPID id, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  QZVIDEOCONTEXTSETTINGS s{};
  int active = 0;
  if (!ActiveSettings(project, &s, &active)) return E_UNEXPECTED;
  switch (id) {
    case kPreviewFrameRate:
      return ScriptResult_Double(result, s.format.frameRate / std::max(1, s.rateDivisor));
    case kPreviewWidth:
      return ScriptResult_Long(result, PreviewSide(s.width, s.scaleX));
    case kPreviewHeight:
      return ScriptResult_Long(result, PreviewSide(s.height, s.scaleY));
    case kPreviewPixelAspect:
      return ScriptResult_Double(result, s.format.pixelAspect);
    default:  // a preview with fewer lines than the frame shows no fields
      return ScriptResult_Long(result, s.scaleY == 1 ? s.format.fieldWord : 0);
  }
}

HRESULT PreviewQuality(WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  LONG kind = 0;
  HRESULT hr = args.Long(0, &kind);
  if (FAILED(hr)) return hr;
  if (kind != kScriptPreviewQualityContext && kind != kScriptPreviewQualityWindow) return E_FAIL;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  if (flags != DISPATCH_PROPERTYPUT) {
    if (kind == kScriptPreviewQualityContext) return ScriptResult_Long(result, Project_GetPreviewQuality(project, active, TRUE));
    return ScriptResult_Long(result, static_cast<LONG>(g_previewPrefs.previewQuality & kPreviewQualityBits));
  }
  LONG value = 0;
  if (FAILED(hr = args.Long(1, &value))) return hr;
  if (!RenderQuality_IsValid(value)) return E_INVALIDARG;  // 1 draft, 2 preview, 3 good, 4 best
  {
    ScriptProjectChange change;
    if (FAILED(change.Result())) return change.Result();
    if (kind == kScriptPreviewQualityContext) {
      if (FAILED(hr = Project_SetPreviewQuality(project, active, value, TRUE))) return hr;
      *changed = true;
      return S_OK;
    }
    // The window's quality: the playback quality of the context, its divisors kept.
    if (FAILED(hr = Project_SetPreviewScale(project, active, nullptr, value, 1))) return hr;
  }
  // The window takes it at its next refresh, as the Quality menu's pick.
  VideoPreview_KeepQuality(value);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshPreviewQualityAndSize);
  return S_OK;
}

HRESULT PreviewSize(WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, g_previewPrefs.sizeMode);
  LONG size = 0;
  const HRESULT hr = args.Long(0, &size);
  if (FAILED(hr)) return hr;
  constexpr LONG kSizes[] = {kPreviewSizeFull, kPreviewSizeAuto, kPreviewSizeHalf, kPreviewSizeQuarter};
  if (std::find(std::begin(kSizes), std::end(kSizes), size) == std::end(kSizes)) return E_INVALIDARG;
  // The window lays its picture out at the new size at its next refresh
  // (the one that ends the run), as its Quality menu's pick.
  g_previewPrefs.sizeMode = size;
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshPreviewQualityAndSize);
  return S_OK;
}

}  // namespace project_preview

const ScriptMember* ScriptProjectPreview_Members(int* count) {
  using namespace project_preview;
  *count = static_cast<int>(std::size(kMembers));
  return kMembers;
}

bool ScriptProjectPreview_Owns(DISPID id) {
  using namespace project_preview;
  return id >= kScriptProjectPreviewFirstId && id <= kLastId;
}

HRESULT ScriptProjectPreview_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  using namespace project_preview;
  *changed = false;
  const bool put = flags == DISPATCH_PROPERTYPUT;
  switch (id) {
    case kPixelFormat:
      return PixelFormat(flags, args, result, changed);
    case kPreviewQuality:
      return PreviewQuality(flags, args, result, changed);
    case kPreviewSize:
      return PreviewSize(flags, args, result);
    default:
      return put ? DISP_E_MEMBERNOTFOUND : PreviewFormat(id, result);
  }
}
