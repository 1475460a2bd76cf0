/*
 * Measures how fast the project's video streams deliver frames and appends the figures as ANSI
 * text to a report named after the media. The entry point suspends an active transport, builds one
 * frame request and either times the media one after another, each into its own report, or reads
 * their streams side by side into one. Both ways take held readers from ReaderOf, size a single
 * buffer from frame 0, then read in frame order, stamping the performance counter and feeding two
 * rings whose rates go out on the line just timed. The function that gets a reader or file handle
 * also gives it back.
 */
#include "mediapool/frametiming.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <cwchar>
#include <string>
#include <vector>

#include "framework/application.h"
#include "kernel/base/qzmemorytoken.h"
#include "kernel/text/qzprintf.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/project.h"
#include "model/services/transport.h"

namespace {

constexpr uint32_t kRequestFlags = 0x10;
constexpr int32_t kFloatPixelFormat = 32;
constexpr uint16_t kFloatBits = 128, kByteBits = 32;
// These lengths also name the report's columns, FPS_Avg4 and FPS_Avg64.
constexpr size_t kShortRing = 4, kLongRing = 64;
// Bounds one converted text, its terminator included, so a long report has to go out in several
// writes.
constexpr int kMaxAnsiBytes = 1999;
// Limits the readers a combined run holds at once; media past it are left out.
constexpr size_t kMaxReaders = 1000;

// The last n frame times in seconds. 0 marks a slot not filled yet, so early rates come only from
// the frames measured so far.
struct Ring {
  std::vector<double> times;
  size_t next = 0;
  explicit Ring(size_t n) : times(n, 0.0) {}
  void Put(double t) {
    times[next] = t;
    // With four slots the fifth time lands in slot 0 and replaces the oldest.
    next = (next + 1) % times.size();
  }
  // 1 over the mean of the entries that are not empty.
  double Rate() const {
    // The rate comes from the mean time, not from a mean of rates: 0.02 s and 0.03 s in a ring of
    // four give n = 2, sum = 0.05 and 40 frames per second. An empty ring answers 0 rather than
    // dividing by zero.
    double sum = 0;
    int n = 0;
    for (double t : times)
      if (t != 0) {
        sum += t;
        ++n;
      }
    return n && sum > 0 ? n / sum : 0;
  }
};

QzFrameRequest RequestOf(int32_t quality, double scale, int32_t pixelFormat) {
  QzFrameRequest r{};
  r.flags = kRequestFlags;
  // The comparison is with a format value, not a bit depth: 32 selects 128 bits per pixel, any
  // other value, 24 for instance, selects 32.
  r.bitCount = pixelFormat == kFloatPixelFormat ? kFloatBits : kByteBits;
  r.quality = quality;
  r.scale = scale;
  return r;
}

// The product's name and version texts, as the program's error reports give
// them; the executable's name and file version where no application object
// runs (a test program).
constexpr int kAppProductName = 2;
constexpr int kAppVersionText = 6;

std::wstring ApplicationName() {
  // Reading the first character sends an empty text on to the executable's name; GetAppString must
  // therefore not answer null here.
  if (g_pQzApp && *g_pQzApp->GetAppString(kAppProductName)) return g_pQzApp->GetAppString(kAppProductName);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

std::wstring VersionText() {
  if (g_pQzApp && *g_pQzApp->GetAppString(kAppVersionText)) return g_pQzApp->GetAppString(kAppVersionText);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  // An executable without a version resource gives an empty text, and the report is written all
  // the same.
  if (!size) return L"";
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(path, 0, size, block.data())) return L"";
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // The pointer received lies inside block, so it is valid only while block lives and is not freed
  // by itself.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info) return L"";
  // Each 32-bit half packs two 16-bit numbers: 0x00020005 in the upper half prints as "2.5".
  return QzFormat(L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                  HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
}

void WriteHeader(HANDLE file, const QzFrameRequest& r) {
  SYSTEMTIME now{};
  // One clock reading serves both texts, so date and time cannot fall on different sides of
  // midnight.
  GetLocalTime(&now);
  wchar_t date[64] = {}, time[64] = {};
  GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &now, nullptr, date, 64);
  GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &now, nullptr, time, 64);
  File_WriteAnsiText(file, (std::wstring(L"Date/Time: ") + date + L" " + time + L"\r\n").c_str());
  File_WriteAnsiText(file, QzFormat(L"Application: %s\r\nVersion:     %s\r\n", ApplicationName().c_str(),
                                    VersionText().c_str()).c_str());
  File_WriteAnsiText(file, L"Build Type:  FINAL\r\n");
  File_WriteAnsiText(file, QzFormat(L"QZGETFRAMEARGS:\r\n  dwFlags:       0x%x\r\n  fccPixelType:  0x%x\r\n"
                                    L"  cBitsPerPixel: %d\r\n  eQuality:      %d\r\n  dScale:        %f\r\n",
                                    r.flags, r.compression, r.bitCount, r.quality, r.scale).c_str());
}

