// Small fixtures for the session tests: a drawing device with flat textures, peers
// that connect to the host in memory and record what it sends, and a pump that waits
// for an event under a generous deadline on the transport's clock.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Field.h"
#include "battle/FieldQuads.h"
#include "common/Graphics.h"
#include "platform/MessagePump.h"
#include "MemoryTransport.h"
#include "scenes/BattleScene.h"
#include "scenes/Scenes.h"
#include "session/HostSession.h"
#include "session/Lockstep.h"
#include "session/Session.h"
#include "session/Transport.h"
#include "types/GameState.h"
#include "wire/PacketStream.h"
#include "wire/Packets.h"

// Pumps the transport in use until `done`, for at most `seconds` on its clock (virtual
// time in memory, where nothing to deliver lets the time pass at once).
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
  const uint32_t from = Transport().NowMs();
  while (!done()) {
    if (Transport().NowMs() - from > static_cast<uint32_t>(seconds) * 1000u) return false;
    Transport().Pump(10);
  }
  return true;
}

// The game's device and textures, so that scenes can draw.
struct TDrawTarget {
  TDevice Device;
  std::array<TTexture, 12> Textures;

  TDrawTarget() {
    DX = &Device;
    SetInitialDeviceState(Device);
    UseTextures(Textures);
  }
  ~TDrawTarget() {
    DX = nullptr;
    TexField = TexItem = TexBomb = TexFace = TexBody = TexLogo = nullptr;
    TexFloor.fill(nullptr);
  }
};

// One packet as a client receives it.
struct TReceived {
  std::vector<uint8_t> Bytes;
  int16_t Kind() const { return static_cast<int16_t>(Bytes[0] | (Bytes[1] << 8)); }
  int16_t Command() const { return Kind() == pkCommand ? static_cast<int16_t>(Bytes[2] | (Bytes[3] << 8)) : 0; }
  bool IsInputSet() const { return Kind() == pkInput; }
  TCommandPacket AsCommand() const {
    TCommandPacket p;
    EXPECT_TRUE(DecodeCommand(Bytes.data(), Bytes.size(), p));
    return p;
  }
  TInputSet AsInputSet() const {
    TInputSet s;
    EXPECT_TRUE(DecodeInputSet(Bytes.data(), Bytes.size(), s));
    return s;
  }
};

// The packets a client received, with the ones it looks for picked out.
struct TReceivedPackets {
  std::vector<TReceived> Packets;

  // The commands received so far with this command number, in order.
  std::vector<TCommandPacket> Commands(int16_t command) const {
    std::vector<TCommandPacket> out;
    for (const TReceived& r : Packets) {
      if (r.Command() == command) out.push_back(r.AsCommand());
    }
    return out;
  }
  std::vector<TInputSet> InputSets() const {
    std::vector<TInputSet> out;
    for (const TReceived& r : Packets) {
      if (r.IsInputSet()) out.push_back(r.AsInputSet());
    }
    return out;
  }
};

// A client of the host in memory: it records every packet the host sends it, and sends
// through the transport (delivered when the host pumps).
class TPeer : public TReceivedPackets {
 public:
  bool Closed = false;  // the host closed it
  int32_t Handle = 0;

  explicit TPeer(TMemoryTransport& net)
      : Net(net), Stream(TStreamSide::Client, [this](const uint8_t* p, size_t n) {
          Packets.push_back({std::vector<uint8_t>(p, p + n)});
        }) {
    Handle = Net.Connect([this](const uint8_t* d, size_t n) { Stream.Feed(d, n); }, [this] { Closed = true; });
  }
  ~TPeer() { Net.Forget(Handle); }
  TPeer(const TPeer&) = delete;
  TPeer& operator=(const TPeer&) = delete;

  void Leave() {
    if (!Closed && Net.IsOpen(Handle)) Net.PeerCloses(Handle);
  }
  template <size_t N>
  void Send(const std::array<uint8_t, N>& bytes) {
    Net.FromPeer(Handle, bytes.data(), N);
  }

 private:
  TMemoryTransport& Net;
  TPacketStream Stream;
};

