// Open types: what a path given to the open list is, before (1) and after
// (2 to 5) its streams are known. Every road that brings files in (the open
// dialog, a drop on the frame, the command line, the media pool) classifies
// into these, and the open list opens by them. The values are stored in open
// lists and handed between the callers; 0 means "not classified yet".
#pragma once

#include <cstdint>

enum : int {
  OPENTYPE_UNKNOWN = 0,
  OPENTYPE_FILE = 1,         // a file to open as media, not yet examined as media
  OPENTYPE_MEDIA = 2,        // media with neither audio nor video, or whose reader is locked
  OPENTYPE_AUDIO = 3,
  OPENTYPE_VIDEO = 4,
  OPENTYPE_AUDIOVIDEO = 5,
  OPENTYPE_PROJECT = 6,
  OPENTYPE_PLUGIN = 7,       // an executable offered for self-registration
  OPENTYPE_FXPLUGIN = 8,     // a video plug-in dragged from the plug-in explorer (set by that caller)
  OPENTYPE_FXPACKAGE = 9,    // a video plug-in package dragged from the plug-in explorer
  OPENTYPE_TEXT = 10,
  OPENTYPE_SCRIPT = 11,      // ".js", ".cs", ".vb", ".vbs" source
  OPENTYPE_EDL_CSV = 12,     // an EDL written as a quoted CSV table
  OPENTYPE_AAF = 13,
  OPENTYPE_EDL_REEL = 14,    // a text EDL recognised by "REEL UND"
  OPENTYPE_EDL_TITLE = 15,   // a text EDL recognised by "TITLE"
  OPENTYPE_EDL_KQX = 16,     // an edit-controller EDL, wide column header
  OPENTYPE_EDL_KQX_NARROW = 17,
  OPENTYPE_CDPROJECT = 18,   // a CD-layout project of the disc library
  OPENTYPE_ARCHIVE = 19,     // a ZIP archive
  OPENTYPE_CDTRACK = 20,     // a CD audio track (".cda")
  OPENTYPE_PEAKFILE = 21,    // a peak file (".qzk")
  OPENTYPE_DEVICEPATH = 22,  // no file, but the device explorer knows the path
  OPENTYPE_LAST = OPENTYPE_DEVICEPATH,
};

// The bit of an open type in a list's type mask (bit type - 1).
constexpr uint32_t OpenType_Bit(int type) { return type > 0 && type <= 32 ? 1u << (type - 1) : 0; }
// Media whose streams are known.
constexpr bool OpenType_IsMedia(int type) { return type >= OPENTYPE_MEDIA && type <= OPENTYPE_AUDIOVIDEO; }
// The text EDLs, which the open list puts right after its projects.
constexpr bool OpenType_IsTextEDL(int type) {
  return type == OPENTYPE_EDL_CSV || (type >= OPENTYPE_EDL_REEL && type <= OPENTYPE_EDL_KQX_NARROW);
}
// Projects and imports: what follows them in a list is opened behind their load.
constexpr bool OpenType_IsProjectOrImport(int type) {
  return type == OPENTYPE_PROJECT || (type >= OPENTYPE_EDL_CSV && type <= OPENTYPE_CDPROJECT);
}

// The list's own entry flags (the upper 16 bits are the caller's).
enum : uint32_t {
  OPENF_MULTI = 0x1,
  OPENF_FIRST = 0x2,
  OPENF_LAST = 0x4,
  OPENF_RANGE = 0x8,          // media start and length given by the caller
  OPENF_UNDO_BEGIN = 0x40,    // opening this entry opens the list's undo step
  OPENF_UNDO_END = 0x80,      // opening this entry closes it
  OPENF_INSERT_TIME = 0x100,  // insertTime holds where to place the media
  OPENF_CALLER_MASK = 0xFFFF0000u,
};
