/*
 * Decodes a 608 record to 608 markup, rewrites that as 708 markup and encodes it for the service
 * its channel maps to. When a step yields no usable text, a fixed markup that hides and deletes
 * the windows is encoded instead, so an undecodable caption is not an error. The intermediate
 * strings are freed here, and the finished record belongs to the caller.
 */
#include "captions/cc708/cc708derive.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "captions/cc708/cc708codec.h"

namespace {

constexpr uint32_t kDeriveLastChannel = 3;
constexpr uint32_t kDeriveChannelMask = 0xFF;
constexpr int32_t kDeriveServiceOfChannel[kDeriveLastChannel + 1] = {0, 2, 1, 3};
constexpr uint8_t kDeriveReset = 0x8F;  // RST
// A caption without text: every window hidden and deleted (8 and 9 name no window).
constexpr wchar_t kDeriveNoText[] = L"{HDW (01234567)}{DLW (0123456789)}";

HRESULT Encode(const wchar_t* markup, int32_t service, CCLib::CaptionData** out) {
  CCLib::Caption708Text request;
  request.time = 0;
  request.service = service;
  request.text = markup;
  request.length = static_cast<int32_t>(std::wcslen(markup));
  return CC708_MarkupToData(&request, out);
}

// The 708 markup of the 608 record's markup, or null when it gives none.
HRESULT DerivedMarkup(const CCLib::CaptionData* record, wchar_t** markup708) {
  *markup708 = nullptr;
  CCLib::CaptionText markup608;
  HRESULT hr = CC608_DataToMarkup(record, &markup608, true);
  if (FAILED(hr) || !markup608.text || markup608.length <= 0) {
    std::free(const_cast<wchar_t*>(markup608.text));
    // S_FALSE marks a caption without usable markup, which CC708_DeriveFrom608 replaces with
    // kDeriveNoText; only lack of memory is passed on.
    return hr == E_OUTOFMEMORY ? hr : S_FALSE;
  }
  hr = CC708_From608Markup(markup608.text, markup708);
  std::free(const_cast<wchar_t*>(markup608.text));
  return hr == E_OUTOFMEMORY ? hr : SUCCEEDED(hr) && *markup708 ? S_OK : S_FALSE;
}

}  // namespace

int32_t CC708_DerivedServiceOf(uint32_t channel608) {
  return channel608 <= kDeriveLastChannel ? kDeriveServiceOfChannel[channel608] : -1;
}

HRESULT CC708_DeriveFrom608(const CCLib::CaptionData* record608, bool firstOfService, CCLib::CaptionData** out) {
  if (out) *out = nullptr;
  if (!out || !record608 || record608->standard != CCLib::kCaptionStandard608 ||
      record608->size <= CCLib::kCaptionDataHeaderSize || (record608->size & 1) != 0) {
    return E_INVALIDARG;
  }
  const int32_t service = CC708_DerivedServiceOf(record608->channel & kDeriveChannelMask);
  if (service < 0) return E_INVALIDARG;
  wchar_t* markup = nullptr;
  HRESULT hr = DerivedMarkup(record608, &markup);
  if (FAILED(hr)) return hr;
  CCLib::CaptionData* data = nullptr;
  hr = Encode(markup ? markup : kDeriveNoText, service, &data);
  std::free(markup);
  // Success without a record means that the markup gave no byte.
  if (SUCCEEDED(hr) && !data) hr = Encode(kDeriveNoText, service, &data);
  if (FAILED(hr) || !data) {
    std::free(data);
    return FAILED(hr) ? hr : E_UNEXPECTED;
  }
  if (firstOfService) {
    // realloc leaves the old block alive when it fails, so that block is freed below.
    auto* grown = static_cast<CCLib::CaptionData*>(std::realloc(data, data->size + 1));
    if (!grown) {
      std::free(data);
      return E_OUTOFMEMORY;
    }
    data = grown;
    const size_t bytes = data->size - CCLib::kCaptionDataHeaderSize;
    // The ranges overlap, hence memmove. The reset has to precede the caption's own codes, which
    // it would otherwise undo.
    std::memmove(data->data + 1, data->data, bytes);
    data->data[0] = kDeriveReset;
    ++data->size;
  }
  // Encode stamped both times as 0.
  data->start = record608->start;
  data->display = record608->display;
  *out = data;
  return S_OK;
}
