/*
 * Turns the text of an edit decision list into event rows and applies them to a project. Each line
 * is upper-cased and sent to one of two line parsers, chosen by dialect, which gather edit lines,
 * names and delays in one CmxParseState. Rows are then built from the edit lines, joined where one
 * continues another, and given tracks. That order matters: joining needs the black rows, and the
 * choice of track needs the joined lengths. Key, black and master rows take part in these steps
 * and are dropped only at the end.
 */
#include "interchange/edl/cmxedl.h"

#include <cwctype>

#include "interchange/edl/edllist.h"
#include "interchange/edl/edltable.h"
#include "interchange/edl/edltext.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/opentypes.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/core/projectlock.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr int32_t kControllerFramesPerSecond = 30;
constexpr int32_t kFieldLimit = 100000;
// Two times this far apart still count as equal when rows are joined. The unit is that of
// TimeCode_ToNanos.
constexpr int64_t kJoinTolerance = 2;
constexpr wchar_t kDefaultDissolve[] = L"ADDITIVE DISSOLVE";

std::wstring Cut(const wchar_t* text, size_t limit) {
  std::wstring s = text ? text : L"";
  if (s.size() > limit) s.resize(limit);
  return s;
}

std::wstring Trimmed(const wchar_t* text, size_t limit) {
  std::wstring s = text ? text : L"";
  const size_t first = s.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return L"";
  const size_t last = s.find_last_not_of(L" \t");
  return Cut(s.substr(first, last - first + 1).c_str(), limit);
}

// A null token matches nothing, so chains such as Is(tokens.Take(), ...) && Is(tokens.Take(), ...)
// need no check of their own for a line that ends early.
bool Is(const wchar_t* token, const wchar_t* word) { return token && wcscmp(token, word) == 0; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// A missing token fails like a malformed one, so callers can pass tokens.Take() straight in.
bool ParseTime(const wchar_t* token, int32_t mode, EdlTimeCode* tc) { return token && TimeCode_Parse(token, mode, tc); }

// The latest edit line that is (cut) or is not (!cut) a cut, or null.
CmxEditLine* LatestLine(CmxParseState* state, bool cut) {
  for (size_t i = state->lines.size(); i-- > 0;) {
    // Everything other than "C" counts as not a cut, keys included, so a TO name or an effect name
    // can land on a key line.
    if ((state->lines[i].transition == L"C") == cut) return &state->lines[i];
  }
  return nullptr;
}

// A comment naming the clip of the latest cut (or non-cut) line, and the line
// before it when it plays the same reel and has no name yet.
void NameLatest(CmxParseState* state, bool cut, const std::wstring& name) {
  CmxEditLine* line = LatestLine(state, cut);
  if (!line) return;
  if (line->clipName.empty()) line->clipName = name;
  if (line != &state->lines.front()) {
    CmxEditLine* before = line - 1;
    if (before->reel == line->reel && before->clipName.empty()) before->clipName = name;
  }
}

// Returns false when a token is missing or a time does not parse, which ends the whole parse with
// an error. The line is added to the state only after every field has been read, so a failure
// leaves no half-filled edit.
bool ParseCmxEditLine(EdlTokens& tokens, CmxParseState* state, const wchar_t* first) {
  CmxEditLine line;
  line.editNumber = EdlText_Long(first);
  const wchar_t* reel = tokens.Take();
  const wchar_t* channel = tokens.Take();
  if (!reel || !channel) return false;
  // Black on video makes no edit line. Returning here also leaves the pending split delays in
  // place for the next edit line.
  if (Is(reel, L"BL") && Is(channel, L"V")) return true;
  const wchar_t* transition = tokens.Take();
  if (!transition) return false;
  line.reel = Cut(reel, kCmxShortText);
  line.channel = Cut(channel, kCmxShortText);
  line.transition = Cut(transition, kCmxShortText);
  // A key carries one extra token, which is dropped; a cut carries none; any other transition is
  // followed by its duration in frames. Taking the wrong number here would shift all four time
  // codes.
  if (line.transition == L"K") {
    if (!tokens.Take()) return false;
  } else if (line.transition != L"C") {
    const wchar_t* duration = tokens.Take();
    if (!duration) return false;
    line.duration = EdlText_Long(duration);
  }
  // Source times follow the latest FCM line, while record times are read as non-drop whatever that
  // line said.
  line.sourceMode = state->frameCodeMode;
  line.recordMode = kTimeCodeModeNonDrop;
  if (!ParseTime(tokens.Take(), line.sourceMode, &line.sourceIn) ||
      !ParseTime(tokens.Take(), line.sourceMode, &line.sourceOut) ||
      !ParseTime(tokens.Take(), kTimeCodeModeNonDrop, &line.recordIn) ||
      !ParseTime(tokens.Take(), kTimeCodeModeNonDrop, &line.recordOut))
    return false;
  line.audioRowDelay = state->pendingVideoDelay;
  line.videoRowDelay = state->pendingAudioDelay;
  line.audioRowDelay.mode = line.videoRowDelay.mode = state->frameCodeMode;
  // A split applies to one edit line only, so the delays are cleared once they are used.
  state->pendingVideoDelay = state->pendingAudioDelay = EdlTimeCode{};
  state->lines.push_back(std::move(line));
  return true;
}

}  // namespace

