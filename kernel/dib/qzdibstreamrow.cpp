/*
 * Copies a row with non-temporal stores in three parts: an ordinary copy up to an aligned output
 * address, whole 64-byte lines, and an ordinary copy of what is left. Rows too short for one full
 * line go to the plain form.
 */
#include "kernel/dib/qzdibstreamrow.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kStoreBytes = 16;
constexpr size_t kStoresAtOnce = 4;  // one 64-byte line

}  // namespace

void QzDibStreamRow_Plain(BYTE* out, const BYTE* in, size_t bytes) {
  if (bytes > 0) std::memcpy(out, in, bytes);
}

void QzDibStreamRow(BYTE* out, const BYTE* in, size_t bytes) {
  // Up to the first boundary an ordinary copy; the stores need it.
  const size_t head = (kStoreBytes - (reinterpret_cast<uintptr_t>(out) & (kStoreBytes - 1))) & (kStoreBytes - 1);
  // With `out` 5 bytes past a boundary, head is 11, so a row under 75 bytes is copied plainly;
  // that path needs no fence.
  if (bytes < head + kStoreBytes * kStoresAtOnce) {
    QzDibStreamRow_Plain(out, in, bytes);
    return;
  }
  QzDibStreamRow_Plain(out, in, head);
  out += head, in += head, bytes -= head;
  constexpr size_t kLine = kStoreBytes * kStoresAtOnce;
  for (; bytes >= kLine; bytes -= kLine, out += kLine, in += kLine) {
    // Only `out` has been aligned, so the loads must accept any address.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + kStoreBytes));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * kStoreBytes));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * kStoreBytes));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + kStoreBytes), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 2 * kStoreBytes), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 3 * kStoreBytes), d);
  }
  // Between 0 and 63 bytes remain here.
  QzDibStreamRow_Plain(out, in, bytes);
  // The stores are weakly ordered: whoever takes the frame next must see them.
  _mm_sfence();
}
