// Snapshot capture on the preview object's worker.
#include "preview/previewobject/previewsnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/qzwholefile.h"
#include "kernel/fileio/writers/jpegencoder.h"
#include "kernel/fileio/writers/wicencode.h"
#include "preview/previewobject/videopreview.h"

// Zero-initialised, so no flag is set and no box is given until a request is filled in.
SnapshotRequest g_snapshotRequest{};
SnapshotPrefs g_snapshotPrefs;

namespace {

// Written by the preview object's worker before it posts the done message.
std::atomic<HRESULT> g_lastWriteFailure{E_FAIL};

constexpr int32_t kPreviewSnapshotTimelineOutput = 0;
constexpr int32_t kPreviewSnapshotTrimmerOutput = 1;
// Any other field word means a whole frame, which keeps its height and row step.
constexpr int32_t kFieldUpper = 1, kFieldLower = 2;
constexpr char kAppTitle[] = "Tavro";

// Rounds to nearest with halves going up: 2.5 gives 3. The extra 1.5e-8 lifts a product that fell
// just short of a half through rounding error, so 0.49999999 gives 1.
int32_t Round(double v) { return static_cast<int32_t>(std::floor(v + 0.5 + 1.5e-8)); }

// A top-down 32-bit header of a picture.
BITMAPINFOHEADER Header32(int32_t width, int32_t height, bool topDown) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = topDown ? -height : height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  // Counts from the unsigned height, so a top-down picture gets the same size as a bottom-up one:
  // 1920 by 1080 is 8294400 bytes. Snapshot_Perform and CopyToClipboard size their buffers from
  // it.
  h.biSizeImage = static_cast<DWORD>(width) * height * 4;
  return h;
}

// The frame scaled into a 32-bit picture (`placed` inside it, the rest black).
HRESULT Scale(const BITMAPINFOHEADER& src, const BYTE* pixels, int32_t stride, const BITMAPINFOHEADER& dst,
              BYTE* out, const RECT& placed) {
  // At 32 bits a pixel each row is already a multiple of four bytes, so no padding enters the
  // stride.
  const int32_t dstStride = dst.biWidth * 4;
  // The whole picture is cleared first because the copy fills only `placed`; this is what makes
  // the bars around a centred frame black.
  std::memset(out, 0, static_cast<size_t>(dstStride) * std::abs(dst.biHeight));
  RECT from{0, 0, src.biWidth, std::abs(src.biHeight)};
  return QzDibCopy(&dst, out, &placed, dstStride, &src, pixels, &from, stride, 0x20, 0.0, 0.0);
}

// Encodes a 32-bit picture (rows of `stride` bytes from `top`) into the file.
HRESULT SavePicture(const wchar_t* path, const BYTE* top, int32_t stride, int32_t width, int32_t height, bool png,
                    bool thumbnail) {
  // Rows are packed without padding, which is why both encoders below are given width * 3 as the
  // stride.
  std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3 * height);
  for (int32_t y = 0; y < height; ++y) {
    // The stride is negative for a bottom-up picture, whose top row is last in memory, so the
    // offset must be computed signed.
    const BYTE* s = top + static_cast<intptr_t>(y) * stride;
    uint8_t* d = bgr.data() + static_cast<size_t>(y) * width * 3;
    // Keeps the first three bytes of each pixel and drops the fourth.
    for (int32_t x = 0; x < width; ++x) std::memcpy(d + x * 3, s + x * 4, 3);
  }
  // The file holds computer RGB, as the render writers' stills do (the JPEG
  // encoder expands the studio RGB as it encodes).
  std::vector<uint8_t> encoded;
  // Holds a stored preference within 1 to 100: 0 becomes 1 and 250 becomes 100.
  const int quality = std::clamp(g_snapshotPrefs.jpegQuality, 1, 100);
  HRESULT hr = S_OK;
  if (png) {
    QzLevels_StudioToFull(bgr.data(), ptrdiff_t(width) * 3, width, height, 3);
    hr = QzStill_Encode(QzStillCoding::kPng, bgr.data(), width * 3, width, height, quality, &encoded);
  } else {
    hr = QzJpeg_Encode(bgr.data(), width * 3, width, height, quality, QzJpegLevels::kStudioRgb, &encoded);
  }
  if (FAILED(hr)) return hr;
  // Snapshot_Perform never asks for PNG together with a thumbnail, so the bytes here are a JPEG.
  // The EXIF segment goes in after its two-byte start marker, ahead of every other segment.
  if (thumbnail && encoded.size() > 2) {
    char when[20];
    Snapshot_LocalDateTime(when);
    const std::vector<uint8_t> app1 = Snapshot_ExifSegment(kSnapshotCameraMake, kAppTitle, kAppTitle, when);
    encoded.insert(encoded.begin() + 2, app1.begin(), app1.end());
  }
  // Over a file the picture takes its place only once written whole: a
  // failed write leaves the picture that was there.
  return QzFile_WriteWhole(path, encoded.data(), encoded.size());
}

