// The frame renderer's output steps: the RAM-cache rule for slow frames, the
// split view with the output conversion, and media prefetch of the passes.
#include <cstring>

#include "framework/rounding.h"
#include "kernel/dib/qzdibops.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/readerservice.h"
#include "video/compositing/renderer.h"
#include "video/sha1hash.h"

namespace {

constexpr DWORD kSplitCopyFlags = 3;
// Output pixel types the conversion leaves to the caller (device formats).
constexpr int32_t kDeviceTypeFirst = 64;
constexpr int32_t kDeviceTypeLast = 68;
constexpr int64_t kUnitsPerMillisecond = 10000;

RECT SplitRect(const float split[4], int32_t width, int32_t height) {
  // The far edges are rounded from the sum of start and extent, so rectangles that meet share an
  // edge. At width 101, a split from 0.25 with extent 0.25 gives left 25 and right 51; rounding
  // the extent by itself would end at 50.
  const auto edge = [](double size, double fraction) { return static_cast<LONG>(size * fraction + 0.5); };
  return RECT{edge(width, split[0]), edge(height, split[1]), edge(width, static_cast<double>(split[0]) + split[2]),
              edge(height, static_cast<double>(split[1]) + split[3])};
}

}  // namespace

void CRenderer::CacheIfSlow(CImageBuffer** buffer, int64_t elapsedMicroseconds, double frameRate, IHash* key,
                            int prefetched) {
  // Written as a negated comparison so that a frame rate that is not a number is refused along
  // with zero and negative ones.
  if (cacheBudget_ <= 0 || !*buffer || !key || !(frameRate > 0.0)) return;
  const int64_t renderMs = elapsedMicroseconds / 1000;
  int64_t frameMs = FrameToTime(1, frameRate) / kUnitsPerMillisecond;
  // Above 1000 frames per second the period divides down to 0 ms, and any render of 1 ms or more
  // would count as slow.
  if (frameMs < 1) frameMs = 1;
  // At 25 frames per second the period is 40 ms: with a threshold of 100 a render of 41 ms is kept
  // and one of 40 ms is not; with 50 the limit is 20 ms.
  if (!(renderMs * 100 > static_cast<int64_t>(cacheThreshold_) * frameMs)) return;
  // A buffer that is already tagged, such as one made by a cache hit, keeps the key it has.
  if ((*buffer)->IsTagged() || (*buffer)->IsRaw()) return;
  *buffer = pool_->Tag(*buffer, key, S_OK, 0, prefetched);
}

CImageBuffer* CRenderer::ComposeSplitView(CImageBuffer* a, CImageBuffer* b, const float split[4]) {
  if (!a) {
    if (b) pool_->Release(b);
    return nullptr;
  }
  // A raw buffer goes back exactly as it came, with neither conversion nor split, and B's use is
  // dropped.
  if (a->IsRaw()) {
    if (b) pool_->Release(b);
    return a;
  }
  const int32_t output = settings_.outputPixelType;
  if (output != 0 && output != a->GetPixelType() && (output < kDeviceTypeFirst || output > kDeviceTypeLast)) {
    a = pool_->ConvertFormat(a, output, settings_.outputGamma, settings_.quality, 1);
    if (!a) {
      if (b) pool_->Release(b);
      return nullptr;
    }
  }
  if (!b) return a;
  a = pool_->MakeWritable(a, settings_.pixelType, RendererSettings_Gamma(settings_), settings_.quality, 1);
  BYTE* dst = a ? a->GetData(0) : nullptr;
  const BYTE* src = b->GetData(0);
  // If either picture cannot be reached the copy is left out, A goes back as it stands, and B is
  // released all the same.
  if (dst && src) {
    // Each rectangle is worked out from its own buffer's size, so the two passes may differ in
    // size. A split that rounds to no pixels on either side copies nothing.
    const RECT from = SplitRect(split, b->GetWidth(), b->GetHeight());
    const RECT to = SplitRect(split, a->GetWidth(), a->GetHeight());
    if (from.right > from.left && from.bottom > from.top && to.right > to.left && to.bottom > to.top)
      QzDibCopy(a->GetHeader(), dst, &to, a->GetStride(0), b->GetHeader(), src, &from, b->GetStride(0),
                kSplitCopyFlags, 0.0, 0.0);
  }
  pool_->Release(b);
  return a;
}

void CRenderer::PrefetchPass(int listIndex, const VideoFrameRequest& request, IHash* key) {
  if (!prefetchAllowed_ || !readers_ || !readers_->IsEnabled() || request.nativeFormat || !ops_->Prefetch) return;
  // A pass already in the cache will not read its media, so nothing is started for it.
  if (key && pool_->IsCached(key, nullptr)) return;
  tQZLIST* list = GetSubFrameList(listIndex);
  if (!list) return;
  for (int i = 0; i < list->count; ++i) {
    void* record = Record(list, i);
    // Direct and skipped records are passed over here, as they are in PrepareSources.
    if ((ops_->GetFlags(record) & kSubFrameDirect) || !IsActive(record)) continue;
    ops_->Prefetch(this, record);
  }
}

void CRenderer::PrepareSources(const VideoFrameRequest& request, int64_t dueIn) {
  if (!prefetchAllowed_ || request.nativeFormat || !ops_->Prepare) return;
  int mainIndex = 0, secondIndex = -1;
  IHash* mainKey = nullptr;
  IHash* secondKey = nullptr;
  if (FAILED(BuildFrameKeys(request, &mainIndex, &secondIndex, &mainKey, &secondKey))) return;
  // A frame already made needs nothing read.
  const bool cached = mainKey && pool_->IsCached(mainKey, nullptr);
  for (const int index : {mainIndex, secondIndex}) {
    // A second index of -1 stands for no second pass and yields no list.
    tQZLIST* list = index >= 0 && !cached ? GetSubFrameList(index) : nullptr;
    for (int i = 0; list && i < list->count; ++i) {
      void* record = Record(list, i);
      if ((ops_->GetFlags(record) & kSubFrameDirect) || !IsActive(record)) continue;
      ops_->Prepare(this, record, dueIn);
    }
  }
  if (mainKey) mainKey->Release();
  if (secondKey) secondKey->Release();
}

void CRenderer::PrefetchSources(const VideoFrameRequest& request) {
  // Tested before the keys are built, to spare the hashing when no reader could take the work.
  if (!readers_ || !readers_->IsEnabled()) return;
  int mainIndex = 0, secondIndex = -1;
  IHash* mainKey = nullptr;
  IHash* secondKey = nullptr;
  if (FAILED(BuildFrameKeys(request, &mainIndex, &secondIndex, &mainKey, &secondKey))) return;
  PrefetchPass(mainIndex, request, mainKey);
  if (secondIndex >= 0) PrefetchPass(secondIndex, request, secondKey);
  // After success the main key is never null. The second is null without a second pass, and also
  // when a whole-frame split moved it into the main place.
  mainKey->Release();
  if (secondKey) secondKey->Release();
}
