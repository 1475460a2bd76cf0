#include "plumeengine/plumeofximageeffectsuite.h"

#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeclipfetch.h"
#include "plumeengine/plumeclips.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumelog.h"
#include "plumeengine/plumeofxstatus.h"
#include "plumeengine/plumeofxclipprops.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"

#include <cmath>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// The effect handle a plug-in gets is the plug-in object's address.
CPlumePlugIn* EffectOf(OfxImageEffectHandle handle) { return reinterpret_cast<CPlumePlugIn*>(handle); }

OfxStatus GetPropertySet(OfxImageEffectHandle effect, OfxPropertySetHandle* properties) {
  if (properties != nullptr) *properties = nullptr;
  CPlumePlugIn* record = EffectOf(effect);
  if (record == nullptr || properties == nullptr || record->property_set == nullptr) return kOfxStatErrBadHandle;
  if (record->property_logging) record->property_set->log = record->plugin_log;
  *properties = record->property_set->Handle();
  return kOfxStatOK;
}

// The parameter suite takes the plug-in object itself as the parameter-set handle.
OfxStatus GetParamSet(OfxImageEffectHandle effect, OfxParamSetHandle* params) {
  if (params != nullptr) *params = nullptr;
  if (effect == nullptr || params == nullptr) return kOfxStatErrBadHandle;
  *params = reinterpret_cast<OfxParamSetHandle>(effect);
  return kOfxStatOK;
}

PlumeClip* ClipOf(OfxImageClipHandle handle) { return reinterpret_cast<PlumeClip*>(handle); }

// A name the plug-in gives a clip, made wide; null for a null or empty name.
wchar_t* ClipNameOf(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  return PlumeHeap_AnsiToWide(name, kPlumeParamNameChars);
}

// A second definition of a name hands back the clip of the first, so that
// what the plug-in sets through it reaches the clip the host renders with.
OfxStatus ClipDefine(OfxImageEffectHandle effect, const char* name, OfxPropertySetHandle* properties) {
  if (properties != nullptr) *properties = nullptr;
  CPlumePlugIn* record = EffectOf(effect);
  if (record == nullptr || properties == nullptr) return kOfxStatErrBadHandle;
  if (!record->IsDescriptor()) return kOfxStatErrBadHandle;
  wchar_t* wide = ClipNameOf(name);
  if (wide == nullptr) return kOfxStatErrBadHandle;
  PlumeClip* clip = record->FindClip(wide);
  if (clip == nullptr) {
    if (static_cast<int>(record->clips.size()) >= kPlumeMaxClips) {
      PlumeHeap_Free(wide);
      return kOfxStatErrBadHandle;
    }
    clip = PlumeClip_Create(wide);
    if (clip == nullptr) {
      PlumeHeap_Free(wide);
      return kOfxStatErrMemory;
    }
    clip->owner = record;
    record->clips.push_back(clip);
    if (PlumeClip_IsInput(clip)) ++record->input_clip_count;
  }
  PlumeHeap_Free(wide);
  if (record->property_logging && record->plugin_log != nullptr) {
    clip->property_set->log = record->plugin_log;
    record->plugin_log->Write(kPlumeLogCallTrace, L"    ClipDefine %hs clip: 0x%p propertyset: 0x%p", name,
                              static_cast<void*>(clip), static_cast<void*>(clip->property_set));
  }
  *properties = clip->property_set->Handle();
  return kOfxStatOK;
}

// Names are matched exactly, case and all: a clip not defined under the
// name is a bad value, not a bad handle.
OfxStatus ClipGetHandle(OfxImageEffectHandle effect, const char* name, OfxImageClipHandle* clip, OfxPropertySetHandle* properties) {
  if (clip != nullptr) *clip = nullptr;
  if (properties != nullptr) *properties = nullptr;
  CPlumePlugIn* record = EffectOf(effect);
  if (record == nullptr || clip == nullptr) return kOfxStatErrBadHandle;
  wchar_t* wide = ClipNameOf(name);
  if (wide == nullptr) return kOfxStatErrBadHandle;
  PlumeClip* found = record->FindClip(wide);
  PlumeHeap_Free(wide);
  if (record->property_logging && record->plugin_log != nullptr) {
    record->plugin_log->Write(kPlumeLogCallTrace, L"    %-27hs ClipGetHandle  %-25hs -> clip: 0x%p propertyset: 0x%p", "", name,
                              static_cast<void*>(found), found != nullptr ? static_cast<void*>(found->property_set) : nullptr);
  }
  if (found == nullptr) return kOfxStatErrValue;
  *clip = reinterpret_cast<OfxImageClipHandle>(found);
  if (properties != nullptr) *properties = found->property_set->Handle();
  return kOfxStatOK;
}

