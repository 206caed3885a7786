#ifndef QUORVANE_TESTS_SCRIPTEDRAND_H_
#define QUORVANE_TESTS_SCRIPTEDRAND_H_

#include <vector>

// The test executable defines its own rand(), which takes the place of the C
// library's for the code under test, so a test decides every draw. Each
// call below starts a new script and resets the draw count.
namespace scripted_rand {

// rand() returns `values` in order; a draw past the end fails the test.
void Script(std::vector<int> values);
// rand() returns `value` every time.
void Always(int value);
// rand() runs a fixed pseudo-random sequence from `seed`, for tests that need
// plausible draws but not particular ones.
void Free(unsigned seed);

// Draws made since the script started.
int Draws();
// Scripted values not drawn yet (0 outside Script mode).
int Remaining();

}  // namespace scripted_rand

#endif  // QUORVANE_TESTS_SCRIPTEDRAND_H_
