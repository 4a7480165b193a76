// A fake host with a fresh machine in play for the whole test, so that service calls
// and their step boundaries can be made directly, outside a run.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "services/machine.h"
#include "support/fake_host.h"

namespace keytoy {

class MachineTest : public ::testing::Test {
 protected:
  FakeHost fake_;
  Machine machine_{fake_};
  MachineInPlay inPlay_{machine_};
};

// A fresh machine on the fake that stays in play after its run, so that a test can
// look at what the run left and ask the services about it.
class FakeRun {
 public:
  explicit FakeRun(FakeHost& fake) : machine(fake), inPlay_(machine) {}
  RunResult run(const std::function<void()>& entry) { return runProgram(machine, entry); }
  Machine machine;

 private:
  MachineInPlay inPlay_;
};

}  // namespace keytoy
