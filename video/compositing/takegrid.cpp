/*
 * Builds one sub-frame record that shows the takes of an event side by side in a square grid.
 * SubFrameList_FillTakeGrid allocates the list item and works out the time, then
 * FrameScene_BuildTakeGrid fills the record under a project read lock: each take gets a cell, is
 * added as a source there, and is then narrowed to its picture's shape. The notify pointer is the
 * state kept between calls, atomic because it is set and read on different threads.
 */
#include "video/compositing/takegrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "model/core/event.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/edit/mediaops.h"
#include "model/video/videocontext.h"
#include "video/compositing/framescene.h"
#include "video/layers/layerprepare.h"
#include "video/layers/subframelist.h"

namespace {

// One pixel is 16384 units, so a 32-bit coordinate holds positions below 131072 pixels.
constexpr int kTakeGridFixedShift = 14;

std::atomic<TakeGridNotify> g_notify{nullptr};

int32_t ActiveTakeIndex(const QZEVENT* event, int32_t takes) {
  for (int32_t i = 0; i < takes; ++i)
    if (Event_GetTake(event, i) == event->activeTake) return i;
  return 0;
}

// The shown part's display aspect (width over height), 0 without a picture.
double PictureAspect(const EventLayerRecord* layer) {
  if (!layer || (layer->flags & kLayerNoMedia)) return 0.0;
  const double w = double(layer->source.right - layer->source.left);
  const double h = double(layer->source.bottom - layer->source.top);
  const double aspect = layer->mediaPixelAspect > 0.0 ? layer->mediaPixelAspect : 1.0;
  // For example, a 1440 x 1080 source with a pixel aspect of 4/3 gives 1440 * 4/3 / 1080 = 1.78.
  return w > 0.0 && h > 0.0 ? w * aspect / h : 0.0;
}

}  // namespace

int32_t TakeGrid_Side(int32_t cells) {
  if (cells <= 0) return 0;
  // With 5 cells the sides 1 and 2 hold only 1 and 4, so the loop stops at 3.
  int32_t side = 1;
  while (side * side < cells) ++side;
  return side;
}

RECT TakeGrid_Cell(int32_t index, int32_t side, int32_t w, int32_t h) {
  // Needs a side of at least 1. The division drops the remainder: 1280 pixels over 3 columns give
  // cells of 426 and leave 2 pixels uncovered at the right.
  const int32_t cw = w / side, ch = h / side;
  const int32_t x = (index % side) * cw, y = (index / side) * ch;
  return RECT{x << kTakeGridFixedShift, y << kTakeGridFixedShift, (x + cw) << kTakeGridFixedShift,
              (y + ch) << kTakeGridFixedShift};
}

RECT TakeGrid_Fit(const RECT& cell, double pictureAspect, double pixelAspect) {
  if (pictureAspect <= 0.0) return cell;
  if (pixelAspect <= 0.0) pixelAspect = 1.0;
  const double cw = double(cell.right - cell.left), ch = double(cell.bottom - cell.top);
  if (cw <= 0.0 || ch <= 0.0) return cell;
  // Cell sizes carry the same fixed-point scale on both axes, so it cancels in the ratio. In
  // pixels, a 4:3 picture in a 640 x 360 cell of square pixels is narrower than the cell: it
  // becomes 480 wide and starts 80 in.
  const double cellAspect = cw * pixelAspect / ch;
  RECT fit = cell;
  if (pictureAspect > cellAspect) {
    const double h = cw * pixelAspect / pictureAspect;
    fit.top = cell.top + static_cast<LONG>(std::lround((ch - h) / 2));
    fit.bottom = fit.top + static_cast<LONG>(std::lround(h));
  } else {
    const double w = ch * pictureAspect / pixelAspect;
    fit.left = cell.left + static_cast<LONG>(std::lround((cw - w) / 2));
    fit.right = fit.left + static_cast<LONG>(std::lround(w));
  }
  return fit;
}

HRESULT FrameScene_BuildTakeGrid(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                 int64_t time, int32_t withEffects) {
  if (!record || !project || !context) return E_POINTER;
  *record = SubFrameRecord{};
  ProjectLockGuard lock(project, QZLOCK_READ);
  if (FAILED(lock.Result())) return lock.Result();
  const QZEVENT* event = Project_FindFirstVisibleEventAt(project, time);
  if (!event) {
    TakeGrid_Notify(0, 0);
    return S_FALSE;
  }
  const int32_t takes = std::min<int32_t>(Event_GetTakeCount(event), kTakeGridMaxCells);
  // Must come before the loop: the record was just zeroed, and the cells are cut from the width
  // and height it holds after this call.
  HRESULT hr = FrameScene_StartView(record, project, context);
  if (FAILED(hr)) return hr;
  record->time = time;
  const int32_t side = TakeGrid_Side(takes);
  for (int32_t i = 0; i < takes && SUCCEEDED(hr); ++i) {
    const RECT cell = TakeGrid_Cell(i, side, record->width, record->height);
    EventLayerRecord* layer = nullptr;
    hr = FrameScene_AddEventSource(record, project, context, event, i, time, cell, withEffects ? 0 : 1, &layer);
    if (SUCCEEDED(hr) && layer) {
      // The aspect is known only once the layer has its source rectangle, so the full cell is
      // passed in first and replaced here.
      layer->destination = TakeGrid_Fit(cell, PictureAspect(layer), context->format.pixelAspect);
      layer->flags |= kLayerForceFit;
    }
  }
  // A build that failed reports nothing. The callback runs while the project read lock is still
  // held.
  if (SUCCEEDED(hr)) TakeGrid_Notify(takes, ActiveTakeIndex(event, takes));
  return hr;
}

HRESULT SubFrameList_FillTakeGrid(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, int64_t frame,
                                  tQZLIST* list, int32_t withEffects) {
  if (!context || !list) return E_POINTER;
  void* item = nullptr;
  if (FAILED(QzList_AllocItem(list, sizeof(SubFrameRecord), &item)) || !item) return E_OUTOFMEMORY;
  auto* record = static_cast<SubFrameRecord*>(item);
  const int64_t time = SubFrame_FrameTime(frame, context->format.frameRate);
  const HRESULT hr = FrameScene_BuildTakeGrid(record, project, context, time, withEffects);
  // S_FALSE (no event) comes here too, so the item just appended, the last one, is released and
  // removed.
  if (hr != S_OK) {
    SubFrameBuilder_Get().Release(record);
    QzList_DeleteList(list, list->count - 1, 1, 0);
    return hr;
  }
  record->frameNumber = frame;
  record->passKind = context->effectiveQuality >= kSubFrameFieldQuality ? kPassFrame : kPassFrameDraft;
  return S_OK;
}

void TakeGrid_InstallNotify(TakeGridNotify notify) { g_notify.store(notify); }

void TakeGrid_Notify(int32_t cells, int32_t active) {
  // Loaded once, so a concurrent install cannot swap in null between the test and the call.
  if (const TakeGridNotify notify = g_notify.load()) notify(cells, active);
}
