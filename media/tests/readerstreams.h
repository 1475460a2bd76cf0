// The first video stream of a reader under test, as the video interface.
#pragma once

#include <gtest/gtest.h>

#include "kernel/fileio/qzreadinterfaces.h"

namespace reader_test {

// Null (and a failure reported) when the reader opens no video stream.
inline IQzReadVideoStream* FirstVideoStream(IQzReadFile* reader) {
  IQzReadStream* s = nullptr;
  EXPECT_EQ(reader->OpenStream(&s, QZSTREAM_VIDEO, 0, 0, nullptr), S_OK);
  IQzReadVideoStream* v = nullptr;
  if (s) {
    s->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&v));
    s->Release();
  }
  return v;
}

}  // namespace reader_test
