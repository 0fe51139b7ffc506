// The rate the first column tells, in one pass: the first line that misses
// the rate, found from what was kept while the times went by, is the one a
// second look at every time finds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/ColumnRate.h"

namespace {

// Apart from the code on purpose: every time looked at again with the rate in hand.
uint64_t FirstMissBySecondLook(const std::vector<double>& times, double rate) {
  for (size_t i = 1; i < times.size(); ++i) {
    const long double d = static_cast<long double>(times[i]) - times[0];
    if (!(d > 0) || std::fabs(d * rate - static_cast<long double>(i)) > 0.5L) return i + 1;
  }
  return 0;
}

}  // namespace

// Columns at several rates, each time shifted by up to `jitter` frame periods:
// below a half they all fit, above it some line misses. A few lines go back in
// time. The lines are the physical lines 1, 2, ... Near the largest rate the
// span may give one above it, which no header holds.
TEST(ColumnRateTest, TheFirstMissIsTheOneASecondLookFinds) {
  std::mt19937_64 random(21);
  int told = 0;
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    const double rate = std::vector<double>{1, 7, 8000, 44100, 96000, 1073741823}[round % 6];
    const double jitter = std::vector<double>{0, 0.3, 0.49, 0.6, 2}[(round / 6) % 5];
    const size_t lines = 2 + random() % 300;
    std::uniform_real_distribution<double> shift(-jitter, jitter);
    std::vector<double> times;
    for (size_t i = 0; i < lines; ++i) times.push_back((static_cast<double>(i) + (i == 0 ? 0 : shift(random))) / rate);
    if (round % 17 == 0 && lines > 3) times[lines / 2] = times[lines / 2 - 2];
    engine::ColumnRate column;
    size_t asks = 0;
    for (size_t i = 0; i < lines; ++i) {
      column.Note(times[i], [i, &asks] {
        ++asks;
        return i + 1;
      });
    }
    // A line is asked for only where it is kept.
    EXPECT_LE(asks, column.Narrowings());
    int32_t got = 0;
    engine::RateNotTold why;
    const bool ok = column.Tell(got, why);
    const double nearest = std::nearbyint(static_cast<double>(lines - 1) / (times.back() - times[0]));
    const uint64_t miss = FirstMissBySecondLook(times, nearest);
    SCOPED_TRACE("round " + std::to_string(round));
    if (!(times.back() > times[0])) {
      ASSERT_FALSE(ok);
      EXPECT_EQ(why.why, engine::RateNotTold::NotGrowing);
    } else if (nearest > 1073741823) {
      ASSERT_FALSE(ok);
      EXPECT_EQ(why.why, engine::RateNotTold::AboveLargest);
    } else if (miss == 0) {
      ASSERT_TRUE(ok);
      EXPECT_EQ(got, nearest);
      ++told;
    } else {
      ASSERT_FALSE(ok);
      EXPECT_EQ(why.why, engine::RateNotTold::OffItsPlace);
      EXPECT_EQ(why.line, miss);
      EXPECT_EQ(why.time, times[miss - 1]);
      EXPECT_EQ(why.rate, nearest);
      ++refused;
    }
  }
  EXPECT_GT(told, 500);
  EXPECT_GT(refused, 500);
}

// A run's line is counted where it is asked for, so asking at every frame
// made a rate told by the column cost as much as the run. Over a column as
// "wav to ascii" writes it, the lines kept are few: the bounds narrow quickly,
// then rarely.
TEST(ColumnRateTest, LinesAreAskedOnlyWhereTheRateNarrows) {
  for (const double rate : {8000.0, 44100.0, 192000.0}) {
    engine::ColumnRate column;
    size_t asks = 0;
    const size_t lines = static_cast<size_t>(10 * rate);
    for (size_t i = 0; i < lines; ++i) {
      column.Note(static_cast<double>(i) / rate, [i, &asks] {
        ++asks;
        return i + 1;
      });
    }
    int32_t told = 0;
    engine::RateNotTold why;
    ASSERT_TRUE(column.Tell(told, why));
    EXPECT_EQ(told, rate);
    EXPECT_LE(asks, column.Narrowings());
    EXPECT_LT(asks, lines / 100) << "at " << rate << " Hz";
  }
}