// True means the line was used or may be ignored, and false stops the parse. Unknown words are
// ignored, so only a known statement with missing or bad parts is an error.
bool CmxEdl_ParseCmxLine(const std::wstring& text, CmxParseState* state) {
  EdlTokens tokens(text);
  const wchar_t* first = tokens.Take();
  if (!first) return true;
  const bool reelDialect = state->dialect == OPENTYPE_EDL_REEL;
  const bool titleDialect = state->dialect == OPENTYPE_EDL_TITLE;
  if (Is(first, L"TITLE:")) {
    state->title = Trimmed(tokens.Rest(), kCmxClipName);
    return true;
  }
  if (Is(first, L"FCM:")) {
    // Only the exact word DROP selects drop-frame; any other word selects non-drop, and a bare
    // FCM: keeps the mode as it was.
    if (const wchar_t* mode = tokens.Take())
      state->frameCodeMode = Is(mode, L"DROP") ? kTimeCodeModeDrop : kTimeCodeModeNonDrop;
    return true;
  }
  if (Is(first, L"M/S") || Is(first, L"KEY") || Is(first, L"M2")) return true;
  if (reelDialect && Is(first, L"EFFECTS")) {
    if (!tokens.Take() || !tokens.Take()) return false;  // NAME IS
    if (CmxEditLine* line = LatestLine(state, false)) line->effectName = Trimmed(tokens.Rest(), kCmxShortText);
    return true;
  }
  if (reelDialect && Is(first, L"REEL")) {
    const wchar_t* reel = tokens.Take();
    if (!reel || !Is(tokens.Take(), L"IS") || !Is(tokens.Take(), L"CLIP")) return false;
    const std::wstring name = Trimmed(tokens.Rest(), kCmxClipName);
    // The name goes to every edit line read so far with this reel, replacing earlier names. Edit
    // lines that follow are not touched, so the comment has to come after the edits it names.
    for (CmxEditLine& line : state->lines)
      if (line.reel == reel) line.clipName = name;
    return true;
  }
  if (reelDialect && Is(first, L"SPLIT:")) {
    const wchar_t* kind = tokens.Take();
    const bool audio = Is(kind, L"AUDIO");
    if (!audio && !Is(kind, L"VIDEO")) return false;
    const wchar_t* delay = tokens.Take();
    if (!delay || wcsncmp(delay, L"DELAY=", 6) != 0) return false;
    // The time may be joined to the keyword or stand as the next token: both "DELAY=" plus time
    // and "DELAY= " plus time are read.
    const wchar_t* time = delay[6] ? delay + 6 : tokens.Take();
    EdlTimeCode tc{};
    if (!ParseTime(time, state->frameCodeMode, &tc)) return false;
    (audio ? state->pendingAudioDelay : state->pendingVideoDelay) = tc;
    return true;
  }
  if (titleDialect && first[0] == L'*') {
    // Accepts the star joined to the keyword as well as apart from it: "*FROM" and "* FROM" give
    // the same keyword.
    const wchar_t* keyword = first[1] ? first + 1 : tokens.Take();
    if (Is(keyword, L"FROM") || Is(keyword, L"TO")) {
      if (Is(tokens.Take(), L"CLIP") && Is(tokens.Take(), L"NAME:"))
        NameLatest(state, Is(keyword, L"FROM"), Trimmed(tokens.Rest(), kCmxClipName));
    } else if (Is(keyword, L"REEL")) {
      const wchar_t* reel = tokens.Take();
      // In this dialect a REEL comment speaks of the edit line just read, and it is passed over
      // when the reels differ. The line before gets the name only if it plays the same reel and
      // has none.
      if (reel && Is(tokens.Take(), L"IS") && Is(tokens.Take(), L"CLIP") && !state->lines.empty()) {
        const std::wstring name = Trimmed(tokens.Rest(), kCmxClipName);
        CmxEditLine& last = state->lines.back();
        if (last.reel == reel) {
          last.clipName = name;
          if (state->lines.size() > 1) {
            CmxEditLine& before = state->lines[state->lines.size() - 2];
            if (before.reel == last.reel && before.clipName.empty()) before.clipName = name;
          }
        }
      }
    } else if (Is(keyword, L"EFFECT")) {
      if (Is(tokens.Take(), L"NAME:"))
        if (CmxEditLine* line = LatestLine(state, false)) line->effectName = Trimmed(tokens.Rest(), kCmxShortText);
    }
    return true;
  }
  if (IsDigit(first[0])) return ParseCmxEditLine(tokens, state, first);
  return true;
}

