// A project whose events play WAV files written for the test, mixed down
// through the engine's render callbacks as the program renders it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/engine/enginemixdown.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/mediarecord.h"
#include "model/mixer/audioproperties.h"
#include "model/tests/model_fixture.h"

// Little-endian RIFF bytes.
struct RiffBytes {
  std::vector<uint8_t> b;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }
  void U16(uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
  void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
  void Chunk(const char* tag, const std::vector<uint8_t>& body) {
    Tag(tag);
    U32(uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
  }
};

// A 16-bit PCM WAV of `frames` frames; sample(frame, channel). `extra`
// chunks (already framed) go between the format and the data.
template <typename Sample>
std::vector<uint8_t> ProjectMixdown_Wav(uint32_t rate, uint16_t channels, int64_t frames, Sample sample,
                                        const std::vector<uint8_t>& extra = {}) {
  RiffBytes fmt;
  fmt.U16(1), fmt.U16(channels), fmt.U32(rate), fmt.U32(rate * 2u * channels), fmt.U16(uint16_t(2 * channels)),
      fmt.U16(16);
  RiffBytes data;
  for (int64_t f = 0; f < frames; ++f)
    for (uint16_t c = 0; c < channels; ++c) data.U16(uint16_t(sample(f, c)));
  RiffBytes body;
  body.Tag("WAVE");
  body.Chunk("fmt ", fmt.b);
  body.b.insert(body.b.end(), extra.begin(), extra.end());
  body.Chunk("data", data.b);
  RiffBytes file;
  file.Chunk("RIFF", body.b);
  return file.b;
}

class ProjectMixdownTest : public ModelTest {
 protected:
  static constexpr uint32_t kMixRate = 48000;
  static constexpr int32_t kMixBlock = 1000;

  void SetUp() override {
    ModelTest::SetUp();
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager_));
    QzFileIOMgr_SetInstance(manager_);
    ASSERT_NE(nullptr, project->audioProps);
    project->audioProps->sampleRate = kMixRate;
    EngineMixdown_Reset();
  }
  void TearDown() override {
    EngineMixdown_Reset();
    ModelTest::TearDown();
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    manager_->Shutdown();
    manager_->Release();
    for (const std::wstring& path : files_) DeleteFileW(path.c_str());
    EngineMixdown_SetWorkerCount(0);
  }
  // Writes the bytes to a file of the temporary folder named after `name`
  // and the process; deleted after the test.
  std::wstring WriteFile(const wchar_t* name, const std::vector<uint8_t>& bytes) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path =
        std::wstring(folder) + L"tavro_" + name + L"_" + std::to_wstring(GetCurrentProcessId()) + L".wav";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    if (file == INVALID_HANDLE_VALUE) return path;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    files_.push_back(path);
    return path;
  }
  QZMEDIA* Open(const std::wstring& path) {
    QZMEDIA* media = nullptr;
    int added = 0;
    EXPECT_EQ(S_OK, project->mediaList.FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0));
    return media;
  }
  static int64_t Time(int64_t frames) { return frames * kSecond / kMixRate; }
  // The master's first `frames` frames as `channels` interleaved channels,
  // rendered in blocks with `workers` stream workers, and the render ended.
  std::vector<float> Mixdown(int64_t frames, int32_t workers, int32_t channels = 2) {
    EngineMixdown_SetWorkerCount(workers);
    std::vector<float> out(size_t(frames) * channels, 9.0f);
    for (int64_t at = 0; at < frames; at += kMixBlock)
      EXPECT_EQ(S_OK, EngineMixdown_Callbacks()->render(nullptr, project, -1, at, out.data() + channels * at,
                                                        int32_t(std::min<int64_t>(kMixBlock, frames - at)), channels))
          << at;
    EngineMixdown_Callbacks()->finished(project);
    return out;
  }

 private:
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
  std::vector<std::wstring> files_;
};
