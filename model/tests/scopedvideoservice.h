// Installs a model service for the life of the object and takes it back after,
// so that a test can run with a real or a fake implementation behind it.
#pragma once

template <typename Service>
class ScopedVideoService {
 public:
  ScopedVideoService(void (*install)(Service*), Service* service) : install_(install) { install_(service); }
  ~ScopedVideoService() { install_(nullptr); }
  ScopedVideoService(const ScopedVideoService&) = delete;
  ScopedVideoService& operator=(const ScopedVideoService&) = delete;

 private:
  void (*install_)(Service*);
};
