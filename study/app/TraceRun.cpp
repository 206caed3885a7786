/*
 * Repeats one seeded run, keeps its final best program as text, parses that into a list of kinds
 * and prints the list with its sorting trace. Simplifying replaces the list before printing, so
 * the kinds and the trace are then the simplified program's, while the score stays the one from
 * the run.
 */
#include "app/TraceRun.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Run.h"
#include "record/Simplify.h"
#include "record/StudySettings.h"
#include "record/Trace.h"
#include "record/TreeText.h"

namespace study {

namespace {

std::string KindsText(const std::vector<Nodes>& kinds) {
  std::string text;
  for (const Nodes kind : kinds) {
    text += (text.empty() ? "" : " ") + std::string(KindName(kind));
  }
  return text;
}

}  // namespace

Status TraceRun(const StudyOptions& options) {
  std::string final_tree;
  int score = 0;
  RunEvolution(options.trace_seed, options.settings.Search(),
               [&](int generation, int /*average*/, const Program& best) {
                 // Only the last generation's best is kept, copied out as text and a number, so
                 // nothing refers to the program once RunEvolution returns.
                 if (generation == options.settings.generations) {
                   final_tree = PreorderKinds(best.GetRoot());
                   score = best.Fitness;
                 }
               });
  std::vector<Nodes> kinds;
  ParsePreorderKinds(final_tree, &kinds);
  std::string program = "Seed " + std::to_string(options.trace_seed) + ", " +
                        SearchText(options.settings.Search()) + ": the final best program, score " +
                        std::to_string(score) + ", " + std::to_string(kinds.size()) + " nodes";
  if (options.settings.simplify) {
    kinds = Simplify(kinds);
    // The size before simplifying is already in the line, so it ends up giving both.
    program += ", simplified to " + std::to_string(kinds.size()) + " nodes";
  }
  std::cout << program << ":\n"
            << KindsText(kinds) << "\n\n"
            << TraceText(TraceSorting(kinds, options.trace_list, options.settings.passes))
            << std::flush;
  if (!std::cout) {
    return Status::Failed("cannot write the trace to standard output");
  }
  return Status::Ok();
}

}  // namespace study
