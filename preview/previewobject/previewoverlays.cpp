/*
 * Draws the field, channel and multicamera overlays straight into the caller's pixels, and keeps
 * the overlay and caption state those drawings depend on. SetOverlay stores settings under lock_;
 * the render path copies them for each frame and applies field, then channel, then highlight, so
 * the border keeps its colour when one channel is isolated. Caption text is only recorded and
 * flagged by captionDirty_ when it arrives, and is decoded when UpdateCaptionScreen next runs for
 * a frame.
 */
#include "preview/previewobject/previewoverlays.h"

#include <new>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "preview/previewobject/previewobject.h"

namespace {
constexpr int32_t kChannelAlpha = 3;
constexpr int32_t kMinBorder = 2;

// Maps a row counted from the top to bottom-up storage: with height 1080, y 0 is stored row 1079.
// The caller keeps y within 0 to height - 1.
BYTE* TopRow(const PreviewPicture& p, int32_t y) { return p.bits + ptrdiff_t(p.height - 1 - y) * p.stride; }

// Linear blend: 100 towards 200 at strength 0.5 gives 150. Strength must stay within 0 to 1, or
// the result could leave the byte range. Alpha is left alone.
void Fade(BYTE* px, const uint8_t colour[3], double strength) {
  for (int c = 0; c < 3; ++c) px[c] = static_cast<BYTE>(std::lround(px[c] + (colour[c] - px[c]) * strength));
}
}  // namespace

int32_t PreviewOverlay_GridSide(int32_t cells) {
  if (cells <= 0) return 0;
  // The truncated root is only a starting point: 5 cells give 2, and since 4 < 5 the loop raises
  // it to 3.
  int32_t side = static_cast<int32_t>(std::sqrt(static_cast<double>(cells)));
  while (side * side < cells) ++side;
  return side;
}

void PreviewOverlay_IsolateField(const PreviewPicture& p, int32_t field) {
  if (!p.bits || (field != kPreviewIsolateUpper && field != kPreviewIsolateLower)) return;
  const size_t bytes = size_t(p.width) * 4;
  // Rows counted from the top: pairs (0, 1), (2, 3) ...; the kept row of
  // each is the upper field's (even) or the lower field's (odd).
  for (int32_t top = 0; top + 1 < p.height; top += 2) {
    const int32_t kept = field == kPreviewIsolateUpper ? top : top + 1;
    const int32_t other = field == kPreviewIsolateUpper ? top + 1 : top;
    std::memcpy(TopRow(p, other), TopRow(p, kept), bytes);
  }
}

void PreviewOverlay_IsolateChannel(const PreviewPicture& p, int32_t channel, int32_t mode) {
  if (!p.bits || channel < 0 || channel > kChannelAlpha) return;
  for (int32_t y = 0; y < p.height; ++y) {
    BYTE* row = p.bits + ptrdiff_t(y) * p.stride;
    for (int32_t x = 0; x < p.width; ++x) {
      BYTE* px = row + 4 * x;
      // Read before any write, because the lines below overwrite this same byte, alpha included.
      const BYTE v = px[channel];
      // Alpha has no colour of its own to keep, so it is shown as grey whatever the mode.
      if (mode || channel == kChannelAlpha) {
        px[0] = px[1] = px[2] = v;
      } else {
        for (int c = 0; c < 3; ++c)
          if (c != channel) px[c] = 0;
      }
      px[3] = 255;
    }
  }
}

