// Control-surface managers for tests: each hands what it hears to the
// function it is made with; a manager still installed when it goes is taken
// back.
#pragma once

#include <functional>
#include <utility>

#include "controlsurface/controlsurface.h"
#include "controlsurface/surfacechannels.h"

class FakeControlSurfaceManager final : public IControlSurfaceManager {
 public:
  using Take = std::function<void(const ControlSurfaceChangeEvent& change, void* object)>;
  explicit FakeControlSurfaceManager(Take take) : take_(std::move(take)) {}
  ~FakeControlSurfaceManager() { ControlSurface_TakeBackManager(this); }
  FakeControlSurfaceManager(const FakeControlSurfaceManager&) = delete;
  FakeControlSurfaceManager& operator=(const FakeControlSurfaceManager&) = delete;
  void QueueChange(const ControlSurfaceChangeEvent& change, void* object) override { take_(change, object); }

 private:
  Take take_;
};

class FakeControlSurfaceChannelList final : public IControlSurfaceChannelList {
 public:
  explicit FakeControlSurfaceChannelList(std::function<void()> rebuild) : rebuild_(std::move(rebuild)) {}
  void Rebuild() override { rebuild_(); }

 private:
  std::function<void()> rebuild_;
};