// Takes over `path`: a successful post hands it to the window, while a missing window or a failed
// post frees it here. Callers must not use the block afterwards.
void PostDone(HWND window, bool ok, HGLOBAL path) {
  if (!window || !PostMessageW(window, WM_VIDEOPREVIEW_SNAPSHOT_DONE, ok ? 1 : 0, reinterpret_cast<LPARAM>(path))) {
    if (path) GlobalFree(path);
  }
}

// Builds a CF_DIB block, the header with the pixels directly behind it, and gives it to the
// clipboard. The levels are converted in the block itself, so the frame's own pixels stay as they
// are for the file that may follow.
bool CopyToClipboard(HWND window, const BITMAPINFOHEADER& src, const BYTE* pixels, int32_t stride, double aspect) {
  const int32_t height = std::abs(src.biHeight);
  // With aspect correction only the width changes: 1440 pixels at an aspect of 1.3333 give 1920. A
  // very narrow frame still keeps one column.
  const int32_t width = g_snapshotPrefs.correctAspect ? std::max(1, Round(src.biWidth * aspect)) : src.biWidth;
  const BITMAPINFOHEADER dst = Header32(width, height, false);
  // The clipboard takes only movable memory, so the block has to be locked to be filled and
  // unlocked before it is handed over.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(dst) + dst.biSizeImage);
  if (!block) return false;
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  bool handed = false;
  if (p) {
    std::memcpy(p, &dst, sizeof(dst));
    const RECT all{0, 0, width, height};
    const HRESULT hr = Scale(src, pixels, stride, dst, p + sizeof(dst), all);
    // What another program pastes is computer RGB, as a saved snapshot is.
    if (SUCCEEDED(hr)) QzLevels_StudioToScreen(p + sizeof(dst), ptrdiff_t(width) * 4, width, height);
    GlobalUnlock(block);
    // The clipboard is opened only once the picture is complete, so a failed scale leaves its
    // contents alone and other programs are shut out only briefly.
    if (SUCCEEDED(hr) && OpenClipboard(window)) {
      EmptyClipboard();
      handed = SetClipboardData(CF_DIB, block) != nullptr;
      CloseClipboard();
    }
  }
  // After a successful SetClipboardData the system owns the block and it must not be freed; on
  // every other path it is still ours.
  if (!handed) GlobalFree(block);
  return handed;
}

}  // namespace

