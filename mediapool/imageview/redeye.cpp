/*
 * Lets the user edit a media's red-eye regions in a modal dialog, inside one undo step. The dialog
 * hosts an image view whose picture source points back into the window state, so the view calls
 * the renderer and the region commit here through function pointers. Rendering samples a cached
 * frame of the media at the requested size, then applies red-eye reduction to the result, leaving
 * the cached frame untouched. A commit writes straight into the media while the dialog is open,
 * which is why the undo record is made before the dialog is shown.
 */
#include "mediapool/imageview/redeye.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/dib/qzredeye.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "mediapool/imageview/imageview.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/services/tutorialengine.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "preview/previewwindow/previewcalls.h"
#include "ui/controls/colorpicker.h"
#include "ui/dialogtemplatebuilder.h"
#include "video/sources/streamthumbnail.h"

namespace {

constexpr int kPlaceholderSide = 100;
constexpr int kMargin = 10;
// Has to equal sizeof(RECT): CommitRegions inserts RECTs into a list of this record size, and the
// renderer reads the items back as RECT.
constexpr int kRegionRecordBytes = 16;
constexpr int kRenderQuality = 3;  // best
constexpr int32_t kTutorialRegionsChanged = 65745;

// The window's state: the picture source and the full-size frame it renders from.
struct RedEyeWindow {
  ImageViewSource source;
  HWND view = nullptr;
  QZPROJECT* project = nullptr;
  // The media's frame at time 0 as 32-bit rows (top-down), made once.
  std::vector<uint8_t> frame;
  int frameWidth = 0, frameHeight = 0;  // the render size (at most 4,096 a side)
  bool framed = false;
  SIZE lastClient{};
};

SIZE g_lastSize{};  // the window's size when last closed in this run
// Hands the project from RedEye_RunCommand to RedEye_ShowDialog, which copies it into the window
// state. It is null outside a command, and commits then run without the project lock.
QZPROJECT* g_commandProject = nullptr;

BITMAPINFOHEADER Header24(int width, int height) {
  BITMAPINFOHEADER h{};
  QzDibInfo(QZPIXEL_BGR24, width, height, nullptr, 0, &h, nullptr, nullptr);
  return h;
}

// Bytes per 24-bit row, rounded up to a multiple of four as DIB rows require: width 5 needs 15
// bytes and gets 16.
int Stride24(int width) { return (width * 3 + 3) & ~3; }

// The media's frame at time 0 into the state (32-bit, top-down), or the placeholder.
void MakeFrame(RedEyeWindow* w) {
  // Set before anything can fail, so a media that can't be read keeps its placeholder and is not
  // opened again on each render.
  w->framed = true;
  QZMEDIA* media = w->source.media;
  MediaStream* stream = media && !(media->flags & QZMEDIA_F_OFFLINE) ? media->FindStream(kMediaStreamVideo) : nullptr;
  IQzReadVideoStream* reader = nullptr;
  if (stream && !(stream->flags & MEDIASTREAM_F_NOTOPENED) && stream->width > 0 && stream->height > 0 &&
      SUCCEEDED(MediaStream_GetVideoStream(stream, &reader)) && reader) {
    int width = stream->width, height = stream->height;
    // Shrinks the longer side to the limit and keeps the proportions: 8192 x 4320 becomes 4096 x
    // 2160. The source keeps the stream's full size, so picture coordinates and frame coordinates
    // can differ and the renderer has to map between them.
    if (width > kRedEyeLargestSide || height > kRedEyeLargestSide) {
      if (width >= height) {
        height = height * kRedEyeLargestSide / width;
        width = kRedEyeLargestSide;
      } else {
        width = width * kRedEyeLargestSide / height;
        height = kRedEyeLargestSide;
      }
    }
    BITMAPINFOHEADER h{};
    // The negative height asks for top-down rows, which the renderer relies on when it indexes the
    // frame by y.
    QzDibInfo(QZPIXEL_BGRA32, width, -height, nullptr, 0, &h, nullptr, nullptr);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * 4 * height, 0);
    const HRESULT hr = VideoStream_DrawToDib(reader, 0, &h, pixels.data(), width * 4, kRenderQuality, 0, nullptr,
                                             nullptr, nullptr, 0, nullptr, 0);
    reader->Release();
    // Any other result, success codes included, falls through to the placeholder. The pixels go
    // into the state only here, so a failed draw leaves nothing half-filled behind.
    if (hr == S_OK) {
      w->frame.swap(pixels);
      w->frameWidth = width;
      w->frameHeight = height;
      w->source.width = stream->width;
      w->source.height = stream->height;
      return;
    }
  }
  // The placeholder: the default video track colour.
  w->frameWidth = w->frameHeight = kPlaceholderSide;
  w->source.width = w->source.height = kPlaceholderSide;
  const float* c = g_appPrefs.defVidTrackColor;
  // The preference holds its components from 0 to 1 with red first, while the frame stores blue
  // first: {1, 0.5, 0, 1} becomes the bytes 0, 127, 255, 255.
  const uint8_t bgra[4] = {static_cast<uint8_t>(c[2] * 255), static_cast<uint8_t>(c[1] * 255),
                           static_cast<uint8_t>(c[0] * 255), static_cast<uint8_t>(c[3] * 255)};
  w->frame.resize(static_cast<size_t>(kPlaceholderSide) * kPlaceholderSide * 4);
  for (size_t i = 0; i < w->frame.size(); i += 4) std::memcpy(&w->frame[i], bgra, 4);
}

