// The records between a game and its other players' children, and the command line
// that starts each child: whatever a player's name is, it is one value of one option.
#include "app/InputPipe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LocalPlayers.h"
#include "app/Options.h"

namespace {

// Both decoders take the length along with the data, and a buffer one byte short must be refused,
// not read in part.
TEST(InputPipe, RecordsAndReportsReadBackAsWritten) {
  // The four bytes of the number all differ, so a swapped byte order shows: the lowest, 0x04, has
  // to come first.
  const TButtonRecord r{0x01020304u, 0x0010, 0x0028};
  const auto bytes = EncodeButtonRecord(r);
  EXPECT_EQ(bytes[0], 0x04) << "little-endian";
  TButtonRecord back;
  ASSERT_TRUE(DecodeButtonRecord(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.Number, r.Number);
  EXPECT_EQ(back.Pressed, r.Pressed);
  EXPECT_EQ(back.Held, r.Held);
  EXPECT_FALSE(DecodeButtonRecord(bytes.data(), bytes.size() - 1, back));

  // Six different values, so two fields swapped in writing or reading cannot go unnoticed.
  const TInputReport p{77, 3, 120, 9, 0x10, 0x1F};
  const auto report = EncodeInputReport(p);
  TInputReport q;
  ASSERT_TRUE(DecodeInputReport(report.data(), report.size(), q));
  EXPECT_EQ(q.Record, 77u);
  EXPECT_EQ(q.Round, 3);
  EXPECT_EQ(q.Input, 120);
  EXPECT_EQ(q.Slot, 9);
  EXPECT_EQ(q.Pressed, 0x10);
  EXPECT_EQ(q.Held, 0x1F);
  // The copy keeps its full length, so only the slot can get it refused: 9 was read back above, 10
  // is not.
  auto bad = report;
  bad[12] = 10;  // no such slot
  EXPECT_FALSE(DecodeInputReport(bad.data(), bad.size(), q));
  EXPECT_FALSE(DecodeInputReport(report.data(), report.size() - 1, q));
}

// The pointers are taken only once the list is complete, since a later insert could move the
// strings. The first entry fills the program name's place.
bool Parse(const std::vector<std::string>& args, TOptions& o, std::string& error) {
  std::vector<std::string> all = {"kerblam"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

// Names that would be trouble on a command line or in a shell come back unchanged, and
// the child's command line holds exactly the options the game gave it.
TEST(InputPipe, AnyNameIsOneValueOfTheChildsCommandLine) {
  const char* names[] = {"ミカ", "--host", "-h", "a b", "x; rm -rf /", "$(reboot)", "'\"`", "--practice 9",
                         "1234567890123456789012345678901", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐ",
                         "爆弾の名人爆弾の名人爆弾の名人爆弾"};
  for (const char* name : names) {
    const std::string arg = LocalPlayerArgument(name, 2, 0x123456);
    // Fresh options for each name, so nothing set by an earlier one carries over.
    TOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--join", "127.0.0.1", "--local-player", arg}, o, error)) << name << ": " << error;
    EXPECT_TRUE(o.LocalPlayer);
    EXPECT_EQ(o.LocalName, name);
    EXPECT_EQ(o.LocalBody, 2);
    // The colour went in as 0x123456; the parser fills the top byte with FF.
    EXPECT_EQ(o.LocalColour, 0xFF123456u);
    EXPECT_TRUE(o.Headless);
    // A name read as options would show here: "--host" would set this, "--practice 9" the number
    // below.
    EXPECT_FALSE(o.Host) << name;
    EXPECT_EQ(o.Practice, 0) << name;
  }
}

TEST(InputPipe, MalformedProfilesAreRefused) {
  // Two hex digits make one byte, so this is one byte over the limit, with an even count that the
  // odd-digit rule cannot catch.
  const std::string tooLong = std::string(2 * MaxProfileNameBytes + 2, 'A') + ":1:FF0000";
  // The table keeps a bare pointer into tooLong, which must outlive it.
  const struct {
    const char* Value;
    const char* Why;
  } bad[] = {
      {"4D6:1:FF0000", "an odd number of hex digits"},
      {"4G:1:FF0000", "not hex"},
      {"4D00:1:FF0000", "a zero byte in the name"},
      {"4D:4:FF0000", "no body 4"},
      {"4D:1:FF000", "five colour digits"},
      {"4D:1:FF00000", "seven colour digits"},
      {"4D:1", "no colour"},
      {"4D", "nothing but a name"},
      {"+4D:1:FF0000", "a sign"},
      {"4D:1:-F0000", "a sign in the colour"},
      {tooLong.c_str(), "a name longer than any the wire could hold"},
  };
  for (const auto& c : bad) {
    TOptions o;
    std::string error;
    EXPECT_FALSE(Parse({"--join", "127.0.0.1", "--local-player", c.Value}, o, error)) << c.Why;
  }
  TOptions o;
  std::string error;
  // The profile is well formed in these last two cases, so the refusal comes from the options
  // around it.
  EXPECT_FALSE(Parse({"--local-player", "4D:1:FF0000"}, o, error)) << "needs --join";
  EXPECT_FALSE(Parse({"--join", "127.0.0.1", "--bot", "1", "--local-player", "4D:1:FF0000"}, o, error))
      << "a bot's buttons are its own";
}

}  // namespace
