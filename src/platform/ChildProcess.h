// Child processes of the game that must never outlive it: the system sends them
// SIGTERM when this process dies, however it dies.
#pragma once

#include <string>
#include <vector>

// The path of this program's own file.
std::string OwnProgramPath();

// Starts `program` with `args` (argv[1]...) as a child with no inherited descriptors
// but the three standard ones, its standard output on /dev/null and, when `stdinFd` is
// given, its standard input on that descriptor (the parent keeps its own copy). The
// arguments reach the program as they are, through no shell. Returns its process id,
// or -1 with `error` set.
int StartChildProcess(const std::string& program, const std::vector<std::string>& args, std::string& error,
                      int stdinFd = -1);
// Collects the child if it has ended; true while it still runs.
bool ChildRunning(int pid);
// Asks the child to end (SIGTERM), waits up to `waitMs` for it, then kills it; always
// collects it.
void StopChildProcess(int pid, int waitMs);
