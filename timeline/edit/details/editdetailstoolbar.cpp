/*
 * Builds a small toolbar from a constant button table, measures it and answers its tooltip
 * requests. Creation and tooltip lookup both read the same table, so a button added there gets its
 * id, image and text in one place.
 */
#include "timeline/edit/details/editdetailstoolbar.h"

#include <cwchar>

#include "kernel/vocabulary/commandids.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/toolbars/toolbarwrapper.h"

namespace {

constexpr INT_PTR kNoText = -1;

struct ToolbarButtonDef {
  int id;
  int pictureOf;  // the command whose image the button shows
  const wchar_t* tooltip;
};
constexpr ToolbarButtonDef kButtons[] = {
    {kEditDetailsSaveButtonId, CMD_FILE_SAVE, L"Save"},
    {kEditDetailsDeleteButtonId, CMD_EDIT_DELETE, L"Delete"},
};
constexpr int kButtonCount = static_cast<int>(sizeof(kButtons) / sizeof(kButtons[0]));

}  // namespace

HWND EditDetailsToolbar_Create(HWND parent, UINT id, HWND* tooltipOut) {
  TBBUTTON buttons[kButtonCount] = {};
  for (int i = 0; i < kButtonCount; ++i) {
    const int image = Command_GetImageIndex(kButtons[i].pictureOf);
    // A negative index means the command has no image, and I_IMAGENONE then leaves the button
    // without a picture.
    buttons[i].iBitmap = image >= 0 ? image : I_IMAGENONE;
    buttons[i].idCommand = kButtons[i].id;
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_BUTTON;
    buttons[i].iString = kNoText;
  }
  HWND wrapper = ToolbarWrapper_Create(parent, id, buttons, kButtonCount, tooltipOut);
  if (wrapper) SetWindowLongPtrW(wrapper, GWLP_ID, static_cast<LONG_PTR>(id));
  return wrapper;
}

SIZE EditDetailsToolbar_Size(HWND wrapper) {
  SIZE size{};
  HWND toolbar = ToolbarWrapper_GetToolbar(wrapper);
  if (!toolbar) return size;
  const LRESULT count = SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0);
  // The buttons start at the toolbar's origin, so the last one's right and bottom edges give the
  // size. An empty toolbar or a failed query leaves 0 by 0.
  RECT last{};
  if (count > 0 && SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last))) {
    size.cx = last.right;
    size.cy = last.bottom;
  }
  return size;
}

bool EditDetailsToolbar_Tooltip(NMTTDISPINFOW* info) {
  if (!info) return false;
  for (const ToolbarButtonDef& b : kButtons) {
    if (info->hdr.idFrom != static_cast<UINT_PTR>(b.id)) continue;
    // wcsncpy adds no terminator when the text fills the count, so the last element is kept back
    // and set to zero below.
    wcsncpy(info->szText, b.tooltip, sizeof(info->szText) / sizeof(info->szText[0]) - 1);
    info->szText[sizeof(info->szText) / sizeof(info->szText[0]) - 1] = L'\0';
    info->lpszText = info->szText;
    return true;
  }
  return false;
}