void PreviewOverlay_MulticamHighlight(const PreviewPicture& p, int32_t cells, int32_t active, int32_t divisor,
                                      const uint8_t colour[3]) {
  const int32_t side = PreviewOverlay_GridSide(cells);
  if (!p.bits || side <= 0 || active < 0 || active >= cells) return;
  // Division drops the remainder: a width of 1920 with 7 cells a side gives 274, leaving 2 columns
  // at the right outside every cell.
  const int32_t cw = p.width / side, ch = p.height / side;
  if (cw <= 0 || ch <= 0) return;
  const int32_t left = (active % side) * cw, top = (active / side) * ch;
  // For 4 cells in 1920x1080 a cell is 960x540, so divisor 100 gives (960 + 540) / 100 = 15 rings.
  // A zero or negative divisor counts as 1.
  const int32_t t = std::max(kMinBorder, (cw + ch) / std::max(1, divisor));
  // Each pass draws one ring, a pixel further in. The second condition stops at the middle of a
  // small cell, so opposite edges never cross.
  for (int32_t i = 0; i < t && 2 * i < std::min(cw, ch); ++i) {
    // The outermost ring takes the full colour; with t = 15 the innermost still has sqrt(1/15),
    // about 0.26.
    const double strength = std::sqrt(1.0 - static_cast<double>(i) / t);
    const int32_t l = left + i, r = left + cw - 1 - i, tp = top + i, b = top + ch - 1 - i;
    for (int32_t x = l; x <= r; ++x) {
      Fade(TopRow(p, tp) + 4 * x, colour, strength);
      // When the ring has shrunk to a single row, top and bottom coincide and must not be blended
      // twice.
      if (b != tp) Fade(TopRow(p, b) + 4 * x, colour, strength);
    }
    // The corners were blended by the horizontal pass, so the sides leave out both end rows.
    for (int32_t y = tp + 1; y < b; ++y) {
      Fade(TopRow(p, y) + 4 * l, colour, strength);
      if (r != l) Fade(TopRow(p, y) + 4 * r, colour, strength);
    }
  }
}

HRESULT CQzAXVideoPreview2::SetOverlay(int32_t type, int32_t enable, PreviewOverlayData data) {
  if (type < kPreviewOverlayGrid || type > kPreviewOverlayCaptions) return E_NOTIMPL;
  const int32_t* words = static_cast<const int32_t*>(data.data);
  // Enabling a two-word overlay with a shorter payload leaves its state unchanged, and the call
  // still returns S_OK.
  const bool two = words && data.size >= 2 * sizeof(int32_t);
  EnterCriticalSection(&lock_);
  PreviewOverlays& o = overlays_;
  switch (type) {
    case kPreviewOverlayGrid:
      o.grid = enable ? 1 : 0;
      if (enable && data.data && data.size >= sizeof(o.gridSettings)) std::memcpy(o.gridSettings, data.data, sizeof(o.gridSettings));
      break;
    case kPreviewOverlaySafeAreas:
      o.safeAreas = enable ? 1 : 0;
      if (enable && data.data && data.size >= sizeof(o.safeSettings)) std::memcpy(o.safeSettings, data.data, sizeof(o.safeSettings));
      break;
    case kPreviewOverlayChannel:
      if (!enable) {
        // Off is -1 because 0 is a real channel, blue.
        o.channel = -1;
        o.channelMode = 0;
      } else if (two) {
        o.channel = words[0];
        o.channelMode = words[1];
      }
      break;
    case kPreviewOverlayWord:
      if (!enable)
        o.storedWord = 0;
      else if (two)
        o.storedWord = words[1];
      break;
    case kPreviewOverlayMulticam:
      if (!enable) {
        o.multicamCells = o.multicamActive = 0;
      } else if (two) {
        o.multicamCells = words[0];
        o.multicamActive = words[1];
      }
      break;
    case kPreviewOverlayCaptions:
      if (!enable) {
        // Only the selection is cleared; decoder and text stay, so choosing the same channel again
        // can carry on from them.
        captionChannel_ = -1;
      } else if (two) {
        // The text follows the two words and its length is converted from bytes: a size of 20
        // leaves 12 bytes, or 6 characters.
        SetCaptionPayload(words[0], words[1], data.size > 2 * sizeof(int32_t)
                                                  ? reinterpret_cast<const wchar_t*>(words + 2)
                                                  : nullptr,
                          data.size > 2 * sizeof(int32_t) ? (data.size - 2 * sizeof(int32_t)) / sizeof(wchar_t) : 0);
      }
      break;
  }
  LeaveCriticalSection(&lock_);
  return S_OK;
}

