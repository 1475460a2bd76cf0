#include "scripting/projectslots.h"

#include <objbase.h>

#include <vector>

#include "kernel/vocabulary/results.h"
#include "media/metadataitems.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "scripting/application.h"
#include "scripting/paths.h"
#include "scripting/project.h"
#include "scripting/scriptprogram.h"

namespace {

using Face = ScriptSlotFace;
constexpr LONG kBusKindBus = 1;
constexpr int kGuidTextChars = 40;

template <class T>
HRESULT Get(Face* f, const wchar_t* member, T* out) {
  return SlotCall(f, member, DISPATCH_PROPERTYGET).Run(out);
}
HRESULT PutLong(Face* f, const wchar_t* member, LONG value) { return SlotPut(f, member).Long(value).Run(); }
HRESULT PutDouble(Face* f, const wchar_t* member, double value) { return SlotPut(f, member).Double(value).Run(); }
HRESULT PutText(Face* f, const wchar_t* member, BSTR text) { return SlotPut(f, member).Text(text).Run(); }

// One typed pair of slots over a property: the get and the put.
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE GetLong(Face* f, LONG* out) { return Get(f, Member, out); }
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE SetLong(Face* f, LONG value) { return PutLong(f, Member, value); }
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE GetDouble(Face* f, double* out) { return Get(f, Member, out); }
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE SetDouble(Face* f, double value) { return PutDouble(f, Member, value); }
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE GetText(Face* f, BSTR* out) { return Get(f, Member, out); }
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE SetText(Face* f, BSTR text) { return PutText(f, Member, text); }
// A 3-D mode's own setting: the mode's index first.
template <const wchar_t* Member, class T>
HRESULT STDMETHODCALLTYPE GetStereo(Face* f, LONG mode, T* out) {
  return SlotCall(f, Member, DISPATCH_PROPERTYGET).Long(mode).Run(out);
}
template <const wchar_t* Member>
HRESULT STDMETHODCALLTYPE SetStereoFlag(Face* f, LONG mode, LONG on) {
  return SlotPut(f, Member).Long(mode).Bool(on).Run();
}
HRESULT STDMETHODCALLTYPE SetCrosstalk(Face* f, LONG mode, float amount) {
  return SlotPut(f, L"StereoCrosstalk").Long(mode).Double(amount).Run();
}

constexpr wchar_t kFrameRate[] = L"FrameRate", kWidth[] = L"Width", kHeight[] = L"Height",
                  kPixelAspect[] = L"PixelAspect", kFieldOrder[] = L"FieldOrder", kRotation[] = L"Rotation",
                  kMotionBlur[] = L"MotionBlurType", kDeinterlace[] = L"DeinterlaceMethod",
                  kPrerendered[] = L"PrerenderedFolder", kMasterBus[] = L"MasterBusMode",
                  kResample[] = L"ResampleQuality", kCdCatalog[] = L"CDCatalog", kFirstCdTrack[] = L"FirstCDTrack",
                  kRecorded[] = L"RecordedFolder", kStereoMode[] = L"StereoscopicMode", kSwap[] = L"StereoSwap",
                  kCrosstalk[] = L"StereoCrosstalk", kCrosstalkOn[] = L"StereoCrosstalkOn",
                  kPixelFormat[] = L"PixelFormat", kPreviewRate[] = L"PreviewFrameRate",
                  kPreviewWidth[] = L"PreviewWidth", kPreviewHeight[] = L"PreviewHeight",
                  kPreviewAspect[] = L"PreviewPixelAspect", kPreviewFields[] = L"PreviewFieldOrder",
                  kPreviewSize[] = L"PreviewSize", kLfeOn[] = L"LfeLowPass", kLfeCutoff[] = L"LfeCutoff",
                  kLfeQuality[] = L"LfeFilterQuality", kGroupCount[] = L"TrackGroupCount";

HRESULT STDMETHODCALLTYPE Length(Face* f, int64_t* out) { return Get(f, L"Length", out); }
HRESULT STDMETHODCALLTYPE IsUntitled(Face* f, LONG* out) { return Get(f, L"IsUntitled", out); }
// An untitled project has no path: a null BSTR.
HRESULT STDMETHODCALLTYPE FilePath(Face* f, BSTR* out) {
  const HRESULT hr = Get(f, L"FilePath", out);
  if (SUCCEEDED(hr) && *out && SysStringLen(*out) == 0) {
    SysFreeString(*out);
    *out = nullptr;
  }
  return hr;
}
HRESULT STDMETHODCALLTYPE TrackCount(Face* f, LONG* out) { return Get(f, L"TrackCount", out); }
HRESULT STDMETHODCALLTYPE TrackAt(Face* f, LONG index, LONG* id, LONG* type) {
  if (!id || !type) return E_POINTER;
  const HRESULT hr = SlotCall(f, L"TrackId").Long(index).Run(id);
  return FAILED(hr) ? hr : SlotCall(f, L"TrackType").Long(index).Run(type);
}
// The place the new track took: where its id is in the list now.
HRESULT STDMETHODCALLTYPE AddTrack(Face* f, LONG type, LONG* index, LONG* id) {
  LONG made = 0;
  SlotCall call(f, L"AddTrack");
  call.Long(type);
  if (index) call.Long(*index);
  const HRESULT hr = call.Run(&made);
  if (FAILED(hr)) return hr;
  if (id) *id = made;
  LONG count = 0;
  for (LONG at = 0; index && SUCCEEDED(Get(f, L"TrackCount", &count)) && at < count; ++at) {
    LONG found = 0;
    if (SUCCEEDED(SlotCall(f, L"TrackId").Long(at).Run(&found)) && found == made) {
      *index = at;
      break;
    }
  }
  return hr;
}
HRESULT STDMETHODCALLTYPE RemoveTrack(Face* f, LONG id) { return SlotCall(f, L"RemoveTrack").Long(id).Run(); }
HRESULT STDMETHODCALLTYPE BusCount(Face* f, LONG kind, LONG* out) { return SlotCall(f, L"BusCount").Long(kind).Run(out); }
HRESULT STDMETHODCALLTYPE BusAt(Face* f, LONG index, LONG* kind, LONG* number) {
  LONG k = 0, n = 0;
  HRESULT hr = SlotCall(f, L"BusKindAt").Long(index).Run(&k);
  if (SUCCEEDED(hr)) hr = SlotCall(f, L"BusNumberAt").Long(index).Run(&n);
  if (FAILED(hr)) return hr;
  if (kind) *kind = k;
  if (number) *number = n;
  return hr;
}
// A class id or key passed as four 32-bit words.
GUID GuidOfWords(DWORD w0, DWORD w1, DWORD w2, DWORD w3) {
  const DWORD words[4] = {w0, w1, w2, w3};
  GUID id{};
  static_assert(sizeof(id) == sizeof(words));
  CopyMemory(&id, words, sizeof(words));
  return id;
}

// The send's plug-in class id comes as four words; all zero: a send without one.
HRESULT STDMETHODCALLTYPE AddBus(Face* f, LONG kind, DWORD w0, DWORD w1, DWORD w2, DWORD w3, LONG* number,
                                 LONG* index) {
  const GUID plugIn = GuidOfWords(w0, w1, w2, w3);
  SlotCall call(f, L"AddBus");
  call.Long(kind);
  wchar_t text[kGuidTextChars] = {};
  if (plugIn != GUID_NULL && StringFromGUID2(plugIn, text, kGuidTextChars) > 0) {
    BSTR id = SysAllocString(text);
    call.Text(id);
    SysFreeString(id);
  }
  LONG made = 0;
  const HRESULT hr = call.Run(&made);
  if (FAILED(hr)) return hr;
  if (number) *number = made;
  LONG buses = 0;
  if (index && SUCCEEDED(SlotCall(f, L"BusCount").Long(kBusKindBus).Run(&buses))) *index = buses - 1;
  return hr;
}
HRESULT STDMETHODCALLTYPE RemoveBus(Face* f, LONG index) { return SlotCall(f, L"RemoveBus").Long(index).Run(); }
HRESULT STDMETHODCALLTYPE AudioFormat(Face* f, LONG* rate, LONG* depth) {
  if (!rate || !depth) return E_POINTER;
  const HRESULT hr = Get(f, L"SampleRate", rate);
  return FAILED(hr) ? hr : Get(f, L"BitDepth", depth);
}
HRESULT STDMETHODCALLTYPE SetAudioFormat(Face* f, LONG rate, LONG depth) {
  return SlotCall(f, L"SetAudioFormat").Long(rate).Long(depth).Run();
}
HRESULT STDMETHODCALLTYPE TimeFormat(Face* f, LONG* code, int64_t* offset, double* tempo, LONG* beats, LONG* note) {
  if (!code || !offset || !tempo || !beats || !note) return E_FAIL;
  HRESULT hr = Get(f, L"TimeFormat", code);
  if (SUCCEEDED(hr)) hr = Get(f, L"RulerOffset", offset);
  if (SUCCEEDED(hr)) hr = Get(f, L"Tempo", tempo);
  if (SUCCEEDED(hr)) hr = Get(f, L"BeatsPerMeasure", beats);
  if (SUCCEEDED(hr)) hr = Get(f, L"BeatNoteValue", note);
  return hr;
}
HRESULT STDMETHODCALLTYPE SetTimeFormat(Face* f, LONG code, int64_t offset, double tempo, LONG beats, LONG note) {
  return SlotCall(f, L"SetTimeFormat").Long(code).Int64(offset).Double(tempo).Long(beats).Long(note).Run();
}
HRESULT STDMETHODCALLTYPE Summary(Face* f, LONG item, BSTR* out) {
  return SlotCall(f, L"Summary", DISPATCH_PROPERTYGET).Long(item).Run(out);
}
HRESULT STDMETHODCALLTYPE SetSummary(Face* f, LONG item, BSTR text) { return SlotPut(f, L"Summary").Long(item).Text(text).Run(); }
HRESULT STDMETHODCALLTYPE InsertTime(Face* f, int64_t position, int64_t length, LONG allTracks) {
  return SlotCall(f, L"InsertTime").Int64(position).Int64(length).Bool(allTracks).Run();
}
// The option word is the program's save options: the copy is saved as the project is.
HRESULT STDMETHODCALLTYPE SaveCopy(Face* f, BSTR path, LONG, LONG* queued) {
  if (!path) return E_POINTER;
  return SlotCall(f, L"SaveCopy").Text(path).Run(queued);
}
HRESULT STDMETHODCALLTYPE EventGroupCount(Face* f, LONG* out) { return Get(f, L"EventGroupCount", out); }
HRESULT STDMETHODCALLTYPE EventGroupId(Face* f, LONG index, LONG* out) {
  return SlotCall(f, L"EventGroupId").Long(index).Run(out);
}
HRESULT STDMETHODCALLTYPE CreateMarkers(Face* f, LONG kind, void** out) {
  if (!out) return E_FAIL;
  return SlotCall(f, L"Markers").Long(kind).Run(IID_IUnknown, out);
}

// The preview quality of a kind: 1 the active context's, 2 the preview window's.
HRESULT STDMETHODCALLTYPE PreviewQuality(Face* f, LONG kind, LONG* out) {
  return SlotCall(f, L"PreviewQuality", DISPATCH_PROPERTYGET).Long(kind).Run(out);
}
HRESULT STDMETHODCALLTYPE SetPreviewQuality(Face* f, LONG kind, LONG value) {
  return SlotPut(f, L"PreviewQuality").Long(kind).Long(value).Run();
}
// Past the last group: out 0, S_FALSE.
HRESULT STDMETHODCALLTYPE TrackGroupId(Face* f, LONG index, LONG* out) {
  return SlotCall(f, L"TrackGroupId").Long(index).Run(out);
}
HRESULT STDMETHODCALLTYPE GroupSelected(Face* f, LONG* out) { return SlotCall(f, L"GroupSelectedTracks").Run(out); }
HRESULT STDMETHODCALLTYPE UngroupSelected(Face* f) { return SlotCall(f, L"UngroupSelectedTracks").Run(); }

// The buses of multichannel renders chosen in the Channel Mapping dialog.
HRESULT STDMETHODCALLTYPE ShowBusMapping(Face*, HWND owner) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_UNEXPECTED;
  return ScriptProgram().ShowMultichannelBuses(owner, project);
}

