// Peer text escaped before it reaches the log, and the folding of repeated peer lines on a clock
// the test moves.
#include "library/foundation/peer_lines.h"

#include <gtest/gtest.h>

#include "library/foundation/log.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using Time = PeerLineFolding::Clock::time_point;
using Texts = std::vector<std::string>;

// Escaping works on bytes and doubles the backslash itself, so a peer that sends the two
// characters \r as text gives \\r in the log and cannot be confused with a real CR. Brackets stay
// as they are, because without a line break they cannot begin a line.
TEST(PeerLinesTest, ControlCharactersOfPeersAreEscaped) {
  struct Case {
    std::string text;
    std::string logged;
  };
  // The text with a NUL needs its length of 8, as the constructor without one would stop at the
  // NUL. The literal with "e 12.5" is split because a hex escape takes in every hex digit that
  // follows, and the e would become part of \x9f.
  const Case cases[] = {
      // A camera reply that would forge lines of a settings file read with bare CRs.
      {"busy\r[BatchMode]\renabled=true\r", "busy\\r[BatchMode]\\renabled=true\\r"},
      {"line\r\n[2024] forged", "line\\r\\n[2024] forged"},
      {"\x1b[31mred\x1b[0m\ttab", "\\x1b[31mred\\x1b[0m\\ttab"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"back\\slash", "back\\\\slash"},
      // C1 controls and the Unicode line separator, byte by byte; other text stays.
      {"next\xc2\x85line\xe2\x80\xa8sep", "next\\xc2\\x85line\\xe2\\x80\\xa8sep"},
      {"Gr\xc3\xb6\xc3\x9f"
       "e 12.5 \xe2\x82\xac",
       "Gr\xc3\xb6\xc3\x9f"
       "e 12.5 \xe2\x82\xac"},
      // Bytes that are no UTF-8.
      {"bad\xff\xc3", "bad\\xff\\xc3"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(escapedPeerText(c.text), c.logged) << c.logged;
}

class PeerLineFoldingTest : public ::testing::Test {
 protected:
  static Time at(std::chrono::milliseconds t) { return Time() + 1h + t; }
  // takeEnded hands over a summary once and then counts anew, so the order of these calls within a
  // test matters.
  Texts ended(std::chrono::milliseconds t) {
    Texts texts;
    for (const auto& summary : folding.takeEnded(at(t)))
      texts.push_back(summary.text);
    return texts;
  }
  PeerLineFolding folding{1000ms};
};

// The line at 0 ms opens the fold and is logged; those at 100 and 500 ms are counted, giving 2.
// Another peer or another kind has a fold of its own, and an interval ends at exactly 1000 ms, not
// before.
TEST_F(PeerLineFoldingTest, TheFirstLineOfAKindPerPeerThenOneSummaryPerInterval) {
  EXPECT_TRUE(folding.admit("stray datagrams", "10.0.0.5", LogLevel::WARNING, at(0ms)));
  EXPECT_FALSE(folding.admit("stray datagrams", "10.0.0.5", LogLevel::WARNING, at(100ms)));
  EXPECT_TRUE(folding.admit("stray datagrams", "10.0.0.6", LogLevel::WARNING, at(200ms)));
  EXPECT_TRUE(folding.admit("drive replies", "10.0.0.5", LogLevel::info, at(300ms)));
  EXPECT_FALSE(folding.admit("stray datagrams", "10.0.0.5", LogLevel::WARNING, at(500ms)));
  EXPECT_EQ(ended(999ms), Texts{});
  EXPECT_EQ(folding.nextSummary(), at(1000ms));
  EXPECT_EQ(ended(1000ms), Texts{"2 more stray datagrams from 10.0.0.5 in the last 1 s (not "
                                 "logged one by one)"});

  // The peer goes on: only summaries; an interval without lines ends the fold.
  EXPECT_FALSE(folding.admit("stray datagrams", "10.0.0.5", LogLevel::WARNING, at(1500ms)));
  EXPECT_EQ(ended(2000ms), Texts{"1 more stray datagrams from 10.0.0.5 in the last 1 s (not "
                                 "logged one by one)"});
  // The fold is still open but has counted nothing since 2000 ms, so no summary is due. It ends
  // quietly at 3000 ms, and the line at 3100 ms is logged as a first one again.
  EXPECT_EQ(folding.nextSummary(), std::nullopt);
  EXPECT_EQ(ended(3000ms), Texts{});
  EXPECT_TRUE(folding.admit("stray datagrams", "10.0.0.5", LogLevel::WARNING, at(3100ms)));
}

TEST_F(PeerLineFoldingTest, PeersBeyondTheLimitFoldTogetherAndTheEndTellsWhatWasCounted) {
  for (size_t n = 0; n < PeerLineFolding::kMaxFolds; ++n)
    ASSERT_TRUE(
        folding.admit("panel connections", "peer " + std::to_string(n), LogLevel::info, at(0ms)));
  // With the folds used up, new peers share one: "one more" is its first line and is logged, "and
  // another" is counted. "peer 7" already has a fold and keeps it.
  EXPECT_TRUE(folding.admit("panel connections", "one more", LogLevel::info, at(1ms)));
  EXPECT_FALSE(folding.admit("panel connections", "and another", LogLevel::info, at(2ms)));
  EXPECT_FALSE(folding.admit("panel connections", "peer 7", LogLevel::Error, at(3ms)));
  // takeAll does not wait for the interval and also drops the folds, which is why "peer 7" is
  // admitted again at 4 ms. Folds that counted nothing give no summary, so two remain.
  const std::vector<PeerLineFolding::Summary> all = folding.takeAll();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].text,
            "1 more panel connections from other peers in the last 1 s (not logged one by one)");
  EXPECT_EQ(all[1].text,
            "1 more panel connections from peer 7 in the last 1 s (not logged one by one)");
  EXPECT_EQ(all[1].level, LogLevel::Error) << "the summary has the highest level it folds";
  EXPECT_TRUE(folding.admit("panel connections", "peer 7", LogLevel::info, at(4ms)));
}

}  // namespace
}  // namespace korrin
