// Speed of the caption library's codec part: 100,000 pop-on captions encoded
// to CEA-608 byte pairs and decoded back to markup and to plain text, as
// many 708 window captions encoded to service data and decoded back, and
// 216,000 line-21 lines (two hours at 29.97 frames per second) drawn and read
// back; and a two-hour SCC file of 1,833 pop-on captions read, and the same
// captions read from the program's caption markup file; and the caption text
// stream of those captions read a frame at a time for the two hours. Prints
// the seconds of each and whether the line-21 pass, the SCC read and the
// text-stream reads meet their goals (0.5 s, 50 ms and 0.5 s), so that
// captions never slow a render or an import.
// Usage: captions [--captions N] [--frames N]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "captions/cc608/cc608codec.h"
#include "captions/cc708/cc708codec.h"
#include "captions/files/exchangefiles.h"
#include "captions/files/sccreader.h"
#include "captions/files/timecodes.h"
#include "captions/tables/cc708vocabulary.h"
#include "captions/line21/line21waveform.h"
#include "captions/streams/cctextstream.h"
#include "framework/rounding.h"

namespace {
constexpr double kLine21GoalSeconds = 0.5;
constexpr double kSccReadGoalSeconds = 0.05;
constexpr double kTextStreamGoalSeconds = 0.5;
constexpr int kTwoHourCaptions = 1833;
constexpr int64_t kTwoHourFrames = 215784;  // two hours at 29.97

HRESULT CountRecord(CCLib::CaptionData* record, void* user) {
  ++*static_cast<int*>(user);
  free(record);
  return S_OK;
}

// The seconds the reader takes over the text, and the records it gave.
template <typename Read>
double TimeRead(const std::string& text, Read read, int* records) {
  CCLib::CaptionReader reader;
  reader.callback = CountRecord;
  reader.user = records;
  const double start = bench::WallSeconds();
  const HRESULT hr = read(reader, CCLib::CaptionFileBytes{reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  const double seconds = bench::WallSeconds() - start;
  return SUCCEEDED(hr) ? seconds : -1;
}

const wchar_t* const kTexts[] = {L"Hello", L"Where are you going?[br]To the station.", L"\u266A La la la \u266A",
                                 L"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AND RUNS AWAY"};

// 608: each caption's pop-on markup encoded to pairs and decoded to markup and to plain text.
bool BenchCodec608(const std::vector<std::wstring>& markups, int captions) {
  size_t pairs = 0, characters = 0;
  const double start = bench::WallSeconds();
  for (int i = 0; i < captions; ++i) {
    const std::wstring& m = markups[static_cast<size_t>(i) % markups.size()];
    CCLib::CaptionText request;
    request.channel = i & 3;
    request.text = m.c_str();
    request.length = static_cast<int32_t>(m.size());
    request.time = 10000000LL * (i + 1);
    CCLib::CaptionData* data = nullptr;
    if (FAILED(CC608_TextToData(&request, &data, true))) return false;
    pairs += (data->size - CCLib::kCaptionDataHeaderSize) / 2;
    CCLib::CaptionText out;
    if (FAILED(CC608_DataToMarkup(data, &out, true))) return false;
    characters += static_cast<size_t>(out.length);
    free(const_cast<wchar_t*>(out.text));
    wchar_t* plain = nullptr;
    int32_t count = 0;
    if (FAILED(CC608_DataToText(data, &plain, &count))) return false;
    characters += static_cast<size_t>(count);
    free(plain);
    free(data);
  }
  const double codecSeconds = bench::WallSeconds() - start;
  std::printf("608 codec: %d captions (%zu pairs, %zu characters) encoded and decoded in %.3f s\n", captions, pairs,
              characters, codecSeconds);
  return true;
}

// 708: each caption's window markup encoded to service data and decoded back.
bool BenchCodec708(int captions) {
  std::vector<std::wstring> windows;
  for (size_t t = 0; t < std::size(kTexts); ++t) {
    wchar_t* m = CC708_FillWindowTemplate(kTexts[t], static_cast<int>(t));
    if (!m) return false;
    windows.emplace_back(m);
    free(m);
  }
  size_t bytes708 = 0, characters708 = 0;
  const double start = bench::WallSeconds();
  for (int i = 0; i < captions; ++i) {
    const std::wstring& m = windows[static_cast<size_t>(i) % windows.size()];
    CCLib::Caption708Text request;
    request.service = i % 6;
    request.text = m.c_str();
    request.length = static_cast<int32_t>(m.size());
    CCLib::CaptionData* data = nullptr;
    if (FAILED(CC708_MarkupToData(&request, &data)) || !data) return false;
    bytes708 += data->size - CCLib::kCaptionDataHeaderSize;
    CCLib::Caption708Text out;
    if (FAILED(CC708_DataToMarkup(data, &out, true))) return false;
    characters708 += static_cast<size_t>(out.length);
    free(const_cast<wchar_t*>(out.text));
    free(data);
  }
  const double seconds708 = bench::WallSeconds() - start;
  std::printf("708 codec: %d captions (%zu bytes, %zu characters) encoded and decoded in %.3f s\n", captions, bytes708,
              characters708, seconds708);
  return true;
}

// Line 21: a pair drawn on each frame's line and read back; the mismatches returned.
int BenchLine21(int frames) {
  CCLib::CaptionFrameState state;
  int mismatches = 0;
  const double start = bench::WallSeconds();
  for (int f = 0; f < frames; ++f) {
    const uint8_t a = static_cast<uint8_t>(f * 7), b = static_cast<uint8_t>(f >> 3);
    state.EncodePair(a, b);
    uint8_t first = 0, second = 0;
    if (CCLib::DecodeLine21(state.Line(), &first, &second) != S_OK || first != a || second != b) ++mismatches;
  }
  const double lineSeconds = bench::WallSeconds() - start;
  std::printf("line 21: %d lines drawn and read in %.3f s (goal %.1f s: %s), %d mismatches\n", frames, lineSeconds,
              kLine21GoalSeconds, lineSeconds <= kLine21GoalSeconds ? "met" : "missed", mismatches);
  return mismatches;
}

// The two-hour files: each caption's pairs (doubled codes) on its SCC line,
// its markup under its time code in the markup file.
bool MakeTwoHourFiles(const std::vector<std::wstring>& markups, std::string* scc, std::string* markupFile) {
  *scc = "Scenarist_SCC V1.0\r\n";
  *markupFile = std::string(CCLib::kCaptionMarkupFileHeader) + "\n\n";
  for (int i = 0; i < kTwoHourCaptions; ++i) {
    const std::wstring& m = markups[static_cast<size_t>(i) % markups.size()];
    CCLib::CaptionText request;
    request.text = m.c_str();
    request.length = static_cast<int32_t>(m.size());
    CCLib::CaptionData* data = nullptr;
    if (FAILED(CC608_TextToData(&request, &data, true))) return false;
    const CCLib::CaptionTimecode t =
        CCLib::CaptionTimecode_FromTime(FrameToTime(i * kTwoHourFrames / kTwoHourCaptions, kCc608DefaultFrameRate),
                                        kCc608DefaultFrameRate);
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d;%02d", t.hours, t.minutes, t.seconds, t.frames);
    *scc += std::string("\r\n") + stamp + "\t";
    for (uint32_t b = 0; b + 1 < data->size - CCLib::kCaptionDataHeaderSize; b += 2) {
      char pair[8];
      std::snprintf(pair, sizeof(pair), "%s%02x%02x", b ? " " : "", data->data[b], data->data[b + 1]);
      *scc += pair;
    }
    *scc += "\r\n";
    CCLib::CaptionText out;
    if (FAILED(CC608_DataToMarkup(data, &out, true))) return false;
    *markupFile += std::string(stamp) + "\\00\n";
    for (int32_t c = 0; c < out.length; ++c) *markupFile += static_cast<char>(out.text[c] < 0x80 ? out.text[c] : '?');
    *markupFile += "\n\n";
    free(const_cast<wchar_t*>(out.text));
    free(data);
  }
  return true;
}

// The two-hour files read; true when each gave every caption.
bool BenchTwoHourReads(const std::string& scc, const std::string& markupFile) {
  int sccRecords = 0, markupRecords = 0;
  const double sccSeconds = TimeRead(scc, CCLib::CaptionReader_ReadScc, &sccRecords);
  const double markupSeconds = TimeRead(
      markupFile,
      [](const CCLib::CaptionReader& reader, const CCLib::CaptionFileBytes& file) {
        return CCLib::CaptionReader_ReadMarkupFile(reader, file, true);
      },
      &markupRecords);
  std::printf("two-hour SCC: %d captions (%zu bytes) read in %.3f s (goal %.2f s: %s)\n", sccRecords, scc.size(),
              sccSeconds, kSccReadGoalSeconds, sccSeconds >= 0 && sccSeconds <= kSccReadGoalSeconds ? "met" : "missed");
  std::printf("two-hour markup file: %d captions (%zu bytes) read in %.3f s\n", markupRecords, markupFile.size(),
              markupSeconds);
  return sccRecords == kTwoHourCaptions && markupRecords == kTwoHourCaptions;
}

// The caption text stream's source: the two-hour captions, one every
// 117 frames from frame 60, made by the 608 codec.
struct StreamItems {
  const std::vector<std::wstring>* markups;
};
CCLib::CaptionData* StreamItem(int32_t index, void* user) {
  const auto* items = static_cast<const StreamItems*>(user);
  if (index < 0 || index >= kTwoHourCaptions) return nullptr;
  const std::wstring& markup = (*items->markups)[static_cast<size_t>(index) % items->markups->size()];
  CCLib::CaptionText request;
  request.time = FrameToTime(60 + 117 * static_cast<int64_t>(index), kCc608DefaultFrameRate);
  request.text = markup.c_str();
  request.length = static_cast<int32_t>(markup.size());
  CCLib::CaptionData* data = nullptr;
  return SUCCEEDED(CC608_TextToData(&request, &data, false)) ? data : nullptr;
}

// Two hours of frames read from the caption text stream in order, as a render does.
bool BenchTextStream(const std::vector<std::wstring>& markups) {
  StreamItems items{&markups};
  auto* stream = new CCLib::CQzReadCCTextStream;
  IStream* out = nullptr;
  if (FAILED(stream->Setup(StreamItem, kTwoHourCaptions, kCc608DefaultFrameRate, &items,
                           static_cast<uint32_t>(CCLib::kCaptionLatenessFrames), 0, 0)) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &out))) {
    stream->Release();
    return false;
  }
  size_t pairs = 0;
  const double start = bench::WallSeconds();
  for (int64_t frame = 0; frame < kTwoHourFrames; ++frame) {
    if (FAILED(stream->ReadCaptionBytes(out, frame, 20, nullptr, nullptr))) break;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    out->Seek(zero, STREAM_SEEK_CUR, &end);
    pairs += static_cast<size_t>(end.QuadPart / 10);
  }
  const double seconds = bench::WallSeconds() - start;
  out->Release();
  stream->Release();
  std::printf("caption text stream: %lld frames (%zu pairs) read in %.3f s (goal %.1f s: %s)\n",
              static_cast<long long>(kTwoHourFrames), pairs, seconds, kTextStreamGoalSeconds,
              seconds <= kTextStreamGoalSeconds ? "met" : "missed");
  return pairs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int captions = 100000, frames = 216000;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--captions") && i + 1 < argc) captions = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atoi(argv[++i]);
  }
  // A few caption texts of the lengths captions have, made into pop-on markup once.
  std::vector<std::wstring> markups;
  for (const wchar_t* t : kTexts) {
    wchar_t* m = CC608_TextToPopOnMarkup(t);
    if (!m) return 1;
    markups.emplace_back(m);
    free(m);
  }
  if (!BenchCodec608(markups, captions) || !BenchCodec708(captions)) return 1;
  const int mismatches = BenchLine21(frames);
  std::string scc, markupFile;
  if (!MakeTwoHourFiles(markups, &scc, &markupFile)) return 1;
  const bool filesRead = BenchTwoHourReads(scc, markupFile);
  const bool streamRead = BenchTextStream(markups);
  return mismatches == 0 && filesRead && streamRead ? 0 : 1;
}
