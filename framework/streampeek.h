// Small IStream helpers shared by every record reader and writer.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "kernel/vocabulary/results.h"

#include <cstdint>

// The next 32-bit value of the stream without consuming it; 0 when fewer
// than 4 bytes remain or the stream cannot seek back.
inline DWORD Stream_PeekDword(IStream* stream) {
  if (!stream) return 0;
  DWORD value = 0;
  ULONG got = 0;
  if (FAILED(stream->Read(&value, sizeof(value), &got))) return 0;
  if (got == 0) return 0;
  LARGE_INTEGER back;
  back.QuadPart = -static_cast<LONGLONG>(got);
  if (FAILED(stream->Seek(back, STREAM_SEEK_CUR, nullptr))) return 0;
  return got == sizeof(value) ? value : 0;
}

// Reads exactly `size` bytes: the read's failure, `shortResult` when fewer
// bytes came, else S_OK.
inline HRESULT Stream_ReadExact(IStream* stream, void* buffer, ULONG size, HRESULT shortResult) {
  ULONG got = 0;
  HRESULT hr = stream->Read(buffer, size, &got);
  if (FAILED(hr)) return hr;
  return got == size ? S_OK : shortResult;
}

// Writes all `size` bytes; a short write is STG_E_MEDIUMFULL.
inline HRESULT Stream_WriteAll(IStream* stream, const void* buffer, ULONG size) {
  ULONG put = 0;
  HRESULT hr = stream->Write(buffer, size, &put);
  if (FAILED(hr)) return hr;
  return put == size ? S_OK : STG_E_MEDIUMFULL;
}

// The same for any object that answers IStream: asks it for the stream,
// writes, lets the stream go. The failure of the question or of the write;
// QZ_E_SHORTWRITE when fewer bytes were written than asked.
inline HRESULT Stream_WriteAll(IUnknown* object, const void* buffer, ULONG size) {
  if (!object) return E_POINTER;
  IStream* stream = nullptr;
  HRESULT hr = object->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream));
  if (FAILED(hr)) return hr;
  if (!stream) return E_NOINTERFACE;
  ULONG put = 0;
  hr = stream->Write(buffer, size, &put);
  stream->Release();
  if (FAILED(hr)) return hr;
  return put < size ? QZ_E_SHORTWRITE : hr;
}

// Bytes after the current position, or -1 when the stream cannot tell.
inline int64_t Stream_BytesLeft(IStream* stream) {
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return -1;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER position{};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &position))) return -1;
  if (position.QuadPart > stat.cbSize.QuadPart) return 0;
  return static_cast<int64_t>(stat.cbSize.QuadPart - position.QuadPart);
}

// Current position, or -1 when the stream cannot tell.
inline int64_t Stream_Tell(IStream* stream) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER pos{};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &pos))) return -1;
  return static_cast<int64_t>(pos.QuadPart);
}

inline void Stream_SeekTo(IStream* stream, int64_t position) {
  if (position < 0) return;
  LARGE_INTEGER to;
  to.QuadPart = position;
  stream->Seek(to, STREAM_SEEK_SET, nullptr);
}

// The bytes from the position to the end of the stream (for a stream narrowed
// to one chunk, to the end of that chunk); the position is kept. A reader
// holds every stored size against this before it skips, seeks or allocates.
inline HRESULT Stream_BytesLeft(IStream* stream, uint64_t* left) {
  if (!left) return E_POINTER;
  *left = 0;
  if (!stream) return E_POINTER;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER here{}, end{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &here);
  if (FAILED(hr)) return hr;
  hr = stream->Seek(zero, STREAM_SEEK_END, &end);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER back{};
  back.QuadPart = static_cast<LONGLONG>(here.QuadPart);
  hr = stream->Seek(back, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  *left = end.QuadPart > here.QuadPart ? end.QuadPart - here.QuadPart : 0;
  return S_OK;
}

// Skips `bytes` forward when the stream holds them; `shortResult` (and the
// position kept) when it does not.
inline HRESULT Stream_SkipWithin(IStream* stream, uint64_t bytes, HRESULT shortResult) {
  uint64_t left = 0;
  HRESULT hr = Stream_BytesLeft(stream, &left);
  if (FAILED(hr)) return hr;
  if (bytes > left) return shortResult;
  if (bytes == 0) return S_OK;
  LARGE_INTEGER move{};
  move.QuadPart = static_cast<LONGLONG>(bytes);
  return stream->Seek(move, STREAM_SEEK_CUR, nullptr);
}
