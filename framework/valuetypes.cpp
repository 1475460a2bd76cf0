/*
 * Implements typed value holders whose values cross the interface as untyped bytes with a size.
 * Init takes a caller's descriptor or falls back to a built-in one and sets the starting value;
 * after that SetValue, GetValue and Validate check pointer and size before they touch memory. The
 * template bases carry the shared work for bool, integer and double, and the helpers in the
 * unnamed namespace do the copying and clamping. The string holder manages its own heap buffer
 * instead. Clone hands the caller a separate holder with the same descriptor, value, state and
 * version.
 */
#include "framework/valuetypes.h"

#include <cstring>
#include <new>

// A namespace-scope const has internal linkage by default; the extern declarations in the header
// give these ids external linkage, so the header must stay included before them.
const GUID QZTYPE_DOUBLE = {0xBBB2DD21, 0x9ECE, 0x11D4, {0x81, 0x7F, 0x00, 0xB0, 0xD0, 0x49, 0x40, 0x62}};
const GUID QZTYPE_INT32 = {0xBBB2DD23, 0x9ECE, 0x11D4, {0x81, 0x7F, 0x00, 0xB0, 0xD0, 0x49, 0x40, 0x62}};
const GUID QZTYPE_BOOL = {0xBBB2DD24, 0x9ECE, 0x11D4, {0x81, 0x7F, 0x00, 0xB0, 0xD0, 0x49, 0x40, 0x62}};
const GUID QZTYPE_STRING = {0xBBB2DD25, 0x9ECE, 0x11D4, {0x81, 0x7F, 0x00, 0xB0, 0xD0, 0x49, 0x40, 0x62}};
const GUID QZTYPE_INT64 = {0xBBB2DD28, 0x9ECE, 0x11D4, {0x81, 0x7F, 0x00, 0xB0, 0xD0, 0x49, 0x40, 0x62}};
const GUID QZTYPE_FLOATRGBA = {0xF919BF72, 0x371A, 0x46B5, {0x86, 0x8F, 0x57, 0x5A, 0x47, 0x3D, 0x9E, 0xEA}};

namespace {

// The output must have room for 64 characters: at most 63 are copied, then the terminator. A null
// input gives an empty text, and a 70-character one is cut to its first 63.
void CopyText(wchar_t* out, const wchar_t* in) {
  int n = 0;
  if (in) {
    for (; n < 63 && in[n]; ++n) out[n] = in[n];
  }
  out[n] = 0;
}

void FillInfo(tQZTYPEINFO* info, const GUID& type, const tQZTYPEDESC& head) {
  // Clearing first zeroes the reserved bytes and the tail behind each text, which CopyText leaves
  // as it finds them.
  std::memset(info, 0, sizeof(*info));
  info->type = type;
  CopyText(info->name, head.name);
  CopyText(info->displayName, head.displayName);
  CopyText(info->helpText, head.helpText);
}

template <typename Desc>
HRESULT CopyDescriptorIn(Desc* desc, const void* descriptor, int size, const Desc& builtIn) {
  // Only a null pointer together with size 0 selects the built-in descriptor. A null pointer with
  // another size, or a descriptor of the wrong size, fails before desc is changed.
  if (descriptor || size != 0) {
    if (size != static_cast<int>(sizeof(Desc)) || !descriptor) return E_FAIL;
    std::memcpy(desc, descriptor, sizeof(Desc));
    // The texts come from the caller as raw bytes, so the last character of each is forced to zero
    // to keep later string reads inside the arrays.
    desc->head.name[63] = desc->head.displayName[63] = desc->head.helpText[63] = 0;
  } else {
    *desc = builtIn;
  }
  return S_OK;
}

template <typename Desc>
HRESULT CopyDescriptorOut(const Desc& desc, void* buffer, int size, int* written) {
  // The size must match exactly, so a larger buffer is refused too; on failure neither the buffer
  // nor the written count is touched.
  if (!buffer || size != static_cast<int>(sizeof(Desc))) return E_INVALIDARG;
  std::memcpy(buffer, &desc, sizeof(Desc));
  if (written) *written = sizeof(Desc);
  return S_OK;
}

template <typename T>
HRESULT CopyValueOut(const T& value, void* buffer, int size, int* written) {
  if (!buffer || size != static_cast<int>(sizeof(T))) return E_INVALIDARG;
  std::memcpy(buffer, &value, sizeof(T));
  if (written) *written = sizeof(T);
  return S_OK;
}

template <typename T>
T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

template <typename Holder>
HRESULT CloneSimple(const Holder& source, CQzType** out) {
  if (!out) return E_INVALIDARG;
  // The fields are copied directly rather than through Init and SetValue, so nothing is clamped
  // again or newly marked as modified. The caller owns the result, and out stays unset on failure.
  auto* copy = new (std::nothrow) Holder();
  if (!copy) return E_OUTOFMEMORY;
  copy->desc = source.desc;
  copy->value = source.value;
  copy->state = source.state;
  copy->version = source.version;
  *out = copy;
  return S_OK;
}

// Sets a clamped number from a value of exactly its size.
template <typename T>
HRESULT SetClamped(T& value, uint32_t& state, const void* v, int size, uint32_t flags, T lo, T hi) {
  if (!v || size != static_cast<int>(sizeof(T))) return E_INVALIDARG;
  T n;
  // Copying bytes into a local means the caller's pointer need not be aligned for T.
  std::memcpy(&n, v, sizeof(T));
  // An out-of-range number is not an error: with limits 0 and 100, 150 is stored as 100 and -5 as
  // 0, and the call still returns S_OK.
  value = Clamp(n, lo, hi);
  // The mark is set even when the stored number ends up the same as before.
  if (!(flags & QZTYPE_SET_NOMODIFY)) state |= QZTYPE_STATE_MODIFIED;
  return S_OK;
}

// Clamps a number in place in the caller's buffer.
template <typename T>
HRESULT ValidateClamped(void* v, int size, T lo, T hi) {
  if (!v || size != static_cast<int>(sizeof(T))) return E_INVALIDARG;
  T n;
  std::memcpy(&n, v, sizeof(T));
  // Works on the caller's number only; the holder's own value and state play no part.
  n = Clamp(n, lo, hi);
  std::memcpy(v, &n, sizeof(T));
  return S_OK;
}

}  // namespace

