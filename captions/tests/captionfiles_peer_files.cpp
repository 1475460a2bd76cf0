// Writes seeded caption files (SubRip, SAMI, RealText, MCC, MCC whose CDPs
// are the VANC packet builder's, SCC files converted from the program's
// caption text files, and the side files the VANC text stream writes from
// packets of those files' captions) and what our
// readers make of them: one line per caption, "file<TAB>time<TAB>text", the
// time in 100-ns units when the caption shows and the text its plain text
// (rows and runs of spaces as one space); "{EDM}" captions are left out.
// captionfiles_peer_check.py reads the same files with ffmpeg.
// Usage: captions_files_peer_files <folder> <seeds>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/files/captionformats.h"
#include "captions/files/exchangefiles.h"
#include "captions/files/timecodes.h"
#include "captions/segmenter/cc608segmenter.h"
#include "captions/streams/cctextstream.h"
#include "captions/streams/vanctextstream.h"
#include "captions/vanc/vanccaptions.h"
#include "framework/rounding.h"

namespace {

constexpr double kNtsc = 30000.0 / 1001.0;

struct Cue {
  int64_t startMs;
  int64_t endMs;
  std::vector<std::string> rows;
};

std::string Word(std::mt19937& random) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string word;
  const int n = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < n; ++i) word.push_back(kLetters[random() % (sizeof(kLetters) - 1)]);
  if (random() % 5 == 0) word.push_back(".,!?"[random() % 4]);
  return word;
}

std::vector<Cue> Cues(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Cue> cues;
  int64_t at = 500 + random() % 3000;
  const int count = 1 + static_cast<int>(random() % 5);
  for (int i = 0; i < count; ++i) {
    Cue cue;
    cue.startMs = at;
    cue.endMs = at + 800 + random() % 3000;
    const int rows = 1 + static_cast<int>(random() % 2);
    for (int r = 0; r < rows; ++r) {
      std::string row;
      const int words = 1 + static_cast<int>(random() % 3);
      for (int w = 0; w < words; ++w) row += (w ? " " : "") + Word(random);
      cue.rows.push_back(row);
    }
    cues.push_back(cue);
    at = cue.endMs + (random() % 2 ? 0 : 200 + random() % 2000);
  }
  return cues;
}

std::string Clock(int64_t ms, char fraction, int digits) {
  char text[32];
  const int64_t s = ms / 1000;
  if (digits == 3)
    snprintf(text, sizeof(text), "%02d:%02d:%02d%c%03d", int(s / 3600), int(s / 60 % 60), int(s % 60), fraction, int(ms % 1000));
  else
    snprintf(text, sizeof(text), "%02d:%02d:%02d%c%02d", int(s / 3600), int(s / 60 % 60), int(s % 60), fraction, int(ms % 1000 / 10));
  return text;
}

std::string Srt(const std::vector<Cue>& cues) {
  std::string out;
  for (size_t i = 0; i < cues.size(); ++i) {
    out += std::to_string(i + 1) + "\r\n" + Clock(cues[i].startMs, ',', 3) + " --> " + Clock(cues[i].endMs, ',', 3) + "\r\n";
    for (size_t r = 0; r < cues[i].rows.size(); ++r) out += (r == 0 && i % 2 ? "<i>" + cues[i].rows[r] + "</i>" : cues[i].rows[r]) + "\r\n";
    out += "\r\n";
  }
  return out;
}

std::string Sami(const std::vector<Cue>& cues) {
  std::string out = "<SAMI>\r\n<HEAD>\r\n<TITLE>Captions</TITLE>\r\n</HEAD>\r\n<BODY>\r\n";
  for (size_t i = 0; i < cues.size(); ++i) {
    out += "<SYNC Start=" + std::to_string(cues[i].startMs) + "><P Class=ENUSCC>";
    for (size_t r = 0; r < cues[i].rows.size(); ++r) out += (r ? "<br>" : "") + cues[i].rows[r];
    out += "</P></SYNC>\r\n";
    const bool gap = i + 1 == cues.size() || cues[i + 1].startMs != cues[i].endMs;
    if (gap) out += "<SYNC Start=" + std::to_string(cues[i].endMs) + "><P Class=ENUSCC>&nbsp;</P></SYNC>\r\n";
  }
  return out + "</BODY>\r\n</SAMI>\r\n";
}

