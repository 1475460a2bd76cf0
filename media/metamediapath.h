// Pseudo-media paths: "META:\<kind word>\<body>" names media without a file
// of its own (generated media, image sequences, sub-clips).
#pragma once

#include <windows.h>

#include <cstdint>

enum : int32_t {
  kMetaMediaGenerator = 1,
  kMetaMediaImageSequence = 2,
  kMetaMediaSubClip = 3,
};

// The parsed form as far as the model needs it: the kind, the name (generated
// media keep their braces, the other kinds lose the outer ones) and the number.
struct MetaMediaDescriptor {
  int32_t kind;
  wchar_t name[260];
  int64_t number;
  // Sub-clips (media/metamediabuild.cpp).
  int32_t subclipKind;
  int64_t rangeStart;
  int64_t rangeLength;
  int32_t values[3];        // [0] the reverse flag
  int64_t extra;
  uint8_t settings[16];     // stabilization settings block
};

// True when the path begins with "META:\" (case-sensitive).
BOOL IsMetaMediaPath(const wchar_t* path);
// S_OK, E_POINTER for nulls, E_INVALIDARG without the prefix, without a
// backslash after the kind word or for a kind word of no kind.
HRESULT MetaMediaPath_Parse(const wchar_t* path, MetaMediaDescriptor* descriptor);

// Builds the path of a descriptor. Sub-clips:
// "META:\SubClip\{source}(number)kind,start,length,v0,v1,v2,extra[,settings hex]"
// (the settings only when any byte is set).
// E_POINTER for nulls, E_INVALIDARG for a kind other than a sub-clip or an
// empty source, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) when it does not fit.
HRESULT MetaMediaPath_Build(const MetaMediaDescriptor* descriptor, wchar_t* path, int size);
// Parses a sub-clip path with all its fields; E_INVALIDARG for other paths or malformed fields.
HRESULT MetaMediaPath_ParseSubclip(const wchar_t* path, MetaMediaDescriptor* descriptor);
// The source path and the range of a sub-clip path; E_INVALIDARG for other paths.
HRESULT MetaMedia_ResolveSource(const wchar_t* path, wchar_t* source, int size, int64_t range[2]);
