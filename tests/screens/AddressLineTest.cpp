// The host's address line: every address shown once, the lines within the screen and
// above the round buttons, the matchmaking server told only when it is announced to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Graphics.h"
#include "platform/Device.h"
#include "screens/AddressLine.h"
#include "screens/TextLayer.h"

namespace {

struct TLine {
  int X, Y;
  std::string Text;
};
// Filled by Record through the OnTextOut hook, one entry per line of text the screen puts out.
std::vector<TLine> Drawn;
void Record(int x, int y, const char* utf8) { Drawn.push_back({x, y, utf8}); }

class AddressLine : public ::testing::Test {
 protected:
  // Owns the device that DX points to; TearDown clears DX before this member is destroyed.
  std::unique_ptr<TDevice> Device = std::make_unique<TDevice>();
  void SetUp() override {
    DX = Device.get();
    OnTextOut = Record;
  }
  void TearDown() override {
    OnTextOut = nullptr;
    DX = nullptr;
  }
  // Clears Drawn first and returns a copy, so each call yields only the lines of its own layout
  // and a later call cannot change them.
  static std::vector<TLine> Draw(const std::vector<std::string>& addresses, bool announced) {
    Drawn.clear();
    BeginText();
    DrawAddressLine(addresses, announced);
    EndText();
    return Drawn;
  }
};

TEST_F(AddressLine, EveryAddressOnceWithinTheScreenAboveTheButtons) {
  ASSERT_NE(TextFont(), nullptr) << "the game's face is needed to measure";
  const std::vector<std::string> many = {"192.168.1.20:8931", "10.0.0.7:8931", "[2001:db8:1234:5678:9abc:def0:1234:5678]:8931",
                                         "[2001:db8::5]:8931", "172.16.0.1:8931"};
  for (size_t n = 1; n <= many.size(); ++n) {
    for (bool announced : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (announced ? " announced" : ""));
      const std::vector<std::string> given(many.begin(), many.begin() + static_cast<long>(n));
      const std::vector<TLine> lines = Draw(given, announced);
      ASSERT_FALSE(lines.empty());
      // The line break between the parts means an address split over two lines is not found and
      // fails the test.
      std::string all;
      for (const TLine& l : lines) {
        all += l.Text + "\n";
        EXPECT_GE(l.X, 0);
        EXPECT_LE(l.X + TextWidth(l.Text.c_str()), TDevice::Width);
        // With 20 pixels allowed for a line's height, the lowest Y that passes is 163.
        EXPECT_LT(l.Y + 20, 184) << "above the winner line and the round buttons";
      }
      for (const std::string& a : given) {
        const size_t at = all.find(a);
        EXPECT_NE(at, std::string::npos) << a;
        // The second search starts one character after the first hit. For a missing address, npos
        // + 1 wraps to 0 and finds nothing again, so only the check above fails.
        EXPECT_EQ(all.find(a, at + 1), std::string::npos) << a << " twice";
      }
      EXPECT_EQ(lines.back().Text.find("マッチングサーバー") != std::string::npos, announced);
    }
  }
}

TEST_F(AddressLine, AMachineWithoutAnAddressSaysSo) {
  const std::vector<TLine> lines = Draw({}, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].Text.find("アドレスがありません"), std::string::npos) << lines[0].Text;
}

}  // namespace
