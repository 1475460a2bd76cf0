/*
 * Chooses an image decoder by the leading bytes of the data and creates it through a kept class
 * factory. One table ties signatures to container kinds and decoder classes; a caller first asks
 * for the kind of a stream, then for a decoder of that kind on the same stream. g_classes holds
 * one reference for each factory made, is filled without a lock and is emptied by
 * Wic_ReleaseDecoderClasses, which must not run while a decoder is being created.
 */
#include "ui/images/wicdecoders.h"

#include <cstring>

#include "kernel/vocabulary/results.h"
#include "ui/images/dibwic.h"

namespace {

struct DecoderRow {
  int kind;
  const CLSID* decoder;
  const BYTE* signature;
  size_t signatureSize;
};

const BYTE kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const BYTE kBmp[] = {'B', 'M'};
const BYTE kJpeg[] = {0xFF, 0xD8, 0xFF};
const BYTE kGif87[] = {'G', 'I', 'F', '8', '7', 'a'};
const BYTE kGif89[] = {'G', 'I', 'F', '8', '9', 'a'};
const BYTE kIco[] = {0x00, 0x00, 0x01, 0x00};
const BYTE kTiffIntel[] = {'I', 'I', 0x2A, 0x00};
const BYTE kTiffMotorola[] = {'M', 'M', 0x00, 0x2A};

const DecoderRow kDecoders[] = {
    {QZIMGKIND_PNG, &CLSID_WICPngDecoder, kPng, sizeof(kPng)},
    {QZIMGKIND_BMP, &CLSID_WICBmpDecoder, kBmp, sizeof(kBmp)},
    {QZIMGKIND_JPEG, &CLSID_WICJpegDecoder, kJpeg, sizeof(kJpeg)},
    {QZIMGKIND_GIF, &CLSID_WICGifDecoder, kGif87, sizeof(kGif87)},
    {QZIMGKIND_GIF, &CLSID_WICGifDecoder, kGif89, sizeof(kGif89)},
    {QZIMGKIND_ICO, &CLSID_WICIcoDecoder, kIco, sizeof(kIco)},
    {QZIMGKIND_TIFF, &CLSID_WICTiffDecoder, kTiffIntel, sizeof(kTiffIntel)},
    {QZIMGKIND_TIFF, &CLSID_WICTiffDecoder, kTiffMotorola, sizeof(kTiffMotorola)},
};

// The length of the PNG signature. A longer one in the table must raise this, or streams could not
// match it.
constexpr size_t kLongestSignature = 8;
constexpr int kKinds = QZIMGKIND_WMP + 1;

// One class factory per container kind, set once by whichever thread asks first.
IClassFactory* volatile g_classes[kKinds] = {};

const CLSID* DecoderOf(int kind) {
  // GIF and TIFF have two rows with the same class, so the first match is enough.
  for (const DecoderRow& row : kDecoders)
    if (row.kind == kind) return row.decoder;
  return nullptr;
}

// The returned pointer is borrowed: the reference stays with g_classes, and callers must not
// release it.
IClassFactory* ClassOf(int kind) {
  if (kind <= 0 || kind >= kKinds) return nullptr;
  if (IClassFactory* kept = g_classes[kind]) return kept;
  const CLSID* clsid = DecoderOf(kind);
  // A kind without a table row, such as QZIMGKIND_WMP, ends here.
  if (!clsid) return nullptr;
  IClassFactory* made = nullptr;
  if (FAILED(CoGetClassObject(*clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                              reinterpret_cast<void**>(&made))) ||
      !made)
    return nullptr;
  // Stores made just if the slot is still null, and the slot then takes over its reference.
  void* before = InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_classes[kind]), made, nullptr);
  if (before) {
    made->Release();  // another thread kept its own first
    return static_cast<IClassFactory*>(before);
  }
  return made;
}

HRESULT Rewind(IStream* stream) {
  LARGE_INTEGER start{};
  return stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

}  // namespace

int Wic_ContainerKindFromSignature(const BYTE* bytes, size_t size) {
  if (!bytes) return 0;
  for (const DecoderRow& row : kDecoders)
    if (size >= row.signatureSize && std::memcmp(bytes, row.signature, row.signatureSize) == 0) return row.kind;
  return 0;
}

int Wic_ContainerKindOfStream(IStream* stream) {
  if (!stream) return 0;
  BYTE head[kLongestSignature] = {};
  ULONG read = 0;
  const HRESULT hr = stream->Read(head, sizeof(head), &read);
  // Rewind is tested first so that the stream is set back even when the read failed.
  if (FAILED(Rewind(stream)) || FAILED(hr)) return 0;
  // A stream shorter than 8 bytes still works: read limits the comparison to signatures that fit.
  return Wic_ContainerKindFromSignature(head, read);
}

HRESULT Wic_CreateDecoderOfKind(int kind, IStream* stream, IWICBitmapDecoder** decoder) {
  if (!decoder) return E_POINTER;
  *decoder = nullptr;
  if (!stream) return E_POINTER;
  IClassFactory* classObject = ClassOf(kind);
  if (!classObject) return QZ_E_UNKNOWNFORMAT;
  IWICBitmapDecoder* made = nullptr;
  HRESULT hr = classObject->CreateInstance(nullptr, IID_IWICBitmapDecoder, reinterpret_cast<void**>(&made));
  // Turns success without an object into an error, so that Initialize is not called on null.
  if (SUCCEEDED(hr) && !made) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = made->Initialize(stream, WICDecodeMetadataCacheOnDemand);
  if (FAILED(hr)) {
    if (made) made->Release();
    Rewind(stream);
    return hr;
  }
  *decoder = made;
  return S_OK;
}

void Wic_ReleaseDecoderClasses() {
  for (int kind = 0; kind < kKinds; ++kind) {
    // The atomic exchange hands each pointer to one caller, so it is released once; a later
    // request makes a new factory.
    void* kept = InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_classes[kind]), nullptr);
    if (kept) static_cast<IClassFactory*>(kept)->Release();
  }
}
