// The state one read of a project file carries through its list readers.
#pragma once

#include <windows.h>

#include <cstdint>

#include "persistence/projectfile.h"

struct QZPROJECT;

struct ProjectFileReadContext {
  HANDLE file;
  IQzFileStream* stream;
  QZPROJECT* project;
  ProjectFileJob* job;
  const wchar_t* path;
  BOOL skipMedia;
  BOOL droppedTrack;
  BOOL missingMedia;
  int leftOut;      // records that could not be valid, left out
  int idClass;
  DWORD version;
  int depth;        // nesting of the list being read
  int64_t total;    // bytes after the file header
};

// A record that its reader refuses as damaged (an event's pan/crop, a
// track's motion, a media bin entry) is left out, its owner keeping its
// default, and the read counts it for the user's warning: one damaged
// record does not make the whole project unopenable. Any other failure is
// given back and ends the read.
HRESULT ProjectFileReader_LeaveOutIfDamaged(HRESULT hr);
// The track list of a project file (its payload of `bytes` bytes at the position).
HRESULT ProjectFileReader_ReadTracks(ProjectFileReadContext& context, int64_t bytes);
// An envelope block into the list.
HRESULT ProjectFileReader_ReadEnvelopeBlock(ProjectFileReadContext& context, int64_t bytes, void* list);
// An effect chain list: one instance per chunk into the chain in the slot.
HRESULT ProjectFileReader_ReadChain(ProjectFileReadContext& context, int64_t bytes, void* chainSlot, void* owner,
                                    int ownerContext);
