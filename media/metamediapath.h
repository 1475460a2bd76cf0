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
};

// True when the path begins with "META:\" (case-sensitive).
BOOL IsMetaMediaPath(const wchar_t* path);
// S_OK, E_POINTER for nulls, E_INVALIDARG without the prefix, without a
// backslash after the kind word or for a kind word of no kind.
HRESULT MetaMediaPath_Parse(const wchar_t* path, MetaMediaDescriptor* descriptor);
