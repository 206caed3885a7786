#ifndef QUORVANE_STUDY_RECORD_GENERALITY_H_
#define QUORVANE_STUDY_RECORD_GENERALITY_H_

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CompiledTree.h"
#include "TreeNode.h"

namespace study {

// How far a program's sorting carries beyond the ten lists it was scored on:
// the number of test lists of each length from 2 to 12 that it sorts, where
// sorting means what a score of 0 on that list means to the search.

constexpr int kMinGeneralityLength = 2;
constexpr int kMaxGeneralityLength = 12;
constexpr int kGeneralityLengths = kMaxGeneralityLength - kMinGeneralityLength + 1;
// The most test lists of one length a suite may hold: 9!, so that every
// list of length 9 can be asked for.
constexpr int kMaxGeneralityLists = 362880;

// One figure per length: entry i is for lists of length kMinGeneralityLength + i.
using GeneralityCounts = std::array<int, kGeneralityLengths>;

// The entry of a GeneralityCounts for `length`.
// REQUIRES: kMinGeneralityLength <= `length` <= kMaxGeneralityLength.
constexpr std::size_t GeneralityIndex(int length) {
  return static_cast<std::size_t>(length - kMinGeneralityLength);
}

// The number of test lists of each length that a suite of
// `lists_per_length` lists holds: min(L!, N), so a study's figures can be
// read as fractions without building the suite.
// REQUIRES: 0 <= `lists_per_length` <= kMaxGeneralityLists.
GeneralityCounts GeneralityTotals(int lists_per_length);

// True when, started with the cursor at 0 on a copy of `list`, `root`'s tree
// leaves the list in ascending order after one of its first kPassesPerList
// passes. The state before the first pass does not count. Runs all the
// passes, as scoring does.
// REQUIRES: `root` is a tree; `list` is non-empty.
bool SortsNaive(const TreeNode* root, const std::vector<int>& list);
// The same within the first `passes` passes. REQUIRES: as above; `passes` >= 1.
bool SortsNaive(const TreeNode* root, const std::vector<int>& list, int passes);

// The same answer as SortsNaive, sooner: stops at the first sorted pass, and
// stops with false once a state (cursor and list) has recurred, since a pass
// depends on nothing else and the states that follow have all been seen.
// Prepares the tree on every call; a SortCheck prepares it once.
// REQUIRES: `root` is a tree; `list` is a permutation of 0 to n - 1 with
// 1 <= n <= kMaxGeneralityLength.
bool Sorts(const TreeNode* root, const std::vector<int>& list);
// The same within `passes` passes. REQUIRES: as above; `passes` >= 1.
bool Sorts(const TreeNode* root, const std::vector<int>& list, int passes);

// A tree prepared for checking many lists with Sorts: a flat copy of its
// branches and leaves (CompiledTree). Keeps nothing of the tree, which may
// change or be released once the check is built. Immutable once built.
class SortCheck {
 public:
  // REQUIRES: `root` is a tree.
  explicit SortCheck(const TreeNode* root);
  ~SortCheck();

  // Sorts(root, list). REQUIRES: as for Sorts.
  bool Sorts(const std::vector<int>& list) const;
  // Sorts(root, list, passes). REQUIRES: as for Sorts.
  bool Sorts(const std::vector<int>& list, int passes) const;

 private:
  std::unique_ptr<const CompiledTree> tree_;
};

// The test lists every program is measured on. For each length L: all the
// permutations of 0 to L-1 in lexicographic order when there are at most N
// of them, otherwise N drawn independently and uniformly (a list may repeat)
// from a generator of the suite's own, seeded afresh for each length. The
// lists thus depend only on L and N: every suite built with the same N holds
// the same lists on every build, and the drawn lists of a smaller N are the
// first ones of a larger N's.
//
// Immutable once built, so one suite may serve any number of measurements.
// Building one takes well under a millisecond at N = 1000 and tens of
// milliseconds at the largest N; it holds one byte per element.
class GeneralitySuite {
 public:
  // 0 gives a suite without lists; the settings' range (--generality) keeps
  // every other value in bounds.
  // REQUIRES: 0 <= `lists_per_length` <= kMaxGeneralityLists.
  explicit GeneralitySuite(int lists_per_length);

  int ListsPerLength() const { return lists_per_length_; }
  // The number of lists of each length: min(L!, N).
  GeneralityCounts Totals() const;

  // REQUIRES: kMinGeneralityLength <= `length` <= kMaxGeneralityLength and
  // 0 <= `index` < the number of lists of that length.
  std::vector<int> List(int length, int index) const;

  // The number of lists of each length that `root`'s tree sorts within
  // kPassesPerList passes, or within `passes`. REQUIRES: `root` is a tree;
  // `passes` >= 1.
  GeneralityCounts Measure(const TreeNode* root) const;
  GeneralityCounts Measure(const TreeNode* root, int passes) const;
  // The same for the tree with these pre-order kinds.
  // REQUIRES: `kinds` is one whole tree; `passes` >= 1.
  GeneralityCounts Measure(const std::vector<Nodes>& kinds) const;
  GeneralityCounts Measure(const std::vector<Nodes>& kinds, int passes) const;
  GeneralityCounts Measure(const CompiledTree& tree, int passes) const;

 private:
  int lists_per_length_;
  // Per length, its lists one after another, one byte an element.
  std::array<std::vector<unsigned char>, kGeneralityLengths> lists_;
};

// A suite's measurements remembered, since the best programs a worker
// measures repeat: within a run the best program is at times the same tree
// for a few generations, comes back to one it was shortly before, or grows
// into another that makes the same passes; between runs the early best
// programs of different seeds are often the same few trees. A measurement is
// decided by the suite, the passes and the tree's pass codes (PassCodes),
// which trees that sort the same lists may share; the suite is the cache's
// own, so the passes and the pass codes are the key. One cache may thus
// serve every run of a worker, whatever each run's passes.
//
// Holds at most `capacity` bytes of entries (EntryCost); past that the
// oldest entries are forgotten, so a worker whose programs bloat keeps a
// bounded amount.
class GeneralityCache {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{4} << 20;

  // `suite` is not owned and must outlive the cache.
  explicit GeneralityCache(const GeneralitySuite& suite);
  GeneralityCache(const GeneralitySuite& suite, std::size_t capacity);

  const GeneralitySuite& Suite() const { return suite_; }

  // `root`'s counts within kPassesPerList passes, or within `passes`,
  // measured only when no entry holds them. REQUIRES: `root` is a tree;
  // `passes` >= 1.
  GeneralityCounts Measure(const TreeNode* root);
  GeneralityCounts Measure(const TreeNode* root, int passes);

  // What the entry of a tree with these pass codes, measured within
  // `passes`, costs of the capacity: its key and a fixed amount for the rest.
  static std::size_t EntryCost(int passes, const std::string& pass_codes);

  // How many trees have actually been measured.
  int Measurements() const { return measurement_count_; }

 private:
  const GeneralitySuite& suite_;
  const std::size_t capacity_;
  // The key is the passes, a space and the pass codes.
  std::unordered_map<std::string, GeneralityCounts> entries_;
  // The keys of `entries_`, oldest first; they point into its nodes, which
  // stay where they are until erased.
  std::deque<const std::string*> order_;
  std::size_t held_ = 0;  // the bytes of capacity the entries cost
  int measurement_count_ = 0;
};

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_GENERALITY_H_