namespace {

// Seconds, any separator, frames: "01:10" is 40 frames.
int32_t ControllerFrames(const wchar_t* token, int32_t* seconds, int32_t* frames) {
  *seconds = *frames = 0;
  const wchar_t* p = token;
  while (*p && !IsDigit(*p)) ++p;
  auto number = [&p]() {
    int32_t value = 0;
    // Digits past the sixth are read but dropped: 99999 may still grow to 999999, and then the
    // value stays. With both fields at that limit the sum is 999999 * 30 + 999999 = 30999969,
    // which fits an int32_t.
    for (; IsDigit(*p); ++p)
      if (value < kFieldLimit) value = value * 10 + (*p - L'0');
    return value;
  };
  *seconds = number();
  // Steps over exactly one separator, whatever it is. At the end of the token it stays put, so
  // "12" gives 12 seconds and 0 frames.
  if (*p) ++p;
  *frames = number();
  return *seconds * kControllerFramesPerSecond + *frames;
}

// The narrow dialect marks drop-frame with a comma, the others with a semicolon.
bool HasDropMark(const wchar_t* token, int dialect) {
  return wcschr(token, dialect == OPENTYPE_EDL_KQX_NARROW ? L',' : L';') != nullptr;
}

// False when the line is incomplete.
bool ParseControllerEditLine(EdlTokens& tokens, CmxParseState* state, const wchar_t* first) {
  CmxEditLine line;
  line.editNumber = EdlText_Long(first);
  const wchar_t* reel = tokens.Take();
  const wchar_t* channel = tokens.Take();
  if (!reel || !channel) return false;
  // Black on video alone is skipped. On other channels it is kept under the name BL, so that
  // CmxEdl_JoinRows can let it lengthen the row before it; CmxEdl_Parse drops what is left of it.
  if (Is(reel, L"BLK")) {
    if (Is(channel, L"V")) return true;
    reel = L"BL";
  }
  line.reel = Cut(reel, kCmxShortText);
  line.channel = Cut(channel, kCmxShortText);
  const wchar_t* transition = tokens.Take();
  // A2 in the place of the transition is a second channel. The edit then covers video and audio,
  // which VA2 tells TwoRows by its prefix, and the real transition is the next token.
  if (Is(transition, L"A2")) {
    line.channel = L"VA2";
    transition = tokens.Take();
  }
  if (!transition) return false;
  line.transition = Cut(transition, kCmxShortText);
  if (line.transition == L"K") {
    if (!tokens.Take()) return false;
  } else if (line.transition != L"C") {
    const wchar_t* duration = tokens.Take();
    if (!duration) return false;
    int32_t s = 0, f = 0;
    line.duration = ControllerFrames(duration, &s, &f);
  }
  const wchar_t* sourceIn = tokens.Take();
  // A signed token before the source times is a split delay: "+01:10" delays the audio row by 1
  // second and 10 frames, and a minus sign puts the delay on the video row. The true source start
  // follows it.
  if (sourceIn && (sourceIn[0] == L'+' || sourceIn[0] == L'-')) {
    int32_t s = 0, f = 0;
    ControllerFrames(sourceIn + 1, &s, &f);
    const EdlTimeCode delay{kTimeCodeModeNonDrop, 0, 0, s, f, 0};
    (sourceIn[0] == L'+' ? line.audioRowDelay : line.videoRowDelay) = delay;
    sourceIn = tokens.Take();
  }
  const wchar_t* sourceOut = tokens.Take();
  const wchar_t* recordIn = tokens.Take();
  const wchar_t* recordOut = tokens.Take();
  if (!sourceIn || !sourceOut || !recordIn || !recordOut) return false;
  // The start of each pair decides the mode for both of its times; the mark on the end time is not
  // looked at.
  line.sourceMode = HasDropMark(sourceIn, state->dialect) ? kTimeCodeModeDrop : kTimeCodeModeNonDrop;
  line.recordMode = HasDropMark(recordIn, state->dialect) ? kTimeCodeModeDrop : kTimeCodeModeNonDrop;
  if (!ParseTime(sourceIn, line.sourceMode, &line.sourceIn) || !ParseTime(sourceOut, line.sourceMode, &line.sourceOut) ||
      !ParseTime(recordIn, line.recordMode, &line.recordIn) || !ParseTime(recordOut, line.recordMode, &line.recordOut))
    return false;
  if (line.transition != L"C" && line.transition != L"K") line.effectName = Cut(state->effectName.c_str(), kCmxShortText);
  // A cut plays the clip named as from, any other transition the clip named as to. Unlike in the
  // other parser, the names come before the edit line and wait in the state; black gets none.
  if (line.reel != L"BL") line.clipName = Cut((line.transition != L"C" ? state->toClip : state->fromClip).c_str(), kCmxClipName);
  // The wide dialect fills the from name first and the to name second, so it must be empty again
  // for the REEL lines of the next edit.
  if (state->dialect == OPENTYPE_EDL_KQX) state->fromClip.clear();
  state->lines.push_back(std::move(line));
  return true;
}

}  // namespace

