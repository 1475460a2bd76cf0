// Dialog templates built in memory: a header and item records laid out as
// the dialog manager reads them. The pop-ups of the toolkit are made this way.
#pragma once

#include <windows.h>

#include <vector>

class DialogTemplateBuilder {
 public:
  // The dialog itself: styles only, at zero size (its owner places it).
  DialogTemplateBuilder(DWORD style, DWORD exStyle);
  // One control of a named window class, at zero size.
  void AddItem(const wchar_t* className, WORD id, DWORD style, DWORD exStyle = 0);
  // The template, valid while the builder lives; null when it could not be built.
  const DLGTEMPLATE* Template() const;
  bool Failed() const { return failed_; }

 private:
  void AlignToDword();
  void PutWord(WORD value);
  void PutDword(DWORD value);
  void PutText(const wchar_t* text);
  std::vector<WORD> words_;
  size_t countIndex_ = 0;
  bool failed_ = false;
};