void WriteInfo(HANDLE file, const QzFrameRecord& i) {
  // The arguments follow the labels, not the field numbers: reserved2 goes out as vex.fdwBits,
  // reserved3 as vex.dGamma, reserved1 as vex.Alpha.eType. The space is written as a constant 0,
  // as are the U and V pitches below.
  File_WriteAnsiText(
      file, QzFormat(L"QZGETFRAMEINFO:\r\n  dVideoScale:       %f\r\n  vex.eSpace:        %d\r\n"
                     L"  vex.fdwBits:       0x%x\r\n  vex.eInterlace:    %d\r\n  vex.dFPS:          %f\r\n"
                     L"  vex.dPixelAspect:  %f\r\n  vex.dGamma:        %f\r\n  vex.Alpha.eType:   %d\r\n",
                     i.scale, 0, i.extension.reserved2, i.extension.fieldWord, i.extension.frameRate,
                     i.extension.pixelAspect, i.extension.reserved3, i.extension.reserved1)
                .c_str());
  File_WriteAnsiText(file, QzFormat(L"  bih.biWidth:       %d\r\n  bih.biHeight:      %d\r\n  bih.biBitCount:    %d\r\n"
                                    L"  bih.biCompression: 0x%x\r\n  pitch.lPitch:      %d\r\n  pitch.lUOffset:    %d\r\n"
                                    L"  pitch.lUPitch:     %d\r\n  pitch.lVOffset:    %d\r\n  pitch.lVPitch:     %d\r\n",
                                    i.header.biWidth, i.header.biHeight, i.header.biBitCount, i.header.biCompression,
                                    static_cast<int>(i.stride), 0, 0, 0, 0)
                               .c_str());
}

// Keeps what earlier runs wrote and starts behind it. Others may read the file meanwhile but not
// write to it; if it is already open elsewhere without write sharing, the open fails and the
// caller gets INVALID_HANDLE_VALUE.
HANDLE OpenAppending(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) SetFilePointer(file, 0, nullptr, FILE_END);
  return file;
}

// A usable video stream's reader of the media (held), or null.
IQzReadVideoStream* ReaderOf(QZMEDIA* media, int64_t* frames) {
  if (!media || (media->flags & QZMEDIA_F_OFFLINE)) return nullptr;
  MediaStream* stream = media->FindStream(kMediaStreamVideo);
  if (!stream || (stream->flags & MEDIASTREAM_F_NOTOPENED)) return nullptr;
  IQzReadVideoStream* reader = nullptr;
  if (FAILED(MediaStream_GetVideoStream(stream, &reader)) || !reader) return nullptr;
  // The reader is held by now, so turning the media down for a failed or empty frame count has to
  // release it first. Callers can rely on *frames being above 0 when they get a reader.
  if (FAILED(reader->GetFrameCount(frames)) || *frames <= 0) {
    reader->Release();
    return nullptr;
  }
  return reader;
}

