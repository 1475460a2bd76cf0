/*
 * Runs the project properties as one modal property sheet whose pages all edit a single working
 * copy, which reaches the project through the caller's apply callback. ShowDialog builds the
 * state, lets the caller fill it and opens the sheet; PageProc serves the pages, told apart by a
 * kind, and hands messages to that page's own functions. Controls are written with the filling
 * flag set, so that their notifications do not count as edits, while real edits set a bit per
 * page. On apply a page reads its controls, marks its slot and calls back.
 */
#include "shell/files/projectproperties/projectpropertiessheet.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <prsht.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/maths/qzexactvideo.h"
#include "kernel/base/qzservice.h"
#include "interchange/activeproject.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/fileio/qzdirectory.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/edit/projectproperties.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "render/videopresets.h"
#include "shell/app/programstate.h"
#include "shell/app/questionbox.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/jobs/helptopic.h"
#include "shell/files/projectproperties/projectpropertiesinternal.h"
#include "shell/files/projectproperties/projectpropertiespage.h"
#include "shell/files/projectproperties/projectpropertiesruler.h"
#include "model/core/project.h"

namespace {

// Size of the text buffers here, terminator included. BrowseFolder also writes the working copy's
// folders up to this length, so those fields must hold as many characters.
constexpr int kTextChars = 260;
// Typed numbers outside these limits are clamped, not refused: a width of 5000 becomes 4096 and a
// frame rate of 0.01 becomes 0.05.
constexpr int32_t kFrameSideMin = 8, kFrameSideMax = 4096;
constexpr double kAspectMin = 0.25, kAspectMax = 4.0, kRateMin = 0.05, kRateMax = 120.0;
constexpr int kTrackMin = 1, kTrackMax = 99;
constexpr int kUpcDigits = 13;
constexpr int kStreamVideo = 3;
constexpr UINT kFieldOrderNames[] = {17149, 17151, 17153};
constexpr int32_t kSampleRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
constexpr int32_t kSampleRateMin = 2000, kSampleRateMax = 192000;
// The row number is used as the index here, and InitAudio selects the depth in the same loop that
// lists the three quality names, so both arrays must keep three entries.
constexpr uint32_t kBitDepths[] = {8, 16, 24};
constexpr UINT kQualityNames[] = {17182, 17183, 17184};
// The full-resolution rendering qualities, draft to best (stored as 1 to 4).
constexpr UINT kRenderQualityNames[] = {17181, 17182, 17183, 17184};
constexpr UINT kRotationNames[] = {17770, 17771, 17772, 17773};
// The stereoscopic modes of the Video page, by their stored index 0 to 13.
constexpr UINT kStereoModeNames[] = {18420, 18422, 18423, 18424, 18425, 18426, 18427,
                                     18428, 18429, 18430, 18431, 18432, 18433, 18434};
// Modes 1 to 9 of the 14 have the swap and crosstalk controls enabled; ShowStereo greys them for
// mode 0 and for 10 to 13.
constexpr int kStereoFirstAdjustable = 1, kStereoLastAdjustable = 9;
// The slider counts whole steps: 100 steps of 0.001 give a range of 0 to 0.1, and position 25
// stands for 0.025.
constexpr int kCrosstalkSteps = 100;
constexpr double kCrosstalkPerStep = 0.001;
constexpr UINT kPixelFormatNames[] = {2849, 2850, 2860};
constexpr UINT kMotionBlurNames[] = {17146, 17147, 17148, 17185, 17186, 17187};
constexpr UINT kDeinterlaceNames[] = {1587, 1588, 1589};
constexpr double kGammaMin = 0.5, kGammaMax = 4.0;
constexpr UINT kMasterModeNames[] = {17062, 17064};
constexpr int32_t kMasterModes[] = {1, 2};  // stereo, 5.1 surround
constexpr int32_t kMasterModeSurround = 2;
// The LFE cutoffs offered, with the use each is known for (0: none).
struct LfeCutoff {
  int32_t hertz;
  UINT labelId;
};
// The rows must stay in rising order, as FillLfeCutoffs puts a custom value before the first
// larger one.
constexpr LfeCutoff kLfeCutoffs[] = {{80, 1574}, {116, 1575}, {120, 1576}, {180, 0}};
constexpr UINT IDS_LFE_CUSTOM = 1577;
// Upper bound on the preference in InitAudio; a project that already holds more buses is not cut
// down to it.
constexpr int kBusCountMax = 26;
// This array, kPageHelpTopics, kApplySlot and kPageProcs are all indexed by the page number, so a
// new page goes into all four at the same place. The Internal page must stay last, because its
// number serves as the page count when it is left out.
constexpr UINT kPageTemplates[kSheetPageCount] = {IDD_PROPS_VIDEO,    IDD_PROPS_AUDIO,    IDD_PROPS_RULER,
                                                  IDD_PROPS_SUMMARY, IDD_PROPS_AUDIO_CD, IDD_PROPS_INTERNAL};
// Each page's help topic, in the order of kPageTemplates (the Internal page has none).
constexpr int kPageHelpTopics[kSheetPageCount] = {99066, 99064, 99068, 99069, 99070, 0};
constexpr int kHelpKindPage = 1;
constexpr UINT_PTR kSheetHelpSubclass = 1;
// The model's page slots the sheet's pages apply through.
constexpr ProjectPropsPage kApplySlot[kSheetPageCount] = {kPropsPageRender,  kPropsPageAudio,   kPropsPageTimeCode,
                                                          kPropsPageSummary, kPropsPageNaming, kPropsPageOther};

// One open sheet: the working copy first, so that a page's parameter is both.
struct SheetState {
  ProjectPropertiesWorkingCopy work;
  ProjectPropsCallback apply;
  // A new project is being set up: the sheet then has no Apply button and Changed does not try to
  // enable one.
  BOOL newProjectMode;
  // Set while code writes to the controls; Changed and several command handlers do nothing during
  // that time.
  BOOL filling;
  BOOL startAllNew;
  uint32_t modifiedPages;     // a bit for each page kind edited since it last applied
  int32_t projectSampleRate;  // the rate the project had when the sheet opened
  int32_t typedSampleRate;    // the rate last typed on the Audio page, 0 for none
  int32_t busCountMax;        // the most buses the Audio page takes
};

// Set by SheetCallback once the sheet's window exists and cleared when PropertySheetW returns;
// while it is not null, ShowDialog refuses a second sheet.
HWND g_openSheet = nullptr;
std::wstring g_templateProduct;

std::wstring Text(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

// The program's settings key that holds the user video templates.
class TemplateRoot {
 public:
  // The key is opened anew for each use, so a store set later takes effect the next time. When it
  // cannot be opened, get returns null.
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

// Null until WM_INITDIALOG has stored the pointer, so messages that come before it find no state.
SheetState* StateOf(HWND page) { return reinterpret_cast<SheetState*>(GetWindowLongPtrW(page, GWLP_USERDATA)); }

int PageOf(HWND page) { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(page, L"TavroPropsPage"))); }

uint32_t PageBit(int kind) { return 1u << kind; }

// User edits are reported here. The page's bit tells PSN_APPLY that this page has something to
// write, and the sheet enables its Apply button; nothing happens while code is filling the
// controls.
void Changed(HWND page, SheetState* state) {
  if (!state || state->filling) return;
  state->modifiedPages |= PageBit(PageOf(page));
  if (!state->newProjectMode) PropSheet_Changed(GetParent(page), page);
}

std::wstring ItemText(HWND page, int control) {
  wchar_t text[kTextChars] = {};
  GetDlgItemTextW(page, control, text, kTextChars);
  return text;
}

// Takes the leading number and ignores what follows, so "29.97 fps" reads as 29.97. With no number
// at the start it returns false and leaves the value as it was.
bool ParseDouble(const std::wstring& text, double* value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  const double parsed = std::wcstod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  *value = parsed;
  return true;
}

double Clamp(double value, double low, double high) { return value < low ? low : value > high ? high : value; }

// The data goes to the row the control reports, since that is where the item landed; a negative
// answer means it was not added.
void AddItem(HWND page, int control, const std::wstring& text, LPARAM data) {
  const LRESULT at = SendDlgItemMessageW(page, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) SendDlgItemMessageW(page, control, CB_SETITEMDATA, at, data);
}

int Selection(HWND page, int control) { return static_cast<int>(SendDlgItemMessageW(page, control, CB_GETCURSEL, 0, 0)); }

void Select(HWND page, int control, int index) { SendDlgItemMessageW(page, control, CB_SETCURSEL, index, 0); }

// Callers read the selected row as an index into the same names, which holds only as long as the
// list keeps the order of adding.
void FillList(HWND page, int control, const UINT* names, int count) {
  for (int i = 0; i < count; ++i) AddItem(page, control, Text(names[i]), i);
}

// The folder and the free space on its drive.
void ShowFolder(HWND page, int edit, int freeText, const wchar_t* folder) {
  SetDlgItemTextW(page, edit, folder);
  ULARGE_INTEGER freeBytes{};
  std::wstring text;
  // An empty folder, or a drive that gives no answer, leaves the text empty, which clears the size
  // shown for the folder before.
  if (folder[0] && GetDiskFreeSpaceExW(folder, &freeBytes, nullptr, nullptr)) {
    wchar_t size[32] = {};
    StrFormatByteSizeW(static_cast<LONGLONG>(freeBytes.QuadPart), size, 32);
    text = QzFormat(Text(IDS_FOLDER_FREE_SPACE).c_str(), size);
  }
  SetDlgItemTextW(page, freeText, text.c_str());
}

// The folder chooser on a folder of the working copy: it starts in the
// folder (made when missing) when it can be written, else beside the
// project file; true when the user chose another folder.
bool BrowseFolder(HWND page, SheetState* state, wchar_t* folder, FileDialogKind kind, int edit, int freeText) {
  // Made first so that the chooser can open in it. If the folder still does not exist, its
  // attributes are invalid and the project's own folder is used.
  QzCreateDirectory(folder);
  std::wstring start = folder;
  const DWORD attributes = GetFileAttributesW(folder);
  if ((attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) && state->work.projectPath[0]) {
    start = state->work.projectPath;
    // A project at C:\Work\a.prj gives C:\Work; a path without a slash gives an empty start.
    const size_t slash = start.find_last_of(L"\\/");
    start = slash == std::wstring::npos ? std::wstring() : start.substr(0, slash);
  }
  wchar_t chosen[MAX_PATH] = {};
  if (FileDialog_Choose(page, kind, start.c_str(), chosen, MAX_PATH) != S_OK || !chosen[0]) return false;
  // Compared before the copy, which overwrites the old folder; letter case does not count as a
  // difference.
  const bool differs = lstrcmpiW(chosen, folder) != 0;
  lstrcpynW(folder, chosen, kTextChars);
  ShowFolder(page, edit, freeText, folder);
  return differs;
}

// ---- Video page ----

VideoFormatChoice ChoiceOf(const ProjectPropsVideo& v) {
  // Only what a template describes is carried over. Pixel format, gamma, rendering quality, motion
  // blur, deinterlacing and the source media switch are left out, so they neither affect a match
  // nor change when a template is chosen.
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
  // The reverse of ChoiceOf; a field added to one has to be added to the other.
  v->width = c.width;
  v->height = c.height;
  v->fieldWord = c.fieldOrder;
  v->pixelAspect = c.pixelAspect;
  v->rotation = c.rotation;
  v->stereoMode = c.stereoMode;
  std::memcpy(v->stereo, c.stereo, sizeof(v->stereo));
  v->frameRate = c.frameRate;
}

void FillTemplates(HWND page) {
  // Row numbers carry meaning: the built-in presets take rows 0 to count - 1, and user template i
  // follows at count + i. With 20 presets, user template 2 is row 22. Choosing, saving, deleting
  // and templateIndex all rely on this numbering.
  SendDlgItemMessageW(page, IDC_VIDEO_TEMPLATE, CB_RESETCONTENT, 0, 0);
  int count = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&count);
  for (int i = 0; i < count; ++i) {
    wchar_t name[kTextChars];
    VideoPreset_DisplayName(table[i], nullptr, name, kTextChars);
    AddItem(page, IDC_VIDEO_TEMPLATE, name, i);
  }
  TemplateRoot root;
  const std::wstring untitled = Text(IDS_TEMPLATE_UNTITLED);
  // The number of templates is asked for again on each pass, because a deletion shortens the list;
  // the index moves on only when a template was kept.
  for (int i = 0; i < VideoTemplates_Count(root.get());) {
    wchar_t name[kTextChars] = {};
    VideoTemplates_GetName(root.get(), i, name, kTextChars);
    // A template left untitled is not kept: the later ones move down.
    if (untitled == name && SUCCEEDED(VideoTemplates_Delete(root.get(), i))) continue;
    AddItem(page, IDC_VIDEO_TEMPLATE, name, count + i);
    ++i;
  }
}

