/*
 * Reads Scenarist SCC caption files into timed caption records. CaptionFile_Read loads the file,
 * and CaptionFile_Parse turns its time codes into frames and hands the four-digit words to a
 * Decoder, one frame apart. The Decoder keeps the state of four channels and appends to the
 * caller's vector; a record is added when its text appears or its row ends, and gets its length
 * only when something later takes it off the screen. Pairs must therefore arrive in time order,
 * with Finish called last.
 */
#include "media/captionfile.h"

#include <cmath>
#include <cstdio>

#include "kernel/text/qzerrortext.h"

namespace {

constexpr char kSccHeader[] = "Scenarist_SCC V1.0";
// 64 MiB, which also keeps the size well inside the DWORD that ReadFile takes.
constexpr uint32_t kMaxFileBytes = 64u << 20;
constexpr size_t kMaxCaptionChars = 4000;

// Control codes (second byte, channel 1 form with first byte 0x14).
constexpr uint8_t kResumeCaptionLoading = 0x20;
constexpr uint8_t kBackspace = 0x21;
// Command treats the range from 0x25 to 0x27 alike; the number of rows is not kept.
constexpr uint8_t kRollUp2 = 0x25, kRollUp4 = 0x27;
constexpr uint8_t kResumeDirectCaptioning = 0x29;
constexpr uint8_t kEraseDisplayed = 0x2C;
constexpr uint8_t kCarriageReturn = 0x2D;
constexpr uint8_t kEraseNonDisplayed = 0x2E;
constexpr uint8_t kEndOfCaption = 0x2F;

// The 608 basic characters that differ from ASCII.
wchar_t BasicChar(uint8_t c) {
  switch (c) {
    case 0x2A: return L'\u00E1';
    case 0x5C: return L'\u00E9';
    case 0x5E: return L'\u00ED';
    case 0x5F: return L'\u00F3';
    case 0x60: return L'\u00FA';
    case 0x7B: return L'\u00E7';
    case 0x7C: return L'\u00F7';
    case 0x7D: return L'\u00D1';
    case 0x7E: return L'\u00F1';
    case 0x7F: return L'\u2588';
    default: return static_cast<wchar_t>(c);
  }
}

// Indexed by the second byte less 0x30: 0x37 gives entry 7, the music note.
const wchar_t kSpecialChars[16] = {L'\u00AE', L'\u00B0', L'\u00BD', L'\u00BF', L'\u2122', L'\u00A2', L'\u00A3', L'\u266A',
                                   L'\u00E0', L' ',      L'\u00E8', L'\u00E2', L'\u00EA', L'\u00EE', L'\u00F4', L'\u00FB'};

enum class Mode { kPopOn, kRollUp, kPaintOn };

// One 608 data channel's decoding state.
struct Channel {
  Mode mode = Mode::kPopOn;
  std::wstring loading;      // pop-on: the non-displayed memory
  std::wstring line;         // roll-up, paint-on: the current row
  // The words in hex since the last record of this channel; Emit moves them into the next record.
  std::wstring data;
  int64_t lineStart = -1;
  // An index, because a pointer into the vector would break when it grows.
  int shown = -1;            // index of the caption on screen, -1 for none
};

void Append(std::wstring* text, wchar_t c) {
  if (text->size() < kMaxCaptionChars) text->push_back(c);
}

// Adds no break to empty text or after another break, so several row addresses in succession give
// one line break.
void NewRow(std::wstring* text) {
  if (!text->empty() && text->back() != L'\n') Append(text, L'\n');
}

std::wstring Trimmed(const std::wstring& text) {
  size_t a = 0, b = text.size();
  while (a < b && (text[a] == L' ' || text[a] == L'\n')) ++a;
  while (b > a && (text[b - 1] == L' ' || text[b - 1] == L'\n')) --b;
  // Blank text leaves `a` equal to `b` and gives an empty string, which Emit and EmitLine take as
  // nothing to show.
  return text.substr(a, b - a);
}

class Decoder {
 public:
  explicit Decoder(std::vector<CaptionRecord>* out) : out_(out) {}

