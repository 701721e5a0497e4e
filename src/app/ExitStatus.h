// What a run's exit status tells; --help and the README list them.
#pragma once

#include <span>

enum TExitStatus : int {
  exitOk = 0,               // the run did what it was asked
  exitCannotStart = 1,      // no SDL or window, the port could not be listened on, no connection
  exitUsage = 2,            // a bad command line
  exitNotWritten = 3,       // a trace, results or screenshot file could not be written
  exitFrameNotReached = 4,  // the run ended before a screenshot's frame
  exitNoBattle = 5,         // the battle ended before its first round: refused, or the others gone
};

struct TExitStatusInfo {
  TExitStatus Status;
  const char* Meaning;  // one line
};

std::span<const TExitStatusInfo> ExitStatusTable();
