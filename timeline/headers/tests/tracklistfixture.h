// The main timeline's track list driven as a user drives it: the fixture of
// the track list's tests, with four tracks (audio, video, audio, video).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "model/core/track.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/trackviewwindow.h"
#include "kernel/dib/qzdib.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"

namespace tracklist_test {

using namespace edit_test;

inline int Mid(long a, long b) { return static_cast<int>((a + b) / 2); }
inline POINT Centre(const RECT& r) { return POINT{Mid(r.left, r.right), Mid(r.top, r.bottom)}; }

// A header's named controls, the empty ones too.
using HeaderElements = std::vector<std::pair<const char*, RECT>>;
inline bool ElementShown(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
// Every shown control inside the header's body, no two overlapping.
inline void ExpectInsideAndApart(const RECT& body, const HeaderElements& elements) {
  for (size_t i = 0; i < elements.size(); ++i) {
    const auto& [name, r] = elements[i];
    if (!ElementShown(r)) continue;
    SCOPED_TRACE(name);
    EXPECT_GE(r.left, body.left);
    EXPECT_LE(r.right, body.right);
    EXPECT_GE(r.top, body.top);
    EXPECT_LE(r.bottom, body.bottom);
    for (size_t j = 0; j < i; ++j) {
      RECT both{};
      if (ElementShown(elements[j].second))
        EXPECT_FALSE(IntersectRect(&both, &r, &elements[j].second)) << name << " overlaps " << elements[j].first;
    }
  }
}

// This program's visible popup menu window, or null: hidden menu windows of
// earlier popups may linger, and other test programs may show menus of their own.
inline HWND OwnVisiblePopupMenu() {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// Chooses an item in the next popup menu to open, from a thread of its own
// (the menu runs its own loop on the test's thread): by the mnemonics typed,
// or by `downs` presses of the down arrow and Enter.
class MenuChooser {
 public:
  explicit MenuChooser(const wchar_t* keys) : keys_(keys), thread_([this] { Run(); }) {}
  explicit MenuChooser(int downs) : downs_(downs), thread_([this] { Run(); }) {}
  ~MenuChooser() {
    done_ = true;
    thread_.join();
  }
  bool Chose() const { return chose_; }

 private:
  void Run() {
    const DWORD deadline = GetTickCount() + kWaitMs;
    while (!done_ && GetTickCount() < deadline) {
      if (HWND menu = OwnVisiblePopupMenu()) {
        // Marked before the keys go: the menu may close on them before this
        // thread runs again.
        chose_ = true;
        for (wchar_t key : keys_) PostMessageW(menu, WM_CHAR, key, 0);
        for (int i = 0; i < downs_; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        if (downs_ > 0) PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        return;
      }
      Sleep(2);
    }
  }
  static constexpr DWORD kWaitMs = 20000;
  std::wstring keys_;
  int downs_ = 0;
  std::atomic<bool> done_{false}, chose_{false};
  std::thread thread_;
};

// Audio inputs for the project while it lives: the input ports of a mixer of
// its own (arming waits for an input). Ends before the project goes.
class ScopedInputPorts {
 public:
  ScopedInputPorts(QZPROJECT* project, int32_t count) : project_(project) { Set(count); }
  ~ScopedInputPorts() {
    Set(0);
    QzMixer::Destroy(mixer_);
  }
  ScopedInputPorts(const ScopedInputPorts&) = delete;
  ScopedInputPorts& operator=(const ScopedInputPorts&) = delete;
  // The ports the project has now (0 takes them all away).
  void Set(int32_t count) {
    tQZLIST*& ports = project_->audioProps->inputPorts;
    if (ports) {
      for (int32_t i = 0; i < ports->count; ++i) (*QzList_Item<MixerChannel*>(ports, i))->Release();
      QzList_Destroy(ports);
      ports = nullptr;
    }
    if (count == 0) return;
    if (!mixer_ && FAILED(QzMixer::Create(&mixer_, 0, count))) return;
    if (FAILED(QzList_CreateEx(&ports, sizeof(void*), 0, 8, QZLIST_F_ZEROED))) return;
    for (int32_t i = 0; i < mixer_->GetObjectCount() && ports->count < count; ++i) {
      MixerChannel* port = mixer_->GetObject(i);
      if (port->GetKind() != kMixerInputPort) continue;
      port->AddRef();
      if (FAILED(QzList_InsertList(ports, -1, &port, 1))) port->Release();
    }
  }

 private:
  QZPROJECT* project_;
  QzMixer* mixer_ = nullptr;
};

class TrackListTest : public MainTimelineTest {
 protected:
  // The tracks the timeline starts with.
  virtual std::initializer_list<int> TrackTypes() const {
    static const std::initializer_list<int> kTypes = {QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_VIDEO};
    return kTypes;
  }
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline(TrackTypes());
    state = TrackList_GetState(ctx);
    ASSERT_NE(state, nullptr);
    Pump();
  }

  // The real cursor goes with every message (the fixture's clicks and drags
  // too): Wine sends a move at the real cursor when a tooltip window appears,
  // which would otherwise leave the pressed button or the dragged slider.
  void Mouse(UINT message, int x, int y, WPARAM keys = 0) override {
    POINT screen = {x, y};
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    MainTimelineTest::Mouse(message, x, y, keys);
  }
  HeaderLayout* Header(int i) { return TrackList_HeaderAt(ctx, i); }
  void ClickAt(POINT p, WPARAM keys = 0) { Click(p.x, p.y, keys); }
  uint32_t PartAt(POINT p) { return TrackList_HitTest(ctx, ctx->panes[kPaneTrackList], p.x, p.y); }
  bool IsSelected(int i) { return (Track(i)->flags & QZTRACK_F_SELECTED) != 0; }
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int i = 0; i < project->tracks->count; ++i)
      if (IsSelected(i)) rows.push_back(i);
    return rows;
  }
  void Select(std::initializer_list<int> rows) {
    for (int i = 0; i < project->tracks->count; ++i) Track(i)->flags &= ~QZTRACK_F_SELECTED;
    for (int r : rows) Track(r)->flags |= QZTRACK_F_SELECTED;
  }
  std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (int i = 0; i < project->tracks->count; ++i) ids.push_back(Track(i)->id);
    return ids;
  }
  void KeyToList(UINT key) {
    TrackView_SetFocusPane(ctx, kPaneTrackList);
    Key(key);
  }
  // The strip's two-key chord time-out comes: a typed digit that waits for a
  // second one goes alone.
  void ChordTimeOut() {
    SendMessageW(window, WM_TIMER, kTimerDelayedKey, 0);
    Pump();
  }