  void Pair(int64_t time, uint8_t b1, uint8_t b2, const char* hex) {
    // Drops the parity bit, so 0x94 0x2C is handled as 0x14 0x2C. `hex` still has the word as
    // written.
    b1 &= 0x7F;
    b2 &= 0x7F;
    if (b1 == 0 && b2 == 0) return;  // padding
    if (b1 >= 0x10 && b1 <= 0x1F) {
      const bool same = b1 == lastControl_[0] && b2 == lastControl_[1];
      lastControl_[0] = b1;
      lastControl_[1] = b2;
      if (same) return;  // control codes are sent twice
      // 0x14 selects the first channel of the field and 0x1C the second. `field_` is added to
      // that, so it must not exceed 2, or the index would leave channels_.
      current_ = ((b1 & 0x08) ? 1 : 0) + field_;
      const uint8_t code = b1 & 0x17;  // channel 1 form
      Channel& ch = channels_[current_];
      AddHex(&ch, hex);
      if ((code == 0x14 || code == 0x15) && b2 >= 0x20 && b2 <= 0x2F) {
        Command(time, ch, b2);
      } else if (code == 0x11 && b2 >= 0x30 && b2 <= 0x3F) {
        Append(Target(ch), kSpecialChars[b2 - 0x30]);
      } else if (code == 0x11 && b2 >= 0x20 && b2 <= 0x2F) {
        Append(Target(ch), L' ');  // a mid-row style change shows as a space
      } else if ((code == 0x12 || code == 0x13) && b2 >= 0x20 && b2 <= 0x3F) {
        std::wstring* t = Target(ch);
        if (!t->empty()) t->pop_back();  // an extended character replaces its fallback
        Append(t, L'?');
      } else if (code >= 0x10 && code <= 0x17 && b2 >= 0x40) {
        NewRow(Target(ch));  // a preamble address: a new row
      }
      return;
    }
    // Text in between makes the next control code count as new, even if it equals the last one.
    lastControl_[0] = lastControl_[1] = 0;
    if (b1 < 0x20) return;
    Channel& ch = channels_[current_];
    AddHex(&ch, hex);
    // The first character dates the row for roll-up and paint-on; pop-on captions are dated by the
    // code that shows them.
    if (ch.lineStart < 0) ch.lineStart = time;
    Append(Target(ch), BasicChar(b1));
    // A lone character comes with a zero second byte, which adds nothing.
    if (b2 >= 0x20) Append(Target(ch), BasicChar(b2));
  }

  // Emits rows still open at the end of the file. The time -1 leaves them on screen, so the last
  // record's length stays 0. Pop-on text that was never shown is dropped.
  void Finish() {
    for (Channel& ch : channels_)
      if (ch.mode != Mode::kPopOn) EmitLine(ch, -1);
  }
  void SetField(int field) { field_ = field; }

 private:
  std::wstring* Target(Channel& ch) { return ch.mode == Mode::kPopOn ? &ch.loading : &ch.line; }
  void AddHex(Channel* ch, const char* hex) {
    if (ch->data.size() > kMaxCaptionChars) return;
    if (!ch->data.empty()) ch->data.push_back(L' ');
    for (const char* p = hex; *p; ++p) ch->data.push_back(static_cast<wchar_t>(*p));
  }
  void EndShown(Channel& ch, int64_t time) {
    if (ch.shown >= 0 && size_t(ch.shown) < out_->size()) {
      CaptionRecord& r = (*out_)[ch.shown];
      // A length already set is kept, and a time not after the start is ignored, so a length is
      // never negative.
      if (r.length == 0 && time > r.start) r.length = time - r.start;
    }
    ch.shown = -1;
  }
  void Emit(Channel& ch, int64_t start, const std::wstring& text) {
    const std::wstring plain = Trimmed(text);
    if (plain.empty() || out_->size() >= kCaptionMaxRecords) return;
    CaptionRecord record;
    record.start = start;
    // The channel's index from 0 to 3, so `ch` must be an element of channels_ and not a copy.
    record.type = static_cast<int32_t>(&ch - channels_);
    record.text = plain;
    record.data = ch.data;
    out_->push_back(std::move(record));
    ch.shown = static_cast<int>(out_->size() - 1);
    ch.data.clear();
  }
  void EmitLine(Channel& ch, int64_t time) {
    if (!Trimmed(ch.line).empty()) {
      // The row before ends where this one began. With rows begun at 1 s and 3 s, the first is
      // emitted at its carriage return with start 1 s and gets its length of 2 s when the second
      // is emitted.
      EndShown(ch, ch.lineStart);
      Emit(ch, ch.lineStart, ch.line);
    }
    // A real time also ends the row just emitted, as an erase does; -1 leaves it on screen after a
    // carriage return.
    if (time >= 0) EndShown(ch, time);
    ch.line.clear();
    ch.lineStart = -1;
  }
  void Command(int64_t time, Channel& ch, uint8_t code) {
    switch (code) {
      case kResumeCaptionLoading: ch.mode = Mode::kPopOn; break;
      case kResumeDirectCaptioning: ch.mode = Mode::kPaintOn; break;
      case kBackspace: {
        std::wstring* t = Target(ch);
        if (!t->empty()) t->pop_back();
        break;
      }
      case kEraseDisplayed:
        if (ch.mode != Mode::kPopOn) EmitLine(ch, time);
        EndShown(ch, time);
        break;
      case kEraseNonDisplayed: ch.loading.clear(); break;
      case kEndOfCaption:
        // The old caption ends at the very time the new one starts. This order matters, because
        // Emit overwrites `shown`.
        EndShown(ch, time);
        Emit(ch, time, ch.loading);
        ch.loading.clear();
        break;
      case kCarriageReturn:
        if (ch.mode != Mode::kPopOn) EmitLine(ch, -1);
        else NewRow(&ch.loading);
        break;
      default:
        if (code >= kRollUp2 && code <= kRollUp4) {
          // Text loaded but never shown is discarded when roll-up begins.
          if (ch.mode == Mode::kPopOn) ch.loading.clear();
          ch.mode = Mode::kRollUp;
        }
        break;
    }
  }

