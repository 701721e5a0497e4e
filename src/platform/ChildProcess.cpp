#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Closes every descriptor from 3 up, so that a child never holds the game's sockets
// open (a host's port or a client's connection would outlive the game in it).
void CloseInheritedDescriptors() {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
#endif
  const long max = sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < (max > 0 ? max : 1024); ++fd) close(static_cast<int>(fd));
}

void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

std::string OwnProgramPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  return path;
}

int StartChildProcess(const std::string& program, const std::vector<std::string>& args, std::string& error,
                      int stdinFd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the game died before the line above
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    // dup2 leaves the copy open across exec, whatever the original's flags.
    if (stdinFd >= 0 && stdinFd != STDIN_FILENO) dup2(stdinFd, STDIN_FILENO);
    CloseInheritedDescriptors();
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

bool ChildRunning(int pid) {
  if (pid <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  return r == 0;
}

void StopChildProcess(int pid, int waitMs) {
  if (pid <= 0) return;
  if (!ChildRunning(pid)) return;
  kill(pid, SIGTERM);
  for (int waited = 0; waited < waitMs; waited += 10) {
    if (!ChildRunning(pid)) return;
    SleepMs(10);
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}
