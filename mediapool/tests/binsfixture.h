// A project with the media pool's bin service, undo files in a scratch
// folder, and helpers that read the bin tree back as text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzerrortext.h"
#include "media/medialist.h"
#include "mediapool/mediabins.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/tests/undo_fixture.h"

// The subtree below the bin as text: bins as "name{...}", references as "#id".
inline std::string TreeText(const MediaBinEntry* bin) {
  std::string out;
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i) {
    const MediaBinEntry* e = MediaBins_ChildAt(bin, i);
    if (!out.empty()) out += ",";
    if (e->kind == kMediaBinKindBin) {
      std::wstring name = e->name ? e->name : L"";
      out += std::string(name.begin(), name.end()) + "{" + TreeText(e) + "}";
    } else {
      out += "#" + std::to_string(e->mediaId);
    }
  }
  return out;
}

class BinsTest : public UndoTest {
 protected:
  MediaBinEntry* Root() { return project->mediaBins; }
  MediaBinEntry* Bin(MediaBinEntry* parent, const wchar_t* name) {
    MediaBinEntry* bin = nullptr;
    EXPECT_EQ(MediaPool_CreateBin(project, parent, name, &bin), S_OK);
    return bin;
  }
  void Ref(MediaBinEntry* parent, uint32_t id) {
    EXPECT_EQ(MediaPool_AddMediaRef(project, parent, -1, id, nullptr), S_OK);
  }
};