inline const uint8_t TestName[NameBytes] = {'p', 'e', 'e', 'r'};

template <size_t N>
void HostReceives(int slot, const std::array<uint8_t, N>& bytes) {
  SSockClientRead(SlotSocket[slot], bytes.data(), N);
}

inline std::array<uint8_t, CommandPacketSize> Command(int16_t command, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return EncodeCommand(MakeCommand(command, a, b, c, TestName));
}

inline std::array<uint8_t, InputPacketSize> Input(uint16_t pressed, uint16_t held, int16_t player = 0) {
  TInputPacket p;
  p.Pressed = pressed;
  p.Held = held;
  p.Player = player;
  return EncodeInput(p);
}

// Where a peer comes from, in IPv6 form, for an IPv4 address.
inline std::array<uint8_t, 16> Ipv4Source(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  std::array<uint8_t, 16> s{};
  s[10] = s[11] = 0xFF;
  s[12] = a, s[13] = b, s[14] = c, s[15] = d;
  return s;
}

// A client that introduces itself and takes part, as ours do: its slot, or -1 when the
// host refused it.
inline int JoinAndTakePart(TPeer& peer) {
  peer.Send(Command(cmdPlayerId));
  EXPECT_TRUE(PumpUntil([&] { return SlotOfConnection(peer.Handle) > 0 || peer.Closed; }));
  const int s = SlotOfConnection(peer.Handle);
  if (s <= 0) return -1;
  HostReceives(s, Command(cmdProfile, 0, 0xFF00FF00, 0));
  HostReceives(s, Command(cmdPlayerId));
  HostReceives(s, Command(cmdChoice, s, psPlaying));
  HostReceives(s, Command(cmdReady));
  return s;
}

// One host frame of a round as the frame loop runs it: each client's input (none
// pressed) sent ahead of it, and the host holding `held`.
inline void HostRoundFrame(const std::vector<TPeer*>& peers, uint16_t held = 0) {
  for (TPeer* p : peers) p->Send(Input(0, 0));
  AwaitFrameInputs();
  LocalPlayer.Pressed = 0;
  LocalPlayer.Held = held;
  InputTaken = true;
  SendLocalInput();
  BattleFrame();
}

// Game state as a fresh program has it; the session's tables forgotten.
inline void ResetGameState() {
  ResetSession();
  ClearField();
  BuildFieldQuads();
  ResetPlayers();
  ClearBombsAndBlasts();
  SetLocalPlayer(TestName, 0, 0xFF808080u);
  for (int s = 0; s < MaxPlayers; ++s) {
    SlotSocket[s] = -1;
    SlotAck[s] = ackNone;
    InputTable[s][0] = InputTable[s][1] = {0, 0};
    InputArrived[s][0] = InputArrived[s][1] = 0;
  }
  Scene = scTitle;
  ScreenPhase = 0;
  RoundRunning = FrameReady = InputTaken = Disconnected = QuitRequested = false;
  GoReceived = false;
  LocalPlayerId = 0;
  InputParity = 0;
  ConnState = cnIdle;
}

// What hosting does to the session and the scene, without the sockets: the host's
// battle, an empty arena with its own character, the scene's counters from nothing.
inline void BeginHosting() {
  HostBeginBattle();
  ResetBattleCounters();
  Scene = scBattle;
  ScreenPhase = 0;
}

// A host in memory with its own peers: hosting begun as the scene begins it, and every
// peer closed at the end.
class THostFixture : public ::testing::Test {
 protected:
  TMemoryTransport Net;
  TDrawTarget Draw;
  std::vector<std::unique_ptr<TPeer>> Peers;

  void SetUp() override {
    ResetGameState();
    InstallScenes();
    BeginHosting();
  }
  void TearDown() override {
    Net.CloseAll();
    Peers.clear();
    ResetGameState();
  }
  // A new peer from `from`, its connection delivered.
  TPeer& Connect(const std::array<uint8_t, 16>& from = TMemoryTransport::LoopbackSource()) {
    Peers.push_back(std::make_unique<TPeer>(Net));
    Net.SetSource(Peers.back()->Handle, from);
    Net.Deliver();
    return *Peers.back();
  }
};
