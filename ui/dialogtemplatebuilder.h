// Dialog templates built in memory: a header and item records laid out as the
// dialog manager reads them. Toolkit dialogs keep their layout in code this
// way, so their control and text ids never meet the program's resources: the
// pop-up editors at zero size (their owner places them) and laid-out dialogs
// in dialog units with the shell dialog font.
#pragma once

#include <windows.h>

#include <vector>

class DialogTemplateBuilder {
 public:
  // A pop-up: styles only, at zero size, no title, no font of its own.
  DialogTemplateBuilder(DWORD style, DWORD exStyle);
  // A laid-out dialog in dialog units with a title; DS_SETFONT is added with
  // the shell dialog font.
  DialogTemplateBuilder(DWORD style, short width, short height, const wchar_t* title);

  // One control of a named window class ("Button", "SysListView32", ...) at
  // zero size, without text.
  void AddItem(const wchar_t* className, WORD id, DWORD style, DWORD exStyle = 0);
  // One control placed in dialog units, with its text. WS_CHILD is added.
  void Add(const wchar_t* className, const wchar_t* text, WORD id, DWORD style, short x, short y, short width,
           short height, DWORD exStyle = 0);

  // The template, valid while the builder lives; null when it could not be built.
  const DLGTEMPLATE* Template() const;
  bool Failed() const { return failed_; }

 private:
  void Begin(DWORD style, DWORD exStyle, short width, short height, const wchar_t* title);
  void PutItem(const wchar_t* className, const wchar_t* text, WORD id, DWORD style, DWORD exStyle, short x, short y,
               short width, short height);
  void AlignToDword();
  void PutWord(WORD value);
  void PutDword(DWORD value);
  void PutText(const wchar_t* text);
  std::vector<WORD> words_;
  bool failed_ = false;
};
