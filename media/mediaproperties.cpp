/*
 * Manages the owned texts, UMID, stabilization data and last error of a media record. The text
 * setters funnel into one helper that builds the new copy before it releases the old, so running
 * out of memory leaves the record unchanged. Whether the record is pseudo decides if it takes over
 * another record's name and if it accepts stabilization data. A UMID arrives through its setter or
 * from a stream's recapture item, which ends in the same setter. Teardown releases what these
 * paths allocated and resets the pointers.
 */
#include "media/mediarecord.h"
#include "media/stabilizedata.h"

#include <cstdlib>
#include <cstring>

#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/readers/metamediapath.h"
#include "media/usedranges.h"

namespace {

// A heap copy of at most `limit` characters of the text, or null for null or
// empty text. A failure leaves the target as it was.
HRESULT CopyBoundedText(wchar_t** target, const wchar_t* text, int limit) {
  // Stays null for null or empty text, so setting "" clears the field. With limit 4, "abcdef"
  // allocates five characters and stores "abcd".
  wchar_t* copy = nullptr;
  if (text && *text) {
    int chars = 0;
    while (chars < limit && text[chars]) ++chars;
    copy = static_cast<wchar_t*>(std::malloc((static_cast<size_t>(chars) + 1) * sizeof(wchar_t)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, text, static_cast<size_t>(chars) * sizeof(wchar_t));
    copy[chars] = 0;
  }
  // Freed only after the copy is complete, so the text passed in may be the target's own current
  // string.
  std::free(*target);
  *target = copy;
  return S_OK;
}

// The limit is 536870911 characters, which keeps the byte count with terminator at 1 GiB, within a
// 32-bit size_t.
HRESULT CopyText(wchar_t** target, const wchar_t* text) { return CopyBoundedText(target, text, INT32_MAX / 4); }

void FreeText(wchar_t*& text) {
  std::free(text);
  text = nullptr;
}

}  // namespace

// An offline record is judged by its path alone; its kind flags count only while it is online.
bool QZMEDIA::IsPseudo() const {
  if (flags & QZMEDIA_F_OFFLINE) return IsMetaMediaPath(path) != FALSE;
  return (flags & (QZMEDIA_F_SUBCLIP | QZMEDIA_F_WHOLE | QZMEDIA_F_GENERATED)) != 0;
}

HRESULT QZMEDIA::SetName(const wchar_t* text, BOOL pseudoOnly) {
  // Tests the flags directly rather than through IsPseudo, so an offline record with a meta media
  // path but none of these flags is refused.
  if (pseudoOnly && !(flags & (QZMEDIA_F_SUBCLIP | QZMEDIA_F_WHOLE | QZMEDIA_F_GENERATED)))
    return E_UNEXPECTED;
  HRESULT hr = CopyBoundedText(&name, text, kMediaTextChars);
  if (FAILED(hr)) return hr;
  flags |= QZMEDIA_F_REFRESH;
  return S_OK;
}

HRESULT QZMEDIA::SetComment(const wchar_t* text) { return CopyBoundedText(&comment, text, kMediaTextChars); }
HRESULT QZMEDIA::SetTapeName(const wchar_t* text) { return CopyBoundedText(&tapeName, text, kMediaLongTextChars); }
HRESULT QZMEDIA::SetFileComment(const wchar_t* text) { return CopyBoundedText(&fileComment, text, kMediaTextChars); }
HRESULT QZMEDIA::SetRateText(const wchar_t* text) { return CopyBoundedText(&rateText, text, kMediaTextChars); }
HRESULT QZMEDIA::SetLinkedProjectPath(const wchar_t* text) {
  return CopyBoundedText(&linkedProjectPath, text, kMediaLongTextChars);
}

HRESULT QZMEDIA::SetLastError(HRESULT code, const wchar_t* text) {
  HRESULT hr = CopyText(&lastMessage, text);
  if (FAILED(hr)) return hr;
  lastResult = code;
  return S_OK;
}

HRESULT QZMEDIA::GetLastError(HRESULT* code, wchar_t* text, int capacity) const {
  // Stored before the text checks, so the caller gets the code even when the buffer is rejected.
  if (code) *code = lastResult;
  if (!text) return S_OK;
  if (capacity <= 0) return E_INVALIDARG;
  const wchar_t* message = lastMessage ? lastMessage : L"";
  // The terminator needs room too: a three-character message requires a capacity of 4. A message
  // that does not fit yields an empty string, not a truncated one.
  if (lstrlenW(message) >= capacity) {
    text[0] = 0;
    return E_INVALIDARG;
  }
  lstrcpynW(text, message, capacity);
  return S_OK;
}

HRESULT QZMEDIA::SetUMID(const QzUMID* value) {
  if (!value) {
    delete umid;
    umid = nullptr;
    return S_OK;
  }
  // Checked before anything is allocated or written, so a bad kind leaves the current UMID in
  // place.
  if (value->kind != kUmidBasic && value->kind != kUmidExtended) return E_INVALIDARG;
  if (!umid) {
    umid = new (std::nothrow) QzUMID();
    if (!umid) return E_OUTOFMEMORY;
  }
  *umid = *value;
  return S_OK;
}

HRESULT QZMEDIA::SetItemFromStream(const GenericMetadataItemHeader& header, IStream* source) {
  if (!(flags & QZMEDIA_F_OFFLINE) || !IsEqualGUID(header.key, MEDIAITEM_RECAPTURE))
    return GenericMetadataContainer::SetItemFromStream(header, source);
  // The recapture item of an offline media: {size 72, kind, 64 bytes of UMID}.
  if (!source) return E_POINTER;
  // A wrongly sized item is still read and discarded before the error, which moves the stream past
  // its payload. One above the maximum is refused without reading.
  if (header.dataSize != kRecaptureItemBytes) {
    if (header.dataSize > kMetadataItemMaxBytes) return QZ_E_BADITEMHEADER;
    uint8_t* skipped = nullptr;
    HRESULT hr = ReadBlock(source, header.dataSize, &skipped);
    std::free(skipped);
    return FAILED(hr) ? hr : QZ_E_BADITEMHEADER;
  }
  uint8_t* block = nullptr;
  HRESULT hr = ReadBlock(source, header.dataSize, &block);
  if (FAILED(hr)) return hr;
  uint32_t size = 0, kind = 0;
  std::memcpy(&size, block, 4);
  std::memcpy(&kind, block + 4, 4);
  if (size != kRecaptureItemBytes) {
    std::free(block);
    return QZ_E_BADITEMHEADER;
  }
  QzUMID value{};
  // Any stored kind other than basic becomes extended, so the kind check in SetUMID cannot reject
  // it.
  value.kind = kind == kUmidBasic ? kUmidBasic : kUmidExtended;
  std::memcpy(value.bytes, block + 8, sizeof(value.bytes));
  std::free(block);
  return SetUMID(&value);
}

HRESULT QZMEDIA::CopyPropertiesFrom(const QZMEDIA* other) {
  if (!other) return E_POINTER;
  if (other == this) return S_FALSE;
  // Copy into fresh texts first so that a failure changes nothing.
  wchar_t* copies[6] = {};
  wchar_t* const* from[6] = {&other->tapeName, &other->comment, &other->userProperties,
                             &other->fileComment, &other->rateText, &other->name};
  wchar_t** to[6] = {&tapeName, &comment, &userProperties, &fileComment, &rateText, &name};
  // Only a pseudo record takes the other's name, the last of the six entries; otherwise that slot
  // is skipped in both loops.
  const bool takeName = IsPseudo();
  HRESULT hr = S_OK;
  for (int i = 0; SUCCEEDED(hr) && i < 6; ++i)
    if (i < 5 || takeName) hr = CopyText(&copies[i], *from[i]);
  if (FAILED(hr)) {
    for (wchar_t* copy : copies) std::free(copy);
    return hr;
  }
  for (int i = 0; i < 6; ++i) {
    if (i == 5 && !takeName) continue;
    std::free(*to[i]);
    *to[i] = copies[i];
  }
  if (takeName) flags |= QZMEDIA_F_REFRESH;
  recordedTime = other->recordedTime;
  // The override is only ever added: when the other record has none, this record keeps its own
  // flag and start time code.
  if (other->flags & QZMEDIA_F_TIMECODEOVERRIDE) {
    flags |= QZMEDIA_F_TIMECODEOVERRIDE;
    timeCodeStart = other->timeCodeStart;
  }
  return S_OK;
}

HRESULT QZMEDIA::CopyStabilizationFrom(const QZMEDIA* other) {
  if (!other) return E_POINTER;
  // Cloned before the old data is deleted, so a failed clone changes nothing. A source without
  // data clears this record's.
  StabilizeMediaData* copy = nullptr;
  if (other->stabilizationData) {
    copy = other->stabilizationData->Clone();
    if (!copy) return E_OUTOFMEMORY;
  }
  delete stabilizationData;
  stabilizationData = copy;
  hasStabilization = other->hasStabilization;
  std::memcpy(stabilization, other->stabilization, sizeof(stabilization));
  return S_OK;
}

// Takes ownership of the data on success; on E_FAIL it stays with the caller. Passing the pointer
// already held deletes nothing and just recomputes the indicator, which is 1 only for data with
// content and a nonzero profile.
HRESULT QZMEDIA::SetStabilizationData(StabilizeMediaData* data) {
  if (!IsPseudo()) return E_FAIL;
  if (data != stabilizationData) delete stabilizationData;
  stabilizationData = data;
  hasStabilization = data && data->HasData() && data->GetProfile() != 0 ? 1 : 0;
  flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
  return S_OK;
}

void Media_FreeProperties(QZMEDIA* media) {
  if (!media) return;
  wchar_t** texts[] = {&media->tapeName, &media->comment, &media->userProperties, &media->fileComment,
                       &media->rateText, &media->fileTitle, &media->linkedProjectPath, &media->lastMessage};
  // Each pointer is nulled as it is freed, so a repeated call finds nothing left to free here.
  for (wchar_t** text : texts) FreeText(*text);
  UsedRangeList_Destroy(&media->usedRanges);
  if (media->redEyeRecords) QzList_Destroy(media->redEyeRecords);
  media->redEyeRecords = nullptr;
  delete media->umid;
  media->umid = nullptr;
  delete media->stabilizationData;
  media->stabilizationData = nullptr;
  media->hasStabilization = 0;
  media->ClearItems();
}
