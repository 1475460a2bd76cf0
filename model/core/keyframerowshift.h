// Moving the later keyframes of a row set by an amount, as edits that ripple
// the timeline do.
#pragma once

#include "model/core/keyframerowset.h"

// Keeps a row in time order after some of its keyframes moved (adjacent
// swaps keep keyframes of equal times in their order).
inline HRESULT KeyframeRowSet_SortRow(IKeyframeRowSet* rows, int row) {
  const int count = rows->KeyframeCount(row);
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0; --j) {
      KeyframeInfo a{}, b{};
      if (!rows->GetKeyframe(row, j - 1, &a) || !rows->GetKeyframe(row, j, &b) || a.time <= b.time) break;
      HRESULT hr = rows->SwapKeyframes(row, j - 1, j);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

// Moves the keyframes inside [start, start + length) by `amount` (never
// below 0), each row kept in time order. S_FALSE when none lay inside.
inline HRESULT KeyframeRowSet_MoveRange(IKeyframeRowSet* rows, int64_t start, int64_t length, int64_t amount) {
  if (!rows || amount == 0 || length <= 0) return S_FALSE;
  bool any = false;
  for (int row = 0; row < rows->RowCount(); ++row) {
    bool moved = false;
    for (int i = 0; i < rows->KeyframeCount(row); ++i) {
      KeyframeInfo info{};
      if (!rows->GetKeyframe(row, i, &info) || info.time < start || info.time - start >= length) continue;
      info.time = info.time + amount < 0 ? 0 : info.time + amount;
      HRESULT hr = rows->SetKeyframe(row, i, info);
      if (FAILED(hr)) return hr;
      moved = true;
    }
    if (!moved) continue;
    any = true;
    HRESULT hr = KeyframeRowSet_SortRow(rows, row);
    if (FAILED(hr)) return hr;
  }
  return any ? S_OK : S_FALSE;
}

// Moves every keyframe at or after `from` by `amount` (never below 0) and
// keeps each row in time order. With `keepMarked` keyframes carrying the
// ripple mark stay. The first failure of the row set is returned.
inline HRESULT KeyframeRowSet_ShiftFrom(IKeyframeRowSet* rows, int64_t from, int64_t amount, bool keepMarked) {
  if (!rows || amount == 0) return S_OK;
  for (int row = 0; row < rows->RowCount(); ++row) {
    const int count = rows->KeyframeCount(row);
    bool moved = false;
    for (int i = 0; i < count; ++i) {
      KeyframeInfo info{};
      if (!rows->GetKeyframe(row, i, &info) || info.time < from) continue;
      if (keepMarked && (info.flags & QZKEYFRAME_F_RIPPLE)) continue;
      info.time = info.time + amount < 0 ? 0 : info.time + amount;
      HRESULT hr = rows->SetKeyframe(row, i, info);
      if (FAILED(hr)) return hr;
      moved = true;
    }
    if (!moved) continue;
    HRESULT hr = KeyframeRowSet_SortRow(rows, row);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
