// The command line: the forms a user types, good and bad, and the README's tables of
// options and exit statuses kept in step with the parser's own table and --help.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/ExitStatus.h"
#include "app/Options.h"

namespace {

// Runs whole argument lists through the command-line parser and checks the filled TOptions or the
// exact error text, then holds the parser's own tables against README.md and the help text. Parse
// and Joined serve the two case-table tests: one runs the parser, the other labels the case that
// failed. ReadReadme turns the README's section into two maps, and Shown spells a table row the
// way the README's keys are spelled, so the last two tests can compare maps. The tests share no
// state: each case starts from a fresh TOptions and error string.
bool Parse(std::vector<std::string> args, TOptions& o, std::string& error) {
  // The program's name takes argv[0], as in a real start. args is a copy, so the insert leaves the
  // case's own list alone.
  args.insert(args.begin(), "kerblam");
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so they are gathered only after the insert,
  // which may move the strings.
  for (std::string& a : args) argv.push_back(a.data());
  // argv ends in a null pointer as main's does, but the count passed on leaves it out: for
  // {"--port", "1"} argc is 3 and argv holds 4 pointers.
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(args.size()), argv.data(), o, error);
}

// Quotes each argument, so an empty one or one with spaces stays visible in a failure: {"--trace",
// ""} becomes '--trace' ''.
std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += (s.empty() ? "'" : " '") + a + "'";
  return s;
}

