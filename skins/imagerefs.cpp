/*
 * Keeps a skin's pictures in memory once, however many elements paint them. A lookup in the list
 * walks the references it holds: an equal definition returns the reference at hand, an equal file
 * name lends its decoded resource to a new reference, and a new file name loads a resource first.
 * Each reference works out its own rectangle and makes its own copy for an effect, so the
 * resource's image stays unchanged for the others. Lifetime rests on the reference counts: a
 * resource lives while a reference holds it, and Purge reads the counts to find the references
 * nobody else holds.
 */
#include "skins/imagerefs.h"

#include <new>

#include "kernel/vocabulary/results.h"
#include "kernel/dib/qzpixeltype.h"
#include "skins/imageeffects.h"
#include "skins/skinsource.h"
#include "ui/images/dib.h"
#include "skins/wskynvalues.h"

namespace {

// Copied as the pixels stand.
constexpr DWORD kPlainCopy = 35;

// Asked of the image as loaded, since a converted one has type 28 whatever it was made from.
bool CarriesAlpha(const CQzDib* image) {
  const int type = image->GetPixelType();
  return type == 28 || type == 29 || type == 31 || type == 32;
}

}  // namespace

CQzWSkynImageResource::CQzWSkynImageResource(const wchar_t* fileName)
    : QzRefCounted(0), fileName_(fileName ? fileName : L"") {}
CQzWSkynImageResource::~CQzWSkynImageResource() = default;
const CQzDib* CQzWSkynImageResource::Image() const { return image_.Get(); }

CQzWSkynImageRef::~CQzWSkynImageRef() = default;
CQzWSkynImageResource* CQzWSkynImageRef::Resource() const { return resource_.Get(); }

CQzWSkynImageRefList::CQzWSkynImageRefList() = default;
CQzWSkynImageRefList::~CQzWSkynImageRefList() = default;
void CQzWSkynImageRefList::Clear() { refs_.clear(); }

HRESULT CQzWSkynImageResource::Load(const CQzWSkynSkinSource* source) {
  // The old image goes first, so a failed load leaves none behind.
  image_ = nullptr;
  if (!source || !source->IsOpen()) return E_INVALIDARG;
  CQzPtr<CQzDib> loaded;
  HRESULT hr = source->LoadDib(fileName_.c_str(), &loaded);
  // A success code without an image ends here too; GetImageRef turns that case into
  // QZSKYN_E_BADIMAGE.
  if (FAILED(hr) || !loaded.Get()) return hr;
  // A decoded 32-bit image that no one else holds is kept as it is; any other is converted.
  CQzPtr<CQzDib> image = loaded;
  // The pointers loaded and image account for a count of 2. A third holder would see its pixels
  // change when they are premultiplied in place below.
  if (loaded->GetPixelType() != 28 || loaded->RefCount() > 2) {
    image = CQzDib::Create(28, loaded->Width(), loaded->Height());
    if (!image.Get()) return E_OUTOFMEMORY;
    hr = image->CopyFrom(loaded.Get());
  }
  if (SUCCEEDED(hr) && CarriesAlpha(loaded.Get())) hr = image->Premultiply();
  if (FAILED(hr)) return hr;
  image_ = image.Get();
  return S_OK;
}

CQzWSkynImageRef::CQzWSkynImageRef(CQzWSkynImageResource* resource, const WSKYN_IMAGE_REF_DEF& definition)
    : QzRefCounted(0), resource_(resource), fx_(definition.fx) {
  for (int i = 0; i < 4; ++i) subRect_[i] = definition.subRect[i];
}

namespace {

RECT DecodeRect(const int32_t words[4]) {
  return RECT{WSkyn_DecodeX(words[0]), WSkyn_DecodeY(words[1]), WSkyn_DecodeX(words[2]), WSkyn_DecodeY(words[3])};
}

LONG Clamp(LONG v, LONG low, LONG high) { return v < low ? low : v > high ? high : v; }

}  // namespace

RECT CQzWSkynImageRef::SubRect() const {
  const CQzDib* image = resource_.Get() ? resource_->Image() : nullptr;
  const LONG width = image ? image->Width() : 0;
  const LONG height = image ? image->Height() : 0;
  // Each axis is settled alone: words that decode to 10, 0, 40, 0 on a 100 by 20 image give 10 to
  // 40 across and the full height, 0 to 20.
  RECT r = DecodeRect(subRect_);
  if (r.right - r.left <= 0) {
    r.left = 0;
    r.right = width;
  } else {
    r.left = Clamp(r.left, 0, width);
    r.right = Clamp(r.right, 0, width);
  }
  if (r.bottom - r.top <= 0) {
    r.top = 0;
    r.bottom = height;
  } else {
    r.top = Clamp(r.top, 0, height);
    r.bottom = Clamp(r.bottom, 0, height);
  }
  return r;
}

