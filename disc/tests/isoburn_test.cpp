// The data disc's burn job on an image recorder, for a table of discs: a
// blank CD-R and CD-RW take the image ("disc.iso", the disc marked used); no
// disc, a used CD-R, a used CD-RW not erased first, a disc one sector too
// small and a test write on a drive that cannot simulate are refused before
// anything is written; an injected failure halfway, a test write and an
// abort leave the disc blank with no image under any name.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "disc/drivelib/isoburn.h"
#include "disc/tests/imagedisc.h"
#include "kernel/vocabulary/results.h"

namespace {

using disctest::Exists;
using disctest::ReadAll;

constexpr DWORD kIsoBurnTestPollMs = 5;

struct BurnCase {
  const char* name;
  const char* state;  // the drive's state file, before
  bool testWrite;
  bool abortAtStart;
  HRESULT result;
  bool written;  // disc.iso there and the disc used afterwards
};

// Runs the job to its end; aborted at once when asked.
HRESULT RunJob(IQzCDJob* job, bool abort) {
  HRESULT hr = job->Start();
  if (FAILED(hr)) return hr;
  if (abort) job->Abort();
  for (;;) {
    DiscJobStatus status{};
    job->GetStatus(&status);
    if (status.state == kDiscJobFinished) return status.result;
    Sleep(kIsoBurnTestPollMs);
  }
}

TEST(IsoBurnJob, EachDiscTakesTheImageOrIsLeftAsItWas) {
  const std::wstring folder = disctest::FreshFolder(L"iso burn");
  const std::wstring source = folder + L"\\movie.bin";
  {
    HANDLE file = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const std::string bytes(200 * 1024, 'm');
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  SYSTEMTIME when{};
  GetSystemTime(&when);
  uint32_t sectors = 0;
  {
    IsoImage probe;
    ASSERT_EQ(probe.AddFile(source, L"\\movie.bin"), S_OK);
    ASSERT_EQ(probe.Lay(L"Movie", when), S_OK);
    sectors = probe.Sectors();
  }
  const std::string fits = "media=cd-r\nblank=1\nsectors=" + std::to_string(sectors) + "\n";
  const std::string tooSmall = "media=cd-r\nblank=1\nsectors=" + std::to_string(sectors - 1) + "\n";
  const BurnCase cases[] = {
      {"blank CD-R that just fits", fits.c_str(), false, false, S_OK, true},
      {"blank CD-RW", "media=cd-rw\nblank=1\n", false, false, S_OK, true},
      {"no disc", "media=none\n", false, false, QZ_E_DISC_NOMEDIUM, false},
      {"used CD-R", "media=cd-r\nblank=0\n", false, false, QZ_E_DISC_MEDIUMUNUSABLE, false},
      {"used CD-RW not erased", "media=cd-rw\nblank=0\n", false, false, QZ_E_DISC_NOTBLANK, false},
      {"one sector too small", tooSmall.c_str(), false, false, E_ABORT, false},
      {"failure halfway", "media=cd-r\nblank=1\nfail-at=50\n", false, false, QZ_E_WRITEFAILED, false},
      {"test write", "media=cd-r\nblank=1\n", true, false, S_OK, false},
      {"test write the drive cannot make", "media=cd-r\nblank=1\ntest-write=0\n", true, false, QZ_E_DISC_NOTESTWRITE,
       false},
      {"aborted", "media=cd-r\nblank=1\n", false, true, QZ_E_CANCELLED, false},
  };
  const std::wstring iso = ImageRecorder_DiscFile(folder, kImageRecorderIso);
  const std::wstring stateFile = ImageRecorder_DiscFile(folder, kImageRecorderStateFile);
  for (const BurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(iso.c_str());
    {
      HANDLE file = CreateFileW(stateFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD written = 0;
      WriteFile(file, c.state, DWORD(strlen(c.state)), &written, nullptr);
      CloseHandle(file);
    }
    auto image = std::make_unique<IsoImage>();
    ASSERT_EQ(image->AddFile(source, L"\\movie.bin"), S_OK);
    ASSERT_EQ(image->Lay(L"Movie", when), S_OK);
    IsoBurnRequest request;
    request.folder = folder;
    request.testWrite = c.testWrite;
    // Paced at 1x an abort comes long before the end.
    request.writeSpeed = c.abortAtStart ? 1 : 0;
    IQzCDJob* job = IsoBurnJob_Create(std::move(image), request);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(RunJob(job, c.abortAtStart), c.result);
    job->Release();
    EXPECT_EQ(Exists(iso), c.written);
    EXPECT_FALSE(Exists(iso + L".writing~")) << "no image is left under its temporary name";
    const bool used = ReadAll(stateFile).find("blank=0") != std::string::npos;
    const bool wasUsed = std::string(c.state).find("blank=0") != std::string::npos;
    EXPECT_EQ(used, c.written || wasUsed);
    if (c.written) EXPECT_EQ(ReadAll(iso).size(), size_t(sectors) * kIsoSectorBytes);
  }
  DeleteFileW(iso.c_str());
  DeleteFileW(source.c_str());
}

}  // namespace
