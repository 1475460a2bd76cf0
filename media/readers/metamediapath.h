// Pseudo media paths: "META:\<kind word>\<body>" names media without a file
// of their own (generated media, image sequences, sub-clips). The path carries
// everything needed to rebuild the media:
//   META:\Video Generator\{class id} (number)[variant]
//   META:\Image Sequence\{first image} (number)[image count][sequence value]
//   META:\SubClip\{source|source} (number)[start|start][length][reversed][layout]
#pragma once

#include <windows.h>

#include <cstdint>

#include "media/readers/stereo3dlayout.h"

enum : int32_t {
  kMetaMediaNone = 0,
  kMetaMediaGenerator = 1,
  kMetaMediaImageSequence = 2,
  kMetaMediaSubClip = 3,
};

constexpr int kMetaMediaNameChars = 260;
constexpr int kMetaMediaMaxStarts = 2;

// The parsed form of a pseudo path; zero-filled before every parse.
struct MetaMediaDescriptor {
  int32_t kind;
  // Generated media: the class id with its braces; image sequence: the first
  // image's path; sub-clip: the source text (paths joined by "|"). A parse
  // returns the last two without their outer braces; a builder stores them in
  // braces ("{%s}").
  wchar_t name[kMetaMediaNameChars];
  int64_t number;         // instance, sequence or sub-clip number
  int32_t variant;        // generated media: the bracket field, -1 when absent
  int32_t imageCount;     // image sequence
  int32_t sequenceValue;  // image sequence: carried, not used by the reader
  int32_t rangeCount;     // sub-clip: starts read (0 to 2)
  int64_t starts[kMetaMediaMaxStarts];  // sub-clip: start in each source, 100 ns
  int64_t length;         // sub-clip: 100 ns
  int32_t reversed;       // sub-clip plays backwards
  Stereo3DLayout layout;  // sub-clip
};

// True when the first six characters are exactly "META:\" (case-sensitive).
BOOL IsMetaMediaPath(const wchar_t* path);
// S_OK; E_POINTER for nulls; E_INVALIDARG without the prefix, without a
// backslash after the kind word, or for a kind word of no kind. Never reads
// past the terminator; a missing closing brace makes the name run to the end.
HRESULT MetaMediaPath_Parse(const wchar_t* path, MetaMediaDescriptor* descriptor);
// Writes the text of the descriptor into `capacity` characters: S_OK when
// complete, S_FALSE when cut at the capacity, E_INVALIDARG for a kind not in
// the table or when no room is left after the name, E_POINTER for nulls. The
// text is always terminated.
HRESULT MetaMediaPath_Build(const MetaMediaDescriptor* descriptor, int capacity, wchar_t* text);
// The same for a descriptor as a parse returns it: image-sequence and sub-clip
// names are put back in braces first.
HRESULT MetaMediaPath_BuildFromParsed(const MetaMediaDescriptor* descriptor, int capacity, wchar_t* text);
// Writes "META:\", the kind word and a backslash as far as the capacity allows
// (nothing for a kind not in the table) and returns the position after them;
// `remaining` gets the characters left, the terminator's included.
int MetaMediaPath_WritePrefix(int32_t kind, wchar_t* text, int capacity, int* remaining);
// The sub-clip prefix followed, when a source is given, by "{" source "}". S_OK,
// S_FALSE when cut, E_POINTER without text, E_INVALIDARG for capacity 0.
HRESULT MetaMediaPath_SubClipPrefix(wchar_t* text, int capacity, const wchar_t* source);
// The class id that replaces a legacy generator name ("Text Surface", "Test
// Pattern Surface", compared case-insensitively, bare or in the braces a
// path's body gives it), or null for any other name.
const wchar_t* MetaMediaPath_LegacyGeneratorId(const wchar_t* name);
// The source text and the first start and length of a sub-clip path.
// E_INVALIDARG for other paths, STRSAFE_E_INSUFFICIENT_BUFFER when the source does not fit.
HRESULT MetaMedia_ResolveSource(const wchar_t* path, wchar_t* source, int size, int64_t range[2]);
