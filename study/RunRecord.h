#ifndef QUORVANE_STUDY_RUNRECORD_H_
#define QUORVANE_STUDY_RUNRECORD_H_

#include <array>
#include <string>
#include <vector>

#include "TreeNode.h"

// What one run of a study yields, per generation from 0 (the initial, scored
// population) to the last. Every statistic of a study is computed from these
// records alone, so records read back from a file summarise exactly like the
// ones the workers sent.
struct GenerationRecord {
  int average = 0;  // the population's average score
  int best = 0;     // the best program's score
  int size = 0;     // the best program's node count
  // Test lists of lengths 2 to 12 that the best program sorts; not measured
  // yet, so all zero.
  std::array<int, 11> sorted{};
};

struct RunRecord {
  unsigned seed = 0;
  std::vector<GenerationRecord> generations;  // generation g at index g
  std::string final_tree;  // the last best tree as pre-order kinds, "PROC2 SR MR"
};

// Makes the run with this seed, population and generations and records it.
// An exception from the engine propagates.
// REQUIRES: population >= 1; generations >= 0.
RunRecord RecordRun(unsigned seed, int population, int generations);

// The number of nodes in `node`'s subtree. REQUIRES: `node` is not null.
int CountNodes(const TreeNode* node);
// The record as the text a worker sends its parent: one line "run SEED
// COUNT", one line per generation with its figures, one line "tree KINDS",
// and "end".
std::string EncodeRunRecord(const RunRecord& record);
// Reads a record that `EncodeRunRecord` wrote for `seed` with `generations`
// bred generations. Returns false, leaving `*record` unspecified, for any
// other text: another seed or count, a malformed or negative number, a tree
// that is not whole or whose size is not the last generation's, anything
// missing or left over.
bool DecodeRunRecord(const std::string& text, unsigned seed, int generations, RunRecord* record);

#endif  // QUORVANE_STUDY_RUNRECORD_H_
