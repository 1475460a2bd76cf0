/*
 * Builds its texts from a stream's fields or a time in 100-ns units, and neither changes nor keeps
 * anything.
 */
#include "media/streamtexts.h"

#include <cwchar>

#include "media/mediarecord.h"

namespace {
constexpr int kFrameBits = 32;
constexpr int kDefaultSampleBits = 16;
}  // namespace

std::wstring MediaStream_GetAttributesText(const MediaStream* s) {
  if (!s) return L"";
  wchar_t text[96] = {};
  if (s->type == kMediaStreamVideo) {
    if (!s->hasVideoFormat || s->width <= 0 || s->height <= 0) return L"";
    swprintf(text, 96, L"%dx%dx%d", s->width, s->height, kFrameBits);
  } else if (s->type == kMediaStreamAudio) {
    if (s->sampleRate <= 0) return L"";
    // An unset sample size is shown as 16 bits instead of leaving the text empty.
    const int bits = s->bitsPerSample > 0 ? s->bitsPerSample : kDefaultSampleBits;
    if (s->channels == 1)
      swprintf(text, 96, L"%d Hz, %d Bit, Mono", s->sampleRate, bits);
    else if (s->channels == 2)
      swprintf(text, 96, L"%d Hz, %d Bit, Stereo", s->sampleRate, bits);
    else
      swprintf(text, 96, L"%d Hz, %d Bit, %d channels", s->sampleRate, bits, s->channels);
  }
  // A stream of another type reaches here with the zeroed buffer and gives an empty text.
  return text;
}

std::wstring Media_LengthText(int64_t time) {
  const bool negative = time < 0;
  const uint64_t t = static_cast<uint64_t>(negative ? -time : time);
  // Whole milliseconds, the rest dropped: 37230450000 gives 3723045 ms, shown as "1:02:03.045".
  const uint64_t ms = t / 10000;
  wchar_t buffer[40];
  swprintf(buffer, 40, L"%s%u:%02u:%02u.%03u", negative ? L"-" : L"", static_cast<unsigned>(ms / 3600000),
           static_cast<unsigned>(ms / 60000 % 60), static_cast<unsigned>(ms / 1000 % 60), static_cast<unsigned>(ms % 1000));
  return buffer;
}
