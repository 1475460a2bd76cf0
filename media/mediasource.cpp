/*
 * Translates a time range on a sub-clip into its parent's time, one level per call, after clamping
 * it to a sub-clip that has a length.
 */
#include "media/mediarecord.h"

HRESULT QZMEDIA::MapToSourceTime(QZMEDIA** media, int64_t* start, int64_t* length) {
  if (!media || !*media || !start) return E_POINTER;
  QZMEDIA* pseudo = *media;
  if (!(pseudo->flags & QZMEDIA_F_PSEUDO)) return S_OK;
  if (!pseudo->source) return E_UNEXPECTED;
  int64_t span = length ? *length : 0;
  int64_t offset = *start;
  // With sourceStart 100, sourceLength 1000 and reversed set, start 200 and length 300 map to 100
  // + 1000 - 500 = 600, still 300 long.
  if (pseudo->sourceLength > 0) {
    // Keep the range inside the sub-clip.
    if (offset < 0) offset = 0;
    if (offset > pseudo->sourceLength) offset = pseudo->sourceLength;
    // A span of zero or less stands for the rest of the sub-clip.
    if (span <= 0 || offset + span > pseudo->sourceLength) span = pseudo->sourceLength - offset;
  }
  *start = pseudo->sourceReversed && pseudo->sourceLength > 0
               ? pseudo->sourceStart + pseudo->sourceLength - (offset + span)
               : pseudo->sourceStart + offset;
  if (length) *length = span;
  *media = pseudo->source;
  return S_OK;
}
