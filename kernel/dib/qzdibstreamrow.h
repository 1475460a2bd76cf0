// Bytes copied to memory that no one reads soon (a finished frame's rows made
// in a scratch band that stays in the cache) with stores that go round the
// cache: the copy's lines are not read from memory before they are written,
// as an ordinary store's are, so each written byte costs one trip to memory
// instead of two. Every form gives the same bytes as memcpy.
#pragma once

#include <windows.h>

#include <cstddef>

// The copy in the processor's fastest form: non-temporal 16-byte stores from
// the first 16-byte boundary of `out`, ordered before the call returns.
void QzDibStreamRow(BYTE* out, const BYTE* in, size_t bytes);
// The reference the fast form must equal byte for byte: memcpy.
void QzDibStreamRow_Plain(BYTE* out, const BYTE* in, size_t bytes);
