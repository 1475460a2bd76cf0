// A file-I/O manager of the test's own for as long as the object lives, so
// that media records open real files through the program's readers. Made
// before the project and gone after it: the program-wide media list is
// emptied before the manager shuts down.
#pragma once

#include <gtest/gtest.h>
#include <ole2.h>

#include "kernel/fileio/qzfileiomgr.h"
#include "media/medialist.h"

namespace test_media {

class FileIOManagerScope {
 public:
  FileIOManagerScope() {
    OleInitialize(nullptr);
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    EXPECT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    QzFileIOMgr_SetInstance(manager_);
  }
  ~FileIOManagerScope() {
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    if (manager_) {
      manager_->Shutdown();
      manager_->Release();
    }
    OleUninitialize();
  }
  FileIOManagerScope(const FileIOManagerScope&) = delete;
  FileIOManagerScope& operator=(const FileIOManagerScope&) = delete;

 private:
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
};

}  // namespace test_media
