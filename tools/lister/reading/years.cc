#include "lister/reading/years.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>

namespace kyv_lister {
namespace {

// A session earlier in the year than the one before it by more than this
// starts a new year; less is a clock set back a little.
constexpr int64_t kRunBackMargin = kSecondsPerDay;

// The date of the day asked for last, where it stands in a year and its
// start in the year asked for last: a log's sessions of one day come
// together, so each is worked out once a day, not once a session. The
// same figures as PlaceInYear and InYear.
class DayDates {
 public:
  const Date &DateOf(WallSeconds wall) {
    Load(DayOf(wall));
    return date_;
  }
  int64_t PlaceInYear(WallSeconds wall) {
    Load(DayOf(wall));
    return place_ + SecondOfDay(wall);
  }
  WallSeconds InYear(WallSeconds wall, int64_t year) {
    Load(DayOf(wall));
    if (!year_known_ || year != year_) {
      year_known_ = true;
      year_ = year;
      in_year_ = DaysFromCivil(year, date_.month, date_.day) * kSecondsPerDay;
    }
    return in_year_ + SecondOfDay(wall);
  }

 private:
  void Load(int64_t day) {
    if (loaded_ && day == day_) return;
    loaded_ = true;
    day_ = day;
    date_ = DateOfDay(day);
    // 2000 is a leap year.
    place_ = (DaysFromCivil(2000, date_.month, date_.day) -
              DaysFromCivil(2000, 1, 1)) *
             kSecondsPerDay;
    year_known_ = false;
  }

  bool loaded_ = false;
  int64_t day_ = 0;
  Date date_{};
  int64_t place_ = 0;
  bool year_known_ = false;
  int64_t year_ = 0;
  WallSeconds in_year_ = 0;
};

}  // namespace

int64_t PlaceInYear(WallSeconds wall) {
  // 2000 is a leap year.
  const Date date = DateOfDay(DayOf(wall));
  return (DaysFromCivil(2000, date.month, date.day) -
          DaysFromCivil(2000, 1, 1)) *
             kSecondsPerDay +
         SecondOfDay(wall);
}

WallSeconds InYear(WallSeconds wall, int64_t year) {
  const Date date = DateOfDay(DayOf(wall));
  // Days add up: 29 February of a common year is 1 March.
  return DaysFromCivil(year, date.month, date.day) * kSecondsPerDay +
         SecondOfDay(wall);
}

int64_t YearAtOrBefore(WallSeconds wall, WallSeconds limit) {
  const int64_t year = DateOfDay(DayOf(limit)).year;
  return InYear(wall, year) <= limit ? year : year - 1;
}

namespace {

// The reading the first (or last) placed session must not pass: a date's
// or a found session's own, or what the clock farthest ahead read at the
// anchor's moment.
WallSeconds AnchorLimit(const Anchor &anchor) {
  return anchor.kind == AnchorKind::kEndDate ||
                 anchor.kind == AnchorKind::kHistory
             ? anchor.time
             : anchor.time + kFarthestZoneAhead;
}

}  // namespace

int32_t YearPlacer::PlacedDuration(const Held &held, WallSeconds placed,
                                   int32_t offset) const {
  if (held.start == 0 || held.duration >= 0) return held.duration;
  const auto end = static_cast<LogTime>(uint32_t(held.start) +
                                        static_cast<uint32_t>(held.duration));
  if (end == 0) return held.duration;
  const StampReading end_reading = clock_->Read(end);
  const Date start_date = DateOfDay(DayOf(placed));
  if (start_date.month != 12 || DateOfDay(DayOf(end_reading.wall)).month != 1) {
    return held.duration;
  }
  const int64_t duration = InYear(end_reading.wall, start_date.year + 1) -
                           end_reading.offset - (placed - offset);
  return duration >= 0 && duration <= INT32_MAX ? int32_t(duration)
                                                : held.duration;
}

void YearPlacer::Append(const YearPlacer &other, std::size_t first,
                        std::size_t count) {
  // Each of other's remote numbers, looked up here once: its number + 1.
  std::vector<uint32_t> numbers;
  for (std::size_t i = first; i < first + count; ++i) {
    Held held = other.held_[i];
    if (held.remote >= numbers.size()) numbers.resize(held.remote + 1, 0);
    uint32_t &number = numbers[held.remote];
    if (number == 0) {
      number = remotes_.Number(other.remotes_.Word(held.remote)) + 1;
    }
    held.remote = number - 1;
    held_.push_back(held);
  }
}

Session YearPlacer::SessionIn(const Held &held, WallSeconds placed,
                              int32_t offset) const {
  Session s;
  s.has_start = held.start != 0;
  if (s.has_start) {
    s.start = placed - offset;
    s.offset = offset;
  }
  // Only a negative duration is placed again: most need no call.
  s.duration =
      held.duration >= 0 ? held.duration : PlacedDuration(held, placed, offset);
  s.direction = held.direction;
  s.speed = held.speed;
  s.end_first = held.end_first;
  s.end_second = held.end_second;
  SetRemote(remotes_.Word(held.remote), &s);
  return s;
}

void YearPlacer::Place(const Anchor &anchor, LogYears *years,
                       const std::function<bool(const Session &)> &emit) {
  Arrange(anchor, years);
  Emit(emit);
}

void YearPlacer::Arrange(const Anchor &anchor, LogYears *years) {
  Arrange(anchor, years, {0});
}

std::vector<std::size_t> YearPlacer::ShareStarts(std::size_t count) const {
  std::vector<std::size_t> starts{0};
  const std::size_t n = held_.size();
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t at = std::size_t(uint64_t(n) * k / count);
    if (at > starts.back() && at < n) starts.push_back(at);
  }
  return starts;
}