// The template list shows the settings' template, else the name of one
// they come close to, else a custom name no template carries.
void ShowTemplateFor(HWND page, SheetState* state, const VideoFormatChoice& choice) {
  TemplateRoot root;
  // The match is stored as well as shown, even when RefreshTemplateName passes settings that have
  // only been typed so far.
  state->work.video.templateIndex = VideoPreset_FindMatch(choice, root.get(), true);
  if (state->work.video.templateIndex >= 0) {
    Select(page, IDC_VIDEO_TEMPLATE, state->work.video.templateIndex);
    return;
  }
  // The selection is cleared first because that also empties the edit field; the name has to be
  // written after it.
  Select(page, IDC_VIDEO_TEMPLATE, -1);
  wchar_t name[kTextChars] = {};
  if (!VideoPreset_NameForSettings(choice, root.get(), name, kTextChars))
    VideoPreset_CustomName(choice, root.get(), name, kTextChars);
  SetDlgItemTextW(page, IDC_VIDEO_TEMPLATE, name);
}

void ShowTemplate(HWND page, SheetState* state) { ShowTemplateFor(page, state, ChoiceOf(state->work.video)); }

// The stereoscopic mode and that mode's own settings; the settings can be
// changed only for the modes that show both views.
void ShowStereo(HWND page, const ProjectPropsVideo& v) {
  // A stored mode outside the list is shown as mode 0, together with the settings of mode 0.
  const int mode = v.stereoMode >= 0 && v.stereoMode < static_cast<int>(std::size(kStereoModeNames)) ? v.stereoMode : 0;
  Select(page, IDC_STEREO_MODE, mode);
  const QZSTEREOSETTINGS& s = v.stereo[mode];
  CheckDlgButton(page, IDC_STEREO_SWAP, s.swapLeftRight ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageW(page, IDC_STEREO_CROSSTALK, TBM_SETPOS, TRUE,
                      std::lround(s.crosstalkCancellation / kCrosstalkPerStep));
  SetDlgItemTextW(page, IDC_STEREO_CROSSTALK_VALUE, QzFormat(L"$.3f", s.crosstalkCancellation).c_str());
  CheckDlgButton(page, IDC_STEREO_APPLY_WHEN_RENDERING, s.cancelWhenRendering ? BST_CHECKED : BST_UNCHECKED);
  const BOOL adjustable = mode >= kStereoFirstAdjustable && mode <= kStereoLastAdjustable;
  for (int id : {IDC_STEREO_SWAP, IDC_STEREO_CROSSTALK_LABEL, IDC_STEREO_CROSSTALK, IDC_STEREO_CROSSTALK_VALUE,
                 IDC_STEREO_APPLY_WHEN_RENDERING})
    EnableWindow(GetDlgItem(page, id), adjustable);
}

// The controls into the current mode's settings.
void ReadStereo(HWND page, ProjectPropsVideo* v) {
  // Writes to the slot of the stored mode, not of the one selected in the list, so a caller that
  // switches modes must call this before it changes stereoMode.
  const int mode = v->stereoMode >= 0 && v->stereoMode < kStereoModeCount ? v->stereoMode : 0;
  QZSTEREOSETTINGS& s = v->stereo[mode];
  s.swapLeftRight = IsDlgButtonChecked(page, IDC_STEREO_SWAP) == BST_CHECKED;
  s.crosstalkCancellation = static_cast<float>(
      SendDlgItemMessageW(page, IDC_STEREO_CROSSTALK, TBM_GETPOS, 0, 0) * kCrosstalkPerStep);
  s.cancelWhenRendering = IsDlgButtonChecked(page, IDC_STEREO_APPLY_WHEN_RENDERING) == BST_CHECKED;
}

void ShowVideo(HWND page, SheetState* state) {
  // The old value is put back at the end, rather than FALSE, because a caller such as
  // WM_INITDIALOG may already have the flag set.
  const BOOL wasFilling = state->filling;
  state->filling = TRUE;
  const ProjectPropsVideo& v = state->work.video;
  SetDlgItemInt(page, IDC_VIDEO_WIDTH, static_cast<UINT>(v.width), FALSE);
  SetDlgItemInt(page, IDC_VIDEO_HEIGHT, static_cast<UINT>(v.height), FALSE);
  Select(page, IDC_VIDEO_FIELD_ORDER, v.fieldWord >= 0 && v.fieldWord < 3 ? v.fieldWord : 0);
  const int aspect = PixelAspectList_IndexOf(v.pixelAspect);
  Select(page, IDC_VIDEO_PIXEL_ASPECT, aspect);
  if (aspect < 0) SetDlgItemTextW(page, IDC_VIDEO_PIXEL_ASPECT, QzFormat(L"$.4f", v.pixelAspect).c_str());
  const int rate = FrameRateTable_IndexOf(v.frameRate);
  Select(page, IDC_VIDEO_FRAME_RATE, rate);
  if (rate < 0) SetDlgItemTextW(page, IDC_VIDEO_FRAME_RATE, QzFormat(L"$.3f", v.frameRate).c_str());
  Select(page, IDC_VIDEO_ROTATION, v.rotation >= 0 && v.rotation < 4 ? v.rotation : 0);
  ShowStereo(page, v);
  // Three choices come from two stored fields. Any format but floating point is the 8-bit row; for
  // floating point a gamma of 0 means video levels, and any other gamma means full range.
  const int pixel = v.pixelFormat != kQzPixelFormatFloat ? kPixelChoice8Bit
                    : v.compositingGamma != 0.0      ? kPixelChoiceFloatFull
                                                     : kPixelChoiceFloatVideo;
  Select(page, IDC_VIDEO_PIXEL_FORMAT, pixel);
  // The gamma counts only for full-range floating point; otherwise the
  // video gamma is what compositing uses.
  EnableWindow(GetDlgItem(page, IDC_VIDEO_GAMMA), pixel == kPixelChoiceFloatFull);
  const double gamma = pixel == kPixelChoiceFloatFull ? v.compositingGamma : kVideoGamma;
  const int gammaRow = GammaTable_IndexOf(gamma);
  Select(page, IDC_VIDEO_GAMMA, gammaRow);
  if (gammaRow < 0) SetDlgItemTextW(page, IDC_VIDEO_GAMMA, QzFormat(L"$.3f", gamma).c_str());
  // The qualities are stored as 1 to 4 while rows count from 0, so quality 3 is row 2; an invalid
  // one shows as good.
  Select(page, IDC_VIDEO_RENDER_QUALITY,
         (RenderQuality_IsValid(v.renderQuality) ? v.renderQuality : kRenderQualityGood) - kRenderQualityDraft);
  Select(page, IDC_VIDEO_MOTION_BLUR, v.motionBlurType >= 0 && v.motionBlurType < 6 ? v.motionBlurType : 0);
  Select(page, IDC_VIDEO_DEINTERLACE, v.deinterlaceMethod >= 0 && v.deinterlaceMethod < 3 ? v.deinterlaceMethod : 0);
  CheckDlgButton(page, IDC_VIDEO_ADAPT_SOURCE, v.adaptSourceMedia ? BST_CHECKED : BST_UNCHECKED);
  ShowTemplate(page, state);
  state->filling = wasFilling;
}

// A gamma chosen or typed for full-range floating point (0.5 to 4).
void ReadGamma(HWND page, ProjectPropsVideo* v) {
  // A disabled box shows the video gamma and not the stored one; reading it would put that number
  // into settings that do not use it.
  if (!IsWindowEnabled(GetDlgItem(page, IDC_VIDEO_GAMMA))) return;
  int count = 0;
  const VideoRateRow* gammas = ProjectVideo_GetGammaTable(&count);
  const int row = Selection(page, IDC_VIDEO_GAMMA);
  double value = 0;
  if (row >= 0 && row < count)
    v->compositingGamma = gammas[row].rate;
  else if (ParseDouble(ItemText(page, IDC_VIDEO_GAMMA), &value))
    v->compositingGamma = Clamp(value, kGammaMin, kGammaMax);
}

// The pixel format chosen: 8-bit keeps the gamma stored, video levels have
// none, full range needs one.
void OnPixelFormatChosen(HWND page, SheetState* state) {
  ProjectPropsVideo& v = state->work.video;
  switch (Selection(page, IDC_VIDEO_PIXEL_FORMAT)) {
    case kPixelChoiceFloatVideo:
      v.pixelFormat = kQzPixelFormatFloat;
      v.compositingGamma = 0.0;
      break;
    case kPixelChoiceFloatFull:
      v.pixelFormat = kQzPixelFormatFloat;
      // Coming from video levels the gamma is 0, outside 0.5 to 4, so it becomes 1.0; a usable
      // gamma kept from an earlier choice stays.
      if (v.compositingGamma < kGammaMin || v.compositingGamma > kGammaMax) v.compositingGamma = 1.0;
      break;
    case kPixelChoice8Bit: v.pixelFormat = kPixelType8Bit; break;
    default: return;
  }
  ShowVideo(page, state);
  Changed(page, state);
}

// Typed values into the working copy: clamped, and the stored value kept
// where the text does not read.
void ReadVideo(HWND page, SheetState* state) {
  // The stereoscopic settings are not read here: ReadStereo puts them into the working copy as
  // soon as their controls change.
  ProjectPropsVideo& v = state->work.video;
  BOOL ok = FALSE;
  const UINT width = GetDlgItemInt(page, IDC_VIDEO_WIDTH, &ok, FALSE);
  if (ok) v.width = static_cast<int32_t>(Clamp(width, kFrameSideMin, kFrameSideMax));
  const UINT height = GetDlgItemInt(page, IDC_VIDEO_HEIGHT, &ok, FALSE);
  if (ok) v.height = static_cast<int32_t>(Clamp(height, kFrameSideMin, kFrameSideMax));
  const int field = Selection(page, IDC_VIDEO_FIELD_ORDER);
  if (field >= 0) v.fieldWord = field;
  double value = 0;
  int presetCount = 0;
  const VideoPresetRow* presets = ProjectVideo_GetPresetTable(&presetCount);
  const int aspect = Selection(page, IDC_VIDEO_PIXEL_ASPECT);
  // The item data is a row of the preset table, since a position in the list of ratios need not be
  // the same as the row of a preset that has that ratio.
  const LRESULT aspectRow = aspect >= 0 ? SendDlgItemMessageW(page, IDC_VIDEO_PIXEL_ASPECT, CB_GETITEMDATA, aspect, 0) : -1;
  if (aspectRow >= 0 && aspectRow < presetCount) {
    v.pixelAspect = presets[aspectRow].pixelAspect;
  } else if (ParseDouble(ItemText(page, IDC_VIDEO_PIXEL_ASPECT), &value)) {
    // A ratio typed close to a preset's (0.9091) is that one (10/11).
    v.pixelAspect = QzVideo_ApproxPixelAspectToExact(Clamp(value, kAspectMin, kAspectMax));
  }
  const int rate = Selection(page, IDC_VIDEO_FRAME_RATE);
  int count = 0;
  const VideoRateRow* rates = ProjectVideo_GetFrameRateTable(&count);
  if (rate >= 0 && rate < count) {
    v.frameRate = rates[rate].rate;
  } else if (ParseDouble(ItemText(page, IDC_VIDEO_FRAME_RATE), &value)) {
    // Clamping comes first, so 200 is taken as 120. The table's own number then replaces a near
    // one, and ShowVideo can find the row again.
    v.frameRate = QzVideo_ApproxFrameRateToExact(Clamp(value, kRateMin, kRateMax));
    // A rate typed close to one of the list is that one.
    const int standard = FrameRateTable_IndexOf(v.frameRate);
    if (standard >= 0) v.frameRate = rates[standard].rate;
  }
  const int rotation = Selection(page, IDC_VIDEO_ROTATION);
  if (rotation >= 0) v.rotation = rotation;
  ReadGamma(page, &v);
  const int quality = Selection(page, IDC_VIDEO_RENDER_QUALITY);
  if (quality >= 0) v.renderQuality = quality + kRenderQualityDraft;
  const int blur = Selection(page, IDC_VIDEO_MOTION_BLUR);
  if (blur >= 0) v.motionBlurType = blur;
  const int deinterlace = Selection(page, IDC_VIDEO_DEINTERLACE);
  if (deinterlace >= 0) v.deinterlaceMethod = deinterlace;
  v.adaptSourceMedia = IsDlgButtonChecked(page, IDC_VIDEO_ADAPT_SOURCE) == BST_CHECKED;
}

// While the user types: the template text for what the controls show,
// read as they would be read on leaving them, the working copy untouched.
void RefreshTemplateName(HWND page, SheetState* state) {
  if (state->filling) return;
  // ReadVideo writes into the working copy, so the old settings are kept aside and put back. The
  // name is looked up after that, as the lookup stores a templateIndex which the restore would
  // otherwise undo.
  const ProjectPropsVideo kept = state->work.video;
  ReadVideo(page, state);
  const VideoFormatChoice typed = ChoiceOf(state->work.video);
  state->work.video = kept;
  const BOOL wasFilling = state->filling;
  state->filling = TRUE;
  ShowTemplateFor(page, state, typed);
  state->filling = wasFilling;
}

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
    if (!VideoTemplates_GetRow(root.get(), index - count, &row)) return;  // unreadable: nothing changes
  }
  TakeChoice(VideoPreset_ChoiceOf(row), &state->work.video);
  ShowVideo(page, state);
  // ShowVideo selects the template it finds by matching. When two templates hold equal settings
  // that may be another one, so the row the user picked is selected again.
  Select(page, IDC_VIDEO_TEMPLATE, index);
  Changed(page, state);
}