std::string RealText(const std::vector<Cue>& cues) {
  // Hundredths only: the times are written to the hundredth.
  std::string out = "<window type=\"generic\" duration=\"" + Clock(cues.back().endMs + 1000, '.', 2) + "\">\n";
  for (size_t i = 0; i < cues.size(); ++i) {
    out += "<time begin=\"" + Clock(cues[i].startMs, '.', 2) + "\"/><clear/>";
    for (size_t r = 0; r < cues[i].rows.size(); ++r) out += (r ? "<br/>" : "") + cues[i].rows[r];
    out += "\n";
    const bool gap = i + 1 == cues.size() || cues[i + 1].startMs != cues[i].endMs;
    if (gap) out += "<time begin=\"" + Clock(cues[i].endMs, '.', 2) + "\"/><clear/>\n";
  }
  return out + "</window>\n";
}

// The field-1 pairs of the cues as pop-on captions with single control
// codes, each frame's pair (the frame, the pair) ending with end of caption
// at the cue's frame at 30 frames a second.
std::vector<std::pair<int64_t, uint16_t>> SentPairs(const std::vector<Cue>& cues) {
  std::vector<std::pair<int64_t, uint16_t>> sent;  // frame, pair
  int64_t nextFree = 0;
  for (const Cue& cue : cues) {
    std::wstring text;
    for (size_t r = 0; r < cue.rows.size(); ++r) text += (r ? L"[br]" : L"") + std::wstring(cue.rows[r].begin(), cue.rows[r].end());
    wchar_t* markup = CC608_TextToPopOnMarkup(text.c_str());
    CCLib::CaptionText request;
    request.text = markup;
    request.length = static_cast<int32_t>(wcslen(markup));
    request.frameRate = kNtsc;
    CCLib::CaptionData* record = nullptr;
    if (FAILED(CC608_TextToData(&request, &record, false))) abort();
    free(markup);
    const size_t pairs = (record->size - CCLib::kCaptionDataHeaderSize) / 2;
    const int64_t eoc = std::max<int64_t>(nextFree + static_cast<int64_t>(pairs) - 1, cue.startMs * 30 / 1000);
    for (size_t p = 0; p < pairs; ++p)
      sent.push_back({eoc - static_cast<int64_t>(pairs - 1 - p), static_cast<uint16_t>(record->data[2 * p] << 8 | record->data[2 * p + 1])});
    free(record);
    nextFree = eoc + 1;
  }
  return sent;
}

const char kMccHeader[] =
    "File Format=MacCaption_MCC V1.0\r\n\r\n///////////////////////////////////////////////////////////////////////////////////\r\n"
    "// Computer Program Generated\r\n///////////////////////////////////////////////////////////////////////////////////\r\n\r\n"
    "UUID=7D54C5A4-4F02-4F4E-9E5A-8A6B7D0E1F20\r\nCreation Program=captions_files_peer_files\r\n"
    "Creation Date=Tuesday, December 29, 2026\r\nCreation Time=12:00:00\r\nTime Code Rate=30\r\n\r\n";

// MCC at 30 frames per second time code: each frame's CDP carries one field-1
// pair (padding 8080 when none is sent).
std::string Mcc(const std::vector<Cue>& cues) {
  const std::vector<std::pair<int64_t, uint16_t>> sent = SentPairs(cues);
  std::string out = kMccHeader;
  size_t k = 0;
  const int64_t last = sent.empty() ? 0 : sent.back().first + 2;
  for (int64_t frame = 0; frame <= last; ++frame) {
    uint16_t pair = 0x8080;
    if (k < sent.size() && sent[k].first == frame) pair = sent[k++].second;
    char line[256];
    const int64_t s = frame / 30;
    snprintf(line, sizeof(line), "%02d:%02d:%02d:%02d\tT52S524F67%04X72F4FC%04XRFA0000OOOOO74%04XBB\r\n", int(s / 3600), int(s / 60 % 60),
             int(s % 60), int(frame % 30), unsigned(frame & 0xFFFF), pair, unsigned(frame & 0xFFFF));
    out += line;
  }
  return out;
}

