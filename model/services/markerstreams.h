// What the model asks of the persistence layer for markers: their stream
// form, for the undo records of kind 10. The persistence layer implements
// it; start-up installs it.
#pragma once

#include <windows.h>
#include <objidl.h>

struct _qzmarker;
struct tQZLIST;

struct IModelMarkerStreams {
  virtual HRESULT Persist(const _qzmarker* marker, IStream* stream) = 0;
  // Reads one marker into the list at the index (replacing one there, else appended).
  virtual HRESULT Load(IStream* stream, tQZLIST* list, int index) = 0;

 protected:
  ~IModelMarkerStreams() = default;
};

// Installs the implementation (null takes it back).
void ModelServices_SetMarkerStreams(IModelMarkerStreams* service);
IModelMarkerStreams* ModelServices_GetMarkerStreams();

// E_NOTIMPL without an implementation.
HRESULT MarkerStreams_Persist(const _qzmarker* marker, IStream* stream);
HRESULT MarkerStreams_Load(IStream* stream, tQZLIST* list, int index);
