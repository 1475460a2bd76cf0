// The stored form of a bus track row's context: the kind word, the row record
// (view state, automation settings and stored values, render assignment) and
// its two envelope lists, and the reading of every older form.
#include <algorithm>

#include "framework/appprefs.h"
#include "framework/streampeek.h"
#include "kernel/vocabulary/results.h"
#include "model/automation/automation.h"
#include "model/mixer/busrowcontext.h"
#include "model/storage/envelopestream.h"
#include "model/storage/records/busrowrecords.h"

namespace {

// Stored sizes an older record may have; the values they hold end there.
constexpr uint32_t kKnownSizes[] = {28, 32, 40, 52, 56, 124, 572};
// Save and Apply walk the send arrays with these counts, so array slot n and automation index n
// name the same send in both directions. Changing one changes the record layout.
constexpr int kStoredBusSends = 24;
constexpr int kStoredFxSends = 32;

// Load asks this once the version 1 size has been ruled out. A size outside the table is refused,
// because the envelope lists start right after the record and their position depends on its size.
bool KnownSize(uint32_t size) {
  return std::find(std::begin(kKnownSizes), std::end(kKnownSizes), size) != std::end(kKnownSizes);
}

// A context without an automation interface stores 0.0 for its values. Store is the counterpart
// and drops the value in that case.
float Value(CAutomationInterface* automation, int32_t type, int32_t index) {
  return automation ? automation->GetValue(type, index) : 0.0f;
}

void Store(CAutomationInterface* automation, int32_t type, int32_t index, float value) {
  if (automation) automation->StoreValue(type, index, 0, value);
}

// The automation settings a context starts with: the audio track defaults.
void ApplyDefaultSettings(STrackViewBusContext* c) {
  // This flag lives in the context itself, so it is set before the test for an automation
  // interface, which the remaining settings need.
  c->showAutomationControls = g_appPrefs.audioShowAutomationCtrls ? 1 : 0;
  if (!c->automation) return;
  // The reset runs first so that the three settings after it have the last word.
  c->automation->ResetAllParams();
  c->automation->SetWriteMode(g_appPrefs.audioAutomationWriteMode, FALSE);
  c->automation->SetAdjustmentMode(g_appPrefs.audioAutomationAdjustment, FALSE);
  c->automation->SetAutomationState(g_appPrefs.audioAutomationState, FALSE);
}

// The record of defaults that a shorter record is read over.
BusRowRecordForm Defaults() {
  BusRowRecordForm r{};
  // Fields not named here, such as the pan, the mute word and the flags, stay zero from the
  // initialiser. Load then overwrites the front of this record: a 52-byte record replaces bytes 0
  // to 51 and the values here stand from byte 52 on.
  r.volume = r.centre = r.smoothness = 1.0f;
  std::fill(std::begin(r.busSendLevels), std::end(r.busSendLevels), 1.0f);
  std::fill(std::begin(r.busSendPans), std::end(r.busSendPans), 1.0f);
  std::fill(std::begin(r.fxSendLevels), std::end(r.fxSendLevels), 1.0f);
  std::fill(std::begin(r.fxSendPans), std::end(r.fxSendPans), 1.0f);
  r.automationShown = g_appPrefs.audioShowAutomationCtrls ? 1 : 0;
  r.writeMode = g_appPrefs.audioAutomationWriteMode;
  r.adjustment = g_appPrefs.audioAutomationAdjustment;
  r.automationMode = g_appPrefs.audioAutomationState;
  return r;
}

// Moves a checked record into the context. Save stores just one minimized flag, taken from
// minimized, so minimized and minimizedOwn are equal after a load.
void Apply(STrackViewBusContext* c, const BusRowRecordForm& r) {
  c->minimized = c->minimizedOwn = (r.flags & kBusRowFlagMinimized) ? 1 : 0;
  c->rowHeight = r.rowHeight;
  c->keyframeRowsExpanded = (r.flags & kBusRowFlagKeyframesExpanded) ? 1 : 0;
  c->hiddenInMixer = (r.flags & kBusRowFlagHiddenInMixer) ? 1 : 0;
  CAutomationInterface* a = c->automation;
  Store(a, kParamVolume, 0, r.volume);
  Store(a, kParamPan, 0, r.pan);
  Store(a, kParamSurroundFrontBack, 0, r.frontBack);
  Store(a, kParamSurroundCenter, 0, r.centre);
  Store(a, kParamSurroundSmoothness, 0, r.smoothness);
  // Mute is an automation value of 1.0 or 0.0 but a plain word in the record. Save turns a value
  // other than 0.0 back into 1.
  Store(a, kParamMute, 0, r.muted ? 1.0f : 0.0f);
  for (int n = 0; n < kStoredBusSends; ++n) Store(a, kParamBusSendLevel, n, r.busSendLevels[n]);
  for (int n = 0; n < kStoredBusSends; ++n) Store(a, kParamBusSendPan, n, r.busSendPans[n]);
  for (int n = 0; n < kStoredFxSends; ++n) Store(a, kParamFxSendLevel, n, r.fxSendLevels[n]);
  for (int n = 0; n < kStoredFxSends; ++n) Store(a, kParamFxSendPan, n, r.fxSendPans[n]);
  c->showAutomationControls = r.automationShown ? 1 : 0;
  // Store tests for a null interface itself, but these direct calls need their own test.
  if (a) {
    a->SetWriteMode(r.writeMode, FALSE);
    a->SetAdjustmentMode(r.adjustment, FALSE);
    a->SetAutomationState(r.automationMode, FALSE);
  }
  c->renderChannelMask = r.renderChannelMask;
  std::copy(std::begin(r.renderChannelOrder), std::end(r.renderChannelOrder), c->renderChannelOrder);
}

}  // namespace

