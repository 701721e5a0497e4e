// The sounds of a client whose picture runs ahead (scenes/Prediction.h), heard through
// the game's own sound log in the scripted battle of tests/scenes/ScriptedBattle.h, the
// sets coming in bursts: its own bombs are heard as its picture shows them, before the
// frame is confirmed; the others' bombs, the knock-outs and the round's end only from
// confirmed frames; nothing twice; and all in all the very sounds of a machine whose
// picture does not run ahead.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameSounds.h"
#include "scenes/ScriptedBattle.h"

namespace {

class PredictedSounds : public TScriptedBattle {
 protected:
  void TearDown() override {
    CloseGameSound();
    SetSoundLog(nullptr);
    TScriptedBattle::TearDown();
  }
};

// One line of the sound log, with the confirmed frame of the round when it was written.
struct TSoundLine {
  std::string Text;
  int32_t Round = 0, Frame = 0;  // as the line names them
  int32_t ConfirmedThen = 0;
  std::string Sound() const { return Text.substr(Text.find(' ') + 1); }
};

TEST_F(PredictedSounds, OwnBombsAreHeardAheadTheRestWhenConfirmedAndNothingTwice) {
  const THostRun hosted = Host({Ahead, Plain, Ahead});
  std::vector<TSoundLine> heard[2];
  for (int ahead = 0; ahead < 2; ++ahead) {
    SCOPED_TRACE(ahead ? "the picture runs ahead" : "the picture shows the confirmed state");
    PictureRunsAhead = ahead == 1;
    char* buffer = nullptr;
    size_t size = 0, read = 0;
    FILE* log = open_memstream(&buffer, &size);
    ASSERT_NE(log, nullptr);
    CloseGameSound();  // nothing heard or seen before, in this program's other tests either
    OpenGameSound(false);
    SetSoundLog(log);
    std::vector<TSoundLine>& lines = heard[ahead];
    AfterFrame = [&](const TClientRun&) {
      std::fflush(log);
      std::istringstream in(std::string(buffer + read, size - read));
      read = size;
      for (std::string text; std::getline(in, text);) {
        TSoundLine l;
        l.Text = text;
        if (std::sscanf(text.c_str(), "%d:%d", &l.Round, &l.Frame) != 2) continue;  // the menus'
        l.ConfirmedThen = RoundFrameNumber;
        lines.push_back(l);
      }
    };
    Replay(hosted.PacketsTo[0], 1, Ahead, 5);
    AfterFrame = nullptr;
    CloseGameSound();
    SetSoundLog(nullptr);
    std::fclose(log);
    std::free(buffer);
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> texts;
    for (const TSoundLine& l : lines) texts.push_back(l.Text);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end()) << "a sound was heard twice";
    int early = 0;
    for (const TSoundLine& l : lines) {
      if (l.Frame <= l.ConfirmedThen) continue;
      SCOPED_TRACE(l.Text);
      ++early;
      const std::string s = l.Sound();
      EXPECT_TRUE(s == "lay 1" || s == "explosion" || s.rfind("count", 0) == 0 || s == "start")
          << "heard before its frame was confirmed";
    }
    if (ahead == 1) {
      const bool ownEarly = std::any_of(lines.begin(), lines.end(),
                                        [](const TSoundLine& l) { return l.Sound() == "lay 1" && l.Frame > l.ConfirmedThen; });
      EXPECT_TRUE(ownEarly) << "the own bomb was heard only once confirmed";
    } else {
      EXPECT_EQ(early, 0);
    }
  }
  std::vector<std::string> a, b;
  for (const TSoundLine& l : heard[0]) a.push_back(l.Text);
  for (const TSoundLine& l : heard[1]) b.push_back(l.Text);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  // The scripted rounds end with everyone knocked out: heard, and the round's end too.
  EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](const std::string& t) { return t.find("knockout") != std::string::npos; }));
  EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](const std::string& t) { return t.find(" draw") != std::string::npos || t.find(" win") != std::string::npos; }));
}

}  // namespace
