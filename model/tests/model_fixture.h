// A project with helpers for tracks, media and events.
#pragma once

#include <gtest/gtest.h>

#include "media/medialist.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/timemapping.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

constexpr int64_t kSecond = 10000000;

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_appPrefs;
    g_appPrefs.audioQuickFadeOn = 0;  // automatic edge fades off unless a test wants them
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
  }
  void TearDown() override {
    Project_Destroy(project, TRUE, TRUE);
    g_appPrefs = saved_;
  }

  QZTRACK* AddTrack(int type, const wchar_t* name = nullptr) {
    QZTRACK* track = nullptr;
    EXPECT_EQ(Project_AddTrack(&track, project, type, -1, name, FALSE), S_OK);
    return track;
  }

  // A media record with one stream of the type and length (video at 25 fps).
  QZMEDIA* Media(const wchar_t* path, int type, int64_t length) {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project->mediaList.FindOrCreateByPath(path, &media), S_OK);
    if (!media->streamCount) {
      MediaStream* stream = media->AddStream(type, length);
      if (type == 3) {
        stream->hasVideoFormat = 1;
        stream->width = 720;
        stream->height = 576;
        stream->pixelFormat = 32;
        stream->SetFrameRate(25.0);
      }
    }
    return media;
  }

  // An event with one active take of the media from the offset.
  QZEVENT* AddEvent(QZTRACK* track, int64_t start, int64_t length, QZMEDIA* media = nullptr, int64_t offset = 0) {
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project, track, start, length), S_OK);
    if (media) {
      QZTAKE pattern{};
      pattern.offset = offset;
      pattern.length = length;
      EXPECT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    }
    return event;
  }

  QZEVENT* EventAt(QZTRACK* track, int index) { return *QzList_Item<QZEVENT*>(track->events, index); }

  // Events in start order, longer first among equal starts.
  static bool InOrder(const QZTRACK* track) {
    for (int i = 1; i < track->events->count; ++i) {
      auto* a = *QzList_Item<QZEVENT*>(track->events, i - 1);
      auto* b = *QzList_Item<QZEVENT*>(track->events, i);
      if (a->start > b->start || (a->start == b->start && a->length < b->length)) return false;
    }
    return true;
  }

  QZPROJECT* project = nullptr;

 private:
  AppPrefs saved_;
};
