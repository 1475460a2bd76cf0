// Damaged DV AVI and WAV files through the file-I/O manager over a long
// table of seeds (kernel/fileio/systemdecoders/tests/damagedmedia.h): how
// long each takes to answer, how many our own readers refuse as damaged, how
// many reach the system decoders (in their checking child) and whether any
// decoder call of this process stalled; then how long a valid MP4 takes to
// open after them, first (with its child) and again (its answer kept).
//
//   damaged_media FOLDER [seeds]
//
// (then a copy of the MP4 under another name, whose open pays for a child alone)
//
// FOLDER holds dv.avi, tone.wav and h264_aac.mp4 (bench/damaged_media.sh makes them).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/systemdecoders/decodedstream.h"
#include "kernel/fileio/systemdecoders/decodercheck.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"
#include "kernel/fileio/systemdecoders/tests/damagedmedia.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr int kDefaultSeeds = 200;

HRESULT Open(IQzFileIOMgrForApp* manager, const std::wstring& path) {
  IQzReadFile* reader = nullptr;
  const HRESULT hr = manager->OpenFile(path.c_str(), &reader, 0);
  if (reader) reader->Release();
  return hr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: damaged_media FOLDER [seeds]\n");
    return 2;
  }
  const std::string folderText = argv[1];
  const std::wstring folder(folderText.begin(), folderText.end());
  const int seedCount = argc > 2 ? std::atoi(argv[2]) : kDefaultSeeds;
  std::vector<uint64_t> seeds;
  for (int i = 1; i <= seedCount; ++i) seeds.push_back(static_cast<uint64_t>(i));
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) || FAILED(QzFileIOMgr_Create(0, &manager))) return 1;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring scratch = std::wstring(temp) + L"tavro_damaged_" + std::to_wstring(GetCurrentProcessId()) + L"_";
  int failed = 0;
  for (const wchar_t* source : {L"dv.avi", L"tone.wav"}) {
    const std::wstring sourcePath = folder + L"\\" + source;
    const std::string narrow(sourcePath.begin(), sourcePath.end());
    const std::vector<uint8_t> original = bench::ReadAll(narrow.c_str());
    if (original.empty()) {
      std::fprintf(stderr, "cannot read %s\n", narrow.c_str());
      return 1;
    }
    const LONG abandoned = QzMf_AbandonedCallCount();
    const LONG asked = QzDecoderCheck_FilesAsked();
    int refused = 0, opened = 0, other = 0, n = 0;
    double slowest = 0, total = 0, slowestRefusal = 0;
    for (const damagedmedia::Damage& damage : damagedmedia::Table(original.size(), seeds)) {
      const std::wstring path = scratch + std::to_wstring(++n) + source;
      const std::vector<uint8_t> bytes = damagedmedia::Apply(original, damage);
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD put = 0;
      if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        CloseHandle(file);
      }
      const double begin = bench::WallSeconds();
      const HRESULT hr = Open(manager, path);
      const double seconds = bench::WallSeconds() - begin;
      DeleteFileW(path.c_str());
      total += seconds;
      slowest = std::max(slowest, seconds);
      if (hr == QZ_E_MALFORMED) {
        ++refused;
        slowestRefusal = std::max(slowestRefusal, seconds);
      } else if (SUCCEEDED(hr)) {
        ++opened;
      } else {
        ++other;
      }
      if (hr == QZ_E_DECODERSTALLED) {
        std::printf("  %ls %s: stalled in the checker\n", source, damagedmedia::Describe(damage).c_str());
      }
    }
    const LONG stalledHere = QzMf_AbandonedCallCount() - abandoned;
    std::printf("%-9ls %d damaged copies: %d refused as damaged (slowest %.1f ms), %d opened, %d other failures; "
                "%ld to the system decoders; mean %.1f ms, slowest %.1f ms; decoder calls stalled here: %ld\n",
                source, n, refused, slowestRefusal * 1e3, opened, other, QzDecoderCheck_FilesAsked() - asked,
                total / std::max(n, 1) * 1e3, slowest * 1e3, stalledHere);
    failed += stalledHere > 0;
  }
  for (int round = 0; round < 2; ++round) {
    const double begin = bench::WallSeconds();
    const HRESULT hr = Open(manager, folder + L"\\h264_aac.mp4");
    std::printf("h264_aac.mp4 %s: %08lX in %.1f ms\n", round ? "again" : "after them", static_cast<unsigned long>(hr),
                (bench::WallSeconds() - begin) * 1e3);
    failed += FAILED(hr);
  }
  // A copy under another name: asked of the running checker, the decoders of this process already started.
  const std::wstring copy = scratch + L"copy.mp4";
  if (CopyFileW((folder + L"\\h264_aac.mp4").c_str(), copy.c_str(), FALSE)) {
    const double begin = bench::WallSeconds();
    const HRESULT hr = Open(manager, copy);
    std::printf("a copy of it: %08lX in %.1f ms\n", static_cast<unsigned long>(hr),
                (bench::WallSeconds() - begin) * 1e3);
    DeleteFileW(copy.c_str());
  }
  manager->Shutdown();
  manager->Release();
  std::fflush(stdout);
  // A decoder call given up may hold its decoder: nothing is unloaded.
  TerminateProcess(GetCurrentProcess(), failed ? 1 : 0);
  return failed ? 1 : 0;
}
