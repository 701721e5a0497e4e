#include "finder/Matchmaking.h"

#include <cstdio>

#include "finder/Discovery.h"
#include "platform/ClientSocket.h"
#include "platform/Clock.h"
#include "platform/Resolver.h"

namespace {

std::string ServerText;
std::string ServerHost;
int ServerPortNumber = LobbyServerPort;

constexpr uint32_t AnnounceEveryMs = 5000;
TClientSocket Announcer;
bool AnnouncerStarted = false;
uint32_t NextAnnounceMs = 0;

TClientSocket Lister;
TGameRecordBytes Incoming{};
size_t IncomingBytes = 0;
bool ListerWired = false;

// One line on the first failure in a row, so a server that is down does not fill the log.
bool AnnounceFailing = false;
bool ListFailing = false;

void WireAnnouncer() {
  Announcer.OnConnect = [] {
    AnnounceFailing = false;
    std::optional<TGameRecord> hosted = HostedGame();
    if (!hosted) {
      Announcer.Close();  // the battle ended while the connection was made
      return;
    }
    TGameRecord r = *hosted;
    r.Kind = TRecordKind::Announce;
    const TGameRecordBytes bytes = EncodeGameRecord(r);
    Announcer.Send(bytes.data(), bytes.size());
    Announcer.Close();  // what was sent still goes out
  };
  Announcer.OnError = [](int, int& code) {
    if (!AnnounceFailing) {
      std::fprintf(stderr, "kerblam: cannot announce to the lobby server %s\n", ServerText.c_str());
    }
    AnnounceFailing = true;
    code = 0;
  };
}

void TakeListRecord() {
  TGameRecord r;
  if (!DecodeGameRecord(Incoming.data(), Incoming.size(), r) ||
      (r.Kind != TRecordKind::ListEntry && r.Kind != TRecordKind::ListEnd)) {
    Lister.Close();  // not a server of ours
    return;
  }
  if (r.Kind == TRecordKind::ListEnd) {
    Lister.Close();
    return;
  }
  FoundGames.Heard(FoundGameFrom(r, r.Address, true), TickMs());
}

void WireLister() {
  if (ListerWired) return;
  ListerWired = true;
  Lister.OnConnect = [] {
    ListFailing = false;
    IncomingBytes = 0;
    TGameRecord r;
    r.Kind = TRecordKind::ListRequest;
    const TGameRecordBytes bytes = EncodeGameRecord(r);
    Lister.Send(bytes.data(), bytes.size());
  };
  Lister.OnRead = [](const uint8_t* data, size_t len) {
    // The socket may be closed by a record; what follows in this read is dropped then.
    for (size_t i = 0; i < len && Lister.IsConnected(); ++i) {
      Incoming[IncomingBytes++] = data[i];
      if (IncomingBytes < Incoming.size()) continue;
      IncomingBytes = 0;
      TakeListRecord();
    }
  };
  Lister.OnError = [](int, int& code) {
    if (!ListFailing) std::fprintf(stderr, "kerblam: cannot reach the lobby server %s\n", ServerText.c_str());
    ListFailing = true;
    code = 0;
  };
}

}  // namespace

void SetLobbyServer(const std::string& text) {
  ServerText = text;
  ServerHost.clear();
  if (!text.empty() && !SplitHostPort(text, LobbyServerPort, ServerHost, ServerPortNumber)) ServerHost.clear();
}

void PollAnnouncer(uint32_t now) {
  if (ServerHost.empty() || !HostedGame()) {
    AnnouncerStarted = false;
    return;
  }
  if (AnnouncerStarted && static_cast<int32_t>(now - NextAnnounceMs) < 0) return;
  if (!AnnouncerStarted) WireAnnouncer();
  AnnouncerStarted = true;
  NextAnnounceMs = now + AnnounceEveryMs;
  // An attempt still under way after 5 s is given up for the new one.
  Announcer.Open(ServerHost, ServerPortNumber);
}

void StopAnnouncing() {
  Announcer.Close();
  AnnouncerStarted = false;
}

void AskLobbyServer() {
  if (ServerHost.empty()) return;
  WireLister();
  IncomingBytes = 0;
  Lister.Open(ServerHost, ServerPortNumber);
}

void StopAskingLobbyServer() { Lister.Close(); }
