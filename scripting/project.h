// The project object scripts reach as Tavro.Project: the current project's
// length, name, tracks, video and audio formats, audio CD items, summary,
// event groups, time format, time inserted on the main timeline, its buses
// and metadata items, and (scripting/projectpreview.h, projectgroups.h) its
// preview and track groups. It keeps no project pointer: every call acts on
// the project that is current then.
#pragma once

#include "scripting/objectbase.h"
#include "scripting/slotface.h"

// Summary items by the index scripts pass: title, artist, engineer,
// copyright, comments.
constexpr int kScriptSummaryItems = 5;
// Frame sizes and rates a script may set are clamped to these.
constexpr LONG kScriptMinFrameSide = 8, kScriptMaxFrameSide = 4096;
constexpr double kScriptMinFrameRate = 0.05, kScriptMaxFrameRate = 120.0;
// The summary text a project keeps per item, without its terminator.
constexpr int kScriptSummaryChars = 1023;
// The undo store's project parts: the project record (its metadata items
// among them) and the video format.
constexpr int kScriptUndoPartProject = 23;
constexpr int kScriptUndoPartVideo = 27;

class ScriptProjectObject final : public ScriptObject {
 public:
  static ScriptProjectObject* Create(ScriptRoot* root);  // count 1; null when out of memory

  // IUnknown and IDispatch, and the face of scripting/projectslots.h.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptProjectObject(ScriptRoot* root);
  HRESULT AddTrack(const ScriptArgs& args, VARIANT* result);
  HRESULT TrackAt(const ScriptArgs& args, bool wantType, VARIANT* result);
  HRESULT FrameSize(bool width, WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT FrameRate(WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT Summary(WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT RemoveTrack(const ScriptArgs& args);
  // The project's own metadata items: a text under a GUID key (argument 0).
  HRESULT Metadata(bool put, const ScriptArgs& args, VARIANT* result);
  // A copy of the project's file under a path; the project keeps its own name.
  HRESULT SaveCopy(const ScriptArgs& args, VARIANT* result);
  // projectformat.cpp: the frame's extension items, the audio format, the CD's items.
  enum class VideoItem { kPixelAspect, kFieldOrder, kRotation, kStereoscopicMode };
  HRESULT VideoExtension(VideoItem item, WORD flags, const ScriptArgs& args, VARIANT* result);
  // A 3-D mode's own settings (the mode's index first): left and right
  // swapped, the crosstalk cancellation's amount and whether it is on.
  enum class StereoItem { kSwap, kCrosstalk, kCrosstalkOn };
  HRESULT StereoSetting(StereoItem item, WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT AudioFormat(bool rate, VARIANT* result);
  HRESULT SetAudioFormat(const ScriptArgs& args);
  enum class RenderItem { kMotionBlurType, kDeinterlaceMethod };
  HRESULT RenderOption(RenderItem item, WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT MasterBusMode(WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT ResampleQuality(WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT Folder(bool recorded, WORD flags, const ScriptArgs& args, VARIANT* result);
  // The LFE channel's low-pass filter of a surround project: 0 on, 1 the
  // cutoff in Hz, 2 the filter's quality; each stored as given.
  HRESULT SurroundFilter(int item, WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT CdCatalog(WORD flags, const ScriptArgs& args, VARIANT* result);
  HRESULT FirstCdTrack(WORD flags, const ScriptArgs& args, VARIANT* result);
  // projectedits.cpp: time inserted on the main timeline; the event groups.
  HRESULT InsertTime(const ScriptArgs& args);
  HRESULT EventGroups(bool wantId, const ScriptArgs& args, VARIANT* result);
  // Channel Mapping over the frame: true when closed with OK.
  HRESULT ShowBusMapping(VARIANT* result);
  // projectbuses.cpp: buses by kind and by their place in the bus list; new buses and sends; removals.
  HRESULT BusCount(const ScriptArgs& args, VARIANT* result);
  HRESULT BusListEntry(bool wantNumber, const ScriptArgs& args, VARIANT* result);
  HRESULT AddBus(const ScriptArgs& args, VARIANT* result);
  HRESULT RemoveBus(const ScriptArgs& args);
  // projecttimeformat.cpp: the rulers' format, offset, tempo and meter.
  enum class TimeItem { kFormat, kRulerOffset, kTempo, kBeatsPerMeasure, kBeatNoteValue };
  HRESULT TimeFormatItem(TimeItem item, VARIANT* result);
  HRESULT SetTimeFormat(const ScriptArgs& args);
  // Ends a video-format change: the change word, the refresh and the root.
  HRESULT VideoCommit(struct QZPROJECT* project);

  ScriptSlotFace projectCom_;
};
