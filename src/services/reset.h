// Puts every service back in its start-up state, so that runs (and tests) share nothing.
#pragma once

namespace keytoy {

void resetServices();

}  // namespace keytoy