std::wstring TimingPath(QZMEDIA* media) {
  wchar_t name[MAX_PATH] = {};
  media->GetName(name, MAX_PATH, kMediaNameFull);
  // The extension is added, not exchanged: "clip.avi" reports into "clip.avi.timing", apart from
  // "clip.mov".
  return std::wstring(name) + kFrameTimingExtension;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
  // Counter ticks over ticks per second: 30,000 ticks at 10,000,000 per second are 0.003 s.
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// S_FALSE means the media was passed over: no usable video stream, or its report could not be
// opened.
HRESULT TimeOne(QZMEDIA* media, const QzFrameRequest& request, int64_t limit) {
  int64_t frames = 0;
  IQzReadVideoStream* reader = ReaderOf(media, &frames);
  if (!reader) return S_FALSE;
  HANDLE file = OpenAppending(TimingPath(media));
  if (file == INVALID_HANDLE_VALUE) {
    reader->Release();
    return S_FALSE;
  }
  QzFrameRecord info{};
  HRESULT hr = reader->GetFrameInfo(0, &request, &info);
  if (SUCCEEDED(hr)) {
    WriteHeader(file, request);
    WriteInfo(file, info);
    int32_t size = 0;
    hr = reader->GetFrameBufferSize(0, &request, &size);
    // Frame 0 sets the buffer size for the whole run; nothing is enlarged later.
    if (SUCCEEDED(hr) && size > 0) {
      File_WriteAnsiText(file, QzFormat(L"FrameBufferSize: %d\r\n", size).c_str());
      File_WriteAnsiText(file, QzFormat(L"Number of Frames: %d\r\n\r\nFrame, Time, FPS_Avg%d, FPS_Avg%d\r\n",
                                        static_cast<int>(frames), static_cast<int>(kShortRing),
                                        static_cast<int>(kLongRing)).c_str());
      std::vector<uint8_t> buffer;
      // An exception leaving here would skip the CloseHandle and Release at the end. An empty
      // buffer passes over the loop and still reaches both.
      try {
        buffer.assign(static_cast<size_t>(size), 0);
      } catch (const std::bad_alloc&) {
        buffer.clear();
      }
      if (!buffer.empty()) {
        _qzmemorytoken token{};
        // The token is made from the buffer's address and size, so the buffer must not be resized
        // while frames are read through it.
        QzMemoryToken_Init(&token, buffer.data(), static_cast<uint32_t>(buffer.size()));
        LARGE_INTEGER frequency{}, start{}, last{};
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        last = start;
        Ring shortRing(kShortRing), longRing(kLongRing);
        // A limit of 0 or less means all frames: of 300 frames, a limit of 100 reads 100 and a
        // limit of 0 reads 300.
        const int64_t count = limit > 0 ? std::min(frames, limit) : frames;
        for (int64_t f = 0; f < count; ++f) {
          int32_t bytes = 0;
          hr = reader->GetFrameBufferSize(f, &request, &bytes);
          if (FAILED(hr)) break;
          // A frame larger than frame 0 would not fit and gets no line. As last is not moved, the
          // time spent on it counts towards the next frame reported.
          if (bytes > size) continue;
          QzFrameRecord record{};
          int32_t written = 0;
          hr = reader->ReadFrame(f, &request, token, &record, &written);
          if (FAILED(hr)) break;
          if (written <= 0) continue;
          LARGE_INTEGER now{};
          QueryPerformanceCounter(&now);
          // The interval starts at the previous stamp, so it also holds the size query and the
          // writing of the previous line.
          const double t = Seconds(last, now, frequency);
          last = now;
          shortRing.Put(t);
          longRing.Put(t);
          File_WriteAnsiText(file, QzFormat(L"%d, %f, %f, %f\r\n", static_cast<int>(f), t, shortRing.Rate(),
                                            longRing.Rate()).c_str());
        }
        const double total = Seconds(start, last, frequency);
        File_WriteAnsiText(file, QzFormat(L"Average FPS: %f\r\n\r\n", total > 0 ? frames / total : 0.0).c_str());
      }
    }
  }
  CloseHandle(file);
  reader->Release();
  return hr;
}

HRESULT TimeCombined(QZPROJECT* project, const QzFrameRequest& request, int64_t limit) {
  struct Held {
    IQzReadVideoStream* reader;
  };
  std::vector<Held> held;
  // 0 stands for "no stream yet". The run ends with the shortest stream, since every round reads
  // the same frame number from each: 300, 120 and 500 frames give 120.
  int64_t fewest = 0;
  int32_t largest = 0;
  QZMEDIA* first = nullptr;
  struct Walk {
    std::vector<QZMEDIA*> media;
  } walk;
  // The list is copied out first, so readers are opened only after the walk is over. The lambda
  // captures nothing and gets its vector through the context pointer.
  project->mediaList.ForEach([](QZMEDIA* m, void* c) { static_cast<Walk*>(c)->media.push_back(m); }, &walk);
  for (QZMEDIA* m : walk.media) {
    if (held.size() >= kMaxReaders) break;
    int64_t frames = 0;
    IQzReadVideoStream* reader = ReaderOf(m, &frames);
    if (!reader) continue;
    int32_t size = 0;
    if (FAILED(reader->GetFrameBufferSize(0, &request, &size)) || size <= 0) {
      reader->Release();
      continue;
    }
    // The report is named after the first media that yields a reader, which need not be the first
    // in the list.
    if (!first) first = m;
    held.push_back({reader});
    fewest = fewest ? std::min(fewest, frames) : frames;
    largest = std::max(largest, size);
  }
  HRESULT hr = S_FALSE;
  HANDLE file = first ? OpenAppending(TimingPath(first)) : INVALID_HANDLE_VALUE;
  if (file != INVALID_HANDLE_VALUE) {
    WriteHeader(file, request);
    File_WriteAnsiText(file, QzFormat(L"Number of streams: %d\r\n", static_cast<int>(held.size())).c_str());
    File_WriteAnsiText(file, QzFormat(L"Number of Frames: %d\r\n\r\nFrame, Time, FPS_Avg%d, FPS_Avg%d\r\n",
                                      static_cast<int>(fewest), static_cast<int>(kShortRing),
                                      static_cast<int>(kLongRing)).c_str());
    // All streams share one buffer of the largest size. Each read overwrites the one before, as
    // only the time is kept, not the picture.
    std::vector<uint8_t> buffer(static_cast<size_t>(largest), 0);
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, buffer.data(), static_cast<uint32_t>(buffer.size()));
    LARGE_INTEGER frequency{}, start{}, last{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    last = start;
    Ring shortRing(kShortRing), longRing(kLongRing);
    const int64_t count = limit > 0 ? std::min(fewest, limit) : fewest;
    hr = S_OK;
    for (int64_t f = 0; f < count && SUCCEEDED(hr); ++f) {
      for (const Held& h : held) {
        int32_t bytes = 0;
        hr = h.reader->GetFrameBufferSize(f, &request, &bytes);
        // This leaves the inner loop only: the round's line is still written, then the outer
        // condition ends the run.
        if (FAILED(hr)) break;
        if (bytes > largest) continue;
        QzFrameRecord record{};
        int32_t written = 0;
        hr = h.reader->ReadFrame(f, &request, token, &record, &written);
        if (FAILED(hr)) break;
      }
      LARGE_INTEGER now{};
      QueryPerformanceCounter(&now);
      // One time covers a whole round, a frame from each stream: three streams at a printed rate
      // of 20 deliver about 60 frames a second together.
      const double t = Seconds(last, now, frequency);
      last = now;
      shortRing.Put(t);
      longRing.Put(t);
      File_WriteAnsiText(file, QzFormat(L"%d, %f, %f, %f\r\n", static_cast<int>(f), t, shortRing.Rate(),
                                        longRing.Rate()).c_str());
    }
    const double total = Seconds(start, last, frequency);
    File_WriteAnsiText(file, QzFormat(L"Average FPS: %f\r\n\r\n", total > 0 ? fewest / total : 0.0).c_str());
    CloseHandle(file);
  }
  // Stands outside the file block, so the readers are also released when the report could not be
  // opened.
  for (const Held& h : held) h.reader->Release();
  return hr;
}

}  // namespace

