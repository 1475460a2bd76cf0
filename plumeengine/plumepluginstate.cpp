// The parameters, clips and state block of a plug-in object.
#include <cstring>

#include "framework/streampeek.h"
#include "plumeengine/plumeclips.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxmodule.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"

namespace {

constexpr wchar_t kTransitionParam[] = L"Transition";
constexpr wchar_t kRetimerParam[] = L"SourceTime";

uint32_t NameBytes(const wchar_t* name) {
  return name != nullptr ? static_cast<uint32_t>((wcslen(name) + 1) * sizeof(wchar_t)) : 0;
}

// Only as far as the stream holds: a stored size past its end is a record cut short.
HRESULT Skip(IStream* stream, uint32_t bytes) { return Stream_SkipWithin(stream, bytes, QZ_E_SHORTRECORD); }

}  // namespace

HRESULT PlumeState_Skip(IStream* stream) {
  uint32_t body = 0;
  const HRESULT hr = PlumeStream_Read(stream, &body, sizeof(body));
  if (hr != S_OK) return hr;
  return Skip(stream, body + 4);
}

CPlumePlugInParameter* CPlumePlugIn::FindParameter(const wchar_t* name) const {
  if (name == nullptr) return nullptr;
  for (CPlumePlugInParameter* param : parameters) {
    if (param->name != nullptr && wcscmp(param->name, name) == 0) return param;
  }
  return nullptr;
}

void CPlumePlugIn::RemoveParameter(CPlumePlugInParameter* param) {
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    if (*it == param) {
      parameters.erase(it);
      return;
    }
  }
}

PlumeClip* CPlumePlugIn::FindClip(const wchar_t* name) const {
  if (name == nullptr) return nullptr;
  for (PlumeClip* clip : clips) {
    if (clip->name != nullptr && wcscmp(clip->name, name) == 0) return clip;
  }
  return nullptr;
}

void CPlumePlugIn::FreeParametersAndClips() {
  while (!parameters.empty()) parameters.back()->Destroy();
  for (PlumeClip* clip : clips) PlumeClip_Destroy(clip);
  clips.clear();
}

HRESULT CPlumePlugIn::CopyParametersAndClips(const CPlumePlugIn* source, bool reset_values) {
  for (const CPlumePlugInParameter* param : source->parameters) {
    HRESULT status = S_OK;
    CPlumePlugInParameter* clone = CPlumePlugInParameter::CloneForInstance(param, reset_values, &status);
    if (clone == nullptr) return FAILED(status) ? status : E_FAIL;
    clone->owner = this;
    clone->find_context = this;
    parameters.push_back(clone);
  }
  // Page children point at the source's parameters: point them at ours.
  for (CPlumePlugInParameter* param : parameters) {
    if (param->children == nullptr) continue;
    for (PlumePageChild& child : *param->children) child.child = FindParameter(child.child->name);
  }
  for (const PlumeClip* clip : source->clips) {
    PlumeClip* copy = PlumeClip_Copy(clip);
    if (copy == nullptr) return E_OUTOFMEMORY;
    copy->owner = this;
    clips.push_back(copy);
  }
  return S_OK;
}

HRESULT CPlumePlugIn::EnsureHiddenTimeParameter() {
  const wchar_t* name = context == kPlumeContextTransition ? kTransitionParam
                        : context == kPlumeContextRetimer  ? kRetimerParam
                                                           : nullptr;
  if (name == nullptr) return S_OK;
  CPlumePlugInParameter* param = FindParameter(name);
  if (param == nullptr) {
    HRESULT status = S_OK;
    param = CPlumePlugInParameter::Create(this, kPlumeParamDouble, name, &status);
    if (param == nullptr) return status;
    if (FAILED(status)) {
      param->Destroy();
      return status;
    }
    parameters.push_back(param);
  }
  param->flags |= kPlumeParamSecret;
  return S_OK;
}

