/*
 * Runs the project settings property sheet and carries values between its controls and one working
 * copy. ProjectProperties_ShowDialog allocates a SheetState, has the init callback fill it, and
 * gives every page the same pointer. Each page copies the working copy into its controls on
 * WM_INITDIALOG, notes edits on WM_COMMAND, and on PSN_APPLY reads its controls back, marks its
 * slot and calls the apply callback. The state has to outlive PropertySheetW, so it is freed only
 * after the sheet has closed and the defaults have been saved.
 */
#include "shell/files/projectpropertiessheet.h"

#include <commctrl.h>
#include <prsht.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>
#include <string>

#include "interchange/activeproject.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/edit/projectproperties.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "render/videopresets.h"
#include "shell/app/programstate.h"
#include "shell/app/questionbox.h"
#include "shell/files/filedialog.h"
#include "shell/files/projectpropertiespage.h"

namespace {

constexpr int kTextChars = 260;
constexpr int32_t kFrameSideMin = 8, kFrameSideMax = 4096;
constexpr double kAspectMin = 0.25, kAspectMax = 4.0, kRateMin = 0.05, kRateMax = 120.0;
constexpr double kTempoMin = 1.0, kTempoMax = 240.0;
constexpr int kBeatsMin = 1, kBeatsMax = 64, kTrackMin = 1, kTrackMax = 99;
constexpr int kUpcDigits = 13;
constexpr int kStreamVideo = 3;
// The position in this table is the field order value itself, 0 to 2, so the names cannot be
// reordered on their own.
constexpr UINT kFieldOrderNames[] = {17149, 17151, 17153};
constexpr int32_t kSampleRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
// Limits for a typed rate, wider at the low end than the list: 4000 is accepted although the
// lowest listed rate is 8000.
constexpr int32_t kSampleRateMin = 2000, kSampleRateMax = 192000;
constexpr uint32_t kBitDepths[] = {8, 16, 24};
constexpr UINT kQualityNames[] = {17182, 17183, 17184};
// One row of the ruler format list. The code travels as the combo item's data, so rows may be
// reordered without changing what is stored.
struct TimeFormat {
  UINT nameId;
  int32_t code;
};
constexpr TimeFormat kTimeFormats[] = {{17075, 0}, {17076, 1}, {17077, 2}, {17078, 3}, {17079, 4}, {17080, 5}};
constexpr UINT kBeatNoteNames[] = {17069, 17070, 17071, 17072, 17073, 17074};
// Runs parallel to kBeatNoteNames: the row chosen in the list indexes this table, so row 2 stores
// 4. Both tables must keep the same order and length.
constexpr uint16_t kBeatNotes[] = {1, 2, 4, 8, 16, 32};
constexpr UINT kPageTemplates[kSheetPageCount] = {IDD_PROPS_VIDEO, IDD_PROPS_AUDIO, IDD_PROPS_RULER,
                                                  IDD_PROPS_SUMMARY, IDD_PROPS_AUDIO_CD};
// The model's page slots the sheet's pages apply through.
constexpr ProjectPropsPage kApplySlot[kSheetPageCount] = {kPropsPageRender, kPropsPageAudio, kPropsPageTimeCode,
                                                          kPropsPageSummary, kPropsPageNaming};

// One open sheet: the working copy first, so that a page's parameter is both.
struct SheetState {
  ProjectPropertiesWorkingCopy work;
  ProjectPropsCallback apply;
  BOOL newProjectMode;
  // Set while code, not the user, writes the controls. Setting an edit's text sends EN_CHANGE just
  // as typing does, and Changed ignores it while this is set.
  BOOL filling;
  // One answer for the whole sheet. The pages each carry their own check box, which PSN_SETACTIVE
  // brings in line with this value.
  BOOL startAllNew;
  BOOL pageModified;
};

// Doubles as the guard against a second sheet: set by SheetCallback, cleared once PropertySheetW
// returns.
HWND g_openSheet = nullptr;
std::wstring g_templateProduct;

// A missing string becomes an empty one, because building a std::wstring from a null pointer is
// undefined.
std::wstring Text(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

// The program's settings key that holds the user video templates.
class TemplateRoot {
 public:
  TemplateRoot() {
    const std::wstring product = g_templateProduct.empty() ? std::wstring(kProductName) : g_templateProduct;
    if (FAILED(QzMetric_Open(product.c_str(), kProductVersion, nullptr, &key_))) key_ = nullptr;
  }
  ~TemplateRoot() {
    if (key_) QzMetric_Close(key_);
  }
  HQZMETRIC get() const { return key_; }

 private:
  HQZMETRIC key_ = nullptr;
};

// Null until the page has been initialised. Controls can send messages before that, so PageProc
// checks the result before using it.
SheetState* StateOf(HWND page) { return reinterpret_cast<SheetState*>(GetWindowLongPtrW(page, GWLP_USERDATA)); }

// Records a user edit and enables the Apply button. A new-project sheet is built without that
// button, so there only the flag is set.
void Changed(HWND page, SheetState* state) {
  if (!state || state->filling) return;
  state->pageModified = TRUE;
  if (!state->newProjectMode) PropSheet_Changed(GetParent(page), page);
}

std::wstring ItemText(HWND page, int control) {
  wchar_t text[kTextChars] = {};
  GetDlgItemTextW(page, control, text, kTextChars);
  return text;
}

// Reads the leading number and ignores what follows it, so "29.97 fps" gives 29.97. Text that does
// not begin with a number leaves *value untouched, which lets callers preset a default.
bool ParseDouble(const std::wstring& text, double* value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  const double parsed = std::wcstod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  *value = parsed;
  return true;
}

double Clamp(double value, double low, double high) { return value < low ? low : value > high ? high : value; }

void AddItem(HWND page, int control, const std::wstring& text, LPARAM data) {
  const LRESULT at = SendDlgItemMessageW(page, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // CB_ADDSTRING answers with a negative code on failure. Otherwise it gives the row the text
  // landed on, which is the row the data must be attached to.
  if (at >= 0) SendDlgItemMessageW(page, control, CB_SETITEMDATA, at, data);
}

// The selected row, or -1 when nothing is selected, as when the user typed into the edit part.
// Except for the time format, callers use the row directly as a table index, so those lists must
// stay in the order they were filled.
int Selection(HWND page, int control) { return static_cast<int>(SendDlgItemMessageW(page, control, CB_GETCURSEL, 0, 0)); }

void Select(HWND page, int control, int index) { SendDlgItemMessageW(page, control, CB_SETCURSEL, index, 0); }

// ---- Video page ----

VideoFormatChoice ChoiceOf(const ProjectPropsVideo& v) {
  VideoFormatChoice c{};
  c.width = v.width;
  c.height = v.height;
  c.fieldOrder = v.fieldWord;
  c.pixelAspect = v.pixelAspect;
  c.rotation = v.rotation;
  c.stereoMode = v.stereoMode;
  std::memcpy(c.stereo, v.stereo, sizeof(c.stereo));
  c.frameRate = v.frameRate;
  return c;
}

void TakeChoice(const VideoFormatChoice& c, ProjectPropsVideo* v) {
  v->width = c.width;
  v->height = c.height;
  v->fieldWord = c.fieldOrder;
  v->pixelAspect = c.pixelAspect;
  v->rotation = c.rotation;
  v->stereoMode = c.stereoMode;
  std::memcpy(v->stereo, c.stereo, sizeof(v->stereo));
  v->frameRate = c.frameRate;
}

// Built-in presets take rows 0 to count - 1 and user templates follow. With 40 presets, the third
// user template (i = 2) sits on row 42. Saving, deleting and choosing all convert between the two
// numberings by this offset.
void FillTemplates(HWND page) {
  SendDlgItemMessageW(page, IDC_VIDEO_TEMPLATE, CB_RESETCONTENT, 0, 0);
  int count = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&count);
  for (int i = 0; i < count; ++i) {
    wchar_t name[kTextChars];
    VideoPreset_DisplayName(table[i], nullptr, name, kTextChars);
    AddItem(page, IDC_VIDEO_TEMPLATE, name, i);
  }
  TemplateRoot root;
  const int users = VideoTemplates_Count(root.get());
  for (int i = 0; i < users; ++i) {
    wchar_t name[kTextChars];
    VideoTemplates_GetName(root.get(), i, name, kTextChars);
    AddItem(page, IDC_VIDEO_TEMPLATE, name, count + i);
  }
}

// The template list shows the settings' preset, or their tolerant name.
void ShowTemplate(HWND page, SheetState* state) {
  TemplateRoot root;
  const VideoFormatChoice choice = ChoiceOf(state->work.video);
  state->work.video.templateIndex = VideoPreset_FindMatch(choice, root.get(), true);
  if (state->work.video.templateIndex >= 0) {
    Select(page, IDC_VIDEO_TEMPLATE, state->work.video.templateIndex);
    return;
  }
  // Clearing the selection also empties the edit part, so the name has to be written after this
  // call.
  Select(page, IDC_VIDEO_TEMPLATE, -1);
  wchar_t name[kTextChars] = {};
  VideoPreset_NameForSettings(choice, root.get(), name, kTextChars);
  SetDlgItemTextW(page, IDC_VIDEO_TEMPLATE, name);
}

// Writes the working copy into the controls. It is called while the page is being filled and also
// after edits, so it restores the earlier filling flag instead of clearing it.
void ShowVideo(HWND page, SheetState* state) {
  const BOOL wasFilling = state->filling;
  state->filling = TRUE;
  const ProjectPropsVideo& v = state->work.video;
  SetDlgItemInt(page, IDC_VIDEO_WIDTH, static_cast<UINT>(v.width), FALSE);
  SetDlgItemInt(page, IDC_VIDEO_HEIGHT, static_cast<UINT>(v.height), FALSE);
  // A value outside 0 to 2 has no row and is shown as the first one.
  Select(page, IDC_VIDEO_FIELD_ORDER, v.fieldWord >= 0 && v.fieldWord < 3 ? v.fieldWord : 0);
  SetDlgItemTextW(page, IDC_VIDEO_PIXEL_ASPECT, QzFormat(L"$.4f", v.pixelAspect).c_str());
  const int rate = FrameRateTable_IndexOf(v.frameRate);
  Select(page, IDC_VIDEO_FRAME_RATE, rate);
  // A rate that is not in the table has no row, so it goes into the edit part as a number.
  // ReadVideo then finds no selection and parses that text.
  if (rate < 0) SetDlgItemTextW(page, IDC_VIDEO_FRAME_RATE, QzFormat(L"$.3f", v.frameRate).c_str());
  ShowTemplate(page, state);
  state->filling = wasFilling;
}

// Typed values into the working copy: clamped, and the stored value kept
// where the text does not read.
void ReadVideo(HWND page, SheetState* state) {
  ProjectPropsVideo& v = state->work.video;
  BOOL ok = FALSE;
  const UINT width = GetDlgItemInt(page, IDC_VIDEO_WIDTH, &ok, FALSE);
  // The text must read as an unsigned number to count at all; then 4 becomes 8 and 5000 becomes
  // 4096.
  if (ok) v.width = static_cast<int32_t>(Clamp(width, kFrameSideMin, kFrameSideMax));
  const UINT height = GetDlgItemInt(page, IDC_VIDEO_HEIGHT, &ok, FALSE);
  if (ok) v.height = static_cast<int32_t>(Clamp(height, kFrameSideMin, kFrameSideMax));
  const int field = Selection(page, IDC_VIDEO_FIELD_ORDER);
  if (field >= 0) v.fieldWord = field;
  double value = 0;
  if (ParseDouble(ItemText(page, IDC_VIDEO_PIXEL_ASPECT), &value)) v.pixelAspect = Clamp(value, kAspectMin, kAspectMax);
  const int rate = Selection(page, IDC_VIDEO_FRAME_RATE);
  int count = 0;
  const VideoRateRow* rates = ProjectVideo_GetFrameRateTable(&count);
  // A selected row wins over the text, since the list shows formatted names while the table holds
  // the exact rate.
  if (rate >= 0 && rate < count) {
    v.frameRate = rates[rate].rate;
  } else if (ParseDouble(ItemText(page, IDC_VIDEO_FRAME_RATE), &value)) {
    v.frameRate = Clamp(value, kRateMin, kRateMax);
    // A rate typed close to a standard one is that one.
    const int standard = FrameRateTable_IndexOf(v.frameRate);
    if (standard >= 0) v.frameRate = rates[standard].rate;
  }
}

// Loads the chosen preset or user template into the working copy and refreshes the page from it.
void OnTemplateChosen(HWND page, SheetState* state) {
  const int index = Selection(page, IDC_VIDEO_TEMPLATE);
  if (index < 0) return;
  int count = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&count);
  VideoPresetRow row{};
  if (index < count) {
    row = table[index];
  } else {
    TemplateRoot root;
    // User rows are numbered after the presets, so the store's own index is the row less the
    // preset count.
    if (!VideoTemplates_GetRow(root.get(), index - count, &row)) return;  // unreadable: nothing changes
  }
  TakeChoice(VideoPreset_ChoiceOf(row), &state->work.video);
  ShowVideo(page, state);
  // ShowVideo selects whichever row matches the settings. Two rows may hold the same settings, so
  // the row the user picked is selected again.
  Select(page, IDC_VIDEO_TEMPLATE, index);
  Changed(page, state);
}

void Tell(HWND page, UINT id, const std::wstring& subject) {
  App_AskQuestionAbout(page, id, subject.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Stores the page's current settings under the name in the template box. The page is read first so
// that values typed but not yet taken over are included. Reserved names are refused, and an
// existing user name is replaced only after the user agrees.
void SaveTemplate(HWND page, SheetState* state) {
  ReadVideo(page, state);
  std::wstring name = ItemText(page, IDC_VIDEO_TEMPLATE);
  while (!name.empty() && name[0] == L'\\') name.erase(0, 1);
  if (name.empty()) return Tell(page, IDS_TEMPLATE_NEEDS_NAME, name);
  if (name == Text(IDS_TEMPLATE_UNTITLED) || VideoTemplates_IsBuiltInName(name.c_str()))
    return Tell(page, IDS_TEMPLATE_BUILT_IN, name);
  TemplateRoot root;
  if (VideoTemplates_IsCustomName(root.get(), name.c_str()) &&
      App_AskQuestionAbout(page, IDS_TEMPLATE_OVERWRITE, name.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return;
  int index = -1;
  if (FAILED(VideoTemplates_Save(root.get(), name.c_str(), VideoPreset_RowOf(ChoiceOf(state->work.video)), &index)))
    return Tell(page, IDS_TEMPLATE_SAVE_FAILED, name);
  // Refilling empties the combo, including its edit part, so the saved template has to be selected
  // again below.
  FillTemplates(page);
  int count = 0;
  ProjectVideo_GetPresetTable(&count);
  // The save reports its position among the user templates; adding the preset count gives the list
  // row.
  Select(page, IDC_VIDEO_TEMPLATE, count + index);
  state->work.video.templateIndex = count + index;
}

void DeleteTemplate(HWND page, SheetState* state) {
  const std::wstring name = ItemText(page, IDC_VIDEO_TEMPLATE);
  int count = 0;
  ProjectVideo_GetPresetTable(&count);
  const int index = Selection(page, IDC_VIDEO_TEMPLATE);
  // A typed name leaves the selection at -1, which is below count, so it is refused like a preset.
  // Past this test index - count is zero or more.
  if (index < count || VideoTemplates_IsBuiltInName(name.c_str()) || name == Text(IDS_TEMPLATE_UNTITLED))
    return Tell(page, IDS_TEMPLATE_DELETE_BUILT_IN, name);
  TemplateRoot root;
  if (FAILED(VideoTemplates_Delete(root.get(), index - count))) return Tell(page, IDS_TEMPLATE_DELETE_FAILED, name);
  FillTemplates(page);
  Select(page, IDC_VIDEO_TEMPLATE, 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler is called directly. The first row's
  // settings thereby replace those in the working copy.
  OnTemplateChosen(page, state);
}

// The format of a media file's first video stream, asked for until the user
// picks a file that has one or cancels.
void MatchMedia(HWND page, SheetState* state) {
  for (;;) {
    wchar_t path[MAX_PATH] = {};
    if (FileDialog_Choose(page, FILEDIALOG_IMPORT_MEDIA, nullptr, path, MAX_PATH) != S_OK || !path[0]) return;
    QZMEDIA* media = nullptr;
    int added = 0;
    MediaList* global = MediaList_GetGlobal();
    if (FAILED(global->FindOrCreate(path, nullptr, &media, 0, &added, 0)) || !media) {
      Tell(page, IDS_MATCH_MEDIA_NO_VIDEO, path);
      continue;
    }
    const MediaStream* stream = media->GetStreamOfType(kStreamVideo, 0);
    if (!stream || !stream->width || !stream->height) {
      Tell(page, IDS_MATCH_MEDIA_NO_VIDEO, path);
      // From here on the media is held, so each way out of this pass has to release it.
      global->Release(media);
      continue;
    }
    ProjectPropsVideo& v = state->work.video;
    v.width = stream->width;
    v.height = stream->height;
    v.fieldWord = stream->fieldOrder >= 0 && stream->fieldOrder < 3 ? stream->fieldOrder : 0;
    // Degrees become quarter turns, wrapped to 0 to 3: 270 gives 3, and 450 gives 5 & 3 = 1.
    v.rotation = (stream->rotation / 90) & 3;
    // A stream that reports no usable aspect or rate leaves the current value in place.
    if (stream->pixelAspect > 0) v.pixelAspect = stream->pixelAspect;
    if (stream->frameRate > 0) v.frameRate = stream->frameRate;
    // Released only after the last use of stream, which was obtained from this media.
    global->Release(media);
    ShowVideo(page, state);
    Changed(page, state);
    return;
  }
}

// Fills the lists before ShowVideo, which selects rows in them. The rate rows follow the rate
// table, as ReadVideo relies on when it uses the row as an index.
void InitVideo(HWND page, SheetState* state) {
  FillTemplates(page);
  for (int i = 0; i < 3; ++i) AddItem(page, IDC_VIDEO_FIELD_ORDER, Text(kFieldOrderNames[i]), i);
  int count = 0;
  const VideoRateRow* rates = ProjectVideo_GetFrameRateTable(&count);
  for (int i = 0; i < count; ++i) AddItem(page, IDC_VIDEO_FRAME_RATE, QzFormat(Text(rates[i].nameId).c_str(), rates[i].rate), i);
  ShowVideo(page, state);
}

// Returns true for the controls it owns, even when the notification needs no action, so that
// PageProc's general change test is skipped. That is why typing a template name does not count as
// a change to the project.
bool VideoCommand(HWND page, SheetState* state, int id, int code) {
  switch (id) {
    case IDC_VIDEO_TEMPLATE:
      if (code == CBN_SELCHANGE) OnTemplateChosen(page, state);
      return true;
    case IDC_VIDEO_SAVE_TEMPLATE:
      if (code == BN_CLICKED) SaveTemplate(page, state);
      return true;
    case IDC_VIDEO_DELETE_TEMPLATE:
      if (code == BN_CLICKED) DeleteTemplate(page, state);
      return true;
    case IDC_VIDEO_MATCH_MEDIA:
      if (code == BN_CLICKED) MatchMedia(page, state);
      return true;
    case IDC_VIDEO_WIDTH:
    case IDC_VIDEO_HEIGHT:
      if (code == EN_CHANGE) Changed(page, state);
      // On leaving the box the text is read, clamped and shown again, so the user sees the value
      // that will be used. While typing, a partial number such as the 1 of 1920 is left alone.
      if (code == EN_KILLFOCUS && !state->filling) {
        ReadVideo(page, state);
        ShowVideo(page, state);
      }
      return true;
    case IDC_VIDEO_FIELD_ORDER:
    case IDC_VIDEO_PIXEL_ASPECT:
    case IDC_VIDEO_FRAME_RATE:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) Changed(page, state);
      return true;
    default:
      return false;
  }
}

// ---- Audio page ----

void InitAudio(HWND page, SheetState* state) {
  const QZAUDIOPROPS& a = state->work.audio;
  bool listed = false;
  for (int32_t rate : kSampleRates) {
    // A rate outside the standard list gets a row of its own before the first larger one: 44000
    // goes between 32000 and 44100. A rate already listed has set the flag by then, so it is not
    // added twice.
    if (!listed && a.sampleRate < rate && a.sampleRate > 0) {
      AddItem(page, IDC_AUDIO_SAMPLE_RATE, std::to_wstring(a.sampleRate), a.sampleRate);
      listed = true;
    }
    listed |= rate == a.sampleRate;
    AddItem(page, IDC_AUDIO_SAMPLE_RATE, std::to_wstring(rate), rate);
  }
  SetDlgItemInt(page, IDC_AUDIO_SAMPLE_RATE, static_cast<UINT>(a.sampleRate), FALSE);
  for (uint32_t depth : kBitDepths) AddItem(page, IDC_AUDIO_BIT_DEPTH, std::to_wstring(depth), depth);
  // Bit depths and qualities share this loop because both tables have three entries. The depth
  // rows were added just above, so row i can already be selected.
  for (int i = 0; i < 3; ++i) {
    AddItem(page, IDC_AUDIO_QUALITY, Text(kQualityNames[i]), i);
    if (kBitDepths[i] == a.bitDepth) Select(page, IDC_AUDIO_BIT_DEPTH, i);
  }
  Select(page, IDC_AUDIO_QUALITY, state->work.surround.resampleQuality >= 0 && state->work.surround.resampleQuality < 3
                                      ? state->work.surround.resampleQuality
                                      : 0);
}

void ReadAudio(HWND page, SheetState* state) {
  QZAUDIOPROPS& a = state->work.audio;
  BOOL ok = FALSE;
  const UINT rate = GetDlgItemInt(page, IDC_AUDIO_SAMPLE_RATE, &ok, FALSE);
  // The edit text is read rather than the row, so typed and listed rates take the same path: 1000
  // becomes 2000 and 200000 becomes 192000.
  if (ok) a.sampleRate = static_cast<int32_t>(Clamp(rate, kSampleRateMin, kSampleRateMax));
  const int depth = Selection(page, IDC_AUDIO_BIT_DEPTH);
  if (depth >= 0 && depth < 3) a.bitDepth = kBitDepths[depth];
  const int quality = Selection(page, IDC_AUDIO_QUALITY);
  if (quality >= 0) state->work.surround.resampleQuality = quality;
}

// ---- Ruler page ----

void InitRuler(HWND page, SheetState* state) {
  const QZTIMESETTINGS& t = state->work.time;
  // A stored format or beat note that is not in its table falls back to the first row.
  int chosen = 0;
  for (size_t i = 0; i < std::size(kTimeFormats); ++i) {
    AddItem(page, IDC_RULER_TIME_FORMAT, Text(kTimeFormats[i].nameId), kTimeFormats[i].code);
    if (kTimeFormats[i].code == t.timeFormat) chosen = static_cast<int>(i);
  }
  Select(page, IDC_RULER_TIME_FORMAT, chosen);
  SetDlgItemTextW(page, IDC_RULER_TEMPO, QzFormat(L"$.3f", t.tempo).c_str());
  SetDlgItemInt(page, IDC_RULER_BEATS, t.beatsPerMeasure, FALSE);
  int note = 0;
  for (size_t i = 0; i < std::size(kBeatNotes); ++i) {
    AddItem(page, IDC_RULER_BEAT_NOTE, Text(kBeatNoteNames[i]), kBeatNotes[i]);
    if (kBeatNotes[i] == t.beatNoteValue) note = static_cast<int>(i);
  }
  Select(page, IDC_RULER_BEAT_NOTE, note);
}

void ReadRuler(HWND page, SheetState* state) {
  QZTIMESETTINGS& t = state->work.time;
  const int format = Selection(page, IDC_RULER_TIME_FORMAT);
  if (format >= 0) t.timeFormat = static_cast<int32_t>(SendDlgItemMessageW(page, IDC_RULER_TIME_FORMAT, CB_GETITEMDATA, format, 0));
  const std::wstring tempo = ItemText(page, IDC_RULER_TEMPO);
  double value = kTempoMin;
  // An emptied box means the lowest tempo, since value is preset to it: 1.0 is stored. Text that
  // is not a number keeps the stored tempo, and 500 becomes 240.
  if (tempo.empty() || ParseDouble(tempo, &value)) t.tempo = Clamp(value, kTempoMin, kTempoMax);
  BOOL ok = FALSE;
  const UINT beats = GetDlgItemInt(page, IDC_RULER_BEATS, &ok, FALSE);
  // Clamping to 1 to 64 comes before the cast, so a large number cannot wrap in the 16-bit field.
  if (ok) t.beatsPerMeasure = static_cast<uint16_t>(Clamp(beats, kBeatsMin, kBeatsMax));
  const int note = Selection(page, IDC_RULER_BEAT_NOTE);
  if (note >= 0) t.beatNoteValue = kBeatNotes[note];
}

// ---- Audio CD page ----

void InitCd(HWND page, SheetState* state) {
  // More room than the 13 digits kept, so that a code typed with spaces or hyphens still fits.
  SendDlgItemMessageW(page, IDC_CD_UPC, EM_LIMITTEXT, 20, 0);
  SetDlgItemTextW(page, IDC_CD_UPC, state->work.cdText);
  SetDlgItemInt(page, IDC_CD_FIRST_TRACK, static_cast<UINT>(state->work.cdFirstTrack ? state->work.cdFirstTrack : 1),
                FALSE);
}

void ReadCd(HWND page, SheetState* state) {
  // The stored form: the text's digits laid into 13 digits from the end.
  const std::wstring text = ItemText(page, IDC_CD_UPC);
  std::wstring stored;
  // An empty box stays empty instead of turning into thirteen zeros.
  if (!text.empty()) {
    stored.assign(kUpcDigits, L'0');
    int at = kUpcDigits - 1;
    // Walks both strings from the right and skips everything but digits, so short codes keep their
    // leading zeros: "12-345" becomes "0000000012345". With more than 13 digits the leftmost ones
    // are dropped.
    for (auto c = text.rbegin(); c != text.rend() && at >= 0; ++c)
      if (*c >= L'0' && *c <= L'9') stored[at--] = *c;
  }
  lstrcpynW(state->work.cdText, stored.c_str(), kTextChars);
  BOOL ok = FALSE;
  const UINT track = GetDlgItemInt(page, IDC_CD_FIRST_TRACK, &ok, FALSE);
  // Unlike the clamped fields, a number outside 1 to 99 goes back to 1, so 150 gives 1 and not 99.
  state->work.cdFirstTrack = ok && track >= kTrackMin && track <= kTrackMax ? static_cast<int32_t>(track) : kTrackMin;
}

// ---- Pages ----

int PageOf(HWND page) { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(page, L"TavroPropsPage"))); }

void ReadPage(HWND page, SheetState* state) {
  switch (PageOf(page)) {
    case kSheetPageVideo: ReadVideo(page, state); break;
    case kSheetPageAudio: ReadAudio(page, state); break;
    case kSheetPageRuler: ReadRuler(page, state); break;
    case kSheetPageSummary: SummaryPage_Read(page, state->work.summary); break;
    case kSheetPageAudioCd: ReadCd(page, state); break;
    default: break;
  }
}

// The dialog procedure behind all the pages; kind selects the fill, read and apply slot. Replies
// to notifications go through DWLP_MSGRESULT, and the TRUE returned tells the dialog manager that
// the message was handled.
INT_PTR PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int kind) {
  SheetState* state = StateOf(page);
  switch (message) {
    case WM_INITDIALOG: {
      auto* sheetPage = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
      state = reinterpret_cast<SheetState*>(ProjectProperties_InitPage(sheetPage, page));
      if (!state) return TRUE;
      // Set before the page is filled, so that PageOf already answers for this window.
      SetPropW(page, L"TavroPropsPage", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(kind)));
      state->filling = TRUE;
      switch (kind) {
        case kSheetPageVideo: InitVideo(page, state); break;
        case kSheetPageAudio: InitAudio(page, state); break;
        case kSheetPageRuler: InitRuler(page, state); break;
        case kSheetPageSummary: SummaryPage_Fill(page, state->work.summary); break;
        case kSheetPageAudioCd: InitCd(page, state); break;
        default: break;
      }
      state->filling = FALSE;
      return TRUE;
    }
    case WM_DESTROY:
      // Windows expects a window's properties to be removed before the window is gone.
      RemovePropW(page, L"TavroPropsPage");
      return FALSE;
    case WM_COMMAND: {
      if (!state) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_PROPS_START_ALL_NEW) {
        if (code == BN_CLICKED) {
          state->startAllNew = IsDlgButtonChecked(page, id) == BST_CHECKED;
          Changed(page, state);
        }
        return TRUE;
      }
      // The video page goes first, because some of its controls do more than mark a change.
      if (kind == kSheetPageVideo && VideoCommand(page, state, id, code)) return TRUE;
      if (code == EN_CHANGE || code == CBN_SELCHANGE || code == CBN_EDITCHANGE) Changed(page, state);
      return TRUE;
    }
    case WM_NOTIFY: {
      if (!state) return FALSE;
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      switch (header->code) {
        case PSN_SETACTIVE:
          // The box may have been ticked on another page since this one was last shown.
          CheckDlgButton(page, IDC_PROPS_START_ALL_NEW, state->startAllNew ? BST_CHECKED : BST_UNCHECKED);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_RESET:
          state->pageModified = FALSE;
          return TRUE;
        case PSN_APPLY:
          // The property sheet notifies only pages that have been created, so a page never opened
          // is neither read nor marked. Reading has to come before the callback, which sees only
          // the working copy.
          ReadPage(page, state);
          // The callback learns which page to write from this slot, whose numbering differs from
          // the sheet's: the Video page uses kPropsPageRender.
          state->work.pageDirty[kApplySlot[kind]] = 1;
          state->work.pending = state->pageModified || state->work.changed;
          if (state->apply) state->apply(&state->work);
          state->pageModified = FALSE;
          SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// A dialog procedure has no argument for the page's kind, so each page has a thin one that
// supplies it.
INT_PTR CALLBACK VideoProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageVideo); }
INT_PTR CALLBACK AudioProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageAudio); }
INT_PTR CALLBACK RulerProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageRuler); }
INT_PTR CALLBACK SummaryProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageSummary); }
INT_PTR CALLBACK CdProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageAudioCd); }
// Indexed by ProjectPropsSheetPage, as are kPageTemplates and kApplySlot; the three must stay in
// the same order.
constexpr DLGPROC kPageProcs[kSheetPageCount] = {VideoProc, AudioProc, RulerProc, SummaryProc, CdProc};

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
  if (message == PSCB_INITIALIZED) g_openSheet = sheet;
  return 0;
}

