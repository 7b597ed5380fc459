/*
 * Checks that an object can be built and starts with genre 12.
 */
#include <gtest/gtest.h>

#include "audioinfo/audio_information.h"

TEST(Smoke, Builds) {
  audioinfo::AudioInformation2 o;
  EXPECT_EQ(o.infoGenre(), 12);
}