bool CQzWSkynImageRef::IsSubRectValid() const {
  const CQzDib* image = resource_.Get() ? resource_->Image() : nullptr;
  if (!image) return false;
  // Tests the edges before clamping, so a rectangle reaching past the image fails here although
  // SubRect would cut it to fit. All zero passes.
  const RECT r = DecodeRect(subRect_);
  if (r.left < 0 || r.top < 0) return false;
  return image->Width() >= r.right && image->Height() >= r.bottom;
}

const CQzDib* CQzWSkynImageRef::GetDib(RECT* rect) const {
  const RECT sub = SubRect();
  if (rect) *rect = sub;
  const CQzDib* image = resource_.Get() ? resource_->Image() : nullptr;
  if (!image || fx_.preset == WSKYN_FX_NONE || IsRectEmpty(&sub) || !IsSubRectValid()) return image;
  const RECT cut{0, 0, sub.right - sub.left, sub.bottom - sub.top};
  // The copy can be kept because nothing in this class changes fx_ or subRect_ after the
  // constructor. A failed attempt keeps nothing, so the next call tries again.
  if (!processed_.Get()) {
    CQzPtr<CQzDib> made = CQzDib::Create(QZPIXEL_BGRA32, cut.right, cut.bottom);
    // Without the memory for the effect the picture shows as loaded.
    if (!made.Get() || FAILED(made->CopyFrom(image, &cut, &sub, kPlainCopy)) ||
        FAILED(WSkyn_ApplyImageFx(fx_, made.Get())))
      return image;
    processed_ = made.Get();
  }
  // The copy starts at 0, 0: a cut from 10 to 40 in the image is painted from 0 to 30.
  if (rect) *rect = cut;
  return processed_.Get();
}

bool CQzWSkynImageRef::Matches(const WSKYN_IMAGE_REF_DEF& definition) const {
  const RECT mine = DecodeRect(subRect_);
  const RECT theirs = DecodeRect(definition.subRect);
  // The floats are compared by their bits, so a NaN matches itself and does not add a new
  // reference at each lookup; 0.0 and -0.0 count as different.
  return EqualRect(&mine, &theirs) && fx_.preset == definition.fx.preset &&
         memcmp(&fx_.hue, &definition.fx.hue, sizeof(float)) == 0 &&
         memcmp(&fx_.saturation, &definition.fx.saturation, sizeof(float)) == 0 &&
         memcmp(&fx_.lightness, &definition.fx.lightness, sizeof(float)) == 0 &&
         // Two colours of one hue effect are two pictures.
         (fx_.preset < WSKYN_FX_SHIFTHUE || fx_.colour == definition.fx.colour);
}

HRESULT CQzWSkynImageRefList::GetImageRef(const WSKYN_IMAGE_REF_DEF& definition, const CQzWSkynSkinSource* source,
                                         CQzPtr<CQzWSkynImageRef>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!definition.fileName || !*definition.fileName) return E_INVALIDARG;
  CQzWSkynImageResource* shared = nullptr;
  for (const CQzPtr<CQzWSkynImageRef>& ref : refs_) {
    if (!ref.Get() || lstrcmpW(ref->Resource()->FileName().c_str(), definition.fileName) != 0) continue;
    // The search goes on after a file name matches, since a later reference may match in full.
    shared = ref->Resource();
    if (ref->Matches(definition)) {
      *out = ref.Get();
      return S_OK;
    }
  }
  CQzPtr<CQzWSkynImageResource> resource = shared;
  if (!resource.Get()) {
    resource = new (std::nothrow) CQzWSkynImageResource(definition.fileName);
    if (!resource.Get()) return E_OUTOFMEMORY;
    // The source is used only here, so a file already held is shared without reading it again.
    const HRESULT hr = resource->Load(source);
    if (FAILED(hr)) return hr;
    if (!resource->Image()) return QZSKYN_E_BADIMAGE;
  }
  CQzPtr<CQzWSkynImageRef> ref = new (std::nothrow) CQzWSkynImageRef(resource.Get(), definition);
  if (!ref.Get()) return E_OUTOFMEMORY;
  try {
    refs_.push_back(ref);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  *out = ref.Get();
  return S_OK;
}

void CQzWSkynImageRefList::Purge() {
  std::vector<CQzPtr<CQzWSkynImageRef>> kept;
  for (CQzPtr<CQzWSkynImageRef>& ref : refs_) {
    // A count of 1 is the list's own pointer. The test must come before the copy into kept, which
    // raises the count; the references left out are dropped when the swapped-out vector ends.
    if (ref.Get() && ref->RefCount() > 1) kept.push_back(ref);
  }
  refs_.swap(kept);
}

int CQzWSkynImageRefList::ResourceCount() const {
  std::vector<const CQzWSkynImageResource*> seen;
  for (const CQzPtr<CQzWSkynImageRef>& ref : refs_) {
    const CQzWSkynImageResource* r = ref->Resource();
    bool found = false;
    for (const auto* s : seen) found = found || s == r;
    if (!found) seen.push_back(r);
  }
  return static_cast<int>(seen.size());
}