bool CmxEdl_ParseControllerLine(const std::wstring& text, CmxParseState* state) {
  size_t at = 0;
  while (at < text.size() && text[at] < L'*') ++at;
  if (at >= text.size()) return true;
  EdlTokens tokens(text.substr(at), true);
  const wchar_t* first = tokens.Take();
  if (!first) return true;
  const bool wide = state->dialect == OPENTYPE_EDL_KQX;
  if (Is(first, L"TITLE:")) {
    state->title = Trimmed(tokens.Rest(), kCmxClipName);
    return true;
  }
  if (wide && (Is(first, L"@CREATED") || Is(first, L"AUDIO") || Is(first, L"VIDEO"))) return true;
  if (wide && Is(first, L"EFFECTS")) {
    if (!tokens.Take() || !tokens.Take()) return false;  // NAME IS
    state->effectName = Trimmed(tokens.Rest(), kCmxNameBuffer);
    return true;
  }
  if (wide && Is(first, L"REEL")) {
    const wchar_t* reel = tokens.Take();
    if (!reel || !Is(tokens.Take(), L"IS") || !Is(tokens.Take(), L"CLIP")) return false;
    const std::wstring name = Trimmed(tokens.Rest(), kCmxNameBuffer);
    (state->fromClip.empty() ? state->fromClip : state->toClip) = name;
    return true;
  }
  if (!wide && (Is(first, L"FROM") || Is(first, L"TO"))) {
    if (Is(tokens.Take(), L"CLIP") && Is(tokens.Take(), L"NAME:"))
      (Is(first, L"FROM") ? state->fromClip : state->toClip) = Trimmed(tokens.Rest(), kCmxNameBuffer);
    return true;
  }
  if (!wide && Is(first, L"EFFECT")) {
    if (Is(tokens.Take(), L"NAME:")) state->effectName = Trimmed(tokens.Rest(), kCmxNameBuffer);
    return true;
  }
  // An incomplete edit line is an error in the wide dialect only; the narrow one passes over it
  // and goes on.
  if (IsDigit(first[0])) return ParseControllerEditLine(tokens, state, first) || !wide;
  return true;
}

