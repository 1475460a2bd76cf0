// The media page of the media and event Properties sheets.
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "framework/timeformat.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "media/loopinfo.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "media/streamsettings.h"
#include "media/videoprofiles.h"
#include "media/streamtexts.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "mediapool/mediaprops/profilebar.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/edit/generatedtakes.h"
#include "model/media/generatedmedia.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "render/videopresets.h"
#include "timeline/view/layout/timerulertext.h"
#include "ui/controls/colorpicker.h"
#include "ui/images/dibblend.h"
#include "ui/controls/numbercolour.h"

namespace {

// Aspect and rate limits come in pairs with a snap width. A typed value is held to the range, and
// then takes a listed value that lies within the snap width. For rates, 23.98 becomes a listed
// 23.976, because the two differ by 0.004 and the width is 0.005.
constexpr double kAspectLow = 0.25, kAspectHigh = 4.0, kAspectSnap = 0.0001;
constexpr double kMediaPageRateLow = 0.05, kMediaPageRateHigh = 120.0, kRateSnap = 0.005;
constexpr int32_t kSideLow = 8, kSideHigh = 4096;
// MediaPage_Apply ORs these bits into RefreshFlags[2] once a medium has really changed.
constexpr uint32_t kRefreshMediaProperties = 0x40060;
// Size of the page's text buffers, terminator included, so text read from a control is cut at 259
// characters.
constexpr int kMediaPageTextChars = 260;

// One combo row: the string resource, the English text used when the resource is missing, and the
// value the model stores. The value travels as item data, so a row's position carries no meaning.
struct Entry {
  UINT text;
  const wchar_t* fallback;
  int32_t value;
};
// Listed in display order, which is not the order of the values. The first row also serves as the
// fallback: SelectValue picks it when a medium holds a format that is not listed here.
constexpr Entry kTimeFormats[] = {
    {17076, L"Time", 1},           {17077, L"Seconds", 2},
    {17078, L"Time & Frames", 3},  {17079, L"Absolute Frames", 4},
    {17086, L"Feet & Frames 16mm", 15}, {17087, L"Feet & Frames 35mm", 16},
    {17857, L"SMPTE Film Sync IVTC (23.976 fps)", 18}, {17085, L"SMPTE Film Sync (24 fps)", 10},
    {17084, L"SMPTE EBU (25 fps, Video)", 9}, {17081, L"SMPTE Non-Drop Frame (29.97 fps, Video)", 6},
    {17083, L"SMPTE Drop Frame (29.97 fps, Video)", 8}, {17082, L"SMPTE 30 (30 fps, Audio)", 7},
};
constexpr Entry kFieldOrders[] = {{16837, L"None (progressive scan)", 0},
                                  {16838, L"Upper field first", 1},
                                  {16839, L"Lower field first", 2}};
// Values count clockwise quarter turns, not degrees. BuildStreams divides by 90 and
// MediaPage_Apply multiplies by 90 again.
constexpr Entry kRotations[] = {{17770, L"0\u00B0 (original)", 0},
                                {17771, L"90\u00B0 clockwise", 1},
                                {17772, L"180\u00B0", 2},
                                {17773, L"90\u00B0 counterclockwise", 3}};
constexpr Entry kStereoModes[] = {{18420, L"Off", 0},
                                  {18435, L"Pair with next stream", 1},
                                  {18422, L"Side by side (half)", 2},
                                  {18423, L"Side by side (full)", 3},
                                  {18424, L"Top/bottom (half)", 4},
                                  {18425, L"Top/bottom (full)", 5},
                                  {18429, L"Line alternate", 6}};
// Undefined is -1, so item data has to be read back as a signed 32-bit number, which both
// SelectValue and SelectedValue do. Values 2 and 3 are the two that enable the background colour.
constexpr Entry kAlphaModes[] = {{17240, L"Undefined", -1},
                                 {17241, L"None", 0},
                                 {17242, L"Straight (unmatted)", 1},
                                 {17243, L"Premultiplied", 2},
                                 {17244, L"Premultiplied (dirty)", 3}};
constexpr UINT IDS_AUDIO = 17414, IDS_VIDEO = 17415, IDS_STILL = 17268, IDS_UNKNOWN = 17418;
constexpr UINT IDS_OFFLINE = 17383, IDS_NO_FORMAT = 17391;
constexpr UINT IDS_BIT_DEPTH = 1809, IDS_BIT_RATE = 1810, IDS_FRAME_SIZE = 1811, IDS_GENERATED_STILL = 1812;
constexpr int32_t kDefaultBitsPerPixel = 32;  // a stream that tells none: the engine's 8-bit BGRA
constexpr UINT IDS_FRAME_RATE = 1813, IDS_PROFILE_FAILED = 1814, IDS_BACKGROUND_TITLE = 17335;

// A null and an empty resource string both give the fallback, so a label is not left blank by a
// missing translation.
std::wstring MediaPageText(UINT id, const wchar_t* fallback) {
  const wchar_t* t = QzGetString(nullptr, id);
  return t && *t ? t : fallback;
}

// Null until MediaPage_OnInitDialog has stored the record. Windows sends some messages before
// WM_INITDIALOG, so MediaPage_DlgProc tests the result before using it.
MediaPageRecord* RecordOf(HWND dialog) {
  return reinterpret_cast<MediaPageRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

std::wstring MediaPageItemText(HWND dialog, int id) {
  wchar_t t[kMediaPageTextChars] = {};
  GetDlgItemTextW(dialog, id, t, kMediaPageTextChars);
  return t;
}

// Adds rows to whatever the combo already holds, so it is meant to run once per dialog.
void Fill(HWND dialog, int id, const Entry* entries, int count) {
  HWND combo = GetDlgItem(dialog, id);
  for (int i = 0; i < count; ++i) {
    const std::wstring t = MediaPageText(entries[i].text, entries[i].fallback);
    // The item data is set at the index the combo returns, not at i, so the pairing of text and
    // value also holds in a combo that sorts its rows.
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    SendMessageW(combo, CB_SETITEMDATA, at, entries[i].value);
  }
}

// Selects by item data, not by position. A value without a row selects the first one, so a later
// SelectedValue can return something other than what was asked for.
void SelectValue(HWND dialog, int id, int32_t value) {
  HWND combo = GetDlgItem(dialog, id);
  const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (static_cast<int32_t>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) == value) {
      SendMessageW(combo, CB_SETCURSEL, i, 0);
      return;
    }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// Gives 0 when nothing is selected, which is the same answer as a chosen row whose value is 0.
int32_t SelectedValue(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  return at < 0 ? 0 : static_cast<int32_t>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, at, 0));
}

