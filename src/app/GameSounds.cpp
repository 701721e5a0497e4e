#include "app/GameSounds.h"

#include <array>
#include <set>
#include <string>

#include "app/AssetFolders.h"
#include "app/FrameLoop.h"
#include "app/MainForm.h"
#include "common/Form.h"
#include "scenes/BattleScene.h"
#include "scenes/Prediction.h"
#include "prefs/Settings.h"
#include "screens/Lobby.h"
#include "screens/ControlsPage.h"
#include "screens/Match.h"
#include "screens/Setting.h"
#include "screens/Title.h"
#include "types/GameState.h"
#include "types/SoundCues.h"

namespace {

// The virtual button M is read through (the game's six are 0 to 5).
constexpr int MuteButton = 6;
constexpr int MuteKey = 16;  // M, by position

TSoundMixer* Mixer = nullptr;  // open, or null: silent
FILE* Log = nullptr;
bool Muted = false;
bool MuteHeld = false;
TVolumes Applied{-1, -1};

// The battle's sounds already played, by key; a new round or battle starts afresh.
std::set<uint64_t> Heard;
int32_t HeardRound = -1;

uint16_t LastPresent = 0;
bool PresentKnown = false;
int PlayingAtStart = 0;

// What the front-end screens show, compared frame to frame.
struct TScreenWatch {
  int32_t Scene = -1, Phase = 0, Title = 0, Setting = 0, Lobby = 0, Body = 0, Count = 0, Level = 0, Music = 0,
          Effects = 0, Player = 0, Controls = 0;
  bool operator==(const TScreenWatch&) const = default;
};
TScreenWatch LastScreen;
std::array<unsigned, SoundCueCount> StartedInFrame{};  // the program's frame + 1

void Cue(TSoundCue cue, const std::string& frame, int object = -1) {
  const TSoundCueFile& f = SoundCueFiles[static_cast<size_t>(cue)];
  if (Log != nullptr) {
    if (object >= 0) {
      std::fprintf(Log, "%s %s %d\n", frame.c_str(), f.LogName, object);
    } else {
      std::fprintf(Log, "%s %s\n", frame.c_str(), f.LogName);
    }
  }
  if (Mixer == nullptr) return;
  // The same sound twice in one frame would only be one sound louder: it starts once.
  const unsigned frameNow = FramesPresented;
  if (StartedInFrame[static_cast<size_t>(cue)] == frameNow + 1) return;
  StartedInFrame[static_cast<size_t>(cue)] = frameNow + 1;
  // The explosion restarts, as the one sound it always was; the others overlap.
  if (cue == TSoundCue::Explosion) {
    Mixer->RestartEffect(static_cast<int>(cue));
  } else {
    Mixer->PlayEffect(static_cast<int>(cue));
  }
}

std::string ProgramFrame() { return std::to_string(FramesPresented + 1); }

// What makes a sound the same sound, whether the frame was run ahead or confirmed: a
// player lays one bomb a frame, whichever bomb slot a guess gave it, and a frame's
// explosions are one sound, whichever bomb went off first.
uint64_t Key(const TRuleEvents& e, const TRuleEvent& ev) {
  int32_t object = ev.Object;
  if (ev.Kind == TRuleEventKind::BombLaid) object = ev.Detail;
  if (ev.Kind == TRuleEventKind::Explosion) object = 0;
  return (static_cast<uint64_t>(static_cast<uint32_t>(e.Frame)) << 24) | (static_cast<uint64_t>(ev.Kind) << 16) |
         (static_cast<uint64_t>(object) & 0xFFFF);
}

int CountPlaying() {
  int n = 0;
  for (const TPlayer& p : Players) n += p.State == psPlaying;
  return n;
}

void CueRuleEvent(const TRuleEvents& e, const TRuleEvent& ev, const std::string& frame) {
  switch (ev.Kind) {
    case TRuleEventKind::BombLaid:
      Cue(TSoundCue::BombLaid, frame, ev.Detail);
      break;
    case TRuleEventKind::Explosion:
      Cue(TSoundCue::Explosion, frame);
      break;
    case TRuleEventKind::ItemTaken:
      Cue(ev.Detail == ikFireUp ? TSoundCue::FireUp : TSoundCue::ExtraBomb, frame, ev.Detail);
      break;
    case TRuleEventKind::KnockedOut:
      Cue(TSoundCue::KnockedOut, frame, ev.Object);
      break;
    case TRuleEventKind::Countdown: {
      static constexpr TSoundCue steps[4] = {TSoundCue::Start, TSoundCue::Count1, TSoundCue::Count2,
                                             TSoundCue::Count3};
      Cue(steps[ev.Detail & 3], frame);
      break;
    }
    case TRuleEventKind::RoundWon: {
      // The battle has counted the round in its match by now.
      const bool crowned = BattleMatch.Champion == ev.Object && BattleMatch.CrownedInRound == e.Round;
      Cue(crowned ? TSoundCue::Crowned : TSoundCue::RoundWon, frame, ev.Object);
      break;
    }
    case TRuleEventKind::RoundDrawn:
      Cue(TSoundCue::RoundDrawn, frame);
      break;
  }
}

void PlayersComingAndGoing(const std::string& frame) {
  const uint16_t present = PresentPlayers();
  if (PresentKnown) {
    for (int s = 0; s < MaxPlayers; ++s) {
      if (s == LocalPlayerId) continue;
      const bool was = (LastPresent >> s) & 1, is = (present >> s) & 1;
      if (!was && is) Cue(TSoundCue::PlayerJoined, frame, s);
      if (was && !is) Cue(TSoundCue::PlayerLeft, frame, s);
    }
  }
  LastPresent = present;
  PresentKnown = true;
}

bool FrontEndScene(int32_t scene) {
  return scene == scTitle || scene == scSetting || scene == scLobby || scene == scJoin;
}

void MenuSounds() {
  const TVolumes v = RememberedVolumes();
  // The Controls page's cursor and whether it waits for a key, in one number.
  const int32_t controls = (ControlsPage.Open ? 1 : 0) | ControlsPage.Row << 1 | ControlsPage.Column << 5 |
                           (ControlsPage.Waiting ? 1 : 0) << 6;
  const TScreenWatch now{Scene,          ScreenPhase,   TitleCursor,   SettingCursor,
                         LobbyCursor,    LocalPlayer.BodyType, PracticeCount, static_cast<int32_t>(PracticeLevel),
                         v.Music,        v.Effects,     SettingPlayer, controls};
  const TScreenWatch last = LastScreen;
  LastScreen = now;
  if (last.Scene != now.Scene) return;
  const uint16_t pressed = LocalPlayer.Pressed;
  if (now.Scene == scBattle) {
    // A round button taken: the step leaves 0 with the click.
    if (last.Phase == 0 && now.Phase != 0 && !RoundRunning) {
      Cue(LocalPlayer.State == psEmpty ? TSoundCue::MenuBack : TSoundCue::MenuChoose, ProgramFrame());
    }
    return;
  }
  if (!FrontEndScene(now.Scene)) return;
  if (now.Phase != last.Phase && last.Phase >= 1) {
    if (pressed & btnA) {
      Cue(TSoundCue::MenuChoose, ProgramFrame());
    } else if (pressed & btnB) {
      Cue(TSoundCue::MenuBack, ProgramFrame());
    }
    return;
  }
  // A key moved something (not a list that changed by itself).
  if (now.Phase == last.Phase && pressed != 0 && !(now == last)) Cue(TSoundCue::MenuMove, ProgramFrame());
}

void Music() {
  TMusicPiece want = TMusicPiece::Title;
  if (Scene == scBattle) {
    want = RoundRunning && PlayingAtStart > 2 && CountPlaying() <= 2 ? TMusicPiece::BattleFast : TMusicPiece::Battle;
  }
  const int id = static_cast<int>(want);
  const int playing = Mixer->MusicPlaying();
  if (playing == id) return;
  const bool battleBoth = (playing == static_cast<int>(TMusicPiece::Battle) ||
                           playing == static_cast<int>(TMusicPiece::BattleFast)) &&
                          want != TMusicPiece::Title;
  if (battleBoth) {
    // The same score at another tempo: carry on from the same point of it.
    Mixer->SwitchMusic(id, Mixer->MusicFraction());
  } else {
    Mixer->PlayMusic(id);
  }
}

TFolderList Folders(bool sound) {
  if (!AssetDirectory.empty()) return sound ? TFolderList{"", AssetDirectory} : TFolderList{AssetDirectory};
  return sound ? SoundFolders(ProgramDirectory(), InstalledDataDir())
               : PictureFolders(ProgramDirectory(), InstalledDataDir());
}

// Loads one file; a line on stderr for one not found or unreadable.
void LoadOne(const char* name, const TFolderList& folders, bool music, int id, const char* without) {
  const std::string path = FindAsset(name, folders);
  if (path.empty()) {
    std::fprintf(stderr, "kerblam: cannot load %s from %s (not found); %s\n", name, DescribeFolders(folders).c_str(),
                 without);
    return;
  }
  const bool ok = music ? Mixer->LoadMusic(id, path) : Mixer->LoadEffect(id, path);
  if (!ok) std::fprintf(stderr, "kerblam: cannot load %s (%s); %s\n", path.c_str(), Mixer->Error().c_str(), without);
}

}  // namespace