  std::vector<CaptionRecord>* out_;
  Channel channels_[4];
  int current_ = 0;
  int field_ = 0;
  uint8_t lastControl_[2] = {0, 0};
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "HH:MM:SS:FF" (";" or "." before the frames for drop-frame time code) in frames.
bool ParseTimeCode(const std::string& text, double rate, int64_t* frames, bool* dropFrame) {
  int h, m, s, f;
  char sep;
  if (std::sscanf(text.c_str(), "%d:%d:%d%c%d", &h, &m, &s, &sep, &f) != 5) return false;
  if (h < 0 || m < 0 || m > 59 || s < 0 || s > 59 || f < 0 || f > 99 || h > 99) return false;
  // The time code counts whole frames, so 29.97 counts as 30 and 23.976 as 24.
  const int nominal = static_cast<int>(std::lround(rate));
  *dropFrame = sep == ';' || sep == '.';
  int64_t total = (int64_t(h) * 3600 + m * 60 + s) * nominal + f;
  if (*dropFrame && nominal == 30) {
    const int64_t minutes = int64_t(h) * 60 + m;
    // Drop-frame code skips two frame numbers a minute except in every tenth: 00:10:00;00 is 18000
    // - 2 * (10 - 1) = 17982 frames.
    total -= 2 * (minutes - minutes / 10);
  }
  *frames = total;
  return true;
}

}  // namespace

// Fails on a missing header, a bad time code or a malformed word. The vector is cleared at the
// start only, so records decoded before a bad line remain in it.
HRESULT CaptionFile_Parse(const std::string& text, double frameRate, std::vector<CaptionRecord>* captions) {
  if (!captions) return E_POINTER;
  captions->clear();
  const double rate = frameRate > 0.0001 ? frameRate : kCaptionDefaultFrameRate;
  size_t at = 0;
  if (text.size() >= 3 && static_cast<uint8_t>(text[0]) == 0xEF && static_cast<uint8_t>(text[1]) == 0xBB &&
      static_cast<uint8_t>(text[2]) == 0xBF)
    at = 3;  // a byte-order mark
  if (text.compare(at, sizeof(kSccHeader) - 1, kSccHeader) != 0) return E_FAIL;
  // From here `at` stands on the line break before the next line. A header without a break after
  // it gives success with no captions.
  at = text.find('\n', at);
  Decoder decoder(captions);
  int64_t previous = -1;
  while (at != std::string::npos && at < text.size()) {
    const size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) continue;
    const size_t tab = line.find_first_of("\t ");
    int64_t frame = 0;
    bool drop = false;
    if (tab == std::string::npos || !ParseTimeCode(line.substr(0, tab), rate, &frame, &drop)) return E_FAIL;
    if (frame < previous) frame = previous;  // time goes forward: a line before the last one follows it
    size_t p = tab;
    while (p < line.size()) {
      while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
      if (p >= line.size()) break;
      if (p + 4 > line.size()) return E_FAIL;
      int d[4];
      for (int i = 0; i < 4; ++i) d[i] = HexDigit(line[p + i]);
      if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0 || (p + 4 < line.size() && line[p + 4] != ' ' && line[p + 4] != '\t'))
        return E_FAIL;
      const char hex[5] = {line[p], line[p + 1], line[p + 2], line[p + 3], 0};
      // From frames to 100 ns units: frame 30 at 30000/1001 is 10010000. Computed from the frame
      // count each time, so rounding does not add up.
      const int64_t time = static_cast<int64_t>(std::llround(frame * 1e7 / rate));
      decoder.Pair(time, static_cast<uint8_t>(d[0] * 16 + d[1]), static_cast<uint8_t>(d[2] * 16 + d[3]), hex);
      ++frame;
      p += 4;
    }
    // The frame after the line's last word: ten words from frame 30 leave 40, and the next line
    // cannot start before that.
    previous = frame;
  }
  decoder.Finish();
  return S_OK;
}

HRESULT CaptionFile_Read(const wchar_t* path, double frameRate, std::vector<CaptionRecord>* captions) {
  if (!path || !captions) return E_POINTER;
  captions->clear();
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return QzErrorHandler_TranslateWin(GetLastError());
  LARGE_INTEGER size{};
  std::string text;
  HRESULT hr = S_OK;
  if (!GetFileSizeEx(file, &size) || size.QuadPart > kMaxFileBytes) {
    hr = E_FAIL;
  } else {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file skips the read and then fails in CaptionFile_Parse for want of the header.
    if (!text.empty() && (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr) ||
                          got != text.size()))
      hr = E_FAIL;
  }
  CloseHandle(file);
  return SUCCEEDED(hr) ? CaptionFile_Parse(text, frameRate, captions) : hr;
}
