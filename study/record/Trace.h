#ifndef QUORVANE_STUDY_RECORD_TRACE_H_
#define QUORVANE_STUDY_RECORD_TRACE_H_

#include <string>
#include <vector>

#include "Evolution.h"
#include "TreeNode.h"

namespace study {

// A program tree watched while it sorts one list, pass by pass, from the
// cursor at 0 as scoring starts it. The steps are plain data, so that any
// report can show them; TraceText is the console's form.

// The state after a pass; pass 0 is the state before the first.
struct TraceStep {
  int pass = 0;
  std::vector<int> list;
  int cursor = 0;
  int inversions = 0;  // the pairs out of order, the score of this list
};

enum class TraceEnd {
  kSorted,    // the last step's list is ascending
  kRepeated,  // the last step's state is that of an earlier one
  kPassLimit  // not sorted within the passes that scoring runs
};

struct Trace {
  std::vector<TraceStep> steps;  // pass 0 first
  TraceEnd end = TraceEnd::kPassLimit;
  int repeated_pass = -1;  // with kRepeated: the earlier pass whose state recurred
};

// The lengths of the lists a trace takes.
constexpr int kMinTraceLength = 2;
constexpr int kMaxTraceLength = 12;

// Runs the tree `kinds` over `list` until a pass leaves it ascending, a
// pass leaves a state (list and cursor) seen before, pass 0 included, from
// which the same passes would follow again, or kPassesPerList passes have
// run. The list before the first pass counts as a state but not as sorted,
// as in scoring.
// REQUIRES: `kinds` is one whole tree in pre-order; `list` is a permutation
// of 0 to L - 1 with kMinTraceLength <= L <= kMaxTraceLength.
Trace TraceSorting(const std::vector<Nodes>& kinds, const std::vector<int>& list);
// The same within `passes` passes, as a run of that many passes per list
// scores. REQUIRES: as above; `passes` >= 1.
Trace TraceSorting(const std::vector<Nodes>& kinds, const std::vector<int>& list, int passes);

// One line per step: the pass, the list with the element under the cursor
// in brackets, and the inversions, under a header line; then one line that
// says how the trace ended.
std::string TraceText(const Trace& trace);

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_TRACE_H_
