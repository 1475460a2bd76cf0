/*
 * Keeps an ordered list of bus row contexts for each view in one static vector, which the getters,
 * the setter and the insert all reach. TrackView_SetBusRows replaces a view's list whole;
 * BusRows_InsertRow adds to it or starts one. The context pointers are borrowed and not freed
 * here.
 */
#include "timeline/busrows.h"

#include <new>
#include <vector>

namespace {

struct ViewRows {
  void* view;
  std::vector<STrackViewBusContext*> rows;  // null at the video bus row
  int videoBusRow;
};

// Views with bus rows; used on the GUI thread.
std::vector<ViewRows>& Views() {
  static std::vector<ViewRows> views;
  return views;
}

// The result points into the vector, so adding or erasing a view can invalidate it.
ViewRows* Find(void* view) {
  for (ViewRows& entry : Views())
    if (entry.view == view) return &entry;
  return nullptr;
}

}  // namespace

int BusRows_GetCount(void* view, BOOL /*shown*/) {
  const ViewRows* entry = view ? Find(view) : nullptr;
  return entry ? static_cast<int>(entry->rows.size()) : 0;
}

STrackViewBusContext* BusRows_GetContext(void* view, int row, BOOL /*shown*/) {
  const ViewRows* entry = view ? Find(view) : nullptr;
  if (!entry || row < 0 || row >= static_cast<int>(entry->rows.size())) return nullptr;
  return entry->rows[static_cast<size_t>(row)];
}

BOOL BusRows_GetVideoBus(void* view, int row, int* index, BOOL /*shown*/) {
  const ViewRows* entry = view ? Find(view) : nullptr;
  // The negative test matters: row -1 would otherwise equal the -1 that means no video bus.
  if (!entry || row < 0 || row != entry->videoBusRow) return FALSE;
  if (index) *index = row;
  return TRUE;
}

HRESULT TrackView_SetBusRows(void* view, STrackViewBusContext* const* contexts, int count, int videoBusRow) {
  if (!view || count < 0 || (count > 0 && !contexts)) return E_INVALIDARG;
  std::vector<ViewRows>& views = Views();
  // The old entry goes first, so running out of memory below leaves the view without rows.
  for (size_t i = 0; i < views.size(); ++i)
    if (views[i].view == view) {
      views.erase(views.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
  if (count == 0) return S_OK;
  try {
    views.push_back({view, std::vector<STrackViewBusContext*>(contexts, contexts + count),
                     videoBusRow < count ? videoBusRow : -1});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT BusRows_InsertRow(void* view, STrackViewBusContext* context, int row) {
  if (!context) return E_UNEXPECTED;
  if (!view) return E_INVALIDARG;
  ViewRows* entry = Find(view);
  try {
    if (!entry) {
      Views().push_back({view, {}, -1});
      entry = &Views().back();
    }
    const int count = static_cast<int>(entry->rows.size());
    const int at = row < 0 ? 0 : row > count ? count : row;
    entry->rows.insert(entry->rows.begin() + at, context);
    // With the video bus at 2, inserting at 1 or 2 moves it to 3; inserting at 3 leaves it. A -1
    // never changes, as the clamped row is at least 0.
    if (entry->videoBusRow >= at) ++entry->videoBusRow;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
