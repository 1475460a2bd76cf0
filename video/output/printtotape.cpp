#include "video/output/printtotape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/dib/qzdibfill.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullScale = 32768.0;
constexpr int kMaxSample = 32767;
constexpr int kMinSample = -32768;
constexpr int kBytesPerSample = 2;

bool DeviceMode(int32_t mode) { return mode == kPrintDeviceModeA || mode == kPrintDeviceModeB; }

template <class T>
void ReleaseSlot(T*& slot) {
  if (slot) slot->Release();
  slot = nullptr;
}

}  // namespace

HRESULT TestPattern_Render(const BITMAPINFOHEADER* header, void* pixels, int32_t stride, int32_t) {
  if (!header || !pixels) return E_POINTER;
  // No pattern generator is listed by the kernel's filter table: the frame
  // gets what a failing generator leaves.
  static const float kOpaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  return QzDibSet(header, pixels, stride, kOpaqueBlack, 0);
}

HRESULT TestTone_Generate(const TestToneFormat* format, int64_t first, void* buffer, int32_t count, int32_t* written) {
  if (written) *written = 0;
  if (!format || !buffer) return E_POINTER;
  if (format->bitsPerSample != 16) return QZ_E_UNKNOWNFORMAT;
  // Every channel's sample must fit in the frame's block, and a rate of 0
  // has no phase step, nor has an endless frequency or level: such a format would write past the buffer or fill
  // it with undefined values.
  if (format->sampleRate == 0 || format->channels <= 0 || count < 0 || !std::isfinite(format->frequency) ||
      !std::isfinite(format->levelDb) ||
      format->blockAlign < format->channels * kBytesPerSample)
    return E_INVALIDARG;
  double amplitude;
  if (format->levelDb == 0.0) amplitude = 1.0;
  else if (format->levelDb <= kTestToneSilenceDb) amplitude = 0.0;
  else amplitude = std::pow(10.0, format->levelDb / 20.0);
  const double step = 2.0 * kPi * format->frequency / format->sampleRate;
  const double start = step * static_cast<double>(first);
  BYTE* frame = static_cast<BYTE*>(buffer);
  for (int32_t i = 0; i < count; ++i, frame += format->blockAlign) {
    // Limited before the conversion: a level above 0 dB may reach beyond int.
    const double v = std::clamp(amplitude * kFullScale * std::sin(step * i + start), double(kMinSample),
                                double(kMaxSample));
    const int value = static_cast<int>(v);  // toward zero
    const int16_t sample = static_cast<int16_t>(value);
    for (int c = 0; c < format->channels; ++c) std::memcpy(frame + kBytesPerSample * c, &sample, kBytesPerSample);
  }
  if (written) *written = count;
  return S_OK;
}

BOOL PrintSettings_IsDeviceDriven(const PrintToTapeSettings* s) {
  return s && (s->flags & kPrintFlagDeviceDriven) && !(s->flags & kPrintFlagRenderFirst) && DeviceMode(s->deviceMode);
}

BOOL PrintSettings_IsPlainDeviceDriven(const PrintToTapeSettings* s) {
  return s && (s->flags & kPrintFlagDeviceDriven) && !(s->flags & kPrintFlagsNotPlain) && DeviceMode(s->deviceMode);
}

void PrintToTape_ReleaseObjects(PrintToTapeSettings* s) {
  if (!s) return;
  if (s->controller) {
    s->controller->Stop();
    s->controller->ReleaseResources();
  }
  ReleaseSlot(s->controller);
  ReleaseSlot(s->deviceBuffer);
  ReleaseSlot(s->audioStream);
  if (s->media) {
    if (MediaList* global = MediaList_GetGlobal()) global->Release(s->media);
    s->media = nullptr;
  }
  ReleaseSlot(s->captionStream);
}
