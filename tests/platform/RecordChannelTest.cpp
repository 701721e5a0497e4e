#include "platform/RecordChannel.h"

#include <sys/wait.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/ChildProcess.h"

namespace {

// A child that has the channel on its standard input reads the records whole and in
// order, and answers on the same descriptor.
TEST(RecordChannel, ReachesAChildOnItsStandardInputAndCarriesItsAnswerBack) {
  int parent = -1, child = -1;
  ASSERT_TRUE(OpenRecordChannel(parent, child));
  for (const char* r : {"one", "two", "three"}) {
    ASSERT_EQ(SendRecord(parent, reinterpret_cast<const uint8_t*>(r), std::strlen(r)), TRecordSend::Sent);
  }
  std::string error;
  // Reads three records (each one whole read of its own) and writes back how long they were.
  const int pid = StartChildProcess(
      "/usr/bin/python3",
      {"-c", "import os; n=[len(os.read(0, 64)) for _ in range(3)]; os.write(0, bytes(n))"}, error, child);
  CloseRecordChannel(child);
  ASSERT_GT(pid, 0) << error;
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  uint8_t back[8] = {};
  ASSERT_EQ(ReceiveRecord(parent, back, sizeof back), 3);
  EXPECT_EQ(back[0], 3);
  EXPECT_EQ(back[1], 3);
  EXPECT_EQ(back[2], 5);
  EXPECT_EQ(ReceiveRecord(parent, back, sizeof back), -1) << "the child's end closed with it";
  EXPECT_EQ(SendRecord(parent, back, 1), TRecordSend::Gone) << "and no SIGPIPE for sending to it";
  CloseRecordChannel(parent);
  EXPECT_EQ(parent, -1);
}

// A reader that does not keep up never blocks the sender: the channel says full, and a
// record is either sent whole or not at all.
TEST(RecordChannel, AFullChannelRefusesWithoutWaiting) {
  int parent = -1, child = -1;
  ASSERT_TRUE(OpenRecordChannel(parent, child));
  const uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  int sent = 0;
  TRecordSend last = TRecordSend::Sent;
  while (sent < 1000000 && (last = SendRecord(parent, record, sizeof record)) == TRecordSend::Sent) ++sent;
  EXPECT_EQ(last, TRecordSend::Full);
  EXPECT_GT(sent, 100);
  uint8_t got[16];
  int read = 0;
  while (ReceiveRecord(child, got, sizeof got) == 8) ++read;
  EXPECT_EQ(read, sent);
  EXPECT_EQ(ReceiveRecord(child, got, sizeof got), 0) << "nothing there, its sender still open";
  CloseRecordChannel(parent);
  EXPECT_EQ(ReceiveRecord(child, got, sizeof got), -1);
  CloseRecordChannel(child);
}

}  // namespace
