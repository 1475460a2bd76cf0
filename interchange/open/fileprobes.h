// The content probes of the open-type classifier. Each takes an open file
// handle and leaves its file pointer at 0.
#pragma once

#include <windows.h>

// A PE image: "MZ" in the first 64 bytes read and "PE" at the offset stored at byte 60.
bool FileProbe_IsExecutable(HANDLE file);
// A ZIP archive: the local-file-header signature, or that of a spanned archive.
bool FileProbe_IsZip(HANDLE file);
// Text: no executable, no media signature, no RIFF, no pair of zero bytes at
// an even offset in the first 1,024 bytes, no control code below the space
// but tab, line and page ends, end-of-file mark and escape (in UTF-16 with a
// byte-order mark: no such code unit), and a space, LF or CR among them.
bool FileProbe_IsText(HANDLE file, const wchar_t* path);
// The text test's bytes alone, for a caller that has found the file to be no
// executable and to have no media signature (each asked once).
bool FileProbe_IsTextBody(HANDLE file);
// The text EDL the first 1,022 bytes hold, read as ANSI text: an open type
// (OPENTYPE_EDL_CSV, OPENTYPE_EDL_REEL ... OPENTYPE_EDL_KQX_NARROW) or 0.
// Fewer than 79 characters after the leading zero bytes are never an EDL.
int FileProbe_DetectTextEDL(HANDLE file);
// The probe's walk over bytes already read (the handle version reads them).
int FileProbe_DetectTextEDLInBytes(const unsigned char* data, unsigned count);
// A CD-layout project of the disc library. Stands in until the disc library
// exists: no file is one.
bool FileProbe_IsCDProject(HANDLE file);
// A CD audio track: the extension ".cda".
bool Path_IsCDAudioTrack(const wchar_t* path);
// True when the path ends with the extension (with its dot), in any case.
bool Path_HasExtension(const wchar_t* path, const wchar_t* extension);