// The module the dialog templates are loaded from: the program's recorded instance, or the
// process's executable while none is recorded.
HINSTANCE Instance() { return g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr); }

}  // namespace

namespace {
IProjectPropertiesAnswers* g_answers = nullptr;
}  // namespace

IProjectPropertiesAnswers* ProjectProperties_InstallAnswers(IProjectPropertiesAnswers* answers) {
  IProjectPropertiesAnswers* previous = g_answers;
  g_answers = answers;
  return previous;
}

// Builds the pages, runs the sheet and cleans up; the call returns only when the sheet has closed.
// Installed answers replace the sheet for an open project but not for a new one, and they are not
// asked while recording or while a sheet is open.
int ProjectProperties_ShowDialog(HWND owner, int start, ProjectPropsCallback init, ProjectPropsCallback apply,
                                 ProjectPropsCallback saveDefaults, QZPROJECT* project,
                                 NewProjectSettings* newProject) {
  if (g_openSheet || TransportClient_IsRecording()) return 0;
  if (g_answers && !newProject) return g_answers->AnswerProjectProperties(project);
  // The braces zero the whole state, so no flag is set and nothing counts as changed before init
  // runs.
  auto* state = new (std::nothrow) SheetState{};
  if (!state) return 0;
  state->work.owner = owner;
  state->work.project = project;
  state->work.newProject = newProject;
  state->apply = apply;
  state->newProjectMode = newProject != nullptr;
  if (init) init(&state->work);
  PROPSHEETPAGEW pages[kSheetPageCount] = {};
  HPROPSHEETPAGE handles[kSheetPageCount] = {};
  int made = 0;
  for (int i = 0; i < kSheetPageCount; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEW);
    pages[i].hInstance = Instance();
    pages[i].pszTemplate = MAKEINTRESOURCEW(kPageTemplates[i]);
    pages[i].pfnDlgProc = kPageProcs[i];
    pages[i].lParam = reinterpret_cast<LPARAM>(state);
    // A page that cannot be made is left out; the others still show.
    if (HPROPSHEETPAGE handle = CreatePropertySheetPageW(&pages[i])) handles[made++] = handle;
  }
  int changed = 0;
  if (made > 0) {
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_USECALLBACK | PSH_NOCONTEXTHELP | (state->newProjectMode ? PSH_NOAPPLYNOW : 0);
    header.hwndParent = owner;
    header.hInstance = Instance();
    header.pszCaption = state->work.title;
    header.nPages = static_cast<UINT>(made);
    // Clamped to the pages actually made: with 5 of them, 9 opens index 4 and -1 opens index 0.
    header.nStartPage = static_cast<UINT>(start < 0 ? 0 : start >= made ? made - 1 : start);
    header.phpage = handles;
    header.pfnCallback = SheetCallback;
    const bool current = project && project == App_CurrentProject;
    // Opened before the sheet runs, because the pages record their undo parts during
    // PropertySheetW, at each apply. A project other than the current one gets no step here.
    if (current) UndoBegin(project, kUndoOpProjectProperties, nullptr);
    PropertySheetW(&header);
    g_openSheet = nullptr;
    // The apply callback sets work.changed. It is read here because the working copy is freed
    // before the function returns.
    changed = state->work.changed && (project || newProject) ? 1 : 0;
    if (current && changed) UndoMarkModified(project);
    // Must come before the working copy is freed, since the defaults are taken from it.
    if (state->startAllNew && saveDefaults) saveDefaults(&state->work);
    if (current) UndoEnd(project, FALSE);
  }
  ProjectProperties_FreeWorkingCopy(&state->work);
  delete state;
  return changed;
}

HWND ProjectProperties_OpenSheet() { return g_openSheet; }

// Takes effect at the next TemplateRoot, which reads the name as it is built; a root already open
// keeps its key.
void ProjectProperties_SetTemplateStore(const wchar_t* product) { g_templateProduct = product ? product : L""; }
