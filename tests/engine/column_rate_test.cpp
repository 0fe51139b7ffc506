// The rate the first column tells, in one pass: the range of rates every line
// allows, and the line that empties it, found from what was kept while the
// times went by, are those a second look at every time finds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/ColumnRate.h"
#include "engine/text/NumberGrammar.h"

namespace {

constexpr int64_t Largest = 1073741823;

// Apart from the code on purpose: every line looked at again, the range of
// whole rates each allows by half a frame period, intersected in turn.
struct SecondLook {
  int64_t least = 1;
  int64_t greatest = Largest + 1;
  uint64_t emptied_at = 0;  // the line that emptied the range, or 0
  int64_t emptied_greatest = 0;  // the greatest rate that line allows
};
SecondLook RangeBySecondLook(const std::vector<double>& times) {
  SecondLook look;
  for (size_t i = 1; i < times.size(); ++i) {
    const long double d = static_cast<long double>(times[i]) - times[0];
    int64_t least = INT64_MAX, greatest = 0;
    if (d > 0) {
      least = static_cast<int64_t>(std::fmin(std::ceil((i - 0.5L) / d), Largest + 1.0L));
      greatest = static_cast<int64_t>(std::fmin(std::floor((i + 0.5L) / d), Largest + 1.0L));
    }
    look.least = std::max(look.least, least);
    look.greatest = std::min(look.greatest, greatest);
    if (look.least > look.greatest) {
      look.emptied_at = i + 1;
      look.emptied_greatest = greatest;
      return look;
    }
  }
  return look;
}

}  // namespace

// Columns at several rates, each time shifted by up to `jitter` frame periods:
// below a half they all fit, above it some line empties the range. A few
// lines go back in time. The lines are the physical lines 1, 2, ... Near the
// largest rate the span may give one above it, which no header holds.
TEST(ColumnRateTest, TheRangeAndTheLineThatEmptiesItAreThoseASecondLookFinds) {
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
      column.Note(times[i], [] { return 0.0; }, [i, &asks] {
        ++asks;
        return i + 1;
      });
    }
    // A line is asked for only where it is kept.
    EXPECT_LE(asks, column.Narrowings());
    int32_t got = 0;
    engine::RateNotTold why;
    const bool ok = column.Tell(got, why);
    const SecondLook look = RangeBySecondLook(times);
    const double suggested = static_cast<double>(lines - 1) / (times.back() - times[0]);
    SCOPED_TRACE("round " + std::to_string(round));
    if (!(times.back() > times[0])) {
      ASSERT_FALSE(ok);
      EXPECT_EQ(why.why, engine::RateNotTold::NotGrowing);
    } else if (look.emptied_at != 0 && look.emptied_greatest < 1) {
      ASSERT_FALSE(ok);
      EXPECT_EQ(why.why, engine::RateNotTold::NoWholeRate);
    } else if (look.emptied_at != 0) {
      ASSERT_FALSE(ok);
      EXPECT_EQ(why.why, engine::RateNotTold::OffItsPlace);
      EXPECT_EQ(why.line, look.emptied_at);
      EXPECT_EQ(why.time, times[look.emptied_at - 1]);
      ++refused;
    } else if (look.least > Largest || std::nearbyint(suggested) > Largest) {
      ASSERT_FALSE(ok);
      EXPECT_EQ(why.why, engine::RateNotTold::AboveLargest);
    } else {
      ASSERT_TRUE(ok);
      EXPECT_GE(got, look.least);
      EXPECT_LE(got, look.greatest);
      // A common rate the range holds, else the whole rate in it nearest the
      // steps over the span.
      int64_t expected = 0;
      for (const int64_t common : {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000}) {
        if (common >= look.least && common <= look.greatest &&
            (expected == 0 || std::fabs(common - suggested) < std::fabs(expected - suggested))) {
          expected = common;
        }
      }
      if (expected == 0) expected = std::clamp<int64_t>(std::llround(suggested), look.least, std::min(look.greatest, Largest));
      EXPECT_EQ(got, expected);
      ++told;
    }
  }
  EXPECT_GT(told, 500);
  EXPECT_GT(refused, 500);
}

// Times rounded to few digits, as spreadsheets save them, lie within half a
// unit of their last digit of their place: the common rate they were written
// at is told, though most lines lie off their place by more than half a
// frame period. Times that do not keep an even step are refused.
TEST(ColumnRateTest, RoundedColumnsTellTheirCommonRate) {
  struct Row {
    const char* format;
    double rate;
    double seconds;
    int32_t told;  // 0: refused
  };
  const Row rows[] = {
      {"%.3g", 44100, 1, 44100}, {"%.4g", 44100, 1, 44100}, {"%.3g", 48000, 2, 48000}, {"%.4g", 8000, 3, 8000},
      {"%.6g", 96000, 1, 96000}, {"%.15g", 44100, 1, 44100}, {"%.3g", 45000, 1, 45000},
  };
  for (const Row& row : rows) {
    engine::ColumnRate column;
    const auto lines = static_cast<size_t>(row.rate * row.seconds);
    for (size_t i = 0; i < lines; ++i) {
      char written[40];
      std::snprintf(written, sizeof written, row.format, static_cast<double>(i) / row.rate);
      const double unit = engine::UnitOfLastDigit(reinterpret_cast<const unsigned char*>(written));
      column.Note(std::strtod(written, nullptr), [unit] { return unit; }, [i] { return i + 1; });
    }
    int32_t got = 0;
    engine::RateNotTold why;
    SCOPED_TRACE(std::string(row.format) + " at " + std::to_string(row.rate));
    ASSERT_TRUE(column.Tell(got, why)) << why.why << " line " << why.line;
    EXPECT_EQ(got, row.told);
  }
  // Every other step four times as long: no rate fits.
  engine::ColumnRate uneven;
  double time = 0;
  for (int i = 0; i < 1000; ++i, time += (i % 2 ? 1 : 4) / 44100.0) {
    uneven.Note(time, [] { return 0.0; }, [i] { return uint64_t(i + 1); });
  }
  int32_t got = 0;
  engine::RateNotTold why;
  EXPECT_FALSE(uneven.Tell(got, why));
  EXPECT_EQ(why.why, engine::RateNotTold::OffItsPlace);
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
      column.Note(static_cast<double>(i) / rate, [] { return 0.0; }, [i, &asks] {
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
