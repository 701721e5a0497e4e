#include "SessionHarness.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/FrameLoop.h"
#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "common/Graphics.h"
#include "scenes/BattleScene.h"
#include "scenes/MemoryTransport.h"
#include "scenes/Scenes.h"
#include "screens/RoundButtons.h"
#include "session/ClientSession.h"
#include "session/HostSession.h"
#include "session/Session.h"
#include "types/GameState.h"
#include "wire/PacketStream.h"
#include "wire/Packets.h"

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "session fuzz: %s\n", what);
  std::abort();
}

namespace {

constexpr size_t MaxPeers = 12;
constexpr int MaxFrames = 600;

class TScript {
 public:
  TScript(const uint8_t* data, size_t size) : Data(data), Size(size) {}
  bool Done() const { return At >= Size; }
  TEvent Next() const { return EventOf(Data[At]); }
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  const uint8_t* Take(size_t& n) {
    if (n > Size - At) n = Size - At;
    const uint8_t* p = Data + At;
    At += n;
    return p;
  }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
};

// ---------------------------------------------------------------- the peers

struct TPeer {
  int32_t Handle = 0;  // the host's handle of this peer (a client); 0 for the client's host
  bool Open = true;
  std::vector<uint8_t> Unread;        // what the game sent this peer since the last look
  std::unique_ptr<TPacketStream> In;  // cuts it
};

TRole Role = TRole::Host;
TScript* Script = nullptr;
// Peers by pointer: the transport's sinks write into them while the list grows.
std::vector<std::unique_ptr<TPeer>> Peers;
std::unique_ptr<TMemoryTransport> Net;
bool Feeding = false;
int StalledPolls = 0;
// The round that ran, unbroken, since the last look at what the game sent (-1: none).
int32_t RoundAtLastLook = -1;

int32_t RunningRound() { return RoundRunning ? BattleRoundsStarted : -1; }

// What the game sent, and whether it may have sent it. A host sends only packets a
// client takes, and no profile or choice while a round runs but a departure's; a
// client sends only packets a host takes, and no profile or choice during a round.
void CheckSent(const uint8_t* p, size_t n, bool roundHeld) {
  const bool taken = Role == TRole::Host ? DispatchClientPacket(p, n, {}) : DispatchHostPacket(p, n, {});
  Require(taken, "the game sent a packet its peer does not take");
  TCommandPacket c;
  if (n != CommandPacketSize || !DecodeCommand(p, n, c) || c.Kind != pkCommand) return;
  const bool departure = Role == TRole::Host && c.Command == cmdChoice && static_cast<uint8_t>(c.B) == psEmpty;
  if ((c.Command == cmdProfile || c.Command == cmdChoice) && !departure) {
    Require(!roundHeld, "a profile or choice went out while a round ran");
  }
}

// Reads everything the game has sent to each peer.
void Look() {
  const int32_t round = RunningRound();
  const bool held = RoundAtLastLook >= 0 && RoundAtLastLook == round;
  for (const std::unique_ptr<TPeer>& peer : Peers) {
    if (peer->Unread.empty()) continue;
    peer->In->SetSink([held](const uint8_t* p, size_t n) { CheckSent(p, n, held); });
    std::vector<uint8_t> bytes;
    bytes.swap(peer->Unread);
    peer->In->Feed(bytes.data(), bytes.size());
    Require(peer->In->DiscardedBytes() == 0, "the game sent bytes that do not cut into packets");
  }
  RoundAtLastLook = round;
}

TPeer& PeerOf(uint8_t b) { return *Peers[b % Peers.size()]; }

TPeer& AddPeer() {
  Peers.push_back(std::make_unique<TPeer>());
  TPeer& peer = *Peers.back();
  peer.In = std::make_unique<TPacketStream>(Role == TRole::Host ? TStreamSide::Client : TStreamSide::Host);
  return peer;
}

TMemoryTransport::TSink SinkOf(TPeer& peer) {
  return [&peer](const uint8_t* data, size_t n) { peer.Unread.insert(peer.Unread.end(), data, data + n); };
}

void Connect() {
  if (Role != TRole::Host || Peers.size() >= MaxPeers || Scene != scBattle) return;
  TPeer& peer = AddPeer();
  peer.Handle = Net->Connect(SinkOf(peer), [&peer] { peer.Open = false; });
}

void SendFrom(TPeer& peer, const uint8_t* data, size_t n) {
  if (!peer.Open || n == 0) return;
  if (Role == TRole::Host) {
    Net->FromPeer(peer.Handle, data, n);
  } else {
    Net->FromHost(data, n);
  }
}

template <size_t N>
void SendFrom(TPeer& peer, const std::array<uint8_t, N>& bytes) {
  SendFrom(peer, bytes.data(), N);
}

uint32_t Mix(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// A packet a client sends, with the script's fields; some kinds keep to what an honest
// client sends, so that scripts reach far into rounds.
void ClientPacket(TPeer& peer, uint8_t sel, int32_t a, int32_t b, int32_t c) {
  TCommandPacket p = MakeCommand(0, a, b, c);
  p.Data.fill(static_cast<uint8_t>(c));
  switch (sel % 8) {
    case 0: p.Command = cmdProfile; break;
    case 1: p.Command = cmdPlayerId; break;
    case 2: p.Command = cmdChoice; break;
    case 3: p.Command = cmdReady; break;
    case 4: {
      TInputPacket in;
      in.Pressed = static_cast<uint16_t>(a);
      in.Held = static_cast<uint16_t>(b);
      in.Player = static_cast<int16_t>(c);
      SendFrom(peer, EncodeInput(in));
      return;
    }
    case 5: p.Command = static_cast<int16_t>(c); break;
    case 6:
      p.Command = cmdChoice;
      p.B = (a & 1) != 0 ? psSitOut : psPlaying;
      break;
    default:
      p.Command = cmdProfile;
      p.A = a & 3;
      break;
  }
  SendFrom(peer, EncodeCommand(p));
}

// A cell of a field as our host draws it: walls, pillars, soft blocks here and there.
uint8_t HonestTile(int i, uint32_t r) {
  const int col = i % FieldCols, row = i / FieldCols;
  if (col == 0 || row == 0 || col == FieldCols - 1 || row == FieldRows - 1) return tiHardBlock;
  if (col % 2 == 0 && row % 2 == 0) return tiHardBlock;
  return r % 3 == 0 ? tiSoftBlock : tiFloor;
}

// A packet a host sends, with the script's fields: slots in range unless the kind says
// otherwise, fields and grids of every sort.
void HostPacket(TPeer& peer, uint8_t sel, int32_t a, int32_t b, int32_t c) {
  const bool anySlot = (sel & 0x80) != 0;
  const int32_t slot = anySlot ? c : (c & 0x7fffffff) % MaxPlayers;
  TCommandPacket p = MakeCommand(0, a, b, slot);
  p.Data.fill(static_cast<uint8_t>(b));
  uint32_t s = static_cast<uint32_t>(a) | 1;
  switch (sel % 12) {
    case 0: p.Command = cmdProfile; break;
    case 1:
      p.Command = cmdPlayerId;
      p.A = anySlot ? a : 1 + (a & 0x7fffffff) % (MaxPlayers - 1);
      break;
    case 2:
    case 3: {
      // The field: its cells from a seed in one of four ways; the items: any kinds.
      TGridPacket g;
      g.Selector = sel % 12 == 2 ? gridField : b;
      const int mode = (c >> 8) & 3;
      for (int i = 0; i < FieldCells; ++i) {
        const uint32_t r = Mix(s);
        if (sel % 12 == 3) {
          g.Cells[i] = static_cast<uint8_t>(mode == 0 ? r : (r % 10 == 0 ? 1 + r % 2 : 0));
        } else if (mode == 0) {
          g.Cells[i] = static_cast<uint8_t>(r);
        } else if (mode == 1) {
          g.Cells[i] = HonestTile(i, r);
        } else if (mode == 2) {
          g.Cells[i] = static_cast<uint8_t>(r % 4 == 0 ? r % 20 : 0);
        } else {
          g.Cells[i] = static_cast<uint8_t>(i);
        }
      }
      SendFrom(peer, EncodeGrid(g));
      return;
    }
    case 4:
      p.Command = cmdChoice;
      p.A = slot;
      break;
    case 5: p.Command = cmdReady; break;
    case 6: p.Command = cmdStart; break;
    case 7:
    case 8: {
      TInputSet set;
      for (TInputPacket& e : set.Entries) {
        e.Kind = static_cast<int16_t>(sel % 12 == 7 ? pkInput : Mix(s));
        e.Pressed = static_cast<uint16_t>(Mix(s) & static_cast<uint32_t>(b));
        e.Held = static_cast<uint16_t>(Mix(s) & static_cast<uint32_t>(c));
        e.Player = static_cast<int16_t>(Mix(s));
      }
      set.Entries[0].Kind = pkInput;
      SendFrom(peer, EncodeInputSet(set));
      return;
    }
    case 9: p.Command = static_cast<int16_t>(c); break;
    case 10:
      p.Command = cmdChoice;
      p.B = (a & 1) != 0 ? psSitOut : psPlaying;
      break;
    default:
      SendFrom(peer, EncodeCommand(MakeCommand(cmdReady)));
      p.Command = cmdStart;
      break;
  }
  SendFrom(peer, EncodeCommand(p));
}

// One event that happens where messages are pumped.
void RunEvent() {
  TScript& s = *Script;
  switch (s.Next()) {
    case evPump:
      s.Byte();
      return;
    case evConnect:
      s.Byte();
      Connect();
      return;
    case evBytes: {
      s.Byte();
      const uint8_t who = s.Byte();
      size_t n = s.Byte();
      const uint8_t* bytes = s.Take(n);
      if (!Peers.empty()) SendFrom(PeerOf(who), bytes, n);
      return;
    }
    case evPacket: {
      s.Byte();
      const uint8_t who = s.Byte();
      const uint8_t sel = s.Byte();
      const int32_t a = s.Int(), b = s.Int(), c = s.Int();
      if (Peers.empty()) return;
      if (Role == TRole::Host) {
        ClientPacket(PeerOf(who), sel, a, b, c);
      } else {
        HostPacket(PeerOf(who), sel, a, b, c);
      }
      return;
    }
    case evClose: {
      s.Byte();
      const uint8_t who = s.Byte();
      const uint8_t how = s.Byte();
      if (Peers.empty()) return;
      (void)how;  // in memory a reset and an orderly close are one
      TPeer& peer = PeerOf(who);
      if (!peer.Open) return;
      Look();
      peer.Open = false;
      if (Role == TRole::Host) {
        Net->PeerCloses(peer.Handle);
      } else {
        Net->HostCloses();
      }
      return;
    }
    default:
      return;
  }
}

// Whenever the game pumps and nothing is on its way, the script's next event happens.
void Feed() {
  if (!Feeding) return;
  if (Script->Done()) {
    // The end of the script ends every wait, as closing the window does.
    Net->Quit = true;
    return;
  }
  Look();
  const TEvent e = Script->Next();
  if (e == evFrame || e == evClick) {
    // Inside a frame: skipped once a wait has come back for more, kept otherwise.
    if (!InFrame || ++StalledPolls < 2) return;
    StalledPolls = 0;
    Script->Byte();
    Script->Byte();
    if (e == evFrame) Script->Byte();
    return;
  }
  StalledPolls = 0;
  RunEvent();
}

// ---------------------------------------------------------------- the game

struct TScreen {
  TDevice Device;
  std::array<TTexture, 12> Textures;

  TScreen() {
    // Flat textures with a few texels of the colour key, which drawing skips.
    for (size_t t = 0; t < Textures.size(); ++t) {
      uint32_t* px = Textures[t].Pixels();
      for (int i = 0; i < TTexture::Size * TTexture::Size; ++i) px[i] = i % 7 == 0 ? 0 : 0x102030u * (t + 1);
      Textures[t].SetColorKey(0);
    }
    DX = &Device;
    SetInitialDeviceState(Device);
    UseTextures(Textures);
  }
};

uint16_t FrameHeld = 0, FramePressed = 0;

const TFrameSteps Steps{
    AwaitFrameInputs,
    [] {
      LocalPlayer.Held = FrameHeld;
      LocalPlayer.Pressed = FramePressed;
    },
    SendLocalInput,
    [] {},
    [] {
      if (Scene == scBattle) BattleFrame();
    },
    [] {},
    [] {},
};

void ResetGame() {
  ResetSession();
  ClearField();
  BuildFieldQuads();
  ResetPlayers();
  ClearBombsAndBlasts();
  static const uint8_t name[NameBytes] = {0x92, 0x86, 0x82, 0xcc, 0x90, 0x6c};
  SetLocalPlayer(name, 1, 0xFF40C080u);
  Scene = scTitle;
  Disconnected = InFrame = false;
  LocalPlayerId = 0;
  ConnState = cnIdle;
  MousePos = {0, 0};
}

void StartHost() {
  // What hosting does, without the sockets.
  HostBeginBattle();
  ResetBattleCounters();
  Scene = scBattle;
  ScreenPhase = 0;
}

void StartClient() {
  TPeer& host = AddPeer();
  Net->ConnectToHost(SinkOf(host));
  CSockConnect();
  EnterBattleAsClient();  // what the join screen does once the connection is open
}

void Frame(uint8_t held, uint8_t pressed) {
  FrameHeld = held & 0x3F;
  FramePressed = pressed & 0x3F;
  // Most frames draw one pixel, which keeps runs fast; some draw the whole screen.
  if ((held & pressed & 0x80) != 0) {
    DX->SetViewport(0, 0, TDevice::Width, TDevice::Height, 0.0f, 1.0f);
  } else {
    DX->SetViewport(0, 0, 1, 1, 0.0f, 1.0f);
  }
  // The message loop handles what is pending before each frame, as the game's does.
  Feeding = false;
  Net->Deliver();
  Feeding = true;
  bool done = false;
  AppIdle(Steps, done);
}

void Click(uint8_t button) {
  static const int centreX[3] = {208, 320, 432};
  FormMouseMove(centreX[button % 3], 240);
  FormClick();
}

}  // namespace

void RunSessionScript(TRole role, const uint8_t* data, size_t size) {
  static TScreen screen;
  static const bool installed = (InstallScenes(), true);
  (void)installed;
  ResetGame();
  Role = role;
  TScript script(data, size);
  Script = &script;
  Peers.clear();
  Net = std::make_unique<TMemoryTransport>();
  Net->OnIdle = Feed;
  RoundAtLastLook = -1;
  StalledPolls = 0;

  if (role == TRole::Host) {
    StartHost();
  } else {
    StartClient();
  }
  Require(Scene == scBattle, "the battle did not start");

  Feeding = true;
  int frames = 0;
  while (!script.Done() && Scene == scBattle && frames < MaxFrames) {
    const TEvent e = script.Next();
    if (e == evFrame) {
      script.Byte();
      const uint8_t held = script.Byte();
      Frame(held, script.Byte());
      ++frames;
    } else if (e == evClick) {
      script.Byte();
      Click(script.Byte());
    } else {
      Net->Pump(0);
    }
    Look();
  }
  Feeding = false;
  // For whoever writes seeds: how far a script took the game.
  static const bool report = std::getenv("SESSION_FUZZ_REPORT") != nullptr;
  if (report) {
    std::fprintf(stderr, "session fuzz: %d frames, %d rounds started, %d ended, frame %d of the last, step %d, scene %d\n",
                 frames, BattleRoundsStarted, BattleRoundsEnded, RoundFrameNumber, ScreenPhase, Scene);
  }

  Net->CloseAll();
  Net->CloseHost();
  Net.reset();
  Peers.clear();
  Script = nullptr;
}
