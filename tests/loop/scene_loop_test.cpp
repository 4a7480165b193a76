#include <gtest/gtest.h>

#include "loop/scene_loop.h"

namespace keytoy {
namespace {

TEST(SceneLoop, Placeholder) { EXPECT_EQ(kNoScene, 10); }

}  // namespace
}  // namespace keytoy
