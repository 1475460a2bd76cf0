/*
 * Manages the memory and description of one picture. The pixels come from a file mapping, from
 * private memory or from a lender, and each change of source goes through FreeMemory first, so
 * only one is held at a time. GetData is the gate to the pixels: it maps a view on demand and
 * takes the buffer off its release list under that list's lock. Init and SetRaw set the format and
 * grow memory that is too small, while a lent buffer keeps its pixels and its format.
 */
#include "video/buffers/imagebuffer.h"

#include <cstdlib>
#include <cstring>

#include "kernel/dib/qzpixelattribs.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/enginecrashnotes.h"
#include "video/buffers/framememory.h"
#include "video/buffers/releasepool.h"

CImageBuffer::CImageBuffer() {
  std::memset(&info_, 0, sizeof(info_));
  rect_ = RECT{0, 0, 0, 0};
  extent_[0] = extent_[1] = 0;
  pixelType_ = 0;
  gamma_ = 0.0;
  pixels_ = nullptr;
  knownOpaque_ = false;
  stride_ = 0;
  sourceInfo_ = 0;
  alpha_ = 0;
  raw_ = 0;
  tagged_ = 0;
  capacity_ = 0;
  renderTime_ = 0;
  releaseList_ = nullptr;
  mapping_ = INVALID_HANDLE_VALUE;
  lender_ = nullptr;
  createdCapacity_ = 0;
}

CImageBuffer::~CImageBuffer() {
  // Leaves the list before the memory goes, so the list cannot unmap a view of a buffer that is
  // being destroyed.
  SetReleaseList(nullptr);
  FreeMemory();
}

int32_t CImageBuffer::GetBytesPerPixel() const {
  QZPIXELBITATTRIBS attribs;
  if (FAILED(QzPixelTypeToBitAttribs(pixelType_, &attribs))) return 0;
  return attribs.bitsPerPixel / 8;
}

int32_t CImageBuffer::DefaultStride() const {
  const BITMAPINFOHEADER& h = info_.bmiHeader;
  // Rounds the row up to 4 bytes. At 24 bits and width 5: 120 + 31 = 151, / 8 = 18, and masking
  // gives 16 for 15 bytes of pixels.
  return static_cast<int32_t>(((static_cast<uint32_t>(h.biBitCount) * static_cast<uint32_t>(h.biWidth) + 31u) / 8u) &
                              ~3u);
}

int32_t CImageBuffer::GetStride(int signedFlag) const {
  if (!signedFlag) return stride_;
  if (stride_) return -stride_;
  const BITMAPINFOHEADER& h = info_.bmiHeader;
  return -static_cast<int32_t>(((static_cast<uint32_t>(h.biBitCount) * static_cast<uint32_t>(h.biWidth) + 31u) / 32u) *
                               4u);
}

bool CImageBuffer::TryMap(bool firstAttempt) {
  // Private and lent pixels also end here; only a mapping ever needs a view made.
  if (pixels_) return true;
  if (mapping_ == INVALID_HANDLE_VALUE) return false;
  pixels_ = static_cast<BYTE*>(FrameMemory().mapView(mapping_, capacity_));
  if (!pixels_ && firstAttempt)
    VideoEngine_CrashNote(L"Could not map ImageBuffer! %lld", static_cast<long long>(capacity_));
  return pixels_ != nullptr;
}

BYTE* CImageBuffer::GetData(int topRow) {
  if (ReleasePoolEngine* list = releaseList_) {
    // Leaving the list and mapping are one step under the list's lock, so the
    // list never unmaps a view that is being handed out.
    VideoRankedLockScope hold(list->Lock());
    list->Remove(this);
    const int32_t saved = list->GetLimit();
    uint32_t working = static_cast<uint32_t>(saved > 0 ? saved : 0);
    bool first = true;
    while (!TryMap(first)) {
      first = false;
      // Make room: unmap ever more unused views of other buffers.
      working = static_cast<uint32_t>((static_cast<uint64_t>(working) * 3u) / 4u);
      // The limit is lowered for the time of this call only and put back after the loop. From 100
      // it goes to 75, 56, 42 and so on, so no more views are dropped than the mapping needs.
      list->SetLimit(static_cast<int32_t>(working));
      list->DropEmptyEntries();
      list->Trim();
      if (working == 0) break;
    }
    if (static_cast<int32_t>(working) != saved) list->SetLimit(saved);
  } else {
    TryMap(true);
  }
  if (!pixels_) {
    VideoEngine_CrashNote(L"m_pvBits is NULL! %lld", static_cast<long long>(capacity_));
    return nullptr;
  }
  // A top-down picture already starts with its top row. For a bottom-up one of 1080 rows at stride
  // 7680 the offset is 7680 * 1079 = 8286720.
  if (!topRow || info_.bmiHeader.biHeight <= 0) return pixels_;
  const int32_t stride = stride_ ? stride_ : DefaultStride();
  return pixels_ + static_cast<ptrdiff_t>(stride) * (info_.bmiHeader.biHeight - 1);
}

int CImageBuffer::Reset() {
  gamma_ = 0.0;
  tagged_ = 0;
  raw_ = 0;
  alpha_ = 0;
  knownOpaque_ = false;
  pixelType_ = 0;
  sourceInfo_ = 0;
  return 0;
}

