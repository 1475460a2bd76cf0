// Transport-stream scanning speed: a generated 96 MB stream of 192-byte
// packets with a PCR every 40 packets, read window by window, each window
// searched for its first and its last PCR.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "model/media/tsscan.h"

namespace {

HRESULT AcceptAll(TsPacketParser*, const uint8_t*) { return S_FALSE; }

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
  return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main() {
  const int packets = 500000;
  std::vector<uint8_t> data(static_cast<size_t>(packets) * 192);
  for (int k = 0; k < packets; ++k) {
    uint8_t* p = data.data() + static_cast<size_t>(k) * 192 + 4;
    p[0] = 0x47;
    const bool pcr = k % 40 == 0;
    p[1] = 0x01;
    p[2] = pcr ? 0x00 : 0x01;
    p[3] = pcr ? 0x30 : 0x10;
    p[4] = 7;
    p[5] = 0x10;
    p[9] = static_cast<uint8_t>(k);
  }
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"tsb", 0, path);
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(h);

  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  TsPacketParser parser{AcceptAll, 0x100, nullptr};
  for (int round = 0; round < 3; ++round) {
    QueryPerformanceCounter(&t0);
    TsFileWindow w{};
    if (FAILED(TsFileWindow_Open(path, &w))) return 1;
    int64_t found = 0, pcr = 0;
    while (TsFileWindow_ReadNext(&w) == S_OK) {
      // What the clip probe asks of each window: its first and its last PCR.
      if (TsPacketRange_FindPcr(&w.range, &parser, FALSE, &pcr) == S_OK) ++found;
      if (TsPacketRange_FindPcr(&w.range, &parser, TRUE, &pcr) == S_OK) ++found;
    }
    TsFileWindow_Close(&w);
    QueryPerformanceCounter(&t1);
    const double s = Seconds(t0, t1, f);
    std::printf("round %d: %lld PCRs found, %.1f MB in %.3f s = %.0f MB/s\n", round,
                static_cast<long long>(found), data.size() / 1e6, s, data.size() / 1e6 / s);
  }
  DeleteFileW(path);
  return 0;
}
