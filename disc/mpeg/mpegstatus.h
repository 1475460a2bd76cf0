// The statuses every reader and writer of the MPEG library returns beside
// the standard HRESULTs.
#pragma once

#include <windows.h>

constexpr HRESULT MPEG_E_END_OF_DATA = HRESULT(0x80047000L);  // no more data, or a read at or past the end
constexpr HRESULT MPEG_E_BAD_SYNTAX = HRESULT(0x80047001L);   // a header does not follow its syntax
constexpr HRESULT MPEG_E_NOT_FOUND = HRESULT(0x80047002L);    // a start-code search used up its byte limit