  // The stored form without the tracks' change counters: a change raises a
  // track's counter and its undo raises it again (caches keyed by it must
  // not take the undone state for the changed one).
  std::string StoredContent() {
    std::vector<int32_t> counters;
    for (int i = 0; i < project->tracks->count; ++i) {
      counters.push_back(Track(i)->revision);
      Track(i)->revision = 1;
    }
    const std::string bytes = Stored();
    for (int i = 0; i < project->tracks->count; ++i) Track(i)->revision = counters[static_cast<size_t>(i)];
    return bytes;
  }

  // The pane painted into a 32-bit bitmap, top row first; saved as a BMP
  // file when the environment variable names one.
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(const TrackViewPane& pane, POINT p) const {
      return pixels[static_cast<size_t>((p.y - pane.rect.top) * width + (p.x - pane.rect.left))] & 0xFFFFFF;
    }
  };
  Picture PaintList(const char* shotVariable) {
    Picture picture;
    const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
    picture.width = pane.width;
    picture.height = pane.height;
    BITMAPINFO info = QzDib_TopDownInfo(picture.width, picture.height);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(bitmap, nullptr);
    if (!bitmap) {
      DeleteDC(dc);
      return picture;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetViewportOrgEx(dc, -pane.rect.left, -pane.rect.top, nullptr);
    TrackList_Paint(ctx, ctx->panes[kPaneTrackList], dc, &pane.rect);
    GdiFlush();
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    picture.pixels.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + count);
    if (const char* path = shotVariable ? std::getenv(shotVariable) : nullptr) {
      BITMAPFILEHEADER file{};
      file.bfType = 0x4D42;
      file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
      file.bfSize = file.bfOffBits + static_cast<DWORD>(count * 4);
      // GDI leaves the alpha bytes clear; the file shows the pixels opaque.
      std::vector<uint32_t> opaque = picture.pixels;
      for (uint32_t& p : opaque) p |= 0xFF000000u;
      if (FILE* out = std::fopen(path, "wb")) {
        std::fwrite(&file, sizeof(file), 1, out);
        std::fwrite(&info.bmiHeader, sizeof(BITMAPINFOHEADER), 1, out);
        std::fwrite(opaque.data(), 4, count, out);
        std::fclose(out);
      }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
  }

  TrackListState* state = nullptr;
};

}  // namespace tracklist_test
