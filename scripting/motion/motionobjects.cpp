#include "scripting/motion/motionobjects.h"

#include <new>
#include <optional>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "motion/pancrop/pancroppersist.h"
#include "motion/scripting/motionscripting.h"
#include "scripting/objectkeys.h"
#include "scripting/packedcolour.h"
#include "scripting/paths.h"

namespace {

// Pan/crop keyframes are on the position row; the mask row has no scripting access.
constexpr int32_t kPositionRow = 0;

enum : DISPID {
  kMotionObjectsFlags = kFirstMemberId,
  kStretchToFill,
  kMotionObjectsKeyframeCount,
  kMotionObjectsAddKeyframe,
  kMotionObjectsDeleteKeyframe,
  kMotionObjectsKeyframeTime,
  kMotionObjectsMoveKeyframe,
  kSmoothness,
  kPointX,
  kPointY,
  kSetPoint,
  kRotation,
  kMove,
  kScale,
  kRotate,
  kCurve,
};

constexpr ScriptMember kPanCropMembers[] = {
    {L"Flags", kMotionObjectsFlags},           {L"StretchToFill", kStretchToFill}, {L"KeyframeCount", kMotionObjectsKeyframeCount},
    {L"AddKeyframe", kMotionObjectsAddKeyframe}, {L"DeleteKeyframe", kMotionObjectsDeleteKeyframe}, {L"KeyframeTime", kMotionObjectsKeyframeTime},
    {L"MoveKeyframe", kMotionObjectsMoveKeyframe}, {L"Smoothness", kSmoothness},   {L"PointX", kPointX},
    {L"PointY", kPointY},         {L"SetPoint", kSetPoint},           {L"Rotation", kRotation},
    {L"Move", kMove},             {L"Scale", kScale},                 {L"Rotate", kRotate},
    {L"Curve", kCurve},
};

enum : DISPID {
  kHasMotion = kFirstMemberId,
  kRowOn,
  kMotionKeyframeCount,
  kMotionObjectsKeyframeId,
  kMotionAddKeyframe,
  kMotionDeleteKeyframe,
  kMotionObjectsKeyframeIndex,
  kMotionKeyframeTime,
  kMotionSmoothness,
  kMotionCurve,
  kBox,
  kMotionSelected,
  kBlur,
  kIntensity,
  kFxColor,
};

constexpr ScriptMember kMotionMembers[] = {
    {L"HasMotion", kHasMotion},         {L"RowOn", kRowOn},
    {L"KeyframeCount", kMotionKeyframeCount}, {L"KeyframeId", kMotionObjectsKeyframeId},
    {L"AddKeyframe", kMotionAddKeyframe}, {L"DeleteKeyframe", kMotionDeleteKeyframe},
    {L"KeyframeIndex", kMotionObjectsKeyframeIndex}, {L"KeyframeTime", kMotionKeyframeTime},
    {L"Smoothness", kMotionSmoothness}, {L"Curve", kMotionCurve},
    {L"Box", kBox},                     {L"Selected", kMotionSelected},
    {L"Blur", kBlur},                   {L"Intensity", kIntensity},
    {L"Color", kFxColor},
};

// The arguments as 32-bit numbers from `first` on (all of them must be there).
HRESULT Longs(const ScriptArgs& args, UINT first, int count, int32_t* out) {
  for (int i = 0; i < count; ++i) {
    LONG v = 0;
    const HRESULT hr = args.Long(first + i, &v);
    if (FAILED(hr)) return hr;
    out[i] = v;
  }
  return S_OK;
}

bool PanCropChanges(DISPID id, WORD flags) {
  if (flags == DISPATCH_PROPERTYPUT) return true;
  return id == kMotionObjectsAddKeyframe || id == kMotionObjectsDeleteKeyframe || id == kMotionObjectsMoveKeyframe || id == kSetPoint || id == kMove ||
         id == kScale || id == kRotate;
}

bool MotionChanges(DISPID id, WORD flags) {
  if (flags == DISPATCH_PROPERTYPUT) return true;
  return id == kMotionAddKeyframe || id == kMotionDeleteKeyframe;
}

}  // namespace

ScriptPanCropObject* ScriptPanCropObject::Create(ScriptRoot* root, LONG trackId, int64_t eventId) {
  return new (std::nothrow) ScriptPanCropObject(root, trackId, eventId);
}

const ScriptMember* ScriptPanCrop_Members(int* count) {
  *count = static_cast<int>(sizeof(kPanCropMembers) / sizeof(kPanCropMembers[0]));
  return kPanCropMembers;
}

