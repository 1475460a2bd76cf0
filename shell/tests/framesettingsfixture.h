// The frame over a settings key of the test's own: emptied before and after,
// it stands in for the program's application key while the test runs, so
// what the frame stores at close and reads at start stays inside the test.
// The frame is placed at the test's rectangle, again after a reopening.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "kernel/base/qzmetric.h"
#include "shell/frame/frame.h"
#include "shell/app/programstate.h"
#include "shell/tests/framefixture.h"

namespace framefixture {

class FrameOwnSettingsTest : public FrameTest {
 protected:
  // The frame's place: left, top, width and height.
  static constexpr RECT kDefaultFrameRect{0, 0, 1000, 700};

  FrameOwnSettingsTest(const wchar_t* product, DWORD version, RECT frameRect = kDefaultFrameRect)
      : product_(product), version_(version), frameRect_(frameRect) {}

  void SetUp() override {
    QzMetric_DeleteUserMetrics(product_, version_);
    ASSERT_EQ(QzMetric_Open(product_, version_, nullptr, &key), S_OK);
    savedKey = g_appState.applicationKey;
    g_appState.applicationKey = key;
    FrameTest::SetUp();
    Size();
  }
  void TearDown() override {
    FrameTest::TearDown();
    g_appState.applicationKey = savedKey;
    QzMetric_Close(key);
    QzMetric_DeleteUserMetrics(product_, version_);
  }

  void Size() {
    SetWindowPos(frame, nullptr, frameRect_.left, frameRect_.top, frameRect_.right, frameRect_.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The frame closed and made again over the same settings, as at a restart.
  void Reopen() {
    Frame_Teardown(g_appState.instance);
    frame = Frame_Create(g_appState.instance, nullptr);
    ASSERT_NE(frame, nullptr);
    Size();
  }
  // A child's window rectangle in the frame's client coordinates.
  RECT ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  HQZMETRIC key = nullptr;
  HQZMETRIC savedKey = nullptr;

 private:
  const wchar_t* product_;
  DWORD version_;
  RECT frameRect_;
};

}  // namespace framefixture