// The bytes of the project's metadata item of the key into the sink; no such item: S_FALSE.
HRESULT STDMETHODCALLTYPE ReadMetadataItem(Face*, DWORD w0, DWORD w1, DWORD w2, DWORD w3, IStream* sink) {
  if (!sink) return E_POINTER;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const GUID key = GuidOfWords(w0, w1, w2, w3);
  if (!project->metadata || !project->metadata->FindItem(key)) return S_FALSE;
  return project->metadata->WriteItemData(key, sink);
}
// `length` bytes of the source as the key's item (0 removes it), in the open undo step.
HRESULT STDMETHODCALLTYPE WriteMetadataItem(Face* f, DWORD w0, DWORD w1, DWORD w2, DWORD w3, LONG length,
                                            IStream* source) {
  if (!source) return E_POINTER;
  if (length < 0) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZPROJECT* project = change.Project();
  if (!project->metadata) return E_FAIL;
  // Read whole before the old item goes: a short source changes nothing.
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  ULONG got = 0;
  HRESULT hr = length ? source->Read(bytes.data(), static_cast<ULONG>(length), &got) : S_OK;
  if (FAILED(hr)) return hr;
  if (got != static_cast<ULONG>(length)) return QZ_E_SHORTREAD;
  UndoRecordProjectPart(project, kScriptUndoPartProject, FALSE);
  hr = project->metadata->SetItem(GuidOfWords(w0, w1, w2, w3), static_cast<uint32_t>(length),
                                  length ? bytes.data() : nullptr, nullptr);
  if (FAILED(hr)) return hr;
  return f->owner->Root()->MarkModified();
}