const ScriptMember* ScriptPanCropObject::Members(int* count) const { return ScriptPanCrop_Members(count); }

HRESULT ScriptPanCropObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && id != kStretchToFill && id != kSmoothness && id != kRotation && id != kCurve) return DISP_E_MEMBERNOTFOUND;
  QZEVENT* event = ScriptKey_Event(ScriptPath_CurrentProject(), trackId_, eventId_);
  if (!event || !event->track || event->track->type != QZTRACK_VIDEO) return E_FAIL;
  const bool change = PanCropChanges(id, flags);
  std::optional<ScriptProjectChange> step;
  if (change) {
    step.emplace();
    if (FAILED(step->Result())) return step->Result();
    if (ScriptPath_UndoOpen(step->Project()))
      UndoRecordEventPanCrop(step->Project(), event, kUndoKindEventPanCrop, kPanCropPartsAll, 0);
  }
  IQzScriptPanCrop* panCrop = nullptr;
  HRESULT hr = PanCropScript_Create(event, &panCrop);
  if (FAILED(hr)) return hr;
  int32_t n[3] = {};
  float x = 0, y = 0;
  double angle = 0, dx = 0, dy = 0;
  switch (id) {
    case kMotionObjectsFlags: {
      uint32_t word = 0;
      if (SUCCEEDED(hr = panCrop->GetFlags(&word))) hr = ScriptResult_Long(result, static_cast<LONG>(word));
      break;
    }
    case kStretchToFill: {
      bool on = false;
      if (!put) hr = DISP_E_MEMBERNOTFOUND;
      else if (SUCCEEDED(hr = args.Bool(0, &on))) hr = panCrop->SetStretchToFill(on ? 1 : 0);
      break;
    }
    case kMotionObjectsKeyframeCount:
      if (SUCCEEDED(hr = panCrop->GetKeyframeCount(kPositionRow, n))) hr = ScriptResult_Long(result, n[0]);
      break;
    case kMotionObjectsAddKeyframe: {
      int64_t time = 0;
      if (SUCCEEDED(hr = args.Int64(0, &time)) && SUCCEEDED(hr = panCrop->AddKeyframe(kPositionRow, time, n)))
        hr = ScriptResult_Long(result, n[0]);
      break;
    }
    case kMotionObjectsDeleteKeyframe:
      if (SUCCEEDED(hr = Longs(args, 0, 1, n))) hr = panCrop->DeleteKeyframe(kPositionRow, n[0]);
      break;
    case kMotionObjectsKeyframeTime: {
      int64_t time = 0;
      if (SUCCEEDED(hr = Longs(args, 0, 1, n)) && SUCCEEDED(hr = panCrop->GetKeyframeTime(kPositionRow, n[0], &time)))
        hr = ScriptResult_Int64(result, time);
      break;
    }
    case kMotionObjectsMoveKeyframe: {
      int64_t time = 0;
      if (SUCCEEDED(hr = Longs(args, 0, 1, n)) && SUCCEEDED(hr = args.Int64(1, &time)) &&
          SUCCEEDED(hr = panCrop->MoveKeyframe(kPositionRow, n[0], time, &n[1])))
        hr = ScriptResult_Long(result, n[1]);
      break;
    }
    case kSmoothness:
      if (FAILED(hr = Longs(args, 0, 1, n))) break;
      if (put) {
        if (SUCCEEDED(hr = args.Double(1, &angle))) hr = panCrop->SetSmoothness(kPositionRow, n[0], float(angle));
      } else if (SUCCEEDED(hr = panCrop->GetSmoothness(kPositionRow, n[0], &x))) {
        hr = ScriptResult_Double(result, x);
      }
      break;
    case kPointX:
    case kPointY:
      if (SUCCEEDED(hr = Longs(args, 0, 2, n)) && SUCCEEDED(hr = panCrop->GetPoint(kPositionRow, n[0], n[1], &x, &y)))
        hr = ScriptResult_Double(result, id == kPointX ? x : y);
      break;
    case kSetPoint:
      if (SUCCEEDED(hr = Longs(args, 0, 2, n)) && SUCCEEDED(hr = args.Double(2, &dx)) &&
          SUCCEEDED(hr = args.Double(3, &dy)))
        hr = panCrop->SetPoint(kPositionRow, n[0], n[1], float(dx), float(dy));
      break;
    case kRotation:
      if (FAILED(hr = Longs(args, 0, 1, n))) break;
      if (put) {
        if (SUCCEEDED(hr = args.Double(1, &angle))) hr = panCrop->SetRotation(kPositionRow, n[0], angle);
      } else if (SUCCEEDED(hr = panCrop->GetRotation(kPositionRow, n[0], &angle))) {
        hr = ScriptResult_Double(result, angle);
      }
      break;
    case kMove:
    case kScale:
      if (SUCCEEDED(hr = Longs(args, 0, 1, n)) && SUCCEEDED(hr = args.Double(1, &dx)) &&
          SUCCEEDED(hr = args.Double(2, &dy)))
        hr = id == kMove ? panCrop->Move(kPositionRow, n[0], float(dx), float(dy))
                         : panCrop->Scale(kPositionRow, n[0], float(dx), float(dy));
      break;
    case kRotate:
      if (SUCCEEDED(hr = Longs(args, 0, 1, n)) && SUCCEEDED(hr = args.Double(1, &angle)))
        hr = panCrop->Rotate(kPositionRow, n[0], angle);
      break;
    case kCurve:
      if (FAILED(hr = Longs(args, 0, 1, n))) break;
      if (put) {
        if (SUCCEEDED(hr = Longs(args, 1, 1, n + 1))) hr = panCrop->SetCurveType(kPositionRow, n[0], n[1]);
      } else if (SUCCEEDED(hr = panCrop->GetCurveType(kPositionRow, n[0], n + 1))) {
        hr = ScriptResult_Long(result, n[1]);
      }
      break;
    default:
      hr = DISP_E_MEMBERNOTFOUND;
      break;
  }
  panCrop->Release();
  if (FAILED(hr) || !change) return hr;
  const HRESULT noted = NotifyChange();
  return FAILED(noted) ? noted : hr;
}