void Tell(HWND page, UINT id, const std::wstring& subject) {
  App_AskQuestionAbout(page, id, subject.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Settings a template already holds byte for byte are saved under another
// name only when the user says so; true to go on saving.
bool SavingTheSameAsATemplateAsked(HWND page, HQZMETRIC root, const ProjectPropsVideo& v, const std::wstring& name) {
  const int match = VideoPreset_FindMatch(ChoiceOf(v), root, true);
  if (match < 0) return true;
  int count = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&count);
  wchar_t matched[kTextChars] = {};
  UINT question = IDS_TEMPLATE_SAME_AS_BUILT_IN;
  if (match < count) {
    VideoPreset_DisplayName(table[match], nullptr, matched, kTextChars);
  } else {
    if (FAILED(VideoTemplates_GetName(root, match - count, matched, kTextChars))) return true;
    // The template being saved again under its own name asks nothing more.
    if (name == matched || Text(IDS_TEMPLATE_UNTITLED) == matched) return true;
    question = IDS_TEMPLATE_SAME_AS_USER;
  }
  return App_AskQuestionAbout(page, question, matched, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

void SaveTemplate(HWND page, SheetState* state) {
  // The controls are read first, so that the template holds what they show and not the values
  // stored last.
  ReadVideo(page, state);
  // Backslashes in front of the name are dropped, so \Mine is saved as Mine; a name made of
  // nothing else counts as empty.
  std::wstring name = ItemText(page, IDC_VIDEO_TEMPLATE);
  while (!name.empty() && name[0] == L'\\') name.erase(0, 1);
  if (name.empty()) return Tell(page, IDS_TEMPLATE_NEEDS_NAME, name);
  if (name == Text(IDS_TEMPLATE_UNTITLED)) return Tell(page, IDS_TEMPLATE_RENAME_UNTITLED, name);
  if (VideoTemplates_IsBuiltInName(name.c_str())) return Tell(page, IDS_TEMPLATE_BUILT_IN, name);
  TemplateRoot root;
  // Two separate questions can come up: one for settings that another template already holds, then
  // one for a name that is already taken.
  if (!SavingTheSameAsATemplateAsked(page, root.get(), state->work.video, name)) return;
  if (VideoTemplates_IsCustomName(root.get(), name.c_str()) &&
      App_AskQuestionAbout(page, IDS_TEMPLATE_OVERWRITE, name.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return;
  int index = -1;
  if (FAILED(VideoTemplates_Save(root.get(), name.c_str(), VideoPreset_RowOf(ChoiceOf(state->work.video)), &index)))
    return Tell(page, IDS_TEMPLATE_SAVE_FAILED, name);
  FillTemplates(page);
  int count = 0;
  ProjectVideo_GetPresetTable(&count);
  // Refilling the list dropped its selection. The save reports a place among the user templates,
  // so index 3 after 20 presets is row 23.
  Select(page, IDC_VIDEO_TEMPLATE, count + index);
  state->work.video.templateIndex = count + index;
}

void DeleteTemplate(HWND page, SheetState* state) {
  const std::wstring name = ItemText(page, IDC_VIDEO_TEMPLATE);
  int count = 0;
  ProjectVideo_GetPresetTable(&count);
  const int index = Selection(page, IDC_VIDEO_TEMPLATE);
  // This also stops a typed name with no row selected, as -1 is below count; past this test index
  // - count is 0 or more.
  if (index < count || VideoTemplates_IsBuiltInName(name.c_str()) || name == Text(IDS_TEMPLATE_UNTITLED))
    return Tell(page, IDS_TEMPLATE_DELETE_BUILT_IN, name);
  TemplateRoot root;
  if (FAILED(VideoTemplates_Delete(root.get(), index - count))) return Tell(page, IDS_TEMPLATE_DELETE_FAILED, name);
  FillTemplates(page);
  // The row that was selected is gone, so the first one is chosen and its settings go into the
  // page as if the user had picked it.
  Select(page, IDC_VIDEO_TEMPLATE, 0);
  OnTemplateChosen(page, state);
}

// The format of a media file's first video stream, asked for until the user
// picks a file that has one or cancels.
void MatchMedia(HWND page, SheetState* state) {
  for (;;) {
    wchar_t path[MAX_PATH] = {};
    // Cancelling is the one way out without a match, and it leaves the settings as they were.
    if (FileDialog_Choose(page, FILEDIALOG_MATCH_MEDIA, nullptr, path, MAX_PATH) != S_OK || !path[0]) return;
    QZMEDIA* media = nullptr;
    int added = 0;
    MediaList* global = MediaList_GetGlobal();
    const HRESULT opened = global->FindOrCreate(path, nullptr, &media, 0, &added, 0);
    if (FAILED(opened) || !media) {
      // No reader opens the file: what went wrong, in the error box's words.
      QzErrorHandler_MsgBox(page, MB_ICONEXCLAMATION, IDS_MATCH_MEDIA_TITLE, FAILED(opened) ? opened : E_FAIL, path, 0);
      continue;
    }
    const MediaStream* stream = media->GetStreamOfType(kStreamVideo, 0);
    if (!stream || !stream->width || !stream->height) {
      Tell(page, IDS_MATCH_MEDIA_NO_VIDEO, path);
      global->Release(media);
      continue;
    }
    ProjectPropsVideo& v = state->work.video;
    // Copied while the media is still held, as the stream comes from it; the release follows
    // below.
    v.width = stream->width;
    v.height = stream->height;
    v.fieldWord = stream->fieldOrder >= 0 && stream->fieldOrder < 3 ? stream->fieldOrder : 0;
    // Degrees become quarter turns, wrapped to 0 to 3: 270 gives 3, 450 gives 1 and -90 gives 3.
    v.rotation = (stream->rotation / 90) & 3;
    // A stream that states no aspect or no rate leaves the project's own in place.
    if (stream->pixelAspect > 0) v.pixelAspect = stream->pixelAspect;
    if (stream->frameRate > 0) v.frameRate = stream->frameRate;
    global->Release(media);
    ShowVideo(page, state);
    Changed(page, state);
    return;
  }
}

void InitVideo(HWND page, SheetState* state) {
  // The lists have to be filled before ShowVideo, which selects rows in them. PageProc has already
  // set the filling flag by now.
  FillTemplates(page);
  for (int i = 0; i < 3; ++i) AddItem(page, IDC_VIDEO_FIELD_ORDER, Text(kFieldOrderNames[i]), i);
  int count = 0;
  const VideoRateRow* rates = ProjectVideo_GetFrameRateTable(&count);
  for (int i = 0; i < count; ++i) AddItem(page, IDC_VIDEO_FRAME_RATE, QzFormat(Text(rates[i].nameId).c_str(), rates[i].rate), i);
  FillList(page, IDC_VIDEO_ROTATION, kRotationNames, static_cast<int>(std::size(kRotationNames)));
  PixelAspectEntry aspects[kPixelAspectListMax];
  const int aspectCount = PixelAspectList_Get(aspects);
  for (int i = 0; i < aspectCount; ++i) {
    wchar_t label[kTextChars];
    PixelAspectList_Label(aspects[i], label, kTextChars);
    AddItem(page, IDC_VIDEO_PIXEL_ASPECT, label, aspects[i].presetRow);
  }
  FillList(page, IDC_STEREO_MODE, kStereoModeNames, static_cast<int>(std::size(kStereoModeNames)));
  SendDlgItemMessageW(page, IDC_STEREO_CROSSTALK, TBM_SETRANGE, TRUE, MAKELPARAM(0, kCrosstalkSteps));
  SendDlgItemMessageW(page, IDC_STEREO_CROSSTALK, TBM_SETPAGESIZE, 0, 10);
  FillList(page, IDC_VIDEO_PIXEL_FORMAT, kPixelFormatNames, static_cast<int>(std::size(kPixelFormatNames)));
  int gammaCount = 0;
  const VideoRateRow* gammas = ProjectVideo_GetGammaTable(&gammaCount);
  for (int i = 0; i < gammaCount; ++i)
    AddItem(page, IDC_VIDEO_GAMMA, QzFormat(L"$.3f (%s)", gammas[i].rate, Text(gammas[i].nameId).c_str()), i);
  FillList(page, IDC_VIDEO_RENDER_QUALITY, kRenderQualityNames, static_cast<int>(std::size(kRenderQualityNames)));
  FillList(page, IDC_VIDEO_MOTION_BLUR, kMotionBlurNames, static_cast<int>(std::size(kMotionBlurNames)));
  FillList(page, IDC_VIDEO_DEINTERLACE, kDeinterlaceNames, static_cast<int>(std::size(kDeinterlaceNames)));
  ShowVideo(page, state);
  ShowFolder(page, IDC_VIDEO_PRERENDER_FOLDER, IDC_VIDEO_PRERENDER_FREE, state->work.prerenderPath);
}

bool VideoCommand(HWND page, SheetState* state, int id, int code) {
  // True means the control is one of this page's, whether or not anything was done; false lets
  // PageProc apply its general rule for edits.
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
      if (code == EN_CHANGE) {
        // A keystroke only updates the template's name. Clamping waits until the box is left,
        // because a half-typed number, such as the 1 of 1920, would otherwise be raised to 8.
        Changed(page, state);
        RefreshTemplateName(page, state);
      }
      if (code == EN_KILLFOCUS && !state->filling) {
        ReadVideo(page, state);
        ShowVideo(page, state);
      }
      return true;
    case IDC_VIDEO_FIELD_ORDER:
    case IDC_VIDEO_PIXEL_ASPECT:
    case IDC_VIDEO_FRAME_RATE:
    case IDC_VIDEO_ROTATION:
      // What names the template: its text follows each change.
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
        Changed(page, state);
        RefreshTemplateName(page, state);
      }
      return true;
    case IDC_VIDEO_GAMMA:
    case IDC_VIDEO_RENDER_QUALITY:
    case IDC_VIDEO_MOTION_BLUR:
    case IDC_VIDEO_DEINTERLACE:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) Changed(page, state);
      return true;
    case IDC_VIDEO_PIXEL_FORMAT:
      if (code == CBN_SELCHANGE && !state->filling) {
        // Read before the format changes, for two reasons: ShowVideo rewrites the other controls
        // afterwards, and the gamma box is still enabled or greyed for the old format.
        ReadVideo(page, state);
        OnPixelFormatChosen(page, state);
      }
      return true;
    case IDC_STEREO_MODE:
      if (code == CBN_SELCHANGE && !state->filling) {
        // Each mode keeps its own settings: the new mode's come back.
        ReadStereo(page, &state->work.video);
        // The mode changes only now, after the old mode's controls have been stored in that mode's
        // own slot.
        const int mode = Selection(page, IDC_STEREO_MODE);
        if (mode >= 0) state->work.video.stereoMode = mode;
        const BOOL wasFilling = state->filling;
        state->filling = TRUE;
        ShowStereo(page, state->work.video);
        ShowTemplate(page, state);
        state->filling = wasFilling;
        Changed(page, state);
      }
      return true;
    case IDC_STEREO_SWAP:
    case IDC_STEREO_APPLY_WHEN_RENDERING:
    case IDC_VIDEO_ADAPT_SOURCE:
      if (code == BN_CLICKED && !state->filling) {
        ReadStereo(page, &state->work.video);
        Changed(page, state);
        // The source media switch is no part of a template, so the name cannot change with it.
        if (id != IDC_VIDEO_ADAPT_SOURCE) RefreshTemplateName(page, state);
      }
      return true;
    case IDC_VIDEO_PRERENDER_BROWSE:
      if (code == BN_CLICKED &&
          BrowseFolder(page, state, state->work.prerenderPath, FILEDIALOG_CHOOSE_PRERENDER_FOLDER,
                       IDC_VIDEO_PRERENDER_FOLDER, IDC_VIDEO_PRERENDER_FREE))
        Changed(page, state);
      return true;
    default:
      return false;
  }
}

// ---- Audio page ----

// The LFE filter counts only for 5.1 surround; its settings only when it is on.
void EnableLfe(HWND page) {
  // The list's rows match kMasterModes; no selection counts as not surround, which greys the whole
  // group.
  const int mode = Selection(page, IDC_AUDIO_MASTER_MODE);
  const BOOL surround = mode >= 0 && kMasterModes[mode] == kMasterModeSurround;
  const BOOL on = surround && IsDlgButtonChecked(page, IDC_AUDIO_LFE_LOW_PASS) == BST_CHECKED;
  EnableWindow(GetDlgItem(page, IDC_AUDIO_LFE_LOW_PASS), surround);
  for (int id : {IDC_AUDIO_LFE_CUTOFF_LABEL, IDC_AUDIO_LFE_CUTOFF, IDC_AUDIO_LFE_QUALITY_LABEL, IDC_AUDIO_LFE_QUALITY})
    EnableWindow(GetDlgItem(page, id), on);
}

// The cutoffs offered and the one chosen, listed as a custom one when it
// is none of them.
void FillLfeCutoffs(HWND page, int32_t chosen) {
  SendDlgItemMessageW(page, IDC_AUDIO_LFE_CUTOFF, CB_RESETCONTENT, 0, 0);
  int at = -1, count = 0;
  for (const LfeCutoff& c : kLfeCutoffs) {
    // A custom value goes in before the first larger one: 100 lands between 80 and 116 as row 1.
    // Once its row is known, the test cannot add it a second time.
    if (at < 0 && chosen < c.hertz) {
      AddItem(page, IDC_AUDIO_LFE_CUTOFF, QzFormat(L"$u (%s)", chosen, Text(IDS_LFE_CUSTOM).c_str()), chosen);
      at = count++;
    }
    if (c.hertz == chosen) at = count;
    AddItem(page, IDC_AUDIO_LFE_CUTOFF,
            c.labelId ? QzFormat(L"$u (%s)", c.hertz, Text(c.labelId).c_str()) : QzFormat(L"$u", c.hertz), c.hertz);
    ++count;
  }
  // The value is larger than all those offered, such as 200, so it goes to the end as row 4.
  if (at < 0) {
    AddItem(page, IDC_AUDIO_LFE_CUTOFF, QzFormat(L"$u (%s)", chosen, Text(IDS_LFE_CUSTOM).c_str()), chosen);
    at = count;
  }
  Select(page, IDC_AUDIO_LFE_CUTOFF, at);
}

// The cutoff chosen, or typed (its leading number, 20 to 240 Hz); 0 when
// the text does not read.
int32_t LfeCutoffOf(HWND page) {
  // The selected row counts only while the field still shows its text; once the user has typed
  // over it, the number in the field is taken. "100 Hz" gives 100, and 300 is clamped to 240.
  const std::wstring text = ItemText(page, IDC_AUDIO_LFE_CUTOFF);
  const int chosen = Selection(page, IDC_AUDIO_LFE_CUTOFF);
  wchar_t entry[kTextChars] = {};
  // The length is checked first, as CB_GETLBTEXT copies the text without asking for the buffer's
  // size.
  if (chosen >= 0 && SendDlgItemMessageW(page, IDC_AUDIO_LFE_CUTOFF, CB_GETLBTEXTLEN, chosen, 0) < kTextChars &&
      SendDlgItemMessageW(page, IDC_AUDIO_LFE_CUTOFF, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(entry)) > 0 &&
      text == entry)
    return static_cast<int32_t>(SendDlgItemMessageW(page, IDC_AUDIO_LFE_CUTOFF, CB_GETITEMDATA, chosen, 0));
  wchar_t* end = nullptr;
  const long hertz = std::wcstol(text.c_str(), &end, 10);
  if (end == text.c_str()) return 0;
  return static_cast<int32_t>(Clamp(hertz, kLfeCutoffMin, kLfeCutoffMax));
}

// The rates offered: the standard ones with the project's own rate and the
// rate last typed at their sorted places; `shown` is the field's text.
void FillSampleRates(HWND page, const SheetState* state, int32_t shown) {
  // The second extra rate is looked up in a list that already holds the first, so equal ones
  // appear once. A typed 37000 goes between 32000 and 44100.
  std::vector<int32_t> rates(std::begin(kSampleRates), std::end(kSampleRates));
  for (const int32_t extra : {state->projectSampleRate, state->typedSampleRate})
    if (extra > 0 && std::find(rates.begin(), rates.end(), extra) == rates.end())
      rates.insert(std::upper_bound(rates.begin(), rates.end(), extra), extra);
  SendDlgItemMessageW(page, IDC_AUDIO_SAMPLE_RATE, CB_RESETCONTENT, 0, 0);
  for (const int32_t rate : rates) AddItem(page, IDC_AUDIO_SAMPLE_RATE, std::to_wstring(rate), rate);
  const auto at = std::find(rates.begin(), rates.end(), shown);
  if (at != rates.end()) Select(page, IDC_AUDIO_SAMPLE_RATE, static_cast<int>(at - rates.begin()));
  // Emptying the list cleared the field too, so the text is written in either case, also for a
  // rate that is in no row.
  SetDlgItemInt(page, IDC_AUDIO_SAMPLE_RATE, static_cast<UINT>(shown), FALSE);
}

void InitAudio(HWND page, SheetState* state) {
  const QZAUDIOPROPS& a = state->work.audio;
  for (size_t i = 0; i < std::size(kMasterModes); ++i) {
    AddItem(page, IDC_AUDIO_MASTER_MODE, Text(kMasterModeNames[i]), kMasterModes[i]);
    if (kMasterModes[i] == a.masterBusMode) Select(page, IDC_AUDIO_MASTER_MODE, static_cast<int>(i));
  }
  if (Selection(page, IDC_AUDIO_MASTER_MODE) < 0) Select(page, IDC_AUDIO_MASTER_MODE, 0);
  // The preference bounds the buses a user gives a project; a project that
  // has more keeps them (an OK that changed nothing takes none away).
  state->busCountMax = std::max(std::clamp(g_appPrefs.maxBusCount, 0, kBusCountMax), a.busCount);
  // With a preference of 10 and a project that has 12 buses, the limit is 12.
  SendDlgItemMessageW(page, IDC_AUDIO_BUS_SPIN, UDM_SETRANGE32, 0, state->busCountMax);
  SendDlgItemMessageW(page, IDC_AUDIO_BUS_SPIN, UDM_SETPOS32, 0, a.busCount);
  SetDlgItemInt(page, IDC_AUDIO_BUS_COUNT, static_cast<UINT>(a.busCount), FALSE);
  // Noted before the list is filled, so that the project's own rate stays on offer whatever is
  // typed later.
  state->projectSampleRate = a.sampleRate;
  FillSampleRates(page, state, a.sampleRate);
  for (uint32_t depth : kBitDepths) AddItem(page, IDC_AUDIO_BIT_DEPTH, std::to_wstring(depth), depth);
  for (int i = 0; i < 3; ++i) {
    AddItem(page, IDC_AUDIO_QUALITY, Text(kQualityNames[i]), i);
    AddItem(page, IDC_AUDIO_LFE_QUALITY, Text(kQualityNames[i]), i);
    if (kBitDepths[i] == a.bitDepth) Select(page, IDC_AUDIO_BIT_DEPTH, i);
  }
  const ProjectSurroundSettings& surround = state->work.surround;
  Select(page, IDC_AUDIO_QUALITY, surround.resampleQuality >= 0 && surround.resampleQuality < 3
                                      ? surround.resampleQuality
                                      : 0);
  CheckDlgButton(page, IDC_AUDIO_LFE_LOW_PASS, surround.lfeLowPass ? BST_CHECKED : BST_UNCHECKED);
  FillLfeCutoffs(page, surround.lfeCutoff < kLfeCutoffMin   ? kLfeCutoffMin
                      : surround.lfeCutoff > kLfeCutoffMax ? kLfeCutoffMax
                                                           : surround.lfeCutoff);
  Select(page, IDC_AUDIO_LFE_QUALITY, surround.lfeQuality >= 0 && surround.lfeQuality <= kLfeQualityMax
                                          ? surround.lfeQuality
                                          : 0);
  EnableLfe(page);
  ShowFolder(page, IDC_AUDIO_RECORD_FOLDER, IDC_AUDIO_RECORD_FREE, state->work.recordPath);
}

void ReadAudio(HWND page, SheetState* state) {
  QZAUDIOPROPS& a = state->work.audio;
  const int mode = Selection(page, IDC_AUDIO_MASTER_MODE);
  // The channel count follows the mode: 6 for 5.1 surround, 2 for stereo. The two must not be set
  // apart from each other.
  if (mode >= 0) {
    a.masterBusMode = kMasterModes[mode];
    a.outputChannelCount = a.masterBusMode == kMasterModeSurround ? 6 : 2;
  }
  BOOL ok = FALSE;
  const UINT buses = GetDlgItemInt(page, IDC_AUDIO_BUS_COUNT, &ok, FALSE);
  // The limit is the one InitAudio worked out, so this relies on the page having been filled.
  if (ok) a.busCount = static_cast<int32_t>(Clamp(buses, 0, state->busCountMax));
  const UINT rate = GetDlgItemInt(page, IDC_AUDIO_SAMPLE_RATE, &ok, FALSE);
  if (ok) a.sampleRate = static_cast<int32_t>(Clamp(rate, kSampleRateMin, kSampleRateMax));
  const int depth = Selection(page, IDC_AUDIO_BIT_DEPTH);
  if (depth >= 0 && depth < 3) a.bitDepth = kBitDepths[depth];
  ProjectSurroundSettings& surround = state->work.surround;
  const int quality = Selection(page, IDC_AUDIO_QUALITY);
  if (quality >= 0) surround.resampleQuality = quality;
  surround.lfeLowPass = IsDlgButtonChecked(page, IDC_AUDIO_LFE_LOW_PASS) == BST_CHECKED;
  // A cutoff of 0 stands for text that does not read, and the stored one then stays.
  if (const int32_t cutoff = LfeCutoffOf(page)) surround.lfeCutoff = cutoff;
  const int lfeQuality = Selection(page, IDC_AUDIO_LFE_QUALITY);
  if (lfeQuality >= 0) surround.lfeQuality = lfeQuality;
}

bool AudioCommand(HWND page, SheetState* state, int id, int code) {
  switch (id) {
    case IDC_AUDIO_MASTER_MODE:
    case IDC_AUDIO_LFE_LOW_PASS:
      if (code == CBN_SELCHANGE || code == BN_CLICKED) {
        EnableLfe(page);
        Changed(page, state);
      }
      return true;
    case IDC_AUDIO_BUS_COUNT:
      if (code == EN_CHANGE) Changed(page, state);
      if (code == EN_KILLFOCUS && !state->filling) {
        // Typed counts are kept within what the mixer holds.
        BOOL ok = FALSE;
        const UINT buses = GetDlgItemInt(page, IDC_AUDIO_BUS_COUNT, &ok, FALSE);
        const int32_t count =
            ok ? static_cast<int32_t>(Clamp(buses, 0, state->busCountMax)) : state->work.audio.busCount;
        // The rewritten text would otherwise be reported as an edit of its own. Only the box is
        // corrected here; the count is stored by ReadAudio.
        state->filling = TRUE;
        SetDlgItemInt(page, IDC_AUDIO_BUS_COUNT, static_cast<UINT>(count), FALSE);
        state->filling = FALSE;
      }
      return true;
    case IDC_AUDIO_SAMPLE_RATE:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) Changed(page, state);
      if (code == CBN_KILLFOCUS && !state->filling) {
        // A typed rate is kept within what the mixer plays and listed.
        BOOL ok = FALSE;
        const UINT typed = GetDlgItemInt(page, IDC_AUDIO_SAMPLE_RATE, &ok, FALSE);
        if (ok) {
          const int32_t rate = static_cast<int32_t>(Clamp(typed, kSampleRateMin, kSampleRateMax));
          state->work.audio.sampleRate = rate;
          // A rate that is not a standard one is remembered, so that it stays in the list even
          // after another is chosen; it replaces the one typed before.
          if (std::find(std::begin(kSampleRates), std::end(kSampleRates), rate) == std::end(kSampleRates))
            state->typedSampleRate = rate;
          state->filling = TRUE;
          FillSampleRates(page, state, rate);
          state->filling = FALSE;
        }
      }
      return true;
    case IDC_AUDIO_LFE_CUTOFF:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) Changed(page, state);
      if (code == CBN_KILLFOCUS && !state->filling) {
        // A typed cutoff is listed, as a custom one when it is none of the list's.
        if (const int32_t cutoff = LfeCutoffOf(page)) {
          state->work.surround.lfeCutoff = cutoff;
          state->filling = TRUE;
          FillLfeCutoffs(page, cutoff);
          state->filling = FALSE;
        }
      }
      return true;
    case IDC_AUDIO_RECORD_BROWSE:
      if (code == BN_CLICKED && BrowseFolder(page, state, state->work.recordPath, FILEDIALOG_CHOOSE_RECORD_FOLDER,
                                             IDC_AUDIO_RECORD_FOLDER, IDC_AUDIO_RECORD_FREE)) {
        state->work.recordFolderChosen = 1;
        Changed(page, state);
      }
      return true;
    default:
      return false;
  }
}