void Snapshot_EmptyClipboard() {
  // Opening fails while another window holds the clipboard open; the old contents then stay.
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

void Snapshot_LocalDateTime(char out[20]) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // The fixed-width fields make 19 characters, which with the terminator fill the 20 bytes
  // exactly.
  std::snprintf(out, 20, "%04u:%02u:%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

std::vector<uint8_t> Snapshot_ExifSegment(const char* make, const char* model, const char* software,
                                          const char* dateTime) {
  // TIFF, little-endian: IFD0 with make, model, software, date-time and the EXIF IFD's offset;
  // the EXIF IFD with the original date-time. Strings follow the IFDs.
  struct Entry {
    uint16_t tag;
    const char* text;
  };
  const Entry ifd0[] = {{0x010F, make}, {0x0110, model}, {0x0131, software}, {0x0132, dateTime}};
  std::vector<uint8_t> tiff;
  auto u16 = [&](uint16_t v) {
    tiff.push_back(static_cast<uint8_t>(v));
    tiff.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) tiff.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // An IFD is a two-byte entry count, 12 bytes for each entry and a four-byte link to the next
  // IFD: 66 bytes for the five entries of IFD0 and 18 for the single EXIF entry. Adding an entry
  // means changing these sums and the counts written below, or every offset will be off.
  const uint32_t ifd0Size = 2 + 5 * 12 + 4, exifSize = 2 + 12 + 4;
  // Offsets count from the start of the TIFF header, which takes 8 bytes, so the strings start at
  // 8 + 66 + 18 = 92.
  uint32_t data = 8 + ifd0Size + exifSize;  // where the strings start
  tiff.insert(tiff.end(), {'I', 'I'});
  u16(0x002A);
  u32(8);
  u16(5);
  std::vector<uint8_t> strings;
  // Writes one 12-byte entry: tag, type, count, then the text itself or its offset. Longer text is
  // gathered in `strings` and appended after both IFDs, so the calls must come in the order the
  // entries are laid out.
  auto text = [&](uint16_t tag, const char* s) {
    // The count includes the terminating zero, so a four-letter make counts 5 and no longer fits
    // inside its entry.
    const uint32_t n = static_cast<uint32_t>(std::strlen(s)) + 1;
    u16(tag);
    u16(2);  // ASCII
    u32(n);
    if (n <= 4) {
      uint8_t inline4[4] = {};
      std::memcpy(inline4, s, n);
      tiff.insert(tiff.end(), inline4, inline4 + 4);
    } else {
      u32(data + static_cast<uint32_t>(strings.size()));
      strings.insert(strings.end(), s, s + n);
      // Pads to an even length because TIFF values start on even offsets. A make of 5 bytes at 92
      // takes 6, and the model follows at 98.
      if (strings.size() % 2) strings.push_back(0);
    }
  };
  // TIFF wants entries in ascending tag order; the table is sorted that way and the EXIF pointer,
  // the highest tag, follows it.
  for (const Entry& e : ifd0) text(e.tag, e.text);
  u16(0x8769);  // the EXIF IFD
  u16(4);       // LONG
  u32(1);
  // The EXIF IFD directly follows IFD0, at 8 + 66 = 74.
  u32(8 + ifd0Size);
  // A zero link ends the chain of IFDs.
  u32(0);
  u16(1);
  text(0x9003, dateTime);
  u32(0);
  tiff.insert(tiff.end(), strings.begin(), strings.end());
  std::vector<uint8_t> seg{0xFF, 0xE1};
  // The length counts its own two bytes and the six of the identifier but not the marker. It is
  // written high byte first, as JPEG does, unlike the little-endian TIFF data. Being 16 bits wide,
  // it limits the texts to what fits in 65535 bytes in all.
  const uint16_t length = static_cast<uint16_t>(2 + 6 + tiff.size());
  seg.push_back(static_cast<uint8_t>(length >> 8));
  seg.push_back(static_cast<uint8_t>(length));
  seg.insert(seg.end(), {'E', 'x', 'i', 'f', 0, 0});
  seg.insert(seg.end(), tiff.begin(), tiff.end());
  return seg;
}

bool Snapshot_PictureGeometry(int32_t width, int32_t height, double aspect, const POINT box[2], bool centre,
                              bool correctAspect, SIZE* picture, RECT* placed) {
  // A box needs an extent both ways; one that is flat in either direction counts as no box.
  const bool hasBox = box[1].x != box[0].x && box[1].y != box[0].y;
  if (!correctAspect && !hasBox) return false;
  if (!hasBox) {
    *picture = SIZE{std::max(1, Round(width * aspect)), height};
    *placed = RECT{0, 0, picture->cx, height};
    return true;
  }
  // The corners may come in either order, since only the distances between them count.
  const int32_t bw = std::abs(box[1].x - box[0].x), bh = std::abs(box[1].y - box[0].y);
  // The frame's shape over the box's shape. Above 1 the frame is wider, so it fills the box's
  // width and loses height: 1920 by 1080 at aspect 1 in a 160 by 160 box gives 1.78 and fits as
  // 160 by 90. The pixel aspect counts here even when `correctAspect` is off.
  const double k = (width * aspect / height) / (static_cast<double>(bw) / bh);
  SIZE fitted = k > 1.0 ? SIZE{bw, std::max(1, Round(bh / k))} : SIZE{std::max(1, Round(k * bw)), bh};
  // Centred, the picture keeps the full box and the frame sits inside it: the 160 by 90 frame
  // above goes to rows 35 to 125 of 160. Otherwise the picture shrinks to the fitted frame and has
  // no bars.
  if (centre) {
    *picture = SIZE{bw, bh};
    const LONG left = (bw - fitted.cx) / 2, top = (bh - fitted.cy) / 2;
    *placed = RECT{left, top, left + fitted.cx, top + fitted.cy};
  } else {
    *picture = fitted;
    *placed = RECT{0, 0, fitted.cx, fitted.cy};
  }
  return true;
}

SnapshotOutputs Snapshot_TakeRequest() {
  return SnapshotOutputs{g_snapshotRequest.copyToClipboard.exchange(0), g_snapshotRequest.saveToFile.exchange(0)};
}

void Snapshot_GiveBack(const SnapshotOutputs& taken) {
  // A zero is not stored, as it would wipe out a flag set since the take.
  if (taken.copyToClipboard) g_snapshotRequest.copyToClipboard.store(taken.copyToClipboard);
  if (taken.saveToFile) g_snapshotRequest.saveToFile.store(taken.saveToFile);
}

// Returns true once a request has been taken, even if it then fails; the outcome travels in the
// done message.
bool Snapshot_Perform(HWND window, int32_t output, const BITMAPINFOHEADER* header, const BYTE* pixels,
                      int32_t stride, double aspect, int32_t fieldWord) {
  SnapshotRequest& r = g_snapshotRequest;
  if (!r.copyToClipboard && !r.saveToFile) return false;
  // This test and the output test below come before the flags are taken, so an unsuitable frame
  // leaves the request pending for a later one.
  if (!header || !pixels) return false;
  // A trimmer request is refused by the timeline output. Any other request is refused by the
  // trimmer output only while the trimmer is open and external routing is on.
  if (r.fromTrimmer ? output == kPreviewSnapshotTimelineOutput
                    : (output == kPreviewSnapshotTrimmerOutput && g_snapshotPrefs.trimmerOpen && g_snapshotPrefs.externalRouting))
    return false;
  // Withdrawn by the GUI thread since the look above: nothing to do.
  const SnapshotOutputs asked = Snapshot_TakeRequest();
  if (!asked.copyToClipboard && !asked.saveToFile) return false;
  if (aspect <= 0.0) aspect = 1.0;
  // One field of an interlaced frame: half the rows, twice the step.
  BITMAPINFOHEADER src = *header;
  int32_t rowStride = stride;
  // A stride of 0 means DIB rows padded to four bytes: 10 pixels of 24 bits give (240 + 31) / 8 =
  // 33, cut down to 32.
  if (rowStride == 0) rowStride = ((header->biBitCount * header->biWidth + 31) / 8) & ~3;
  if (fieldWord == kFieldUpper || fieldWord == kFieldLower) {
    src.biHeight = header->biHeight / 2;
    rowStride *= 2;
  }
  if (asked.copyToClipboard) {
    CopyToClipboard(window, src, pixels, rowStride, aspect);
    // A copy alone reports here without a path. When a file is asked for too, the single done
    // message waits for the file.
    if (!asked.saveToFile) {
      PostDone(window, true, nullptr);
      return true;
    }
  }
  // Fixed memory makes the handle the pointer itself, so the block is filled without locking. The
  // zero fill leaves the path terminated after at most MAX_PATH - 1 characters are copied.
  HGLOBAL pathBlock = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, MAX_PATH * sizeof(wchar_t));
  if (!pathBlock) {
    PostDone(window, false, nullptr);
    return true;
  }
  wchar_t* path = static_cast<wchar_t*>(pathBlock);
  wcsncpy(path, r.path, MAX_PATH - 1);
  const bool thumbnail = r.cameraThumbnail != 0;
  // Serves one file only: cleared so that the next request does not inherit it. `centre` is
  // cleared likewise, once the geometry has used it.
  r.cameraThumbnail = 0;
  SIZE picture{};
  RECT placed{};
  const int32_t height = std::abs(src.biHeight);
  const bool reshape = Snapshot_PictureGeometry(src.biWidth, height, aspect, r.box, r.centre != 0,
                                                g_snapshotPrefs.correctAspect != 0, &picture, &placed);
  r.centre = 0;
  // A frame kept at its own size still goes through Scale, which makes the 32-bit picture
  // SavePicture expects.
  if (!reshape) {
    picture = SIZE{src.biWidth, height};
    placed = RECT{0, 0, src.biWidth, height};
  }
  // The copy keeps the frame's row order (rows are copied in memory order);
  // the file is written from its top row.
  const bool topDown = src.biHeight < 0;
  const BITMAPINFOHEADER dst = Header32(picture.cx, picture.cy, topDown);
  std::vector<BYTE> out(dst.biSizeImage);
  HRESULT hr = Scale(src, pixels, rowStride, dst, out.data(), placed);
  const int32_t rowBytes = picture.cx * 4;
  // In a bottom-up picture the top row is the last in memory: at 3 rows of 16 bytes it starts at
  // 32, and the negative stride then reads 16 and 0.
  const BYTE* top = topDown ? out.data() : out.data() + static_cast<size_t>(picture.cy - 1) * rowBytes;
  // A thumbnail is saved as JPEG whatever the preference, since its EXIF segment is spliced into
  // JPEG data.
  if (SUCCEEDED(hr))
    hr = SavePicture(path, top, topDown ? rowBytes : -rowBytes, picture.cx, picture.cy,
                     g_snapshotPrefs.savePng && !thumbnail, thumbnail);
  // A failed write names its file too, for the box that tells it.
  if (FAILED(hr)) g_lastWriteFailure.store(hr);
  PostDone(window, SUCCEEDED(hr), pathBlock);
  return true;
}

HRESULT Snapshot_LastWriteFailure() { return g_lastWriteFailure.load(); }
