// A project with undo for the edit-list tests, with helpers that build
// timelines and read lists from text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/edl/cmxedl.h"
#include "interchange/edl/edlrow.h"
#include "interchange/edl/edltable.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "persistence/tests/undo_fixture.h"

class EdlTest : public UndoTest {
 public:
  QZTRACK* AddTrack(int type, QZPROJECT* in = nullptr);
  // An event with one active take of the (offline) media file.
  QZEVENT* AddEvent(QZTRACK* track, int64_t start, int64_t length, const wchar_t* path, int64_t offset = 0);

  // The table of the project as text.
  std::string Export(QZPROJECT* from, HRESULT* result = nullptr);
  HRESULT ReadTable(const std::string& text, QZPROJECT* into = nullptr);
  HRESULT ReadText(const std::string& text, int dialect, QZPROJECT* into = nullptr);

  std::vector<QZTRACK*> Tracks(QZPROJECT* of = nullptr);
  std::vector<QZEVENT*> Events(QZTRACK* track);
  int EventCount(QZPROJECT* of = nullptr);
  // The error details the last read left, taken.
  std::vector<std::wstring> TakeDetails();
};

constexpr int64_t kSecond = 10000000;
