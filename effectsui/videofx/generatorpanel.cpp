/*
 * Lets the user type a new width, height or length for a generated medium and carries out those
 * edits. A Panel record hangs on the window's user data and lives as long as the window. An edit
 * runs from WM_COMMAND through Apply to GeneratedMedia_SetFrameSize or GeneratedMedia_SetLength,
 * where InStep wraps the change in an undo step and then announces it; ShowValues finally writes
 * the stored values back into the fields. The panel keeps the medium's path rather than a pointer
 * and looks the medium up again at each use. The GeneratedMedia functions need no panel and work
 * on their own.
 */
#include "effectsui/videofx/generatorpanel.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "framework/appprefs.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/ui/qzuifont.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/edit/generatedtakes.h"
#include "model/media/generatedmedia.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/timerulertext.h"
#include "effectsui/videofx/videofxwindow.h"
#include "ui/skinlook.h"

namespace {

constexpr int kUiFont = 100;
constexpr int kTextChars = 64;
constexpr uint32_t kRefreshMediaBits = 0x40020;  // idle refresh: media and their views changed
constexpr uint32_t kProjectChangeMedia = 0x8;

struct Panel {
  QZPROJECT* project = nullptr;
  wchar_t path[kMediaPathChars] = {};
  // True while Apply hands a value to the medium; a focus loss or commit that arrives meanwhile is
  // dropped instead of starting a second edit inside the first.
  bool applying = false;
};

// Null before WM_NCCREATE has stored the record and again once WM_DESTROY has cleared it, so
// callers test the result.
Panel* PanelOf(HWND window) { return reinterpret_cast<Panel*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

QZMEDIA* FindMedia(QZPROJECT* project, const wchar_t* path) {
  QZMEDIA* media = nullptr;
  if (!project || !path || !*path || FAILED(project->mediaList.FindByPath(path, &media))) return nullptr;
  return media;
}

// The length box speaks the project's time format; a length is no point on
// the ruler, so without the ruler's offset.
QZTIMESETTINGS LengthFormat(QZPROJECT* project) {
  return TimeFormat_ForLength(project ? project->time : g_appPrefs.defaultTime);
}

void SetNumber(HWND panel, int id, int value) {
  wchar_t text[kTextChars];
  swprintf(text, kTextChars, L"%d", value);
  SetDlgItemTextW(panel, id, text);
}

void SetTime(HWND panel, QZPROJECT* project, int64_t time) {
  // Starts out empty, so the box goes blank if the conversion writes nothing.
  wchar_t text[kTextChars] = {};
  const QZTIMESETTINGS format = LengthFormat(project);
  QzNanoTimeToText(&format, time, text, kTextChars);
  SetDlgItemTextW(panel, kGenPanelLength, text);
}

// The number in the text, limited to the range; the default for text that is no number.
int ReadNumber(const wchar_t* text, int fallback) {
  while (iswspace(*text)) ++text;
  wchar_t* end = nullptr;
  const long value = wcstol(text, &end, 10);
  if (end == text) return fallback;
  while (iswspace(*end)) ++end;
  if (*end) return fallback;
  if (value < kGenFrameSizeMin) return kGenFrameSizeMin;
  if (value > kGenFrameSizeMax) return kGenFrameSizeMax;
  return static_cast<int>(value);
}

// The generator face of the medium's first stream (the file does not answer it).
IQzVideoGeneratorPrivate* GeneratorOf(QZMEDIA* media) {
  IQzVideoGeneratorPrivate* generator = nullptr;
  return SUCCEEDED(GeneratedMedia_GetPrivate(media, &generator)) ? generator : nullptr;
}

// The medium changed as the Media Properties' edit of it changes it: its
// views show it again and what was made of its pictures (prerendered video
// over it) is stale.
void Announce(QZPROJECT* project, QZMEDIA* media) {
  media->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
  RefreshFlags_Or(0, kRefreshMediaBits);
  Project_SetChanged(project, kProjectChangeMedia);
}

// Runs the change inside a step that records the medium first.
template <typename Change>
HRESULT InStep(QZPROJECT* project, QZMEDIA* media, Change&& change) {
  HRESULT hr = UndoBegin(project, kUndoOpMediaChange, nullptr);
  if (FAILED(hr)) return hr;
  hr = UndoRecordMedia(project, kUndoKindMedia, media);
  if (SUCCEEDED(hr)) hr = change();
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr) ? TRUE : FALSE);
  if (SUCCEEDED(hr)) Announce(project, media);
  return hr;
}

// The fields and labels that grey out together; the "x" between width and height is not among them
// and keeps its look.
const int kControls[] = {kGenPanelSizeLabel, kGenPanelWidth, kGenPanelHeight, kGenPanelLengthLabel, kGenPanelLength};

