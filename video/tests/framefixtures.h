// What the engine's frame tests share: the fixture folder the set-up script
// filled (ffmpeg's decodes beside the media), a file-I/O manager with every
// real reader and the DV codec installed, opening a media file's video
// stream (or an image sequence's), comparing a frame buffer with ffmpeg's
// top-first BGRA rows, and a watchdog that turns a hanging call into a failure.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <strsafe.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dv/filecodecservice.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/readers/metamediapath.h"
#include "media/readers/imagesequence.h"
#include "video/buffers/imagebuffer.h"

namespace frametest {

inline std::wstring FixtureFolder() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_FRAME_FIXTURES", buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer) : std::wstring();
}
inline std::wstring Fixture(const std::wstring& name) { return FixtureFolder() + L"\\" + name; }

#define REQUIRE_FRAME_FIXTURES()                                                                   \
  do {                                                                                             \
    if (frametest::FixtureFolder().empty()) GTEST_SKIP() << "TAVRO_FRAME_FIXTURES is not set (ctest sets it)"; \
  } while (0)

inline std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> data;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return data;
  _fseeki64(f, 0, SEEK_END);
  data.resize(size_t(_ftelli64(f)));
  _fseeki64(f, 0, SEEK_SET);
  if (!data.empty() && fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
  fclose(f);
  return data;
}

// A manager with all the program's readers (our parsers, the system decoders,
// the imaging component) and the DV codec, installed as the program-wide
// manager for the test's life (the image sequence reader opens its images
// through it).
class ManagerScope {
 public:
  ManagerScope() {
    com_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    QzFio_InstallDVCodec(DV_FileCodecService());
    EXPECT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    QzFileIOMgr_SetInstance(manager_);
  }
  ~ManagerScope() {
    QzFileIOMgr_SetInstance(nullptr);
    if (manager_) {
      manager_->Shutdown();
      manager_->Release();
    }
    QzFio_InstallDVCodec(nullptr);
    if (SUCCEEDED(com_)) CoUninitialize();
  }
  ManagerScope(const ManagerScope&) = delete;
  ManagerScope& operator=(const ManagerScope&) = delete;
  IQzFileIOMgrForApp* get() const { return manager_; }

 private:
  HRESULT com_ = E_FAIL;
  IQzFileIOMgrForApp* manager_ = nullptr;
};

inline IQzReadVideoStream* VideoStreamOf(IQzReadFile* file) {
  IQzReadStream* stream = nullptr;
  if (!file || FAILED(file->OpenStream(&stream, QZSTREAM_VIDEO, 0, 0, nullptr)) || !stream) return nullptr;
  IQzReadVideoStream* video = nullptr;
  stream->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video));
  stream->Release();
  return video;
}

// The video stream of a media file (the file stays open through the
// stream's reference to it); null when it cannot be opened.
inline IQzReadVideoStream* OpenVideo(IQzFileIOMgrForApp* manager, const std::wstring& path,
                                     HRESULT* result = nullptr) {
  IQzReadFile* file = nullptr;
  const HRESULT hr = manager->OpenFile(path.c_str(), &file, 0);
  if (result) *result = hr;
  if (FAILED(hr) || !file) return nullptr;
  IQzReadVideoStream* video = VideoStreamOf(file);
  file->Release();
  return video;
}

// The video stream of the numbered run that starts with `first` (count images).
inline IQzReadVideoStream* OpenSequence(const std::wstring& first, int count) {
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaImageSequence;
  StringCchPrintfW(d.name, kMetaMediaNameChars, L"{%s}", first.c_str());
  d.number = 1;
  d.imageCount = count;
  wchar_t path[1024] = {};
  if (FAILED(MetaMediaPath_Build(&d, 1024, path))) return nullptr;
  MetaMediaDescriptor parsed;
  if (FAILED(MetaMediaPath_Parse(path, &parsed))) return nullptr;
  IQzReadFile* file = nullptr;
  if (FAILED(ImageSequence_CreateReader(path, &parsed, &file, nullptr)) || !file) return nullptr;
  IQzReadVideoStream* video = VideoStreamOf(file);
  file->Release();
  return video;
}

// PSNR in dB over blue, green and red of a 32-bit frame buffer (bottom-up,
// its stride) against a top-first BGRA picture of the same size; 99 when equal.
inline double PsnrAgainst(CImageBuffer* frame, const uint8_t* topFirst) {
  const int width = frame->GetWidth(), height = std::abs(frame->GetHeight());
  const uint8_t* top = frame->GetData(1);
  const int stride = frame->GetStride(1);
  double se = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = top + ptrdiff_t(y) * stride;
    const uint8_t* b = topFirst + size_t(y) * width * 4;
    for (int x = 0; x < width * 4; ++x) {
      if ((x & 3) == 3) continue;
      const double d = double(a[x]) - double(b[x]);
      se += d * d;
    }
  }
  if (se == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * 3.0 * width * height / se);
}

// Runs `work` on a thread of its own; false when it has not ended within
// `milliseconds` (the thread is then left behind and the test fails).
inline bool FinishesWithin(DWORD milliseconds, std::function<void()> work) {
  auto* held = new std::function<void()>(std::move(work));
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* w = static_cast<std::function<void()>*>(p);
        (*w)();
        delete w;
        return 0;
      },
      held, 0, nullptr);
  if (!thread) {
    delete held;
    return false;
  }
  const bool ended = WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

}  // namespace frametest
