// The longest name a document handed to the system's XML reader may hold.
// Wine's reader formats the names of some fatal errors (an attribute without
// a value, a tag mismatch, an undefined entity) into a fixed buffer on its
// stack and overruns it with a long name, so a damaged file could crash the
// program; no document of ours or of a plug-in has names near this length.
#pragma once

#include <windows.h>

constexpr size_t kXmlLongestName = 256;

// Whether every element, attribute and entity name of the document (UTF-8,
// or UTF-16 with its byte order mark) is at most kXmlLongestName units
// long. Comments, processing instructions, CDATA sections, quoted values and
// text are not names.
bool Xml_NamesFit(const void* bytes, DWORD count);
