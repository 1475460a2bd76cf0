// The answers the program's own stream objects give alike to the stream
// queries their own data do not decide.
#pragma once

#include <windows.h>

#include <cstdint>

// The first stream (ordinal 0) of `kind`, at file index `index`; each part
// filled only where it is asked for.
inline HRESULT ReadStream_AnswerId(int32_t kind, int32_t index, int32_t* type, int32_t* ordinal, int32_t* stream) {
  if (type) *type = kind;
  if (ordinal) *ordinal = 0;
  if (stream) *stream = index;
  return S_OK;
}

// A stream that begins at time 0.
inline HRESULT ReadStream_AnswerStart(int64_t* start) {
  if (!start) return E_POINTER;
  *start = 0;
  return S_OK;
}