namespace {

// These channels carry picture and sound, so one edit line becomes a video row and an audio row.
bool TwoRows(const std::wstring& channel) {
  return channel == L"AA/V" || channel == L"A2/V" || channel == L"B" || channel.rfind(L"VA", 0) == 0;
}

// Makes the row for one side of an edit line. Only the delay kept for that media type moves the
// row, so picture and sound of one edit can start at different times.
EdlRow MakeRow(const CmxEditLine& line, int32_t lineIndex, int32_t mediaType, int64_t origin) {
  EdlRow row;
  row.lineIndex = lineIndex;
  row.mediaType = mediaType;
  row.reel = line.reel;
  row.transition = line.transition;
  row.fileName = line.clipName;
  row.effectName = line.effectName;
  const EdlTimeCode& delay = mediaType == QZTRACK_AUDIO ? line.audioRowDelay : line.videoRowDelay;
  // Times are counted from the record start of the first edit line: if that is 01:00:00:00, an
  // edit recorded at 01:00:10:00 without a delay starts ten seconds in.
  row.start = TimeCode_ToNanos(TimeCode_Add(line.recordIn, delay)) - origin;
  row.length = TimeCode_ToNanos(line.recordOut) - TimeCode_ToNanos(line.recordIn);
  row.streamStart = TimeCode_ToNanos(TimeCode_Add(line.sourceIn, delay));
  row.streamLength = TimeCode_ToNanos(TimeCode_Add(TimeCode_Subtract(line.sourceOut, line.sourceIn), delay));
  row.playRate = 1.0;
  row.sustainGain = 1.0;
  row.curveIn = row.curveOut = row.curveInR = row.curveOutR = 1;
  row.color = -1;
  row.fadeFlag = 1;
  return row;
}

}  // namespace