void ShowValues(HWND window) {
  Panel* p = PanelOf(window);
  if (!p) return;
  // Null disables the controls and leaves their old text standing.
  MediaStream* s = GeneratedMedia_EditableStream(p->project, p->path);
  for (int id : kControls) EnableWindow(GetDlgItem(window, id), s ? TRUE : FALSE);
  // The window's plug-in draws the medium: it is told the medium's format.
  VideoFxView_TellRenderFormat(s);
  if (!s) return;
  SetNumber(window, kGenPanelWidth, s->width);
  SetNumber(window, kGenPanelHeight, s->height);
  SetTime(window, p->project, s->length);
}

// Reads the edited field and applies it; true when something changed.
bool Apply(HWND window, int id) {
  Panel* p = PanelOf(window);
  // No record means the window is being torn down.
  if (!p || p->applying) return false;
  MediaStream* s = GeneratedMedia_EditableStream(p->project, p->path);
  if (!s) return false;
  wchar_t text[kTextChars] = {};
  GetDlgItemTextW(window, id, text, kTextChars);
  p->applying = true;
  // Stays S_FALSE for an id that is none of the three fields, which counts as nothing changed.
  HRESULT hr = S_FALSE;
  if (id == kGenPanelWidth || id == kGenPanelHeight) {
    const int value = ReadNumber(text, id == kGenPanelWidth ? s->width : s->height);
    // The setter takes both dimensions, so the one that was not edited is passed on as the stream
    // has it.
    hr = GeneratedMedia_SetFrameSize(p->project, p->path, id == kGenPanelWidth ? value : s->width,
                                     id == kGenPanelHeight ? value : s->height);
  } else if (id == kGenPanelLength) {
    int64_t length = s->length;
    const QZTIMESETTINGS format = LengthFormat(p->project);
    // Text that is no time, or a length of zero or less, falls back to the current length. The
    // setter then answers S_FALSE, no undo step is made, and ShowValues replaces the bad text.
    if (FAILED(QzTextToNanoTime(&format, text, &length)) || length <= 0) length = s->length;
    hr = GeneratedMedia_SetLength(p->project, p->path, length);
    if (hr == S_OK) VideoFxView_TellDuration();
  }
  p->applying = false;
  // Done after failures too, so a field shows what the medium really holds: typing 5 as the width
  // leaves 8 in the box.
  ShowValues(window);
  return hr == S_OK;
}

