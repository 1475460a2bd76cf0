/*
 * Keeps what a renderer carries from frame to frame: the sub-frame lists, the accumulators, the
 * 3-D scenes and the shader support, which it owns and lets go in the destructor. The pool, the
 * readers and the ops table are borrowed and must outlive it. List records are opaque blocks of
 * the ops table's record size, and their contents are reached through that table.
 */
#include "video/compositing/renderer.h"

#include <cstdlib>
#include <cstring>

#include "video/buffers/imagebufferpool.h"
#include "video/sha1hash.h"
#include "video/scene3d/scene3dstore.h"
#include "video/scene3d/shadersupport.h"

CRenderer::CRenderer(CImageBufferPool* pool, CReaderService* readers, const RendererSubFrameOps* ops,
                     int32_t trackCacheSize)
    : pool_(pool), readers_(readers), ops_(ops), trackCacheSize_(trackCacheSize) {
  // The zeroing covers padding bytes too, because SetSettings compares the structures byte by
  // byte.
  std::memset(&settings_, 0, sizeof(settings_));
  // A failed allocation leaves null here and surfaces later, when PrepareTaps answers
  // E_OUTOFMEMORY.
  for (FrameAccumulator*& acc : accumulators_)
    acc = static_cast<FrameAccumulator*>(std::calloc(1, sizeof(FrameAccumulator)));
  scenes_ = Scene3DStore_Create(trackCacheSize);
  if (FAILED(ShaderSupport_Create(&shaderSupport_))) shaderSupport_ = nullptr;
}

CRenderer::~CRenderer() {
  for (int i = 0; i < kRendererListCount; ++i) ClearSubFrameList(i, 1);
  for (FrameAccumulator*& acc : accumulators_) {
    // The accumulator's contents go first; the block itself came from calloc and is freed
    // separately.
    if (acc) FrameAccumulator_Free(acc);
    std::free(acc);
    acc = nullptr;
  }
  Scene3DStore_Destroy(scenes_);
  if (shaderSupport_) shaderSupport_->Release();
}

HRESULT CRenderer::SetSettings(const RendererSettings& settings) {
  if (std::memcmp(&settings_, &settings, sizeof(settings_)) == 0) return S_OK;
  settings_ = settings;
  // Scenes made for the old output are of no use to the new one: the 3-D
  // track cache starts again empty at the same size, so what they held goes now,
  // not when their parents are next asked for or go idle.
  Scene3DStore_Destroy(scenes_);
  scenes_ = Scene3DStore_Create(trackCacheSize_);
  return S_OK;
}

void CRenderer::SetCacheBudget(uint32_t budgetLow, int32_t budgetHigh, int32_t thresholdPercent) {
  // The halves are joined as unsigned values so that the low one is not sign-extended. High 1 and
  // low 0 give 4294967296 bytes; a high half of -1 gives a negative budget, which turns caching
  // off.
  cacheBudget_ = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(budgetHigh)) << 32) | budgetLow);
  cacheThreshold_ = thresholdPercent;
}

tQZLIST* CRenderer::GetSubFrameList(int index) {
  if (index < 0 || index >= kRendererListCount || !ops_ || ops_->recordSize <= 0) return nullptr;
  // A failed creation leaves the slot null, so the next call tries again.
  if (!lists_[index] &&
      FAILED(QzList_CreateEx(&lists_[index], ops_->recordSize, 0, kSubFrameListGrowth, kSubFrameListFlags)))
    lists_[index] = nullptr;
  return lists_[index];
}

void* CRenderer::Record(tQZLIST* list, int i) const { return QzList_Item<BYTE>(list, i); }

bool CRenderer::IsActive(const void* record) const { return !ops_->IsSkipped(record); }

int CRenderer::CountActiveSubFrames(int index) const {
  if (index < 0 || index >= kRendererListCount || !lists_[index]) return 0;
  int active = 0;
  for (int i = 0; i < lists_[index]->count; ++i)
    if (IsActive(Record(lists_[index], i))) ++active;
  return active;
}

void CRenderer::ClearSubFrameList(int index, int destroy) {
  if (index < 0 || index >= kRendererListCount || !lists_[index]) return;
  tQZLIST* list = lists_[index];
  for (int i = 0; i < list->count; ++i) ops_->Release(Record(list, i));
  // Without `destroy` the emptied list stays in place for the next frame's records.
  list->count = 0;
  if (destroy) {
    QzList_Destroy(list);
    lists_[index] = nullptr;
  }
}

FrameAccumulator* CRenderer::GetAccumulator(int index) {
  if (index < 0 || index >= kRendererAccumulatorCount) return nullptr;
  return accumulators_[index];
}

int CRenderer::AreEffectsThreadSafe() {
  // An ops table without this test yields 1. Otherwise one active record that fails it is enough
  // for 0; direct and skipped records are not asked.
  if (!ops_->AllEffectsThreadSafe) return 1;
  for (tQZLIST* list : lists_) {
    if (!list) continue;
    for (int i = 0; i < list->count; ++i) {
      void* record = Record(list, i);
      if ((ops_->GetFlags(record) & kSubFrameDirect) || !IsActive(record)) continue;
      if (!ops_->AllEffectsThreadSafe(record)) return 0;
    }
  }
  return 1;
}