ScriptTrackMotionObject* ScriptTrackMotionObject::Create(ScriptRoot* root, LONG trackId) {
  return new (std::nothrow) ScriptTrackMotionObject(root, trackId);
}

const ScriptMember* ScriptTrackMotionObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kMotionMembers) / sizeof(kMotionMembers[0]));
  return kMotionMembers;
}

HRESULT ScriptTrackMotionObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && id != kRowOn && id != kMotionKeyframeTime && id != kMotionSmoothness && id != kMotionCurve && id != kBox &&
      id != kMotionSelected && id != kBlur && id != kIntensity && id != kFxColor)
    return DISP_E_MEMBERNOTFOUND;
  QZPROJECT* project = ScriptPath_CurrentProject();
  QZTRACK* track = ScriptKey_Track(project, trackId_);
  if (!track || track->type != QZTRACK_VIDEO) return E_FAIL;
  const bool change = MotionChanges(id, flags);
  std::optional<ScriptProjectChange> step;
  if (change) {
    step.emplace();
    if (FAILED(step->Result())) return step->Result();
    if (ScriptPath_UndoOpen(project)) UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
  }
  IQzScriptTrackMotion* motion = nullptr;
  HRESULT hr = TrackMotionScript_Create(project, Project_FindTrackIndex(project, track), &motion);
  if (FAILED(hr)) return hr;
  int32_t n[3] = {};
  int64_t time = 0;
  double value = 0;
  // Every member names its motion code first; the keyframe members their id second.
  hr = Longs(args, 0, 1, n);
  const bool keyed = id == kMotionDeleteKeyframe || id == kMotionObjectsKeyframeIndex || id == kMotionKeyframeTime ||
                     id == kMotionSmoothness || id == kMotionCurve || id == kBox || id == kMotionObjectsKeyframeId ||
                     id == kMotionSelected || id == kBlur || id == kIntensity || id == kFxColor;
  if (SUCCEEDED(hr) && keyed) hr = Longs(args, 1, 1, n + 1);
  if (SUCCEEDED(hr)) {
    switch (id) {
      case kHasMotion:
        if (SUCCEEDED(hr = motion->HasMotion(n[0], n + 2))) hr = ScriptResult_Bool(result, n[2] != 0);
        break;
      case kRowOn:
        if (put) {
          bool on = false;
          if (SUCCEEDED(hr = args.Bool(1, &on))) hr = motion->SetRowOn(n[0], on ? 1 : 0);
        } else if (SUCCEEDED(hr = motion->IsRowOn(n[0], n + 2))) {
          hr = ScriptResult_Bool(result, n[2] != 0);
        }
        break;
      case kMotionKeyframeCount:
        if (SUCCEEDED(hr = motion->GetKeyframeCount(n[0], n + 2))) hr = ScriptResult_Long(result, n[2]);
        break;
      case kMotionObjectsKeyframeId:
        if (SUCCEEDED(hr = motion->GetKeyframeId(n[0], n[1], n + 2))) hr = ScriptResult_Long(result, n[2]);
        break;
      case kMotionAddKeyframe:
        if (SUCCEEDED(hr = args.Int64(1, &time)) && SUCCEEDED(hr = motion->AddKeyframe(n[0], time, n + 2)))
          hr = ScriptResult_Long(result, n[2]);
        break;
      case kMotionDeleteKeyframe:
        hr = motion->DeleteKeyframe(n[0], n[1]);
        ScriptResult_Bool(result, hr == S_OK);
        break;
      case kMotionObjectsKeyframeIndex:
        if (SUCCEEDED(hr = motion->GetKeyframeIndex(n[0], n[1], n + 2))) hr = ScriptResult_Long(result, n[2]);
        break;
      case kMotionKeyframeTime:
        if (put) {
          if (SUCCEEDED(hr = args.Int64(2, &time))) hr = motion->SetKeyframeTime(n[0], n[1], time);
        } else if (SUCCEEDED(hr = motion->GetKeyframeTime(n[0], n[1], &time))) {
          hr = ScriptResult_Int64(result, time);
        }
        break;
      case kMotionSmoothness:
        if (put) {
          if (SUCCEEDED(hr = args.Double(2, &value))) hr = motion->SetSmoothness(n[0], n[1], value);
        } else if (SUCCEEDED(hr = motion->GetSmoothness(n[0], n[1], &value))) {
          hr = ScriptResult_Double(result, value);
        }
        break;
      case kMotionCurve:
        if (put) {
          if (SUCCEEDED(hr = Longs(args, 2, 1, n + 2))) hr = motion->SetCurve(n[0], n[1], n[2]);
        } else if (SUCCEEDED(hr = motion->GetCurve(n[0], n[1], n + 2))) {
          hr = ScriptResult_Long(result, n[2]);
        }
        break;
      case kMotionSelected:
        if (put) {
          bool on = false;
          if (SUCCEEDED(hr = args.Bool(2, &on))) hr = motion->SetSelected(n[0], n[1], on ? 1 : 0);
        } else if (SUCCEEDED(hr = motion->GetSelected(n[0], n[1], n + 2))) {
          hr = ScriptResult_Bool(result, n[2] != 0);
        }
        break;
      case kBox:
        if (FAILED(hr = Longs(args, 2, 1, n + 2))) break;
        if (put) {
          if (SUCCEEDED(hr = args.Double(3, &value))) hr = motion->SetBoxValue(n[0], n[1], n[2], value);
        } else if (SUCCEEDED(hr = motion->GetBoxValue(n[0], n[1], n[2], &value))) {
          hr = ScriptResult_Double(result, value);
        }
        break;
      case kBlur:
      case kIntensity: {
        const int32_t what = id == kBlur ? kScriptFxBlur : kScriptFxIntensity;
        if (put) {
          if (SUCCEEDED(hr = args.Double(2, &value))) hr = motion->SetFxValue(n[0], n[1], what, value);
        } else if (SUCCEEDED(hr = motion->GetFxValue(n[0], n[1], what, &value))) {
          hr = ScriptResult_Double(result, value);
        }
        break;
      }
      case kFxColor: {
        // 0xAARRGGBB as every colour of the objects; the motion keeps red, green, blue, alpha.
        float rgba[4] = {};
        if (put) {
          int64_t packed = 0;
          if (FAILED(hr = args.Int64(2, &packed))) break;
          if (packed < 0 || packed > UINT32_MAX) {
            hr = E_INVALIDARG;
            break;
          }
          float bgra[4] = {};
          ScriptColour_Unpack(static_cast<uint32_t>(packed), bgra);
          const float ordered[4] = {bgra[2], bgra[1], bgra[0], bgra[3]};
          hr = motion->SetFxColour(n[0], n[1], ordered);
        } else if (SUCCEEDED(hr = motion->GetFxColour(n[0], n[1], rgba))) {
          const float ordered[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
          hr = ScriptResult_Int64(result, ScriptColour_Pack(ordered));
        }
        break;
      }
      default:
        hr = DISP_E_MEMBERNOTFOUND;
        break;
    }
  }
  motion->Release();
  if (FAILED(hr) || !change) return hr;
  const HRESULT noted = NotifyChange();
  return FAILED(noted) ? noted : hr;
}
