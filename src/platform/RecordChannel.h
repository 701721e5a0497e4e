// A channel of small records between a parent process and one child, both ways: a local
// socket pair that keeps every record whole and in order (SOCK_SEQPACKET), never blocks
// a sender and never raises SIGPIPE when the other side has gone.
#pragma once

#include <cstddef>
#include <cstdint>

// The two ends: the parent's (closed on exec) and the child's, handed to the child as a
// standard descriptor. False when the system has none.
bool OpenRecordChannel(int& parentEnd, int& childEnd);

enum class TRecordSend { Sent, Full, Gone };
// Sends one record whole, or nothing: Full when the other side has not read enough yet,
// Gone when it has closed its end (ended).
TRecordSend SendRecord(int fd, const uint8_t* data, size_t size);

// Reads one record without waiting: its size (0 when none is there yet), or -1 once the
// other end is closed and everything it sent has been read. A record longer than `size`
// is cut, and counts as read.
long ReceiveRecord(int fd, uint8_t* data, size_t size);

void CloseRecordChannel(int& fd);
