/*
 * Two process-wide atomics hold the bytes charged and the limit, so a charge and its later release
 * must name the same amount for the count to return to zero.
 */
#include "kernel/fileio/systemdecoders/keptpictures.h"

#include <atomic>

namespace {
std::atomic<int64_t> g_limit{kQzKeptPicturesDefaultLimit};
std::atomic<int64_t> g_bytes{0};
}  // namespace

void QzKeptPictures_SetLimit(int64_t bytes) { g_limit.store(bytes < 0 ? kQzKeptPicturesDefaultLimit : bytes); }

int64_t QzKeptPictures_Limit() { return g_limit.load(); }

int64_t QzKeptPictures_Bytes() { return g_bytes.load(); }

bool QzKeptPictures_TryCharge(int64_t bytes) {
  int64_t held = g_bytes.load();
  do {
    // A failed exchange reloads `held`, so this test runs again on the newer count.
    if (bytes < 0 || held + bytes > g_limit.load()) return false;
  } while (!g_bytes.compare_exchange_weak(held, held + bytes));
  return true;
}

void QzKeptPictures_Release(int64_t bytes) { g_bytes.fetch_sub(bytes); }

bool QzKeptPictures_Over() { return g_bytes.load() > g_limit.load(); }