// ---- Ruler page ----

bool HasCdTracks(const SheetState* state) {
  // There may be no project at all, or one without a track list; both count as having no CD
  // tracks.
  const QZPROJECT* project = state->work.project;
  return project && project->cdTracks && project->cdTracks->count > 0;
}

// ---- Audio CD page ----

void InitCd(HWND page, SheetState* state) {
  // The limit is higher than the 13 digits kept, which leaves room for spaces or dashes between
  // them.
  SendDlgItemMessageW(page, IDC_CD_UPC, EM_LIMITTEXT, 20, 0);
  SetDlgItemTextW(page, IDC_CD_UPC, state->work.cdText);
  SetDlgItemInt(page, IDC_CD_FIRST_TRACK, static_cast<UINT>(state->work.cdFirstTrack ? state->work.cdFirstTrack : 1),
                FALSE);
}

void ReadCd(HWND page, SheetState* state) {
  // The stored form: the text's digits laid into 13 digits from the end.
  const std::wstring text = ItemText(page, IDC_CD_UPC);
  std::wstring stored;
  // Digits fill the 13 places from the right and other characters are skipped: 0 12345 67890 5 is
  // stored as 0012345678905. Of more than 13 digits the last 13 count, and an empty field is
  // stored as empty, not as zeros.
  if (!text.empty()) {
    stored.assign(kUpcDigits, L'0');
    int at = kUpcDigits - 1;
    for (auto c = text.rbegin(); c != text.rend() && at >= 0; ++c)
      if (*c >= L'0' && *c <= L'9') stored[at--] = *c;
  }
  lstrcpynW(state->work.cdText, stored.c_str(), kTextChars);
  BOOL ok = FALSE;
  const UINT track = GetDlgItemInt(page, IDC_CD_FIRST_TRACK, &ok, FALSE);
  // A track outside 1 to 99 is not moved to the nearest limit but set to 1, so 120 gives 1.
  state->work.cdFirstTrack = ok && track >= kTrackMin && track <= kTrackMax ? static_cast<int32_t>(track) : kTrackMin;
}

