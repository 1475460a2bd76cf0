// The mixer lists of older project files, which the writer no longer
// produces: their audio properties and bus records are turned into the
// current bus record form, so that the pending bus records are alike for old
// and new files. The oldest layout (mixer properties chunk) is not converted.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "persistence/filestream.h"
#include "persistence/projectreadjob.h"

struct QZPROJECT;
struct QZAUDIOPROPS;
struct MixerBusRecord;

// The string that explains QZ_S_MIXERSETTINGSLOST, the detail an oldest mixer
// list adds for a project that did not come from a file of the second or third class.
constexpr UINT kIdsMixerSettingsLost = 1551;

// Reads the mixer list of an older file by its first chunk. Any failure puts
// the position back and gives QZ_E_SHORTRECORD.
HRESULT Mixer_ReadOldList(HANDLE file, IProjectReadJob* job, IQzFileStream* stream, QZPROJECT* project,
                          int64_t listSize);
// The oldest layout: nothing is taken over; the job hears about it unless the
// project came from a file of the second or third class. S_FALSE.
HRESULT Mixer_ReadOldestProperties(HANDLE file, IProjectReadJob* job);
// The older layout: the older properties chunk first (else QZ_E_SHORTRECORD),
// then its bus records. A bus record that cannot be read drops the converted
// buses without failing.
HRESULT Mixer_ReadOlderLayout(HANDLE file, IProjectReadJob* job, IQzFileStream* stream, QZPROJECT* project,
                              int64_t listSize);
// Reads one chunk of the older layout whose payload of `*chunkSize` bytes
// starts at the position: the properties chunk into a QZAUDIOPROPS, a bus
// record chunk into a MixerBusRecord (`record`). E_FAIL for another GUID. The
// position ends after the chunk, whose padded size `*chunkSize` gets.
HRESULT OldMixerChunk_Read(IQzFileStream* stream, int64_t* chunkSize, HANDLE file, const GUID& guid, void* record);

// The stored forms on a stream. A version other than the one each takes (4
// and 1) puts the position back and gives QZ_E_MIXERRECORDVERSION; items
// missing from a record that ends early keep their defaults.
HRESULT OldAudioProperties_Load(IStream* stream, QZAUDIOPROPS* props);
HRESULT OldBusRecord_Load(IStream* stream, MixerBusRecord* record);

// Brings older properties to this machine: the preferences' device and
// driver name when they differ; in every case the master's ports and the
// bus and master assignments that name a port go to the default ports.
void AudioProperties_ResetForOldLayout(QZAUDIOPROPS* props);
// Gives a record of another machine the default ports and pan values.
void MixerBusRecord_ResetForMachine(MixerBusRecord* record);

// Chunk ids of the older layout.
constexpr GUID kChunkOlderAudioProps = {0xA5732516, 0x46CA, 0x4377, {0xA2, 0xB7, 0x98, 0xAC, 0x99, 0x86, 0xDC, 0x36}};
constexpr GUID kChunkOlderBusRecord = {0x59247B00, 0x4FE4, 0x4D66, {0x8A, 0xD6, 0xCF, 0x53, 0x6D, 0x9C, 0x4F, 0x80}};