// Null when there is no stream or the records have been cleared; callers have to test for it. The
// pointer goes into r->streams, so it must not be kept across BuildStreams or a clear of that
// vector.
StreamPageRecord* Selected(MediaPageRecord* r) {
  return r->selected >= 0 && r->selected < static_cast<int>(r->streams.size()) ? &r->streams[r->selected] : nullptr;
}

MediaStream* FirstVideo(const MediaPageRecord* r) { return r->media ? r->media->FindStream(kMediaStreamVideo) : nullptr; }

// Such a stream has no properties to trust, so the page treats it like an offline one:
// BuildStreams leaves its record at the defaults and MediaPage_Apply passes over it.
bool Unavailable(const MediaStream& s) { return (s.flags & MEDIASTREAM_F_NOTOPENED) != 0; }

// The frame rate the time code is shown at: the first video stream's, else the project's.
double TimecodeRate(const MediaPageRecord* r) {
  const MediaStream* v = FirstVideo(r);
  if (v && v->frameRate > 0) return v->frameRate;
  // The last resort of 30 keeps the rate above zero for the frame-based formats when neither the
  // medium nor the project has one.
  return App_TimeFormat.frameRate > 0 ? App_TimeFormat.frameRate : 30.0;
}

std::wstring TimecodeText(const MediaPageRecord* r, int64_t time) {
  QZTIMESETTINGS format = TimeFormat_ForLength(App_TimeFormat);  // a time in the medium, not on the ruler
  // Only the format and the rate are replaced, on a local copy; the application's own settings
  // stay as they are.
  format.timeFormat = r->timeFormat;
  format.frameRate = TimecodeRate(r);
  wchar_t text[64] = {};
  QzNanoTimeToText(&format, time, text, 64);
  return text;
}

// The order matters: setting the text makes the edit control send EN_CHANGE, and OnCommand answers
// that by setting timecodeDirty. Clearing the flag afterwards keeps the program's own text from
// counting as typing.
void ShowTimecode(HWND dialog, MediaPageRecord* r) {
  SetDlgItemTextW(dialog, kMediaPageTimecode, TimecodeText(r, r->customTimecode).c_str());
  r->timecodeDirty = 0;
}

// Without typed text this does nothing, so a time is not rounded by a trip through its displayed
// form. Text that cannot be parsed leaves customTimecode alone, and ShowTimecode then puts the
// last good time back.
void CommitTimecode(HWND dialog, MediaPageRecord* r) {
  if (!r->timecodeDirty) return;
  QZTIMESETTINGS format = TimeFormat_ForLength(App_TimeFormat);  // a time in the medium, not on the ruler
  // Must be the format the text was typed in. This is why the format combo commits the time code
  // before it stores its new choice.
  format.timeFormat = r->timeFormat;
  format.frameRate = TimecodeRate(r);
  int64_t time = 0;
  if (SUCCEEDED(QzTextToNanoTime(&format, MediaPageItemText(dialog, kMediaPageTimecode).c_str(), &time))) r->customTimecode = time;
  ShowTimecode(dialog, r);
}

std::wstring AspectText(double value) { return QzFormat(L"$.4f", value); }
std::wstring RateText(double value) { return QzFormat(L"$.3f", value); }

// The pixel aspect list, as the project's Video page lists it; each item
// keeps its preset row.
void FillAspects(HWND dialog) {
  PixelAspectEntry aspects[kPixelAspectListMax];
  const int count = PixelAspectList_Get(aspects);
  HWND combo = GetDlgItem(dialog, kMediaPagePixelAspect);
  for (int i = 0; i < count; ++i) {
    wchar_t label[kMediaPageTextChars] = {};
    PixelAspectList_Label(aspects[i], label, kMediaPageTextChars);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    SendMessageW(combo, CB_SETITEMDATA, at, aspects[i].presetRow);
  }
}

// Returns one value per combo row, in row order, so an index found in this vector can be used
// directly as a combo index. A row without a valid preset gives 1.0 instead of being skipped,
// since skipping would shift the rows behind it.
std::vector<double> AspectValues(HWND dialog) {
  int count = 0;
  const VideoPresetRow* presets = ProjectVideo_GetPresetTable(&count);
  std::vector<double> out;
  HWND combo = GetDlgItem(dialog, kMediaPagePixelAspect);
  const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    const int row = static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
    out.push_back(row >= 0 && row < count ? presets[row].pixelAspect : 1.0);
  }
  return out;
}

