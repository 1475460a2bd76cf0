// Project files of the program's older mixer layouts, opened as a user opens
// them in tavro.exe (the file on the command line). The older layout's audio
// properties and bus records become today's buses: the project saved again
// holds the buses by their names and levels. A file of the oldest layout
// (its mixer properties chunk, from the program's second version) opens with
// the default mixer and a box that says its routing settings were not taken
// over. The files are the program's own saved empty project with its mixer
// list written in the older form.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kernel/fileio/qzriff64.h"
#include "model/storage/records/audiopropsrecords.h"
#include "persistence/chunkio.h"
#include "persistence/filestream.h"
#include "persistence/oldmixerlayout.h"
#include "persistence/projectchunks.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedbuses.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

using OlderMixerChunks = std::vector<std::pair<GUID, std::vector<uint8_t>>>;


void OlderMixerPut32(std::vector<uint8_t>& b, uint32_t v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + 4);
}
void OlderMixerPutDouble(std::vector<uint8_t>& b, double v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + 8);
}
void OlderMixerPutText(std::vector<uint8_t>& b, const wchar_t* t) {
  OlderMixerPut32(b, static_cast<uint32_t>(wcslen(t)));
  const auto* p = reinterpret_cast<const uint8_t*>(t);
  b.insert(b.end(), p, p + wcslen(t) * sizeof(wchar_t));
}

// The older audio properties: version 4, the 556-byte block, then the
// master's port, one output per bus, one per FX send and the master's.
std::vector<uint8_t> OlderMixerProperties(int32_t busesWithMaster, int32_t sends) {
  OldAudioPropsForm f{};
  f.busCountWithMaster = busesWithMaster;
  f.fxSendCount = sends;
  f.formatTag = 1;
  f.sampleRate = 48000;
  f.bitDepth = 16;
  std::vector<uint32_t> words{0};
  for (int32_t i = 1; i < busesWithMaster; ++i) words.push_back(0);
  for (int32_t i = 0; i < sends; ++i) words.push_back(0);
  words.push_back(0);
  std::vector<uint8_t> b;
  OlderMixerPut32(b, kOldAudioPropsVersion);
  OlderMixerPut32(b, static_cast<uint32_t>(sizeof f + 4 * words.size()));
  const auto* p = reinterpret_cast<const uint8_t*>(&f);
  b.insert(b.end(), p, p + sizeof f);
  for (uint32_t w : words) OlderMixerPut32(b, w);
  return b;
}