void QzTypeDesc_SetTexts(tQZTYPEDESC* desc, const wchar_t* name, const wchar_t* displayName, const wchar_t* helpText) {
  CopyText(desc->name, name);
  CopyText(desc->displayName, displayName);
  CopyText(desc->helpText, helpText);
}

// The shared holder queries -----------------------------------------------

template <typename Desc, const GUID& Type>
HRESULT CQzDescribedType<Desc, Type>::GetInfo(tQZTYPEINFO* info) {
  if (!info) return E_INVALIDARG;
  FillInfo(info, Type, desc.head);
  return S_OK;
}
template <typename Desc, const GUID& Type>
HRESULT CQzDescribedType<Desc, Type>::GetDescriptor(void* buffer, int size, int* written) {
  return CopyDescriptorOut(desc, buffer, size, written);
}
template <typename Desc, const GUID& Type>
HRESULT CQzDescribedType<Desc, Type>::GetDescriptorSize(int* size) {
  if (!size) return E_INVALIDARG;
  *size = sizeof(desc);
  return S_OK;
}
// Descriptor intake for the Init methods; when it fails, the previous descriptor is still in
// place.
template <typename Desc, const GUID& Type>
HRESULT CQzDescribedType<Desc, Type>::TakeDescriptor(const void* descriptor, int size, const Desc& builtIn) {
  return CopyDescriptorIn(&desc, descriptor, size, builtIn);
}

template <typename Desc, typename T, const GUID& Type>
HRESULT CQzValueType<Desc, T, Type>::GetValue(void* buffer, int size, int* written) {
  return CopyValueOut(value, buffer, size, written);
}
template <typename Desc, typename T, const GUID& Type>
HRESULT CQzValueType<Desc, T, Type>::GetValueSize(int* size) {
  if (!size) return E_INVALIDARG;
  *size = sizeof(T);
  return S_OK;
}
template <typename Desc, typename T, const GUID& Type>
HRESULT CQzValueType<Desc, T, Type>::InitValue(const void* descriptor, int size, const Desc& builtIn) {
  HRESULT hr = this->TakeDescriptor(descriptor, size, builtIn);
  // Leaving here keeps the old value together with the old descriptor.
  if (FAILED(hr)) return hr;
  // The default is assigned directly, so loading it does not set the modified bit. The `this->` is
  // required because desc belongs to a base that depends on template parameters.
  value = this->desc.defaultValue;
  return S_OK;
}

