// The property grid's rows: the owner's static descriptor table, the row
// record the grid keeps for each entry, the layout state handed to every
// row's handlers, and the interface through which value handlers and their
// pop-up editors report edits.
#pragma once

#include <windows.h>

class CQzPropertyCtl;
class CQzPropertyCtlStyleHandler;
class CQzPropertyCtlControlHandler;
struct tQZPROPERTYITEM;

// Descriptor flags.
enum : DWORD {
  QZPROPDESC_EXPANDED = 0x1,       // starts expanded
  QZPROPDESC_ALWAYSOPEN = 0x2,     // starts expanded and can never be collapsed
  QZPROPDESC_NORMALFONT = 0x4,     // a row without value handler still uses the normal UI font
  QZPROPDESC_HEADERTEXT = 0x10000, // the row's name is the text of the header line
  QZPROPDESC_CATEGORY = 0x20000,   // the row is a category with a button in the category bar
};

typedef CQzPropertyCtlStyleHandler* (*QzPropCreateStyleFn)();
typedef CQzPropertyCtlControlHandler* (*QzPropCreateValueFn)();
typedef void (*QzPropUpdateFn)(CQzPropertyCtl* grid, tQZPROPERTYITEM* item, void* ownerContext);
typedef void (*QzPropChangeFn)(CQzPropertyCtl* grid, tQZPROPERTYITEM* handlerItem, tQZPROPERTYITEM* changedItem,
                               int code, void* ownerContext);

// One entry of an owner's table; an entry with a null pfnCreateStyle ends it.
// name and choices: a value below 0x10000 (not 0) is a string-resource id,
// anything else a wide text; a line feed in a name starts its description.
struct tQZPROPERTYDESC {
  int id;
  QzPropCreateStyleFn pfnCreateStyle;
  DWORD flags;
  const wchar_t* name;
  QzPropCreateValueFn pfnCreateValue;
  const wchar_t* choices;
  QzPropChangeFn pfnOnChange;
  QzPropUpdateFn pfnUpdate;
  const tQZPROPERTYDESC* children;
  DWORD reserved;
};

// Row flags.
enum : DWORD {
  QZPROPITEM_HIDDEN = 0x1,
  QZPROPITEM_EXPANDED = 0x2,
  QZPROPITEM_SELECTED = 0x4,
  QZPROPITEM_DISABLED = 0x8,
  QZPROPITEM_HASCHILDREN = 0x10,   // at least one visible child (recomputed by every layout)
  QZPROPITEM_UPDATEHIDDEN = 0x20,  // keeps getting update calls while hidden
};

struct tQZPROPERTYITEM {
  const tQZPROPERTYDESC* desc;
  DWORD flags;
  int level;
  RECT rcRow, rcExpander, rcName, rcValue;  // content coordinates
  COLORREF lineColor;
  CQzPropertyCtlStyleHandler* styleHandler;
  CQzPropertyCtlControlHandler* valueHandler;
};

constexpr int kQzPropMaxLevels = 20;

struct tQZPROPERTYLAYOUT {
  int itemIndex;
  int clientWidth;
  int splitX;
  int previousLevel;
  int indent[kQzPropMaxLevels];
  int y;
};

// Codes of a reported edit.
enum : int {
  QZPROPCHANGE_LIVE = 0,       // the value is changing
  QZPROPCHANGE_STEP = 1,       // a change step ended
  QZPROPCHANGE_FINAL = 2,      // the editor closed and its value stands
  QZPROPCHANGE_WITHDRAWN = 3,  // the editor closed and its value was withdrawn
};

// Who reports an edit: "what" 1 is an in-place editor, 2 the drop-down it opened.
enum : int { QZPROPSOURCE_INPLACE = 1, QZPROPSOURCE_DROPDOWN = 2 };

class CQzPCH_CallbackInterface {
 public:
  virtual void OnPopupChange(CQzPCH_CallbackInterface* source, int what, int code) = 0;
  CQzPCH_CallbackInterface* callbackTarget = nullptr;

 protected:
  ~CQzPCH_CallbackInterface() = default;
};

// The record sent with WM_NOTIFY when a value's pop-up editor opens or closes.
constexpr int kQzPropNotifyPopup = -15;
struct tQZPROPERTYNOTIFY {
  NMHDR header;  // the grid window, its id, code -15
  HWND popup;
  UINT message;  // WM_INITDIALOG or WM_DESTROY
  WPARAM wParam;
  LPARAM lParam;
  DWORD reserved[3];
  tQZPROPERTYITEM* item;
};

// The text a descriptor field stands for: a resource string or the text itself.
const wchar_t* PropDesc_Text(const wchar_t* field);