std::vector<EdlRow> CmxEdl_BuildRows(const CmxParseState& state) {
  std::vector<EdlRow> rows;
  if (state.lines.empty()) return rows;
  // The origin is the first line in the text and not the earliest one, so an edit listed later but
  // recorded earlier gets a negative start.
  const int64_t origin = TimeCode_ToNanos(state.lines.front().recordIn);
  for (size_t i = 0; i < state.lines.size(); ++i) {
    const CmxEditLine& line = state.lines[i];
    // 0 means no row; a channel with a single row leaves the second place at 0.
    int32_t types[2] = {0, 0};
    if (TwoRows(line.channel)) {
      types[0] = QZTRACK_VIDEO;
      types[1] = QZTRACK_AUDIO;
    } else {
      // Any channel other than V alone, and not in TwoRows, counts as sound.
      types[0] = line.channel == L"V" ? QZTRACK_VIDEO : QZTRACK_AUDIO;
    }
    for (int32_t type : types) {
      if (!type) continue;
      EdlRow row = MakeRow(line, static_cast<int32_t>(i), type, origin);
      const bool cutOrKey = line.transition == L"C" || line.transition == L"K";
      // A wipe concerns the picture only: its video row gets a transition, while its audio row is
      // treated as a straight cut. A dissolve concerns both.
      const bool transition = type == QZTRACK_VIDEO ? !cutOrKey : line.transition == L"D";
      if (transition) {
        // The duration is a frame count. The incoming row keeps its start and length, and the
        // outgoing row is extended by the same amount so that the two overlap.
        const int64_t overlap = TimeCode_ToNanos(TimeCode_FromFrames(line.duration, kTimeCodeModeNonDrop));
        row.transitionLength = overlap;
        // The outgoing event is the latest row of the same kind from an earlier edit line: it grows over the dissolve.
        for (size_t k = rows.size(); k-- > 0;) {
          if (rows[k].mediaType != type || rows[k].lineIndex == row.lineIndex) continue;
          rows[k].length += overlap;
          rows[k].streamLength += overlap;
          break;
        }
        if (row.effectName.empty()) row.effectName = kDefaultDissolve;
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Merges a row into the one it continues: same media type, same reel or black, and both timeline
// and source positions following on. A row from 0 to 100 takes in one starting at 101 if the
// source follows as closely. Every pair is tried in both directions, so the rows need not be in
// time order.
void CmxEdl_JoinRows(std::vector<EdlRow>* rows) {
  auto within = [](int64_t a, int64_t b) { return a - b <= kJoinTolerance && b - a <= kJoinTolerance; };
  for (size_t i = 0; i < rows->size(); ++i) {
    for (size_t j = 0; j < rows->size();) {
      // The references are taken anew on each pass, because the erase below moves the elements
      // they point to.
      EdlRow& p = (*rows)[i];
      const EdlRow& q = (*rows)[j];
      // The times first: they rule out almost every pair without a text compare.
      const bool joins = j != i && within(q.start, p.start + p.length) && q.mediaType == p.mediaType &&
                         within(q.streamStart, p.streamStart + p.streamLength) && (q.reel == p.reel || q.reel == L"BL");
      if (!joins) {
        ++j;
        continue;
      }
      p.length += q.length;
      p.streamLength += q.streamLength;
      // j is not advanced after this, since the next row has moved into its place.
      rows->erase(rows->begin() + static_cast<std::ptrdiff_t>(j));
      // Removing a row before p moves p down by one, and i has to follow or it would point at the
      // next row.
      if (j < i) --i;
    }
  }
}

// Puts video on track 1 and gives each audio row a new track unless it can share that of the
// nearest earlier audio row. Cuts at 0-10, 10-20 and 15-25 get tracks 0, 0 and 1: the second
// starts as the first ends, the third overlaps the second. Rows must already be joined, as the
// test uses their final lengths.
void CmxEdl_AssignTracks(std::vector<EdlRow>* rows) {
  int32_t counter = 0;
  for (size_t i = 0; i < rows->size(); ++i) {
    EdlRow& row = (*rows)[i];
    row.layer = 0;
    if (row.mediaType == QZTRACK_VIDEO) {
      row.track = 1;
      continue;
    }
    row.track = counter++;
    for (size_t k = i; k-- > 0;) {
      const EdlRow& earlier = (*rows)[k];
      if (earlier.mediaType != QZTRACK_AUDIO || earlier.reel == L"MASTER") continue;
      // A row with a transition shares the track even though it overlaps, because the outgoing row
      // was lengthened to run under it.
      if (row.start >= earlier.start + earlier.length || row.transition != L"C") {
        row.track = earlier.track;
        // Gives back the number taken above, so that shared tracks leave no gap in the count.
        --counter;
      }
      // Only the nearest audio row that is not MASTER is looked at; a track further back that is
      // free by then is not used again.
      break;
    }
  }
}


HRESULT CmxEdl_Parse(const char* bytes, size_t size, int dialect, EdlList* list, EdlJobControl* job) {
  if (!list) return E_POINTER;
  *list = EdlList{};
  list->refusedRowStops = false;
  list->prerenderedLength = true;
  // The range test relies on the dialect constants being consecutive, from OPENTYPE_EDL_REEL to
  // OPENTYPE_EDL_KQX_NARROW.
  if (dialect < OPENTYPE_EDL_REEL || dialect > OPENTYPE_EDL_KQX_NARROW) return list->result = E_INVALIDARG;
  if (!bytes || size == 0) return list->result = 1;
  const bool cmx = dialect == OPENTYPE_EDL_REEL || dialect == OPENTYPE_EDL_TITLE;
  CmxParseState state;
  state.dialect = dialect;
  EdlTextCursor cursor{bytes, bytes + size};
  while (cursor.at < cursor.end && *cursor.at == 0) ++cursor.at;
  std::wstring line;
  for (int number = 1; cursor.at < cursor.end; ++number) {
    if (*cursor.at == 0) {
      // Steps over two bytes at a zero byte, or over one when it is the last, so the cursor never
      // passes the end.
      cursor.at += std::min<std::ptrdiff_t>(2, cursor.end - cursor.at);
      continue;
    }
    if (!EdlText_ReadLine(&cursor, &line)) break;
    if (line.empty()) continue;
    // The parsers compare with upper-case words only, so this must come first. Titles, reels and
    // clip names come out in upper case as well.
    for (wchar_t& c : line) c = static_cast<wchar_t>(towupper(c));
    const bool parsed = cmx ? CmxEdl_ParseCmxLine(line, &state) : CmxEdl_ParseControllerLine(line, &state);
    if (!parsed) {
      list->errorLine = number;
      list->errorText = line;
      list->result = EDL_S_PARSEERROR;
      // Leaves the loop but not the function: the edits read before the bad line still become
      // rows, with the line number, text and result kept beside them.
      break;
    }
    if (job) {
      // A cancel returns before any row is made, so the list holds the result and no rows.
      if (job->Cancelled()) return list->result = QZ_E_CANCELLED;
      job->Progress(static_cast<int>((cursor.at - bytes) * 100 / static_cast<std::ptrdiff_t>(size)));
    }
  }
  std::vector<EdlRow> rows = CmxEdl_BuildRows(state);
  CmxEdl_JoinRows(&rows);
  CmxEdl_AssignTracks(&rows);
  for (EdlRow& row : rows) {
    // Dropped only now, because these rows could still lengthen others or affect their tracks
    // above. Track numbers are not closed up afterwards.
    if (row.transition == L"K" || row.reel == L"BL" || row.reel == L"MASTER") continue;
    // Without a clip name the reel stands in as the file name.
    if (row.fileName.empty()) row.fileName = row.reel;
    EdlListRow item;
    item.row = std::move(row);
    list->rows.push_back(std::move(item));
  }
  return list->result;
}

HRESULT CmxEdl_Read(QZPROJECT* project, const char* bytes, size_t size, int dialect, const wchar_t* fileName,
                    EdlJobControl* job) {
  if (!project) return E_POINTER;
  EdlList list;
  // The return value is not needed here, as the same result travels in the list to EdlList_Apply.
  CmxEdl_Parse(bytes, size, dialect, &list, job);
  return EdlList_Apply(project, list, fileName, job);
}