HWND MakeChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id, int x, int w) {
  HWND child = CreateWindowExW(lstrcmpW(className, L"Edit") == 0 ? WS_EX_CLIENTEDGE : 0, className, text,
                               WS_CHILD | WS_VISIBLE | style, x, 2, w, 20, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  // FALSE: no redraw is asked for, as the control is only just being made.
  if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(kUiFont)), FALSE);
  return child;
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // Must happen here, before WM_CREATE, because ShowValues needs the record there. The break
      // lets DefWindowProcW answer the message; a zero result would stop the creation.
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
      break;
    }
    case WM_CREATE:
      MakeChild(window, L"Static", L"Frame size:", SS_LEFT, kGenPanelSizeLabel, 4, 70);
      MakeChild(window, L"Edit", L"", ES_AUTOHSCROLL | WS_TABSTOP, kGenPanelWidth, 76, 50);
      MakeChild(window, L"Static", L"x", SS_CENTER, kGenPanelTimes, 128, 12);
      MakeChild(window, L"Edit", L"", ES_AUTOHSCROLL | WS_TABSTOP, kGenPanelHeight, 142, 50);
      MakeChild(window, L"Static", L"Length:", SS_LEFT, kGenPanelLengthLabel, 204, 50);
      MakeChild(window, L"Edit", L"", ES_AUTOHSCROLL | WS_TABSTOP, kGenPanelLength, 256, 90);
      ShowValues(window);
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      // Typing alone changes nothing: a value is taken when the field loses the focus or commits.
      // The result is 0 when the medium changed and 1 otherwise.
      if ((id == kGenPanelWidth || id == kGenPanelHeight || id == kGenPanelLength) &&
          (code == EN_KILLFOCUS || code == kEditCommitNotify))
        return Apply(window, id) ? 0 : 1;
      return 1;
    }
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(window, &r);
      // The window class has no background brush, so the panel fills itself; 1 tells Windows that
      // the erasing is done.
      FillRect(reinterpret_cast<HDC>(wParam), &r, Skin_GetBrush(QZSKINCOLOR_FACE));
      return 1;
    }
    // Disabled edit controls send this message as well as the labels, so the fields of a disabled
    // panel take on the face colour too.
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), Skin_GetColor(QZSKINCOLOR_FACETEXT));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(Skin_GetBrush(QZSKINCOLOR_FACE));
    // Answered here because DefWindowProcW would pass the message on to the parent window.
    case WM_CONTEXTMENU: return 0;
    case WM_DESTROY: {
      HWND focus = GetFocus();
      // Moving the focus out makes a field that has it send EN_KILLFOCUS, which goes through
      // Apply. This has to come before the record is cleared and deleted, or the text still in
      // that field would be lost.
      if (focus && (focus == window || IsChild(window, focus))) SetFocus(GetParent(window));
      Panel* p = PanelOf(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete p;
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterPanelClass() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{sizeof(wc)};
  // Each panel creation comes through here, so a class that is registered already counts as
  // success.
  if (GetClassInfoExW(instance, kGeneratorPanelClassName, &wc)) return true;
  // The lookup used the same structure, so it is reset before being filled in.
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.lpfnWndProc = PanelProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kGeneratorPanelClassName;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

MediaStream* GeneratedMedia_EditableStream(QZPROJECT* project, const wchar_t* mediaPath) {
  QZMEDIA* media = FindMedia(project, mediaPath);
  if (!media || (media->flags & QZMEDIA_F_OFFLINE)) return nullptr;
  MediaStream* s = media->GetStream(0);
  return s && s->type == kMediaStreamVideo ? s : nullptr;
}

HRESULT GeneratedMedia_SetFrameSize(QZPROJECT* project, const wchar_t* mediaPath, int width, int height) {
  MediaStream* s = GeneratedMedia_EditableStream(project, mediaPath);
  if (!s) return E_FAIL;
  // Limits both dimensions before the comparison, so a request of 5000 on a medium already 4096
  // wide is no change and leaves no undo step.
  width = std::clamp(width, kGenFrameSizeMin, kGenFrameSizeMax);
  height = std::clamp(height, kGenFrameSizeMin, kGenFrameSizeMax);
  if (width == s->width && height == s->height) return S_FALSE;
  QZMEDIA* media = s->media;
  return InStep(project, media, [&] {
    if (IQzVideoGeneratorPrivate* generator = GeneratorOf(media)) {
      const SIZE size{width, height};
      generator->SetFrameSize(&size, 0.0);
      generator->Release();
    }
    s->width = width;
    s->height = height;
    s->flags &= ~static_cast<uint32_t>(MEDIASTREAM_F_USERSET);
    return S_OK;
  });
}

HRESULT GeneratedMedia_SetLength(QZPROJECT* project, const wchar_t* mediaPath, int64_t length) {
  // The checks run in this order: no editable stream gives E_FAIL, a length of zero or less
  // E_INVALIDARG, the present length S_FALSE. None of them opens an undo step.
  MediaStream* s = GeneratedMedia_EditableStream(project, mediaPath);
  if (!s) return E_FAIL;
  if (length <= 0) return E_INVALIDARG;
  if (length == s->length) return S_FALSE;
  QZMEDIA* media = s->media;
  return InStep(project, media, [&] {
    if (IQzVideoGeneratorPrivate* generator = GeneratorOf(media)) {
      generator->SetLength(length, TRUE);
      generator->Release();
    }
    s->length = length;
    // The events that play the medium take its new span.
    const HRESULT fitted = Project_FitTakesToGeneratedLength(project, media);
    // Any success code becomes S_OK, since Apply takes only S_OK to mean that something changed. A
    // failure goes back to InStep, which then ends the step as failed.
    return FAILED(fitted) ? fitted : S_OK;
  });
}

HRESULT GeneratedMedia_MatchEventLength(QZPROJECT* project, const wchar_t* mediaPath, const QZEVENT* event) {
  if (!event) return E_POINTER;
  // An event of zero length is refused there with E_INVALIDARG.
  return GeneratedMedia_SetLength(project, mediaPath, event->length);
}

HWND GeneratorPanel_Create(HWND parent, QZPROJECT* project, const wchar_t* mediaPath, const RECT& rect) {
  if (!parent || !mediaPath || !RegisterPanelClass()) return nullptr;
  auto* panel = new (std::nothrow) Panel{};
  if (!panel) return nullptr;
  panel->project = project;
  // Copies at most kMediaPathChars - 1 characters and always ends the text with a null.
  lstrcpynW(panel->path, mediaPath, kMediaPathChars);
  // WS_EX_CONTROLPARENT lets the Tab key of a surrounding dialog reach the fields inside the
  // panel.
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kGeneratorPanelClassName, L"", WS_CHILD | WS_VISIBLE, rect.left,
                                rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                GetModuleHandleW(nullptr), panel);
  if (!window) delete panel;
  return window;
}

void GeneratorPanel_Refresh(HWND panel) { ShowValues(panel); }