// The same pairs, each frame's CDP the one the VANC packet builder puts into
// an 8-bit VANC line, read back from the line's luma: the ancillary packet's
// DID and SDID, the CDP's length and the CDP as hexadecimal digits.
std::string VancMcc(const std::vector<Cue>& cues) {
  const std::vector<std::pair<int64_t, uint16_t>> sent = SentPairs(cues);
  std::string out = kMccHeader;
  size_t k = 0;
  uint16_t sequence = 0;
  constexpr uint32_t kLine = 720 * 2;
  const int64_t last = sent.empty() ? 0 : sent.back().first + 2;
  for (int64_t frame = 0; frame <= last; ++frame) {
    uint16_t pair = 0x8080;
    if (k < sent.size() && sent[k].first == frame) pair = sent[k++].second;
    IStream* records = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &records))) abort();
    const uint32_t header[2] = {CCLib::kTagCea608Field1, 2};
    const uint8_t bytes[2] = {static_cast<uint8_t>(pair >> 8), static_cast<uint8_t>(pair)};
    ULONG written = 0;
    records->Write(header, sizeof(header), &written);
    records->Write(bytes, sizeof(bytes), &written);
    uint8_t line[kLine];
    const HRESULT hr = CCLib::BuildVancCaptionPacket(line, kLine, kLine, 1, false, records, kNtsc, &sequence);
    records->Release();
    if (FAILED(hr)) abort();
    // Luma bytes: the packet's words 3 (DID), 4 (SDID), then the CDP from word 6.
    const uint8_t cdpLength = line[2 * 8 + 1];
    char text[512];
    const int64_t s = frame / 30;
    int n = snprintf(text, sizeof(text), "%02d:%02d:%02d:%02d\t%02X%02X%02X", int(s / 3600), int(s / 60 % 60), int(s % 60),
                     int(frame % 30), line[2 * 3 + 1], line[2 * 4 + 1], cdpLength);
    for (int i = 0; i < cdpLength; ++i) n += snprintf(text + n, sizeof(text) - n, "%02X", line[2 * (6 + i) + 1]);
    out += text;
    out += "\r\n";
  }
  return out;
}

// A caption's plain text with its rows and runs of spaces as one space, or
// empty for "{EDM}" and what holds no text.
std::wstring JoinedText(const CCLib::CaptionData* record, int64_t* shown) {
  CCLib::CaptionText markup;
  wchar_t* text = nullptr;
  int32_t count = 0;
  std::wstring joined;
  if (SUCCEEDED(CC608_DataToMarkup(record, &markup, true)) && markup.text &&
      SUCCEEDED(CC608_DataToText(record, &text, &count)) && text &&
      std::wstring(markup.text, static_cast<size_t>(markup.length)) != L"{EDM}") {
    std::wstring plain(text, static_cast<size_t>(count));
    for (size_t at; (at = plain.find(L"[br]")) != std::wstring::npos;) plain.replace(at, 4, L" ");
    for (wchar_t c : plain)
      if (!(c == L' ' && (joined.empty() || joined.back() == L' '))) joined.push_back(c);
    while (!joined.empty() && joined.back() == L' ') joined.pop_back();
    *shown = markup.time;
  }
  free(const_cast<wchar_t*>(markup.text));
  free(text);
  return joined;
}

using CaptionList = std::vector<std::pair<int64_t, std::wstring>>;

// Each caption at the time it shows.
HRESULT Listing(CCLib::CaptionData* record, void* user) {
  int64_t shown = 0;
  const std::wstring text = JoinedText(record, &shown);
  if (!text.empty()) static_cast<CaptionList*>(user)->push_back({shown, text});
  free(record);
  return S_OK;
}

