// The broadcast-wave dialog's information fields: what a file's bext chunk
// says (originator, description, date and time, and the time reference as
// a time), and nothing for a WAVE file without one or no file at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shell/files/filedialog/bwfdialogpage.h"

namespace {

// A 16-bit stereo WAVE file at 48 kHz of `frames` frames, with a bext chunk
// of the texts and time reference when `originator` is given.
std::vector<uint8_t> Wave(const char* originator, const char* description, uint64_t timeReference, uint32_t frames) {
  std::vector<uint8_t> out;
  auto put = [&](const void* p, size_t n) { out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
  auto put32 = [&](uint32_t v) { put(&v, 4); };
  auto put16 = [&](uint16_t v) { put(&v, 2); };
  auto text = [&](const char* s, size_t width) {
    std::vector<char> field(width, 0);
    std::memcpy(field.data(), s, std::min(width, std::strlen(s)));
    put(field.data(), width);
  };
  put("RIFF", 4);
  put32(0);
  put("WAVE", 4);
  put("fmt ", 4);
  put32(16);
  put16(1);
  put16(2);
  put32(48000);
  put32(48000 * 4);
  put16(4);
  put16(16);
  if (originator) {
    constexpr uint32_t kBextSize = 602;
    put("bext", 4);
    put32(kBextSize);
    text(description, 256);
    text(originator, 32);
    text("", 32);
    text("2026-01-02", 10);
    text("10:00:00", 8);
    put32(static_cast<uint32_t>(timeReference));
    put32(static_cast<uint32_t>(timeReference >> 32));
    put16(1);
    text("", 64 + 190);
  }
  put("data", 4);
  put32(frames * 4);
  out.resize(out.size() + frames * 4, 0);
  const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
  std::memcpy(&out[4], &riff, 4);
  return out;
}

std::wstring Write(const wchar_t* name, const std::vector<uint8_t>& bytes) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return path;
}

TEST(BwfDialogPage, TheInformationFieldsShowWhatTheBextChunkSays) {
  const std::wstring stamped = Write(L"tavro-bwfpage-stamped.wav", Wave("desk 4", "take 7", 480000 + 24, 4800));
  const std::wstring plain = Write(L"tavro-bwfpage-plain.wav", Wave(nullptr, nullptr, 0, 4800));
  const struct {
    const std::wstring path;
    bool found;
    const wchar_t *originator, *description, *date, *timeStamp;
  } kCases[] = {
      // 480,024 samples at 48 kHz: 10 s and half a millisecond, shown to the millisecond below it.
      {stamped, true, L"desk 4", L"take 7", L"2026-01-02  10:00:00", L"0:00:10.000"},
      {plain, false, L"", L"", L"", L""},
      {L"", false, L"", L"", L"", L""},
  };
  int row = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(row++);
    const BwfFileInfo info = BwfFileInfo_Describe(c.path.c_str());
    EXPECT_EQ(info.found, c.found);
    EXPECT_EQ(info.originator, c.originator);
    EXPECT_EQ(info.description, c.description);
    EXPECT_EQ(info.date, c.date);
    EXPECT_EQ(info.timeStamp, c.timeStamp);
  }
  DeleteFileW(stamped.c_str());
  DeleteFileW(plain.c_str());
}

}  // namespace
