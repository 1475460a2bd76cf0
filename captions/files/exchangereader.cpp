#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/cc708/cc708codec.h"
#include "captions/cc708/cc708derive.h"
#include "captions/files/captiontextlines.h"
#include "captions/files/exchangefiles.h"
#include "captions/files/textreaders.h"
#include "captions/files/timecodes.h"
#include "captions/tables/cc708vocabulary.h"
#include "framework/rounding.h"

namespace CCLib {

namespace {

constexpr double kExchangeFrameRate = 30000.0 / 1001.0;
constexpr size_t kTimecodeLineMinChars = 14;
constexpr size_t kSeparatorAt = 11;
constexpr size_t kNumberAt = 12;
constexpr char kServiceSeparator = '/';
// How far a text file is looked into for CEA-708 captions.
constexpr size_t kCea708ProbeLines = 60;
constexpr int32_t kLastChannel = 3;

bool IsTimecodeLine(const std::string& line) {
  return line.size() >= kTimecodeLineMinChars && line[2] == ':' && line[5] == ':' &&
         (line[8] == ':' || line[8] == ';');
}

struct ExchangeCaption {
  bool cea708 = false;
  int32_t number = 0;  // channel 0-3, or service number - 1
  int64_t time = 0;
  std::string text;    // its lines joined, UTF-8
};

HRESULT SplitCaptions(const CaptionFileBytes& file, size_t maxLineBytes, std::vector<ExchangeCaption>* out,
                      bool* anyCea708InProbe) {
  CaptionTextLines text;
  HRESULT hr = CaptionText_SplitLines(file, maxLineBytes, &text);
  if (FAILED(hr)) return hr;
  ExchangeCaption* open = nullptr;
  for (size_t i = 0; i < text.lines.size(); ++i) {
    const std::string& line = text.lines[i];
    if (IsTimecodeLine(line)) {
      ExchangeCaption caption;
      caption.cea708 = line[kSeparatorAt] == kServiceSeparator;
      caption.number = CaptionText_Digits(line, kNumberAt, 2);
      const int32_t h = CaptionText_Digits(line, 0, 2), m = CaptionText_Digits(line, 3, 2);
      const int32_t s = CaptionText_Digits(line, 6, 2), f = CaptionText_Digits(line, 9, 2);
      caption.time = CaptionTimecode_ToTime(h, m, s, f, kExchangeFrameRate, line[8] == ';');
      if (caption.cea708 && i < kCea708ProbeLines && anyCea708InProbe) *anyCea708InProbe = true;
      out->push_back(std::move(caption));
      open = &out->back();
    } else if (line.empty()) {
      open = nullptr;
    } else if (open) {
      if (open->text.size() + line.size() > kCaptionExchangeMaxCaptionBytes) return QZ_E_CAPTIONTOOLONG;
      open->text += line;
    }
  }
  return out->empty() ? E_UNEXPECTED : S_OK;
}

// The caption starts at its time code and shows the frame after the one
// that follows its last pair, as the line of an SCC file does: the same
// caption read from either form shows at the same frame.
void StartAtTimecode(CaptionData* record, int64_t time) {
  const size_t bytes = record->size - kCaptionDataHeaderSize;
  const int64_t frame = TimeToFrame(time, kExchangeFrameRate);
  record->start = FrameToTime(frame, kExchangeFrameRate);
  record->display = FrameToTime(frame + static_cast<int64_t>(bytes / 2) + 1, kExchangeFrameRate);
}

// A caption that makes no record of its own keeps the reading going: only
// the receiver's failure and a lack of memory end it.
bool EndsReading(HRESULT hr) { return hr == E_OUTOFMEMORY; }

// A reader at a rate that differs from the files' by less than this counts
// the same frames: a time code names the same frame number in both.
constexpr double kSameFramesRateTolerance = 0.005;

// The time of the reader's frame of the same number as the files' frame at
// `time` (a time on the files' grid): a project of exactly 29.97 frames a
// second keeps each caption on the frame its time code names, where the
// files' time, a third of a unit a frame earlier, would lie in the frame
// before it.
int64_t OnReaderFrame(int64_t time, double rate) {
  return FrameToTime(TimeToFrame(time, kExchangeFrameRate), rate);
}

HRESULT Deliver(const CaptionReader& reader, CaptionData* record) {
  if (!record) return S_OK;
  const double rate = CaptionReader_FrameRate(reader);
  if (rate != kExchangeFrameRate && std::fabs(rate - kExchangeFrameRate) <= kSameFramesRateTolerance) {
    record->start = OnReaderFrame(record->start, rate);
    record->display = OnReaderFrame(record->display, rate);
  }
  return reader.callback(record, reader.user);
}

// What a caption the codec refused gives: too long, no memory, or damaged.
HRESULT DamagedCaption(HRESULT hr) {
  return hr == QZ_E_CAPTIONTOOLONG || hr == E_OUTOFMEMORY ? hr : E_UNEXPECTED;
}

// A caption that encodes to no byte is none: its record is freed.
HRESULT KeepOnlyWithData(CaptionData** record) {
  if (*record && (*record)->size > kCaptionDataHeaderSize) return S_OK;
  free(*record);
  *record = nullptr;
  return E_UNEXPECTED;
}

HRESULT Encode608(const ExchangeCaption& caption, const std::wstring& markup, bool doubleControlCodes,
                  CaptionData** record) {
  *record = nullptr;
  if (caption.number < 0 || caption.number > kLastChannel) return E_UNEXPECTED;
  CaptionText request;
  request.time = caption.time;
  request.channel = caption.number;
  request.text = markup.c_str();
  request.length = static_cast<int32_t>(markup.size());
  request.shortMnemonics = 1;
  request.frameRate = kExchangeFrameRate;
  const HRESULT hr = CC608_TextToData(&request, record, doubleControlCodes);
  if (FAILED(hr)) return DamagedCaption(hr);
  if (FAILED(KeepOnlyWithData(record))) return E_UNEXPECTED;
  StartAtTimecode(*record, caption.time);
  return S_OK;
}

HRESULT Encode708(int32_t service, int64_t time, const wchar_t* markup, CaptionData** record) {
  *record = nullptr;
  if (service < 0 || service > static_cast<int32_t>(kCaption708MaxService)) return E_UNEXPECTED;
  Caption708Text request;
  request.time = time;
  request.service = service;
  request.text = markup;
  request.length = static_cast<int32_t>(wcslen(markup));
  const HRESULT hr = CC708_MarkupToData(&request, record);
  if (FAILED(hr)) return DamagedCaption(hr);
  return KeepOnlyWithData(record);
}

// The next window template filled with the text, as a CEA-708 record.
HRESULT EncodeWindow(int32_t service, int64_t time, const std::wstring& text, int* nextTemplate,
                     CaptionData** record) {
  *record = nullptr;
  wchar_t* markup = CC708_FillWindowTemplate(text.c_str(), *nextTemplate);
  if (!markup) return E_OUTOFMEMORY;
  *nextTemplate = (*nextTemplate + 1) % kCc708WindowTemplateCount;
  const HRESULT hr = Encode708(service, time, markup, record);
  free(markup);
  return hr;
}

}  // namespace

CaptionExchangeForm CaptionExchange_FormOf(const CaptionFileBytes& file) {
  static const uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
  const uint8_t* at = file.data;
  size_t size = file.size;
  if (!at) return CaptionExchangeForm::kNone;
  if (size >= sizeof(kUtf8Mark) && memcmp(at, kUtf8Mark, sizeof(kUtf8Mark)) == 0) {
    at += sizeof(kUtf8Mark);
    size -= sizeof(kUtf8Mark);
  }
  auto startsWith = [&](const char* header) {
    const size_t n = strlen(header);
    if (size < n || memcmp(at, header, n) != 0) return false;
    return size == n || at[n] == '\n' || at[n] == '\r';
  };
  if (startsWith(kCaptionMarkupFileHeader)) return CaptionExchangeForm::kMarkup;
  if (startsWith(kCaptionTextFileHeader)) return CaptionExchangeForm::kText;
  return CaptionExchangeForm::kNone;
}

HRESULT CaptionReader_ReadMarkupFile(const CaptionReader& reader, const CaptionFileBytes& file,
                                     bool doubleControlCodes) {
  if (!reader.callback) return E_INVALIDARG;
  std::vector<ExchangeCaption> captions;
  HRESULT hr = SplitCaptions(file, kCaptionMarkupFileMaxLineBytes, &captions, nullptr);
  if (FAILED(hr)) return hr;
  for (const ExchangeCaption& caption : captions) {
    const std::wstring markup = CaptionText_Utf8ToWide(caption.text);
    CaptionData* record = nullptr;
    hr = caption.cea708 ? Encode708(caption.number, caption.time, markup.c_str(), &record)
                        : Encode608(caption, markup, doubleControlCodes, &record);
    if (EndsReading(hr)) return hr;
    if (SUCCEEDED(hr)) {
      hr = Deliver(reader, record);
      if (FAILED(hr)) return hr;
    }
  }
  return hr;
}

HRESULT CaptionReader_ReadCaptionTextFile(const CaptionReader& reader, const CaptionFileBytes& file, bool popOn,
                                          bool derive708) {
  if (!reader.callback) return E_INVALIDARG;
  std::vector<ExchangeCaption> captions;
  bool fileHas708 = false;
  HRESULT hr = SplitCaptions(file, kCaptionTextFileMaxLineBytes, &captions, &fileHas708);
  if (FAILED(hr)) return hr;
  int nextTemplate = 0;
  for (const ExchangeCaption& caption : captions) {
    const std::wstring text = CaptionText_Utf8ToWide(caption.text.substr(0, kCaptionMaxTextBytes));
    CaptionData* record = nullptr;
    if (caption.cea708) {
      hr = EncodeWindow(caption.number, caption.time, text, &nextTemplate, &record);
      if (EndsReading(hr)) return hr;
      if (SUCCEEDED(hr) && FAILED(hr = Deliver(reader, record))) return hr;
      continue;
    }
    wchar_t* markup = popOn ? CC608_TextToPopOnMarkup(text.c_str()) : CC608_TextToRollUpMarkup(text.c_str());
    if (!markup) {
      hr = E_UNEXPECTED;  // no text to lay out
      continue;
    }
    hr = Encode608(caption, markup, false, &record);
    free(markup);
    if (EndsReading(hr)) return hr;
    if (FAILED(hr)) continue;
    hr = Deliver(reader, record);
    if (FAILED(hr)) return hr;
    if (derive708 && !fileHas708) {
      const int32_t service = CC708_DerivedServiceOf(static_cast<uint32_t>(caption.number));
      hr = EncodeWindow(service, caption.time, text, &nextTemplate, &record);
      if (EndsReading(hr)) return hr;
      if (SUCCEEDED(hr) && FAILED(hr = Deliver(reader, record))) return hr;
    }
  }
  return hr;
}

}  // namespace CCLib
