// Menu item images: the menu manager gives the items of a popup that have a
// command image an owner-drawn bitmap while the popup is open. The items keep
// their own text, check marks and accelerators (the system draws them); the
// manager measures and draws only the image, from its image list, greyed for
// disabled items. AddButtons marks the items when the popup opens and
// FreeButtons takes the marks away when it closes, so that a menu is never
// left pointing at the manager. Subclasses say which image a command has.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

class CQzMenuManager {
 public:
  CQzMenuManager() = default;
  CQzMenuManager(const CQzMenuManager&) = delete;
  CQzMenuManager& operator=(const CQzMenuManager&) = delete;
  virtual ~CQzMenuManager();

  // Takes the owner window and the image list (not owned; null: no images).
  // Creates the two menu fonts. E_INVALIDARG without an owner.
  HRESULT MenuMan_Init(HWND owner, HIMAGELIST images);
  // Frees the marks of every popup still marked and the fonts.
  void MenuMan_DeInit();
  void MenuMan_SetImageList(HIMAGELIST images) { images_ = images; }
  HIMAGELIST MenuMan_GetImageList() const { return images_; }
  // Flags kept for the owner (skinned menus and the like); not read here.
  void MenuMan_SetFlags(DWORD flags) { flags_ = flags; }
  DWORD MenuMan_GetFlags() const { return flags_; }

  // The image of a command in the image list; -1 for none.
  virtual int MenuMan_GetImageIndex(UINT command);
  // Called before the items of a popup are marked; the base does nothing.
  virtual void MenuMan_InitMenuState(HMENU popup);
  // Accelerator text of a command (0: none); the base has none.
  virtual int MenuMan_GetAcceleratorInfo(UINT command, wchar_t* text, int capacity);

  // Marks the popup's items that have an image; 'recurse' also marks open
  // submenus' items when they are added. Returns the number marked.
  int AddButtons(HMENU popup, BOOL recurse);
  // Removes the marks this manager set on the popup. Returns the number removed.
  int FreeButtons(HMENU popup, BOOL recurse);
  // WM_MEASUREITEM and WM_DRAWITEM of a marked item; FALSE for other items.
  BOOL OnMeasureItem(MEASUREITEMSTRUCT* measure);
  BOOL OnDrawItem(const DRAWITEMSTRUCT* draw);
  // The menu font (0) or its bold form (non-zero).
  HFONT GetMenuFont(int bold) const { return bold ? boldFont_ : font_; }
  // Whether an item of a popup carries this manager's image mark.
  bool IsMarked(HMENU popup, UINT command) const;

 private:
  struct Mark {
    HMENU popup;
    UINT command;
  };
  int ImageOf(UINT command);

  HWND owner_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  DWORD flags_ = 0;
  std::vector<Mark> marks_;
};
