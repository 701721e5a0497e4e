// Game pads through SDL's game controller interface, plugged in or out while the
// program runs. All pads together read as one set of inputs: the four directions (the
// D-pad, or the left stick past its dead zone) and every other button SDL knows, the
// face buttons by position whatever their labels. An input that went down between two reads counts in
// the next read, so a short tap is never lost; one released and pressed again between
// two reads that both find it down reads up in the next read and down in the one after.
#pragma once

#include <cstdint>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace pad {
constexpr uint32_t Up = 0x01;
constexpr uint32_t Down = 0x02;
constexpr uint32_t Left = 0x04;
constexpr uint32_t Right = 0x08;
// The buttons other than the D-pad by SDL's game controller numbers (stable in SDL 2).
constexpr int RawSouth = 0, RawEast = 1, RawWest = 2, RawNorth = 3;
constexpr int RawBack = 4;  // the small button left of the middle (Back, Select, View)
constexpr int RawGuide = 5, RawStart = 6, RawLeftStick = 7, RawRightStick = 8;
constexpr int RawLeftShoulder = 9, RawRightShoulder = 10;
constexpr int RawDpadFirst = 11, RawDpadLast = 14;  // read as the directions, never alone
constexpr int RawMisc = 15, RawFirstPaddle = 16, RawTouchpad = 20;
constexpr int RawButtonCount = 21;
// Whether a raw number is a button read on its own (not the D-pad, not out of range).
constexpr bool SingleButton(int raw) { return raw >= 0 && raw < RawButtonCount && (raw < RawDpadFirst || raw > RawDpadLast); }
// The input bit of a button read on its own; 0 for any other number.
constexpr uint32_t Button(int raw) { return SingleButton(raw) ? 1u << (4 + raw) : 0; }
// The lowest button (raw number) among `inputs`, directions left out; -1 for none.
int LowestButton(uint32_t inputs);
constexpr uint32_t South = Button(RawSouth);
constexpr uint32_t East = Button(RawEast);
constexpr uint32_t Back = Button(RawBack);
// How far the stick must lean (of 32767) before it counts as a direction.
constexpr int StickDeadZone = 8000;
}  // namespace pad

class TGamepads {
 public:
  TGamepads() = default;
  TGamepads(const TGamepads&) = delete;
  TGamepads& operator=(const TGamepads&) = delete;
  ~TGamepads() { Close(); }

  // Starts SDL's game controller support; pads already plugged in then arrive as
  // plug-in events through the message pump. False when SDL has none.
  bool Open();
  void Close();
  // Plugging in and out, and inputs going down (kept for the next read).
  void HandleEvent(const SDL_Event& e);
  // The inputs of every pad not set apart now, with those that went down since the last
  // read.
  uint32_t Read();
  int Count() const { return static_cast<int>(Pads.size()); }

  // Pads one by one, for several players on one machine: the instance ids of the pads
  // plugged in, in the order they came; a pad set apart reads only through ReadPad.
  std::vector<int32_t> Ids() const;
  void SetApart(int32_t id, bool apart);
  // One pad's inputs as Read reads them; 0 for a pad not plugged in (any more).
  uint32_t ReadPad(int32_t id);

 private:
  struct TPad {
    _SDL_GameController* Controller;
    int32_t Id;      // SDL's instance id
    uint32_t Stick;  // the directions its stick leant in at its last move
    uint32_t WentDown = 0;  // since the last read
    uint32_t LastRead = 0;
    bool Apart = false;
  };
  static uint32_t ReadOne(TPad& p);
  std::vector<TPad> Pads;
  bool Started = false;
};
