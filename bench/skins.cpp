// Opening a skin archive of 150 images (about 1 MB, made by
// skins/tests/make_skin.py): the archive opened and every entry extracted
// alone, then the whole skin load's image work (every image decoded into a
// shared reference, twice asked for). Goal: the whole at most 60 ms; exits 2
// when it is not met. Median of 7 runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "skins/imagerefs.h"
#include "skins/skinsource.h"
#include "skins/skinsource.h"
#include "ui/dib.h"
#include "ui/dibwic.h"

namespace {

constexpr double kGoalMs = 60.0;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: skins ARCHIVE.zip\n");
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
  QzDeInitWIC();
  CoUninitialize();
  return load <= kGoalMs ? 0 : 2;
}