// Rows go in by table order and carry no item data. RateValues lists the same table in the same
// order, so the two agree only while the combo keeps its rows unsorted.
void FillRates(HWND dialog) {
  int count = 0;
  const VideoRateRow* rates = ProjectVideo_GetFrameRateTable(&count);
  HWND combo = GetDlgItem(dialog, kMediaPageFrameRate);
  // Not each page template has this combo, and there is nothing to fill without it.
  if (!combo) return;
  for (int i = 0; i < count; ++i) {
    // The resource text is itself a format string and receives the rate as its argument.
    const std::wstring t = QzFormat(MediaPageText(rates[i].nameId, L"$.3f fps").c_str(), rates[i].rate);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
}

std::vector<double> RateValues() {
  int count = 0;
  const VideoRateRow* rates = ProjectVideo_GetFrameRateTable(&count);
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(rates[i].rate);
  return out;
}

// Shows a listed aspect as a selected row and another one as plain text. The limits 0 and 1e9 are
// wide on purpose: showing a file's unusual aspect must not pull it into the range for typed
// values.
void ShowAspect(HWND dialog, const StreamPageRecord& s) {
  const std::vector<double> values = AspectValues(dialog);
  // A copy, because the search overwrites its argument with the row's value and the record should
  // keep the exact aspect.
  double v = s.pixelAspect;
  const int at = MediaPage_SnapValue(&v, 0, 1e9, values.data(), static_cast<int>(values.size()), kAspectSnap);
  // With -1 this clears the selection and the edit text, so the aspect's own text has to be set
  // after it.
  SendDlgItemMessageW(dialog, kMediaPagePixelAspect, CB_SETCURSEL, at, 0);
  if (at < 0) SetDlgItemTextW(dialog, kMediaPagePixelAspect, AspectText(s.pixelAspect).c_str());
}

// Works as ShowAspect does, with the rate table and its wider snap width; it leaves templates
// without a rate combo alone.
void ShowRate(HWND dialog, const StreamPageRecord& s) {
  if (!GetDlgItem(dialog, kMediaPageFrameRate)) return;
  const std::vector<double> values = RateValues();
  double v = s.frameRate;
  const int at = MediaPage_SnapValue(&v, 0, 1e9, values.data(), static_cast<int>(values.size()), kRateSnap);
  SendDlgItemMessageW(dialog, kMediaPageFrameRate, CB_SETCURSEL, at, 0);
  if (at < 0) SetDlgItemTextW(dialog, kMediaPageFrameRate, RateText(s.frameRate).c_str());
}

// Moves typed text into the record. A typed 9 ends as 4.0, the upper limit, and a number within
// 0.0001 of a listed aspect takes the listed value. Showing the result again lets the user see
// what was really stored.
void CommitAspect(HWND dialog, StreamPageRecord* s) {
  // Picking a row clears the flag, so text is read only after typing. Reading the label of a
  // picked row would lose the exact value, which OnCommand has already stored.
  if (!s || !s->aspectDirty) return;
  double v = QzTextToDoubleTokenEx(MediaPageItemText(dialog, kMediaPagePixelAspect).c_str(), s->pixelAspect, kAspectLow,
                                   kAspectHigh, nullptr, QZTEXTNUM_CLAMP);
  const std::vector<double> values = AspectValues(dialog);
  s->aspectIndex = MediaPage_SnapValue(&v, kAspectLow, kAspectHigh, values.data(), static_cast<int>(values.size()),
                                       kAspectSnap);
  s->pixelAspect = v;
  s->aspectDirty = 0;
  ShowAspect(dialog, *s);
}

// The counterpart of CommitAspect for rates. Only the record changes here; the stream gets its new
// rate, and the medium is reopened, in MediaPage_Apply.
void CommitRate(HWND dialog, StreamPageRecord* s) {
  if (!s || !s->rateDirty) return;
  double v = QzTextToDoubleTokenEx(MediaPageItemText(dialog, kMediaPageFrameRate).c_str(), s->frameRate, kMediaPageRateLow, kMediaPageRateHigh,
                                   nullptr, QZTEXTNUM_CLAMP);
  const std::vector<double> values = RateValues();
  s->rateIndex = MediaPage_SnapValue(&v, kMediaPageRateLow, kMediaPageRateHigh, values.data(), static_cast<int>(values.size()), kRateSnap);
  s->frameRate = v;
  s->rateDirty = 0;
  ShowRate(dialog, *s);
}

void CommitSize(HWND dialog, StreamPageRecord* s) {
  if (!s) return;
  for (int id : {kMediaPageWidth, kMediaPageHeight}) {
    // References let one loop body serve both sides: each pass works on the flag and the value of
    // its own edit field.
    int32_t& dirty = id == kMediaPageWidth ? s->widthDirty : s->heightDirty;
    int32_t& value = id == kMediaPageWidth ? s->width : s->height;
    // The size fields exist only on some templates, and an untouched field keeps its stored side.
    if (!dirty || !GetDlgItem(dialog, id)) continue;
    const double v = QzTextToDoubleTokenEx(MediaPageItemText(dialog, id).c_str(), value, kSideLow, kSideHigh, nullptr,
                                           QZTEXTNUM_CLAMP);
    // Sides are whole pixels, so a typed 720.6 is stored as 721 and shown as such.
    value = static_cast<int32_t>(std::lround(v));
    dirty = 0;
    SetDlgItemInt(dialog, id, static_cast<UINT>(value), FALSE);
  }
}

// A generated medium's length is shown and typed in the program's time
// format (the one the main ruler shows and publishes) at the project's frame
// rate; a length is no point on the ruler, so without the ruler's offset.
QZTIMESETTINGS LengthFormat(const MediaPageRecord* r) {
  QZTIMESETTINGS format = TimeFormat_ForLength(TimeFormat_Program());
  if (r && r->project && r->project->time.frameRate > 0) format.frameRate = r->project->time.frameRate;
  return format;
}

void ShowLength(HWND dialog, const MediaPageRecord* r, int64_t length) {
  wchar_t text[64] = {};
  const QZTIMESETTINGS format = LengthFormat(r);
  QzNanoTimeToText(&format, length, text, 64);
  SetDlgItemTextW(dialog, kMediaPageLength, text);
}

// Accepts a typed length only if it parses and is above zero. For 0 or unreadable text the former
// length stays and is shown again.
void CommitLength(HWND dialog, MediaPageRecord* r, StreamPageRecord* s) {
  if (!s || !s->lengthDirty || !GetDlgItem(dialog, kMediaPageLength)) return;
  int64_t time = 0;
  const QZTIMESETTINGS format = LengthFormat(r);
  if (SUCCEEDED(QzTextToNanoTime(&format, MediaPageItemText(dialog, kMediaPageLength).c_str(), &time)) && time > 0)
    s->length = time;
  s->lengthDirty = 0;
  ShowLength(dialog, r, s->length);
}

// Brings pending typing into the records. Needed before the records are read or the stream is
// changed, since a field that still has the focus has sent no kill-focus message and its text is
// known only to the control.
void CommitAll(HWND dialog, MediaPageRecord* r) {
  CommitTimecode(dialog, r);
  // May be null on a page without streams; each of the commits below accepts that.
  StreamPageRecord* s = Selected(r);
  CommitAspect(dialog, s);
  CommitRate(dialog, s);
  CommitLength(dialog, r, s);
  CommitSize(dialog, s);
}

// Items a template lacks do no harm here: GetDlgItem then gives null and the window call simply
// fails. The control lists can therefore name items of several templates.
void Show(HWND dialog, int id, bool visible) { ShowWindow(GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE); }
void Enable(HWND dialog, int id, bool enabled) { EnableWindow(GetDlgItem(dialog, id), enabled); }

// The stereoscopic 3-D preference (on by default).
bool g_stereo3DShown = true;

constexpr int kVideoControls[] = {kMediaPageFieldOrder, kMediaPageRotation, kMediaPagePixelAspect, kMediaPageAlpha,
                                  kMediaPageBackground, kMediaPageBackgroundLabel, kMediaPageProfileBar,
                                  kMediaPageFrameRate};
constexpr int kStereoControls[] = {kMediaPageStereoLabel, kMediaPageStereo, kMediaPageStereoSwap};

// A loop's attributes begin with its kind, beats or length, tempo and root note.
std::wstring AttributesText(const MediaStream& stream) {
  // The cast is needed because the text function takes a non-const stream.
  const std::wstring attributes = MediaStream_GetLoopAwareAttributesText(const_cast<MediaStream*>(&stream));
  return attributes.empty() ? L"???" : attributes;
}

// Shows the selected stream's values and hides what does not apply.
void ShowStream(HWND dialog, MediaPageRecord* r) {
  // Filling the controls triggers the same change notifications as typing. While this flag is set
  // OnCommand ignores them, so no record is marked dirty. Each way out of the function has to
  // clear it, or the page stops reacting.
  r->filling = true;
  StreamPageRecord* s = Selected(r);
  QZMEDIA* media = r->media;
  const bool generated = (media->flags & QZMEDIA_F_GENERATED) != 0;
  const MediaStream* stream = s ? media->GetStream(r->selected) : nullptr;
  // A missing stream counts as offline too. The order of the tests matters, since Unavailable is
  // reached only with a valid stream, and the lines below can use stream freely once offline is
  // false.
  const bool offline = (media->flags & QZMEDIA_F_OFFLINE) || !stream || Unavailable(*stream);
  const bool video = !offline && stream->type == kMediaStreamVideo;
  const bool audio = !offline && stream->type == kMediaStreamAudio;
  for (int id : kVideoControls) Show(dialog, id, video);
  // Stereo controls need both a video stream and the stereoscopic preference.
  for (int id : kStereoControls) Show(dialog, id, video && g_stereo3DShown);
  Show(dialog, kMediaPageFormat, !offline && !generated);
  Show(dialog, kMediaPageAttributes, true);
  if (offline) {
    SetDlgItemTextW(dialog, kMediaPageAttributes, MediaPageText(IDS_OFFLINE, L"The stream is offline.").c_str());
    // The early exit clears the flag itself, as the end of the function is not reached.
    r->filling = false;
    return;
  }
  if (!generated) {
    wchar_t format[kMediaPageTextChars] = {};
    IQzReadFile* reader = nullptr;
    if (SUCCEEDED(Media_OpenReader(media, &reader)) && reader) {
      // A stream may have another number in its file than in the medium's list. The file's number
      // is used when it is known, and the position in the list otherwise.
      reader->GetStreamText(format, kMediaPageTextChars, stream->streamIndex >= 0 ? stream->streamIndex : r->selected,
                            QZTEXT_FORMAT_NAME);
      // The reader was opened for this one text and the page owns that reference, so it has to be
      // given back here.
      reader->Release();
    }
    // The buffer starts empty, so a reader that fails to open or gives no text ends in the "none"
    // label.
    SetDlgItemTextW(dialog, kMediaPageFormat, format[0] ? format : MediaPageText(IDS_NO_FORMAT, L"(none)").c_str());
  }
  if (audio && generated) {
    SetDlgItemTextW(dialog, kMediaPageSizeLabel, MediaPageText(IDS_BIT_DEPTH, L"Bit depth:").c_str());
    SetDlgItemTextW(dialog, kMediaPageRateLabel, MediaPageText(IDS_BIT_RATE, L"Bit rate:").c_str());
  } else if (audio || (video && !generated)) {
    SetDlgItemTextW(dialog, kMediaPageAttributes,
                    (AttributesText(*stream) + L", " + Media_LengthText(stream->length)).c_str());
  }
  if (video) {
    // Only an image sequence lets the user choose its rate; for other media the combo is just a
    // display.
    Enable(dialog, kMediaPageFrameRate, (media->flags & QZMEDIA_F_IMAGESEQUENCE) != 0);
    if (generated) {
      SetDlgItemTextW(dialog, kMediaPageSizeLabel, MediaPageText(IDS_FRAME_SIZE, L"Frame size:").c_str());
      SetDlgItemInt(dialog, kMediaPageWidth, static_cast<UINT>(s->width), FALSE);
      SetDlgItemInt(dialog, kMediaPageHeight, static_cast<UINT>(s->height), FALSE);
      SetDlgItemTextW(dialog, kMediaPageRateLabel, MediaPageText(IDS_FRAME_RATE, L"Frame rate:").c_str());
      // A generated medium that moves is shown at the project's rate, not at a rate of its own. A
      // stored rate of 0 marks a still.
      const double projectRate = App_TimeFormat.frameRate;
      SetDlgItemTextW(dialog, kMediaPageRateValue,
                      s->frameRate == 0 ? MediaPageText(IDS_GENERATED_STILL, L"Still image").c_str()
                                        : QzFormat(L"$.3f fps", projectRate).c_str());
      ShowLength(dialog, r, s->length);
    } else {
      ShowRate(dialog, *s);
    }
    SelectValue(dialog, kMediaPageFieldOrder, s->fieldOrder);
    SelectValue(dialog, kMediaPageRotation, s->rotation);
    SelectValue(dialog, kMediaPageStereo, s->stereoMode);
    SelectValue(dialog, kMediaPageAlpha, s->alphaMode);
    CheckDlgButton(dialog, kMediaPageStereoSwap, s->stereoSwap ? BST_CHECKED : BST_UNCHECKED);
    Enable(dialog, kMediaPageStereoSwap, s->stereoMode != 0);
    // The background colour matters only for the two premultiplied modes. OnCommand applies the
    // same test when the mode changes, so the two places must be kept alike.
    const bool matte = s->alphaMode == 2 || s->alphaMode == 3;
    Enable(dialog, kMediaPageBackgroundLabel, matte);
    Enable(dialog, kMediaPageBackground, matte);
    // The button is owner-drawn, so a new colour becomes visible only when it is painted again.
    InvalidateRect(GetDlgItem(dialog, kMediaPageBackground), nullptr, TRUE);
    ShowAspect(dialog, *s);
  }
  r->filling = false;
}

void ShowTimecodeGroup(HWND dialog, MediaPageRecord* r) {
  const MediaStream* v = FirstVideo(r);
  // A time code needs a video stream that is online and has a rate. A still image, with rate 0,
  // leaves the whole group disabled.
  const bool usable = v && !(r->media->flags & QZMEDIA_F_OFFLINE) && !Unavailable(*v) && v->frameRate > 0;
  for (int id : {kMediaPageTimecodeGroup, kMediaPageFileTimecode, kMediaPageCustomTimecode, kMediaPageTimecode,
                 kMediaPageTimeFormat})
    Enable(dialog, id, usable);
  if (!usable) return;
  CheckRadioButton(dialog, kMediaPageCustomTimecode, kMediaPageFileTimecode,
                   r->useFileTimecode ? kMediaPageFileTimecode : kMediaPageCustomTimecode);
  // The loop above enabled both fields; the file's own time code is not editable, so they are
  // disabled again in that mode.
  Enable(dialog, kMediaPageTimecode, !r->useFileTimecode);
  Enable(dialog, kMediaPageTimeFormat, !r->useFileTimecode);
  ShowTimecode(dialog, r);
}

// The stream combo: one entry per stream, "kind n".
void FillStreams(HWND dialog, MediaPageRecord* r) {
  HWND combo = GetDlgItem(dialog, kMediaPageStream);
  QZMEDIA* m = r->media;
  if (m->streamCount == 0) {
    for (int id : {kMediaPageStream, kMediaPageStreamLabel, kMediaPageAttributesLabel}) Enable(dialog, id, false);
    // With -1 Selected gives null, and ShowStream then shows the page as offline.
    r->selected = -1;
    return;
  }
  // Numbers run separately for each stream type, so video, audio, audio is listed as Video 1,
  // Audio 1, Audio 2. Stills and moving video share a type and so a counter: a still behind a
  // video becomes Still image 2.
  int counts[8] = {};
  int select = 0;
  for (int i = 0; i < m->streamCount; ++i) {
    const MediaStream& s = m->streams[i];
    UINT kind = IDS_UNKNOWN;
    const wchar_t* fallback = L"Unknown";
    if (s.type == kMediaStreamAudio) {
      kind = IDS_AUDIO;
      fallback = L"Audio";
    } else if (s.type == kMediaStreamVideo) {
      // An unreadable stream may lack its rate, so it is called Video instead of being taken for a
      // still.
      const bool moving = (m->flags & QZMEDIA_F_OFFLINE) || Unavailable(s) || s.frameRate > 0;
      kind = moving ? IDS_VIDEO : IDS_STILL;
      fallback = moving ? L"Video" : L"Still image";
    }
    // The clamp keeps an unexpected type inside the array; types beyond the ends share the outer
    // counters.
    const int n = ++counts[std::clamp(s.type, 0, 7)];
    const std::wstring t = QzFormat(L"%s $d", MediaPageText(kind, fallback).c_str(), n);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    if (r->eventMode && r->event && r->event->activeTake && r->event->activeTake->media == m &&
        r->event->activeTake->streamIndex == i)
      select = i;
  }
  SendMessageW(combo, CB_SETCURSEL, select, 0);
  r->selected = select;
}

// Copies the streams into page records. All editing happens on these copies, and MediaPage_Apply
// compares them with the streams to find what changed, so each value must be read here just as it
// is compared there.
void BuildStreams(MediaPageRecord* r) {
  QZMEDIA* m = r->media;
  // One record per stream, including unreadable ones, so that a stream, its record and its combo
  // row share one index.
  r->streams.assign(static_cast<size_t>(m->streamCount), StreamPageRecord{});
  for (int i = 0; i < m->streamCount; ++i) {
    const MediaStream& s = m->streams[i];
    StreamPageRecord& p = r->streams[i];
    if ((m->flags & QZMEDIA_F_OFFLINE) || Unavailable(s)) continue;
    p.type = s.type;
    p.length = s.length;
    if (s.type == kMediaStreamVideo) {
      p.fieldOrder = s.videoExtension.fieldWord;
      // Turns degrees into quarter turns from 0 to 3. The mask also handles negative angles: -90
      // gives -1, and -1 & 3 is 3, the counterclockwise row.
      p.rotation = (s.rotation / 90) & 3;
      p.alphaMode = MediaStream_AlphaType(&s);
      MediaStream_MatteColour(&s, p.background);
      p.stereoMode = s.stereoLayout;
      p.stereoSwap = s.stereoSwap ? 1 : 0;
      // -1 means that no list row is known yet; ShowAspect searches for the row from the value
      // itself.
      p.aspectIndex = -1;
      p.pixelAspect = s.videoExtension.pixelAspect > 0 ? s.videoExtension.pixelAspect : s.pixelAspect;
      // Written as a negated test so that a value that is not a number ends as 1.0 as well.
      if (!(p.pixelAspect > 0)) p.pixelAspect = 1.0;
      p.rateIndex = -1;
      p.frameRate = s.frameRate;
      p.width = s.width;
      p.height = s.height;
      // The bit depth a profile filed from here is matched against when a stream opens.
      p.bitsPerPixel = s.bitCount > 0 ? s.bitCount : kDefaultBitsPerPixel;
    } else if (s.type == kMediaStreamAudio) {
      p.sampleRate = s.sampleRate;
      p.bitsPerSample = s.bitsPerSample;
    }
  }
}

void SaveProfile(HWND dialog, MediaPageRecord* r) {
  // The profile is built from the record, so typing that is still pending has to get there first.
  CommitAll(dialog, r);
  const StreamPageRecord* s = Selected(r);
  if (!s || s->type != kMediaStreamVideo) return;
  VideoMediaProfile p{};
  p.formatClass = r->media->readerClassId;
  p.width = s->width;
  p.height = s->height;
  p.frameRate = s->frameRate;
  p.bitDepth = s->bitsPerPixel;
  p.fieldOrder = s->fieldOrder;
  p.pixelAspect = s->pixelAspect;
  p.alphaType = s->alphaMode;
  p.gamma = 0;
  if (FAILED(VideoProfile_Save(&p, nullptr)))
    MessageBoxW(dialog, MediaPageText(IDS_PROFILE_FAILED, L"An unknown error occurred while saving the video profile.").c_str(),
                nullptr, MB_OK | MB_ICONERROR);
}

void PickBackground(HWND dialog, MediaPageRecord* r) {
  StreamPageRecord* s = Selected(r);
  if (!s) return;
  // The picker's pixel is ordered blue, green, red, alpha, while the record keeps red, green,
  // blue, alpha; hence the swapped indexes here and the assignments by name below.
  tQZDIBPIXEL colour{s->background[2], s->background[1], s->background[0], s->background[3]};
  const tQZDIBPIXEL before = colour;
  if (ColorPicker_DoModal(dialog, &colour, nullptr, nullptr, IDS_BACKGROUND_TITLE, 0) != 0) return;
  // Confirming the same colour leaves the record as it was, so the page does not count as changed.
  if (std::memcmp(&before, &colour, sizeof(colour)) == 0) return;
  s->background[0] = colour.red;
  s->background[1] = colour.green;
  s->background[2] = colour.blue;
  s->background[3] = colour.alpha;
  InvalidateRect(GetDlgItem(dialog, kMediaPageBackground), nullptr, TRUE);
}

void DrawBackgroundButton(const DRAWITEMSTRUCT* d, const MediaPageRecord* r) {
  const StreamPageRecord* s = r->selected >= 0 && r->selected < static_cast<int>(r->streams.size()) ? &r->streams[r->selected] : nullptr;
  RECT box = d->rcItem;
  // BF_ADJUST shrinks the box by the edge just drawn, so the fill below does not paint over it.
  DrawEdge(d->hDC, &box, (d->itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  // Channels run from 0 to 1 and the fraction is cut off: 0.5 * 255 is 127.5 and gives 127.
  const COLORREF c = s ? RGB(static_cast<int>(s->background[0] * 255), static_cast<int>(s->background[1] * 255),
                             static_cast<int>(s->background[2] * 255))
                       : GetSysColor(COLOR_BTNFACE);
  HBRUSH brush = CreateSolidBrush((d->itemState & ODS_DISABLED) ? GetSysColor(COLOR_BTNFACE) : c);
  FillRect(d->hDC, &box, brush);
  // The brush is created anew at each paint, so keeping it would use up GDI handles.
  DeleteObject(brush);
}

// Edits go into the selected stream's record or the page's time code fields, not into the medium.
// Typing sets a dirty flag and losing the focus commits the text, so half-typed numbers are not
// corrected under the user's hands.
BOOL OnCommand(HWND dialog, MediaPageRecord* r, WORD id, WORD code) {
  if (r->filling) return FALSE;
  StreamPageRecord* s = Selected(r);
  switch (id) {
    case kMediaPageStream:
      if (code == CBN_SELCHANGE) {
        // Must come before the selection changes. The controls are shared by all streams, so a
        // later commit would write the old stream's text into the new stream's record.
        CommitAll(dialog, r);
        r->selected = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
        ShowStream(dialog, r);
      }
      return TRUE;
    case kMediaPageFieldOrder:
    case kMediaPageRotation:
    case kMediaPageAlpha:
    case kMediaPageStereo:
      if (code != CBN_SELCHANGE || !s) return TRUE;
      if (id == kMediaPageFieldOrder) s->fieldOrder = SelectedValue(dialog, id);
      if (id == kMediaPageRotation) s->rotation = SelectedValue(dialog, id);
      if (id == kMediaPageStereo) {
        s->stereoMode = SelectedValue(dialog, id);
        Enable(dialog, kMediaPageStereoSwap, s->stereoMode != 0);
      }
      if (id == kMediaPageAlpha) {
        s->alphaMode = SelectedValue(dialog, id);
        const bool matte = s->alphaMode == 2 || s->alphaMode == 3;
        Enable(dialog, kMediaPageBackgroundLabel, matte);
        Enable(dialog, kMediaPageBackground, matte);
      }
      return TRUE;
    case kMediaPageStereoSwap:
      // The record is updated from the box's state after the click; nothing else on the page
      // depends on it.
      if (s) s->stereoSwap = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
      return TRUE;
    case kMediaPageBackground:
      if (code == BN_CLICKED) PickBackground(dialog, r);
      return TRUE;
    case kMediaPageFileTimecode:
    case kMediaPageCustomTimecode:
      if (code != BN_CLICKED) return TRUE;
      CheckRadioButton(dialog, kMediaPageCustomTimecode, kMediaPageFileTimecode, id);
      r->useFileTimecode = id == kMediaPageFileTimecode;
      Enable(dialog, kMediaPageTimecode, !r->useFileTimecode);
      Enable(dialog, kMediaPageTimeFormat, !r->useFileTimecode);
      return TRUE;
    case kMediaPageTimeFormat:
      if (code == CBN_SELCHANGE) {
        // The text is still in the old format. Storing the new format first would make the parser
        // read it by the wrong rules.
        CommitTimecode(dialog, r);
        r->timeFormat = SelectedValue(dialog, id);
        ShowTimecode(dialog, r);
      }
      return TRUE;
    case kMediaPageTimecode:
      if (code == EN_CHANGE) r->timecodeDirty = 1;
      if (code == EN_KILLFOCUS) CommitTimecode(dialog, r);
      return TRUE;
    case kMediaPagePixelAspect:
      if (!s) return TRUE;
      if (code == CBN_SELCHANGE) {
        // At this notification the combo's edit part may still show the former text, so the value
        // is taken from the row and not from the text. Clearing the dirty flag also drops earlier
        // typing, which the kill-focus commit would otherwise bring back.
        const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
        const std::vector<double> values = AspectValues(dialog);
        if (at >= 0 && at < static_cast<LRESULT>(values.size())) {
          s->aspectIndex = static_cast<int32_t>(at);
          s->pixelAspect = values[at];
          s->aspectDirty = 0;
        }
      } else if (code == CBN_EDITCHANGE) {
        s->aspectDirty = 1;
      } else if (code == CBN_KILLFOCUS) {
        CommitAspect(dialog, s);
      }
      return TRUE;
    case kMediaPageFrameRate:
      if (!s) return TRUE;
      if (code == CBN_SELCHANGE) {
        const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
        const std::vector<double> values = RateValues();
        if (at >= 0 && at < static_cast<LRESULT>(values.size())) {
          s->rateIndex = static_cast<int32_t>(at);
          // Takes the table's exact rate; the row's label shows a rounded one.
          s->frameRate = values[at];
          s->rateDirty = 0;
        }
      } else if (code == CBN_EDITCHANGE) {
        s->rateDirty = 1;
      } else if (code == CBN_KILLFOCUS) {
        CommitRate(dialog, s);
      }
      return TRUE;
    case kMediaPageWidth:
    case kMediaPageHeight:
      if (!s) return TRUE;
      // The conditional picks which of the two flags to set, as both fields share this case.
      if (code == EN_CHANGE) (id == kMediaPageWidth ? s->widthDirty : s->heightDirty) = 1;
      if (code == EN_KILLFOCUS) CommitSize(dialog, s);
      return TRUE;
    case kMediaPageLength:
      if (!s) return TRUE;
      if (code == EN_CHANGE) s->lengthDirty = 1;
      if (code == EN_KILLFOCUS) CommitLength(dialog, r, s);
      return TRUE;
    case kMediaPageSaveProfile:
      SaveProfile(dialog, r);
      return TRUE;
    default:
      return FALSE;
  }
}

// Reads the media again after its video streams were given new frame rates.
// An image sequence keeps its one reader, which takes each stream's rate (its
// length follows); other media close their readers and open them again.
void ReopenAtStreamRates(QZMEDIA* m) {
  if (!(m->flags & QZMEDIA_F_IMAGESEQUENCE)) {
    // The open readers were made at the old rate, so they are let go before the medium is opened
    // again.
    Media_ReleaseReaders(m, FALSE);
    Media_Reopen(m, TRUE);
    return;
  }
  for (int i = 0; i < m->streamCount; ++i) {
    MediaStream& s = m->streams[i];
    IQzImageSequenceEditFPS* fps = nullptr;
    // The tests are ordered so that the interface pointer is checked before it is used. A stream
    // that is not video, has no positive rate or does not offer the interface is passed over.
    if (s.type != kMediaStreamVideo || !s.streamInterface || !(s.frameRate > 0) ||
        FAILED(s.streamInterface->QueryInterface(IID_IQzImageSequenceEditFPS, reinterpret_cast<void**>(&fps))))
      continue;
    fps->SetFrameRate(s.frameRate);
    // Balances the reference taken by QueryInterface.
    fps->Release();
  }
  // Comes after the loop, when each suitable stream has handed its rate to the reader.
  Media_Reopen(m, TRUE);
}

}  // namespace

// Holds the value to low..high, then looks for a table entry within snap of it. On a match the
// value becomes exactly that entry and its index is returned, otherwise -1. With limits 0.25 and
// 4.0 a value of 5 becomes 4.0 before the search.
int MediaPage_SnapValue(double* value, double low, double high, const double* table, int count, double snap) {
  *value = std::clamp(*value, low, high);
  // The first entry close enough wins, even if a later one is closer, so the snap width should
  // stay below half the distance between entries.
  for (int i = 0; i < count; ++i)
    if (std::fabs(table[i] - *value) <= snap) {
      *value = table[i];
      return i;
    }
  return -1;
}

BOOL MediaPage_OnInitDialog(MediaPageRecord* r, HWND dialog) {
  // Stored first, because the calls below send commands to this dialog and its procedure finds the
  // record through this pointer.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
  QZMEDIA* m = r->media;
  // Keeps the notifications caused by filling the lists from being taken for edits.
  r->filling = true;
  // An image sequence takes the project's frame rate the first time.
  if ((m->flags & QZMEDIA_F_IMAGESEQUENCE) && !(m->flags & QZMEDIA_F_RATEAPPLIED) && r->project) {
    const double rate = App_TimeFormat.frameRate;
    if (rate > 0) {
      // Done before BuildStreams, so that the records start from the rate and length the sequence
      // has after reopening.
      for (int i = 0; i < m->streamCount; ++i)
        if (m->streams[i].type == kMediaStreamVideo) m->streams[i].SetFrameRate(rate);
      ReopenAtStreamRates(m);
    }
    // Remembered in the medium, so a rate chosen later is not replaced when the sheet opens again.
    m->flags |= QZMEDIA_F_RATEAPPLIED;
  }
  r->useFileTimecode = (m->flags & QZMEDIA_F_TIMECODEOVERRIDE) ? 0 : 1;
  r->customTimecode = m->timeCodeStart;
  r->timeFormat = m->timeCodeFormat;
  if (r->centre) {
    // The parent is the sheet itself. Clearing the flag centres it once, so a page created later
    // does not move a sheet the user has placed.
    QzWndCenter(GetParent(dialog));
    r->centre = 0;
  }
  wchar_t name[kMediaPageTextChars] = {};
  m->GetDisplayName(name, kMediaPageTextChars);
  SetDlgItemTextW(dialog, kMediaPageFileName, name);
  SetDlgItemTextW(dialog, kMediaPageTapeName, m->tapeName ? m->tapeName : L"");
  ProfileBar_Create(dialog);
  Fill(dialog, kMediaPageTimeFormat, kTimeFormats, static_cast<int>(std::size(kTimeFormats)));
  SelectValue(dialog, kMediaPageTimeFormat, r->timeFormat);
  // Reads the choice back, so that record and combo agree when the medium's format has no row. An
  // unlisted 0, for example, becomes 1, the Time row.
  r->timeFormat = SelectedValue(dialog, kMediaPageTimeFormat);
  Fill(dialog, kMediaPageFieldOrder, kFieldOrders, 3);
  Fill(dialog, kMediaPageRotation, kRotations, 4);
  Fill(dialog, kMediaPageStereo, kStereoModes, 7);
  Fill(dialog, kMediaPageAlpha, kAlphaModes, 5);
  FillAspects(dialog);
  FillRates(dialog);
  for (int id : {kMediaPageWidthSpin, kMediaPageHeightSpin}) {
    HWND spin = GetDlgItem(dialog, id);
    // Only templates with size fields have these spin buttons.
    if (!spin) continue;
    SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id == kMediaPageWidthSpin ? kMediaPageWidth
                                                                                                           : kMediaPageHeight)),
                 0);
    // The same limits as CommitSize uses, so the arrows and typing reach the same sizes.
    SendMessageW(spin, UDM_SETRANGE32, kSideLow, kSideHigh);
  }
  // The order counts: FillStreams chooses the selection, BuildStreams makes the records it points
  // to, and ShowStream below needs both.
  FillStreams(dialog, r);
  BuildStreams(r);
  r->filling = false;
  ShowTimecodeGroup(dialog, r);
  ShowStream(dialog, r);
  return TRUE;
}