YearPlacer::ShareTurns YearPlacer::TurnsIn(std::size_t first,
                                           std::size_t end) const {
  ShareTurns share;
  // The pair across the share's start is the share's.
  std::size_t before = first;
  while (before > 0 && held_[before - 1].start == 0) --before;
  bool has_before = before > 0;
  int64_t before_place = 0;
  WallSeconds before_wall = 0;
  DayDates dates;
  if (has_before) {
    before_wall = clock_->Read(held_[before - 1].start).wall;
    before_place = dates.PlaceInYear(before_wall);
  }
  for (std::size_t i = first; i < end; ++i) {
    if (held_[i].start == 0) continue;
    const WallSeconds wall = clock_->Read(held_[i].start).wall;
    const int64_t place = dates.PlaceInYear(wall);
    if (has_before) {
      if (DayOf(wall) != DayOf(before_wall)) ++share.day_changes;
      // Earlier in the year than the one before it: the one before it is
      // a year earlier.
      if (place < before_place - kRunBackMargin) {
        share.turns.push_back({i, before_wall, wall});
      }
    }
    has_before = true;
    before_place = place;
    before_wall = wall;
  }
  return share;
}

void YearPlacer::Arrange(const Anchor &anchor, LogYears *years,
                         const std::vector<std::size_t> &share_starts) {
  years->anchor = anchor;
  // The last session with a start time, placed at or before the anchor.
  std::size_t last = held_.size();
  while (last > 0 && held_[last - 1].start == 0) --last;
  std::vector<std::size_t> year_starts;
  int64_t year = 0;
  if (last > 0) {
    const StampReading reading = clock_->Read(held_[last - 1].start);
    year = YearAtOrBefore(reading.wall, AnchorLimit(anchor));
    placed_any_ = true;
    last_year_ = year;
    last_in_year_ = PlaceInYear(reading.wall);
    last_wall_ = InYear(reading.wall, year);
    last_offset_ = reading.offset;
    // The run-backs of each share, found on threads of their own; counted
    // back from the last, each one starts a year.
    std::vector<ShareTurns> shares(share_starts.size());
    const auto share_end = [&](std::size_t k) {
      return k + 1 < share_starts.size() ? std::min(share_starts[k + 1], last)
                                         : last;
    };
    const auto find = [&](std::size_t k) {
      shares[k] = TurnsIn(std::min(share_starts[k], last), share_end(k));
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    try {
      for (; started < shares.size(); ++started)
        threads.emplace_back(find, started);
    } catch (const std::system_error &) {
      // No thread to spare: the rest on this one.
    }
    find(0);
    for (std::thread &thread : threads) thread.join();
    for (std::size_t k = started; k < shares.size(); ++k) find(k);
    std::size_t turns = 0;
    for (const ShareTurns &share : shares) {
      turns += share.turns.size();
      years->days += share.day_changes;
    }
    ++years->days;              // the last session's
    std::size_t after = turns;  // the run-backs after this one, and it
    for (const ShareTurns &share : shares) {
      for (const Turn &turn : share.turns) {
        const int64_t later_year = year - int64_t(--after);
        years->run_backs.push_back({turn.later + 1,
                                    InYear(turn.before, later_year - 1),
                                    InYear(turn.after, later_year)});
        year_starts.push_back(turn.later);
      }
    }
    years->has_start = true;
    years->first_year = year - int64_t(year_starts.size());
    years->last_year = year;
    years->last_start = last_wall_ - reading.offset;
    std::size_t first = 0;
    while (held_[first].start == 0) ++first;
    const StampReading first_reading = clock_->Read(held_[first].start);
    years->first_start =
        InYear(first_reading.wall, years->first_year) - first_reading.offset;
  }
  first_year_ = year - int64_t(year_starts.size());
  year_starts_ = std::move(year_starts);
}

void YearPlacer::ShiftYears(int64_t shift, LogYears *years) {
  if (shift == 0 || !years->has_start) return;
  const auto moved = [shift](WallSeconds wall) {
    return InYear(wall, DateOfDay(DayOf(wall)).year + shift);
  };
  first_year_ += shift;
  last_year_ += shift;
  last_wall_ = moved(last_wall_);
  years->first_year += shift;
  years->last_year += shift;
  years->first_start = moved(years->first_start);
  years->last_start = moved(years->last_start);
  for (RunBack &place : years->run_backs) {
    place.before = moved(place.before);
    place.after = moved(place.after);
  }
}

std::vector<YearPlacer::Probe> YearPlacer::Probes() const {
  std::vector<Probe> probes;
  std::size_t first = 0;
  while (first < held_.size() && held_[first].start == 0) ++first;
  std::size_t last = held_.size();
  while (last > first && held_[last - 1].start == 0) --last;
  if (first == last) return probes;
  const auto probe = [this](std::size_t i, int64_t year) {
    const Held &held = held_[i];
    return Probe{InYear(clock_->Read(held.start).wall, year),
                 std::string(remotes_.Word(held.remote)), held.end_first,
                 held.end_second};
  };
  probes.push_back(probe(last - 1, last_year_));
  if (last - 1 != first) probes.push_back(probe(first, first_year_));
  return probes;
}

void YearPlacer::Emit(const std::function<bool(const Session &)> &emit) {
  EmitShare(0, held_.size(), emit);
  Forget();
}

void YearPlacer::Forget() {
  count_ += held_.size();
  held_ = {};
  year_starts_.clear();
}

int64_t YearPlacer::YearOf(std::size_t i) const {
  const auto starts_before =
      std::upper_bound(year_starts_.begin(), year_starts_.end(), i) -
      year_starts_.begin();
  return first_year_ + int64_t(starts_before);
}

YearPlacer::EmitState YearPlacer::StateAt(std::size_t first) const {
  EmitState state;
  state.next_start = std::size_t(
      std::lower_bound(year_starts_.begin(), year_starts_.end(), first) -
      year_starts_.begin());
  state.session_year = first_year_ + int64_t(state.next_start);
  // Within a run of sessions read as 01.03 in a leap year, the first ones
  // go back to 29.02: how many of them are still to come.
  std::size_t run = first;
  std::size_t run_starts = 0;  // sessions with a start from run to first
  for (std::size_t i = first; i-- > 0;) {
    if (held_[i].start == 0) continue;
    const Date date = DateOfDay(DayOf(clock_->Read(held_[i].start).wall));
    if (!ReadsLeapDay(date, YearOf(i))) break;
    run = i;
    ++run_starts;
  }
  if (run == first) return state;
  state.on_first_of_march = true;
  const std::size_t leap_days = LeapDaySessions(run);
  state.leap_days = leap_days > run_starts ? leap_days - run_starts : 0;
  return state;
}

bool YearPlacer::EmitShare(
    std::size_t first, std::size_t end,
    const std::function<bool(const Session &)> &emit) const {
  EmitState state = StateAt(first);
  // Forwards, each session in its year.
  DayDates dates;
  for (std::size_t i = first; i < end; ++i) {
    StampReading reading;
    WallSeconds placed = 0;
    if (held_[i].start != 0) {
      reading = clock_->Read(held_[i].start);
      if (state.next_start < year_starts_.size() &&
          year_starts_[state.next_start] == i) {
        ++state.session_year;
        ++state.next_start;
      }
      const bool ambiguous =
          ReadsLeapDay(dates.DateOf(reading.wall), state.session_year);
      if (ambiguous && !state.on_first_of_march) {
        state.leap_days = LeapDaySessions(i);
      }
      state.on_first_of_march = ambiguous;
      if (!ambiguous) state.leap_days = 0;
      placed = dates.InYear(reading.wall, state.session_year);
    }
    Session session = SessionIn(held_[i], placed, reading.offset);
    if (held_[i].start != 0 && state.leap_days > 0) {
      --state.leap_days;
      session.start -= kSecondsPerDay;
    }
    // A session read back wrong is never given.
    if (held_.failed() || !emit(session)) return false;
  }
  return true;
}

bool YearPlacer::Continues(const Anchor &anchor, WallSeconds before_stamp) {
  const int64_t before_year = DateOfDay(DayOf(before_stamp)).year;
  std::size_t last = held_.size();
  while (last > 0 && held_[last - 1].start == 0) --last;
  if (last == 0) {
    return YearAtOrBefore(before_stamp, AnchorLimit(anchor)) == before_year;
  }
  // As Arrange counts back: from the last held start's year at the anchor,
  // one year less at each run-back, and at the one before the held.
  const StampReading reading = clock_->Read(held_[last - 1].start);
  int64_t year = YearAtOrBefore(reading.wall, AnchorLimit(anchor));
  int64_t later_place = PlaceInYear(reading.wall);
  for (std::size_t i = last - 1; i-- > 0;) {
    if (held_[i].start == 0) continue;
    const int64_t place = PlaceInYear(clock_->Read(held_[i].start).wall);
    if (later_place < place - kRunBackMargin) --year;
    later_place = place;
  }
  if (later_place < PlaceInYear(before_stamp) - kRunBackMargin) --year;
  return year == before_year;
}

bool YearPlacer::ReadsLeapDay(const Date &date, int64_t year) {
  return date.month == 3 && date.day == 1 && !IsLeapYear(date.year) &&
         IsLeapYear(year);
}

std::size_t YearPlacer::LeapDaySessions(std::size_t first) const {
  // The stamps of 29.02 come first and those of 01.03 after them: where
  // the time of day runs back, 01.03 begins.
  int64_t before = -1;
  std::size_t count = 0;
  for (std::size_t i = first; i < held_.size(); ++i) {
    if (held_[i].start == 0) continue;
    const WallSeconds wall = clock_->Read(held_[i].start).wall;
    const Date date = DateOfDay(DayOf(wall));
    if (date.month != 3 || date.day != 1) break;
    if (SecondOfDay(wall) < before) return count;
    before = SecondOfDay(wall);
    ++count;
  }
  return 0;  // no run back: they may all be of either day
}

Session YearPlacer::Next(const SessionRecord &record, const Anchor &anchor,
                         LogYears *years) {
  ++count_;
  Held held{record.StartTime,      record.Duration,        record.ConnectSpeed,
            record.EndFirstNumber, record.EndSecondNumber, RemoteNumber(record),
            record.Direction};
  if (held.start == 0) return SessionIn(held, 0, 0);
  const StampReading reading = clock_->Read(held.start);
  const int64_t place = PlaceInYear(reading.wall);
  if (!placed_any_) {
    last_year_ = YearAtOrBefore(reading.wall, AnchorLimit(anchor));
    years->has_start = true;
    years->first_year = last_year_;
    placed_any_ = true;
  } else if (place < last_in_year_ - kRunBackMargin) {
    ++last_year_;
    years->run_backs.push_back(
        {count_, last_wall_, InYear(reading.wall, last_year_)});
  }
  last_in_year_ = place;
  last_wall_ = InYear(reading.wall, last_year_);
  last_offset_ = reading.offset;
  years->last_year = last_year_;
  return SessionIn(held, last_wall_, reading.offset);
}

}  // namespace kyv_lister
