// The pop-up volume fader: a press on the volume button of an audio header
// too small for its volume slider opens a small window with a vertical fader
// below the button (above it near the bottom of the monitor). The fader edits
// the track's volume through the header sliders' own change operations, so a
// drag writes automation as a touch, a selected track takes the other
// selected audio tracks along and each gesture is one undo step. The pop-up
// closes on a click outside it, on Enter or Escape, or when the program
// loses activation.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/popupdialog.h"

struct QZTRACK;
struct TrackViewContext;

// The fader's control id in the pop-up.
constexpr int kPopupVolumeFaderId = 1980;
// The fader's line and page steps in tenths of a dB.
constexpr int32_t kPopupVolumeLineStep = 1;
constexpr int32_t kPopupVolumePageStep = 10;

class CQzPopupTrackVolumeDlg : public CQzHidingDialog {
 public:
  CQzPopupTrackVolumeDlg();

  // The strip that opens the pop-up and the track whose volume it edits.
  void SetTarget(TrackViewContext* view, QZTRACK* track);
  // Builds the pop-up's template and creates it, owned by `owner`.
  HRESULT CreatePopup(HWND owner);

  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

  RECT anchorRect{};  // the header's volume button on the screen
  TrackViewContext* view = nullptr;
  QZTRACK* track = nullptr;
  int32_t trackIndex = -1;

 private:
  INT_PTR OnInitDialog(HWND dialog);
  void OnDestroy(HWND dialog);
  INT_PTR OnFader(WPARAM wParam, LPARAM lParam);
};

// Where a pop-up of the size goes against the anchor inside the work area:
// centred below the anchor, or above it when it would pass the work area's
// bottom.
POINT PopupVolume_Placement(const RECT& anchor, const RECT& workArea, int width, int height);

// The track list's side: marks the header's volume button pressed, runs the
// pop-up over it and clears the mark when it has closed.
HRESULT TrackList_RunPopupVolume(TrackViewContext* ctx, int trackIndex);
// Whether the press being handled is the one that closed the pop-up from
// outside it (it stays queued for the window pressed, the button among them).
// Asked once per press on the button: the answer is taken.
BOOL TrackList_PressClosedPopupVolume(TrackViewContext* ctx);
