// The game's whole receive path under a fuzzer: one host or one client of the real
// libraries over the sessions' transport in memory, driven by a script that the fuzzer's bytes
// spell out. The script's peers send raw bytes or well-formed packets with arbitrary
// fields, connect, close, and the game runs its frames and round-menu clicks in
// between, so the bytes land in every state of the handshake and of a round.
//
// A script is a row of events, each one byte for its kind and the bytes it needs:
//   pump                       nothing more: the game handles what is pending
//   connect                    a new peer connects (the host only; at most 12)
//   bytes    peer n data[n]    raw bytes from a peer
//   packet   peer sel a b c    one well-formed packet from a peer, fields a, b, c
//                              int32 little-endian, its kind chosen by sel
//   close    peer how          the peer leaves: how bit 0 set, by a reset
//   frame    held pressed      one frame of the frame loop, with the local buttons;
//                              bit 7 set in both draws it on the whole screen
//   click    button            the round menu's button 0, 1 or 2
// Events other than frames and clicks happen wherever the game pumps messages, also
// inside a frame (the lockstep waits); a frame or click that falls there is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum TEvent : uint8_t {
  evPump = 0,
  evConnect = 1,
  evBytes = 2,
  evPacket = 3,
  evClose = 4,
  evFrame = 5,
  evClick = 6,
  evEventKinds = 7,
};

// The kind of an event byte: every byte names one, frames the most often.
inline TEvent EventOf(uint8_t b) {
  static constexpr TEvent kinds[16] = {evPump,   evConnect, evBytes, evBytes, evPacket, evPacket, evPacket, evPacket,
                                       evClose,  evFrame,   evFrame, evFrame, evFrame,  evFrame,  evClick,  evPacket};
  return kinds[b % 16];
}

// The canonical byte of each kind, for scripts written by hand.
constexpr uint8_t EventByte(TEvent e) {
  constexpr uint8_t bytes[evEventKinds] = {0, 1, 2, 4, 8, 9, 14};
  return bytes[e];
}

// Stops the run when a check fails, so that the fuzzer keeps the input.
void Require(bool ok, const char* what);

enum class TRole { Host, Client };

// Runs one script. The packet templates and the checks of what the game sends depend
// on the role.
void RunSessionScript(TRole role, const uint8_t* data, size_t size);
