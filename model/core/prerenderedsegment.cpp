/*
 * Copies a reader's description of a prerendered video file into a new segment block in the
 * project's valid list, under the modify lock. The list owns the block, so the caller only borrows
 * the pointer handed out.
 */
#include <cstring>

#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/prerendered.h"

HRESULT PrerenderedVideo_AddSegment(QZPROJECT* project, const PrerenderedSegmentDesc* desc,
                                    PrerenderedSegment** out) {
  if (out) *out = nullptr;
  if (!project || !desc || !desc->path) return E_POINTER;
  if (!project->prerendered[0]) return QZ_E_NOLIST;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  void* item = nullptr;
  HRESULT hr = QzList_AllocAndInsertItem(project->prerendered[0], -1, sizeof(PrerenderedSegment), &item);
  if (FAILED(hr)) return hr;
  auto* segment = static_cast<PrerenderedSegment*>(item);
  segment->kind = desc->kind;
  segment->owner = desc->owner;
  segment->id = desc->id;
  segment->start = desc->start;
  segment->length = desc->length;
  segment->end = desc->end;
  // Date in the upper half: 0x5A214000 splits into date 0x5A21 and time 0x4000.
  segment->dosDate = static_cast<WORD>(desc->dosDateTime >> 16);
  segment->dosTime = static_cast<WORD>(desc->dosDateTime & 0xFFFF);
  lstrcpynW(segment->path, desc->path, 260);
  // Points into this block's own path, so a copied block would need it set again; without a
  // separator it names the whole path.
  segment->fileName = segment->path;
  for (const wchar_t* p = segment->path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') segment->fileName = p + 1;
  segment->renderFormat = desc->renderFormat;
  if (out) *out = segment;
  return S_OK;
}
