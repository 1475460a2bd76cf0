/*
 * Builds the about box in memory, runs it modally and switches its three pages. The page texts are
 * sibling controls stacked in the same place over the tab control, and changing the tab shows one
 * and hides the others. AboutBox_Show passes the description to AboutProc, which reads it only
 * while the dialog is initialised. The shrunken splash bitmap is kept in the dialog's DWLP_USER
 * slot from then until WM_DESTROY frees it. If answers are installed, they get the description and
 * no window is made.
 */
#include "shell/frame/aboutdialog.h"

#include <commctrl.h>

#include <algorithm>

#include "kernel/base/qzservice.h"
#include "kernel/dib/qzdib.h"
#include "kernel/ui/qzdibgdi.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

// Dialog units, not pixels. The tabs take 210 - 21 - 14 = 175 units and end at 182, which leaves
// one margin above the button at 189.
constexpr short kWidth = 300, kHeight = 210, kMargin = 7;
constexpr short kTabsHeight = kHeight - 3 * kMargin - 14;
constexpr short kPageTop = kMargin + 16, kPageHeight = kTabsHeight - 20;
constexpr short kButtonWidth = 50, kButtonHeight = 14;
const wchar_t* const kTabTitles[kAboutPageCount] = {L"Program", L"Components", L"CD/DVD Drives"};
// Indexed by tab number, so the order must match kTabTitles.
const int kPageTexts[kAboutPageCount] = {IDC_ABOUT_PROGRAM, IDC_ABOUT_REPORT, IDC_ABOUT_DRIVES};

constexpr int kPictureGap = 6;  // pixels between the picture and the program's lines

// The picture is a control of its own and has to follow page 0 separately. A page of -1, which the
// tab control gives for no selection, hides everything.
void ShowPage(HWND dialog, int page) {
  for (int i = 0; i < kAboutPageCount; ++i) ShowWindow(GetDlgItem(dialog, kPageTexts[i]), i == page ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_ABOUT_PICTURE), page == 0 ? SW_SHOW : SW_HIDE);
}

