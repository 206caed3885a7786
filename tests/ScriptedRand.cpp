/*
 * Replaces rand() with draws from one static Sequence, whose mode picks a script, a constant or a
 * generator. Script, Always and Free first reset the whole Sequence and then fill in their own
 * field, so the reverse order would lose the value.
 */
#include "ScriptedRand.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

namespace {

enum class Mode { kScript, kAlways, kFree };

struct Sequence {
  Mode mode = Mode::kFree;
  std::vector<int> values;
  std::size_t next = 0;
  int constant = 0;
  unsigned long long lcg = 1;
  int draws = 0;
};

Sequence& Current() {
  static Sequence script;
  return script;
}

void Restart(Mode mode) {
  Sequence& script = Current();
  script = Sequence();
  script.mode = mode;
}

int NextDraw() {
  Sequence& script = Current();
  ++script.draws;
  switch (script.mode) {
    case Mode::kScript:
      if (script.next < script.values.size()) {
        return script.values[script.next++];
      }
      // The failure is not fatal, so the code under test runs on with 0. The failing draw is
      // already counted: with two values, the third call reports 3.
      ADD_FAILURE() << "rand() called " << script.draws << " times; the script holds "
                    << script.values.size();
      return 0;
    case Mode::kAlways:
      return script.constant;
    case Mode::kFree:
      script.lcg = script.lcg * 6364136223846793005ULL + 1442695040888963407ULL;
      // Shifting 64 bits by 33 leaves 31, so the result fits a non-negative int.
      return static_cast<int>(script.lcg >> 33);
  }
  return 0;
}

}  // namespace

extern "C" int rand() noexcept { return NextDraw(); }

namespace scripted_rand {

void Script(std::vector<int> values) {
  Restart(Mode::kScript);
  Current().values = std::move(values);
}

void Always(int value) {
  Restart(Mode::kAlways);
  Current().constant = value;
}

void Free(unsigned seed) {
  Restart(Mode::kFree);
  Current().lcg = seed;
}

int Draws() { return Current().draws; }

int Remaining() {
  const Sequence& script = Current();
  return script.mode == Mode::kScript ? static_cast<int>(script.values.size() - script.next) : 0;
}

}  // namespace scripted_rand
