// Speed of the caption library's codec part: 100,000 pop-on captions encoded
// to CEA-608 byte pairs and decoded back to markup and to plain text, as
// many 708 window captions encoded to service data and decoded back, and
// 216,000 line-21 lines (two hours at 29.97 frames per second) drawn and read
// back; and a two-hour SCC file of 1,833 pop-on captions read, and the same
// captions read from the program's caption markup file; and the caption text
// stream of those captions read a frame at a time for the two hours. Prints
// the seconds of each and whether the line-21 pass, the SCC read and the
// text-stream reads meet their goals (0.5 s, 50 ms and 0.5 s), so that
// captions never slow a render or an import. Both SCC files, the pop-on one
// and a two-hour roll-up one with a pair on every frame (9,819 lines), are
// also read and decoded into markup (goals 50 ms and 250 ms), and the dense
// one imported into a project as command markers in one undo step (goal
// 1 s; the undo takes them all away). With --out FOLDER both files are kept
// there (captions_ffmpeg.sh times ffmpeg on them in the same run).
// Usage: captions [--captions N] [--frames N] [--out FOLDER]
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
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/markerstreams.h"
#include "model/services/undorecorder.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/undocommands.h"
#include "persistence/undorecordermodelservice.h"
#include "shell/files/captions/captionimport.h"