int32_t CImageBuffer::ComputeImageSize(int32_t width, int32_t height, int32_t pixelType, int32_t stride) {
  DWORD pixelBytes = 0;
  BITMAPINFOHEADER header;
  if (FAILED(QzDibInfo(pixelType, width, height, nullptr, 0, &header, nullptr, &pixelBytes))) return 0;
  int64_t size = pixelBytes;
  if (stride) {
    // Computed in 64 bits, since stride times height can pass the 32-bit range. A size above
    // INT32_MAX becomes 0, which Init turns into E_INVALIDARG.
    const int64_t strided = static_cast<int64_t>(std::llabs(stride)) * std::llabs(height);
    if (strided > size) size = strided;
  }
  return size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

void CImageBuffer::UnmapView() {
  if (mapping_ == INVALID_HANDLE_VALUE || !pixels_) return;
  FrameMemory().unmapView(pixels_);
  pixels_ = nullptr;
}

void CImageBuffer::FreeMemory() {
  // Lent pixels belong to the lender and must reach neither unmapView nor release. The fields are
  // cleared before the reference is given back, because that may end the picture.
  if (lender_) {
    IUnknown* lender = lender_;
    lender_ = nullptr;
    pixels_ = nullptr;
    capacity_ = 0;
    lender->Release();
    return;
  }
  if (mapping_ != INVALID_HANDLE_VALUE) {
    UnmapView();
    FrameMemory().closeMapping(mapping_);
    mapping_ = INVALID_HANDLE_VALUE;
  } else if (pixels_) {
    FrameMemory().release(pixels_);
  }
  // Except for a lent picture capacity_ is left as it was, so the methods that call this set it
  // themselves.
  pixels_ = nullptr;
}

bool CImageBuffer::CreateMapping(uint64_t bytes) {
  FreeMemory();
  HANDLE mapping = FrameMemory().createMapping(bytes);
  if (!mapping) {
    capacity_ = 0;
    return false;
  }
  mapping_ = mapping;
  capacity_ = bytes;
  return true;
}

bool CImageBuffer::AllocatePrivate(uint64_t bytes) {
  FreeMemory();
  capacity_ = 0;
  pixels_ = static_cast<BYTE*>(FrameMemory().allocate(bytes));
  if (!pixels_) return false;
  capacity_ = bytes;
  return true;
}

void CImageBuffer::Borrow(IUnknown* lender, BYTE* pixels, uint64_t bytes) {
  FreeMemory();
  lender->AddRef();
  lender_ = lender;
  pixels_ = pixels;
  capacity_ = bytes;
}

void CImageBuffer::DescribeAs(int32_t width, int32_t height, int32_t pixelType, double gamma, int32_t stride) {
  QzVideo_InitBitmapInfo(GetBitmapInfo(), pixelType, width, height, nullptr, 0);
  // Nothing here checks the memory: the caller must first make sure that capacity_ covers the
  // format.
  stride_ = stride ? stride : DefaultStride();
  gamma_ = gamma;
  pixelType_ = pixelType;
  raw_ = 0;
  rect_ = RECT{0, 0, width, height};
  extent_[0] = width;
  extent_[1] = height;
}

HRESULT CImageBuffer::Init(int32_t width, int32_t height, int32_t pixelType, double gamma, int force, int32_t stride) {
  // This test stands before the one for lent buffers, so asking a lent buffer for the format it
  // already has succeeds.
  if (!force && !raw_ && width == GetWidth() && height == GetHeight() && pixelType == pixelType_ && gamma == gamma_ &&
      (stride == 0 || stride == stride_))
    return 0;
  if (lender_) return E_ACCESSDENIED;
  knownOpaque_ = false;  // described anew: what its pixels were no longer holds
  const int32_t size = ComputeImageSize(width, height, pixelType, stride);
  if (size <= 0) return E_INVALIDARG;
  if (capacity_ < static_cast<uint64_t>(size) || force) {
    FreeMemory();
    capacity_ = 0;
    stride_ = 0;
    // With the header zeroed, a failed allocation cannot leave the old size standing, which the
    // early return above would accept on the next call.
    std::memset(&info_.bmiHeader, 0, sizeof(info_.bmiHeader));
    if (!AllocatePrivate(static_cast<uint64_t>(size))) return E_OUTOFMEMORY;
  }
  DescribeAs(width, height, pixelType, gamma, stride);
  return 0;
}

int CImageBuffer::SetRaw(uint32_t length, const BITMAPINFOHEADER* header) {
  if (lender_) return 0;  // a lent picture is never raw data
  // Both outcomes return 0, so a caller learns of a failed allocation from HasPixels or GetData.
  if (capacity_ < length && !AllocatePrivate(length)) return 0;
  raw_ = 1;
  // The pool's FindEntry reads this length back to find the size class of a raw buffer.
  stride_ = static_cast<int32_t>(length);
  if (header) std::memcpy(&info_.bmiHeader, header, sizeof(BITMAPINFOHEADER));
  return 0;
}

void CImageBuffer::SetReleaseList(ReleasePoolEngine* list) {
  if (list == releaseList_) return;
  if (releaseList_) {
    // The buffer must leave the old list while its reference still keeps that list alive.
    releaseList_->Remove(this);
    releaseList_->Release();
  }
  releaseList_ = list;
  if (list) list->AddRef();
}
