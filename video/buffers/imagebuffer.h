// CImageBuffer: one frame of the render engine with its bitmap description,
// its pixel memory and the attributes that travel with it. Pool buffers keep
// their pixels in an anonymous file mapping and map a view only while the
// pixels are needed (GetData); the release list unmaps views of unused
// buffers. Buffers are made, tagged and recycled by CImageBufferPool: users
// never delete them, they release their use through the pool. A lent buffer
// shows a picture a media stream holds (IQzLentPicture) in place of pixels of
// its own: it keeps a reference on the picture until the buffer goes, and is
// only ever read (the pool copies it for anyone who writes).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

class ReleasePoolEngine;
class CImageBufferPool;

// A bitmap description with room for the masks or a full colour table, as
// QzVideo_InitBitmapInfo fills it.
struct QZBITMAPINFO256 {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

class CImageBuffer {
 public:
  CImageBuffer();
  virtual ~CImageBuffer();
  CImageBuffer(const CImageBuffer&) = delete;
  CImageBuffer& operator=(const CImageBuffer&) = delete;

  BITMAPINFO* GetBitmapInfo() { return reinterpret_cast<BITMAPINFO*>(&info_); }
  const BITMAPINFOHEADER* GetHeader() const { return &info_.bmiHeader; }
  int32_t GetWidth() const { return info_.bmiHeader.biWidth; }
  int32_t GetHeight() const { return info_.bmiHeader.biHeight; }
  int32_t GetPixelType() const { return pixelType_; }
  // Bits per pixel of the pixel type / 8; 0 for none.
  int32_t GetBytesPerPixel() const;
  RECT* GetRect() { return &rect_; }
  int32_t* GetExtent() { return extent_; }
  double GetGamma() const { return gamma_; }
  // signedFlag 0: the stored stride (0 = the header's natural row). 1: the
  // negative stride that walks a bottom-up picture from its top row.
  int32_t GetStride(int signedFlag) const;
  // The pixels, mapping the view first when needed (null when it cannot be
  // mapped); with topRow set, the first row shown of the bottom-up picture.
  BYTE* GetData(int topRow);
  HANDLE GetMappingHandle() const { return mapping_; }
  int32_t GetSourceInfo() const { return sourceInfo_; }
  void SetSourceInfo(int32_t value) { sourceInfo_ = value; }
  int32_t GetAlpha() const { return alpha_; }
  void SetAlpha(int32_t value) { alpha_ = value; }
  // True when the reader that wrote the pixels made every fourth byte 255
  // (a decoder's picture converted from YUV), so no one need read the alpha
  // to know the picture opaque. Cleared whenever the buffer is handed out to
  // be written (the pool's Acquire, MakeWritable and recycling).
  bool IsKnownOpaque() const { return knownOpaque_; }
  void SetKnownOpaque(bool value) { knownOpaque_ = value; }
  int32_t IsRaw() const { return raw_; }
  int32_t IsTagged() const { return tagged_; }
  int32_t GetRenderTime() const { return renderTime_; }
  void SetRenderTime(int32_t milliseconds) { renderTime_ = milliseconds; }
  uint64_t GetCapacity() const { return capacity_; }
  // True while pixel memory is at hand (a mapped view or private memory).
  bool HasPixels() const { return pixels_ != nullptr; }
  // True for a mapping-backed buffer whose view is mapped.
  bool HasView() const { return pixels_ && mapping_ != INVALID_HANDLE_VALUE; }
  // True while the pixels are a picture lent by a media stream (read only).
  bool IsLent() const { return lender_ != nullptr; }

  // Clears gamma, tagged, raw, alpha, pixel type and source info; memory and header stay.
  int Reset();
  // Describes the buffer as width x height of the pixel type (stride 0: the
  // natural row), growing its memory when needed or when forced. Nothing
  // changes when the format already stands. E_OUTOFMEMORY (buffer left
  // empty) when memory cannot be had, E_INVALIDARG for a format without size,
  // E_ACCESSDENIED for another format of a lent buffer.
  HRESULT Init(int32_t width, int32_t height, int32_t pixelType, double gamma, int force, int32_t stride);
  // Undecoded data of `length` bytes described by a caller's 40-byte header;
  // the stride holds the length. When memory cannot be had the buffer stays
  // empty (GetData then gives null).
  int SetRaw(uint32_t length, const BITMAPINFOHEADER* header);
  // The image size of the description (0 for a format without size); with a
  // stride, at least abs(stride) x height.
  static int32_t ComputeImageSize(int32_t width, int32_t height, int32_t pixelType, int32_t stride);
  // Unmaps the view, then closes the mapping or releases private memory (a
  // lent picture: gives its reference back).
  void FreeMemory();
  // Unmaps the view of a mapped buffer; the mapping and its pixels stay.
  void UnmapView();
  void SetReleaseList(ReleasePoolEngine* list);

 private:
  friend class CImageBufferPool;

  // A new anonymous mapping of `bytes` as the buffer's memory (no view yet).
  bool CreateMapping(uint64_t bytes);
  // Maps the view once; one breadcrumb on the first failure of a GetData.
  bool TryMap(bool firstAttempt);
  // Private memory of `bytes` in place of whatever the buffer held.
  bool AllocatePrivate(uint64_t bytes);
  // Shows `bytes` of `pixels` held by `lender` (one reference taken).
  void Borrow(IUnknown* lender, BYTE* pixels, uint64_t bytes);
  void DescribeAs(int32_t width, int32_t height, int32_t pixelType, double gamma, int32_t stride);
  int32_t DefaultStride() const;

  QZBITMAPINFO256 info_;
  RECT rect_;
  int32_t extent_[2];
  int32_t pixelType_;
  double gamma_;
  BYTE* pixels_;
  int32_t stride_;
  int32_t sourceInfo_;
  int32_t alpha_;
  bool knownOpaque_;
  int32_t raw_;
  int32_t tagged_;
  uint64_t capacity_;
  int32_t renderTime_;
  ReleasePoolEngine* releaseList_;
  HANDLE mapping_;
  IUnknown* lender_;          // the lent picture's owner while lent
  uint64_t createdCapacity_;  // the size the pool made the buffer with
};
