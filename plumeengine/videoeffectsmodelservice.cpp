/*
 * Serves the model's requests for video effects: it finds descriptors in the program-wide plug-in
 * list, creates instances through them and loads saved instances from a stream. Loading peeks at
 * the head of a record, lets its GUID and size choose the reader, and puts the new instance into
 * the chain. The service keeps no state of its own, and without a list its searches answer null.
 */
#include "plumeengine/videoeffectsmodelservice.h"

#include <cstdint>
#include <cstring>

#include "kernel/vocabulary/results.h"
#include "model/core/videoeffectchain.h"
#include "plumeengine/videopluginlist.h"

const GUID kPlumeInstanceRecordGuid = {0xa2fc1a41, 0x01f6, 0x460e, {0xae, 0x5a, 0x2b, 0xe4, 0xaf, 0x57, 0xb9, 0x2e}};

namespace {

#pragma pack(push, 1)
// What every instance record starts with: its size and the GUID that picks its reader.
struct InstanceRecordHead {
  uint32_t size;
  GUID guid;
};
#pragma pack(pop)
// The head is read straight into this struct, so it must be 4 + 16 bytes without padding.
static_assert(sizeof(InstanceRecordHead) == 20);

// Reads the head and puts the stream back where it was.
HRESULT PeekHead(IStream* stream, InstanceRecordHead* head) {
  LARGE_INTEGER zero = {};
  ULARGE_INTEGER at = {};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &at);
  if (FAILED(hr)) return hr;
  ULONG read = 0;
  hr = stream->Read(head, sizeof(*head), &read);
  if (FAILED(hr)) return hr;
  // A stream can report success and still deliver fewer bytes, so the count is checked as well.
  if (read != sizeof(*head)) return QZ_E_SHORTRECORD;  // the position stays where the read left it
  LARGE_INTEGER back;
  back.QuadPart = static_cast<LONGLONG>(at.QuadPart);
  return stream->Seek(back, STREAM_SEEK_SET, nullptr);
}

class VideoEffectsModelService final : public IModelVideoEffects {
 public:
  const VideoPlugInDescriptor* FindPluginById(const wchar_t* id, int kind) override {
    const VideoPlugInList* list = VideoPlugInList_Get();
    return list ? list->FindById(id, kind) : nullptr;
  }

  CVideoPluginInstance* CreateInstance(const VideoPlugInDescriptor* descriptor, HRESULT* result) override {
    if (!descriptor) {
      if (result) *result = E_POINTER;
      return nullptr;
    }
    return descriptor->CreateInstance(result);
  }

  CVideoPluginInstance* LoadInstance(CVideoEffectChain* chain, IStream* stream, DWORD flags, HRESULT* result,
                                     wchar_t* name, int nameSize, BOOL allowUplift) override {
    // The caller may pass no result pointer, so Read always gets this local one to write through.
    HRESULT hr = S_OK;
    CVideoPluginInstance* instance = Read(chain, stream, flags, &hr, name, nameSize, allowUplift);
    if (result) *result = hr;
    return instance;
  }

 private:
  static CVideoPluginInstance* Read(CVideoEffectChain* chain, IStream* stream, DWORD flags, HRESULT* hr,
                                    wchar_t* name, int nameSize, BOOL allowUplift) {
    // Emptied before anything can fail. The take-over path below passes no name on, so there the
    // caller gets the empty string.
    if (name && nameSize > 0) name[0] = 0;
    if (!chain || !stream) {
      *hr = E_POINTER;
      return nullptr;
    }
    InstanceRecordHead head = {};
    *hr = PeekHead(stream, &head);
    if (FAILED(*hr)) return nullptr;
    const VideoPlugInList* list = VideoPlugInList_Get();
    // An old record a plug-in takes over goes to that plug-in's API; any
    // other to the API that claims its head.
    const VideoPlugInDescriptor* uplift = allowUplift && list ? list->FindByUpliftGuid(head.guid) : nullptr;
    CVideoPluginInstance* instance = nullptr;
    if (uplift) {
      instance = uplift->Api().readTakenOver(uplift, stream, flags, hr);
    } else if (const VideoPlugInApi* api = VideoPlugInApi_ForRecord(head.size, head.guid)) {
      instance = api->readRecord(stream, flags, hr, name, nameSize);
    } else {
      *hr = REGDB_E_CLASSNOTREG;
    }
    // A reader may report success without an instance. That becomes E_FAIL, so a null return
    // always comes with a failure code.
    if (FAILED(*hr) || !instance) {
      delete instance;
      if (SUCCEEDED(*hr)) *hr = E_FAIL;
      return nullptr;
    }
    *hr = chain->InsertInstance(instance);
    // Until the insert succeeds the instance is still this function's to delete.
    if (FAILED(*hr)) {
      delete instance;
      return nullptr;
    }
    return instance;
  }
};

VideoEffectsModelService g_service;

}  // namespace

IModelVideoEffects* VideoEffects_ModelService() { return &g_service; }
