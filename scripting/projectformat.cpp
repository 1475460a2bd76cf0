// The project object's format members: the frame's pixel aspect, field
// order, output rotation and stereoscopic 3-D mode, the motion blur type and deinterlace method, the
// audio format, master bus mode and resample quality, the prerendered and
// recorded files' folders, and the audio CD's catalog text and first track
// number. Each change records the project part it
// touches in the run's undo step.
#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/maths/qzexactvideo.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/mixer/audioproperties.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/services/undorecorder.h"
#include "framework/videoprefs.h"
#include "model/video/videocontext.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"
#include "scripting/project.h"

namespace {

// The undo store's project parts.
constexpr int kUndoPartAttributes = 23;   // the project record: CD information
constexpr int kUndoPartFolders = 31;
constexpr int kUndoPartMixer = 25;        // the audio properties with the buses
constexpr int kUndoPartAudioLevels = 26;  // the audio properties without the buses

constexpr double kMinPixelAspect = 0.25, kMaxPixelAspect = 4.0;
constexpr LONG kMaxFieldOrder = 2;     // 0 progressive, 1 upper first, 2 lower first
constexpr LONG kMaxRotation = 3;       // quarter turns
constexpr LONG kMaxMotionBlurType = 5;     // Gaussian, pyramid, box, three asymmetric ones
constexpr LONG kMaxDeinterlaceMethod = 2;  // none, blend fields, interpolate fields
constexpr uint32_t kStereoChannels = 2, kSurroundChannels = 6;
constexpr LONG kMaxResampleQuality = 2;  // preview, good, best
constexpr uint32_t kChangeResampleQuality = 0x2000;
constexpr LONG kMinSampleRate = 2000, kMaxSampleRate = 96000;
constexpr LONG kMinCdTrack = 1, kMaxCdTrack = 99;
constexpr int kCdCatalogChars = 259;  // the project's field, without its terminator

// The depth must match exactly rather than fall in a range: 16 passes, while 12 and 32 do not.
bool IsBitDepth(LONG depth) { return depth == 8 || depth == 16 || depth == 24; }

}  // namespace

// One fetch serves both directions. The extension struct, the rotation and the stereoscopic mode
// are read into locals; a read returns one of them, and a put alters one local and writes it back
// to the same video context.
HRESULT ScriptProjectObject::VideoExtension(VideoItem item, WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  tQZVIDEOEXTENSION format{};
  int32_t rotation = 0, stereoMode = 0;
  Project_GetVideoFormat(project, active, nullptr, &format, nullptr, &rotation, &stereoMode, nullptr);
  if (flags != DISPATCH_PROPERTYPUT) {
    switch (item) {
      case VideoItem::kPixelAspect:
        return ScriptResult_Double(result, format.pixelAspect);
      case VideoItem::kFieldOrder:
        return ScriptResult_Long(result, format.fieldWord);
      case VideoItem::kRotation:
        return ScriptResult_Long(result, rotation);
      case VideoItem::kStereoscopicMode:
        return ScriptResult_Long(result, stereoMode);
    }
    // Reached when item holds none of the enumerators, since each case above returns.
    return E_FAIL;
  }
  HRESULT hr = S_OK;
  if (item == VideoItem::kPixelAspect) {
    // A positive ratio outside the limits is clamped, not refused: 10 becomes 4.0 and 0.1 becomes
    // 0.25 before the preset match.
    double aspect = 0;
    if (FAILED(hr = args.Double(0, &aspect))) return hr;
    if (!(aspect > 0)) return E_INVALIDARG;  // NaN and non-positive ratios have no picture
    // A ratio close to a preset's is that ratio exactly (0.9091 is 10/11), as the project's properties take it.
    format.pixelAspect = QzVideo_ApproxPixelAspectToExact(std::clamp(aspect, kMinPixelAspect, kMaxPixelAspect));
  } else {
    LONG value = 0;
    if (FAILED(hr = args.Long(0, &value))) return hr;
    // The highest value depends on the item, so 3 is a valid rotation but is refused as a field
    // order. Stereoscopic modes run from 0 to one less than their count.
    const LONG most = item == VideoItem::kFieldOrder ? kMaxFieldOrder
                      : item == VideoItem::kRotation  ? kMaxRotation
                                                      : kStereoModeCount - 1;
    if (value < 0 || value > most) return E_INVALIDARG;
    (item == VideoItem::kFieldOrder ? format.fieldWord : item == VideoItem::kRotation ? rotation : stereoMode) = value;
  }
  // The change is opened after the argument has been checked, so a refused value returns before
  // anything is recorded for undo.
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // Recorded before the setter runs, because the undo step has to hold the video format as it was.
  UndoRecordProjectPart(project, kScriptUndoPartVideo, FALSE);
  // Pixel aspect and field order both live in the extension struct, so they share the default
  // case: the struct read above goes back whole with one field altered. Setting the field order to
  // 1 therefore also writes back the pixel aspect just read. Rotation and stereoscopic mode have
  // parameters of their own, and the one being set is passed alone.
  switch (item) {
    case VideoItem::kRotation:
      hr = Project_SetVideoFormat(project, active, 0, nullptr, nullptr, &rotation, nullptr, nullptr, 0.0);
      break;
    case VideoItem::kStereoscopicMode:
      hr = Project_SetVideoFormat(project, active, 0, nullptr, nullptr, nullptr, &stereoMode, nullptr, 0.0);
      break;
    default:
      hr = Project_SetVideoFormat(project, active, 0, &format, nullptr, nullptr, nullptr, nullptr, 0.0);
      break;
  }
  if (FAILED(hr)) return E_FAIL;
  // Video-format changes finish through VideoCommit, where the audio and CD members below end with
  // NotifyChange.
  return VideoCommit(project);
}

