// The stabilization result that a stabilized sub-clip carries: a block of
// bytes made by the stabilization analysis and read back by the renderer of
// stabilized frames, shared through a reference-counted blob so that a
// renderer on a render thread keeps the block it reads while the media
// record takes a new one.
//
// The block begins with the program's header: the word 1003 and the marker
// 0x12345678, the eleven-word parameter block of the analysis at byte 296 and
// the stabilization profile at byte 836; the analysis owns the rest.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/blob.h"

constexpr uint32_t kStabilizeBlockFormat = 1003;
constexpr uint32_t kStabilizeBlockMarker = 0x12345678;
constexpr uint32_t kStabilizeBlockParamsAt = 296;
constexpr uint32_t kStabilizeBlockProfileAt = 836;
constexpr uint32_t kStabilizeBlockHeaderBytes = 884;
constexpr int kStabilizeBlockParamWords = 11;

class StabilizeMediaData {
 public:
  virtual ~StabilizeMediaData() = default;
  virtual bool HasData() const = 0;
  // A new blob holding a copy of the bytes.
  virtual CQzPtr<CQzBlob> CloneBlob() const = 0;
  virtual HRESULT SetBlob(const CQzPtr<CQzBlob>& blob) = 0;
  // A copy of the object (the copy holds its own bytes); null without memory.
  virtual StabilizeMediaData* Clone() const = 0;
  // The stabilization profile stored in the block, 0 without data.
  virtual int32_t GetProfile() const = 0;
  // Stabilized frames are read only by a sub-clip stream given the same key (0 by default).
  int32_t Key() const { return key_; }
  void SetKey(int32_t key) { key_ = key; }

 protected:
  StabilizeMediaData() = default;
  StabilizeMediaData(const StabilizeMediaData&) = default;
  int32_t key_ = 0;
};

class StabilizeMediaData_ProDAD final : public StabilizeMediaData {
 public:
  // Null without memory.
  static StabilizeMediaData_ProDAD* Create();
  ~StabilizeMediaData_ProDAD() override = default;

  bool HasData() const override;
  CQzPtr<CQzBlob> CloneBlob() const override;
  HRESULT SetBlob(const CQzPtr<CQzBlob>& blob) override;
  StabilizeMediaData* Clone() const override;
  int32_t GetProfile() const override;
  // The blob itself, shared.
  CQzPtr<CQzBlob> GetBlob() const { return blob_; }
  // The analysis's parameter block; false when the block is too short.
  bool GetKitParameters(int32_t words[kStabilizeBlockParamWords]) const;
  // Writes the profile into the block; E_FAIL when the block has no room for it.
  HRESULT SetProfile(int32_t profile);

 private:
  StabilizeMediaData_ProDAD() = default;
  CQzPtr<CQzBlob> blob_;
};

// A blob of `size` bytes holding `bytes`; null without memory.
CQzBlob* StabilizeBlob_Create(const void* bytes, uint32_t size);