void OpenGameSound(bool audio) {
  OnBattleFrameEvents = PlayBattleEvents;
  OnPredictedFrameEvents = PlayPredictedEvents;
  if (Main != nullptr) Main->DI.SetKey(MuteButton, 0, MuteKey);
  if (!audio || Main == nullptr) return;
  if (!Main->DS.Open()) {
    std::fprintf(stderr, "kerblam: no sound output (%s); the game runs silent\n", Main->DS.Error().c_str());
    return;
  }
  Mixer = &Main->DS;
  // The explosion is looked for where it always was, from the current directory on;
  // the rest lie with the pictures.
  LoadOne(SoundCueFiles[0].File, Folders(true), false, 0, "the explosion is silent");
  for (int c = 1; c < SoundCueCount; ++c) {
    LoadOne(SoundCueFiles[static_cast<size_t>(c)].File, Folders(false), false, c, "it is silent");
  }
  for (int m = 0; m < MusicPieceCount; ++m) {
    LoadOne(MusicFiles[static_cast<size_t>(m)], Folders(false), true, m, "that music is not played");
  }
  Applied = {-1, -1};
}

void CloseGameSound() {
  OnBattleFrameEvents = nullptr;
  OnPredictedFrameEvents = nullptr;
  if (Mixer != nullptr) Mixer->Close();
  Mixer = nullptr;
  Heard.clear();
  HeardRound = -1;
  PresentKnown = false;
  LastScreen = TScreenWatch{};
}

