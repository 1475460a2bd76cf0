// A video stream that can lend a picture it already holds instead of copying
// it into the caller's buffer: a still's decoded picture, pictures kept in
// memory. Asked for by QueryInterface; streams that decode into the caller's
// buffer do not offer it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

// A lent picture: its pixels stay where they are and unchanged until the
// last reference is released (from any thread).
struct IQzLentPicture : public IUnknown {
  virtual const BYTE* STDMETHODCALLTYPE Pixels() = 0;
  // The bytes at Pixels().
  virtual uint32_t STDMETHODCALLTYPE Size() = 0;
};

// {A4C2E7B1-59D3-4F0E-8B6A-1D7C3E9F2B48}
struct IQzReadVideoLend : public IUnknown {
  // Frame `frame` for `request`, as ReadFrame would write it: S_OK with one
  // reference on the picture for the caller and the record ReadFrame would
  // fill (header, stride, scale, extension); S_FALSE with no picture when
  // this frame is not one the stream holds (the caller reads it instead,
  // which also tells a frame past the end); a failure otherwise. Safe to
  // call from several threads at once.
  virtual HRESULT STDMETHODCALLTYPE LendFrame(int64_t frame, const QzFrameRequest* request,
                                              IQzLentPicture** picture, QzFrameRecord* record) = 0;
};

extern const IID IID_IQzReadVideoLend;
