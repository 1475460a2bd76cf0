#include "media/mediarecord.h"

#include <cstdlib>
#include <cstring>

#include "media/usedranges.h"

namespace {

// A heap copy of the text, or null for null or empty text.
HRESULT CopyText(wchar_t** target, const wchar_t* text) {
  wchar_t* copy = nullptr;
  if (text && *text) {
    size_t chars = static_cast<size_t>(lstrlenW(text)) + 1;
    copy = static_cast<wchar_t*>(std::malloc(chars * sizeof(wchar_t)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, text, chars * sizeof(wchar_t));
  }
  std::free(*target);
  *target = copy;
  return S_OK;
}

}  // namespace

HRESULT QZMEDIA::CopyPropertiesFrom(const QZMEDIA* other) {
  if (!other) return E_POINTER;
  if (other == this) return S_FALSE;
  // Copy into fresh texts first so that a failure changes nothing.
  wchar_t* tape = nullptr;
  wchar_t* note = nullptr;
  wchar_t* user = nullptr;
  HRESULT hr = CopyText(&tape, other->tapeName);
  if (SUCCEEDED(hr)) hr = CopyText(&note, other->comment);
  if (SUCCEEDED(hr)) hr = CopyText(&user, other->userProperties);
  if (FAILED(hr)) {
    std::free(tape);
    std::free(note);
    std::free(user);
    return hr;
  }
  std::free(tapeName);
  std::free(comment);
  std::free(userProperties);
  tapeName = tape;
  comment = note;
  userProperties = user;
  return S_OK;
}

HRESULT QZMEDIA::CopyStabilizationFrom(const QZMEDIA* other) {
  if (!other) return E_POINTER;
  hasStabilization = other->hasStabilization;
  std::memcpy(stabilization, other->stabilization, sizeof(stabilization));
  return S_OK;
}

void Media_FreeProperties(QZMEDIA* media) {
  if (!media) return;
  std::free(media->tapeName);
  std::free(media->comment);
  std::free(media->userProperties);
  media->tapeName = media->comment = media->userProperties = nullptr;
  UsedRangeList_Destroy(&media->usedRanges);
}
