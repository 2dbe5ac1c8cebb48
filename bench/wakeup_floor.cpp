// What waking up alone costs on this machine: sleeps to the next tick of
// each given interval (ms) for the given seconds, doing nothing else, and
// prints its own CPU time as a percentage of one core.
//   wakeup_floor SECONDS INTERVAL_MS...
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

static double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wakeup_floor SECONDS INTERVAL_MS...\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  std::vector<double> interval, next;
  const double start = Now();
  for (int i = 2; i < argc; ++i) {
    interval.push_back(std::atof(argv[i]) / 1000);
    next.push_back(start + interval.back());
  }
  const double cpu0 = CpuSeconds();
  while (Now() - start < seconds) {
    auto soonest = std::min_element(next.begin(), next.end());
    const double wait = std::max(0.0, *soonest - Now());
    timespec t{static_cast<time_t>(wait), static_cast<long>((wait - static_cast<time_t>(wait)) * 1e9)};
    nanosleep(&t, nullptr);
    *soonest += interval[soonest - next.begin()];
  }
  std::printf("%.2f\n", 100 * (CpuSeconds() - cpu0) / (Now() - start));
  return 0;
}
