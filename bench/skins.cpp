// Opening a skin archive of 150 images (about 1 MB, made by
// skins/tests/make_skin.py): the archive opened and every entry extracted
// alone, then the whole skin load's image work (every image decoded into a
// shared reference, twice asked for); then the whole skin load of the same
// images with a description of 300 entries (the manager's LoadSkin: the
// archive, the description read and applied, every image decoded). Goals: the
// image work at most 60 ms, the described load at most 100 ms; exits 2 when
// one is not met. Median of 7 runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "skins/imagerefs.h"
#include "framework/errorlog.h"
#include "skins/skinsource.h"
#include "skins/wskynmanager.h"
#include "ui/images/dib.h"
#include "ui/images/dibwic.h"

namespace {

constexpr double kGoalMs = 60.0;
constexpr double kDescribedGoalMs = 100.0;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The whole load of the described archive through the manager, copied into
// its skins folder; -1 when it cannot load.
double DescribedLoadMs(const std::wstring& archive, int* logged) {
  CQzWSkynManager manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  if (FAILED(manager.Init(&start))) return -1;
  CreateDirectoryW(manager.SkinsFolder(), nullptr);
  const std::wstring copy = std::wstring(manager.SkinsFolder()) + L"bench-described.zip";
  if (!CopyFileW(archive.c_str(), copy.c_str(), FALSE)) return -1;
  std::vector<double> runs;
  for (int run = 0; run < 7; ++run) {
    CQzErrorLog log;
    log.Init();
    const double start = bench::WallSeconds();
    const HRESULT hr = manager.LoadSkin(L"bench-described.zip", &log);
    runs.push_back((bench::WallSeconds() - start) * 1000.0);
    *logged = log.Count(QZERRORLOG_ALL);
    manager.LoadSkin(L"", nullptr);
    if (FAILED(hr)) return -1;
  }
  manager.Cleanup();
  DeleteFileW(copy.c_str());
  return Median(runs);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: skins ARCHIVE.zip [DESCRIBED.zip]\n");
    return 1;
  }
  const std::string narrow = argv[1];
  const std::wstring path(narrow.begin(), narrow.end());
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  QzInitWIC();
  std::vector<double> extractMs, loadMs;
  int images = 0;
  for (int run = 0; run < 7; ++run) {
    double start = bench::WallSeconds();
    {
      CQzZipArchive archive;
      if (FAILED(archive.OpenFile(path.c_str()))) {
        std::printf("cannot open %s\n", argv[1]);
        return 1;
      }
      std::vector<uint8_t> bytes;
      for (const CQzZipArchive::Entry& e : archive.Entries()) archive.ExtractEntry(e, &bytes);
    }
    extractMs.push_back((bench::WallSeconds() - start) * 1000.0);
    start = bench::WallSeconds();
    {
      CQzWSkynSkinSource source;
      source.OpenZip(path.c_str());
      CQzZipArchive names;
      names.OpenFile(path.c_str());
      CQzWSkynImageRefList refs;
      images = 0;
      for (int pass = 0; pass < 2; ++pass) {
        for (const CQzZipArchive::Entry& e : names.Entries()) {
          WSKYN_IMAGE_REF_DEF def{};
          def.fileName = e.name.c_str();
          CQzPtr<CQzWSkynImageRef> ref;
          if (SUCCEEDED(refs.GetImageRef(def, &source, &ref)) && pass == 0) ++images;
        }
      }
      source.Close();
    }
    loadMs.push_back((bench::WallSeconds() - start) * 1000.0);
  }
  const double extract = Median(extractMs), load = Median(loadMs);
  std::printf("skin archive: %d images\n", images);
  std::printf("  zip open and extract alone: %.1f ms\n", extract);
  std::printf("  open, decode and share all images: %.1f ms (goal %.0f ms)\n", load, kGoalMs);
  bool met = load <= kGoalMs;
  if (argc >= 3) {
    const std::string describedNarrow = argv[2];
    int logged = 0;
    const double described = DescribedLoadMs(std::wstring(describedNarrow.begin(), describedNarrow.end()), &logged);
    if (described < 0) {
      std::printf("cannot load %s\n", argv[2]);
      met = false;
    } else {
      std::printf("  load of the skin with its 300-entry description: %.1f ms (goal %.0f ms; %d log lines)\n",
                  described, kDescribedGoalMs, logged);
      met = met && described <= kDescribedGoalMs;
    }
  }
  QzDeInitWIC();
  CoUninitialize();
  return met ? 0 : 2;
}