void CommitRegions(ImageViewSource* source, const std::vector<RECT>& regions) {
  auto* w = static_cast<RedEyeWindow*>(source->owner);
  QZMEDIA* media = source->media;
  if (!media) return;
  {
    QZPROJECT* project = w ? w->project : nullptr;
    if (project) Project_Lock(project, QZLOCK_MODIFY);
    // The list is created only when there is something to store, so committing an empty set to a
    // media without regions leaves its list null.
    if (!media->redEyeRecords && !regions.empty())
      QzList_CreateEx(&media->redEyeRecords, kRegionRecordBytes, static_cast<int>(regions.size()), 4, 0);
    if (media->redEyeRecords) {
      // The new set replaces the old one entirely. Clearing first keeps the list in the order of
      // the vector and avoids duplicates on repeated commits.
      QzList_DeleteList(media->redEyeRecords, 0, media->redEyeRecords->count, 0);
      if (!regions.empty())
        QzList_InsertList(media->redEyeRecords, 0, regions.data(), static_cast<int>(regions.size()));
    }
    media->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
    if (project) Project_Unlock(project, QZLOCK_MODIFY);
  }
  // The list may just have been created, in which case the source still holds null and the next
  // render would skip the new regions.
  source->regions = media->redEyeRecords;
  VideoPreview_ShowFrameAt(-1, 0, 0, 1);
}

