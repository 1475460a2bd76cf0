// Installs the real timeline view, undo buffer, job manager, preview and media
// pool services for the whole test program, and takes them back at its end.
#include <gtest/gtest.h>

#include "mediapool/mediabinsmodelservice.h"
#include "persistence/undorecordermodelservice.h"
#include "preview/trimmermodelservice.h"
#include "preview/videocachemodelservice.h"
#include "shell/jobsmodelservice.h"
#include "timeline/busrowsmodelservice.h"
#include "timeline/keyframehostmodelservice.h"
#include "timeline/miditrackportsmodelservice.h"
#include "timeline/recordarmmodelservice.h"
#include "timeline/timelineviewmodelservice.h"

namespace {

// GoogleTest calls SetUp once before the first test and TearDown once after the last, so every
// suite in the program shares these service objects. A test that swaps one of them has to put the
// old one back.
class TimelineUndoServices : public testing::Environment {
 public:
  void SetUp() override {
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    ModelServices_SetTimelineView(TimelineView_ModelService());
    ModelServices_SetTimelineBusRows(TimelineBusRows_ModelService());
    ModelServices_SetKeyframeHost(KeyframeHost_ModelService());
    ModelServices_SetRecordArm(RecordArm_ModelService());
    ModelServices_SetMidiTrackPorts(MidiTrackPorts_ModelService());
    ModelServices_SetJobs(JobManager_ModelService());
    ModelServices_SetVideoCache(VideoCache_ModelService());
    ModelServices_SetTrimmer(Trimmer_ModelService());
    ModelServices_SetMediaBins(MediaBins_ModelService());
  }
  // Empties the slots in the reverse of the order in which SetUp fills them, the undo recorder
  // last. A service added to SetUp needs its nullptr line at the mirrored place here.
  void TearDown() override {
    ModelServices_SetMediaBins(nullptr);
    ModelServices_SetTrimmer(nullptr);
    ModelServices_SetVideoCache(nullptr);
    ModelServices_SetJobs(nullptr);
    ModelServices_SetMidiTrackPorts(nullptr);
    ModelServices_SetRecordArm(nullptr);
    ModelServices_SetKeyframeHost(nullptr);
    ModelServices_SetTimelineBusRows(nullptr);
    ModelServices_SetTimelineView(nullptr);
    ModelServices_SetUndoRecorder(nullptr);
  }
};

// Registered while the globals are initialised, so before main runs the tests. GoogleTest owns the
// environment from then on and deletes it itself.
testing::Environment* const g_services = testing::AddGlobalTestEnvironment(new TimelineUndoServices);

}  // namespace
