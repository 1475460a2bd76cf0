// The frame renderer's keys: a pass key combines the keys of its sub-frame
// records; the finished frame's key adds the split and the output conversion.
#include <cstring>

#include "video/compositing/renderer.h"
#include "video/sha1hash.h"

namespace {

// Expects a key whose digest is already taken, and leaves it in that state again, so additions can
// follow one another.
void AddToKey(IHash* key, const void* bytes, uint32_t length) {
  key->Reopen();
  key->AddBytes(bytes, length);
  key->GetDigest(nullptr);
}

void AddRequestParts(IHash* key, const VideoFrameRequest& request) {
  // BuildFrameKeys passes the second key without checking it, so null must be accepted here.
  if (!key) return;
  if (request.nativeFormat)
    AddToKey(key, static_cast<const BYTE*>(request.nativeFormat) + kNativeFormatKeyOffset, kNativeFormatKeyBytes);
  // A single view adds nothing, so its key stays that of the plain pass; with two views, index 0
  // and index 1 get different keys.
  if (request.viewCount > 1) {
    int32_t view[2] = {request.viewIndex, request.viewCount};
    AddToKey(key, view, sizeof(view));
  }
}

// The comparison is exact: a split even slightly short of the whole frame is composed as an
// ordinary split.
bool IsWholeFrame(const float split[4]) {
  return split[0] == 0.0f && split[1] == 0.0f && split[2] == 1.0f && split[3] == 1.0f;
}

}  // namespace

IHash* CRenderer::CombineListKeys(int index) {
  tQZLIST* list = GetSubFrameList(index);
  if (!list) return nullptr;
  IHash* combined = IHash_CreateSHA1();
  if (!combined) return nullptr;
  for (int i = 0; i < list->count; ++i) {
    IHash* key = ops_->GetKey(Record(list, i));
    if (!key) {
      combined->Release();
      return nullptr;
    }
    // The first record's key starts the combination and later ones are added in list order.
    // Skipped records take part as well.
    if (i == 0) {
      combined->Reset(key);
    } else {
      combined->Reopen();
      combined->AddHash(key);
    }
    combined->GetDigest(nullptr);
  }
  // An empty list still needs its digest taken, since AddToKey and the comparison work on a
  // finished key.
  if (list->count == 0) combined->GetDigest(nullptr);
  return combined;
}

HRESULT CRenderer::BuildFrameKeys(const VideoFrameRequest& request, int* mainIndex, int* secondIndex,
                                  IHash** mainKey, IHash** secondKey) {
  *mainIndex = 0;
  *secondIndex = -1;
  *mainKey = CombineListKeys(0);
  *secondKey = nullptr;
  if (!*mainKey) return E_OUTOFMEMORY;
  if (request.secondPass) {
    *secondKey = CombineListKeys(1);
    if (!*secondKey) {
      (*mainKey)->Release();
      *mainKey = nullptr;
      return E_OUTOFMEMORY;
    }
    *secondIndex = 1;
    // Equal keys mean both passes would show the same picture, so the second is dropped. A split
    // over the whole frame hides the main pass, so the second key moves into the main place and
    // `mainKey` remains the one key to release.
    if ((*mainKey)->Compare(*secondKey) == 0) {
      *secondIndex = -1;
    } else if (IsWholeFrame(request.split)) {
      (*mainKey)->Release();
      *mainKey = *secondKey;
      *secondKey = nullptr;
      *mainIndex = 1;
      *secondIndex = -1;
    }
  }
  AddRequestParts(*mainKey, request);
  AddRequestParts(*secondKey, request);
  return S_OK;
}

IHash* CRenderer::GetFrameKey(const VideoFrameRequest& request) {
  int mainIndex = 0, secondIndex = -1;
  IHash* mainKey = nullptr;
  IHash* secondKey = nullptr;
  if (FAILED(BuildFrameKeys(request, &mainIndex, &secondIndex, &mainKey, &secondKey))) return nullptr;
  // The split rectangle enters the key only when two different passes remain, so moving the split
  // makes a new frame key.
  if (secondIndex >= 0 && secondKey) {
    mainKey->Reopen();
    mainKey->AddHash(secondKey);
    mainKey->AddBytes(request.split, sizeof(request.split));
    mainKey->GetDigest(nullptr);
  }
  // An output type of 0, or one equal to the working type, adds neither type nor gamma, and the
  // key then stays as the passes made it.
  if (settings_.outputPixelType != 0 && settings_.outputPixelType != settings_.pixelType) {
    mainKey->Reopen();
    mainKey->AddBytes(&settings_.outputPixelType, sizeof(settings_.outputPixelType));
    mainKey->AddBytes(&settings_.outputGamma, sizeof(settings_.outputGamma));
    mainKey->GetDigest(nullptr);
  }
  if (secondKey) secondKey->Release();
  return mainKey;
}
