/*
 * Holds one control connection to the lobby server while a game is hosted, and serves what comes
 * down it. Poll opens and refreshes it; Take cuts its bytes into records and hands them to Heard,
 * or, after a datagram record, passes the next block to the discovery responder, whose answer goes
 * back through Reply. A relay call makes Answer begin a second connection, which waits in Answers
 * until HandlePoll names it by its token and gives it to the Adopt hook. Granted and RelayAddress
 * are set and cleared together, and the Spare hook is told of each change.
 */
#include "finder/RelayClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "finder/Discovery.h"
#include "platform/Clock.h"
#include "wire/LittleEndian.h"

namespace {

TRelayHooks Hooks;

void Spare(const std::array<uint8_t, 16>& relay) {
  if (Hooks.Spare != nullptr) Hooks.Spare(relay);
}

// A record's port, where the record names `from`, named `to` instead; every other byte
// stays as it came.
void TranslatePort(uint8_t* record, size_t len, uint16_t from, uint16_t to) {
  TGameRecord r;
  // The port sits at byte 12 of the encoded record. Bytes that do not decode, or that name another
  // port, pass unchanged.
  if (DecodeGameRecord(record, len, r) && r.Port == from) Put16(record + 12, to);
}

// A non-blocking connection to the relay's address and port; -1 when none can be begun.
int ConnectTo(const std::array<uint8_t, 16>& address, int port) {
  sockaddr_storage to{};
  socklen_t len = 0;
  uint32_t v4 = 0;
  if (IsMappedIpv4(address, v4)) {
    auto* a = reinterpret_cast<sockaddr_in*>(&to);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(v4);
    a->sin_port = htons(static_cast<uint16_t>(port));
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&to);
    a->sin6_family = AF_INET6;
    std::memcpy(&a->sin6_addr, address.data(), 16);
    a->sin6_port = htons(static_cast<uint16_t>(port));
    len = sizeof *a;
  }
  const int fd = socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // EINPROGRESS is the usual outcome for a non-blocking socket; whether the connection came about
  // is read in HandlePoll, once the socket turns writable or fails.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), len) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void SetRelayHooks(const TRelayHooks& hooks) { Hooks = hooks; }

THostRelay::THostRelay() { RegisterPollClient(this); }

THostRelay::~THostRelay() {
  UnregisterPollClient(this);
  for (const TAnswer& a : Answers) close(a.Fd);
}

void THostRelay::Wire() {
  if (Wired) return;
  Wired = true;
  Control.OnConnect = [this] {
    // A partial record left from an earlier connection would shift every later one, so the count
    // starts afresh.
    InBytes = 0;
    InDatagram = false;
    const TGameRecordBytes b = EncodeGameRecord(Game);
    Control.Send(b.data(), b.size());
    RefreshAtMs = TickMs() + RefreshMs;
  };
  Control.OnRead = [this](const uint8_t* data, size_t len) { Take(data, len); };
  Control.OnDisconnect = [this] { Lost("closed"); };
  Control.OnError = [this](int, int& code) {
    Lost(std::strerror(code));
    code = 0;
  };
}

void THostRelay::Lost(const char* why) {
  for (const TAnswer& a : Answers) close(a.Fd);
  Answers.clear();
  Retrying = true;
  RetryAtMs = TickMs() + RetryMs;
  if (!Active) return;  // stopped: nothing to say
  if (Granted != 0) {
    std::fprintf(stderr, "kerblam: the relay of the lobby server %s is lost (%s)\n", ServerText.c_str(), why);
    Granted = 0;
    // Cleared before the call, so the hook gets the all-zero address that means no relay.
    RelayAddress = {};
    Spare(RelayAddress);
    Said = false;
  } else if (!Said) {
    std::fprintf(stderr, "kerblam: the lobby server %s does not relay this game (%s)\n", ServerText.c_str(), why);
    Said = true;
  }
}

// The control connection's bytes: records, and after each datagram record its datagram.
void THostRelay::Take(const uint8_t* data, size_t len) {
  // Bytes may arrive split or joined in any way, so a block is acted on only when In is full. The
  // connection is tested for each byte because Heard can close it, and what is left of the data is
  // then dropped.
  for (size_t i = 0; i < len && Control.IsConnected(); ++i) {
    In[InBytes++] = data[i];
    if (InBytes < In.size()) continue;
    InBytes = 0;
    if (InDatagram) {
      InDatagram = false;
      uint32_t relay = 0;
      // The client knows the relay's port, while the responder must see the game's. With relay
      // port 40000 and game port 5000, a record naming 40000 goes in as 5000, and Reply turns 5000
      // back into 40000.
      TranslatePort(In.data(), In.size(), Granted, GamePort);
      if (IsMappedIpv4(RelayAddress, relay)) TakeRelayedDatagram(In.data(), In.size(), relay, Reply, this);
      continue;
    }
    TGameRecord r;
    if (DecodeGameRecord(In.data(), In.size(), r)) Heard(r);
  }
}

void THostRelay::Heard(const TGameRecord& r) {
  switch (r.Kind) {
    case TRecordKind::RelayGranted:
      Granted = r.Port;
      RelayAddress = Control.PeerAddress();
      Spare(RelayAddress);
      Said = false;
      std::fprintf(stderr, "kerblam: the lobby server %s relays this game: players on the internet reach it at %s port %u\n",
                   ServerText.c_str(), AddressText(RelayAddress).c_str(), static_cast<unsigned>(Granted));
      break;
    case TRecordKind::RelayCall:
      if (Granted != 0) Answer(r.Token);
      break;
    case TRecordKind::RelayDatagram:
      InDatagram = Granted != 0;
      InHeader = r;
      break;
    case TRecordKind::AnnounceRefused:
      Control.Close();  // the server holds all it may: asked again later
      break;
    default:
      break;  // a record of a later server
  }
}

// Runs as the responder's callback with the relay as self, and sends the same framing Take reads:
// a header record, then the datagram. The header repeats the address and port of the datagram
// being answered, from InHeader.
void THostRelay::Reply(const uint8_t* data, size_t len, void* self) {
  auto& relay = *static_cast<THostRelay*>(self);
  TGameRecord header;
  header.Kind = TRecordKind::RelayDatagram;
  header.Address = relay.InHeader.Address;
  header.Port = relay.InHeader.Port;
  const TGameRecordBytes b = EncodeGameRecord(header);
  relay.Control.Send(b.data(), b.size());
  std::vector<uint8_t> answer(data, data + len);
  TranslatePort(answer.data(), answer.size(), relay.GamePort, relay.Granted);
  relay.Control.Send(answer.data(), answer.size());
}

void THostRelay::Answer(uint32_t token) {
  if (Answers.size() >= MaxAnswers) return;  // the server lets the call go unanswered
  const int fd = ConnectTo(RelayAddress, ServerPort);
  if (fd >= 0) Answers.push_back({fd, token, TickMs()});
}

void THostRelay::AddPollFds(std::vector<pollfd>& fds) {
  for (const TAnswer& a : Answers) fds.push_back({a.Fd, POLLOUT, 0});
}

void THostRelay::HandlePoll(const pollfd* fds, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    // By descriptor: a handler below may pump again and change the list.
    auto it = std::find_if(Answers.begin(), Answers.end(), [&](const TAnswer& a) { return a.Fd == fds[i].fd; });
    if (it == Answers.end()) continue;
    const TAnswer a = *it;
    // Taken out of the list before anything else happens to the descriptor, so that Lost or Stop,
    // run from a handler, cannot close it a second time.
    Answers.erase(it);
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(a.Fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0 ||
        (fds[i].revents & (POLLERR | POLLHUP)) != 0) {
      close(a.Fd);
      continue;
    }
    TGameRecord named;
    named.Kind = TRecordKind::RelayAnswer;
    named.Token = a.Token;
    const TGameRecordBytes b = EncodeGameRecord(named);
    // A fresh connection's buffer takes 64 bytes whole; one that does not is given up.
    if (send(a.Fd, b.data(), b.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(b.size()) ||
        Hooks.Adopt == nullptr) {
      close(a.Fd);
      continue;
    }
    Hooks.Adopt(a.Fd);  // a client of the game from now on
  }
}

void THostRelay::Poll(const std::string& server, int port, const TGameRecord& game, uint16_t gamePort,
                      uint32_t now) {
  Active = true;
  Game = game;
  GamePort = gamePort;
  Game.Kind = TRecordKind::RelayAsk;
  // Connections still pending after AnswerMs are given up; the unsigned difference stays right
  // when the clock wraps.
  std::erase_if(Answers, [now](const TAnswer& a) {
    if (now - a.SinceMs < AnswerMs) return false;
    close(a.Fd);
    return true;
  });
  if (Control.State() == TClientSocket::TState::Closed) {
    // Only Lost sets Retrying, so the first opening of a hosting does not wait.
    if (Retrying && static_cast<int32_t>(now - RetryAtMs) < 0) return;
    Retrying = false;
    Wire();
    ServerText = server + ":" + std::to_string(port);
    ServerPort = port;
    Control.Open(server, port);
    return;
  }
  // Nothing is sent while the connection is still being made: OnConnect sends the first record and
  // sets the next refresh.
  if (Control.IsConnected() && static_cast<int32_t>(now - RefreshAtMs) >= 0) {
    const TGameRecordBytes b = EncodeGameRecord(Game);
    Control.Send(b.data(), b.size());
    RefreshAtMs = now + RefreshMs;
  }
}

void THostRelay::Stop() {
  const bool was = Active || Control.State() != TClientSocket::TState::Closed;
  // Cleared before closing: should Close lead to Lost, it returns without a message. Lost would
  // also set Retrying, which is why that is reset afterwards.
  Active = false;
  Control.Close();
  for (const TAnswer& a : Answers) close(a.Fd);
  Answers.clear();
  Retrying = false;
  Said = false;
  if (was && Granted != 0) {
    Granted = 0;
    RelayAddress = {};
    Spare(RelayAddress);
  }
}