OfxStatus ClipGetPropertySet(OfxImageClipHandle clip, OfxPropertySetHandle* properties) {
  if (properties != nullptr) *properties = nullptr;
  if (clip == nullptr || properties == nullptr) return kOfxStatErrBadHandle;
  PlumeClip* record = ClipOf(clip);
  if (record->property_set->log != nullptr) {
    record->property_set->log->Write(kPlumeLogCallTrace, L"    %-27ls ClipGetPropertySet clip: 0x%p -> propertyset: 0x%p %hs",
                                     record->name != nullptr ? record->name : L"", static_cast<void*>(record),
                                     static_cast<void*>(record->property_set), PlumeStatus_Name(kOfxStatOK));
  }
  *properties = record->property_set->Handle();
  return kOfxStatOK;
}

// Less than this far from the render's time, in frames, a request is for the frame being rendered.
constexpr double kSameFrame = 0.4;

// The render action's image of the clip. The host declares no temporal clip
// access: only the frame being rendered is at hand, and a request for any
// other time fails rather than hand over a frame of the wrong time.
// The current image when the time lies within kSameFrame of its own (and,
// for a stereoscopic request, it is of that view); else a frame of the
// render's frame source.
OfxStatus GetImageOfView(OfxImageClipHandle clip, OfxTime time, int view, bool any_view, OfxPropertySetHandle* image) {
  if (image != nullptr) *image = nullptr;
  if (clip == nullptr || image == nullptr) return kOfxStatErrBadHandle;
  PlumeClip* record = ClipOf(clip);
  PlumeClipImage* current = record->connected;
  const CPlumePlugIn* owner = record->owner;
  // The frame set serves the view being rendered only.
  if (!any_view && (owner == nullptr || view != owner->rendering_view)) return kOfxStatFailed;
  if (current != nullptr && std::fabs(time - current->frame_time) < kSameFrame) {
    *image = current->property_set->Handle();
    return kOfxStatOK;
  }
  PlumeClipImage* fetched = nullptr;
  const OfxStatus status = PlumeClip_FetchImage(record, time, view, &fetched);
  if (status != kOfxStatOK) return status;
  *image = fetched->property_set->Handle();
  return kOfxStatOK;
}

OfxStatus ClipGetImage(OfxImageClipHandle clip, OfxTime time, const OfxRectD*, OfxPropertySetHandle* image) {
  const CPlumePlugIn* owner = clip != nullptr ? ClipOf(clip)->owner : nullptr;
  return GetImageOfView(clip, time, owner != nullptr ? owner->rendering_view : 0, true, image);
}

// The render's own images are released by the render action; a fetched one
// is freed here.
OfxStatus ClipReleaseImage(OfxPropertySetHandle image) {
  if (image == nullptr) return kOfxStatErrBadHandle;
  auto* set = dynamic_cast<CPlumePropertySetImage*>(CPlumePropertySetBase::FromHandle(image));
  PlumeClipImage* record = set != nullptr ? set->Image() : nullptr;
  if (record != nullptr && record->fetched_by != nullptr) PlumeClip_ReleaseFetched(record->fetched_by, record);
  return kOfxStatOK;
}

OfxStatus ClipGetRegionOfDefinition(OfxImageClipHandle clip, OfxTime, OfxRectD* bounds) {
  if (clip == nullptr || bounds == nullptr) return kOfxStatErrBadHandle;
  PlumeClip* record = ClipOf(clip);
  double width = 0.0, height = 0.0;
  if (record->connected != nullptr) {
    width = record->connected->width;
    height = record->connected->height;
  } else if (record->owner != nullptr && record->owner->property_set != nullptr) {
    width = record->owner->property_set->project_size[0];
    height = record->owner->property_set->project_size[1];
  }
  *bounds = {0.0, 0.0, width, height};
  return kOfxStatOK;
}

int Abort(OfxImageEffectHandle) { return 0; }