// Argument 0 picks the mode for reads and puts alike, and a put takes its new value from argument
// 1. The mode need not be the one the project currently uses.
HRESULT ScriptProjectObject::StereoSetting(StereoItem item, WORD flags, const ScriptArgs& args, VARIANT* result) {
  LONG mode = 0;
  HRESULT hr = args.Long(0, &mode);
  if (FAILED(hr)) return hr;
  // This check guards the table lookup below: mode indexes an array of kStereoModeCount entries.
  if (mode < 0 || mode >= kStereoModeCount) return E_INVALIDARG;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  // The settings of all modes are fetched and later written as one table. The put edits a single
  // entry in place through the reference, so the other modes go back with the values read here.
  QZSTEREOSETTINGS table[kStereoModeCount] = {};
  Project_GetVideoFormat(project, active, nullptr, nullptr, nullptr, nullptr, nullptr, table);
  QZSTEREOSETTINGS& entry = table[mode];
  if (flags != DISPATCH_PROPERTYPUT) {
    switch (item) {
      case StereoItem::kSwap:
        return ScriptResult_Bool(result, entry.swapLeftRight != 0);
      case StereoItem::kCrosstalk:
        return ScriptResult_Double(result, entry.crosstalkCancellation);
      case StereoItem::kCrosstalkOn:
        return ScriptResult_Bool(result, entry.cancelWhenRendering != 0);
    }
    return E_FAIL;
  }
  if (item == StereoItem::kCrosstalk) {
    double amount = 0;
    if (FAILED(hr = args.Double(1, &amount))) return hr;
    // NaN and the infinities are refused, and no other range is applied here. The amount is
    // narrowed to float, so 0.1 is kept as roughly 0.100000001 and a script should not expect to
    // read back an identical double.
    if (!std::isfinite(amount)) return E_INVALIDARG;
    entry.crosstalkCancellation = static_cast<float>(amount);
  } else {
    bool on = false;
    if (FAILED(hr = args.Bool(1, &on))) return hr;
    (item == StereoItem::kSwap ? entry.swapLeftRight : entry.cancelWhenRendering) = on ? 1 : 0;
  }
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordProjectPart(project, kScriptUndoPartVideo, FALSE);
  if (FAILED(Project_SetVideoFormat(project, active, 0, nullptr, nullptr, nullptr, nullptr, table, 0.0))) return E_FAIL;
  return VideoCommit(project);
}

