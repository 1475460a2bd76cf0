// The metadata text that publishing hands to the publishing component with
// the rendered file: "Title=", "Artist=", "Engineer=" and "Copyright=" lines
// from the project summary, each only when its value is not empty.
#pragma once

#include <windows.h>

struct _summarylisttag;

constexpr int kPublishMetadataCapacity = 1040;  // characters, with the terminator

// Writes the text into out (capacity characters, terminated; longer text is
// cut); S_OK, or E_INVALIDARG without a buffer.
HRESULT Publish_BuildMetadataText(_summarylisttag* summary, wchar_t* out, int capacity);
