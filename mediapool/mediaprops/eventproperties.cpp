/*
 * Shows the modal property sheet of one audio or video event and writes the edits back to it.
 * EventProperties_ShowDialog fills a page record on its stack, opens an undo step and runs the
 * sheet. The page's dialog procedure then moves values between the record and the controls: the
 * Read functions fill the record, the Show functions write the controls again from it. These pages
 * change the event only in ApplyAudio or ApplyVideo, on the sheet's apply notification. While a
 * page writes its own controls the record's filling flag is up, so the command notifications this
 * causes are ignored.
 */
#include "mediapool/mediaprops/eventproperties.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "media/loopinfo.h"
#include "media/mediarecord.h"
#include "mediapool/mediaprops/mediaproperties.h"
#include "model/services/controlsurfacefeed.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/motiondata.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventsettings.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/envelopes/envelopesection.h"
#include "timeline/view/paint/gainlevels.h"
#include "timeline/view/layout/timerulertext.h"
#include "ui/dialoghelp.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/controls/colorpicker.h"
#include "ui/controls/numbercolour.h"

namespace {

// The limits of the playback rate on both pages. On the audio page the rate is the length before
// stretching divided by the new length, so 8 s can become 2 s (rate 4) or 32 s (rate 0.25). In
// semitones the same limits are -24 and 24, as 12 * log2(4) is 24.
constexpr double kRateLow = 0.25, kRateHigh = 4.0;
constexpr double kUndersampleLow = 0.1, kUndersampleHigh = 1.0;
constexpr double kFormantLimit = 24.0;
// In tenths of a decibel, the unit ShowGain divides by ten for display: -720 is -72.0 dB.
constexpr int32_t kGainFloor = -720;
// FillModes finds a mode's name at the first string id plus the mode's index, so the names must
// have consecutive ids: the 19 classic ones run from 16382 to 16400. The elastic count must also
// match the table of fallback names there.
constexpr int kClassicModes = 19, kElasticModes = 4;
constexpr UINT IDS_CLASSIC_MODE_FIRST = 16382, IDS_ELASTIC_MODE_FIRST = 2088, IDS_NONE = 16927;
constexpr UINT IDS_UNNAMED_TAKE = 16929, IDS_PROPERTIES = 1825;
// The pages' help topics, which F1 on a page shows.
constexpr DWORD kAudioEventPageHelp = 90027, kVideoEventPageHelp = 90028;
constexpr uint32_t kRefreshVideoEvent = 0x40000;
constexpr uint32_t kChangeVideoEvent = 0x40;
// One size for the texts kept in the records and for ItemText. ReadAudio compares the two, so both
// must cut a long text at the same place (259 characters and the terminator).
constexpr int kTextChars = 260;
// The template's caption becomes the text of the page's tab, because MakePage gives the page no
// title of its own.
constexpr DWORD kPageStyle = DS_SETFONT | WS_CHILD | WS_DISABLED | WS_CAPTION;
// For labels that no code addresses after the template is built.
constexpr WORD kNoId = 0xFFFF;
// Formant handling of a method: 1 optional without a shift, 2 optional with one.
constexpr int kFormantOptional = 1, kFormantWithShift = 2;

// Audio switch word of the page record.
constexpr uint32_t kSwMute = 0x1, kSwLoop = 0x2, kSwLock = 0x4, kSwNormalize = 0x8, kSwInvert = 0x10,
                   kSwPosition = 0x20;
// Video switch word of the page record.
constexpr uint32_t kVsMute = 0x1, kVsLoop = 0x2, kVsLock = 0x4, kVsFlag20 = 0x8, kVsAspect = 0x10, kVsFlicker = 0x20,
                   kVsSmart = 0x40, kVsForce = 0x80, kVsPosition = 0x100;

// A missing string and an empty one both give the fallback, so a label is not left blank.
std::wstring EventPropertiesText(UINT id, const wchar_t* fallback) {
  const wchar_t* t = QzGetString(nullptr, id);
  return t && *t ? t : fallback;
}

// An empty result is also what a blanked box gives; ReadAudio relies on that to tell a formant
// shift that is not shown from one that is typed.
std::wstring ItemText(HWND dialog, int id) {
  wchar_t t[kTextChars] = {};
  GetDlgItemTextW(dialog, id, t, kTextChars);
  return t;
}

// The stretch page's lengths are shown and typed in the program's time
// format (the main ruler's) at the project's frame rate; a length is no
// point on the ruler, so without the ruler's offset.
QZTIMESETTINGS LengthFormat(const QZEVENT* event) {
  QZTIMESETTINGS format = TimeFormat_ForLength(TimeFormat_Program());
  const QZPROJECT* project = event ? Event_GetProject(event) : nullptr;
  // Without a project, or with a project rate of zero, the frame rate of the program's own format
  // stays.
  if (project && project->time.frameRate > 0) format.frameRate = project->time.frameRate;
  return format;
}

std::wstring TimeText(const QZEVENT* event, int64_t time) {
  wchar_t t[64] = {};
  const QZTIMESETTINGS format = LengthFormat(event);
  QzNanoTimeToText(&format, time, t, 64);
  return t;
}

std::wstring NumberText(double v) { return QzFormat(L"$.3f", v); }

// Never empty for want of a name: a null name and an empty one both get the numbered text, and an
// event without an active take gets the "none" text, which the page shows in a disabled box.
std::wstring TakeName(const QZEVENT* event) {
  const QZTAKE* take = event->activeTake;
  if (!take) return EventPropertiesText(IDS_NONE, L"(none)");
  if (take->name && *take->name) return take->name;
  return QzFormat(EventPropertiesText(IDS_UNNAMED_TAKE, L"Take %d").c_str(), 1);
}

// The sheet over its owner, kept inside the work area (the owner's place
// would put a tall sheet opened from the timeline below the screen's
// edge), once: the first page's initialisation does it.
void CentreSheetOnce(HWND page, int32_t* centre) {
  if (!*centre) return;
  QzWndCenter(GetParent(page));
  *centre = 0;
}

// ---- audio ----

struct AudioPageRecord {
  // Nonzero until the sheet has been centred; CentreSheetOnce clears it.
  int32_t centre;
  HWND window;
  QZEVENT* event;
  double pitch;
  // These stay zero when the take has no media or its loop information cannot be read.
  // PrepareAudio does not write them then, so the record must come to it zeroed.
  int32_t loopInfo, loopTempoAvailable;
  double loopTempo;
  int32_t lockToStretch;
  wchar_t takeName[kTextChars];
  int32_t takePresent;
  int32_t method;
  // The kSw bits. The position bit has no control on the page and is only carried through.
  uint32_t switches;
  float normalizeGain;
  // The rate follows the edits, while factorAtOpen keeps the one the page started from. ApplyAudio
  // needs both to scale what is already on the event.
  double rate, factorAtOpen;
  // The length before stretching stays fixed while the page is open; edits change the new length,
  // and Recompute derives the rate from the two.
  int64_t newLength, lengthBefore;
  int32_t classicMode, elasticMode, preserveFormants;
  double formantShift;
  // What the new-length (or new-tempo) and pitch boxes were last given: a
  // box is an edit only when its text differs from it.
  wchar_t shownLength[kTextChars], shownPitch[kTextChars];
  // A plain flag, not a counter: a function that lowers it ends the protection of its caller too,
  // so a caller still writing controls must raise it again.
  bool filling;
};

void PrepareAudio(AudioPageRecord* r, QZEVENT* e) {
  r->centre = 1;
  r->event = e;
  r->pitch = e->audio.pitch;
  r->lockToStretch = (e->audio.stretch & QZSTRETCH_F_PITCH_TIED) ? 1 : 0;
  lstrcpynW(r->takeName, TakeName(e).c_str(), kTextChars);
  r->takePresent = e->activeTake ? 1 : 0;
  if (e->activeTake && e->activeTake->media) {
    // An info without a tempo above zero still counts as loop information, but it does not make
    // the loop tempo method available.
    QzLoopInfo info{};
    if (e->activeTake->media->ReadLoopInfo(&info) == S_OK) {
      r->loopInfo = 1;
      r->loopTempo = info.tempo;
      r->loopTempoAvailable = info.tempo > 0;
    }
  }
  r->method = static_cast<int32_t>((e->audio.stretch & QZSTRETCH_METHOD_MASK) >> 2);
  r->switches = ((e->flags & QZEVENT_F_MUTE) ? kSwMute : 0) | ((e->flags & QZEVENT_F_LOOP) ? kSwLoop : 0) |
                ((e->flags & QZEVENT_F_LOCKED) ? kSwLock : 0) | ((e->flags & QZEVENT_F_NORMALIZE) ? kSwNormalize : 0) |
                ((e->audio.stretch & QZSTRETCH_F_PHASE_INVERT) ? kSwInvert : 0) |
                ((e->flags & QZEVENT_F_POSITION_LOCK) ? kSwPosition : 0);
  r->normalizeGain = e->fade.normalizeGain;
  // A stored rate of zero or less is taken as 1.0, which keeps the later logarithms and divisions
  // defined.
  r->rate = e->rate > 0 ? e->rate : 1.0;
  // Taken from the stored method, before the lines below may replace it for display. An event with
  // no stretch method counts as unstretched whatever rate it stores, so its present length is also
  // its length before stretching.
  r->factorAtOpen = r->method == kStretchNone ? 1.0 : r->rate;
  // An event at its natural speed and pitch is shown as not stretched, even if a method is stored
  // on it.
  if (r->rate == 1.0 && r->pitch == 0) r->method = kStretchNone;
  // InitAudio leaves the loop tempo row out when there is no tempo, so the method must be moved to
  // one that is in the list. The preference is used if it names another method from 0 to 3;
  // otherwise elastic is.
  if (r->method == kStretchLoopTempo && !r->loopTempoAvailable) {
    const int32_t preferred = g_appPrefs.stretchModeA;
    r->method = preferred >= 0 && preferred <= 3 && preferred != kStretchLoopTempo ? preferred : kStretchElastic;
  }
  r->newLength = e->length;
  // Undoes the stretch already on the event: 5 s at rate 2 were 10 s before stretching. Rounding
  // to the nearest unit keeps the error of the product from cutting one off.
  r->lengthBefore = static_cast<int64_t>(std::llround(e->length * r->factorAtOpen));
  r->classicMode = e->audio.valueA;
  r->elasticMode = e->audio.valueB;
  r->preserveFormants = (e->audio.stretch & QZSTRETCH_F_PITCH_OPTION) ? 1 : 0;
  r->formantShift = e->audio.second;
}

// Decides in ShowStretch whether the formant shift box can be enabled; only the elastic method has
// a shift.
int FormantSupport(int32_t method) { return method == kStretchElastic ? kFormantWithShift : kFormantOptional; }

// Called after each change of the new length so that rate and pitch agree with it. With 10 s
// before and 5 s after, the rate is 2 and a locked pitch becomes 12 semitones. An unlocked pitch
// is the user's own and is left alone.
void Recompute(AudioPageRecord* r) {
  r->rate = EventAudio_RateOfLength(r->lengthBefore, r->newLength);
  if (r->lockToStretch) r->pitch = 12.0 * std::log2(r->rate);
}

void ShowGain(HWND d, const AudioPageRecord* r) {
  const bool on = (r->switches & kSwNormalize) != 0;
  // The gain is still shown when normalizing is off, but greyed, and it can only be recalculated
  // while the switch is on.
  for (int id : {kEventPageGainLabel, kEventPageGain, kEventPageRecalculate}) EnableWindow(GetDlgItem(d, id), on);
  const int32_t tenths = GainToTenthsDb(r->normalizeGain, kGainFloor);
  SetDlgItemTextW(d, kEventPageGain, QzFormat(L"%.1f dB", tenths / 10.0).c_str());
}

void FillModes(HWND d, const AudioPageRecord* r) {
  HWND list = GetDlgItem(d, kEventPageStretchMode);
  // The two methods have different modes, so the list is built anew each time. For a method
  // without modes it stays empty.
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  const bool classic = r->method == kStretchClassic;
  const int count = classic ? kClassicModes : r->method == kStretchElastic ? kElasticModes : 0;
  static const wchar_t* const kElastic[] = {L"Pro", L"Efficient", L"Soloist (monophonic)", L"Soloist (speech)"};
  for (int i = 0; i < count; ++i) {
    const std::wstring t = classic ? EventPropertiesText(IDS_CLASSIC_MODE_FIRST + i, QzFormat(L"Mode %d", i + 1).c_str())
                                   : EventPropertiesText(IDS_ELASTIC_MODE_FIRST + i, kElastic[i]);
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  SendMessageW(list, CB_SETCURSEL, classic ? r->classicMode : r->elasticMode, 0);
}

void ShowStretch(HWND d, AudioPageRecord* r) {
  // Setting the texts below makes the edit boxes send notifications, and the dialog procedure must
  // not take them for the user's edits.
  r->filling = true;
  const int all[] = {kEventPageLengthBeforeLabel, kEventPageNewLengthLabel, kEventPagePitchLabel,
                     kEventPageAttributesLabel, kEventPageLengthBefore, kEventPageNewLength, kEventPagePitch,
                     kEventPageStretchMode, kEventPageFormantLabel, kEventPageFormantShift, kEventPagePreserveFormants};
  // Everything about stretching is hidden when there is no method, and shown otherwise; the
  // branches below then hide what their method does not use. This order matters, as a control
  // hidden for one method must come back for the next.
  const bool none = r->method == kStretchNone;
  for (int id : all) ShowWindow(GetDlgItem(d, id), none ? SW_HIDE : SW_SHOW);
  // A locked pitch is worked out from the rate and not taken from the record, so it is right even
  // just after the lock was switched on, when the record still holds the pitch typed before. Rate
  // 0.5 shows as -12 semitones.
  const double shownPitch = r->lockToStretch ? 12.0 * std::log2(r->rate) : r->pitch;
  if (r->method == kStretchClassic || r->method == kStretchElastic) {
    SetDlgItemTextW(d, kEventPageLengthBeforeLabel, L"Length before stretching:");
    SetDlgItemTextW(d, kEventPageNewLengthLabel, L"New length:");
    SetDlgItemTextW(d, kEventPagePitchLabel, L"Pitch change (semitones):");
    SetDlgItemTextW(d, kEventPageLengthBefore, TimeText(r->event, r->lengthBefore).c_str());
    SetDlgItemTextW(d, kEventPageNewLength, TimeText(r->event, r->newLength).c_str());
    SetDlgItemTextW(d, kEventPagePitch, NumberText(shownPitch).c_str());
    FillModes(d, r);
    EnableWindow(GetDlgItem(d, kEventPageStretchMode), !r->lockToStretch);
    const bool elastic = r->method == kStretchElastic;
    ShowWindow(GetDlgItem(d, kEventPageFormantLabel), elastic ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(d, kEventPageFormantShift), elastic ? SW_SHOW : SW_HIDE);
    const int support = FormantSupport(r->method);
    // No active take, or a take without media, is treated like offline media: the formant controls
    // are greyed.
    const bool offline = !r->event->activeTake || !r->event->activeTake->media ||
                         (r->event->activeTake->media->flags & QZMEDIA_F_OFFLINE);
    const bool preserve = !r->lockToStretch && !offline;
    EnableWindow(GetDlgItem(d, kEventPagePreserveFormants), preserve);
    CheckDlgButton(d, kEventPagePreserveFormants, r->preserveFormants ? BST_CHECKED : BST_UNCHECKED);
    const bool shift = preserve && support == kFormantWithShift && r->preserveFormants;
    EnableWindow(GetDlgItem(d, kEventPageFormantShift), shift);
    EnableWindow(GetDlgItem(d, kEventPageFormantLabel), shift);
    // Blank while the shift cannot be edited. ReadAudio skips an empty box, so the shift in the
    // record survives and comes back when the box is enabled again.
    SetDlgItemTextW(d, kEventPageFormantShift, shift ? QzFormat(L"$.3f", r->formantShift).c_str() : L"");
  } else if (r->method == kStretchLoopTempo) {
    // For loops the two length fields are used for tempos, so their labels are written again on
    // each call. A loop of tempo 120 at rate 1.25 shows 150 as its new tempo.
    SetDlgItemTextW(d, kEventPageLengthBeforeLabel, L"Loop tempo:");
    SetDlgItemTextW(d, kEventPageNewLengthLabel, L"New tempo:");
    SetDlgItemTextW(d, kEventPagePitchLabel, L"Pitch change (semitones):");
    SetDlgItemTextW(d, kEventPageLengthBefore, NumberText(r->loopTempo).c_str());
    SetDlgItemTextW(d, kEventPageNewLength, NumberText(r->loopTempo * r->rate).c_str());
    SetDlgItemTextW(d, kEventPagePitch, NumberText(shownPitch).c_str());
    for (int id : {kEventPageStretchMode, kEventPageAttributesLabel, kEventPageFormantLabel, kEventPageFormantShift,
                   kEventPagePreserveFormants})
      ShowWindow(GetDlgItem(d, id), SW_HIDE);
  } else {
    for (int id : {kEventPageLengthBeforeLabel, kEventPageNewLengthLabel, kEventPagePitchLabel})
      SetDlgItemTextW(d, id, L"");
  }
  // Read back from the controls, after all branches have written them, so that ReadAudio compares
  // with exactly what the boxes return. Each function that writes these two boxes must also
  // refresh these copies, or its own text would pass for an edit.
  GetDlgItemTextW(d, kEventPageNewLength, r->shownLength, kTextChars);
  GetDlgItemTextW(d, kEventPagePitch, r->shownPitch, kTextChars);
  r->filling = false;
}

// The controls into the record (also on apply and cancel).
void ReadAudio(HWND d, AudioPageRecord* r) {
  auto checked = [d](int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; };
  // The position bit is kept from the old word because the page has no box for it; rebuilding the
  // word from the boxes alone would clear it on the event at apply.
  r->switches = (checked(kEventPageMute) ? kSwMute : 0) | (checked(kEventPageLoop) ? kSwLoop : 0) |
                (checked(kEventPageLock) ? kSwLock : 0) | (checked(kEventPageNormalize) ? kSwNormalize : 0) |
                (checked(kEventPageInvertPhase) ? kSwInvert : 0) | (r->switches & kSwPosition);
  const LRESULT at = SendDlgItemMessageW(d, kEventPageStretchMethod, CB_GETCURSEL, 0, 0);
  // The method is the row's item data, not its index: the loop tempo row is not there for each
  // event. With nothing selected the old method stays.
  if (at >= 0) r->method = static_cast<int32_t>(SendDlgItemMessageW(d, kEventPageStretchMethod, CB_GETITEMDATA, at, 0));
  const LRESULT mode = SendDlgItemMessageW(d, kEventPageStretchMode, CB_GETCURSEL, 0, 0);
  if (mode >= 0) {
    if (r->method == kStretchClassic) r->classicMode = static_cast<int32_t>(mode);
    if (r->method == kStretchElastic) r->elasticMode = static_cast<int32_t>(mode);
  }
  r->lockToStretch = checked(kEventPageLockToStretch);
  if (r->takePresent) GetDlgItemTextW(d, kEventPageTakeName, r->takeName, kTextChars);
  // No stretching puts the event back to its natural rate, pitch and length. The return keeps the
  // hidden boxes, which still hold texts of the former method, from being read. Choosing a method
  // again therefore starts from the unstretched length.
  if (r->method == kStretchNone) {
    r->rate = 1.0;
    r->pitch = 0;
    r->newLength = r->lengthBefore;
    return;
  }
  if (r->method == kStretchElastic) r->preserveFormants = checked(kEventPagePreserveFormants);
  // Only a box the user changed is read: a text read back is no edit (a
  // length shown to the frame would move a length between frames), and the
  // pitch box still shows the pitch of the rate before a new length.
  const bool lengthTyped = ItemText(d, kEventPageNewLength) != r->shownLength;
  const bool pitchTyped = ItemText(d, kEventPagePitch) != r->shownPitch;
  if (lengthTyped && (r->method == kStretchClassic || r->method == kStretchElastic)) {
    int64_t length = r->newLength;
    const QZTIMESETTINGS format = LengthFormat(r->event);
    // A text that is no time leaves the length as it was, and the next ShowStretch writes the old
    // one back over it.
    if (SUCCEEDED(QzTextToNanoTime(&format, ItemText(d, kEventPageNewLength).c_str(), &length)) &&
        length != r->newLength) {
      const double before = static_cast<double>(r->lengthBefore);
      // Holds the length to what the rate limits allow, so length and rate cannot disagree: with 8
      // s before stretching, a typed 1 s becomes 2 s and 60 s becomes 32 s. Without this only the
      // rate would be clamped, in Recompute.
      r->newLength = static_cast<int64_t>(std::clamp<double>(static_cast<double>(length), before / kRateHigh,
                                                             before / kRateLow));
      Recompute(r);
    }
  } else if (lengthTyped && r->method == kStretchLoopTempo && r->loopTempo > 0) {
    // The limits are those of the rate, in tempo: a loop of 120 takes 30 to 480. A text that is no
    // number falls back to the tempo of the current rate, which the next test sees as no change.
    const double tempo = TextToDoubleDefault(ItemText(d, kEventPageNewLength).c_str(), r->loopTempo * r->rate,
                                             r->loopTempo * kRateLow, r->loopTempo * kRateHigh, QZTEXTNUM_CLAMP);
    if (std::fabs(tempo - r->loopTempo * r->rate) > 1e-9) {
      // A higher tempo makes the event shorter: a loop of tempo 120 that lasts 10 s becomes 8 s at
      // 150, and Recompute finds rate 1.25.
      r->newLength = static_cast<int64_t>(std::llround(r->loopTempo * r->lengthBefore / tempo));
      Recompute(r);
    }
  }
  if (r->method == kStretchElastic) {
    const std::wstring shift = ItemText(d, kEventPageFormantShift);
    if (!shift.empty())
      r->formantShift = TextToDoubleDefault(shift.c_str(), r->formantShift, -kFormantLimit, kFormantLimit, QZTEXTNUM_CLAMP);
  }
  // Worked out after a new length was read, so a locked pitch is compared at the new rate. The box
  // may still show the pitch of the old rate then; the pitchTyped test keeps that stale text from
  // undoing the new length.
  const double shown = r->lockToStretch ? 12.0 * std::log2(r->rate) : r->pitch;
  const double pitch = TextToDoubleDefault(ItemText(d, kEventPagePitch).c_str(), shown, -1e6, 1e6, QZTEXTNUM_CLAMP);
  // The box shows three decimals, so a difference up to half of the last one is only rounding and
  // no edit.
  if (pitchTyped && std::fabs(pitch - shown) > 5e-4) {
    if (r->lockToStretch) {
      // With the lock on, typing a pitch is another way of setting the rate. 12 semitones over 10
      // s give rate 2 and a new length of 5 s; 36 semitones are held at rate 4, and the box then
      // shows 24.
      const double rate = EventAudio_RateOfPitch(pitch);
      if (rate != r->rate) {
        r->newLength = static_cast<int64_t>(std::llround(r->lengthBefore / rate));
        Recompute(r);
        // Recompute took the rate from the rounded length, which can differ slightly. The exact
        // rate is put back so that the pitch shown next is the one typed.
        r->rate = rate;
      }
    } else {
      r->pitch = pitch;
    }
  }
}

HRESULT ApplyAudio(AudioPageRecord* r) {
  QZEVENT* e = r->event;
  QZPROJECT* project = Event_GetProject(e);
  if (project) UndoMarkModified(project);
  HRESULT hr = S_OK;
  const struct {
    uint32_t sw;
    uint32_t flag;
  } flags[] = {{kSwMute, QZEVENT_F_MUTE}, {kSwLock, QZEVENT_F_LOCKED}, {kSwPosition, QZEVENT_F_POSITION_LOCK},
               {kSwLoop, QZEVENT_F_LOOP}};
  // The first failure ends the apply and makes the page refuse the OK. Changes already made stay
  // on the event here; nothing in this function takes them back.
  for (const auto& f : flags) {
    const bool want = (r->switches & f.sw) != 0;
    if (want != ((e->flags & f.flag) != 0)) hr = Event_ChangeFlagsAndTouch(e, f.flag, want);
    if (FAILED(hr)) return hr;
  }
  // Read before Event_SetStretchMode writes the new method, because the rate step further down
  // must still know whether the method changed.
  const int32_t method = static_cast<int32_t>((e->audio.stretch & QZSTRETCH_METHOD_MASK) >> 2);
  const bool tied = (e->audio.stretch & QZSTRETCH_F_PITCH_TIED) != 0;
  if (method != r->method || tied != (r->lockToStretch != 0)) Event_SetStretchMode(e, r->method, r->lockToStretch);
  if (e->audio.valueA != r->classicMode) Event_SetStretchValue(e, 0, r->classicMode);
  if (e->audio.valueB != r->elasticMode) Event_SetStretchValue(e, 2, r->elasticMode);
  const bool normalize = (r->switches & kSwNormalize) != 0;
  // Also called when only the gain is new, as after Recalculate on an event that was normalized
  // already.
  if (normalize != ((e->flags & QZEVENT_F_NORMALIZE) != 0) || (normalize && r->normalizeGain != e->fade.normalizeGain))
    Event_SetNormalize(e, normalize, r->normalizeGain);
  const bool invert = (r->switches & kSwInvert) != 0;
  if (invert != ((e->audio.stretch & QZSTRETCH_F_PHASE_INVERT) != 0))
    e->audio.stretch = invert ? e->audio.stretch | QZSTRETCH_F_PHASE_INVERT : e->audio.stretch & ~QZSTRETCH_F_PHASE_INVERT;
  if (e->activeTake && (!e->activeTake->name || lstrcmpW(e->activeTake->name, r->takeName) != 0))
    Take_SetName(e->activeTake, r->takeName);
  // A change of method alone comes here too, since it can alter the length even at an equal rate:
  // an event stored without a method but with a rate was measured with factor 1.0.
  if (r->rate != e->rate || method != r->method) {
    hr = Event_SetPlaybackRate(e, r->rate, FALSE);
    if (FAILED(hr)) {
      // Mode, switches and name may have been changed by now, so the track is marked and the
      // project's length updated on this way out as well.
      if (e->track) e->track->flags |= QZTRACK_F_DIRTY;
      if (project) Project_UpdateLength(project, FALSE, TRUE);
      return hr;
    }
    // The new length relative to the old one. An event of 5 s at rate 2 that gets rate 2.5 has
    // ratio 0.8 and becomes 4 s, which is its 10 s before stretching divided by 2.5. Envelope
    // times and the take's offset shrink by the same ratio, so they stay on the same sound.
    const double ratio = r->factorAtOpen / r->rate;
    EnvelopeList_ScaleTimes(&e->envelopes, ratio);
    if (e->activeTake) e->activeTake->offset = static_cast<int64_t>(e->activeTake->offset * ratio);
    int64_t start = e->start;
    // At least one unit long, so that a very short event does not shrink to nothing.
    int64_t length = std::max<int64_t>(1, static_cast<int64_t>(ratio * e->length));
    Event_SetStartAndLength(e, &start, &length, 0, nullptr, TRUE, FALSE);
  }
  // With the lock on the pitch belongs to the rate and the formant controls are greyed, so none of
  // these values is written here.
  if (!r->lockToStretch) {
    if (e->audio.pitch != r->pitch) Event_SetPitchShift(e, r->pitch);
    const double shift = std::clamp(r->formantShift, -kFormantLimit, kFormantLimit);
    if (e->audio.second != shift) Event_SetPitchShift2(e, shift);
    if (((e->audio.stretch & QZSTRETCH_F_PITCH_OPTION) != 0) != (r->preserveFormants != 0))
      Event_SetPitchOption(e, r->preserveFormants);
  }
  if (e->track) e->track->flags |= QZTRACK_F_DIRTY;
  if (project) Project_UpdateLength(project, FALSE, TRUE);
  return hr;
}

void InitAudio(HWND d, AudioPageRecord* r) {
  r->window = d;
  r->filling = true;
  CentreSheetOnce(d, &r->centre);
  SetDlgItemTextW(d, kEventPageTakeName, r->takeName);
  EnableWindow(GetDlgItem(d, kEventPageTakeName), r->takePresent);
  HWND methods = GetDlgItem(d, kEventPageStretchMethod);
  const struct {
    int32_t method;
    const wchar_t* name;
  } rows[] = {{kStretchNone, L"None"}, {kStretchElastic, L"Elastic"}, {kStretchClassic, L"Classic"},
              {kStretchLoopTempo, L"Loop tempo"}};
  for (const auto& row : rows) {
    // PrepareAudio has made sure that the record's method is not the one skipped here, so one of
    // the rows gets selected.
    if (row.method == kStretchLoopTempo && !r->loopTempoAvailable) continue;
    const LRESULT at = SendMessageW(methods, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name));
    SendMessageW(methods, CB_SETITEMDATA, at, row.method);
    if (row.method == r->method) SendMessageW(methods, CB_SETCURSEL, at, 0);
  }
  CheckDlgButton(d, kEventPageLockToStretch, r->lockToStretch ? BST_CHECKED : BST_UNCHECKED);
  const struct {
    int id;
    uint32_t sw;
  } boxes[] = {{kEventPageMute, kSwMute}, {kEventPageLock, kSwLock}, {kEventPageLoop, kSwLoop},
               {kEventPageNormalize, kSwNormalize}, {kEventPageInvertPhase, kSwInvert}};
  for (const auto& b : boxes) CheckDlgButton(d, b.id, (r->switches & b.sw) ? BST_CHECKED : BST_UNCHECKED);
  // Lowered before the calls below; ShowStretch raises and lowers the flag itself.
  r->filling = false;
  ShowGain(d, r);
  ShowStretch(d, r);
}

INT_PTR CALLBACK AudioEventPage_DlgProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores the record. Messages that come earlier must not touch it,
  // hence the tests for null below.
  auto* r = reinterpret_cast<AudioPageRecord*>(GetWindowLongPtrW(d, DWLP_USER));
  switch (message) {
    case WM_HELP:
      DialogHelp_AskOwner(d, reinterpret_cast<const HELPINFO*>(lParam), kAudioEventPageHelp);
      return TRUE;
    case WM_INITDIALOG: {
      // The sheet passes the page's own PROPSHEETPAGEW; its lParam is the record given to
      // MakePage.
      r = reinterpret_cast<AudioPageRecord*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
      SetWindowLongPtrW(d, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
      InitAudio(d, r);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!r || r->filling) return FALSE;
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kEventPageStretchMethod && code == CBN_SELCHANGE) {
        // Read first, then show: ShowStretch writes the controls from the record, and anything not
        // yet read would be lost.
        ReadAudio(d, r);
        ShowStretch(d, r);
      } else if (id == kEventPageStretchMode && code == CBN_SELCHANGE) {
        ReadAudio(d, r);
      } else if ((id == kEventPageLockToStretch || id == kEventPagePreserveFormants) && code == BN_CLICKED) {
        ReadAudio(d, r);
        ShowStretch(d, r);
      } else if (id == kEventPageNormalize && code == BN_CLICKED) {
        ReadAudio(d, r);
        // A gain of exactly 1 is taken as not computed yet, so switching normalize on computes it.
        // Another gain is kept until Recalculate asks for a new one. A result of 0 is no usable
        // gain and leaves the old one.
        if ((r->switches & kSwNormalize) && r->normalizeGain == 1.0f) {
          const float gain = Event_ComputeNormalizeGain(r->event);
          if (gain != 0) r->normalizeGain = gain;
        }
        ShowGain(d, r);
      } else if (id == kEventPageRecalculate && code == BN_CLICKED) {
        const float gain = Event_ComputeNormalizeGain(r->event);
        if (gain != 0) r->normalizeGain = gain;
        ShowGain(d, r);
      } else if ((id == kEventPageNewLength || id == kEventPagePitch) && code == EN_KILLFOCUS &&
                 (r->method == kStretchClassic || r->method == kStretchLoopTempo || r->method == kStretchElastic)) {
        ReadAudio(d, r);
        ShowStretch(d, r);
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      if (!r) return FALSE;
      const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      if (code == PSN_APPLY) {
        // Read once more, because Enter can close the sheet while a box still has the focus. Boxes
        // already read equal their shown texts and change nothing. A failed apply answers
        // PSNRET_INVALID, which keeps the sheet open.
        ReadAudio(d, r);
        SetWindowLongPtrW(d, DWLP_MSGRESULT, FAILED(ApplyAudio(r)) ? PSNRET_INVALID : PSNRET_NOERROR);
        return TRUE;
      }
      // On cancel only the record is filled; the event is not written.
      if (code == PSN_RESET) ReadAudio(d, r);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ---- video ----

struct VideoPageRecord {
  int32_t centre;
  HWND window;
  QZEVENT* event;
  wchar_t takeName[kTextChars];
  int32_t takePresent;
  // The kVs bits. Two of them, kVsFlag20 and kVsPosition, have no control on the page and are
  // carried through.
  uint32_t switches;
  double rate, undersample;
  // Frame rate of the active take's stream, 0 without one; the shown rate is then 0 too.
  double mediaRate;
  bool filling;
};

void PrepareVideo(VideoPageRecord* r, QZEVENT* e) {
  r->centre = 1;
  r->event = e;
  lstrcpynW(r->takeName, TakeName(e).c_str(), kTextChars);
  r->takePresent = e->activeTake ? 1 : 0;
  const uint32_t vs = e->video.switches;
  r->switches = ((e->flags & QZEVENT_F_MUTE) ? kVsMute : 0) | ((e->flags & QZEVENT_F_LOOP) ? kVsLoop : 0) |
                ((e->flags & QZEVENT_F_LOCKED) ? kVsLock : 0) | ((e->flags & QZEVENT_F_SWITCH20) ? kVsFlag20 : 0) |
                ((vs & QZVIDEOSW_MAINTAIN_ASPECT) ? kVsAspect : 0) | ((vs & QZVIDEOSW_REDUCE_FLICKER) ? kVsFlicker : 0) |
                ((vs & QZVIDEOSW_SMART_RESAMPLE) ? kVsSmart : 0) | ((vs & QZVIDEOSW_FORCE_RESAMPLE) ? kVsForce : 0) |
                ((e->flags & QZEVENT_F_POSITION_LOCK) ? kVsPosition : 0);
  r->rate = e->rate > 0 ? e->rate : 1.0;
  r->undersample = e->video.undersample > 0 ? e->video.undersample : 1.0;
  const MediaStream* s = e->activeTake ? Take_GetStream(e->activeTake) : nullptr;
  r->mediaRate = s ? s->frameRate : 0;
}

void ShowVideoRates(HWND d, const VideoPageRecord* r) {
  SetDlgItemTextW(d, kEventPageRate, QzFormat(L"$.3f", r->rate).c_str());
  SetDlgItemTextW(d, kEventPageUndersample, QzFormat(L"$.3f", r->undersample).c_str());
  // The rate that is left after undersampling: media of 30 fps at 0.5 shows 15.
  SetDlgItemTextW(d, kEventPageFrameRate, QzFormat(L"$.3f fps", r->mediaRate * r->undersample).c_str());
}

void ReadVideo(HWND d, VideoPageRecord* r) {
  auto checked = [d](int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; };
  // Keeps the two bits without a control; the others are collected anew from the boxes.
  uint32_t sw = (r->switches & (kVsFlag20 | kVsPosition));
  if (checked(kEventPageMute)) sw |= kVsMute;
  if (checked(kEventPageLoop)) sw |= kVsLoop;
  if (checked(kEventPageLock)) sw |= kVsLock;
  if (checked(kEventPageMaintainAspect)) sw |= kVsAspect;
  if (checked(kEventPageReduceFlicker)) sw |= kVsFlicker;
  // The resample choice is two bits for three buttons: smart, force, or neither for disabled. The
  // else keeps both from being set together.
  if (checked(kEventPageSmartResample)) sw |= kVsSmart;
  else if (checked(kEventPageForceResample)) sw |= kVsForce;
  r->switches = sw;
  if (r->takePresent) GetDlgItemTextW(d, kEventPageTakeName, r->takeName, kTextChars);
  r->rate = TextToDoubleDefault(ItemText(d, kEventPageRate).c_str(), r->rate, kRateLow, kRateHigh, QZTEXTNUM_CLAMP);
  r->undersample = TextToDoubleDefault(ItemText(d, kEventPageUndersample).c_str(), r->undersample, kUndersampleLow,
                                       kUndersampleHigh, QZTEXTNUM_CLAMP);
}

HRESULT ApplyVideo(VideoPageRecord* r) {
  QZEVENT* e = r->event;
  QZPROJECT* project = Event_GetProject(e);
  if (project) UndoMarkModified(project);
  HRESULT hr = S_OK;
  const struct {
    uint32_t sw;
    uint32_t flag;
  } flags[] = {{kVsMute, QZEVENT_F_MUTE}, {kVsLock, QZEVENT_F_LOCKED}, {kVsPosition, QZEVENT_F_POSITION_LOCK},
               {kVsLoop, QZEVENT_F_LOOP}, {kVsFlag20, QZEVENT_F_SWITCH20}};
  for (const auto& f : flags) {
    const bool want = (r->switches & f.sw) != 0;
    if (want != ((e->flags & f.flag) != 0)) hr = Event_ChangeFlagsAndTouch(e, f.flag, want);
    if (FAILED(hr)) return hr;
  }
  const struct {
    uint32_t sw;
    uint32_t bit;
    int kind;
  } switches[] = {{kVsAspect, QZVIDEOSW_MAINTAIN_ASPECT, 0}, {kVsForce, QZVIDEOSW_FORCE_RESAMPLE, 6},
                  {kVsSmart, QZVIDEOSW_SMART_RESAMPLE, 8}, {kVsFlicker, QZVIDEOSW_REDUCE_FLICKER, 7}};
  for (const auto& s : switches) {
    const bool want = (r->switches & s.sw) != 0;
    if (want != ((e->video.switches & s.bit) != 0)) hr = Event_SetVideoSwitch(project, e, s.kind, want);
    if (FAILED(hr)) return hr;
  }
  if (r->rate != e->rate) {
    // Taken before Event_SetPlaybackRate replaces it; the ratio below needs the old rate.
    const double old = e->rate > 0 ? e->rate : 1.0;
    hr = Event_SetPlaybackRate(e, r->rate, TRUE);
    if (FAILED(hr)) return hr;
    // Keyframes keep their place in the picture's action: going from rate 1 to 2 gives ratio 0.5,
    // and a keyframe at 4 s moves to 2 s. Effects, pan/crop and motion must all be scaled, or they
    // would drift apart.
    const double ratio = old / r->rate;
    if (e->video.fxChain) e->video.fxChain->ScaleKeyframeTimes(ratio);
    PanCropData_ScaleTimes(&e->video.panCrop, ratio);
    VideoMotion_ScaleTimes(&e->video.motion, ratio);
  }
  if (r->undersample != e->video.undersample) e->video.undersample = r->undersample;
  if (e->activeTake && (!e->activeTake->name || lstrcmpW(e->activeTake->name, r->takeName) != 0))
    Take_SetName(e->activeTake, r->takeName);
  if (project) Project_SetChanged(project, kChangeVideoEvent);
  // Or-ed in atomically, so that refresh bits set by another thread at the same moment are not
  // lost.
  InterlockedOr(&RefreshFlags[2], static_cast<LONG>(kRefreshVideoEvent));
  return hr;
}

void InitVideo(HWND d, VideoPageRecord* r) {
  r->window = d;
  r->filling = true;
  CentreSheetOnce(d, &r->centre);
  SetDlgItemTextW(d, kEventPageTakeName, r->takeName);
  EnableWindow(GetDlgItem(d, kEventPageTakeName), r->takePresent);
  // The spin controls count in thousandths because they hold whole numbers: the rate's 0.25 to 4
  // becomes 250 to 4000, and a rate of 1.5 starts at 1500.
  for (const auto& spin : {std::pair<int, int>{kEventPageRateSpin, kEventPageRate},
                           std::pair<int, int>{kEventPageUndersampleSpin, kEventPageUndersample}}) {
    HWND s = GetDlgItem(d, spin.first);
    SendMessageW(s, UDM_SETRANGE32, spin.first == kEventPageRateSpin ? 250 : 100,
                 spin.first == kEventPageRateSpin ? 4000 : 1000);
    SendMessageW(s, UDM_SETPOS32, 0,
                 static_cast<LPARAM>(std::lround((spin.first == kEventPageRateSpin ? r->rate : r->undersample) * 1000)));
  }
  ShowVideoRates(d, r);
  const struct {
    int id;
    uint32_t sw;
  } boxes[] = {{kEventPageMute, kVsMute}, {kEventPageLock, kVsLock}, {kEventPageLoop, kVsLoop},
               {kEventPageMaintainAspect, kVsAspect}, {kEventPageReduceFlicker, kVsFlicker}};
  for (const auto& b : boxes) CheckDlgButton(d, b.id, (r->switches & b.sw) ? BST_CHECKED : BST_UNCHECKED);
  const int radio = (r->switches & kVsSmart) ? kEventPageSmartResample
                    : (r->switches & kVsForce) ? kEventPageForceResample
                                               : kEventPageDisableResample;
  // The ids from smart to disable must be consecutive with force between them, as CheckRadioButton
  // clears the whole range of ids.
  CheckRadioButton(d, kEventPageSmartResample, kEventPageDisableResample, radio);
  r->filling = false;
}

INT_PTR CALLBACK VideoEventPage_DlgProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* r = reinterpret_cast<VideoPageRecord*>(GetWindowLongPtrW(d, DWLP_USER));
  switch (message) {
    case WM_HELP:
      DialogHelp_AskOwner(d, reinterpret_cast<const HELPINFO*>(lParam), kVideoEventPageHelp);
      return TRUE;
    case WM_INITDIALOG: {
      r = reinterpret_cast<VideoPageRecord*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
      SetWindowLongPtrW(d, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
      InitVideo(d, r);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!r || r->filling) return FALSE;
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id >= kEventPageSmartResample && id <= kEventPageDisableResample && code == BN_CLICKED)
        CheckRadioButton(d, kEventPageSmartResample, kEventPageDisableResample, id);  // one of the three
      if ((id == kEventPageRate || id == kEventPageUndersample) && code == EN_KILLFOCUS) {
        ReadVideo(d, r);
        r->filling = true;
        ShowVideoRates(d, r);
        r->filling = false;
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      if (!r) return FALSE;
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == UDN_DELTAPOS) {
        const auto* delta = reinterpret_cast<const NMUPDOWN*>(lParam);
        // The click may come while a typed number has not been taken over yet, so the boxes are
        // read first and the step counts from what is on the screen. One step is a thousandth:
        // 1.000 becomes 1.001.
        ReadVideo(d, r);
        double& value = header->idFrom == kEventPageRateSpin ? r->rate : r->undersample;
        const double low = header->idFrom == kEventPageRateSpin ? kRateLow : kUndersampleLow;
        const double high = header->idFrom == kEventPageRateSpin ? kRateHigh : kUndersampleHigh;
        value = std::clamp(value + delta->iDelta / 1000.0, low, high);
        r->filling = true;
        ShowVideoRates(d, r);
        r->filling = false;
        return FALSE;
      }
      if (header->code == PSN_APPLY) {
        ReadVideo(d, r);
        SetWindowLongPtrW(d, DWLP_MSGRESULT, FAILED(ApplyVideo(r)) ? PSNRET_INVALID : PSNRET_NOERROR);
        return TRUE;
      }
      if (header->code == PSN_RESET) ReadVideo(d, r);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ---- templates ----

void AddSwitches(DialogTemplateBuilder* b, int y, bool video) {
  // Both pages use the same ids for this row. That is no clash, since each page is a dialog of its
  // own and its procedure looks ids up in its own window.
  b->Add(L"Button", video ? L"Playback off (mute)" : L"Mute", kEventPageMute, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
         7, y, 90, 10);
  b->Add(L"Button", L"Lock", kEventPageLock, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 100, y, 60, 10);
  b->Add(L"Button", L"Loop", kEventPageLoop, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 170, y, 60, 10);
}

DialogTemplateBuilder* BuildAudioPage() {
  auto* b = new DialogTemplateBuilder(kPageStyle, 280, 250, L"Audio Event");
  b->Add(L"Static", L"Active take:", kNoId, SS_LEFT | WS_VISIBLE, 7, 9, 50, 10);
  b->Add(L"Edit", L"", kEventPageTakeName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 60, 7, 213, 12);
  AddSwitches(b, 26, false);
  b->Add(L"Button", L"Invert phase", kEventPageInvertPhase, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7, 40, 90, 10);
  b->Add(L"Button", L"Normalize", kEventPageNormalize, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 100, 40, 60, 10);
  b->Add(L"Static", L"Normalize gain:", kEventPageGainLabel, SS_LEFT | WS_VISIBLE, 7, 56, 60, 10);
  b->Add(L"Static", L"", kEventPageGain, SS_LEFT | WS_VISIBLE, 70, 56, 60, 10);
  b->Add(L"Button", L"Recalculate", kEventPageRecalculate, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 140, 54, 60, 13);
  b->Add(L"Static", L"Time stretch/pitch shift:", kNoId, SS_LEFT | WS_VISIBLE, 7, 76, 90, 10);
  // The height of a combo box here includes its dropped list, so 80 does not reach into the
  // controls below it.
  b->Add(L"ComboBox", L"", kEventPageStretchMethod, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 100, 74,
         100, 80);
  b->Add(L"ComboBox", L"", kEventPageStretchMode, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 100, 92, 173,
         150);
  b->Add(L"Button", L"Lock to stretch", kEventPageLockToStretch, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7, 110, 90,
         10);
  b->Add(L"Button", L"Preserve formants", kEventPagePreserveFormants, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 100,
         110, 90, 10);
  // The labels of this block have no text yet: ShowStretch writes them to suit the method.
  b->Add(L"Static", L"", kEventPageLengthBeforeLabel, SS_LEFT | WS_VISIBLE, 7, 128, 90, 10);
  b->Add(L"Static", L"", kEventPageLengthBefore, SS_LEFT | WS_VISIBLE, 100, 128, 90, 10);
  b->Add(L"Static", L"", kEventPageNewLengthLabel, SS_LEFT | WS_VISIBLE, 7, 144, 90, 10);
  b->Add(L"Edit", L"", kEventPageNewLength, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 100, 142, 80, 12);
  b->Add(L"Static", L"", kEventPagePitchLabel, SS_LEFT | WS_VISIBLE, 7, 160, 90, 10);
  b->Add(L"Edit", L"", kEventPagePitch, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 100, 158, 80, 12);
  b->Add(L"Static", L"Formant shift:", kEventPageFormantLabel, SS_LEFT | WS_VISIBLE, 7, 176, 90, 10);
  b->Add(L"Edit", L"", kEventPageFormantShift, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 100, 174, 80, 12);
  b->Add(L"Static", L"", kEventPageAttributesLabel, SS_LEFT | WS_VISIBLE, 7, 192, 266, 10);
  return b;
}

DialogTemplateBuilder* BuildVideoPage() {
  auto* b = new DialogTemplateBuilder(kPageStyle, 280, 250, L"Video Event");
  b->Add(L"Static", L"Active take:", kNoId, SS_LEFT | WS_VISIBLE, 7, 9, 50, 10);
  b->Add(L"Edit", L"", kEventPageTakeName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 60, 7, 213, 12);
  AddSwitches(b, 26, true);
  b->Add(L"Button", L"Maintain aspect ratio", kEventPageMaintainAspect, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7,
         40, 90, 10);
  b->Add(L"Button", L"Reduce interlace flicker", kEventPageReduceFlicker, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
         100, 40, 100, 10);
  // WS_GROUP here and on the rate box below encloses the three radio buttons. Without it the
  // automatic clearing and the arrow keys would reach beyond them.
  b->Add(L"Button", L"Smart resample", kEventPageSmartResample, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE,
         7, 56, 80, 10);
  b->Add(L"Button", L"Force resample", kEventPageForceResample, BS_AUTORADIOBUTTON | WS_VISIBLE, 90, 56, 80, 10);
  b->Add(L"Button", L"Disable resample", kEventPageDisableResample, BS_AUTORADIOBUTTON | WS_VISIBLE, 173, 56, 80, 10);
  b->Add(L"Static", L"Playback rate:", kNoId, SS_LEFT | WS_VISIBLE, 7, 76, 60, 10);
  b->Add(L"Edit", L"", kEventPageRate, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 70, 74, 50, 12);
  b->Add(L"msctls_updown32", L"", kEventPageRateSpin, UDS_ARROWKEYS | WS_VISIBLE, 121, 74, 10, 12);
  b->Add(L"Static", L"Undersample rate:", kNoId, SS_LEFT | WS_VISIBLE, 7, 94, 60, 10);
  b->Add(L"Edit", L"", kEventPageUndersample, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 70, 92, 50, 12);
  b->Add(L"msctls_updown32", L"", kEventPageUndersampleSpin, UDS_ARROWKEYS | WS_VISIBLE, 121, 92, 10, 12);
  b->Add(L"Static", L"", kEventPageFrameRate, SS_LEFT | WS_VISIBLE, 140, 94, 80, 10);
  return b;
}

// The page keeps pointers to the template and the record, not copies, so both must live until the
// sheet is closed. Null when there is no template or the page cannot be made.
HPROPSHEETPAGE MakePage(const DLGTEMPLATE* t, DLGPROC proc, LPARAM param) {
  if (!t) return nullptr;
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof(page);
  page.dwFlags = PSP_DLGINDIRECT;
  page.hInstance = GetModuleHandleW(nullptr);
  page.pResource = t;
  page.pfnDlgProc = proc;
  page.lParam = param;
  return CreatePropertySheetPageW(&page);
}

}  // namespace

double EventAudio_RateOfLength(int64_t lengthBefore, int64_t newLength) {
  // A length of zero or less would divide by zero or turn negative; the highest rate stands for
  // the shortest possible event.
  if (newLength <= 0) return kRateHigh;
  return std::clamp(static_cast<double>(lengthBefore) / static_cast<double>(newLength), kRateLow, kRateHigh);
}

// The inverse of the 12 * log2(rate) used by the page, within the rate limits: 12 semitones give
// 2, -12 give 0.5, and anything beyond 24 either way gives the limit.
double EventAudio_RateOfPitch(double semitones) { return std::clamp(std::pow(2.0, semitones / 12.0), kRateLow, kRateHigh); }

HRESULT EventProperties_ShowDialog(HWND parent, QZEVENT* event) {
  if (!event) return E_INVALIDARG;
  if (event->type != QZTRACK_AUDIO && event->type != QZTRACK_VIDEO) return E_UNEXPECTED;
  // Built at the first call and kept for the life of the program, so the templates outlast each
  // sheet that points into them.
  static DialogTemplateBuilder* audio = BuildAudioPage();
  static DialogTemplateBuilder* video = BuildVideoPage();
  // Zeroed, and on the stack: PropertySheetW returns only after the sheet is closed, so the pages
  // do not outlive their records. Only the record of the event's type is filled.
  AudioPageRecord audioRecord{};
  VideoPageRecord videoRecord{};
  std::vector<HPROPSHEETPAGE> pages;
  HPROPSHEETPAGE first = nullptr;
  if (event->type == QZTRACK_AUDIO) {
    PrepareAudio(&audioRecord, event);
    first = MakePage(audio->Template(), AudioEventPage_DlgProc, reinterpret_cast<LPARAM>(&audioRecord));
  } else {
    PrepareVideo(&videoRecord, event);
    first = MakePage(video->Template(), VideoEventPage_DlgProc, reinterpret_cast<LPARAM>(&videoRecord));
  }
  if (!first) return E_UNEXPECTED;
  pages.push_back(first);
  QZPROJECT* project = Event_GetProject(event);
  MediaPageRecord media{};
  media.eventMode = 1;
  media.event = event;
  media.project = project;
  media.selected = -1;
  QZMEDIA* takeMedia = event->activeTake ? event->activeTake->media : nullptr;
  if (takeMedia) {
    media.media = takeMedia;
    if (!MediaProperties_AddPages(&media, &pages)) {
      // Until PropertySheetW takes the pages they belong to this function, so each way out before
      // it must destroy them.
      for (HPROPSHEETPAGE p : pages) DestroyPropertySheetPage(p);
      return E_UNEXPECTED;
    }
  }
  // The event and its media are recorded before the sheet opens, while they still have their old
  // state; the apply functions change them in place. An event without a project is edited without
  // undo.
  HRESULT hr = project ? UndoBegin(project, kUndoOpEventProperties, nullptr) : S_OK;
  if (SUCCEEDED(hr) && project) hr = UndoRecordEvent(project, event, kUndoKindEvent, 0);
  if (SUCCEEDED(hr) && project && takeMedia) hr = UndoRecordMedia(project, kUndoKindMedia, takeMedia);
  if (FAILED(hr)) {
    for (HPROPSHEETPAGE p : pages) DestroyPropertySheetPage(p);
    if (project) UndoEnd(project, TRUE);
    return hr;
  }
  const wchar_t* caption = QzGetString(nullptr, IDS_PROPERTIES);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  // Without an Apply button the pages get PSN_APPLY when the sheet is confirmed with OK.
  header.dwFlags = PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
  header.hwndParent = parent;
  header.hInstance = GetModuleHandleW(nullptr);
  header.pszCaption = caption && *caption ? caption : L"Properties";
  header.nPages = static_cast<UINT>(pages.size());
  header.phpage = pages.data();
  // The control surfaces keep their hands off the project while the sheet is up.
  ControlSurface_NotifyModalDialog(1);
  PropertySheetW(&header);
  ControlSurface_NotifyModalDialog(0);
  // Reached after OK and after cancel alike. ApplyAudio and ApplyVideo mark the project modified
  // inside the step; after a cancel neither has run.
  if (project) UndoEnd(project, FALSE);
  return hr;
}