HRESULT File_WriteAnsiText(HANDLE file, const wchar_t* text) {
  if (!file || file == INVALID_HANDLE_VALUE || !text) return E_INVALIDARG;
  char bytes[kMaxAnsiBytes + 1] = {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, kMaxAnsiBytes, nullptr, nullptr);
  // The length -1 above converts the terminator too; strlen keeps it out of the file.
  const DWORD length = n > 0 ? static_cast<DWORD>(strlen(bytes)) : 0;
  DWORD put = 0;
  if (!WriteFile(file, bytes, length, &put, nullptr)) return HRESULT_FROM_WIN32(GetLastError());
  return put == length ? S_OK : E_FAIL;
}

HRESULT MediaPool_WriteFrameTiming(QZPROJECT* project, int32_t quality, double scale, int32_t pixelFormat,
                                   int64_t frameLimit, bool combined) {
  if (!project) return E_POINTER;
  // Remembered so that only a transport suspended here is resumed at the end.
  const bool suspended = TransportClient_IsAnyActive() != FALSE;
  if (suspended) TransportClient_Suspend();
  const QzFrameRequest request = RequestOf(quality, scale, pixelFormat);
  HRESULT hr = S_OK;
  if (combined) {
    hr = TimeCombined(project, request, frameLimit);
  } else {
    struct Walk {
      std::vector<QZMEDIA*> media;
    } walk;
    project->mediaList.ForEach([](QZMEDIA* m, void* c) { static_cast<Walk*>(c)->media.push_back(m); }, &walk);
    // A media that fails does not stop the ones after it; each result replaces the previous one,
    // and an empty list leaves S_OK.
    for (QZMEDIA* m : walk.media) hr = TimeOne(m, request, frameLimit);
  }
  if (suspended) hr = TransportClient_ResumeHeld();
  return hr;
}
