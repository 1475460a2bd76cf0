// The disc-authoring application the Make Movie wizard's disc pages look for
// is not on this machine: while one of these lives, the test program's own
// path stands in for it in the App Paths key the pages look it up by (a
// journey leaves the wizard before it would start).
#pragma once

namespace journey {

class AuthoringStandIn {
 public:
  AuthoringStandIn();
  ~AuthoringStandIn();
  AuthoringStandIn(const AuthoringStandIn&) = delete;
  AuthoringStandIn& operator=(const AuthoringStandIn&) = delete;
  bool Made() const { return made_; }

 private:
  bool made_ = false;
};

// Takes the key away, as on a machine without the application.
void RemoveAuthoringApplication();

}  // namespace journey
