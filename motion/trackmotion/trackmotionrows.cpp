/*
 * Adapts a track motion set to the row-and-index interface the project model edits through. Calls
 * pass a bounds check in At or List and then act directly on the set's own lists, so a view holds
 * no copy and cannot go stale. A locked map keeps one view per set address; a returned pointer is
 * good until TrackMotion_DropRowView.
 */
#include "motion/trackmotion/trackmotionrows.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "kernel/base/qzlist.h"

namespace {

class TrackMotionRows final : public ITrackMotionKeyframes {
 public:
  explicit TrackMotionRows(TrackMotionData* set) : set_(set) {}

  // A 3-D set reports the first row alone, and since List checks against this count, rows 1 and 2
  // then give null or E_INVALIDARG.
  int RowCount() const override { return TrackMotion_Is3D(set_) ? 1 : kTrackMotionRows; }
  uint32_t MotionFlags() const override { return set_->flags; }
  int KeyframeCount(int row) const override {
    tQZLIST* list = List(row);
    return list ? list->count : 0;
  }
  bool GetKeyframe(int row, int index, KeyframeInfo* info) const override {
    const TrackMotionKeyframeHead* k = At(row, index);
    if (!k || !info) return false;
    info->time = k->time;
    info->interpolation = k->curve;
    info->shiftOrigin = k->time;
    info->flags = ((k->flags & kTrackMotionKeySelected) ? QZKEYFRAME_F_SELECTED : 0) |
                  ((k->flags & kTrackMotionKeyMoved) ? QZKEYFRAME_F_MOVED : 0) |
                  ((k->flags & kTrackMotionKeyPinned) ? QZKEYFRAME_F_RIPPLE : 0);
    return true;
  }
  // Writes in place without re-sorting, so a caller that changes the order of times must also swap
  // the items. The pinned bit is kept as it was, although GetKeyframe reports it.
  HRESULT SetKeyframe(int row, int index, const KeyframeInfo& info) override {
    TrackMotionKeyframeHead* k = At(row, index);
    if (!k) return E_INVALIDARG;
    k->time = info.time;
    k->curve = info.interpolation;
    k->flags = (k->flags & ~(kTrackMotionKeySelected | kTrackMotionKeyMoved)) |
               ((info.flags & QZKEYFRAME_F_SELECTED) ? kTrackMotionKeySelected : 0) |
               ((info.flags & QZKEYFRAME_F_MOVED) ? kTrackMotionKeyMoved : 0);
    return S_OK;
  }
  // A negative position means failure, and it is still stored in *index.
  HRESULT InsertKeyframe(int row, int64_t time, int* index) override {
    const int at = TrackMotion_InsertKeyframe(set_, row, time, FALSE);
    if (index) *index = at;
    return at < 0 ? E_OUTOFMEMORY : S_OK;
  }
  // A row never stays empty: deleting its last keyframe leaves a default
  // one at time 0.
  HRESULT DeleteKeyframe(int row, int index) override {
    tQZLIST* list = List(row);
    if (!At(row, index)) return E_INVALIDARG;
    HRESULT hr = QzList_DeleteList(list, index, 1, 0);
    if (FAILED(hr)) return hr;
    if (!list->count && TrackMotion_InsertKeyframe(set_, row, 0, FALSE) < 0) return E_OUTOFMEMORY;
    return S_OK;
  }
  HRESULT SwapKeyframes(int row, int a, int b) override {
    TrackMotionKeyframeHead* ka = At(row, a);
    TrackMotionKeyframeHead* kb = At(row, b);
    if (!ka || !kb) return E_INVALIDARG;
    TrackMotionAnyKeyframe t;
    const size_t size = static_cast<size_t>(List(row)->itemSize);
    // Whole items trade places, time included; the size comes from the row, as the rows' keyframes
    // differ in length.
    std::memcpy(&t, ka, size);
    std::memcpy(ka, kb, size);
    std::memcpy(kb, &t, size);
    return S_OK;
  }

 private:
  tQZLIST* List(int row) const {
    return row >= 0 && row < RowCount() ? TrackMotion_RowList(set_, row) : nullptr;
  }
  TrackMotionKeyframeHead* At(int row, int index) const {
    tQZLIST* list = List(row);
    if (!list || index < 0 || index >= list->count) return nullptr;
    return QzList_Item<TrackMotionKeyframeHead>(list, index);
  }
  TrackMotionData* set_;
};

std::mutex g_lock;
// Allocated once and never destroyed, so the map still exists if a set is freed during program
// exit.
std::map<const TrackMotionData*, std::unique_ptr<TrackMotionRows>>& Views() {
  static auto* views = new std::map<const TrackMotionData*, std::unique_ptr<TrackMotionRows>>();
  return *views;
}

}  // namespace

ITrackMotionKeyframes* TrackMotion_RowView(TrackMotionData* set) {
  if (!set) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  auto& views = Views();
  auto found = views.find(set);
  if (found != views.end()) return found->second.get();
  auto* view = new (std::nothrow) TrackMotionRows(set);
  if (!view) return nullptr;
  try {
    views.emplace(set, std::unique_ptr<TrackMotionRows>(view));
  } catch (const std::bad_alloc&) {
    delete view;
    return nullptr;
  }
  return view;
}

// Pointers handed out earlier for this set dangle after this; a set without a view is ignored.
void TrackMotion_DropRowView(TrackMotionData* set) {
  std::lock_guard<std::mutex> lock(g_lock);
  Views().erase(set);
}
