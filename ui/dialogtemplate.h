// Dialog templates built in memory, for toolkit dialogs that keep their
// layout in code instead of in the program's resources (so their control and
// text ids never meet the program's own).
#pragma once

#include <windows.h>

#include <vector>

class LaidOutDialogTemplate {
 public:
  // Dialog units; DS_SETFONT is added with the shell dialog font.
  LaidOutDialogTemplate(DWORD style, short width, short height, const wchar_t* title);
  // A control of a class given by name ("Button", "SysListView32", ...).
  void Add(const wchar_t* className, const wchar_t* text, WORD id, DWORD style, short x, short y, short width,
           short height, DWORD exStyle = 0);
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }

 private:
  void AddWord(WORD value);
  void AddText(const wchar_t* text);
  void AlignToDword();
  std::vector<WORD> data_;
};
