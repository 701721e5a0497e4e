#include "app/LocalPlayers.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

#include "app/InputPipe.h"
#include "app/MainForm.h"
#include "app/Options.h"
#include "common/Buttons.h"
#include "link/Sockets.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/RecordChannel.h"
#include "prefs/LocalProfiles.h"
#include "prefs/Settings.h"
#include "scenes/BattleScene.h"
#include "scenes/Prediction.h"
#include "screens/RoundButtons.h"
#include "types/GameState.h"

namespace {

constexpr int KeysSeat = -1;  // the seat's pad id when it plays on the keyboard's second set
constexpr uint32_t LeaveWaitMs = 3000;

struct TSeat {
  int32_t Pad = KeysSeat;  // SDL's instance id of its pad, or KeysSeat
  int Number = 0;          // its player's number on this machine: 2, 3, ...
  int PadNumber = 0;       // the pad's place among those plugged in when it joined (from 1); 0: keys
  std::string Name;
  uint8_t Body = 0;
  uint32_t Colour = 0;
  int Pid = -1;
  int Fd = -1;             // the parent's end of its buttons' channel
  uint32_t Sent = 0;       // records sent
  uint16_t Held = 0;       // the buttons of its last record
  uint16_t Owed = 0;       // pressed in a frame whose record found the channel full
  // What the child told of its inputs, the latest last, its rounds counted as this
  // machine counts them (RoundOffset added).
  std::deque<TInputReport> Reports;
  std::optional<int32_t> RoundOffset;
};
constexpr size_t ReportsKept = 256;

struct TLeaving {
  int Pid;
  uint32_t Since;
};

std::string Program;  // empty: this program's own file
std::vector<TSeat> Seats;
std::vector<TLeaving> Leaving;
// The buttons each pad without a player held in the last frame, by instance id.
std::vector<std::pair<int32_t, uint16_t>> FreePadsHeld;
uint16_t KeysHeld = 0;  // the second set's buttons in the last frame, while nobody plays on them

uint16_t SecondKeyButtons() { return KeyboardSetButtons(Main->DI, 1); }

bool PadHasSeat(int32_t id) {
  return std::any_of(Seats.begin(), Seats.end(), [id](const TSeat& s) { return s.Pad == id; });
}

// This machine's own player keeps the first pad that no other player holds; in a battle
// and in the lobby every other free pad is kept apart, so that its choose button adds a
// player instead of choosing for the first one. Elsewhere free pads work the menus
// together, as they always have.
void SetPadRoles() {
  bool firstFree = true;
  for (int32_t id : Main->Pads.Ids()) {
    const bool seat = PadHasSeat(id);
    const bool apart = seat || ((Scene == scBattle || Scene == scLobby) && !firstFree);
    if (!seat) firstFree = false;
    Main->Pads.SetApart(id, apart);
  }
}

int NextNumber() {
  int n = 2;
  while (std::any_of(Seats.begin(), Seats.end(), [n](const TSeat& s) { return s.Number == n; })) ++n;
  return n;
}

// Where this machine's battle is: its own server, or the host it joined.
bool BattleTarget(std::string& address, int& port) {
  if (Scene != scBattle) return false;
  if (LocalPlayerId == 0) {
    if (!ServerListening()) return false;
    address = "127.0.0.1";
    port = ServerPort();
    return true;
  }
  if (LocalPlayerId < 0) return false;
  ClientTarget(address, port);
  return !address.empty();
}

// Starts a seat's child, joined to this machine's battle; false when it cannot be (yet).
bool StartSeat(TSeat& s) {
  std::string address;
  int port = 0;
  if (!BattleTarget(address, port)) return false;
  int childEnd = -1;
  if (!OpenRecordChannel(s.Fd, childEnd)) {
    std::fprintf(stderr, "kerblam: cannot open the buttons' channel of player %d\n", s.Number);
    return false;
  }
  std::vector<std::string> args = {"--join", address, "--port", std::to_string(port), "--local-player",
                                   LocalPlayerArgument(s.Name, s.Body, s.Colour)};
  if (!Options.TracePath.empty()) {
    args.push_back("--trace");
    args.push_back(Options.TracePath + ".p" + std::to_string(s.Number));
  }
  std::string error;
  s.Pid = StartChildProcess(Program.empty() ? OwnProgramPath() : Program, args, error, childEnd);
  CloseRecordChannel(childEnd);
  if (s.Pid < 0) {
    std::fprintf(stderr, "kerblam: cannot start player %d (%s)\n", s.Number, error.c_str());
    CloseRecordChannel(s.Fd);
    return false;
  }
  s.Sent = 0;
  return true;
}

// A player for the next round: started at once in a battle; from the lobby, once the
// practice it leads to hosts.
void AddSeat(int32_t pad, int padNumber) {
  TSeat s;
  s.Pad = pad;
  s.PadNumber = padNumber;
  s.Number = NextNumber();
  if (s.Number > MaxLocalPlayers) return;
  const TLocalProfile profile = LocalProfile(s.Number);
  s.Name = profile.Name;
  s.Body = profile.BodyType;
  s.Colour = 0xFF000000u | profile.Colour;
  if (Scene == scBattle && !StartSeat(s)) return;
  Seats.push_back(s);
  LocalPlayersShown = LocalPlayerLabels();
}

// Its channel closed, the child leaves the battle and ends on its own; one that does
// not is killed after a while.
std::vector<TSeat>::iterator RemoveSeat(std::vector<TSeat>::iterator it) {
  CloseRecordChannel(it->Fd);
  if (it->Pid > 0) Leaving.push_back({it->Pid, TickMs()});
  const auto next = Seats.erase(it);
  LocalPlayersShown = LocalPlayerLabels();
  return next;
}

uint16_t FreePadPressed(int32_t id, uint16_t now) {
  auto it = std::find_if(FreePadsHeld.begin(), FreePadsHeld.end(), [id](const auto& p) { return p.first == id; });
  if (it == FreePadsHeld.end()) {
    FreePadsHeld.emplace_back(id, now);
    return now;
  }
  const uint16_t pressed = static_cast<uint16_t>(now & ~it->second);
  it->second = now;
  return pressed;
}

// Where players join and leave: at the round buttons, and in the lobby (for the practice
// it starts).
bool SeatsChangeHere() { return RoundMenuLive() || (Scene == scLobby && ScreenPhase == 1); }

// A player whose pad was unplugged, if any: the next free pad's choose button takes it
// over, in a round too, instead of adding another.
TSeat* PadlessSeat(const std::vector<int32_t>& ids) {
  for (TSeat& s : Seats) {
    if (s.Pad != KeysSeat && std::find(ids.begin(), ids.end(), s.Pad) == ids.end()) return &s;
  }
  return nullptr;
}

// Pads and keys without a player: the choose button (bomb key) adds one.
void WatchFreeInputs() {
  const bool menu = SeatsChangeHere();
  bool first = true;
  const std::vector<int32_t> ids = Main->Pads.Ids();
  for (size_t i = 0; i < ids.size(); ++i) {
    const int32_t id = ids[i];
    if (PadHasSeat(id)) continue;
    if (first) {  // this machine's own player's
      first = false;
      continue;
    }
    const uint16_t now = PadSetButtons(RememberedControlBindings().Pad, Main->Pads.ReadPad(id));
    const uint16_t pressed = FreePadPressed(id, now);
    if ((pressed & btnA) == 0) continue;
    if (TSeat* padless = PadlessSeat(ids)) {
      padless->Pad = id;
      padless->PadNumber = static_cast<int>(i) + 1;
      padless->Held = now;  // the press that took it over lays no bomb
      LocalPlayersShown = LocalPlayerLabels();
    } else if (menu) {
      AddSeat(id, static_cast<int>(i) + 1);
    }
  }
  std::erase_if(FreePadsHeld, [](const auto& p) { return PadHasSeat(p.first); });
  if (!PadHasSeat(KeysSeat)) {
    const uint16_t now = SecondKeyButtons();
    const uint16_t pressed = static_cast<uint16_t>(now & ~KeysHeld);
    KeysHeld = now;
    if (menu && (pressed & btnA)) AddSeat(KeysSeat, 0);
  }
}

// The children's reports of the inputs they sent.
void ReadReports() {
  for (TSeat& s : Seats) {
    uint8_t data[InputReportSize + 1];
    for (long n; s.Fd >= 0 && (n = ReceiveRecord(s.Fd, data, sizeof data)) > 0;) {
      TInputReport r;
      if (!DecodeInputReport(data, static_cast<size_t>(n), r)) continue;
      // The child counts the rounds it has seen start; its first report comes in the
      // round whose first set waits for it, the one running here.
      if (!s.RoundOffset) s.RoundOffset = BattleRoundsStarted - r.Round;
      r.Round += *s.RoundOffset;
      s.Reports.push_back(r);
      if (s.Reports.size() > ReportsKept) s.Reports.pop_front();
    }
  }
}

void SendRecords() {
  const bool menu = SeatsChangeHere();
  for (auto it = Seats.begin(); it != Seats.end();) {
    TSeat& s = *it;
    // A pad unplugged reads as released: its player stands still, and stays.
    const uint16_t held = s.Pad == KeysSeat ? SecondKeyButtons()
                                            : PadSetButtons(RememberedControlBindings().Pad, Main->Pads.ReadPad(s.Pad));
    const uint16_t pressed = static_cast<uint16_t>((held & ~s.Held) | s.Owed);
    s.Held = held;
    if (menu && (pressed & btnB)) {
      it = RemoveSeat(it);
      continue;
    }
    if (s.Fd < 0) {  // not started yet
      ++it;
      continue;
    }
    const TButtonRecord r{s.Sent + 1, pressed, held};
    const auto bytes = EncodeButtonRecord(r);
    const TRecordSend sent = SendRecord(s.Fd, bytes.data(), bytes.size());
    if (sent == TRecordSend::Sent) {
      s.Sent = r.Number;
      s.Owed = 0;
    } else if (sent == TRecordSend::Full) {
      s.Owed = pressed;  // carried to the next record, so that a press is never lost
    }
    ++it;
  }
}

}  // namespace