template <typename Desc, typename T, const GUID& Type>
HRESULT CQzRangedType<Desc, T, Type>::SetValue(const void* v, int size, uint32_t flags) {
  return SetClamped(this->value, this->state, v, size, flags, this->desc.minimum, this->desc.maximum);
}
template <typename Desc, typename T, const GUID& Type>
HRESULT CQzRangedType<Desc, T, Type>::Validate(void* v, int size) {
  return ValidateClamped(v, size, this->desc.minimum, this->desc.maximum);
}

// The member bodies are visible only in this file, so each combination in use has to be
// instantiated here. A new one needs a line here and a matching extern line in the header, or
// other files fail to link.
template class CQzDescribedType<tQZTYPEDESC_BOOL, QZTYPE_BOOL>;
template class CQzDescribedType<tQZTYPEDESC_INT32, QZTYPE_INT32>;
template class CQzDescribedType<tQZTYPEDESC_DOUBLE, QZTYPE_DOUBLE>;
template class CQzDescribedType<tQZTYPEDESC_STRING, QZTYPE_STRING>;
template class CQzValueType<tQZTYPEDESC_BOOL, int32_t, QZTYPE_BOOL>;
template class CQzValueType<tQZTYPEDESC_INT32, int32_t, QZTYPE_INT32>;
template class CQzValueType<tQZTYPEDESC_DOUBLE, double, QZTYPE_DOUBLE>;
template class CQzRangedType<tQZTYPEDESC_INT32, int32_t, QZTYPE_INT32>;
template class CQzRangedType<tQZTYPEDESC_DOUBLE, double, QZTYPE_DOUBLE>;

// Bool ----------------------------------------------------------------------

HRESULT CQzType_Bool_CheckBox::Init(const void* descriptor, int size) {
  return InitValue(descriptor, size, tQZTYPEDESC_BOOL{});
}
HRESULT CQzType_Bool_CheckBox::SetValue(const void* v, int size, uint32_t flags) {
  if (!v || size != 4) return E_INVALIDARG;
  // The four bytes are kept as given; a nonzero value such as 7 is not reduced to 1.
  std::memcpy(&value, v, 4);
  if (!(flags & QZTYPE_SET_NOMODIFY)) state |= QZTYPE_STATE_MODIFIED;
  return S_OK;
}
HRESULT CQzType_Bool_CheckBox::Validate(void* v, int size) { return (v && size == 4) ? S_OK : E_INVALIDARG; }
HRESULT CQzType_Bool_CheckBox::Clone(CQzType** out) { return CloneSimple(*this, out); }

// Int32 ---------------------------------------------------------------------

HRESULT CQzType_Int32_SliderEdit::Init(const void* descriptor, int size) {
  // These settings apply only when Init gets a null descriptor and size 0: the holder then starts
  // at 50 and keeps later numbers within 0 to 100.
  tQZTYPEDESC_INT32 builtIn{};
  builtIn.minimum = 0;
  builtIn.maximum = 100;
  builtIn.smallStep = 1;
  builtIn.largeStep = 10;
  builtIn.defaultValue = 50;
  builtIn.hint1 = 0;
  builtIn.hint2 = 5;
  return InitValue(descriptor, size, builtIn);
}
HRESULT CQzType_Int32_SliderEdit::Clone(CQzType** out) { return CloneSimple(*this, out); }

// Double --------------------------------------------------------------------

HRESULT CQzType_Double_SliderEdit::Init(const void* descriptor, int size) {
  // The fallback starts at 0.5 within 0 to 1, so setting 1.7 stores 1.
  tQZTYPEDESC_DOUBLE builtIn{};
  builtIn.minimum = 0;
  builtIn.maximum = 1;
  builtIn.smallStep = 0.001;
  builtIn.largeStep = 0.1;
  builtIn.defaultValue = 0.5;
  builtIn.precision = 3;
  builtIn.hint1 = 0;
  builtIn.hint2 = 5;
  return InitValue(descriptor, size, builtIn);
}
HRESULT CQzType_Double_SliderEdit::Clone(CQzType** out) { return CloneSimple(*this, out); }

// String --------------------------------------------------------------------

CQzType_String_Edit::~CQzType_String_Edit() {
  if (buffer) GlobalFree(buffer);
}