// Each caption at the time its first pair is sent: where an SCC line made of
// it starts.
HRESULT ListingAtStart(CCLib::CaptionData* record, void* user) {
  int64_t shown = 0;
  const std::wstring text = JoinedText(record, &shown);
  if (!text.empty()) static_cast<CaptionList*>(user)->push_back({record->start, text});
  free(record);
  return S_OK;
}

// The program's caption text file of the cues: each at the drop-frame time
// code of its start frame on CC1, its rows joined by "[br]".
std::string ExchangeText(const std::vector<Cue>& cues) {
  std::string out = std::string(CCLib::kCaptionTextFileHeader) + "\n\n";
  for (const Cue& cue : cues) {
    const CCLib::CaptionTimecode t = CCLib::CaptionTimecode_FromTime(
        FrameToTime(TimeToFrame(cue.startMs * 10000, kNtsc), kNtsc), kNtsc);
    char stamp[32];
    snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d;%02d\\00\n", t.hours, t.minutes, t.seconds, t.frames);
    out += stamp;
    for (size_t r = 0; r < cue.rows.size(); ++r) out += (r ? "[br]" : "") + cue.rows[r];
    out += "\n\n";
  }
  return out;
}

// Keeps each record a reader delivers.
HRESULT KeepRecord(CCLib::CaptionData* record, void* user) {
  static_cast<std::vector<CCLib::CaptionData*>*>(user)->push_back(record);
  return S_OK;
}

CCLib::CaptionData* CopyOfRecord(int32_t index, void* user) {
  const auto& records = *static_cast<std::vector<CCLib::CaptionData*>*>(user);
  if (index < 0 || index >= static_cast<int32_t>(records.size())) return nullptr;
  auto* copy = static_cast<CCLib::CaptionData*>(malloc(records[index]->size));
  if (copy) memcpy(copy, records[index], records[index]->size);
  return copy;
}