void SetLocalPlayerProgram(const std::string& path) { Program = path; }

std::string LocalPlayerArgument(const std::string& name, uint8_t body, uint32_t colour) {
  static const char* hex = "0123456789ABCDEF";
  std::string a;
  for (unsigned char c : name.substr(0, MaxProfileNameBytes)) {
    if (c == 0) break;
    a += hex[c >> 4];
    a += hex[c & 15];
  }
  char rest[16];
  std::snprintf(rest, sizeof rest, ":%u:%06X", static_cast<unsigned>(body & 3), static_cast<unsigned>(colour & 0xFFFFFF));
  return a + rest;
}

void FeedLocalPlayers() {
  if (Main == nullptr) return;
  // The picture that runs ahead shows these players' moves as soon as they are sent.
  KnownLocalInput = LocalPlayerEntry;
  SetPadRoles();
  if (Scene == scBattle || Scene == scLobby) WatchFreeInputs();
  ReadReports();
  SendRecords();
  SetPadRoles();
}

void LocalPlayersStep() {
  // Players added in the lobby wait for the battle it leads to (practice, or a game
  // found and joined); a battle left takes them all.
  const bool running = std::any_of(Seats.begin(), Seats.end(), [](const TSeat& s) { return s.Pid > 0; });
  const bool waiting = Scene == scLobby || Scene == scHostStart || Scene == scJoin;
  if ((running && Scene != scBattle) || (Scene != scBattle && !waiting)) {
    for (auto it = Seats.begin(); it != Seats.end();) it = RemoveSeat(it);
  }
  for (auto it = Seats.begin(); it != Seats.end();) {
    if (it->Pid < 0 && Scene == scBattle) StartSeat(*it);
    if (it->Pid < 0 || ChildRunning(it->Pid)) {
      ++it;
    } else {
      CloseRecordChannel(it->Fd);
      it = Seats.erase(it);
      LocalPlayersShown = LocalPlayerLabels();
    }
  }
  const uint32_t now = TickMs();
  std::erase_if(Leaving, [now](const TLeaving& l) {
    if (!ChildRunning(l.Pid)) return true;
    if (now - l.Since < LeaveWaitMs) return false;
    StopChildProcess(l.Pid, 0);
    return true;
  });
}

