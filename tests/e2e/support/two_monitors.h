// The two monitors of XSession::twoMonitors(), in the screen's coordinates: a 5:4 one on
// the left and a 4:3 one right of it, so that each has its own shape.
#pragma once

#include "e2e/support/x_session.h"

namespace keytoy {

constexpr WindowArea kLeftMonitor{0, 0, 0, 1280, 1024};
constexpr WindowArea kRightMonitor{0, 1280, 0, 1024, 768};

}  // namespace keytoy
