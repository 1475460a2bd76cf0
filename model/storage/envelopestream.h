// Envelope lists and envelopes on streams: the payload of the project file's
// envelope chunks and of undo records.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "model/core/envelope.h"

struct QZPROJECT;

// Writes the list header and, when `deep`, the envelope count and records.
HRESULT EnvelopeList_Persist(const EnvelopeList* list, IStream* stream, BOOL deep);
// Reads a list written by EnvelopeList_Persist (or its older form) into
// `list`, owned by `owner`. On failure `list` is left as it was.
HRESULT EnvelopeList_Load(IStream* stream, BOOL deep, QZPROJECT* project, EnvelopeList* list,
                          void* owner);

// One envelope record with its points. E_UNEXPECTED, writing nothing, for an
// envelope without points.
HRESULT Envelope_Persist(const Envelope* envelope, IStream* stream);
// Reads one envelope record (current or older form) and adds the envelope to
// `list`; 1 when the list already holds an envelope of that key.
HRESULT Envelope_Load(IStream* stream, BOOL deep, QZPROJECT* project, EnvelopeList* list);
