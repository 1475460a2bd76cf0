/*
 * Shows where dragged files would land by inverting frames on the strip, and erases them by
 * inverting the same pixels again. A call to show turns the paths into lengths and the lengths
 * into rectangles, then compares these with the ones on screen before it touches the strip. Two
 * globals carry the state: the frames now drawn with their window, and the lengths read for the
 * last list of paths. Erasing relies on the recorded frames, so they have to match what was drawn.
 */
#include "preview/trimmer/trimmerdrop.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "preview/trimmer/trimmerpane.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

constexpr int kFrameThickness = 2;
constexpr int kRowRemainderToFirst = 4;  // a remainder below this goes to the first row

struct Feedback {
  HWND strip = nullptr;
  std::vector<RECT> rects;
};
Feedback g_feedback;

constexpr int kDropAudioType = 2;
constexpr int kDropVideoType = 3;

// The lengths of the files of the drag now, read once for its paths.
struct DragLengths {
  std::vector<std::wstring> paths;
  // Parallel to the paths, with -1 for a file that did not open.
  std::vector<int64_t> lengths;
};
DragLengths g_lengths;

// A file's length as the trimmer would show it (a still as the project's
// default event length); -1 when it does not open.
int64_t FileLength(const wchar_t* path) {
  QZMEDIA* media = nullptr;
  const HRESULT hr = Media_Create(path, nullptr, &media, nullptr, 1);
  int64_t length = -1;
  if (SUCCEEDED(hr) && media) {
    const MediaStream* audio = media->GetStreamOfType(kDropAudioType, 0);
    const MediaStream* video = media->GetStreamOfType(kDropVideoType, 0);
    int64_t v = 0;
    if (video) v = video->frameRate == 0.0 ? Project_GetDefaultEventLength(App_CurrentProject) : video->length;
    // The longer stream counts: 5 seconds of audio beside 4 of video gives 5. A file that opens
    // with neither gives 0, not -1.
    length = std::max(audio ? audio->length : 0, v);
  }
  if (media) Media_Destroy(media);
  return length;
}

// Opening files is slow next to pointer moves, so they are opened again only when the list
// differs, order included. The reference points into the global and its contents change with the
// next new list.
const std::vector<int64_t>& LengthsOf(const wchar_t* const* paths, int count) {
  std::vector<std::wstring> now;
  for (int i = 0; paths && i < count; ++i) now.emplace_back(paths[i] ? paths[i] : L"");
  if (now != g_lengths.paths) {
    g_lengths.lengths.clear();
    for (const std::wstring& p : now) g_lengths.lengths.push_back(FileLength(p.c_str()));
    g_lengths.paths = std::move(now);
  }
  return g_lengths.lengths;
}

void Invert(HWND strip, const std::vector<RECT>& rects) {
  if (!strip || rects.empty()) return;
  HDC dc = GetDC(strip);
  if (!dc) return;
  for (const RECT& r : rects) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A rectangle 3 pixels wide gets a border of 1; one only 1 pixel wide gets 0 and is inverted
    // whole instead.
    const int t = std::min({kFrameThickness, w / 2, h / 2});
    if (t <= 0) {
      PatBlt(dc, r.left, r.top, w, h, DSTINVERT);
      continue;
    }
    PatBlt(dc, r.left, r.top, w, t, DSTINVERT);
    PatBlt(dc, r.left, r.bottom - t, w, t, DSTINVERT);
    // The sides leave out the corners that the top and bottom bars cover; a pixel inverted twice
    // would look untouched.
    PatBlt(dc, r.left, r.top + t, t, h - 2 * t, DSTINVERT);
    PatBlt(dc, r.right - t, r.top + t, t, h - 2 * t, DSTINVERT);
  }
  ReleaseDC(strip, dc);
}

std::vector<RECT> Layout(const TrimmerPane* pane, const std::vector<int64_t>& lengths, POINT screen) {
  std::vector<RECT> rects;
  const int count = static_cast<int>(lengths.size());
  if (!pane || !pane->strip || !pane->ctx || count <= 0) return rects;
  const RECT area = pane->ctx->panes[kPaneEventArea]->rect;
  POINT p = screen;
  ScreenToClient(pane->strip, &p);
  if (!PtInRect(&area, p) || pane->ctx->visibleDuration <= 0) return rects;
  const int64_t at = TrackView_XToTime(pane->ctx, p.x);
  const int left = std::clamp<int>(TrackView_TimeToX(pane->ctx, at), area.left, area.right);
  const int height = area.bottom - area.top;
  const int each = height / count;
  // More files than pixels of height leaves no row to draw, so no frames are shown.
  if (each <= 0) return rects;
  int remainder = height - each * count;
  // A height of 100 for 3 files gives rows of 34, 33 and 33. For 5 files in 99, the 4 pixels over
  // stay free at the bottom.
  if (remainder >= kRowRemainderToFirst) remainder = 0;
  int top = area.top;
  for (int i = 0; i < count; ++i) {
    const int h = each + (i == 0 ? remainder : 0);
    // Over the file's length; one that does not open reaches the visible end.
    const int right = lengths[size_t(i)] < 0
                          ? area.right
                          : std::clamp<int>(TrackView_TimeToX(pane->ctx, at + lengths[size_t(i)]), left, area.right);
    rects.push_back(RECT{left, top, right, top + h});
    top += h;
  }
  return rects;
}

// Compares whole pixels, so pointer moves that give the same frames cause no redraw.
bool Same(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!EqualRect(&a[i], &b[i])) return false;
  return true;
}

}  // namespace

void TrimmerDrop_ShowFeedback(TrimmerPane* pane, const wchar_t* const* paths, int count, POINT screen) {
  std::vector<RECT> rects;
  try {
    rects = Layout(pane, LengthsOf(paths, count), screen);
  } catch (const std::bad_alloc&) {
    // Out of memory counts as nothing to show, so frames already drawn are taken away below.
    rects.clear();
  }
  HWND strip = pane ? pane->strip : nullptr;
  if (strip == g_feedback.strip && Same(rects, g_feedback.rects)) return;
  // The old frames go before the new ones are drawn, as overlapping inversions would cancel out
  // and the record holds one set.
  TrimmerDrop_RemoveFeedback(pane);
  if (rects.empty()) return;
  // The strip paints what lies under the frames first, so that the inversion lands on it.
  UpdateWindow(strip);
  Invert(strip, rects);
  g_feedback.strip = strip;
  g_feedback.rects = std::move(rects);
}

void TrimmerDrop_RemoveFeedback(TrimmerPane*) {
  // Works from the recorded strip, not the pane passed in, so a null pane is fine; a window
  // already destroyed is left alone.
  if (g_feedback.strip && IsWindow(g_feedback.strip)) Invert(g_feedback.strip, g_feedback.rects);
  // Clearing the record makes a second call do nothing; inverting again would bring the frames
  // back.
  g_feedback = Feedback{};
}

// Returns the full number even when fewer fit, so a call with null rects asks for the size.
int TrimmerDrop_FeedbackRects(RECT* rects, int capacity) {
  const int n = static_cast<int>(g_feedback.rects.size());
  for (int i = 0; rects && i < n && i < capacity; ++i) rects[i] = g_feedback.rects[i];
  return n;
}
