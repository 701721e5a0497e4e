/*
 * Starts real programs as children and checks how they begin, run on and end. The tests follow a
 * child by its pid in two ways: ExitStatus waits for it and collects it, while Alive only reads
 * its state from /proc and leaves it uncollected.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Whether a process still runs: it exists and is not a zombie waiting to be collected.
bool Alive(int pid) {
  // Once a process has been collected its entry is gone, the read fails and it counts as ended.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  if (!(stat >> pidField >> name >> state)) return false;
  return state != "Z" && state != "X";
}

int ExitStatus(int pid) {
  int status = 0;
  // A child ended by a signal has no exit code and gives -1.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ChildProcess, InheritsNoDescriptorButTheStandardOnes) {
  const int leaky = open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(leaky, 3);
  std::string error;
  const std::string probe = "[ -e /proc/self/fd/" + std::to_string(leaky) + " ] && exit 1; exit 0";
  const int pid = StartChildProcess("/bin/sh", {"-c", probe}, error);
  ASSERT_GT(pid, 0) << error;
  EXPECT_EQ(ExitStatus(pid), 0) << "descriptor " << leaky << " reached the child";
  close(leaky);
}

TEST(ChildProcess, StopEndsAndCollectsAChildThatWouldRunOn) {
  std::string error;
  const int pid = StartChildProcess("/bin/sleep", {"60"}, error);
  ASSERT_GT(pid, 0) << error;
  EXPECT_TRUE(ChildRunning(pid));
  StopChildProcess(pid, 5000);
  EXPECT_FALSE(Alive(pid));
  EXPECT_FALSE(ChildRunning(pid));
}

TEST(ChildProcess, EndsWhenItsParentIsKilled) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    std::string error;
    // The pid goes through the pipe because the test is not this child's parent and cannot learn
    // it otherwise.
    const int child = StartChildProcess("/bin/sleep", {"60"}, error);
    (void)!write(pipeFds[1], &child, sizeof child);
    pause();  // killed below
    _exit(0);
  }
  int child = -1;
  ASSERT_EQ(read(pipeFds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ASSERT_GT(child, 0);
  EXPECT_TRUE(Alive(child));
  kill(parent, SIGKILL);
  waitpid(parent, nullptr, 0);
  bool ended = false;
  // At most 500 waits of 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && !ended; ++i) {
    ended = !Alive(child);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended) << "the child outlived its killed parent";
  if (!ended) kill(child, SIGKILL);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(ChildProcess, AProgramThatCannotRunEndsAtOnce) {
  std::string error;
  const int pid = StartChildProcess("/nonexistent/program", {}, error);
  // The start still yields a pid; the failure shows only in the exit code.
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ExitStatus(pid), 127);
}

}  // namespace
