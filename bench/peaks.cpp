// Peak building of a WAV file beside reading the file alone, through the same
// reader and in chunks of the same size: seconds for each (medians of the
// runs, in turns, after a warm-up read) and their ratio. bench/peaks.sh makes
// noisy 16- and 24-bit stereo audio and times ffmpeg reading it in the same run.
// Usage: peaks FILE.wav [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/audio/qzaudiopeak.h"
#include "kernel/fileio/qzfileiomgr.h"

namespace {

constexpr int32_t kReadFrames = 262144;  // the peak builder's chunk

// UTF-8 never takes fewer bytes than UTF-16 takes units, so the byte length is room enough; the
// extra one is for the terminator, which lands on the string's own. A name such as "é.wav" has 6
// bytes but 5 units and keeps one spare null at the end, so the result is used through c_str().
std::wstring Widen(const char* text) {
  std::wstring out(strlen(text), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), int(out.size()) + 1);
  return out;
}

// The peak builder's reader over the file's first audio stream.
class StreamReader final : public CQzAudioPeakStreamReader {
 public:
  // Takes its own reference to the stream, so each reader can be closed without ending the
  // caller's use of it. Format and length are fetched once here and still answer after Close.
  StreamReader(IQzReadAudioStream* audio, const std::wstring& path) : audio_(audio), path_(path) {
    audio_->AddRef();
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    audio_->GetFormat(&format);
    format_ = format.format.wave;
    audio_->GetSampleCount(&length_);
  }
  ~StreamReader() override { Close(); }
  HRESULT Read(int64_t first, int32_t frames, void* destination, int32_t capacity, int32_t* read) override {
    _qzmemorytoken token{};
    // The request is cut to what the destination holds, counted in frames. The token's size is in
    // bytes: 262,144 frames of 16-bit stereo at 4 bytes each make 1,048,576.
    const int32_t n = frames < capacity ? frames : capacity;
    QzMemoryToken_Init(&token, destination, uint32_t(n) * format_.blockAlign);
    return audio_->ReadSamples(first, token, n, read);
  }
  // May be called more than once: the pointer is cleared after the release, so the destructor's
  // call then does nothing. Read uses the pointer unchecked and must not follow Close.
  HRESULT Close() override {
    if (audio_) audio_->Release();
    audio_ = nullptr;
    return S_OK;
  }
  const _qzwaveformat* Format() override { return &format_; }
  int32_t StreamIndex() override { return -1; }
  int64_t Length() override { return length_; }
  HRESULT SourcePath(wchar_t* buffer, int32_t capacity) override {
    return wcscpy_s(buffer, capacity, path_.c_str()) == 0 ? S_OK : E_INVALIDARG;
  }

 private:
  IQzReadAudioStream* audio_;
  std::wstring path_;
  _qzwaveformat format_{};
  int64_t length_ = 0;
};

// The baseline for the peak times. The buffer is allocated before the clock starts, so only the
// reads and their small loop are timed.
double ReadAlone(IQzReadAudioStream* audio) {
  int32_t align = 0;
  int64_t samples = 0;
  audio->GetBlockAlign(&align);
  audio->GetSampleCount(&samples);
  std::vector<uint8_t> buffer(size_t(kReadFrames) * align);
  const double start = bench::WallSeconds();
  for (int64_t at = 0; at < samples;) {
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, buffer.data(), uint32_t(buffer.size()));
    int32_t read = 0;
    // Stopping on a read of nothing keeps the loop from running forever, as the position would no
    // longer move.
    if (FAILED(audio->ReadSamples(at, token, kReadFrames, &read)) || read <= 0) break;
    // Moves on by the frames delivered, not those asked for, so a short read leaves no gap.
    at += read;
  }
  return bench::WallSeconds() - start;
}

// Times Build alone: making the peak object and its reader comes before the clock starts, and
// releasing it comes after the clock stops. Returns -1 instead of a time if either the creation or
// the build fails.
double BuildPeaks(IQzReadAudioStream* audio, const std::wstring& path, int32_t setting) {
  IQzAudioPeak* peak = nullptr;
  if (FAILED(QzAudioPeak_CreateInstance(new StreamReader(audio, path), path.c_str(), setting, L"", &peak))) return -1;
  const double start = bench::WallSeconds();
  const HRESULT hr = peak->Build(TRUE, nullptr);
  const double seconds = bench::WallSeconds() - start;
  peak->Release();
  return FAILED(hr) ? -1 : seconds;
}

// Sorts a copy; of the default 9 runs it takes index 4, the fifth smallest. No runs give 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peaks FILE.wav [runs]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_Create(0, &manager))) return 1;
  const std::wstring path = Widen(argv[1]);
  IQzReadFile* file = nullptr;
  IQzReadStream* stream = nullptr;
  IQzReadAudioStream* audio = nullptr;
  // The steps run left to right and stop at the first failure, so each pointer is used only after
  // the call that fills it has succeeded.
  if (FAILED(manager->OpenFile(path.c_str(), &file, 0)) || FAILED(file->OpenStream(&stream, QZSTREAM_AUDIO, 0, 0, nullptr)) ||
      FAILED(stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio)))) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  int64_t samples = 0;
  audio->GetSampleCount(&samples);
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  audio->GetFormat(&format);
  const int rate = int(format.format.wave.sampleRate);
  ReadAlone(audio);  // warm-up: the file in the system's cache
  // In turns, so that the machine's load falls on all three alike.
  std::vector<double> read, memory, withFile;
  for (int i = 0; i < runs; ++i) {
    read.push_back(ReadAlone(audio));
    // Setting 1 is reported below as peaks in memory, setting 0 as peaks with the peak file.
    memory.push_back(BuildPeaks(audio, path, 1));
    withFile.push_back(BuildPeaks(audio, path, 0));
  }
  int32_t align = 0;
  audio->GetBlockAlign(&align);
  const double r = Median(read), m = Median(memory), f = Median(withFile);
  // Bits per sample are worked out from the block size, which holds for two channels only: 4 bytes
  // a frame give 16 bits, 6 give 24. "Stereo" and "noisy" are fixed text, not read from the file.
  // Minutes are samples / rate / 60, so 28,800,000 samples at 48,000 Hz print as 10.0.
  std::printf("input: %.1f min of %d-bit %d Hz stereo WAV (noisy: pink noise under a swept tone), cached; "
              "medians of %d runs\n",
              samples / double(rate) / 60, align * 4, rate, runs);
  std::printf("  read alone                %8.3f s\n", r);
  std::printf("  peaks in memory           %8.3f s  %.2fx the read\n", m, m / r);
  std::printf("  peaks with the peak file  %8.3f s  %.2fx the read\n", f, f / r);
  // Main's references go in the reverse order of opening, and the manager is shut down only after
  // what was opened through it has been released.
  audio->Release();
  stream->Release();
  file->Release();
  manager->Shutdown();
  manager->Release();
  return 0;
}