// One line per slot, in the interface's order.
const ScriptSlot kProjectCom[] = {
    AsSlot(&ScriptSlot_QueryInterface), AsSlot(&ScriptSlot_AddRef), AsSlot(&ScriptSlot_Release),  // 0-2
    AsSlot(&Length),                        // 3
    AsSlot(&IsUntitled),                    // 4
    AsSlot(&FilePath),                      // 5
    AsSlot(&TrackCount),                    // 6
    AsSlot(&TrackAt),                       // 7
    AsSlot(&AddTrack),                      // 8
    AsSlot(&RemoveTrack),                   // 9
    AsSlot(&BusCount),                      // 10
    AsSlot(&BusAt),                         // 11
    AsSlot(&AddBus),                        // 12
    AsSlot(&RemoveBus),                     // 13
    AsSlot(&GetDouble<kFrameRate>),         // 14
    AsSlot(&SetDouble<kFrameRate>),         // 15
    AsSlot(&GetLong<kWidth>),               // 16
    AsSlot(&SetLong<kWidth>),               // 17
    AsSlot(&GetLong<kHeight>),              // 18
    AsSlot(&SetLong<kHeight>),              // 19
    AsSlot(&GetDouble<kPixelAspect>),       // 20
    AsSlot(&SetDouble<kPixelAspect>),       // 21
    AsSlot(&GetLong<kFieldOrder>),          // 22
    AsSlot(&SetLong<kFieldOrder>),          // 23
    AsSlot(&GetLong<kRotation>),            // 24
    AsSlot(&SetLong<kRotation>),            // 25
    AsSlot(&GetLong<kPixelFormat>),         // 26
    AsSlot(&SetLong<kPixelFormat>),         // 27
    AsSlot(&GetDouble<kPreviewRate>),       // 28
    AsSlot(&GetLong<kPreviewWidth>),        // 29
    AsSlot(&GetLong<kPreviewHeight>),       // 30
    AsSlot(&GetDouble<kPreviewAspect>),     // 31
    AsSlot(&GetLong<kPreviewFields>),       // 32
    AsSlot(&PreviewQuality),                // 33
    AsSlot(&SetPreviewQuality),             // 34
    AsSlot(&GetLong<kPreviewSize>),         // 35
    AsSlot(&SetLong<kPreviewSize>),         // 36
    AsSlot(&GetLong<kMotionBlur>),          // 37
    AsSlot(&SetLong<kMotionBlur>),          // 38
    AsSlot(&GetLong<kDeinterlace>),         // 39
    AsSlot(&SetLong<kDeinterlace>),         // 40
    AsSlot(&GetText<kPrerendered>),         // 41
    AsSlot(&SetText<kPrerendered>),         // 42
    AsSlot(&AudioFormat),                   // 43
    AsSlot(&SetAudioFormat),                // 44
    AsSlot(&GetLong<kMasterBus>),           // 45
    AsSlot(&SetLong<kMasterBus>),           // 46
    AsSlot(&GetLong<kResample>),            // 47
    AsSlot(&SetLong<kResample>),            // 48
    AsSlot(&GetLong<kLfeOn>),               // 49
    AsSlot(&SetLong<kLfeOn>),               // 50
    AsSlot(&GetLong<kLfeCutoff>),           // 51
    AsSlot(&SetLong<kLfeCutoff>),           // 52
    AsSlot(&GetLong<kLfeQuality>),          // 53
    AsSlot(&SetLong<kLfeQuality>),          // 54
    AsSlot(&TimeFormat),                    // 55
    AsSlot(&SetTimeFormat),                 // 56
    AsSlot(&Summary),                       // 57
    AsSlot(&SetSummary),                    // 58
    AsSlot(&GetText<kCdCatalog>),           // 59
    AsSlot(&SetText<kCdCatalog>),           // 60
    AsSlot(&GetLong<kFirstCdTrack>),        // 61
    AsSlot(&SetLong<kFirstCdTrack>),        // 62
    AsSlot(&GetText<kRecorded>),            // 63
    AsSlot(&SetText<kRecorded>),            // 64
    AsSlot(&InsertTime),                    // 65
    AsSlot(&SaveCopy),                      // 66
    AsSlot(&GetLong<kGroupCount>),          // 67
    AsSlot(&TrackGroupId),                  // 68
    AsSlot(&GroupSelected),                 // 69
    AsSlot(&UngroupSelected),               // 70
    AsSlot(&EventGroupCount),               // 71
    AsSlot(&EventGroupId),                  // 72
    AsSlot(&ShowBusMapping),                // 73
    AsSlot(&ReadMetadataItem),              // 74
    AsSlot(&WriteMetadataItem),             // 75
    AsSlot(&CreateMarkers),                 // 76
    AsSlot(&GetLong<kStereoMode>),          // 77
    AsSlot(&SetLong<kStereoMode>),          // 78
    AsSlot(&GetStereo<kSwap, LONG>),        // 79
    AsSlot(&SetStereoFlag<kSwap>),          // 80
    AsSlot(&GetStereo<kCrosstalk, float>),  // 81
    AsSlot(&SetCrosstalk),                  // 82
    AsSlot(&GetStereo<kCrosstalkOn, LONG>), // 83
    AsSlot(&SetStereoFlag<kCrosstalkOn>),   // 84
};
static_assert(sizeof(kProjectCom) / sizeof(kProjectCom[0]) == kProjectComSlots, "one line per slot");

}  // namespace

const ScriptSlot* ScriptProjectSlots_Table() { return kProjectCom; }
