/*
 * Keeps at most one pair of previewed edges per project in a shared list keyed by project pointer;
 * the setter replaces, adds or erases the entry and the getter copies it out.
 */
#include "model/edit/edgepreview.h"

#include <mutex>
#include <vector>

#include "model/core/projectlock.h"

namespace {

struct Entry {
  QZPROJECT* project;
  EdgePreviewPair pair;
};

// Guards the list across projects; both functions take it after the project lock, and reversing
// that order in one could deadlock.
std::mutex g_lock;
std::vector<Entry> g_entries;  // the projects that show edges; a handful at most

}  // namespace

HRESULT Project_SetEdgePreview(QZPROJECT* project, int64_t firstEvent, int32_t firstEdge, int64_t secondEvent,
                               int32_t secondEdge) {
  if (!project) return E_POINTER;
  ProjectLockGuard projectLock(project, QZLOCK_MODIFY);
  std::lock_guard<std::mutex> lock(g_lock);
  // One real event is enough to keep an entry.
  const bool clear = firstEvent == kEdgePreviewNone && secondEvent == kEdgePreviewNone;
  for (auto it = g_entries.begin(); it != g_entries.end(); ++it) {
    if (it->project != project) continue;
    // Erasing invalidates `it`, so the loop must not continue.
    if (clear) g_entries.erase(it);
    else it->pair = EdgePreviewPair{firstEvent, firstEdge, secondEvent, secondEdge};
    return S_OK;
  }
  if (clear) return S_OK;
  try {
    g_entries.push_back(Entry{project, EdgePreviewPair{firstEvent, firstEdge, secondEvent, secondEdge}});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT Project_GetEdgePreview(QZPROJECT* project, EdgePreviewPair* pair) {
  if (!project || !pair) return E_POINTER;
  ProjectLockGuard projectLock(project, QZLOCK_READ);
  std::lock_guard<std::mutex> lock(g_lock);
  *pair = EdgePreviewPair{kEdgePreviewNone, kEdgePreviewStart, kEdgePreviewNone, kEdgePreviewStart};
  for (const Entry& e : g_entries)
    if (e.project == project) {
      *pair = e.pair;
      return S_OK;
    }
  // The pair already holds no events here.
  return S_FALSE;
}