void StopLocalPlayers() {
  for (auto it = Seats.begin(); it != Seats.end();) it = RemoveSeat(it);
  for (const TLeaving& l : Leaving) StopChildProcess(l.Pid, 2000);
  Leaving.clear();
}

std::vector<TLocalPlayerLabel> LocalPlayerLabels() {
  std::vector<TLocalPlayerLabel> labels;
  for (const TSeat& s : Seats) labels.push_back({s.PadNumber, s.Name, s.Colour});
  return labels;
}

bool LocalPlayerInput(int slot, int32_t round, int32_t input, uint16_t& pressed, uint16_t& held) {
  for (const TSeat& s : Seats) {
    for (auto r = s.Reports.rbegin(); r != s.Reports.rend(); ++r) {
      if (r->Slot != slot || r->Round != round || r->Input != input) continue;
      pressed = r->Pressed;
      held = r->Held;
      return true;
    }
  }
  return false;
}

bool LocalPlayerEntry(int slot, int32_t round, int32_t frame, TInputEntry& entry) {
  return LocalPlayerInput(slot, round, frame - 2, entry.Pressed, entry.Held);
}

std::vector<int> LocalPlayerProcesses() {
  std::vector<int> pids;
  for (const TSeat& s : Seats) pids.push_back(s.Pid);
  return pids;
}
