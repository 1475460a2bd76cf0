#include "model/core/commandmarker.h"

namespace {

void CopyRange(wchar_t* dst, int size, const wchar_t* from, int length) {
  if (!dst || size <= 0) return;
  if (length > size - 1) length = size - 1;
  for (int i = 0; i < length; ++i) dst[i] = from[i];
  dst[length] = 0;
}

}  // namespace

void CommandMarker_SplitText(wchar_t* command, int commandSize, wchar_t* parameter, int parameterSize,
                             const wchar_t* text) {
  if (command && commandSize > 0) command[0] = 0;
  if (parameter && parameterSize > 0) parameter[0] = 0;
  if (!text) return;
  int length = lstrlenW(text);
  int colon = -1;
  for (int i = 0; i < length; ++i) {
    if (text[i] == L'\\' && i + 1 < length) {
      ++i;
      continue;
    }
    if (text[i] == L':') {
      colon = i;
      break;
    }
  }
  if (colon < 0) {
    CopyRange(command, commandSize, text, length);
    return;
  }
  CopyRange(command, commandSize, text, colon);
  CopyRange(parameter, parameterSize, text + colon + 1, length - colon - 1);
}
