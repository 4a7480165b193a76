#include <gtest/gtest.h>

#include <vector>

#include "services/interrupt.h"
#include "services/keyboard.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"

namespace keytoy {
namespace {

using InterruptTest = MachineTest;

TEST_F(InterruptTest, FlushEmptiesTheKeyQueueAndCopiesTheRegisters) {
  queuePress({0x1E, 0});
  int number = 0x21;
  RegisterRecord in{0x0C00, 1, 2, 3, 4, 5, 6, 0xFFFF};
  RegisterRecord out;
  callInterrupt(number, in, out);
  EXPECT_EQ(machine().keyboard.queueCount, 0);
  EXPECT_EQ(number, 0x21);
  EXPECT_EQ(out.ax, 0x0C00);
  EXPECT_EQ(out.di, 6);
  EXPECT_EQ(out.flags, 0x0FD5);
}

TEST_F(InterruptTest, NumberAboveTheRangeIssuesNothing) {
  queuePress({0x1E, 0});
  int number = 256;
  RegisterRecord in{0x0C00};
  RegisterRecord out{7, 7, 7, 7, 7, 7, 7, 7};
  callInterrupt(number, in, out);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(out.ax, 7);
  EXPECT_EQ(out.flags, 7);
  EXPECT_EQ(machine().keyboard.queueCount, 1);
}

struct RefusedCall {
  int number;
  uint16_t ax;
};

TEST(InterruptRefused, OtherCallsAreIllegalFunctionCalls) {
  const std::vector<RefusedCall> calls = {
      {0x21, 0x0C01}, {0x21, 0x0C06}, {0x21, 0x4C00}, {0x16, 0x0C00}, {-1, 0x0C00}};
  for (const RefusedCall& call : calls) {
    SCOPED_TRACE(testing::Message() << call.number << " " << call.ax);
    FakeHost fake;
    RunResult result = runOnFakeHost(fake, [&] {
      setCurrentProcedure("sceneLoop");
      RegisterRecord in;
      in.ax = call.ax;
      RegisterRecord out;
      int number = call.number;
      callInterrupt(number, in, out);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.reason, EndReason::Error);
    EXPECT_EQ(fake.messages,
              (std::vector<std::string>{"Illegal function call in callInterrupt, sceneLoop"}));
  }
}

}  // namespace
}  // namespace keytoy
