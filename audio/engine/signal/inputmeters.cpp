/*
 * Measures the peaks of recorded input and keeps them per device for display. A posted buffer is
 * checked for a readable format, cut into pieces of at most one ring block, and each piece's left
 * and right peaks go into that device's ring. Rings are created on demand and published through
 * atomic pointers, which is how readers and the clearing functions find them. Since a ring takes a
 * single writer, blocks of one device must not be posted from two threads at once.
 */
#include "audio/engine/signal/inputmeters.h"

#include <ks.h>
#include <ksmedia.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Made on a device's first block and kept for the program's life, so a
// reader never meets a ring being freed.
std::atomic<MeterRing*> g_rings[INPUTMETERS_DEVICES];

bool IsFloat(const WAVEFORMATEX* format) {
  if (format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return true;
  // The extensible structure adds 22 bytes to the basic one; a smaller size means the subformat
  // field may not be there to read.
  if (format->wFormatTag != WAVE_FORMAT_EXTENSIBLE || format->cbSize < 22) return false;
  const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
  return IsEqualGUID(extensible->SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) != FALSE;
}

bool Readable(const WAVEFORMATEX* format) {
  if (!format || format->nChannels == 0 || format->nSamplesPerSec == 0) return false;
  const WORD bits = format->wBitsPerSample;
  // A frame must hold all its channels, otherwise reading the second channel could run past the
  // frame. Larger, padded frames are accepted.
  if (format->nBlockAlign < format->nChannels * (bits / 8)) return false;
  if (IsFloat(format)) return bits == 32;
  return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// One sample as a linear magnitude (full scale 1.0).
float Magnitude(const uint8_t* p, WORD bits, bool isFloat) {
  if (isFloat) {
    float v;
    std::memcpy(&v, p, sizeof v);
    // NaN and infinity count as silence, so one broken sample cannot pin the peak.
    return std::isfinite(v) ? std::fabs(v) : 0.0f;
  }
  switch (bits) {
    case 8:
      // 8-bit PCM is unsigned around 128: a byte of 0 reads as 1.0, 128 as 0 and 255 as 127/128.
      return std::fabs(float(int(p[0]) - 128) / 128.0f);
    case 16:
      return std::fabs(float(int16_t(uint16_t(p[0] | p[1] << 8))) / 32768.0f);
    case 24: {
      // The three bytes are placed at the top of the word so that the shift back down extends the
      // sign: FF FF FF becomes -1, not 16777215.
      const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return std::fabs(float(v) / 8388608.0f);
    }
    default: {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      // Scaled in double, since a float cannot hold every 32-bit value; rounding happens once, at
      // the end.
      return std::fabs(float(double(v) / 2147483648.0));
    }
  }
}

MeterRing* RingOf(int32_t device) {
  MeterRing* ring = g_rings[device].load(std::memory_order_acquire);
  if (ring) return ring;
  auto* made = new (std::nothrow) MeterRing;
  if (!made) return nullptr;
  // Only one thread can replace the null pointer. On failure the exchange loads the winner's
  // pointer into `ring`, which is what gets returned after the spare is deleted.
  if (g_rings[device].compare_exchange_strong(ring, made, std::memory_order_acq_rel)) return made;
  delete made;  // another thread made it first
  return ring;
}

}  // namespace

HRESULT InputMeters_PostBlock(int32_t device, const WAVEFORMATEX* format, const void* data, uint32_t frames,
                              int64_t position) {
  // The format is checked before the ring is made, so a rejected block leaves no trace.
  if (device < 0 || device >= INPUTMETERS_DEVICES || !Readable(format)) return E_INVALIDARG;
  if (!data) return E_POINTER;
  MeterRing* ring = RingOf(device);
  if (!ring) return E_OUTOFMEMORY;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const bool isFloat = IsFloat(format);
  const WORD bits = format->wBitsPerSample, step = bits / 8;
  // A mono input measures channel 0 twice, filling both sides.
  const int right = format->nChannels > 1 ? 1 : 0;
  for (uint32_t from = 0; from < frames; from += METERRING_BLOCK) {
    const uint32_t n = std::min<uint32_t>(METERRING_BLOCK, frames - from);
    float peaks[2] = {0.0f, 0.0f};
    for (uint32_t f = from; f < from + n; ++f) {
      const uint8_t* frame = bytes + size_t(f) * format->nBlockAlign;
      peaks[0] = std::max(peaks[0], Magnitude(frame, bits, isFloat));
      peaks[1] = std::max(peaks[1], Magnitude(frame + right * step, bits, isFloat));
    }
    // Each piece carries its own start frame. Without separate measures, the ring derives the mean
    // values from the peaks.
    ring->Post(position + from, int32_t(n), peaks, 1, format->nSamplesPerSec);
  }
  return S_OK;
}

bool InputMeters_Read(int32_t device, MeterRingReading* reading) {
  if (device < 0 || device >= INPUTMETERS_DEVICES || !reading) return false;
  // The acquire load pairs with the publishing exchange, so a reader that sees the pointer also
  // sees a fully constructed ring.
  const MeterRing* ring = g_rings[device].load(std::memory_order_acquire);
  if (!ring || !ring->HasEntries()) return false;
  // A negative time asks for the newest reading instead of a position.
  return ring->ReadAt(-1, reading);
}

void InputMeters_ClearAll() {
  // The rings stay allocated and published; only their contents are forgotten, so concurrent
  // readers keep a valid pointer.
  for (auto& slot : g_rings)
    if (MeterRing* ring = slot.load(std::memory_order_acquire)) ring->Clear();
}

void InputMeters_Clear(int32_t device) {
  if (device < 0 || device >= INPUTMETERS_DEVICES) return;
  if (MeterRing* ring = g_rings[device].load(std::memory_order_acquire)) ring->Clear();
}
