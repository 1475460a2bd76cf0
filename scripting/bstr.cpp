/*
 * Copies script texts into bounded buffers and model texts into new BSTRs.
 */
#include "scripting/bstr.h"

#include "scripting/objectbase.h"

// The BSTR's stored length counts, so nulls inside are copied too. Of 5000 characters the first
// 3999 stay, and the terminator takes text_[3999], the last element.
BstrBuffer::BstrBuffer(BSTR text) {
  const UINT length = text ? SysStringLen(text) : 0;
  length_ = length > static_cast<UINT>(kScriptTextChars) ? kScriptTextChars : static_cast<int>(length);
  if (length_) CopyMemory(text_, text, length_ * sizeof(wchar_t));
  text_[length_] = 0;
}

HRESULT AllocBstrCopy(const wchar_t* text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocString(text ? text : L"");
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ScriptArgs_CutText(const ScriptArgs& args, UINT index, std::wstring* out) {
  BSTR text = nullptr;
  const HRESULT hr = args.Text(index, &text);
  if (FAILED(hr)) return hr;
  const BstrBuffer buffer(text);
  SysFreeString(text);
  *out = buffer.Text();
  return S_OK;
}