// ---- Pages ----

void ReadPage(HWND page, SheetState* state) {
  // Brings what is still only in the controls into the working copy. PSN_APPLY calls it before the
  // apply callback, so that a box which still has the focus is included.
  switch (PageOf(page)) {
    case kSheetPageVideo: ReadVideo(page, state); break;
    case kSheetPageAudio: ReadAudio(page, state); break;
    case kSheetPageRuler: RulerPage_Read(page, &state->work.time); break;
    case kSheetPageSummary: SummaryPage_Read(page, state->work.summary); break;
    case kSheetPageAudioCd: ReadCd(page, state); break;
    case kSheetPageInternal: InternalPage_Commit(page, &state->work); break;
    default: break;
  }
}

// F1, and the caption's help button the sheet hands on: the page's topic.
bool ShowPageHelp(HWND page, int kind) {
  const int topic = kind >= 0 && kind < kSheetPageCount ? kPageHelpTopics[kind] : 0;
  // Topic 0 means there is no help for the page; false then leaves the message unhandled.
  if (!topic) return false;
  QzHelp_ContextHelp(kHelpKindPage, page, topic, kHelpContextTopic, 0);
  return true;
}

// Dialog procedure shared by the pages; the small procedures below supply the kind. Answers meant
// for the property sheet or a control go through DWLP_MSGRESULT, as the return value only says
// whether the message was handled.
INT_PTR PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int kind) {
  SheetState* state = StateOf(page);
  switch (message) {
    case WM_HELP:
      return ShowPageHelp(page, kind) ? TRUE : FALSE;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off before
      // comparing.
      if ((wParam & 0xFFF0) != SC_CONTEXTHELP) return FALSE;
      ShowPageHelp(page, kind);
      return TRUE;
    case WM_INITDIALOG: {
      auto* sheetPage = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
      state = reinterpret_cast<SheetState*>(ProjectProperties_InitPage(sheetPage, page));
      if (!state) return TRUE;
      // Changed is given only the window, so the kind is kept on it as well.
      SetPropW(page, L"TavroPropsPage", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(kind)));
      // Filling the controls sends EN_CHANGE and the like back to this procedure; without the flag
      // a page would count as edited as soon as it opened.
      state->filling = TRUE;
      switch (kind) {
        case kSheetPageVideo: InitVideo(page, state); break;
        case kSheetPageAudio: InitAudio(page, state); break;
        case kSheetPageRuler: RulerPage_Fill(page, state->work.time, HasCdTracks(state)); break;
        case kSheetPageSummary: SummaryPage_Fill(page, state->work.summary); break;
        case kSheetPageAudioCd: InitCd(page, state); break;
        case kSheetPageInternal: InternalPage_Init(page, &state->work); break;
        default: break;
      }
      state->filling = FALSE;
      return TRUE;
    }
    case WM_DESTROY:
      RemovePropW(page, L"TavroPropsPage");
      return FALSE;
    case WM_HSCROLL:
      // The crosstalk slider: the current mode's setting and its value shown.
      if (state && kind == kSheetPageVideo && reinterpret_cast<HWND>(lParam) == GetDlgItem(page, IDC_STEREO_CROSSTALK)) {
        // The slider's position goes into the settings first and the number shown is taken from
        // there, so the two agree.
        ReadStereo(page, &state->work.video);
        const ProjectPropsVideo& v = state->work.video;
        const int mode = v.stereoMode >= 0 && v.stereoMode < kStereoModeCount ? v.stereoMode : 0;
        const BOOL wasFilling = state->filling;
        state->filling = TRUE;
        SetDlgItemTextW(page, IDC_STEREO_CROSSTALK_VALUE, QzFormat(L"$.3f", v.stereo[mode].crosstalkCancellation).c_str());
        state->filling = wasFilling;
        Changed(page, state);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND: {
      if (!state) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Handled before the pages' own commands and whatever the kind, because the choice belongs
      // to the sheet as a whole.
      if (id == IDC_PROPS_START_ALL_NEW) {
        if (code == BN_CLICKED) {
          state->startAllNew = IsDlgButtonChecked(page, id) == BST_CHECKED;
          Changed(page, state);
        }
        return TRUE;
      }
      if (kind == kSheetPageVideo && VideoCommand(page, state, id, code)) return TRUE;
      if (kind == kSheetPageAudio && AudioCommand(page, state, id, code)) return TRUE;
      if (kind == kSheetPageInternal) {
        if (InternalPage_Command(page, &state->work, id, code)) Changed(page, state);
        return TRUE;
      }
      if (kind == kSheetPageRuler) {
        // The flag is tested before the call, because RulerPage_Command itself reads the controls
        // into the settings, which must not happen while the page is only partly filled.
        if (!state->filling && RulerPage_Command(page, &state->work.time, id, code)) Changed(page, state);
        return TRUE;
      }
      // Reached by the Summary and Audio CD pages, and by controls the Video and Audio handlers do
      // not claim: a change of text or selection there counts as an edit.
      if (code == EN_CHANGE || code == CBN_SELCHANGE || code == CBN_EDITCHANGE) Changed(page, state);
      return TRUE;
    }
    case WM_NOTIFY: {
      if (!state) return FALSE;
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (kind == kSheetPageInternal && InternalPage_Notify(page, &state->work, header)) return TRUE;
      LRESULT stepResult = 0;
      if (kind == kSheetPageRuler && RulerPage_Notify(page, &state->work.time, header, &stepResult)) {
        // The spinner takes its answer from here; TRUE keeps it from moving its own position.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, stepResult);
        return TRUE;
      }
      switch (header->code) {
        case PSN_KILLACTIVE:
          // The value being typed on the Internal page is stored before another page comes up;
          // FALSE below then lets the page be left.
          if (kind == kSheetPageInternal) InternalPage_Commit(page, &state->work);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
          return TRUE;
        case PSN_SETACTIVE:
          // The box may have been changed on another page since this one was last shown.
          CheckDlgButton(page, IDC_PROPS_START_ALL_NEW, state->startAllNew ? BST_CHECKED : BST_UNCHECKED);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_RESET:
          state->modifiedPages = 0;
          return TRUE;
        case PSN_APPLY:
          // The order counts: the controls are read, the slot is marked and pending is set before
          // the callback sees the working copy, and the page's bit is cleared only after it.
          ReadPage(page, state);
          state->work.pageDirty[kApplySlot[kind]] = 1;
          // Each page applies what was edited on it (the pages apply one after
          // the other, and an earlier page may have nothing to write).
          state->work.pending = (state->modifiedPages & PageBit(kind)) || state->work.changed;
          // Once work.changed is set, the pages that follow are passed on as pending even without
          // an edit of their own.
          if (state->apply) state->apply(&state->work);
          state->modifiedPages &= ~PageBit(kind);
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

// A dialog procedure gets no argument that tells the pages apart, so each page has its own, which
// only adds the kind.
INT_PTR CALLBACK VideoProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageVideo); }
INT_PTR CALLBACK AudioProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageAudio); }
INT_PTR CALLBACK RulerProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageRuler); }
INT_PTR CALLBACK SummaryProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageSummary); }
INT_PTR CALLBACK CdProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageAudioCd); }
INT_PTR CALLBACK InternalProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(p, m, w, l, kSheetPageInternal); }
constexpr DLGPROC kPageProcs[kSheetPageCount] = {VideoProc, AudioProc, RulerProc, SummaryProc, CdProc, InternalProc};

