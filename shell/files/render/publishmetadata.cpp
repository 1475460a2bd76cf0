#include "shell/files/render/publishmetadata.h"

#include <string>

#include "kernel/fileio/qzsummary.h"

HRESULT Publish_BuildMetadataText(_summarylisttag* summary, wchar_t* out, int capacity) {
  if (!out || capacity < 1) return E_INVALIDARG;
  struct Line {
    const wchar_t* label;
    DWORD code;
  };
  const Line lines[] = {{L"Title=", QzSummaryCode("INAM")},
                        {L"Artist=", QzSummaryCode("IART")},
                        {L"Engineer=", QzSummaryCode("IENG")},
                        {L"Copyright=", QzSummaryCode("ICOP")}};
  std::wstring text;
  for (const Line& line : lines) {
    const wchar_t* value = summary ? QzSummary_GetItem(summary, line.code) : nullptr;
    if (!value || !*value) continue;
    text += line.label;
    text += value;
    text += L"\r\n";
  }
  const size_t kept = std::min(text.size(), static_cast<size_t>(capacity - 1));
  text.copy(out, kept);
  out[kept] = L'\0';
  return S_OK;
}