int CPlumePlugIn::ApplyAnimationAt(int64_t time) {
  int set = 0;
  for (CPlumePlugInParameter* param : parameters) {
    if (param->curve == nullptr || param->curve->KeyCount() == 0) continue;
    const int n = PlumeParamKind_Components(param->kind);
    switch (param->kind) {
      case kPlumeParamBoolean:
      case kPlumeParamChoice:
      case kPlumeParamInteger:
      case kPlumeParamInteger2D:
      case kPlumeParamInteger3D: {
        int32_t values[3] = {};
        param->GetIntsAt(param->kind, time, values, n);
        memcpy(param->int_value, values, sizeof(int32_t) * static_cast<size_t>(n));
        break;
      }
      case kPlumeParamString:
      case kPlumeParamCustom: {
        wchar_t* copy = PlumeHeap_DuplicateString(param->TextAt(param->kind, time, true));
        if (copy == nullptr) continue;
        PlumeHeap_FreeString(&param->text_value);
        param->text_value = copy;
        break;
      }
      default: {
        if (n == 0) continue;
        double values[4] = {};
        param->GetDoublesAt(param->kind, time, values, n);
        memcpy(param->double_value, values, sizeof(double) * static_cast<size_t>(n));
        break;
      }
    }
    param->flags |= kPlumeParamValueChanged;
    ++set;
  }
  return set;
}

uint32_t CPlumePlugIn::StateSize() const {
  uint32_t body = 0;
  for (const CPlumePlugInParameter* param : parameters) {
    if ((param->flags & kPlumeParamPersistent) == 0) continue;
    uint32_t data = 0;
    param->GetRecordSize(&data);
    body += 8 + NameBytes(param->name) + data;
  }
  return 8 + body;
}

HRESULT CPlumePlugIn::WriteState(IStream* stream) const {
  if (binding != nullptr && !IsDescriptor()) {
    binding->Action(kOfxActionSyncPrivateData, this, nullptr, nullptr, nullptr);
  }
  const uint32_t body = StateSize() - 8;
  int32_t count = 0;
  for (const CPlumePlugInParameter* param : parameters) count += (param->flags & kPlumeParamPersistent) ? 1 : 0;
  HRESULT hr = PlumeStream_Write(stream, &body, sizeof(body));
  if (hr == S_OK) hr = PlumeStream_Write(stream, &count, sizeof(count));
  for (const CPlumePlugInParameter* param : parameters) {
    if (hr != S_OK) break;
    if ((param->flags & kPlumeParamPersistent) == 0) continue;
    uint32_t data = 0;
    param->GetRecordSize(&data);
    const uint32_t name_bytes = NameBytes(param->name);
    hr = PlumeStream_Write(stream, &data, sizeof(data));
    if (hr == S_OK) hr = PlumeStream_Write(stream, &name_bytes, sizeof(name_bytes));
    if (hr == S_OK) hr = PlumeStream_Write(stream, param->name, name_bytes);
    if (hr == S_OK) hr = param->WriteRecord(stream);
  }
  return hr;
}

HRESULT CPlumePlugIn::ReadState(IStream* stream) {
  uint32_t header[2] = {};
  HRESULT hr = PlumeStream_Read(stream, header, sizeof(header));
  if (hr != S_OK) return hr;
  const int32_t count = static_cast<int32_t>(header[1]);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t sizes[2] = {};
    hr = PlumeStream_Read(stream, sizes, sizeof(sizes));
    if (FAILED(hr)) return hr;
    if (hr != S_OK) return S_OK;
    wchar_t* name = nullptr;
    if (sizes[1] > 0) {
      // The name's size is held against the stream before it is allocated.
      uint64_t left = 0;
      if (FAILED(Stream_BytesLeft(stream, &left)) || sizes[1] > left) return QZ_E_SHORTRECORD;
      const size_t chars = sizes[1] / sizeof(wchar_t) + 2;
      name = static_cast<wchar_t*>(PlumeHeap_Alloc(chars * sizeof(wchar_t)));
      if (name == nullptr) return E_OUTOFMEMORY;
      memset(name, 0, chars * sizeof(wchar_t));
      hr = PlumeStream_Read(stream, name, sizes[1]);
      if (hr != S_OK) {
        PlumeHeap_Free(name);
        return FAILED(hr) ? hr : S_OK;
      }
    }
    CPlumePlugInParameter* param = FindParameter(name);
    PlumeHeap_Free(name);
    if (param != nullptr && (param->flags & kPlumeParamPersistent) != 0) {
      // The record's own size decides where the next one starts, whatever the parameter read.
      LARGE_INTEGER zero = {};
      ULARGE_INTEGER start = {};
      hr = stream->Seek(zero, STREAM_SEEK_CUR, &start);
      if (SUCCEEDED(hr)) hr = param->ReadRecord(stream);
      if (SUCCEEDED(hr)) {
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(start.QuadPart + sizes[0]);
        hr = stream->Seek(end, STREAM_SEEK_SET, nullptr);
      }
    } else {
      hr = Skip(stream, sizes[0]);
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
