// Tasks timed in turn, round by round, for the benchmarks and the timing
// program. A round runs every task once, each round beginning one task
// further on, so that no task always runs first or after the same other.
// Ratios are taken between times of the same round, which a shared machine's
// load slows alike, and from the best times, which it does not slow.
#ifndef KYV_BENCH_PAIRED_ROUNDS_H
#define KYV_BENCH_PAIRED_ROUNDS_H

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace kyv_bench {

class PairedRounds {
 public:
  // Each task answers how many things it found, so that its work is kept.
  using Task = std::function<std::size_t()>;

  explicit PairedRounds(std::vector<Task> tasks)
      : tasks_(std::move(tasks)), seconds_(tasks_.size()) {}

  // Runs every task once and returns the seconds of task 0 in this round.
  double RunRound() {
    const std::size_t n = tasks_.size();
    const std::size_t first = rounds_ % n;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t task = (first + i) % n;
      const auto start = std::chrono::steady_clock::now();
      sink_ = sink_ + tasks_[task]();
      const std::chrono::duration<double> took =
          std::chrono::steady_clock::now() - start;
      seconds_[task].push_back(took.count());
    }
    ++rounds_;
    return seconds_[0].back();
  }

  std::size_t rounds() const { return rounds_; }

  // The median over the rounds of task a's time over task b's.
  // REQUIRES: at least one round.
  double MedianRatio(std::size_t a, std::size_t b) const {
    return Median(Ratios(a, b));
  }

  // The least and the greatest over the rounds of task a's time over task
  // b's.
  // REQUIRES: at least one round.
  double MinRatio(std::size_t a, std::size_t b) const {
    const std::vector<double> ratios = Ratios(a, b);
    return *std::min_element(ratios.begin(), ratios.end());
  }
  double MaxRatio(std::size_t a, std::size_t b) const {
    const std::vector<double> ratios = Ratios(a, b);
    return *std::max_element(ratios.begin(), ratios.end());
  }

  // Task a's best time over task b's best.
  // REQUIRES: at least one round.
  double BestRatio(std::size_t a, std::size_t b) const {
    return BestSeconds(a) / BestSeconds(b);
  }

  double MedianSeconds(std::size_t task) const {
    return Median(seconds_[task]);
  }

  double BestSeconds(std::size_t task) const {
    return *std::min_element(seconds_[task].begin(), seconds_[task].end());
  }

 private:
  std::vector<double> Ratios(std::size_t a, std::size_t b) const {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < rounds_; ++r) {
      ratios.push_back(seconds_[a][r] / seconds_[b][r]);
    }
    return ratios;
  }

  static double Median(std::vector<double> values) {
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0) return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
  }

  std::vector<Task> tasks_;
  std::vector<std::vector<double>> seconds_;  // [task][round]
  std::size_t rounds_ = 0;
  volatile std::size_t sink_ = 0;
};

}  // namespace kyv_bench

#endif
