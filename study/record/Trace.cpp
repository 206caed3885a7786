/*
 * Replays a compiled tree on one list, recording each state, and renders the record as text.
 * TraceSorting feeds the list and cursor that one pass leaves into the next, and judges the end
 * from the copies kept in the steps. TraceText reads only the finished trace, whose last step
 * EndText needs, so the steps must not be empty.
 */
#include "record/Trace.h"

#include <algorithm>
#include <cstddef>

#include "CompiledTree.h"

namespace study {

namespace {

// Compares each pair of positions once; equal elements do not count. For 2 0 1 the pairs (2,0) and
// (2,1) give 2.
int Inversions(const std::vector<int>& list) {
  int count = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      count += list[i] > list[j] ? 1 : 0;
    }
  }
  return count;
}

TraceStep Step(int pass, const unsigned char* list, int size, int cursor) {
  TraceStep step;
  step.pass = pass;
  step.list.assign(list, list + size);
  step.cursor = cursor;
  step.inversions = Inversions(step.list);
  return step;
}

std::string ListText(const TraceStep& step) {
  std::string text;
  for (std::size_t i = 0; i < step.list.size(); ++i) {
    const std::string element = std::to_string(step.list[i]);
    text += i == 0 ? "" : " ";
    text += static_cast<int>(i) == step.cursor ? "[" + element + "]" : element;
  }
  return text;
}

// The width is compared before subtracting because the unsigned difference would wrap; text wider
// than the column comes back uncut.
std::string Padded(const std::string& text, std::size_t width, bool right) {
  const std::string padding(width > text.size() ? width - text.size() : 0, ' ');
  return right ? padding + text : text + padding;
}

std::string EndText(const Trace& trace) {
  const int last = trace.steps.back().pass;
  switch (trace.end) {
    case TraceEnd::kSorted:
      return "Sorted after pass " + std::to_string(last) + ".\n";
    case TraceEnd::kRepeated:
      return "Pass " + std::to_string(last) + " repeats the state of pass " +
             std::to_string(trace.repeated_pass) + (trace.repeated_pass == 0 ? ", the start" : "") +
             ", so the passes go round in a cycle and never sort this list.\n";
    case TraceEnd::kPassLimit:
      break;
  }
  return "Not sorted after " + std::to_string(last) + " passes.\n";
}

}  // namespace

Trace TraceSorting(const std::vector<Nodes>& kinds, const std::vector<int>& list) {
  return TraceSorting(kinds, list, kPassesPerList);
}

Trace TraceSorting(const std::vector<Nodes>& kinds, const std::vector<int>& list, int passes) {
  const CompiledTree tree(kinds);
  const int size = static_cast<int>(list.size());
  // Has room for kMaxTraceLength elements, so the copy below relies on the caller keeping to that
  // length.
  unsigned char state[kMaxTraceLength] = {};
  std::copy(list.begin(), list.end(), state);
  Trace trace;
  trace.steps.push_back(Step(0, state, size, 0));
  int cursor = 0;
  for (int pass = 1; pass <= passes; ++pass) {
    cursor = tree.Pass(state, size, cursor);
    trace.steps.push_back(Step(pass, state, size, cursor));
    const TraceStep& now = trace.steps.back();
    // Tested before the search for a repeat: if a pass leaves 0 1 and cursor 0 untouched, the
    // state equals pass 0 but the trace ends as sorted.
    if (std::is_sorted(now.list.begin(), now.list.end())) {
      trace.end = TraceEnd::kSorted;
      return trace;
    }
    // The search stops short of the newest step, which would otherwise match itself.
    const auto earlier =
        std::find_if(trace.steps.begin(), trace.steps.end() - 1, [&now](const TraceStep& step) {
          return step.cursor == now.cursor && step.list == now.list;
        });
    if (earlier != trace.steps.end() - 1) {
      trace.end = TraceEnd::kRepeated;
      trace.repeated_pass = earlier->pass;
      return trace;
    }
  }
  trace.end = TraceEnd::kPassLimit;
  return trace;
}

std::string TraceText(const Trace& trace) {
  // Starts at the width of the heading "list"; the 4 and 10 below likewise fit "pass" and
  // "inversions".
  std::size_t list_width = 4;
  for (const TraceStep& step : trace.steps) {
    list_width = std::max(list_width, ListText(step).size());
  }
  std::string text = "pass  " + Padded("list", list_width, false) + "  inversions\n";
  for (const TraceStep& step : trace.steps) {
    text += Padded(std::to_string(step.pass), 4, true) + "  " +
            Padded(ListText(step), list_width, false) + "  " +
            Padded(std::to_string(step.inversions), 10, true) + '\n';
  }
  return text + EndText(trace);
}

}  // namespace study
