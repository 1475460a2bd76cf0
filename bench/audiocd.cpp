// The disc-at-once burn of a 74-minute project of 8 CD tracks to the image
// recorder (goal: 20 times real time or faster, the progress reported at
// least every 250 ms), beside the project's own mixdown read alone at the
// same format. The project plays a 10-second WAV of the program's own
// making 444 times on one audio track; the image is written to a recorder
// folder in the temporary folder and deleted afterwards.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/renderbench.h"
#include "disc/audiocdburn.h"
#include "disc/cddaoreader.h"
#include "disc/drivelib/daoxburn.h"
#include "disc/drivelib/imagerecorder.h"
#include "kernel/base/qzmemorytoken.h"
#include "model/core/cdlayout.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/audioproperties.h"
#include "render/renderstream.h"

namespace {

using renderbench::kSecond;
// The clip length times the clip count sets the project's length: 10 s x 444 = 4,440 s, which is
// 74 minutes exactly. Changing either one changes the disc's length too.
constexpr int kClipSeconds = 10;
constexpr int kClips = 444;  // 74 minutes
constexpr int kCdTracks = 8;
// For 4,440 s of audio this allows the burn at most 222 s.
constexpr double kGoalTimesRealTime = 20.0;
constexpr DWORD kGoalProgressGapMs = 250;

// A 16-bit stereo 44.1 kHz sine pair of `seconds`.
bool WriteTone(const std::wstring& path, int seconds) {
  // A frame is two 16-bit samples, 4 bytes, so 10 seconds give 441,000 frames and 1,764,000 bytes.
  const uint32_t frames = uint32_t(seconds) * 44100, bytes = frames * 4;
  std::vector<int16_t> samples(size_t(frames) * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    samples[2 * i] = int16_t(8000 * std::sin(2 * 3.14159265358979 * 440.0 * i / 44100));
    samples[2 * i + 1] = int16_t(6000 * std::sin(2 * 3.14159265358979 * 660.0 * i / 44100));
  }
  // The header is written to the file as it lies in memory. Each field falls on its natural
  // alignment, so the compiler adds no padding and the struct is the 44 bytes a plain PCM WAV
  // header needs; a new or reordered field must keep that.
  struct {
    char riff[4] = {'R', 'I', 'F', 'F'};
    uint32_t size;
    char wave[4] = {'W', 'A', 'V', 'E'}, fmt[4] = {'f', 'm', 't', ' '};
    uint32_t fmtSize = 16;
    uint16_t tag = 1, channels = 2;
    uint32_t rate = 44100, byteRate = 176400;
    uint16_t align = 4, bits = 16;
    char data[4] = {'d', 'a', 't', 'a'};
    uint32_t dataSize;
  } header;
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples, 1,764,036 for
  // the 10-second tone.
  header.size = 36 + bytes;
  header.dataSize = bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, &header, sizeof(header), &written, nullptr);
  ok = ok && WriteFile(file, samples.data(), bytes, &written, nullptr);
  CloseHandle(file);
  // The second write overwrites the count, so it is compared with the sample bytes alone; a failed
  // header write is caught through `ok`.
  return ok && written == bytes;
}