HRESULT CQzType_String_Edit::Init(const void* descriptor, int size) {
  tQZTYPEDESC_STRING builtIn{};
  builtIn.hint = 10;
  // Must come first: CharSize and the fixed-or-growing choice below both read the descriptor taken
  // here.
  HRESULT hr = TakeDescriptor(descriptor, size, builtIn);
  if (FAILED(hr)) return hr;
  // A repeated Init discards the earlier text. Pointer and capacity are reset together, so a
  // growing string reports size 0 until its first SetValue.
  if (buffer) GlobalFree(buffer);
  buffer = nullptr;
  capacity = 0;
  if (desc.flags & QZTYPE_STRING_FIXED) {
    // The smallest useful fixed buffer holds one character and its terminator.
    if (desc.capacity < 2) return E_INVALIDARG;
    // GPTR gives zeroed, fixed memory: the text starts empty and the result is used directly as a
    // pointer. A capacity of 32 wide characters takes 64 bytes.
    buffer = GlobalAlloc(GPTR, static_cast<SIZE_T>(desc.capacity) * CharSize());
    if (!buffer) return E_OUTOFMEMORY;
    capacity = desc.capacity;
  }
  return S_OK;
}
HRESULT CQzType_String_Edit::GetValue(void* out, int size, int* written) {
  const int bytes = capacity * CharSize();
  // Unlike the fixed-size values, a larger buffer is accepted. The count reported covers the whole
  // capacity, terminator included; with no text yet it is 0 and the output is left alone.
  if (!out || size < bytes) return E_INVALIDARG;
  if (bytes > 0 && buffer) std::memcpy(out, buffer, bytes);
  if (written) *written = bytes;
  return S_OK;
}
HRESULT CQzType_String_Edit::SetValue(const void* v, int size, uint32_t flags) {
  if (!v) return E_INVALIDARG;
  // Wide text takes two bytes per character, so an odd byte count cannot be whole characters.
  if (CharSize() == 2 && (size & 1)) return E_INVALIDARG;
  if (desc.flags & QZTYPE_STRING_FIXED) {
    if (size < 0 || size > capacity * CharSize()) return E_INVALIDARG;
    std::memcpy(buffer, v, size);
    // Always terminated, whatever the caller copied.
    if (CharSize() == 2) {
      static_cast<wchar_t*>(buffer)[capacity - 1] = 0;
    } else {
      static_cast<char*>(buffer)[capacity - 1] = 0;
    }
  } else {
    if (size == 0) return E_INVALIDARG;
    const int length = CharSize() == 2 ? lstrlenW(static_cast<const wchar_t*>(v))
                                       : lstrlenA(static_cast<const char*>(v));
    // The new block is allocated and filled before the old one is freed, so running out of memory
    // leaves the old text intact. Wide "abc" has length 3, takes 8 bytes and gives a capacity of
    // 4.
    void* grown = GlobalAlloc(GPTR, static_cast<SIZE_T>(length + 1) * CharSize());
    if (!grown) return E_OUTOFMEMORY;
    std::memcpy(grown, v, static_cast<size_t>(length + 1) * CharSize());
    if (buffer) GlobalFree(buffer);
    buffer = grown;
    capacity = length + 1;
  }
  if (!(flags & QZTYPE_SET_NOMODIFY)) state |= QZTYPE_STATE_MODIFIED;
  return S_OK;
}
HRESULT CQzType_String_Edit::GetValueSize(int* size) {
  if (!size) return E_INVALIDARG;
  *size = capacity * CharSize();
  return S_OK;
}
HRESULT CQzType_String_Edit::Validate(void* v, int) { return v ? S_OK : E_INVALIDARG; }
HRESULT CQzType_String_Edit::Clone(CQzType** out) {
  if (!out) return E_INVALIDARG;
  auto* copy = new (std::nothrow) CQzType_String_Edit();
  if (!copy) return E_OUTOFMEMORY;
  // Init gives the copy its own buffer in fixed mode; copying the pointer instead would make both
  // destructors free the same memory.
  HRESULT hr = copy->Init(&desc, sizeof(desc));
  int size = capacity * CharSize();
  // A growing string that was never set has size 0, which SetValue refuses, so the copy is simply
  // left empty.
  if (SUCCEEDED(hr) && size > 0) {
    void* temporary = GlobalAlloc(GPTR, size);
    hr = temporary ? GetValue(temporary, size, nullptr) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) hr = copy->SetValue(temporary, size, QZTYPE_SET_NOMODIFY);
    if (temporary) GlobalFree(temporary);
  }
  if (FAILED(hr)) {
    // The destructor also frees whatever buffer the copy had already obtained.
    delete copy;
    return hr;
  }
  copy->state = state;
  copy->version = version;
  *out = copy;
  return S_OK;
}