// Shift held as the sheet opens (by the keyboard or in the thread's key state).
bool ShiftHeld() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0 || (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// The caption's help button asks the page shown for its topic at once
// (there is no pointer to pick a control with).
LRESULT CALLBACK SheetHelpProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CONTEXTHELP) {
    // The message goes on to the page shown, whose PageProc opens the topic; returning 0 keeps
    // Windows from starting its own help pointer.
    if (HWND page = PropSheet_GetCurrentPageHwnd(sheet)) SendMessageW(page, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
    return 0;
  }
  // The subclass has to be taken off before the window is gone.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(sheet, SheetHelpProc, id);
  return DefSubclassProc(sheet, message, wParam, lParam);
}

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
  // The sheet's window exists by this message, so its handle is noted and the subclass set here.
  if (message == PSCB_INITIALIZED) {
    g_openSheet = sheet;
    SetWindowSubclass(sheet, SheetHelpProc, kSheetHelpSubclass, 0);
  }
  return 0;
}

HINSTANCE Instance() { return g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr); }

}  // namespace

namespace {
QzService<IProjectPropertiesAnswers> g_answers;
}  // namespace

IProjectPropertiesAnswers* ProjectProperties_InstallAnswers(IProjectPropertiesAnswers* answers) {
  // The previous answers are returned so that the caller can put them back later.
  IProjectPropertiesAnswers* previous = g_answers.Installed();
  g_answers.Install(answers);
  return previous;
}

