#include "scripting/motion/videomotionobject.h"

#include <new>

#include "scripting/motion/motionobjects.h"
#include "scripting/objectkeys.h"

namespace {

// The event's key: its track id, then its event id.
constexpr UINT kTrackArgument = 0;
constexpr UINT kEventArgument = 1;
constexpr UINT kFirstPanCropArgument = 2;

}  // namespace

ScriptVideoMotionObject* ScriptVideoMotionObject::Create(ScriptRoot* root) {
  return new (std::nothrow) ScriptVideoMotionObject(root);
}

const ScriptMember* ScriptVideoMotionObject::Members(int* count) const { return ScriptPanCrop_Members(count); }

HRESULT ScriptVideoMotionObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  LONG trackId = 0;
  int64_t eventId = 0;
  HRESULT hr = args.Long(kTrackArgument, &trackId);
  if (SUCCEEDED(hr)) hr = ScriptArgs_EventId(args, kEventArgument, &eventId);
  if (FAILED(hr)) return hr;
  // The pan/crop object finds the event again and refuses one that is gone or not video.
  ScriptPanCropObject* panCrop = ScriptPanCropObject::Create(Root(), trackId, eventId);
  if (!panCrop) return E_OUTOFMEMORY;
  DISPPARAMS rest{};
  hr = panCrop->Call(id, flags, args.From(kFirstPanCropArgument, &rest), result);
  panCrop->Release();
  return hr;
}