TEST(OptionsTest, GoodFormsSetWhatTheyName) {
  struct Case {
    std::vector<std::string> Args;
    // Looks only at the fields its case is about; the case without arguments is the one that pins
    // down the defaults.
    std::function<void(const TOptions&)> Check;
  };
  const Case cases[] = {
      {{}, [](const TOptions& o) {
         EXPECT_FALSE(o.Host || o.Join || o.Headless || o.Bot || o.NoPacing || o.Help);
         EXPECT_EQ(o.Port, 8931);
         // 0 lies outside what --frames takes (1 to 2000000000), so it cannot be mistaken for a
         // number the user gave.
         EXPECT_EQ(o.Frames, 0u);
         EXPECT_TRUE(o.TracePath.empty());
       }},
      {{"--headless", "--frames", "50", "--trace", "t.txt"}, [](const TOptions& o) {
         EXPECT_TRUE(o.Headless);
         EXPECT_EQ(o.Frames, 50u);
         EXPECT_EQ(o.TracePath, "t.txt");
       }},
      {{"--frames", "1"}, [](const TOptions& o) { EXPECT_EQ(o.Frames, 1u); }},
      {{"--frames", "2000000000"}, [](const TOptions& o) { EXPECT_EQ(o.Frames, 2000000000u); }},
      {{"--port", "65535", "--join", "192.168.1.20"}, [](const TOptions& o) {
         EXPECT_EQ(o.Port, 65535);
         EXPECT_TRUE(o.Join);
         EXPECT_EQ(o.JoinAddress, "192.168.1.20");
       }},
      {{"--host", "--clients", "9", "--bot", "4294967295", "--rounds", "3", "--no-pacing"}, [](const TOptions& o) {
         EXPECT_TRUE(o.Host);
         EXPECT_EQ(o.Clients, 9);
         EXPECT_TRUE(o.Bot);
         // The largest seed, 2^32 - 1; a seed passed through a signed 32-bit integer would not
         // come out as this.
         EXPECT_EQ(o.BotSeed, 4294967295u);
         EXPECT_EQ(o.Rounds, 3);
         EXPECT_TRUE(o.NoPacing);
       }},
      // A computer player counts as a bot for the options only a bot acts on.
      {{"--host", "--ai", "hard", "--clients", "3", "--rounds", "5", "--results", "r.txt"}, [](const TOptions& o) {
         EXPECT_EQ(o.AiLevel, TAiLevel::Hard);
         // --ai satisfies the options that need a bot without setting Bot itself, so code that
         // asks for either must look at both fields.
         EXPECT_FALSE(o.Bot);
         EXPECT_EQ(o.Clients, 3);
         EXPECT_EQ(o.Rounds, 5);
         EXPECT_EQ(o.ResultsPath, "r.txt");
       }},
      {{"--bot", "0", "--clients", "0"}, [](const TOptions& o) {
         // Seed 0 is a real seed, so it is Bot and not a nonzero BotSeed that tells whether --bot
         // was given.
         EXPECT_TRUE(o.Bot);
         EXPECT_EQ(o.BotSeed, 0u);
         EXPECT_EQ(o.Clients, 0);
       }},
      // A file name may hold a colon after the frame's; a later --port wins.
      {{"--screenshot", "40:title.png", "--screenshot", "2:a:b.png", "--port", "1", "--port", "2"},
       [](const TOptions& o) {
         // Stops the test here on a wrong count, because the lines below index both entries.
         ASSERT_EQ(o.Screenshots.size(), 2u);
         EXPECT_EQ(o.Screenshots[0].Frame, 40u);
         EXPECT_EQ(o.Screenshots[0].Path, "title.png");
         EXPECT_EQ(o.Screenshots[1].Frame, 2u);
         // Only the first colon separates: "2:a:b.png" is frame 2 and the file "a:b.png".
         EXPECT_EQ(o.Screenshots[1].Path, "a:b.png");
         EXPECT_EQ(o.Port, 2);
       }},
      {{"--practice", "3"}, [](const TOptions& o) {
         EXPECT_EQ(o.Practice, 3);
         // Without ":LEVEL" the level is Normal.
         EXPECT_EQ(o.PracticeLevel, TAiLevel::Normal);
         // --practice hosts by itself: Host is set although --host was not typed.
         EXPECT_TRUE(o.Host);
       }},
      {{"--practice", "9:hard"}, [](const TOptions& o) {
         EXPECT_EQ(o.Practice, 9);
         EXPECT_EQ(o.PracticeLevel, TAiLevel::Hard);
       }},
      {{"--practice", "1:easy"}, [](const TOptions& o) { EXPECT_EQ(o.PracticeLevel, TAiLevel::Easy); }},
      {{"--silence-limit", "1"}, [](const TOptions& o) { EXPECT_EQ(o.SilenceLimitS, 1); }},
      {{"--host"}, [](const TOptions& o) { EXPECT_EQ(o.SilenceLimitS, 10); }},
      // Names and IPv6 addresses, with or without a port, as the join screen takes them.
      {{"--join", "localhost"}, [](const TOptions& o) { EXPECT_EQ(o.JoinAddress, "localhost"); }},
      {{"--join", "[::1]:9000"}, [](const TOptions& o) { EXPECT_EQ(o.JoinAddress, "[::1]:9000"); }},
      {{"--join", "fe80::1"}, [](const TOptions& o) { EXPECT_EQ(o.JoinAddress, "fe80::1"); }},
      {{"--join", "192.168.1.20:9000"}, [](const TOptions& o) { EXPECT_EQ(o.JoinAddress, "192.168.1.20:9000"); }},
      {{"--lobby-server", "--port", "9000"}, [](const TOptions& o) {
         EXPECT_TRUE(o.LobbyServer);
         // Port holds 8931 when nothing is given, so its value alone cannot show whether the user
         // chose it; PortGiven does.
         EXPECT_TRUE(o.PortGiven);
         EXPECT_EQ(o.Port, 9000);
       }},
      {{"--find-games", "3", "--lobby", "lobby.example.org"}, [](const TOptions& o) {
         EXPECT_EQ(o.FindGamesSeconds, 3);
         EXPECT_EQ(o.Lobby, "lobby.example.org");
         EXPECT_FALSE(o.PortGiven);
       }},
      // A single dash is no option: a file may be called "-x".
      {{"--trace", "-x"}, [](const TOptions& o) { EXPECT_EQ(o.TracePath, "-x"); }},
      // --help prints the help even beside options that need another.
      {{"--help", "--rounds", "2"}, [](const TOptions& o) { EXPECT_TRUE(o.Help); }},
      {{"-h"}, [](const TOptions& o) { EXPECT_TRUE(o.Help); }},
      {{"--lang", "en", "--config", "my settings.ini"}, [](const TOptions& o) {
         EXPECT_EQ(o.Language, "en");
         EXPECT_EQ(o.ConfigPath, "my settings.ini");
       }},
      {{"--lang", "ja"}, [](const TOptions& o) { EXPECT_EQ(o.Language, "ja"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.Args));
    TOptions o;
    std::string error;
    // Leaves the whole test at the first refused case, since checking the fields after a refusal
    // would only add misleading failures.
    ASSERT_TRUE(Parse(c.Args, o, error)) << error;
    c.Check(o);
  }
}

TEST(OptionsTest, BadFormsAreRefusedWithOneClearLine) {
  struct Case {
    std::vector<std::string> Args;
    const char* Error;
  };
  // The numbers sit on the edges of their ranges: 65535 is a good port above and 65536 is refused
  // here, while the 23-digit one does not fit 64 bits either. The --clients 10 and --rounds 0
  // cases carry --bot so that the range is what they fail on, not the lack of a bot. --host and
  // --join give the same message in either order.
  const Case cases[] = {
      // A value that is missing, is the next option, or is empty.
      {{"--trace", "--headless", "--frames", "50"}, "--trace needs FILE, not the option --headless"},
      {{"--join", "--headless"}, "--join needs ADDR, not the option --headless"},
      {{"--trace"}, "--trace needs FILE"},
      {{"--headless", "--port"}, "--port needs N"},
      {{"--trace", ""}, "--trace needs FILE, not an empty text"},
      {{"--screenshot", ""}, "--screenshot needs N:FILE, not an empty text"},
      // Numbers out of range, or no numbers at all, name the range.
      {{"--frames", "3000000000"}, "--frames needs a number from 1 to 2000000000"},
      {{"--frames", "0"}, "--frames needs a number from 1 to 2000000000"},
      {{"--frames", "+5"}, "--frames needs a number from 1 to 2000000000"},
      {{"--frames", " 5"}, "--frames needs a number from 1 to 2000000000"},
      {{"--frames", "5x"}, "--frames needs a number from 1 to 2000000000"},
      {{"--port", "0"}, "--port needs a number from 1 to 65535"},
      {{"--port", "65536"}, "--port needs a number from 1 to 65535"},
      {{"--port", "99999999999999999999999"}, "--port needs a number from 1 to 65535"},
      {{"--bot", "-1"}, "--bot needs a seed from 0 to 4294967295"},
      {{"--bot", "4294967296"}, "--bot needs a seed from 0 to 4294967295"},
      {{"--bot", "1", "--clients", "10"}, "--clients needs a number from 0 to 9"},
      {{"--bot", "1", "--rounds", "0"}, "--rounds needs a number from 1 to 1000000"},
      {{"--silence-limit", "0"}, "--silence-limit needs a number from 1 to 86400"},
      // Screenshots need a frame, a colon and a file name.
      {{"--screenshot", "10:"}, "--screenshot needs N:FILE, a frame number N from 1 to 2000000000 and a file name"},
      {{"--screenshot", "x.png"}, "--screenshot needs N:FILE, a frame number N from 1 to 2000000000 and a file name"},
      {{"--screenshot", "0:x.png"}, "--screenshot needs N:FILE, a frame number N from 1 to 2000000000 and a file name"},
      {{"--screenshot", ":x.png"}, "--screenshot needs N:FILE, a frame number N from 1 to 2000000000 and a file name"},
      // An address the join screen would never connect to is malformed, not unreachable.
      {{"--join", "1.2.3"}, "--join needs an IPv4 or IPv6 address or a host name, with an optional :PORT, and 1.2.3 is malformed"},
      {{"--join", "1.2.3.256"},
       "--join needs an IPv4 or IPv6 address or a host name, with an optional :PORT, and 1.2.3.256 is malformed"},
      {{"--join", "host:0"}, "--join needs an IPv4 or IPv6 address or a host name, with an optional :PORT, and host:0 is malformed"},
      {{"--join", "[::1"}, "--join needs an IPv4 or IPv6 address or a host name, with an optional :PORT, and [::1 is malformed"},
      {{"--join", "a b"}, "--join needs an IPv4 or IPv6 address or a host name, with an optional :PORT, and a b is malformed"},
      {{"--lobby", "x:65536"},
       "--lobby needs an IPv4 or IPv6 address or a host name, with an optional :PORT, and x:65536 is malformed"},
      {{"--find-games", "0"}, "--find-games needs a number from 1 to 3600"},
      {{"--find-games", "3", "--host"}, "--find-games and --host exclude each other"},
      {{"--lobby-server", "--practice", "2"}, "--lobby-server and --practice exclude each other"},
      {{"--lobby-server", "--find-games", "2"}, "--lobby-server and --find-games exclude each other"},
      // Options that only a bot acts on, and options that exclude each other.
      {{"--host", "--clients", "2"}, "--clients does nothing without --bot or --ai"},
      {{"--join", "127.0.0.1", "--rounds", "2"}, "--rounds does nothing without --bot or --ai"},
      {{"--ai", "medium"}, "--ai needs easy, normal or hard"},
      {{"--ai", "Hard"}, "--ai needs easy, normal or hard"},
      {{"--host", "--join", "127.0.0.1"}, "--host and --join exclude each other"},
      {{"--join", "127.0.0.1", "--host"}, "--host and --join exclude each other"},
      {{"--practice", "0"}, "--practice needs N[:LEVEL] with N from 1 to 9 and LEVEL easy, normal or hard"},
      {{"--practice", "3:expert"}, "--practice needs N[:LEVEL] with N from 1 to 9 and LEVEL easy, normal or hard"},
      {{"--practice", "3:"}, "--practice needs N[:LEVEL] with N from 1 to 9 and LEVEL easy, normal or hard"},
      {{"--practice", "2", "--join", "127.0.0.1"}, "--practice and --join exclude each other"},
      {{"--lang", "fr"}, "--lang needs ja or en"},
      {{"--lang", "EN"}, "--lang needs ja or en"},
      {{"--config", ""}, "--config needs FILE, not an empty text"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"headless"}, "unknown option headless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.Args));
    TOptions o;
    std::string error;
    // Unlike the good forms, a failure here lets the remaining cases run. The message is compared
    // as a whole, so a change of wording in the parser has to be made here too.
    EXPECT_FALSE(Parse(c.Args, o, error));
    EXPECT_EQ(error, c.Error);
  }
}

// The README's "Command-line options" section: its option rows ("| `--port N` | ..."),
// each under the group heading it sits beneath, and its exit status rows.
struct TReadme {
  // Keys carry the value's placeholder, so a renamed placeholder counts as a different option.
  std::map<std::string, std::string> OptionGroup;  // "--port N" -> "Play"
  std::map<int, std::string> Statuses;
};

// Reads line by line with two pieces of state: whether the section is open, and the last "### "
// heading in it. A file that cannot be opened is recorded as a failure and gives empty maps.
TReadme ReadReadme() {
  // The macro has to be a string literal, as it is joined to "/README.md" at compile time.
  std::ifstream in(KERBLAM_SOURCE_DIR "/README.md");
  EXPECT_TRUE(in) << "no README.md";
  TReadme r;
  std::string line, heading;
  bool inSection = false;
  while (std::getline(in, line)) {
    // A "### " line does not match, its third character being no space, so subheadings leave the
    // section open; the next other "## " heading closes it.
    if (line.starts_with("## ")) inSection = line == "## Command-line options";
    if (!inSection) continue;
    if (line.starts_with("### ")) heading = line.substr(4);
    if (line.starts_with("| `-")) {
      // The option starts at index 3, after the bar, the space and the backquote. In "| `--port N`
      // | ..." the closing backquote is at 11, which gives the 8 characters "--port N".
      const size_t end = line.find('`', 3);
      std::string option = line.substr(3, end - 3);
      // A bar inside a table's cell is written \| ("--lang ja\|en").
      for (size_t at; (at = option.find("\\|")) != std::string::npos;) option.erase(at, 1);
      r.OptionGroup[option] = heading;
    } else if (heading == "Exit status" && line.size() > 2 && line[0] == '|' && std::isdigit(line[2])) {
      // Counts on one space around each cell and a closing bar at the line's end. In "| 0 | fine
      // |", 12 characters long, the bar is at 4, so the meaning starts at 6 and runs 12 - 4 - 4 =
      // 4 characters: "fine".
      const size_t bar = line.find('|', 2);
      // stoi stops at the first character that is no digit, so the rest of the row does no harm.
      r.Statuses[std::stoi(line.substr(2))] = line.substr(bar + 2, line.size() - bar - 4);
    }
  }
  return r;
}

// Value is null for an option that takes none, which gives "--host" beside "--port N".
std::string Shown(const TOptionRow& s) { return std::string(s.Name) + (s.Value ? std::string(" ") + s.Value : ""); }

TEST(OptionsTest, ReadmeHelpAndParserListTheSameOptions) {
  const TReadme readme = ReadReadme();
  // Without this stop, a renamed section would show up as one failure for every option.
  ASSERT_FALSE(readme.OptionGroup.empty()) << "no option rows under '## Command-line options'";
  std::map<std::string, std::string> table;
  for (const TOptionRow& s : OptionTable()) table[Shown(s)] = OptionGroupTitle(s.Group);
  for (const auto& [option, group] : table) {
    EXPECT_TRUE(readme.OptionGroup.count(option)) << option << " is missing from the README";
    // at() throws on a missing key, and the line above has already reported it.
    if (readme.OptionGroup.count(option)) {
      EXPECT_EQ(readme.OptionGroup.at(option), group) << option;
    }
  }
  // The other direction: a README row left behind after its option was removed or respelled.
  for (const auto& [option, group] : readme.OptionGroup) {
    EXPECT_TRUE(table.count(option)) << "the README lists " << option << ", which the program does not take";
  }

  // --help: every option in a line of its own, under its group's title.
  std::istringstream help(HelpText());
  std::map<std::string, std::string> helpGroup;
  std::string line, group;
  while (std::getline(help, line)) {
    // A group's title starts in the first column and ends in a colon, which is cut off before
    // comparing with OptionGroupTitle.
    if (!line.empty() && line.back() == ':' && line[0] != ' ') group = line.substr(0, line.size() - 1);
    if (line.starts_with("  -")) {
      for (const TOptionRow& s : OptionTable()) {
        const std::string shown = Shown(s);
        // The space required after the spelling keeps an option from matching a longer one that
        // begins the same, as "--host" would "--hosts".
        if (line.compare(2, shown.size(), shown) == 0 && line.size() > 2 + shown.size() && line[2 + shown.size()] == ' ') {
          helpGroup[shown] = group;
          // The help text must stand whole on the option's own line; wrapping it onto the next
          // would fail here.
          EXPECT_NE(line.find(s.Help), std::string::npos) << line;
        }
      }
    }
  }
  // An option without a help line is absent from helpGroup, and one under the wrong title has
  // another value, so one comparison catches both.
  EXPECT_EQ(helpGroup, table);
}

TEST(OptionsTest, ReadmeListsTheExitStatusesTheProgramUses) {
  std::map<int, std::string> program;
  for (const TExitStatusInfo& e : ExitStatusTable()) program[e.Status] = e.Meaning;
  // Compares both ways at once: a status on one side only fails, and so does a meaning that
  // differs by a single character from the README's cell.
  EXPECT_EQ(ReadReadme().Statuses, program);
}

}  // namespace