void CQzAXVideoPreview2::SetCaptionPayload(int32_t kind, int32_t channel, const wchar_t* text, size_t length) {
  // Called under the object lock.
  if (kind == kPreviewCaptionSelectChannel) {
    if (channel == captionChannel_) {
      captionDirty_ = 1;
      return;
    }
    // A decoder already on this channel keeps its state; otherwise everything decoded so far is
    // dropped, so that no old channel's captions remain on screen.
    if (!captionDecoder_ || captionDecoder_->GetChannel() != static_cast<uint32_t>(channel & 0xFF)) {
      captionDecoder_.reset();
      captionText_.clear();
      captionDecoded_.clear();
      captionScreen_ = CaptionScreen{};
    }
    captionChannel_ = channel;
    captionDirty_ = 1;
    return;
  }
  // Also drops text that FollowCaptions fetched while another thread changed the selection.
  if (channel != captionChannel_) return;
  // The length bounds the scan, so the text needs no terminator. Null text becomes empty, which
  // later clears the screen.
  std::wstring t = text ? std::wstring(text, wcsnlen(text, length)) : std::wstring();
  if (t.size() > kPreviewCaptionTextMax) t.resize(kPreviewCaptionTextMax);
  // Playback may deliver the same text frame after frame; leaving the flag unset avoids needless
  // work.
  if (t == captionText_) return;
  captionText_ = t;
  captionDirty_ = 1;
}

void CQzAXVideoPreview2::FollowCaptions(IPreviewHost* host, int64_t time) {
  EnterCriticalSection(&lock_);
  const int32_t channel = captionChannel_;
  // The lock is released before the host is asked, so it is not held by this function during that
  // call.
  LeaveCriticalSection(&lock_);
  if (channel < 0 || !host) return;
  std::wstring text;
  if (!host->CaptionTextAt(owner_, channel, time, &text)) return;
  EnterCriticalSection(&lock_);
  SetCaptionPayload(kPreviewCaptionText, channel, text.c_str(), text.size());
  LeaveCriticalSection(&lock_);
}

bool CQzAXVideoPreview2::UpdateCaptionScreen(CaptionScreen* screen) {
  // ShowMediaFrame already holds this lock when it gets here; a critical section may be entered
  // again by its owning thread.
  EnterCriticalSection(&lock_);
  const bool on = captionChannel_ >= 0;
  if (on && captionDirty_) {
    if (captionText_.empty()) {
      // No caption marker in effect: nothing on the screen.
      captionScreen_ = CaptionScreen{};
      captionDecoded_.clear();
      if (captionDecoder_) captionDecoder_->Init(captionDecoder_->GetChannel());
    } else if (captionText_ != captionDecoded_) {
      const std::wstring markup = Caption_MarkupOf(captionText_.c_str());
      if (!captionDecoder_) {
        captionDecoder_.reset(new (std::nothrow) CCLib::CC608Screen());
        if (captionDecoder_) captionDecoder_->Init(static_cast<uint32_t>(captionChannel_ & 0xFF));
      }
      // Decoding works on a copy, so a failure leaves the previous screen showing. The flag is
      // cleared either way, so the failed text is not retried on every frame.
      CaptionScreen decoded = captionScreen_;
      if (captionDecoder_ &&
          Caption_DecodeText(captionDecoder_.get(), markup.c_str(), captionChannel_, timelineRate_, &decoded)) {
        captionScreen_ = decoded;
        captionDecoded_ = captionText_;
        ++captionDecodes_;
      }
    }
    captionDirty_ = 0;
  }
  if (on && screen) *screen = captionScreen_;
  LeaveCriticalSection(&lock_);
  return on;
}