namespace {
constexpr double kLine21GoalSeconds = 0.5;
constexpr double kSccReadGoalSeconds = 0.05;
constexpr double kTextStreamGoalSeconds = 0.5;
constexpr int kTwoHourCaptions = 1833;
constexpr int64_t kTwoHourFrames = 215784;  // two hours at 29.97
constexpr double kDecodedPopOnGoalSeconds = 0.05;
constexpr double kDecodedRollUpGoalSeconds = 0.25;
constexpr double kImportGoalSeconds = 1.0;
constexpr int kRollUpLines = 9819;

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

// Two hours of two-row roll-up captions, a line every 22 frames or so, each of
// 22 pairs (roll-up, carriage return, preamble, 32 letters), so that a pair
// goes out on every frame.
std::string MakeDenseRollUpScc() {
  auto parity = [](unsigned byte) {
    unsigned ones = 0;
    for (unsigned b = byte; b; b >>= 1) ones += b & 1;
    return ones % 2 ? byte : byte | 0x80;
  };
  std::string scc = "Scenarist_SCC V1.0\r\n";
  for (int i = 0; i < kRollUpLines; ++i) {
    const CCLib::CaptionTimecode t = CCLib::CaptionTimecode_FromTime(
        FrameToTime(i * kTwoHourFrames / kRollUpLines, kCc608DefaultFrameRate), kCc608DefaultFrameRate);
    char line[160];
    int n = std::snprintf(line, sizeof(line), "\r\n%02d:%02d:%02d;%02d\t9425 9425 94ad 94ad 9470 9470", t.hours,
                          t.minutes, t.seconds, t.frames);
    for (int k = 0; k < 16; ++k)
      n += std::snprintf(line + n, sizeof(line) - n, " %02x%02x", parity('A' + (i + 2 * k) % 26),
                         parity('a' + (i + 2 * k + 1) % 26));
    scc += std::string(line, n) + "\r\n";
  }
  return scc;
}

HRESULT DecodeRecord(CCLib::CaptionData* record, void* user) {
  CCLib::CaptionText markup;
  if (SUCCEEDED(CC608_DataToMarkup(record, &markup, true)) && markup.text) ++*static_cast<int*>(user);
  free(const_cast<wchar_t*>(markup.text));
  free(record);
  return S_OK;
}

// Each SCC file read and every record decoded into markup; true when every
// line gave its markup.
bool BenchDecodedReads(const std::string& popOn, const std::string& rollUp) {
  bool whole = true;
  const struct {
    const char* name;
    const std::string* text;
    int lines;
    double goal;
  } files[] = {{"pop-on", &popOn, kTwoHourCaptions, kDecodedPopOnGoalSeconds},
               {"roll-up", &rollUp, kRollUpLines, kDecodedRollUpGoalSeconds}};
  for (const auto& file : files) {
    int decoded = 0;
    CCLib::CaptionReader reader;
    reader.callback = DecodeRecord;
    reader.user = &decoded;
    const double start = bench::WallSeconds();
    const HRESULT hr = CCLib::CaptionReader_ReadScc(
        reader, CCLib::CaptionFileBytes{reinterpret_cast<const uint8_t*>(file.text->data()), file.text->size()});
    const double seconds = bench::WallSeconds() - start;
    std::printf("two-hour %s SCC: %d lines (%zu bytes) read and decoded into markup in %.3f s (goal %.2f s: %s)\n",
                file.name, decoded, file.text->size(), seconds, file.goal,
                SUCCEEDED(hr) && seconds <= file.goal ? "met" : "missed");
    whole = whole && SUCCEEDED(hr) && decoded == file.lines;
  }
  return whole;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

// The dense file imported into a new project as one undo step, and undone.
bool BenchImport(const std::wstring& path) {
  ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
  ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
  QZPROJECT* project = Project_Create(FALSE, 0);
  bool ok = project != nullptr;
  if (ok) {
    int added = 0;
    const double start = bench::WallSeconds();
    const HRESULT hr = Captions_ImportFile(project, path.c_str(), 0, &added);
    const double seconds = bench::WallSeconds() - start;
    const int markers = Project_GetCommandMarkerList(project)->count;
    Undo_OnCommand(project, kCmdEditUndo, 1);
    const int undone = Project_GetCommandMarkerList(project)->count;
    std::printf("two-hour roll-up SCC imported: %d command markers in %.3f s (goal %.1f s: %s), %d left after one undo\n",
                markers, seconds, kImportGoalSeconds, hr == S_OK && seconds <= kImportGoalSeconds ? "met" : "missed",
                undone);
    ok = hr == S_OK && added == kRollUpLines && markers == kRollUpLines && undone == 0;
    Project_Destroy(project, TRUE, TRUE);
  }
  ModelServices_SetMarkerStreams(nullptr);
  ModelServices_SetUndoRecorder(nullptr);
  return ok;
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

// Two hours of frames read from the caption text stream in order, as a
// render does; with `derive708`, each caption's CEA-708 form sent too.
bool BenchTextStream(const std::vector<std::wstring>& markups, uint8_t derive708) {
  StreamItems items{&markups};
  auto* stream = new CCLib::CQzReadCCTextStream;
  IStream* out = nullptr;
  if (FAILED(stream->Setup(StreamItem, kTwoHourCaptions, kCc608DefaultFrameRate, &items,
                           static_cast<uint32_t>(CCLib::kCaptionLatenessFrames), 0, derive708)) ||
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
  if (derive708) {
    std::printf("caption text stream with derived CEA-708 data: %lld frames (%zu records) read in %.3f s\n",
                static_cast<long long>(kTwoHourFrames), pairs, seconds);
    return pairs > 0;
  }
  std::printf("caption text stream: %lld frames (%zu pairs) read in %.3f s (goal %.1f s: %s)\n",
              static_cast<long long>(kTwoHourFrames), pairs, seconds, kTextStreamGoalSeconds,
              seconds <= kTextStreamGoalSeconds ? "met" : "missed");
  return pairs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int captions = 100000, frames = 216000;
  std::wstring out;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--captions") && i + 1 < argc) captions = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--out") && i + 1 < argc) {
      const std::string folder = argv[++i];
      out.assign(folder.begin(), folder.end());
    }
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
  const bool streamRead = BenchTextStream(markups, 0) && BenchTextStream(markups, 1);
  const std::string rollUp = MakeDenseRollUpScc();
  const bool decoded = BenchDecodedReads(scc, rollUp);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = out.empty() ? std::wstring(temp) : out + L"\\";
  const std::wstring popOnPath = folder + L"captions_popon.scc", rollUpPath = folder + L"captions_rollup.scc";
  bool imported = WriteWhole(rollUpPath, rollUp) && (out.empty() || WriteWhole(popOnPath, scc));
  imported = imported && BenchImport(rollUpPath);
  if (out.empty()) DeleteFileW(rollUpPath.c_str());
  return mismatches == 0 && filesRead && streamRead && decoded && imported ? 0 : 1;
}
