// Shared helpers of the file reader tests: fixture paths, whole files, a
// manager with the DV codec installed, and reads through memory tokens.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dv/filecodecservice.h"
#include "kernel/fileio/qzfileiomgr.h"

namespace fileio_test {

inline std::wstring FixtureFolder() {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_FILEIO_FIXTURES", dir, MAX_PATH)) return {};
  return dir;
}
inline std::wstring Fixture(const char* name) {
  std::wstring path = FixtureFolder() + L"\\";
  for (const char* p = name; *p; ++p) path += wchar_t(*p);
  return path;
}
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
inline bool WriteAll(const std::wstring& path, const uint8_t* data, size_t bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  const bool ok = fwrite(data, 1, bytes, f) == bytes;
  return fclose(f) == 0 && ok;
}

// A manager with our own built-in plug-ins and the DV codec installed, both
// taken back at the end. The system decoders' plug-ins are left out: they
// have their own tests and runner (kernel/fileio/systemdecoders/tests), which knows their
// stalls on damaged files.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QzFio_InstallDVCodec(DV_FileCodecService());
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
    ASSERT_EQ(manager->UnregisterFileClass(CLSID_QzMfFileClass), S_OK);
    ASSERT_EQ(manager->UnregisterFileClass(CLSID_QzWicFileClass), S_OK);
  }
  void TearDown() override {
    if (manager) {
      manager->Shutdown();
      manager->Release();
    }
    QzFio_InstallDVCodec(nullptr);
  }
  IQzReadFile* Open(const std::wstring& path, HRESULT* result = nullptr) {
    IQzReadFile* reader = nullptr;
    const HRESULT hr = manager->OpenFile(path.c_str(), &reader, 0);
    if (result) *result = hr;
    return SUCCEEDED(hr) ? reader : nullptr;
  }
  IQzFileIOMgrForApp* manager = nullptr;
};

template <class Interface>
Interface* OpenTyped(IQzReadFile* file, int32_t type, REFIID iid) {
  IQzReadStream* stream = nullptr;
  if (FAILED(file->OpenStream(&stream, type, 0, 0, nullptr))) return nullptr;
  Interface* typed = nullptr;
  stream->QueryInterface(iid, reinterpret_cast<void**>(&typed));
  stream->Release();
  return typed;
}

inline HRESULT ReadSamples(IQzReadAudioStream* s, int64_t at, int32_t frames, int blockAlign,
                           std::vector<uint8_t>* out, int32_t* got) {
  out->assign(size_t(frames) * blockAlign, 0);
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, out->data(), uint32_t(out->size()));
  return s->ReadSamples(at, token, frames, got);
}

inline HRESULT ReadFrame(IQzReadVideoStream* s, int64_t frame, const QzFrameRequest* request,
                         std::vector<uint8_t>* out, QzFrameRecord* record) {
  int32_t bytes = 0;
  HRESULT hr = s->GetFrameBufferSize(frame, request, &bytes);
  if (FAILED(hr)) return hr;
  out->assign(size_t(bytes), 0);
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, out->data(), uint32_t(bytes));
  int32_t written = 0;
  return s->ReadFrame(frame, request, token, record, &written);
}

}  // namespace fileio_test
