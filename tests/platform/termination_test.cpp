/*
 * Checks that the signal watcher records only the first signal caught, while each signal raised,
 * the later one included, still puts one byte on the watcher's pipe.
 */
#include "platform/termination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

namespace {

TEST(Termination, TheFirstSignalIsRecordedAndWakesThePipe) {
  ASSERT_TRUE(Termination::WatchSignals());
  EXPECT_EQ(Termination::Signal(), 0);
  std::raise(SIGHUP);
  EXPECT_EQ(Termination::Signal(), SIGHUP);
  char byte = 0;
  EXPECT_EQ(read(Termination::ReadEnd(), &byte, 1), 1);
  std::raise(SIGTERM);
  EXPECT_EQ(Termination::Signal(), SIGHUP) << "the first one stays the one recorded";
  EXPECT_EQ(read(Termination::ReadEnd(), &byte, 1), 1) << "every signal wakes the watcher";
}

}  // namespace