// Writes the records to the medium and returns 1 if something changed. Values are compared first,
// so applying an untouched page causes neither a reopening nor an undo mark. Typed text must
// already be committed, since apart from the tape name only the records are read.
int MediaPage_Apply(MediaPageRecord* r, HWND dialog) {
  QZMEDIA* m = r->media;
  bool changed = false, reopen = false, generatedLength = false;
  // Held to the end of the function, so the stream changes, the reopening and the fitting of takes
  // happen under one modify lock.
  ProjectLockGuard lock(r->project, QZLOCK_MODIFY);
  // Bounded by both counts, because the records may have been cleared or the medium may have
  // another number of streams by now.
  for (int i = 0; i < m->streamCount && i < static_cast<int>(r->streams.size()); ++i) {
    MediaStream& s = m->streams[i];
    const StreamPageRecord& p = r->streams[i];
    if (s.type != kMediaStreamVideo || p.type != kMediaStreamVideo || (m->flags & QZMEDIA_F_OFFLINE) || Unavailable(s))
      continue;
    bool streamChanged = false;
    // The field order is kept in two places, and both are written so that they do not drift apart.
    if (s.videoExtension.fieldWord != p.fieldOrder) {
      s.videoExtension.fieldWord = p.fieldOrder;
      s.fieldOrder = p.fieldOrder;
      streamChanged = true;
    }
    // Compares in quarter turns, by the same formula as BuildStreams, so a stored -90 and a record
    // of 3 count as equal.
    if (((s.rotation / 90) & 3) != p.rotation) {
      MediaStream_SetUserRotation(&s, p.rotation * 90);
      streamChanged = true;
    }
    if (s.stereoLayout != p.stereoMode) {
      s.stereoLayout = p.stereoMode;
      streamChanged = true;
    }
    // Compares truth values, so a stored flag other than 0 or 1 is not seen as a change.
    if ((s.stereoSwap != 0) != (p.stereoSwap != 0)) {
      s.stereoSwap = p.stereoSwap ? 1 : 0;
      streamChanged = true;
    }
    if (MediaStream_AlphaType(&s) != p.alphaMode) {
      MediaStream_SetUserAlpha(&s, p.alphaMode);
      streamChanged = true;
    }
    float matte[4] = {};
    MediaStream_MatteColour(&s, matte);
    // A byte comparison is enough: the record was filled by the same getter, so an untouched
    // colour has identical bits.
    if (std::memcmp(matte, p.background, sizeof(matte)) != 0) {
      MediaStream_SetMatteColour(&s, p.background);
      streamChanged = true;
    }
    if (s.videoExtension.pixelAspect != p.pixelAspect) {
      s.videoExtension.pixelAspect = p.pixelAspect;
      s.pixelAspect = p.pixelAspect;
      streamChanged = true;
    }
    // A rate of 0 belongs to a still and is not written back.
    if (p.frameRate > 0 && s.frameRate != p.frameRate) {
      s.SetFrameRate(p.frameRate);
      s.videoExtension.frameRate = p.frameRate;
      // Only noted here; one reopening after the loop serves all streams.
      reopen = streamChanged = true;
    }
    if ((m->flags & QZMEDIA_F_GENERATED) && (s.width != p.width || s.height != p.height || s.length != p.length)) {
      // The generator's settings are its stream's (the file reader does not
      // answer for them).
      IQzVideoGeneratorPrivate* generator = nullptr;
      if (SUCCEEDED(GeneratedMedia_GetPrivate(m, &generator)) && generator) {
        // A generator that is not installed keeps the medium as it was.
        const SIZE size{p.width, p.height};
        // The stream takes the new size only if the generator accepted it, so the two do not
        // disagree.
        if ((s.width != p.width || s.height != p.height) && SUCCEEDED(generator->SetFrameSize(&size, p.pixelAspect))) {
          s.width = p.width;
          s.height = p.height;
        }
        if (s.length != p.length && SUCCEEDED(generator->SetLength(p.length, TRUE))) {
          s.length = p.length;
          // Tells the code after the loop that takes playing this medium must be fitted to its new
          // length.
          generatedLength = true;
        }
        // The page owns the reference it was given, whether or not the settings were accepted.
        generator->Release();
        streamChanged = true;
      }
    }
    if (streamChanged) {
      s.flags &= ~static_cast<uint32_t>(MEDIASTREAM_F_USERSET);
      m->flags |= QZMEDIA_F_CHANGED;
      changed = true;
    }
  }
  // Time code.
  if (r->useFileTimecode) {
    // Going back to the file's time code matters only if an override was in force; otherwise the
    // medium already uses the file's value.
    if (m->flags & QZMEDIA_F_TIMECODEOVERRIDE) {
      m->timeCodeStart = m->fileTimeCode;
      m->flags &= ~static_cast<uint32_t>(QZMEDIA_F_TIMECODEOVERRIDE);
      changed = true;
    }
  } else if (!(m->flags & QZMEDIA_F_TIMECODEOVERRIDE) || m->timeCodeStart != r->customTimecode ||
             m->timeCodeFormat != r->timeFormat) {
    m->timeCodeStart = r->customTimecode;
    m->timeCodeFormat = r->timeFormat;
    // Set even if the typed time equals the file's, since the flag is what records the user's
    // choice and OnInitDialog reads it to set the radio buttons.
    m->flags |= QZMEDIA_F_TIMECODEOVERRIDE;
    changed = true;
  }
  // Without a dialog the present name is compared with itself, so the function can apply records
  // alone.
  const std::wstring tape = dialog ? MediaPageItemText(dialog, kMediaPageTapeName) : std::wstring(m->tapeName ? m->tapeName : L"");
  if (tape != (m->tapeName ? m->tapeName : L"")) {
    m->SetTapeName(tape.c_str());
    changed = true;
  }
  // Runs after the loop, when the streams already hold their new rates, because the reopening
  // reads them.
  if (reopen) ReopenAtStreamRates(m);
  // The takes that play a generated medium follow its new length, as the
  // generator panel's length does (recorded in the sheet's step).
  if (generatedLength && r->project) Project_FitTakesToGeneratedLength(r->project, m);
  if (changed) {
    m->flags |= QZMEDIA_F_REFRESH;
    // An interlocked OR adds these bits without losing others that another thread sets at the same
    // moment.
    InterlockedOr(&RefreshFlags[2], static_cast<LONG>(kRefreshMediaProperties));
  }
  return changed ? 1 : 0;
}