HRESULT ScriptProjectObject::AudioFormat(bool rate, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  QZAUDIOPROPS props{};
  const HRESULT hr = Project_GetAudioProperties(project, &props);
  if (FAILED(hr)) return hr;
  return ScriptResult_Long(result, rate ? props.sampleRate : static_cast<LONG>(props.bitDepth));
}

// Rate and depth are set together, and both are checked before the project is touched: 48000 with
// 24 is accepted, while 48000 with 32 changes neither.
HRESULT ScriptProjectObject::SetAudioFormat(const ScriptArgs& args) {
  LONG rate = 0, depth = 0;
  HRESULT hr = args.Long(0, &rate);
  if (SUCCEEDED(hr)) hr = args.Long(1, &depth);
  if (FAILED(hr)) return hr;
  if (rate < kMinSampleRate || rate > kMaxSampleRate || !IsBitDepth(depth)) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZPROJECT* project = change.Project();
  QZAUDIOPROPS props{};
  // The full record is read first because the setter takes all of it; the fields not changed
  // below, such as the master bus mode, go back as they were.
  if (FAILED(hr = Project_GetAudioProperties(project, &props))) return hr;
  // Setting the format already in use succeeds without an undo record or a notification.
  if (props.sampleRate == rate && props.bitDepth == static_cast<uint32_t>(depth)) return S_OK;
  // This is the audio part without the buses, as the sample rate and bit depth are not bus
  // settings. MasterBusMode records the part that includes them.
  UndoRecordProjectPart(project, kUndoPartAudioLevels, FALSE);
  props.sampleRate = rate;
  props.bitDepth = static_cast<uint32_t>(depth);
  if (FAILED(hr = Project_SetAudioProperties(project, &props, FALSE))) return hr;
  return NotifyChange();
}

// The item is used directly as an index into the project's filter settings, so callers must pass
// 0, 1 or 2.
HRESULT ScriptProjectObject::SurroundFilter(int item, WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  // This points into the project's own settings, not at a copy. The assignment below is itself the
  // edit, so the undo record has to come before it.
  int32_t* setting = &Project_GetOutputFilterSettings(project)[item];
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, *setting);
  LONG value = 0;
  const HRESULT hr = args.Long(0, &value);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (*setting == value) return S_OK;
  UndoRecordProjectPart(project, kUndoPartAttributes, FALSE);
  *setting = value;
  Project_SetChanged(project, QZCHANGE_MASTER_MODE);
  return NotifyChange();
}

HRESULT ScriptProjectObject::CdCatalog(WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Text(result, project->cdLayoutText);
  std::wstring text;
  const HRESULT hr = ScriptArgs_CutText(args, 0, &text);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordProjectPart(project, kUndoPartAttributes, FALSE);
  // The count given to lstrcpynW includes the terminator, hence the + 1. A text of 300 characters
  // is cut to its first 259 and still ends in a null.
  lstrcpynW(project->cdLayoutText, text.c_str(), kCdCatalogChars + 1);
  Project_SetChanged(project, QZCHANGE_MARKERS);
  return NotifyChange();
}

HRESULT ScriptProjectObject::FirstCdTrack(WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, project->cdFirstTrack);
  LONG number = 0;
  HRESULT hr = args.Long(0, &number);
  if (FAILED(hr)) return hr;
  // Both ends are allowed: 1 and 99 pass, 0 and 100 fail. The refusal is E_FAIL here, where most
  // range checks in these members give E_INVALIDARG.
  if (number < kMinCdTrack || number > kMaxCdTrack) return E_FAIL;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordProjectPart(project, kUndoPartAttributes, FALSE);
  project->cdFirstTrack = number;
  Project_SetChanged(project, QZCHANGE_MARKERS);
  return NotifyChange();
}

