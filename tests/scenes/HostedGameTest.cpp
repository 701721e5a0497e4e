/*
 * Hosts a real game in the test process and questions it with UDP datagrams over loopback. The
 * fixture starts hosting before each test; a test sends its queries, then pumps the message loop
 * to give the host its turn and gathers the replies. Everything runs on one thread of control, so
 * sending must come before pumping. What the host reports depends on globals such as Scene,
 * SlotSocket and RoundRunning, which some tests set directly and which must be put back for the
 * next one.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SessionFixture.h"
#include "finder/Discovery.h"
#include "link/Sockets.h"
#include "platform/MessagePump.h"
#include "scenes/HostStart.h"
#include "scenes/LobbyGlue.h"
#include "scenes/Scenes.h"
#include "wire/GameRecord.h"

namespace {

TGameRecord Game(TRecordKind kind, uint16_t port) {
  TGameRecord r;
  r.Kind = kind;
  r.Port = port;
  r.Players = 3;
  return r;
}

// The host's side over loopback: a raw UDP peer asks on 127.0.0.1 only.
class Responder : public ::testing::Test {
 protected:
  TDrawTarget Draw;
  // Stays -1 if SetUp stops at its assertion; TearDown still runs then, and closing -1 merely
  // fails.
  int Peer = -1;

  void SetUp() override {
    ResetGameState();
    InstallSocketHandlers();
    InstallScenes();
    // Must precede HostStart. Port 0 asks the system for a free port, so Send looks up the real
    // one through ServerPort().
    SessionPort = 0;
    Scene = scHostStart;
    LocalPlayer.Name[0] = 'H';
    HostStart();
    ASSERT_EQ(Scene, scBattle);
    Peer = socket(AF_INET, SOCK_DGRAM, 0);
    timeval t{0, 200000};
    setsockopt(Peer, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  void TearDown() override {
    close(Peer);
    CloseHosting();
    // SessionPort is global: the 0 from SetUp would otherwise carry over into later tests.
    SessionPort = GamePort;
    ResetGameState();
  }
  void Send(const uint8_t* data, size_t n) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(ServerPort()));
    sendto(Peer, data, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  void Query(uint32_t token) {
    // A default record is already a query, so only the token needs setting.
    TGameRecord q;
    q.Token = token;
    const TGameRecordBytes b = EncodeGameRecord(q);
    Send(b.data(), b.size());
  }
  // Pumps the host a while and collects what came back.
  std::vector<std::vector<uint8_t>> Answers() {
    std::vector<std::vector<uint8_t>> out;
    // Runs all 20 rounds even after an answer, so a duplicate is caught and an empty result means
    // lasting silence.
    for (int i = 0; i < 20; ++i) {
      PumpMessages(5);
      uint8_t buffer[600];
      for (;;) {
        const ssize_t n = recv(Peer, buffer, sizeof buffer, MSG_DONTWAIT);
        // Only a negative result means nothing is waiting; an empty datagram gives 0 and is kept
        // as an answer.
        if (n < 0) break;
        out.emplace_back(buffer, buffer + n);
      }
    }
    return out;
  }
};

TEST_F(Responder, AnswersAQueryWithItsGameNoLargerThanTheQuery) {
  Query(0x5150);
  const auto answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].size(), GameRecordSize);
  TGameRecord a;
  ASSERT_TRUE(DecodeGameRecord(answers[0].data(), answers[0].size(), a));
  EXPECT_EQ(a.Kind, TRecordKind::Answer);
  EXPECT_EQ(a.Token, 0x5150u);
  EXPECT_EQ(a.Port, ServerPort());
  EXPECT_EQ(a.Players, 1);
  EXPECT_EQ(a.State, TGameState::Open);
  EXPECT_EQ(a.Name[0], 'H');
  EXPECT_EQ(a.Address, (std::array<uint8_t, 16>{}));
  EXPECT_EQ(a.Abilities, 1) << "the hint: this host answers ability queries";
}

// The responder listens on IPv6 too: a lobby asking on ::1 is answered there.
TEST_F(Responder, AnswersOnIPv6AsWell) {
  const int peer6 = socket(AF_INET6, SOCK_DGRAM, 0);
  ASSERT_GE(peer6, 0);
  timeval t{0, 200000};
  setsockopt(peer6, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  TGameRecord q;
  q.Token = 0x6666;
  const TGameRecordBytes b = EncodeGameRecord(q);
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_addr = in6addr_loopback;
  to.sin6_port = htons(static_cast<uint16_t>(ServerPort()));
  ASSERT_EQ(sendto(peer6, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(b.size()));
  std::vector<uint8_t> answer;
  // Stops at the first answer, or gives up after 100 pumps.
  for (int i = 0; i < 100 && answer.empty(); ++i) {
    PumpMessages(5);
    uint8_t buffer[600];
    const ssize_t n = recv(peer6, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) answer.assign(buffer, buffer + n);
  }
  close(peer6);
  TGameRecord a;
  ASSERT_TRUE(DecodeGameRecord(answer.data(), answer.size(), a));
  EXPECT_EQ(a.Kind, TRecordKind::Answer);
  EXPECT_EQ(a.Token, 0x6666u);
}

TEST_F(Responder, SaysWhetherNewcomersAreTaken) {
  struct Case {
    int ClientSlots;
    bool Running;
    int Phase;
    TGameState Want;
  };
  // Full outranks Running, as the last case shows, and a nonzero phase counts as running even
  // before RoundRunning is set.
  const Case cases[] = {{0, false, 0, TGameState::Open},    {3, false, 0, TGameState::Open},
                        {3, true, 10, TGameState::Running}, {3, false, 3, TGameState::Running},
                        {9, false, 0, TGameState::Full},    {9, true, 10, TGameState::Full}};
  for (const Case& c : cases) {
    // Slot 0 is the host's own. With 3 client slots, slots 1 to 3 get the made-up handles 101 to
    // 103, the rest -1, and Players must be 4.
    for (int s = 1; s < MaxPlayers; ++s) SlotSocket[s] = s <= c.ClientSlots ? 100 + s : -1;
    RoundRunning = c.Running;
    ScreenPhase = c.Phase;
    const TGameRecord r = DescribeHostedGame().value();
    EXPECT_EQ(r.Players, 1 + c.ClientSlots);
    EXPECT_EQ(r.State, c.Want) << c.ClientSlots << " " << c.Running << " " << c.Phase;
  }
  // Clears the made-up handles before TearDown, which closes hosting before it resets the game
  // state.
  for (int s = 1; s < MaxPlayers; ++s) SlotSocket[s] = -1;
  RoundRunning = false;
  ScreenPhase = 0;
}

TEST_F(Responder, DropsWhatIsNotAQueryAndAnswersEachSourceOnlyAFewTimesASecond) {
  const TGameRecordBytes answer = EncodeGameRecord(Game(TRecordKind::Answer, 1));
  // A valid query with one byte too many, so only its length can get it dropped.
  std::vector<uint8_t> padded(GameRecordSize + 1, 0);
  const TGameRecordBytes query = EncodeGameRecord(TGameRecord{});
  std::memcpy(padded.data(), query.data(), GameRecordSize);
  const std::vector<std::vector<uint8_t>> junk = {
      {}, {'K', 'B', 'L', 'M'}, std::vector<uint8_t>(answer.begin(), answer.end()), padded,
      std::vector<uint8_t>(500, 0xFF), std::vector<uint8_t>(query.begin(), query.end() - 1)};
  for (const auto& j : junk) Send(j.data(), j.size());
  EXPECT_TRUE(Answers().empty());
  // All 50 are sent before the host is pumped, so they reach it as one burst.
  for (int i = 0; i < 50; ++i) Query(static_cast<uint32_t>(i));
  const auto answers = Answers();
  EXPECT_GE(answers.size(), 1u);
  EXPECT_LE(answers.size(), TQueryLimiter::Burst + 1);
}

TEST_F(Responder, IsSilentOnceHostingHasEnded) {
  Scene = scTitle;  // the last client left: the server stays open, the game is over
  Query(1);
  EXPECT_TRUE(Answers().empty());
  // Back to the battle scene, so that the second silence comes from the closed server and not from
  // the scene.
  Scene = scBattle;
  CloseServer();
  Query(2);
  EXPECT_TRUE(Answers().empty());
}

}  // namespace