INT_PTR CALLBACK MediaPage_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MediaPageRecord* r = RecordOf(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      // For a property page lParam points to the page's description, and the record travels in
      // that structure's own lParam.
      auto* page = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
      return MediaPage_OnInitDialog(reinterpret_cast<MediaPageRecord*>(page->lParam), dialog);
    }
    case WM_COMMAND:
      return r ? OnCommand(dialog, r, LOWORD(wParam), HIWORD(wParam)) : FALSE;
    case WM_DRAWITEM:
      if (r && wParam == kMediaPageBackground) {
        DrawBackgroundButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), r);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The profile bar is asked first, and even before the record exists, since its notifications
      // do not need one.
      if (ProfileBar_OnNotify(header)) return TRUE;
      if (!r) return FALSE;
      switch (header->code) {
        case PSN_APPLY:
          // OK can be pressed with the Enter key while a field still has the focus, so pending
          // typing is collected before applying.
          CommitAll(dialog, r);
          // The project is marked modified only if the medium really changed.
          if (MediaPage_Apply(r, dialog) && r->project) UndoMarkModified(r->project);
          // With the records gone Selected gives null, so later commands find no stream to edit.
          r->streams.clear();
          // A dialog procedure's return value only says that the message was handled; the answer
          // to the sheet goes through DWLP_MSGRESULT.
          SetWindowLongPtrW(dialog, DWLP_MSGRESULT, PSNRET_NOERROR);
          return TRUE;
        case PSN_RESET:
          // Edits stay in the records until they are applied, so cancelling only has to drop them.
          r->streams.clear();
          return TRUE;
        case PSN_KILLACTIVE:
          // FALSE lets the sheet leave the page. Nothing is committed here, because the controls
          // keep their text until PSN_APPLY collects it.
          SetWindowLongPtrW(dialog, DWLP_MSGRESULT, FALSE);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}
