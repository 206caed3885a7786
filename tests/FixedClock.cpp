// Loaded with LD_PRELOAD into the real program by the end-to-end tests:
// time() reports the seconds given in QUORVANE_TEST_CLOCK, so a run's seed
// is chosen by the test. Without the variable it reports 0.

#include <cstdlib>
#include <ctime>

extern "C" time_t time(time_t* result) noexcept {
  const char* clock = std::getenv("QUORVANE_TEST_CLOCK");
  const time_t now = clock == nullptr ? 0 : static_cast<time_t>(std::strtoll(clock, nullptr, 10));
  if (result != nullptr) {
    *result = now;
  }
  return now;
}
