// Texts across the scripting interfaces: an incoming BSTR read into a
// buffer of the model's size, and outgoing texts as new BSTRs the caller
// owns.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>

// The longest text a script hands the model, without its terminator: longer
// texts arrive cut to it.
constexpr int kScriptTextChars = 3999;

// A copy of an incoming BSTR: at most kScriptTextChars characters, a null
// BSTR reads as the empty text.
class BstrBuffer {
 public:
  explicit BstrBuffer(BSTR text);
  BstrBuffer(const BstrBuffer&) = delete;
  BstrBuffer& operator=(const BstrBuffer&) = delete;
  const wchar_t* Text() const { return text_; }
  int Length() const { return length_; }
  bool Empty() const { return length_ == 0; }

 private:
  wchar_t text_[kScriptTextChars + 1];
  int length_ = 0;
};

class ScriptArgs;

// The text argument at the index as a copy cut as every incoming text is
// (at most kScriptTextChars characters).
HRESULT ScriptArgs_CutText(const ScriptArgs& args, UINT index, std::wstring* out);

// A new BSTR copy of the text (null reads as empty); E_POINTER for a null
// out, E_OUTOFMEMORY.
HRESULT AllocBstrCopy(const wchar_t* text, BSTR* out);
