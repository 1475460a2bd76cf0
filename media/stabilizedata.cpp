/*
 * Keeps a media's stabilization block in a reference-counted blob and reads or writes single
 * fields at fixed byte offsets. SetBlob puts another blob in place, so whoever holds the old one
 * keeps its bytes, whereas SetProfile writes into the bytes that all holders share. Field access
 * checks the size first, because a new object starts with an empty blob.
 */
#include "media/stabilizedata.h"

#include <cstring>
#include <new>

CQzBlob* StabilizeBlob_Create(const void* bytes, uint32_t size) {
  auto* blob = new (std::nothrow) CQzBlob;
  if (!blob) return nullptr;
  if (size && FAILED(blob->Assign(bytes, size))) {
    // The new blob has no reference yet; taking and dropping one lets Release free it.
    blob->AddRef();
    blob->Release();
    return nullptr;
  }
  return blob;
}

StabilizeMediaData_ProDAD* StabilizeMediaData_ProDAD::Create() {
  auto* data = new (std::nothrow) StabilizeMediaData_ProDAD;
  if (!data) return nullptr;
  CQzBlob* blob = StabilizeBlob_Create(nullptr, 0);
  if (!blob) {
    delete data;
    return nullptr;
  }
  data->blob_ = blob;
  return data;
}

bool StabilizeMediaData_ProDAD::HasData() const { return blob_ && blob_->Size() != 0; }

CQzPtr<CQzBlob> StabilizeMediaData_ProDAD::CloneBlob() const {
  // A missing blob yields an empty copy, so null means that the copy could not be made.
  CQzPtr<CQzBlob> copy = StabilizeBlob_Create(blob_ ? blob_->Bytes() : nullptr, blob_ ? blob_->Size() : 0);
  return copy;
}

HRESULT StabilizeMediaData_ProDAD::SetBlob(const CQzPtr<CQzBlob>& blob) {
  blob_ = blob;
  return S_OK;
}

StabilizeMediaData* StabilizeMediaData_ProDAD::Clone() const {
  auto* copy = new (std::nothrow) StabilizeMediaData_ProDAD;
  if (!copy) return nullptr;
  copy->key_ = key_;
  copy->blob_ = CloneBlob();
  if (!copy->blob_) {
    delete copy;
    return nullptr;
  }
  return copy;
}

int32_t StabilizeMediaData_ProDAD::GetProfile() const {
  if (!blob_ || blob_->Size() < kStabilizeBlockProfileAt + 4) return 0;
  int32_t profile = 0;
  std::memcpy(&profile, blob_->Data() + kStabilizeBlockProfileAt, sizeof(profile));
  return profile;
}

bool StabilizeMediaData_ProDAD::GetKitParameters(int32_t words[kStabilizeBlockParamWords]) const {
  // The block must reach byte 296 + 11 * 4 = 340; otherwise words is left untouched.
  if (!blob_ || blob_->Size() < kStabilizeBlockParamsAt + kStabilizeBlockParamWords * 4) return false;
  std::memcpy(words, blob_->Data() + kStabilizeBlockParamsAt, kStabilizeBlockParamWords * 4);
  return true;
}

HRESULT StabilizeMediaData_ProDAD::SetProfile(int32_t profile) {
  if (!blob_ || blob_->Size() < kStabilizeBlockProfileAt + 4) return E_FAIL;
  std::memcpy(blob_->Data() + kStabilizeBlockProfileAt, &profile, sizeof(profile));
  return S_OK;
}
