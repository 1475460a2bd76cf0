// The arguments the chunk dispatch's readers take beside their object.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

struct ChunkTrackArgs {
  QZTRACK* track;        // out: the track read
};
struct ChunkEventArgs {
  QZPROJECT* project;
  QZEVENT* event;        // out: the event read
  int activeTake;        // out: index of the active take, -1 for none
};
struct ChunkTakeArgs {
  QZPROJECT* project;
  BOOL active;
};
struct ChunkEnvelopeArgs {
  QZPROJECT* project;
  void* owner;
};
struct ChunkProjectArgs {
  DWORD version;         // out: the file's format version
};
struct ChunkPrerenderedArgs {
  DWORD index;
};
