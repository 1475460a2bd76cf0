// What the disc tests share: a reader of a ramp of samples, a fresh image
// recorder folder and the bytes of a file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "disc/drivelib/cdaudioreader.h"
#include "disc/drivelib/cdafile.h"
#include "disc/drivelib/imagerecorder.h"

namespace disctest {

// A ramp of stereo samples: left n, right -n (16 bits, wrapping).
class RampReader final : public IQzCDAudioReaderStats {
 public:
  explicit RampReader(int64_t samples) : samples_(samples) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Opening reads again from the first sample, as the program's readers do.
  HRESULT STDMETHODCALLTYPE Open() override { return position_ = 0, S_OK; }
  // Every read after the first waits for `event` (a burn job's reads run on
  // its own thread; the test lets them go once it has cancelled), and then
  // takes a little while, so that the abort which follows the cancel finds
  // the job still writing however late the cancelling thread comes to it.
  void HoldAfterFirstRead(HANDLE event) { hold_ = event; }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, uint32_t count, uint32_t* read) override {
    if (hold_ && position_ > 0) {
      WaitForSingleObject(hold_, kMostHoldMs);
      Sleep(kReadAfterReleaseMs);
    }
    auto* out = static_cast<int16_t*>(buffer);
    uint32_t n = 0;
    for (; n < count && position_ < samples_; ++n, ++position_) {
      out[2 * n] = static_cast<int16_t>(position_);
      out[2 * n + 1] = static_cast<int16_t>(-position_);
    }
    *read = n;
    return n < count ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    *samples = samples_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStats() override { return 1; }
  int64_t SamplesRead() const { return position_; }

 private:
  static constexpr DWORD kMostHoldMs = 10000;
  static constexpr DWORD kReadAfterReleaseMs = 2;
  int64_t samples_;
  int64_t position_ = 0;
  HANDLE hold_ = nullptr;
};

inline std::wstring FreshFolder(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"tavro disc " + name + L" " + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  for (const wchar_t* f : {kImageRecorderBin, kImageRecorderCue, kImageRecorderStateFile})
    DeleteFileW(ImageRecorder_DiscFile(folder, f).c_str());
  CdaFile_RemoveDiscFiles(folder);
  return folder;
}

inline std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace disctest
