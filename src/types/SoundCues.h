// The sounds the game plays, one file each: what the asset generator writes and the
// game loads, and the name a sound log gives each.
#pragma once

#include <array>
#include <cstdint>

enum class TSoundCue : uint8_t {
  Explosion,
  BombLaid,
  ExtraBomb,  // an item picked up, one sound per kind
  FireUp,
  KnockedOut,
  Count3,
  Count2,
  Count1,
  Start,
  RoundWon,
  RoundDrawn,
  Crowned,
  MenuMove,
  MenuChoose,
  MenuBack,
  PlayerJoined,
  PlayerLeft,
};
inline constexpr int SoundCueCount = 17;

struct TSoundCueFile {
  const char* File;
  const char* LogName;
};

// By TSoundCue. The explosion keeps its own file and is looked up where it always was.
inline constexpr std::array<TSoundCueFile, SoundCueCount> SoundCueFiles = {{
    {"bomb.wav", "explosion"},
    {"lay.wav", "lay"},
    {"item_bomb.wav", "item"},
    {"item_fire.wav", "item"},
    {"knockout.wav", "knockout"},
    {"count3.wav", "count 3"},
    {"count2.wav", "count 2"},
    {"count1.wav", "count 1"},
    {"start.wav", "start"},
    {"win.wav", "win"},
    {"draw.wav", "draw"},
    {"crown.wav", "crown"},
    {"menu_move.wav", "menu move"},
    {"menu_choose.wav", "menu choose"},
    {"menu_back.wav", "menu back"},
    {"join.wav", "join"},
    {"leave.wav", "leave"},
}};

// The two themes; the battle's also comes faster, for the end of a round with two left.
enum class TMusicPiece : uint8_t { Title, Battle, BattleFast };
inline constexpr int MusicPieceCount = 3;
inline constexpr std::array<const char*, MusicPieceCount> MusicFiles = {"title.ogg", "battle.ogg", "battle_fast.ogg"};