void SetSoundLog(FILE* log) { Log = log; }

bool SoundMuted() { return Muted; }

void UpdateGameSound() {
  if (Scene != scBattle) {
    Heard.clear();
    HeardRound = -1;
    PresentKnown = false;
  }
  if (Main != nullptr) {
    const bool down = Main->DI.Button(MuteButton);
    // A text box takes the key as a letter.
    if (down && !MuteHeld && !InputBox.Visible()) {
      Muted = !Muted;
      if (Mixer != nullptr) Mixer->SetMuted(Muted);
    }
    MuteHeld = down;
  }
  MenuSounds();
  if (Mixer == nullptr) return;
  const TVolumes v = RememberedVolumes();
  if (v.Music != Applied.Music || v.Effects != Applied.Effects) {
    Mixer->SetVolumes(v.Music, v.Effects);
    Applied = v;
  }
  Music();
}

namespace {

// The frame's events not heard yet; returns the frame as the log names it.
std::string CueUnheard(const TRuleEvents& e) {
  if (e.Round != HeardRound) {
    Heard.clear();
    HeardRound = e.Round;
  }
  const std::string frame = std::to_string(e.Round) + ":" + std::to_string(e.Frame);
  for (int i = 0; i < e.Count; ++i) {
    const TRuleEvent& ev = e.List[static_cast<size_t>(i)];
    if (!Heard.insert(Key(e, ev)).second) continue;
    CueRuleEvent(e, ev, frame);
  }
  return frame;
}

}  // namespace

void PlayBattleEvents(const TRuleEvents& e) {
  if (e.Frame == 1) PlayingAtStart = CountPlaying();
  PlayersComingAndGoing(CueUnheard(e));
}

void PlayPredictedEvents(const TRuleEvents& e) { CueUnheard(e); }
