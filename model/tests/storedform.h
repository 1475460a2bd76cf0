// The stored forms tests compare byte for byte to see that an undo gave the
// project back: a track's record with its events and envelopes, and the
// project's record with every track's. A track's segment-rebuild bit only
// says whether its playback segments are current, a cache state, and is left
// out.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/memorystream.h"
#include "framework/tests/streambytes.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/storage/projectstream.h"
#include "model/storage/trackstream.h"

inline void PersistTrackForComparison(QZTRACK* track, IQzMemoryBufferStream* stream) {
  const uint32_t flags = track->flags;
  track->flags &= ~QZTRACK_F_DIRTY;
  EXPECT_EQ(Track_PersistRecord(track, stream, QZTRACK_PLACE_AT_INDEX, TRUE), S_OK);
  track->flags = flags;
}

inline std::string TrackStoredForm(QZTRACK* track) {
  IQzMemoryBufferStream* stream = nullptr;
  EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
  PersistTrackForComparison(track, stream);
  return StreamBytes(stream);
}

inline std::string ProjectStoredForm(QZPROJECT* project) {
  IQzMemoryBufferStream* stream = nullptr;
  EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
  EXPECT_EQ(Project_PersistRecord(project, stream), S_OK);
  for (int i = 0; i < project->tracks->count; ++i)
    PersistTrackForComparison(*QzList_Item<QZTRACK*>(project->tracks, i), stream);
  return StreamBytes(stream);
}