// Counts the reports and the longest gap between two of them.
class GapProgress final : public IQZCDIProgressEx {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  // The counts are fixed because the object lives on main's stack: no Release may delete it, and
  // it must outlast the burn.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Begin() override {
    // The first gap is measured from here. Were SetPos to run with `last_` still 0, that gap would
    // be the whole tick count.
    last_ = GetTickCount();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetText(const wchar_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetRange(uint32_t, uint32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPos(uint32_t, uint32_t) override {
    const DWORD now = GetTickCount();
    // Unsigned subtraction keeps the gap right even when the tick count wraps round to 0 between
    // two reports.
    longest = std::max<DWORD>(longest, now - last_);
    last_ = now;
    ++reports;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetBufferRange(uint32_t, uint32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetBufferPos(uint32_t, uint32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CheckCancel() override { return S_OK; }
  // The burn loop runs until the object is finished.
  HRESULT STDMETHODCALLTYPE GetState(HRESULT* result) override {
    if (result) *result = result_;
    // 0 is S_OK, once SetDone has run; 1 is S_FALSE, still going. Both are success codes, so a
    // caller has to compare the value and not just test for failure.
    return finished_ ? 0 : 1;
  }
  HRESULT STDMETHODCALLTYPE SetDone(HRESULT result) override {
    result_ = result, finished_ = true;
    return S_OK;
  }
  DWORD longest = 0;
  int reports = 0;

 private:
  DWORD last_ = 0;
  bool finished_ = false;
  HRESULT result_ = S_OK;
};

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(to.QuadPart - from.QuadPart) / double(f.QuadPart);
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro audiocd bench";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring tone = folder + L"\\tone.wav", recorder = folder + L"\\recorder";
  CreateDirectoryW(recorder.c_str(), nullptr);
  if (!WriteTone(tone, kClipSeconds)) return 1;
  renderbench::RenderServices services(true);
  if (!services.Started()) return 1;
  QZPROJECT* project = Project_Create(TRUE, 0);
  project->audioProps->sampleRate = 44100;
  QZTRACK* track = nullptr;
  if (FAILED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, TRUE)) || !track) return 1;
  // Clip i starts at i x 10 s, so the clips lie end to end and the last one runs from 4,430 s to
  // 4,440 s.
  for (int i = 0; i < kClips; ++i)
    if (!renderbench::AddClip(project, track, tone, int64_t(i) * kClipSeconds * kSecond, kClipSeconds * kSecond)) return 1;
  Project_UpdateLength(project, TRUE, FALSE);
  const int64_t length = Project_GetLength(project);
  // An eighth of 4,440 s is 555 s before the snap.
  const int64_t trackLength = CdLayout_SnapDown(length / kCdTracks);
  for (int t = 0; t < kCdTracks; ++t) {
    _qzmarker* m = nullptr;
    const int64_t at = t * trackLength;
    // The last region takes all that remains, so what snapping down cuts from the other seven is
    // not lost and the regions together cover the whole length.
    Marker_Create(&m, at, t + 1 < kCdTracks ? trackLength : length - at, QZMARKER_F_REGION, nullptr, nullptr);
    QzList_InsertList(project->cdTracks, project->cdTracks->count, &m, 1);
  }
  const double realSeconds = double(length) / kSecond;

  // The mixdown alone, in the burn's blocks of 75 sectors.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  IQzReadAudioStream* stream = nullptr;
  const int64_t samples = CdLayout_TimeToSamples(length);
  if (FAILED(MixdownStream_Create(project, format, 0, samples, &stream))) return 1;
  // One second of 4-byte frames, the largest block the loop below asks for.
  std::vector<uint8_t> block(44100 * 4);
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  for (int64_t at = 0; at < samples;) {
    const int32_t want = int32_t(std::min<int64_t>(44100, samples - at));
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, block.data(), uint32_t(want) * 4);
    int32_t got = 0;
    // Stopping on an empty read matters as much as stopping on a failure: `at` would no longer
    // advance and the loop would never end.
    if (FAILED(stream->ReadSamples(at, token, want, &got)) || got <= 0) break;
    // Advances by what was delivered, not by what was asked for, so a short read is continued from
    // where it stopped.
    at += got;
  }
  QueryPerformanceCounter(&b);
  stream->Release();
  const double mixSeconds = Seconds(a, b);

  // The burn.
  int64_t shortfall = 0;
  std::vector<_qzmarker> entries = AudioCd_DiscTrackList(project, &shortfall);
  std::vector<_qzmarker*> view;
  // `view` points into `entries`, and `tracks` points at the array inside `view`. Neither vector
  // may grow or go away until the burn is over.
  for (_qzmarker& e : entries) view.push_back(&e);
  const tQZLIST tracks{int32_t(view.size()), int32_t(sizeof(_qzmarker*)), view.data()};
  IQzCDAudioReaderStats* reader = CdDaoReader_Create(project, length, shortfall);
  if (!reader || FAILED(reader->Open())) return 1;
  QzDaoxBurn burn;
  burn.reader = reader;
  burn.tracks = &tracks;
  GapProgress progress;
  QueryPerformanceCounter(&a);
  const HRESULT hr = DaoxBurn_Run(&burn, recorder, &progress);
  QueryPerformanceCounter(&b);
  const double burnSeconds = Seconds(a, b);
  // The reader is released only after the run, since `burn` holds the bare pointer, and before the
  // project it was made from is destroyed.
  reader->Release();
  for (const wchar_t* name : {kImageRecorderBin, kImageRecorderCue, kImageRecorderToc, kImageRecorderStateFile})
    DeleteFileW(ImageRecorder_DiscFile(recorder, name).c_str());
  Project_Destroy(project, TRUE, FALSE);

  printf("audio CD: %.0f s of audio in %d CD tracks\n", realSeconds, kCdTracks);
  printf("mixdown alone: %.2f s, %.1f x real time\n", mixSeconds, realSeconds / mixSeconds);
  printf("disc-at-once to the image recorder: 0x%08lX, %.2f s, %.1f x real time (goal %.0f x), %d progress reports, "
         "longest gap %lu ms (goal %lu ms)\n",
         static_cast<unsigned long>(hr), burnSeconds, realSeconds / burnSeconds, kGoalTimesRealTime, progress.reports,
         static_cast<unsigned long>(progress.longest), static_cast<unsigned long>(kGoalProgressGapMs));
  const bool met = SUCCEEDED(hr) && realSeconds / burnSeconds >= kGoalTimesRealTime && progress.longest <= kGoalProgressGapMs;
  printf("%s\n", met ? "goals met" : "goals NOT met");
  // The exit code tells only whether the burn succeeded; a missed goal is printed but still
  // returns 0.
  return SUCCEEDED(hr) ? 0 : 1;
}