// The captions of a caption text file sent by the caption text stream, each
// frame's records built into a v210 VANC packet and found again by the VANC
// text stream, whose side file is written at `side`.
HRESULT VancSideFile(const std::wstring& text, const std::wstring& side) {
  std::vector<CCLib::CaptionData*> records;
  CCLib::CaptionReader reader;
  reader.frameRate = kNtsc;
  reader.callback = KeepRecord;
  reader.user = &records;
  HRESULT hr = CCLib::CaptionFile_Import(text.c_str(), reader);
  int64_t frames = 0;
  for (const CCLib::CaptionData* r : records)
    frames = std::max(frames, TimeToFrame(r->display, kNtsc) + 2 * CCLib::kCaptionLatenessFrames);
  auto* source = new CCLib::CQzReadCCTextStream;
  auto* vanc = new CCLib::CQzReadVANCTextStream;
  IStream* pairs = nullptr;
  if (SUCCEEDED(hr)) hr = source->Setup(CopyOfRecord, static_cast<int32_t>(records.size()), kNtsc, &records,
                                        static_cast<uint32_t>(CCLib::kCaptionLatenessFrames), 0, 0);
  if (SUCCEEDED(hr)) hr = vanc->OpenSideFile(side.c_str(), kNtsc);
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &pairs);
  constexpr uint32_t kLine = 1920 / 48 * 128, kLines = 10;
  std::vector<uint8_t> lines(kLine * kLines);
  uint16_t sequence = 0;
  for (int64_t frame = 0; SUCCEEDED(hr) && frame < frames; ++frame) {
    ULARGE_INTEGER empty{};
    pairs->SetSize(empty);
    int64_t read = 0;
    QzCaptionReadInfo info{};
    hr = source->ReadCaptionBytes(pairs, frame, CCLib::kCaptionReadMostBytes, &read, &info);
    if (SUCCEEDED(hr))
      hr = CCLib::BuildVancCaptionPacket(lines.data(), kLine, kLine, kLines, true, pairs, kNtsc, &sequence);
    if (SUCCEEDED(hr)) hr = vanc->AddFrameVanc(lines.data(), kLine, kLine, kLines, true);
  }
  if (pairs) pairs->Release();
  source->Release();
  vanc->Release();  // the side file goes in place
  for (CCLib::CaptionData* r : records) free(r);
  return hr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string narrow = argv[1];
  const std::wstring folder = std::wstring(narrow.begin(), narrow.end()) + L"\\";
  const int seeds = atoi(argv[2]);
  std::ofstream listing((folder + L"captionfiles_ours.txt").c_str(), std::ios::binary);
  struct Format {
    const wchar_t* extension;
    std::string (*make)(const std::vector<Cue>&);
  };
  const Format formats[] = {{L".srt", Srt}, {L".smi", Sami}, {L".rt", RealText}, {L".mcc", Mcc}, {L"v.mcc", VancMcc}};
  for (int seed = 1; seed <= seeds; ++seed) {
    const std::vector<Cue> cues = Cues(static_cast<uint32_t>(seed));
    for (const Format& format : formats) {
      const std::wstring name = L"seed" + std::to_wstring(seed) + format.extension;
      const std::string bytes = format.make(cues);
      std::ofstream((folder + name).c_str(), std::ios::binary) << bytes;
      CaptionList captions;
      CCLib::CaptionReader reader;
      reader.frameRate = kNtsc;
      reader.callback = Listing;
      reader.user = &captions;
      const HRESULT hr = CCLib::CaptionFile_Import((folder + name).c_str(), reader);
      if (FAILED(hr)) {
        fprintf(stderr, "seed %d %ls: 0x%08lx\n", seed, format.extension, static_cast<unsigned long>(hr));
        return 1;
      }
      for (const auto& caption : captions) {
        listing << std::string(name.begin(), name.end()) << '\t' << caption.first << '\t'
                << std::string(caption.second.begin(), caption.second.end()) << '\n';
      }
    }
  }
  // The caption text file of each seed, converted to SCC: ffmpeg reads the
  // SCC file into the captions our import reads from the text file.
  for (int seed = 1; seed <= seeds; ++seed) {
    const std::wstring stem = folder + L"seed" + std::to_wstring(seed) + L"x";
    std::ofstream((stem + L".txt").c_str(), std::ios::binary) << ExchangeText(Cues(static_cast<uint32_t>(seed)));
    CaptionList captions;
    CCLib::CaptionReader reader;
    reader.frameRate = kNtsc;
    reader.callback = ListingAtStart;
    reader.user = &captions;
    HRESULT hr = CCLib::CaptionFile_Import((stem + L".txt").c_str(), reader);
    if (SUCCEEDED(hr)) hr = CC_TextFileToScc((stem + L".txt").c_str(), (stem + L".scc").c_str(), true, false);
    if (FAILED(hr)) {
      fprintf(stderr, "seed %d caption text file: 0x%08lx\n", seed, static_cast<unsigned long>(hr));
      return 1;
    }
    const std::string name = "seed" + std::to_string(seed) + "x.scc";
    for (const auto& caption : captions)
      listing << name << '\t' << caption.first << '\t' << std::string(caption.second.begin(), caption.second.end())
              << '\n';
    // The same captions through VANC packets into the VANC text stream's
    // side file: our reader finds the text file's captions in it, and
    // ffmpeg the captions our reader reads.
    hr = VancSideFile(stem + L".txt", stem + L"w.scc");
    CaptionList side;
    reader.user = &side;
    if (SUCCEEDED(hr)) hr = CCLib::CaptionFile_Import((stem + L"w.scc").c_str(), reader);
    bool same = SUCCEEDED(hr) && side.size() == captions.size();
    for (size_t i = 0; same && i < side.size(); ++i) same = side[i].second == captions[i].second;
    if (!same) {
      fprintf(stderr, "seed %d VANC side file: 0x%08lx, %zu captions for %zu\n", seed, static_cast<unsigned long>(hr),
              side.size(), captions.size());
      return 1;
    }
    const std::string sideName = "seed" + std::to_string(seed) + "xw.scc";
    for (const auto& caption : side)
      listing << sideName << '\t' << caption.first << '\t'
              << std::string(caption.second.begin(), caption.second.end()) << '\n';
  }
  return 0;
}
