// Cutting a connection's byte stream into packets, and handing each packet to what
// its receiver does with it.
//
// TCP splits and joins what was sent, so each connection keeps the bytes that have not
// made a whole packet yet. The first int16 of a packet is its kind, and kind and
// command fix its size, which depends on who receives it:
//   host:   kind 1 is 48 bytes, kind 2 is 8;
//   client: kind 1 command 5 is 320 bytes, other kind 1 is 48, kind 2 is 80.
// Bytes that start with any other kind cannot be cut, so everything that has arrived
// up to then is dropped; the connection goes on with the bytes that come next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "wire/Packets.h"

enum class TStreamSide { Host, Client };

// The size of the packet that begins at data as `side` receives it; 0 when more bytes
// are needed to tell, -1 when the kind is not one that side takes.
int PacketSizeAt(TStreamSide side, const uint8_t* data, size_t len);

class TPacketStream {
 public:
  // Gets one whole packet (size as above); the bytes are valid during the call only.
  using TSink = std::function<void(const uint8_t* packet, size_t size)>;

  explicit TPacketStream(TStreamSide side = TStreamSide::Host, TSink sink = {});
  TPacketStream(const TPacketStream&) = delete;
  TPacketStream& operator=(const TPacketStream&) = delete;
  ~TPacketStream();

  void SetSink(TSink sink) { Sink = std::move(sink); }

  // Adds the bytes of one read and passes on every packet they complete, in order.
  // The sink may pump messages and so feed this stream again: those bytes are queued
  // behind the ones held and cut by the outer call. The sink may Reset the stream, or
  // destroy it; nothing more is passed on then.
  void Feed(const uint8_t* data, size_t len);
  // Forgets what is held (the connection ended).
  void Reset();

  size_t Buffered() const { return Bytes.size() - Head; }
  uint64_t DiscardedBytes() const { return Discarded; }

 private:
  TStreamSide Side;
  TSink Sink;
  std::vector<uint8_t> Bytes;
  size_t Head = 0;  // Bytes before Head were passed on
  bool Cutting = false;
  uint64_t Discarded = 0;
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

// What a receiver does with each packet it handles. A packet whose kind or command the
// receiver does not handle, or whose slot number is out of range, reaches no handler;
// neither does one whose handler is empty.
struct THostPacketHandlers {
  std::function<void(const TCommandPacket&)> Profile;   // A body type, B colour, Data name
  std::function<void(const TCommandPacket&)> PlayerId;  // a request
  std::function<void(const TCommandPacket&)> Choice;    // B the choice (A is not read)
  std::function<void(const TCommandPacket&)> Ready;
  std::function<void(const TInputPacket&)> Input;       // Player is not read
};

struct TClientPacketHandlers {
  std::function<void(const TCommandPacket&)> Profile;  // C is a slot 0..9
  std::function<void(int32_t slot)> PlayerId;          // 1..9
  std::function<void(const TGridPacket&)> FieldGrid;   // selector 0
  std::function<void(const TGridPacket&)> ItemGrid;    // any other selector
  std::function<void(const TCommandPacket&)> Choice;   // A is a slot 0..9, B the choice
  std::function<void()> Ready;
  std::function<void()> Start;
  std::function<void(const TInputSet&)> InputSet;
};

// Each takes one whole packet as its stream cut it. True when the packet is one the
// receiver handles (whether or not a handler is set), false when it is ignored.
bool DispatchHostPacket(const uint8_t* packet, size_t size, const THostPacketHandlers& handlers);
bool DispatchClientPacket(const uint8_t* packet, size_t size, const TClientPacketHandlers& handlers);
