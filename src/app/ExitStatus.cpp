/*
 * Pairs each exit status with a one-line meaning in a constant table that callers can walk without
 * knowing its length.
 */
#include "app/ExitStatus.h"

namespace {

const TExitStatusInfo ExitStatuses[] = {
    {exitOk, "the run did what it was asked (a scripted battle ran and ended)"},
    {exitCannotStart, "no display or SDL, the port could not be listened on, or no connection to the host"},
    {exitUsage, "a bad command line"},
    {exitNotWritten, "a trace, results or screenshot file could not be written"},
    {exitFrameNotReached, "the run ended before a screenshot's frame"},
    {exitNoBattle, "the battle ended before its first round (refused by the host, the host gone, or every client gone)"},
};

}  // namespace

// The span only views the static array, which lasts the whole run.
std::span<const TExitStatusInfo> ExitStatusTable() { return ExitStatuses; }