// Writes what SaveKind writes, then the record, then both envelope lists. Load starts at the
// record's size word, so the stream must already stand past the kind when it is called.
HRESULT STrackViewBusContext::Save(IStream* stream) {
  HRESULT hr = SaveKind(stream);
  if (FAILED(hr)) return hr;
  BusRowRecordForm r{};
  r.size = kBusRowRecordSize;
  r.version = kBusRowRecordVersion;
  r.flags = (minimized ? kBusRowFlagMinimized : 0) | (keyframeRowsExpanded ? kBusRowFlagKeyframesExpanded : 0) |
            (hiddenInMixer ? kBusRowFlagHiddenInMixer : 0);
  r.rowHeight = rowHeight;
  CAutomationInterface* a = automation;
  r.volume = Value(a, kParamVolume, 0);
  r.pan = Value(a, kParamPan, 0);
  r.frontBack = Value(a, kParamSurroundFrontBack, 0);
  r.automationShown = showAutomationControls;
  r.centre = Value(a, kParamSurroundCenter, 0);
  r.smoothness = Value(a, kParamSurroundSmoothness, 0);
  r.automationMode = a ? a->GetAutomationMode() : 0;
  r.writeMode = a ? a->GetWriteMode() : 0;
  r.adjustment = a ? a->GetAdjustmentMode() : 0;
  r.muted = Value(a, kParamMute, 0) != 0.0f ? 1 : 0;
  r.renderChannelMask = renderChannelMask;
  std::copy(std::begin(renderChannelOrder), std::end(renderChannelOrder), r.renderChannelOrder);
  for (int n = 0; n < kStoredBusSends; ++n) r.busSendLevels[n] = Value(a, kParamBusSendLevel, n);
  for (int n = 0; n < kStoredBusSends; ++n) r.busSendPans[n] = Value(a, kParamBusSendPan, n);
  for (int n = 0; n < kStoredFxSends; ++n) r.fxSendLevels[n] = Value(a, kParamFxSendLevel, n);
  for (int n = 0; n < kStoredFxSends; ++n) r.fxSendPans[n] = Value(a, kParamFxSendPan, n);
  hr = Stream_WriteAll(stream, &r, sizeof r);
  // The order of the two lists is fixed. Load tells them apart by position and expects the second
  // from version 3 on.
  if (SUCCEEDED(hr)) hr = EnvelopeList_Persist(&envelopes, stream, TRUE);
  if (SUCCEEDED(hr)) hr = EnvelopeList_Persist(&otherModeEnvelopes, stream, TRUE);
  return hr;
}

HRESULT STrackViewBusContext::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  // Peeking leaves the size word in the stream, because it is also the first field of the record
  // that is read whole below.
  const DWORD first = Stream_PeekDword(stream);
  if (first == 0) {
    // A context stored without a record of its own (only its kind) keeps the defaults.
    STATSTG stat{};
    LARGE_INTEGER none{};
    ULARGE_INTEGER at{};
    // A zero word can mean the end of the stream or a stored zero. Seeking by nothing from the
    // current position yields that position without moving, and comparing it with the stream size
    // tells the two apart. A zero with data behind it falls through to QZ_E_BADITEMHEADER.
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(stream->Seek(none, STREAM_SEEK_CUR, &at)) &&
        at.QuadPart >= stat.cbSize.QuadPart) {
      ApplyDefaultSettings(this);
      return S_OK;
    }
  }
  bool secondList = false;
  ULONG got = 0;
  // The version 1 form gives just the flags and the row height, of which the minimized bit is
  // used. The automation settings come from the preferences, and one envelope list follows.
  if (first == sizeof(BusRowRecordFormV1)) {
    BusRowRecordFormV1 r{};
    const HRESULT hr = stream->Read(&r, sizeof r, &got);
    if (FAILED(hr)) return hr;
    if (got != sizeof r || r.version != 1) return QZ_E_BADITEMHEADER;
    minimized = minimizedOwn = (r.flags & kBusRowFlagMinimized) ? 1 : 0;
    rowHeight = r.rowHeight;
    ApplyDefaultSettings(this);
  } else if (KnownSize(first)) {
    BusRowRecordForm r = Defaults();
    // The cap keeps the read inside r, whatever size the table lets through.
    const ULONG want = std::min<ULONG>(first, kBusRowRecordSize);
    const HRESULT hr = stream->Read(&r, want, &got);
    if (FAILED(hr)) return hr;
    // A stream may report success for a short read, so the byte count is compared too. The context
    // is untouched until this test has passed.
    if (got != want || r.version < 2 || r.version > kBusRowRecordVersion) return QZ_E_BADITEMHEADER;
    Apply(this, r);
    // Version 2 records are followed by one list, later ones by two.
    secondList = r.version >= 3;
  } else {
    // A record of no size this program wrote: what follows it cannot be found.
    return QZ_E_BADITEMHEADER;
  }
  HRESULT hr = EnvelopeList_Load(stream, TRUE, project, &envelopes, &envelopeOwner);
  if (SUCCEEDED(hr) && secondList) hr = EnvelopeList_Load(stream, TRUE, project, &otherModeEnvelopes, &envelopeOwner);
  return hr;
}

HRESULT STrackViewBusContext::SaveEnvelopes(IStream* stream) { return EnvelopeList_Persist(&envelopes, stream, TRUE); }

HRESULT STrackViewBusContext::LoadEnvelopes(IStream* stream) {
  // Clearing first means that a failed read leaves an empty list. EnvelopeList_Load by itself
  // would keep the old envelopes.
  EnvelopeList_Clear(&envelopes);
  return EnvelopeList_Load(stream, TRUE, project, &envelopes, &envelopeOwner);
}