struct PlumeImageMemory {
  OfxImageEffectHandle instance;
  size_t bytes;
  void* data;
  int32_t locks;
};

// The records the plug-ins hold now. A handle freed already, or never made
// here, is a bad handle: a plug-in that frees a record twice, or locks it
// after its free, is refused instead of freeing the heap's memory again.
std::mutex g_imageMemoryRecordsLock;
std::unordered_set<PlumeImageMemory*> g_imageMemoryRecords;

// The live record of a handle, or null; the caller holds the records' lock.
PlumeImageMemory* LiveRecord(OfxImageMemoryHandle memory) {
  auto* record = reinterpret_cast<PlumeImageMemory*>(memory);
  return g_imageMemoryRecords.count(record) != 0 ? record : nullptr;
}

OfxStatus ImageMemoryAlloc(OfxImageEffectHandle effect, size_t bytes, OfxImageMemoryHandle* memory) {
  if (memory == nullptr) return kOfxStatErrBadHandle;
  *memory = nullptr;
  auto* record = new (std::nothrow) PlumeImageMemory{effect, bytes, nullptr, 0};
  if (record == nullptr) return kOfxStatErrMemory;
  try {
    std::lock_guard<std::mutex> hold(g_imageMemoryRecordsLock);
    g_imageMemoryRecords.insert(record);
  } catch (const std::bad_alloc&) {
    delete record;
    return kOfxStatErrMemory;
  }
  *memory = reinterpret_cast<OfxImageMemoryHandle>(record);
  return kOfxStatOK;
}

OfxStatus ImageMemoryFree(OfxImageMemoryHandle memory) {
  PlumeImageMemory* record = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_imageMemoryRecordsLock);
    record = LiveRecord(memory);
    if (record == nullptr) return kOfxStatErrBadHandle;
    g_imageMemoryRecords.erase(record);
  }
  if (record->data != nullptr) VirtualFree(record->data, 0, MEM_RELEASE);
  delete record;
  return kOfxStatOK;
}

// The block is made, zeroed, at the first lock and kept until the record is
// freed; a record of no bytes locks to null.
OfxStatus ImageMemoryLock(OfxImageMemoryHandle memory, void** pointer) {
  if (pointer != nullptr) *pointer = nullptr;
  if (pointer == nullptr) return kOfxStatErrBadHandle;
  std::lock_guard<std::mutex> hold(g_imageMemoryRecordsLock);
  PlumeImageMemory* record = LiveRecord(memory);
  if (record == nullptr) return kOfxStatErrBadHandle;
  if (record->bytes == 0) return kOfxStatOK;
  if (record->data == nullptr) {
    record->data = VirtualAlloc(nullptr, record->bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (record->data == nullptr) return kOfxStatErrMemory;
  }
  ++record->locks;
  *pointer = record->data;
  return kOfxStatOK;
}

OfxStatus ImageMemoryUnlock(OfxImageMemoryHandle memory) {
  std::lock_guard<std::mutex> hold(g_imageMemoryRecordsLock);
  PlumeImageMemory* record = LiveRecord(memory);
  if (record == nullptr) return kOfxStatErrBadHandle;
  if (record->locks > 0) --record->locks;
  return kOfxStatOK;
}

const OfxImageEffectSuiteV1 kImageEffectSuite = {
    GetPropertySet, GetParamSet,      ClipDefine,       ClipGetHandle,   ClipGetPropertySet,
    ClipGetImage,   ClipReleaseImage, ClipGetRegionOfDefinition, Abort,  ImageMemoryAlloc,
    ImageMemoryFree, ImageMemoryLock, ImageMemoryUnlock,
};

OfxStatus ClipGetStereoscopicImage(OfxImageClipHandle clip, OfxTime time, int view, const OfxRectD*,
                                   OfxPropertySetHandle* image) {
  return GetImageOfView(clip, time, view, false, image);
}

const OfxTavroStereoscopicImageEffectSuiteV1 kStereoscopicSuite = {ClipGetStereoscopicImage};

}  // namespace

const OfxImageEffectSuiteV1* PlumeOfx_ImageEffectSuite() { return &kImageEffectSuite; }
const OfxTavroStereoscopicImageEffectSuiteV1* PlumeOfx_StereoscopicImageEffectSuite() { return &kStereoscopicSuite; }
