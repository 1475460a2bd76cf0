/*
 * Paints a dialog's background from the skin and supplies the brushes its controls erase with.
 * DialogProc offers a message to HandleMessage first, then asks the manager for the background's
 * element id and paint flags, and these decide whether to paint, repaint on resizing or return a
 * brush. ForwardMessage sends some messages through the window again, and its depth counter makes
 * DialogProc pass over them. One brush is cached and owned here.
 */
#include "skins/wskyndialoghandler.h"

#include <uxtheme.h>

#include "skins/wskynmanager.h"

namespace {

// Buttons and statics over a fill that is not one colour take its colour here.
constexpr int kSampleArea = 300, kSamplePoint = 150;

// Packs alpha, red, green and blue from the top byte down: red 1, green 2, blue 3, alpha 255
// become 0xFF010203.
uint32_t BgraOf(const WSKYN_COLORVALUE& v) {
  return (static_cast<uint32_t>(v.alpha) << 24) | (static_cast<uint32_t>(v.red) << 16) |
         (static_cast<uint32_t>(v.green) << 8) | v.blue;
}

}  // namespace

CQzWSkynDialogHandler::~CQzWSkynDialogHandler() {
  if (brush_) DeleteObject(brush_);
}

// SendMessageW runs the window's whole procedure, so depth and message must be set before it for
// DialogProc to recognise the message and return 0 instead of recursing.
LRESULT CQzWSkynDialogHandler::ForwardMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++forwardDepth_;
  forwarded_ = message;
  const LRESULT result = SendMessageW(window, message, wParam, lParam);
  --forwardDepth_;
  forwarded_ = WM_NULL;
  return result;
}

// The brush stays the handler's, so callers must not delete it. Asking for another colour deletes
// the previous brush. The packed value has red above blue while COLORREF has it lowest, hence the
// unpacking through RGB.
HBRUSH CQzWSkynDialogHandler::BrushOf(uint32_t bgra) {
  if (brush_ && brushColour_ == bgra) return brush_;
  if (brush_) DeleteObject(brush_);
  brush_ = CreateSolidBrush(RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF));
  brushColour_ = bgra;
  return brush_;
}

INT_PTR CQzWSkynDialogHandler::DialogProc(CQzWSkynManager* manager, HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if ((forwardDepth_ > 0 && message == forwarded_) || !manager) return 0;
  LRESULT result = 0;
  if (HandleMessage(manager, window, message, wParam, lParam, &result)) {
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    // Colour messages take their brush from the return value itself, not from DWLP_MSGRESULT, so a
    // nonzero result is returned as it is. A zero result becomes TRUE, or the dialog manager would
    // think the message unhandled.
    return static_cast<INT_PTR>(result ? result : TRUE);
  }
  const int32_t id = manager->GetDialogBackgroundId(window, this);
  uint32_t flags[2] = {0, 0};
  if (id >= 0) manager->GetFillPaintFlags(id, flags);
  switch (message) {
    case WM_PAINT: {
      // A one-colour background needs no painting here: the brush returned for WM_CTLCOLORDLG
      // erases it.
      if (id < 0 || (flags[0] & WSKYN_PF_SOLID)) return 0;
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      manager->PaintFillRect(window, dc, id, &client, TRUE, nullptr);
      EndPaint(window, &paint);
      SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
      return 1;
    }
    case WM_ERASEBKGND: {
      // A themed page erases with the theme's page texture, not the dialog's
      // brush: a one-colour background is painted here too.
      if (id < 0 || ((flags[0] & WSKYN_PF_SOLID) && !IsThemeDialogTextureEnabled(window))) return 0;
      RECT client{};
      GetClientRect(window, &client);
      manager->PaintFillRect(window, reinterpret_cast<HDC>(wParam), id, &client, TRUE, nullptr);
      SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
      return 1;
    }
    case WM_SIZE: {
      if (id < 0 || (flags[0] & WSKYN_PF_SOLID)) return 0;
      RECT client{};
      GetClientRect(window, &client);
      const int width = client.right, height = client.bottom;
      bool noted = false;
      // A dimension counts only if it changed since the last WM_SIZE, and each is tested against
      // its own flag bits.
      if ((width != lastWidth_ && (flags[0] & 0x110)) || (height != lastHeight_ && (flags[0] & 0x220))) {
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
          RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        noted = true;
      }
      if ((width != lastWidth_ && (flags[0] & WSKYN_PF_VARIES_X_EDGE)) ||
          (height != lastHeight_ && (flags[0] & WSKYN_PF_VARIES_Y_EDGE)))
        InvalidateRect(window, nullptr, TRUE);
      if (noted) {
        // The window's other size handling runs first, so the immediate redraw below shows its
        // outcome.
        ForwardMessage(window, WM_SIZE, wParam, lParam);
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      }
      lastWidth_ = width;
      lastHeight_ = height;
      // 1 because the forwarded copy has already delivered the message; 0 lets it go on as usual.
      return noted ? 1 : 0;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      if (id < 0 || (flags[0] & WSKYN_PF_INVISIBLE)) return 0;
      uint32_t colour = 0;
      if (flags[0] & WSKYN_PF_SOLID) {
        colour = flags[1];
      } else if (message == WM_CTLCOLORDLG) {
        // No single brush can show a fill of several colours, so the dialog itself is left to the
        // paint and erase cases.
        return 0;
      } else {
        // The control gets one flat colour, taken at the centre of a 300 by 300 area whatever the
        // dialog's real size.
        WSKYN_COLORVALUE sampled{};
        const RECT area{0, 0, kSampleArea, kSampleArea};
        manager->SampleFillColor(&sampled, id, area, kSamplePoint, kSamplePoint, nullptr);
        colour = BgraOf(sampled);
      }
      HBRUSH brush = BrushOf(colour);
      // Forwarding lets other handling set up the DC, such as its text colour; the brush it
      // returns is dropped. Transparent mode is set afterwards so that handling cannot undo it.
      ForwardMessage(window, message, wParam, lParam);
      if (message != WM_CTLCOLORDLG) SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(brush);
    }
    default: return 0;
  }
}