HRESULT ScriptProjectObject::RenderOption(RenderItem item, WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  int32_t blurValue = 0, blurType = 0;
  double blurAmount = 0;
  // The blur setter takes value, amount and type together, so all three are read even though
  // scripts change just the type here. The first two are passed back unchanged.
  Project_GetMotionBlurSettings(project, active, &blurValue, &blurAmount, &blurType);
  const int32_t now = item == RenderItem::kMotionBlurType ? blurType : Project_GetDeinterlaceMethod(project, active);
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, now);
  LONG value = 0;
  HRESULT hr = args.Long(0, &value);
  if (FAILED(hr)) return hr;
  // The limit follows the item: 3 is a valid motion blur type but is refused as a deinterlace
  // method.
  const LONG most = item == RenderItem::kMotionBlurType ? kMaxMotionBlurType : kMaxDeinterlaceMethod;
  if (value < 0 || value > most) return E_INVALIDARG;
  if (value == now) return S_OK;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordProjectPart(project, kScriptUndoPartVideo, FALSE);
  hr = item == RenderItem::kMotionBlurType
           ? Project_SetMotionBlurSettings(project, active, blurValue, blurAmount, value)
           : Project_SetDeinterlaceMethod(project, active, value);
  if (FAILED(hr)) return hr;
  // The setters above are followed by an explicit change mark, which must be in place before the
  // root is notified.
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  return NotifyChange();
}

HRESULT ScriptProjectObject::MasterBusMode(WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, Project_GetMasterBusMode(project));
  LONG mode = 0;
  HRESULT hr = args.Long(0, &mode);
  if (FAILED(hr)) return hr;
  // The mode is compared with the two named constants, not with a range, so any other number fails
  // before a change is opened.
  if (mode != kMasterModeStereo && mode != kMasterModeSurround) return E_FAIL;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZAUDIOPROPS props{};
  if (FAILED(hr = Project_GetAudioProperties(project, &props))) return hr;
  if (props.masterBusMode == mode) return S_OK;
  // The part with the buses is recorded, and before the new mode is set.
  UndoRecordProjectPart(project, kUndoPartMixer, FALSE);
  props.masterBusMode = mode;
  // Mode and channel count must agree, so they are written in one call: surround goes with 6
  // output channels and stereo with 2.
  props.outputChannelCount = mode == kMasterModeSurround ? kSurroundChannels : kStereoChannels;
  if (FAILED(hr = Project_SetAudioProperties(project, &props, FALSE))) return hr;
  return NotifyChange();
}

HRESULT ScriptProjectObject::ResampleQuality(WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, project->audioEngineSetting);
  LONG quality = 0;
  const HRESULT hr = args.Long(0, &quality);
  if (FAILED(hr)) return hr;
  if (quality < 0 || quality > kMaxResampleQuality) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // Choosing the quality already set returns before the undo record, so it leaves no trace in the
  // run's step.
  if (project->audioEngineSetting == quality) return S_OK;
  UndoRecordProjectPart(project, kUndoPartAttributes, FALSE);
  project->audioEngineSetting = quality;
  Project_SetChanged(project, kChangeResampleQuality);
  return NotifyChange();
}

HRESULT ScriptProjectObject::Folder(bool recorded, WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const int kind = recorded ? QZFOLDER_RECORD : QZFOLDER_PRERENDER;
  if (flags != DISPATCH_PROPERTYPUT) {
    wchar_t folder[MAX_PATH] = {};
    const HRESULT hr = Project_GetFolderPath(folder, MAX_PATH, project, TRUE, kind);
    if (FAILED(hr)) return hr;
    return ScriptResult_Text(result, folder);
  }
  std::wstring path;
  HRESULT hr = ScriptArgs_CutText(args, 0, &path);
  if (FAILED(hr)) return hr;
  if (path.empty()) return recorded ? S_OK : E_INVALIDARG;  // nothing chosen; a render folder needs a name
  // MAX_PATH is 260 and counts the terminator, so 259 characters is the longest path accepted,
  // which also fits the buffer used for reading. A longer one is refused, since a shortened path
  // would name a different folder.
  if (path.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordProjectPart(project, kUndoPartFolders, FALSE);
  if (FAILED(hr = Project_SetFolderPath(path.c_str(), project, kind))) return hr;
  // Just the prerender folder advances the format generation; a new recording folder leaves it
  // alone.
  if (!recorded) Project_BumpFormatGeneration(project, 1);
  return NotifyChange();
}