RECT ChildRect(HWND dialog, int id) {
  RECT r{};
  HWND child = GetDlgItem(dialog, id);
  GetWindowRect(child, &r);
  // Both corners are converted in one call, from screen to the dialog's client coordinates, which
  // SetWindowPos expects for a child.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The picture shrunk to `size` as an opaque 32-bit bitmap; null when it
// cannot be made.
HBITMAP ShrunkPicture(QZDIB* picture, SIZE size) {
  BITMAPINFO info = QzDib_TopDownInfo(size.cx, size.cy);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  // A successful QzDib_BeginGdi is paired with QzDib_EndGdi below, also when the drawing fails.
  HDC source = QzDib_BeginGdi(picture);
  HDC target = CreateCompatibleDC(nullptr);
  bool drawn = false;
  if (source && target) {
    HGDIOBJ previous = SelectObject(target, bitmap);
    SetStretchBltMode(target, HALFTONE);
    // HALFTONE stretching requires the brush origin to be set again after the mode, or the brush
    // may be misaligned.
    SetBrushOrgEx(target, 0, 0, nullptr);
    drawn = StretchBlt(target, 0, 0, size.cx, size.cy, source, 0, 0, QzDib_Width(picture), QzDib_Height(picture),
                       SRCCOPY) != FALSE;
    // GDI may batch its drawing; the flush completes it before the pixels are touched directly
    // below.
    GdiFlush();
    SelectObject(target, previous);
  }
  if (target) DeleteDC(target);
  if (source) QzDib_EndGdi(picture);
  if (!drawn) {
    DeleteObject(bitmap);
    return nullptr;
  }
  // GDI leaves the alpha bytes at 0; the static control would take them as
  // a transparent picture.
  BYTE* pixel = static_cast<BYTE*>(bits);
  // At 32 bits a row needs no padding, so the pixels can be walked as one run of four-byte steps.
  for (LONG i = 0; i < size.cx * size.cy; ++i, pixel += 4) pixel[3] = 255;
  return bitmap;
}

// The program page: the picture at the top, centred, the lines below it.
void PlacePicture(HWND dialog, QZDIB* picture) {
  if (!picture) return;
  const RECT page = ChildRect(dialog, IDC_ABOUT_PROGRAM);
  // Has to use the text control's rectangle before that control is moved down, as it still covers
  // the whole page here.
  const SIZE size = AboutBox_PictureSize(QzDib_Width(picture), QzDib_Height(picture), page.right - page.left,
                                         page.bottom - page.top);
  if (size.cx <= 0 || size.cy <= 0) return;
  HBITMAP bitmap = ShrunkPicture(picture, size);
  if (!bitmap) return;
  HWND control = GetDlgItem(dialog, IDC_ABOUT_PICTURE);
  // Records the dialog's ownership of the bitmap; FreePicture does nothing unless this slot is
  // set.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(bitmap));
  SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  SetWindowPos(control, nullptr, page.left + (page.right - page.left - size.cx) / 2, page.top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The text gets what is left of the page: with a page 300 pixels high and a picture of 200, it
  // starts 206 down and is 94 high. The height is held at 0 or more because a very low page has no
  // room for the gap.
  const int top = page.top + size.cy + kPictureGap;
  SetWindowPos(GetDlgItem(dialog, IDC_ABOUT_PROGRAM), nullptr, page.left, top, page.right - page.left,
               std::max<int>(0, static_cast<int>(page.bottom) - top), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Setting a null image makes the control hand back the bitmap it was using. If that is a copy,
// both are deleted; if it is ours, it is deleted once. The slot is then cleared, so a second call
// has no effect.
void FreePicture(HWND dialog) {
  auto* ours = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!ours) return;
  // The control may have drawn from a copy of its own.
  auto* shown = reinterpret_cast<HBITMAP>(
      SendMessageW(GetDlgItem(dialog, IDC_ABOUT_PICTURE), STM_SETIMAGE, IMAGE_BITMAP, 0));
  if (shown && shown != ours) DeleteObject(shown);
  DeleteObject(ours);
  SetWindowLongPtrW(dialog, DWLP_USER, 0);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* d = reinterpret_cast<const AboutBoxDescription*>(lParam);
      HWND tabs = GetDlgItem(dialog, IDC_ABOUT_TABS);
      for (int i = 0; i < kAboutPageCount; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(kTabTitles[i]);
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
      }
      SetWindowTextW(dialog, d->title ? d->title : L"");
      SetDlgItemTextW(dialog, IDC_ABOUT_PROGRAM, d->programText ? d->programText : L"");
      SetDlgItemTextW(dialog, IDC_ABOUT_REPORT, d->report ? d->report : L"");
      SetDlgItemTextW(dialog, IDC_ABOUT_DRIVES, d->drivesText ? d->drivesText : L"");
      // Needs the text control at its full page size, so it comes before anything else moves it.
      PlacePicture(dialog, d->picture);
      ShowPage(dialog, 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == IDC_ABOUT_TABS && header->code == TCN_SELCHANGE) {
        ShowPage(dialog, static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return TRUE;
      }
      break;
    }
    case WM_DESTROY:
      // The child controls still exist during WM_DESTROY, so the picture control can still be
      // asked for its bitmap.
      FreePicture(dialog);
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Esc and the close box arrive as IDCANCEL and also end with IDOK, so callers need not
        // tell the ways of closing apart.
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

QzService<IAboutBoxAnswers> g_answers;

}  // namespace

IAboutBoxAnswers* AboutBox_InstallAnswers(IAboutBoxAnswers* answers) {
  IAboutBoxAnswers* previous = g_answers.Installed();
  g_answers.Install(answers);
  return previous;
}

// Limits the width first, then the height, scaling the other side each time. An 800 x 600 picture
// on a 400 x 300 page becomes 400 x 300, then 266 x 200. The divisions round down, so a very flat
// picture can end with a side of 0, which PlacePicture treats as no picture.
SIZE AboutBox_PictureSize(int pictureWidth, int pictureHeight, int width, int height) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || width <= 0 || height <= 0) return SIZE{0, 0};
  // The scale is the smallest of 1, the width's and two thirds of the height's.
  const long long maxHeight = 2LL * height / 3;
  // 64-bit, so that the products below do not overflow before they are divided.
  long long w = pictureWidth, h = pictureHeight;
  if (w > width) {
    h = h * width / w;
    w = width;
  }
  if (h > maxHeight) {
    w = w * maxHeight / h;
    h = maxHeight;
  }
  return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
}

int AboutBox_PageTextId(int page) { return page >= 0 && page < kAboutPageCount ? kPageTexts[page] : 0; }

INT_PTR AboutBox_Show(HWND owner, const AboutBoxDescription& description) {
  if (g_answers) return g_answers->AnswerAboutBox(description);
  DialogTemplateBuilder builder(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, kWidth, kHeight, L"");
  builder.Add(WC_TABCONTROLW, L"", IDC_ABOUT_TABS, WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, kMargin, kMargin,
              kWidth - 2 * kMargin, kTabsHeight);
  constexpr DWORD kTextStyle = WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_BORDER;
  // The pages are created hidden; ShowPage makes the first one visible once the texts are set.
  for (int i = 0; i < kAboutPageCount; ++i) {
    builder.Add(L"Edit", L"", static_cast<WORD>(kPageTexts[i]), kTextStyle, kMargin + 4, kPageTop,
                kWidth - 2 * kMargin - 8, kPageHeight);
  }
  // The 1 x 1 size is a placeholder until PlacePicture sets the real one; with no picture it stays
  // that small.
  builder.Add(L"Static", L"", IDC_ABOUT_PICTURE, SS_BITMAP | SS_REALSIZECONTROL, kMargin + 4, kPageTop, 1, 1);
  builder.Add(L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kWidth - kMargin - kButtonWidth,
              kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
  const DLGTEMPLATE* dialog = builder.Template();
  if (!dialog) return -1;
  // Passing the address of the caller's description works because this call returns only after the
  // dialog has ended.
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, &AboutProc,
                                 reinterpret_cast<LPARAM>(&description));
}