INT_PTR CALLBACK RedEyeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* w = reinterpret_cast<RedEyeWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      w = reinterpret_cast<RedEyeWindow*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // Has to run before the view is created: this first render makes the frame and fills in the
      // picture's width, height and bitmap, which the view receives through its creation
      // parameter.
      RedEye_RenderPicture(&w->source, nullptr, nullptr);
      ImageView_RegisterClass(GetModuleHandleW(nullptr));
      w->view = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kImageViewClassName, L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 10, 10, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRedEyeViewId)), GetModuleHandleW(nullptr),
                                &w->source);
      // The template's client size is the layout's start: the size changes
      // below move the button and the view from it.
      RECT r{};
      GetClientRect(dialog, &r);
      // WM_SIZE returns early while this is zero, so it must be set before the message below. That
      // message carries the same size, so the button stays put and just the view gets its place.
      w->lastClient = SIZE{r.right, r.bottom};
      SendMessageW(dialog, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
      GetWindowRect(dialog, &r);
      const SIZE size = g_lastSize.cx > 0 ? g_lastSize : SIZE{r.right - r.left + 1, r.bottom - r.top + 1};
      SetWindowPos(dialog, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
      QzWndCenter(dialog);
      SetFocus(w->view);
      // FALSE tells the dialog manager to leave the focus on the view, where it was just set.
      return FALSE;
    }
    case WM_SIZE: {
      if (!w || w->lastClient.cx <= 0) return FALSE;
      const int cw = LOWORD(lParam), ch = HIWORD(lParam);
      HWND close = GetDlgItem(dialog, IDOK);
      RECT b{};
      GetWindowRect(close, &b);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&b), 2);
      const int bw = b.right - b.left, bh = b.bottom - b.top;
      // The gap under the button is measured against the old client size and kept, while
      // horizontally the button moves by half the change in width. Growing the client from 480 to
      // 580 wide moves it 50 to the right. The view then fills the space above the button, less
      // the margins.
      const int below = w->lastClient.cy - b.bottom;
      const int x = b.left + (cw - w->lastClient.cx) / 2, y = ch - below - bh;
      SetWindowPos(close, nullptr, x, y, bw, bh, SWP_NOZORDER);
      if (w->view)
        MoveWindow(w->view, kMargin, kMargin, std::max(1, cw - 2 * kMargin), std::max(1, y - 2 * kMargin), TRUE);
      w->lastClient = SIZE{cw, ch};
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, w && w->source.changed ? IDCANCEL : IDOK);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (w) {
        // The window still exists during WM_DESTROY, so its size can be read here for the next
        // opening.
        RECT r{};
        GetWindowRect(dialog, &r);
        g_lastSize = SIZE{r.right - r.left, r.bottom - r.top};
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// Expects firstRow to be the picture's top row, with stride leading to the row below it. Bottom-up
// pixels are therefore passed as their last row in memory with a negative stride.
HRESULT RedEye_ApplyToPixels(void* firstRow, SIZE size, int stride, const RECT& region, int pixelType,
                             double strength) {
  if (!firstRow || size.cx <= 0 || size.cy <= 0) return E_INVALIDARG;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = size.cx;
  h.biHeight = -size.cy;
  return Dib_ReduceRedEye(&h, firstRow, stride, &region, pixelType, strength);
}

bool RedEye_RenderPicture(ImageViewSource* source, const RECT* target, const RECT* area) {
  auto* w = source ? static_cast<RedEyeWindow*>(source->owner) : nullptr;
  if (!w) return false;
  if (!w->framed) MakeFrame(w);
  // The area of the picture, in the picture's pixels and in the frame's.
  RECT picture{0, 0, source->width, source->height};
  // The area is clipped to the picture, and one that lies wholly outside it fails the render.
  if (area && !IntersectRect(&picture, &picture, area)) return false;
  const int fw = w->frameWidth, fh = w->frameHeight;
  const RECT mapped{static_cast<LONG>(MulDiv(picture.left, fw, source->width)),
                    static_cast<LONG>(MulDiv(picture.top, fh, source->height)),
                    static_cast<LONG>(MulDiv(picture.right, fw, source->width)),
                    static_cast<LONG>(MulDiv(picture.bottom, fh, source->height))};
  const int tw = target ? target->right - target->left : mapped.right - mapped.left;
  const int th = target ? target->bottom - target->top : mapped.bottom - mapped.top;
  const int mw = mapped.right - mapped.left, mh = mapped.bottom - mapped.top;
  // An area too thin to cover a frame pixel also ends here: with the frame at half size, picture
  // columns 1 to 2 both map to frame column 1, giving a width of zero.
  if (tw <= 0 || th <= 0 || mw <= 0 || mh <= 0) return false;
  // The bitmap is reused while it is large enough.
  if (source->bitmap.biWidth < tw || std::abs(source->bitmap.biHeight) < th || source->pixels.empty()) {
    source->bitmap = Header24(tw, th);
    source->pixels.assign(static_cast<size_t>(Stride24(tw)) * th, 0);
  } else {
    // The header shrinks while the buffer keeps its length, so pixels may hold more bytes than the
    // bitmap describes. Take sizes from the header, not from the vector.
    source->bitmap = Header24(tw, th);
  }
  const int stride = Stride24(tw);
  // The mapped area at the target's size (bottom-up rows), each target pixel
  // from the frame pixel under its centre.
  for (int y = 0; y < th; ++y) {
    // The half picks the centre of the target pixel. Drawing 8 frame rows onto 4 target rows reads
    // rows 1, 3, 5 and 7.
    const int sy = mapped.top + static_cast<int>((y + 0.5) * mh / th);
    const uint8_t* src = w->frame.data() + static_cast<size_t>(std::min(sy, fh - 1)) * fw * 4;
    uint8_t* out = source->pixels.data() + static_cast<size_t>(th - 1 - y) * stride;
    for (int x = 0; x < tw; ++x) {
      const int sx = mapped.left + static_cast<int>((x + 0.5) * mw / tw);
      const uint8_t* p = src + static_cast<size_t>(std::min(sx, fw - 1)) * 4;
      out[3 * x] = p[0];
      out[3 * x + 1] = p[1];
      out[3 * x + 2] = p[2];
    }
  }
  // Each region that touches the area, whole, moved and scaled to the target.
  const tQZLIST* regions = source->regions;
  // Regions are stored in full picture pixels, so the scale comes from the picture area and not
  // from the mapped frame area.
  const double scaleX = static_cast<double>(tw) / (picture.right - picture.left);
  const double scaleY = static_cast<double>(th) / (picture.bottom - picture.top);
  for (int i = 0; regions && i < regions->count; ++i) {
    const RECT r = *QzList_Item<RECT>(const_cast<tQZLIST*>(regions), i);
    RECT overlap{};
    if (!IntersectRect(&overlap, &r, &picture)) continue;
    // Not clipped to the target, so that a region keeps its full shape when scrolled partly out of
    // view. With the area starting at 100 and a scale of 2, a region from 90 to 110 becomes -20 to
    // 20.
    const RECT scaled{static_cast<LONG>(std::lround((r.left - picture.left) * scaleX)),
                      static_cast<LONG>(std::lround((r.top - picture.top) * scaleY)),
                      static_cast<LONG>(std::lround((r.right - picture.left) * scaleX)),
                      static_cast<LONG>(std::lround((r.bottom - picture.top) * scaleY))};
    if (scaled.right - scaled.left <= 0 || scaled.bottom - scaled.top <= 0) continue;
    // Bottom-up rows: the picture's top row is the last in memory.
    RedEye_ApplyToPixels(source->pixels.data() + static_cast<size_t>(th - 1) * stride, SIZE{tw, th}, -stride, scaled,
                         QZPIXEL_BGR24, kRedEyeStrength);
  }
  return true;
}

// Returns 0 when the regions were changed and 1 otherwise, including when the state or the
// template could not be made. The call is modal, so the state outlives the window and can be
// deleted right after it.
int RedEye_ShowDialog(HWND owner, QZMEDIA* media) {
  auto* w = new (std::nothrow) RedEyeWindow;
  if (!w) return 1;
  w->source.media = media;
  w->source.regions = media ? media->redEyeRecords : nullptr;
  w->source.render = &RedEye_RenderPicture;
  w->source.commitRegions = &CommitRegions;
  w->source.owner = w;
  w->project = g_commandProject;
  DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME, 320, 240,
                          L"Red-Eye Reduction");
  b.Add(L"Button", L"Close", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 135, 220, 50, 14);
  const DLGTEMPLATE* t = b.Template();
  int answer = 1;
  if (t) {
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t, owner, RedEyeProc, reinterpret_cast<LPARAM>(w));
    answer = w->source.changed ? 0 : 1;
  }
  if (answer == 0) TutorialEngine_ReportEvent(kTutorialRegionsChanged);
  delete w;
  return answer;
}

HRESULT RedEye_RunCommand(HWND owner, QZPROJECT* project, QZMEDIA* media, const wchar_t* stepText) {
  if (!project || !media) return E_POINTER;
  HRESULT hr = UndoBegin(project, kUndoOpRedEye, stepText);
  if (FAILED(hr)) return hr;
  // Has to come before the dialog, since commits alter the media while it is open. If recording
  // fails, the undo step is ended and the dialog never appears.
  hr = UndoRecordMedia(project, kUndoKindMedia, media);
  if (FAILED(hr)) {
    UndoEnd(project, TRUE);
    return hr;
  }
  g_commandProject = project;
  const int answer = RedEye_ShowDialog(owner, media);
  g_commandProject = nullptr;
  // Closing the dialog without a change still ends the step and returns S_OK, but the project is
  // not marked as modified.
  if (answer == 0) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return S_OK;
}