// Runs the sheet and returns 1 when the working copy was marked as changed; 0 otherwise, and also
// when a sheet is open, while recording, or when memory runs out. The working copy lives only as
// long as this call, so no callback may keep a pointer to it.
int ProjectProperties_ShowDialog(HWND owner, int start, ProjectPropsCallback init, ProjectPropsCallback apply,
                                 ProjectPropsCallback saveDefaults, QZPROJECT* project,
                                 NewProjectSettings* newProject) {
  if (g_openSheet || TransportClient_IsRecording()) return 0;
  // Installed answers reply in place of the dialog for an existing project; setting up a new one
  // still goes on to the sheet.
  if (g_answers && !newProject) return g_answers->AnswerProjectProperties(project);
  auto* state = new (std::nothrow) SheetState{};
  if (!state) return 0;
  // These fields are set before init runs, so that it can use them when it fills the rest.
  state->work.owner = owner;
  state->work.project = project;
  state->work.newProject = newProject;
  state->apply = apply;
  state->newProjectMode = newProject != nullptr;
  if (init) init(&state->work);
  PROPSHEETPAGEW pages[kSheetPageCount] = {};
  HPROPSHEETPAGE handles[kSheetPageCount] = {};
  // Handles are packed without gaps, so this is both the count and the next free place.
  int made = 0;
  // The Internal page edits an open project's folders.
  const int pageCount = ShiftHeld() && project ? kSheetPageCount : kSheetPageInternal;
  for (int i = 0; i < pageCount; ++i) {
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
    header.dwFlags = PSH_USECALLBACK | (state->newProjectMode ? PSH_NOAPPLYNOW : 0);
    header.hwndParent = owner;
    header.hInstance = Instance();
    header.pszCaption = state->work.title;
    header.nPages = static_cast<UINT>(made);
    // The start page is held to the pages really made: a negative number gives the first, and 9
    // with five pages gives the last, 4.
    header.nStartPage = static_cast<UINT>(start < 0 ? 0 : start >= made ? made - 1 : start);
    header.phpage = handles;
    header.pfnCallback = SheetCallback;
    // Undo covers only the project that is open in the program; another project, or none, goes
    // without.
    const bool current = project && project == App_CurrentProject;
    // Begun before the sheet is shown, because Apply can call back while the sheet is still open;
    // the matching UndoEnd below uses the same condition.
    if (current) UndoBegin(project, kUndoOpProjectProperties, nullptr);
    PropertySheetW(&header);
    g_openSheet = nullptr;
    changed = state->work.changed && (project || newProject) ? 1 : 0;
    // The project is marked only for a real change, so an OK without edits leaves it unmarked.
    if (current && changed) UndoMarkModified(project);
    if (state->startAllNew && saveDefaults) saveDefaults(&state->work);
    if (current) UndoEnd(project, FALSE);
  }
  // What the copy holds is freed first, as the state's memory goes with the delete. The pages are
  // closed by now, so none of them still uses the pointer.
  ProjectProperties_FreeWorkingCopy(&state->work);
  delete state;
  return changed;
}

// Null while no sheet is open.
HWND ProjectProperties_OpenSheet() { return g_openSheet; }

// Null or an empty name goes back to the program's own templates; TemplateRoot looks at the name
// on each use, so an open sheet follows as well.
void ProjectProperties_SetTemplateStore(const wchar_t* product) { g_templateProduct = product ? product : L""; }