// An older bus record: kind (3 with the flag a bus, 4 a bus, 5 an FX send),
// output, the name, the bus number and the two channel levels.
std::vector<uint8_t> OlderMixerBus(uint32_t kind, uint32_t flag, const wchar_t* name, uint32_t number, double left,
                                   double right) {
  std::vector<uint8_t> body;
  OlderMixerPut32(body, kind);
  OlderMixerPut32(body, flag);
  OlderMixerPut32(body, 0);  // the output assignment
  OlderMixerPutText(body, L"");
  OlderMixerPutText(body, name);
  OlderMixerPutText(body, L"");
  OlderMixerPut32(body, number);
  OlderMixerPut32(body, 0);  // no bytes to skip
  OlderMixerPutDouble(body, left);
  OlderMixerPutDouble(body, right);
  std::vector<uint8_t> b;
  OlderMixerPut32(b, kOldBusRecordVersion);
  OlderMixerPut32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Copies the project file with its mixer list written as `chunks`; every
// other entry of the file is copied as it is.
::testing::AssertionResult OlderMixerRewrite(const std::wstring& from, const std::wstring& to,
                                             const OlderMixerChunks& chunks) {
  HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return ::testing::AssertionFailure() << "cannot open " << Narrow(from);
  int64_t total = 0;
  GUID form{};
  std::vector<ChunkIOEntry> entries;
  if (FAILED(riff64_ReadFileID(in, &total, &form))) {
    CloseHandle(in);
    return ::testing::AssertionFailure() << "not a project file";
  }
  LARGE_INTEGER here{}, zero{};
  SetFilePointerEx(in, zero, &here, FILE_CURRENT);
  const int64_t end = here.QuadPart + total;
  ChunkIOListWalker top(in, total);
  ChunkIOEntry e;
  while (top.Next(&e) == S_OK) {
    entries.push_back(e);
    if (FAILED(top.Skip(e))) break;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(end));
  DWORD got = 0;
  SetFilePointerEx(in, zero, nullptr, FILE_BEGIN);
  const BOOL read = ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(in);
  if (!read || got != bytes.size()) return ::testing::AssertionFailure() << "cannot read " << Narrow(from);

  HANDLE out = CreateFileW(to.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return ::testing::AssertionFailure() << "cannot write " << Narrow(to);
  IQzFileStream stream{out};
  HRESULT hr = riff64_WriteFileID(out, form, 0, 0);
  bool replaced = false;
  for (size_t i = 0; i < entries.size() && SUCCEEDED(hr); ++i) {
    const int64_t from = entries[i].start, until = i + 1 < entries.size() ? entries[i + 1].start : end;
    if (entries[i].isList && entries[i].type == kListMixer) {
      replaced = true;
      hr = ChunkIO_WriteList(out, kListMixer, [&] {
        for (const auto& c : chunks) {
          const HRESULT written = ChunkIO_WriteChunk(out, c.first, [&] {
            return c.second.empty() ? S_OK : stream.Write(c.second.data(), static_cast<ULONG>(c.second.size()), nullptr);
          });
          if (FAILED(written)) return written;
        }
        return S_OK;
      });
      continue;
    }
    DWORD wrote = 0;
    if (!WriteFile(out, bytes.data() + from, static_cast<DWORD>(until - from), &wrote, nullptr) ||
        wrote != static_cast<DWORD>(until - from))
      hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(out, 0);
  CloseHandle(out);
  if (!replaced) return ::testing::AssertionFailure() << "the project file has no mixer list";
  if (FAILED(hr)) return ::testing::AssertionFailure() << "writing the file: 0x" << std::hex << hr;
  return ::testing::AssertionSuccess();
}

TEST(OlderMixerJourney, TheOlderLayoutsBusesOpenByTheirNamesAndLevelsAndSaveAsTodays) {
  const std::wstring work = WorkFolder(L"older mixer");
  const std::wstring empty = work + L"empty.tav", older = work + L"older.tav", saved = work + L"saved.tav";
  DeleteFileW(saved.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_TRUE(OlderMixerRewrite(empty, older,
                                {{kChunkOlderAudioProps, OlderMixerProperties(3, 0)},
                                 {kChunkOlderBusRecord, OlderMixerBus(3, 0, L"Main", 0, 1.0, 1.0)},
                                 {kChunkOlderBusRecord, OlderMixerBus(4, 1, L"Drums", 1, 0.5, 0.25)},
                                 {kChunkOlderBusRecord, OlderMixerBus(3, 1, L"Keys", 2, 0.75, 0.75)}}));
  const KeyTreeSnapshot settings(L"");  // the runs' window settings put back as they came
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(older))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  const std::vector<std::wstring> names = SaveAndReadBusNames(program, saved);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ASSERT_EQ(names.size(), 3u) << "the master and the two buses";
  EXPECT_EQ(names[1], L"Drums");
  EXPECT_EQ(names[2], L"Keys");
  HRESULT opened = E_FAIL;
  const std::vector<std::array<double, 2>> levels = SavedBusLevels(saved, &opened);
  ASSERT_EQ(levels.size(), 3u) << std::hex << opened;
  EXPECT_DOUBLE_EQ(levels[1][0], 0.5);
  EXPECT_DOUBLE_EQ(levels[1][1], 0.25);
  EXPECT_DOUBLE_EQ(levels[2][0], 0.75);
}

TEST(OlderMixerJourney, TheOldestLayoutOpensWithTheDefaultBusesAndABoxSaysSo) {
  const std::wstring work = WorkFolder(L"oldest mixer");
  const std::wstring empty = work + L"empty.tav", oldest = work + L"oldest.tav", saved = work + L"saved.tav";
  DeleteFileW(saved.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  HRESULT opened = E_FAIL;
  const std::vector<std::wstring> defaults = SavedBusNames(empty, &opened);
  ASSERT_FALSE(defaults.empty()) << std::hex << opened;
  ASSERT_TRUE(OlderMixerRewrite(empty, oldest, {{kChunkOldMixerProps, {1, 2, 3, 4}}}));
  const KeyTreeSnapshot settings(L"");
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(oldest))) << program.Failure();
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }))
      << "no box for the routing settings left behind: " << program.Failure();
  EXPECT_NE(program.BoxText(box).find(L"Not all audio routing settings"), std::wstring::npos)
      << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  const std::vector<std::wstring> names = SaveAndReadBusNames(program, saved);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(names, defaults) << "the default buses";
}

}  // namespace
}  // namespace journey
