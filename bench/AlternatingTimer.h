#pragma once
// Ratios taken in one run: the two sides alternate, first one and then the other leading, so
// that both see the same state of a shared machine, and each side's median is kept.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace pellorin::bench {

inline double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Alternated {
  double a;
  double b;
};

inline Alternated AlternateMedians(int rounds, const std::function<double()>& a, const std::function<double()>& b) {
  std::vector<double> as;
  std::vector<double> bs;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      as.push_back(a());
      bs.push_back(b());
    } else {
      bs.push_back(b());
      as.push_back(a());
    }
  }
  return {Median(as), Median(bs)};
}

}  // namespace pellorin::bench
