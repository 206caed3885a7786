#ifndef QUORVANE_STUDY_REPORT_ALGORITHMS_H_
#define QUORVANE_STUDY_REPORT_ALGORITHMS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "record/Generality.h"
#include "record/RunRecord.h"
#include "report/Table.h"
#include "report/ValueCounts.h"

namespace study {

// The algorithms a study's runs found: runs whose simplified final programs
// are equivalent (record/Equivalence.h) found one algorithm, however their
// trees differ.

struct AlgorithmRow {
  int runs = 0;
  // The smallest simplified program among the runs, as pre-order kinds (of
  // two as small, the first in text order), its node count and the test
  // lists of each length that it sorts.
  std::string program;
  int size = 0;
  GeneralityCounts sorted{};
  // The median over the runs that ever reached a best score of 0 of the
  // generation when each first did; none when no run did.
  std::optional<double> solved_median;
};

// Groups runs into algorithms one run at a time; keeps per algorithm its
// row and the first generations of a score of 0, and per distinct
// simplified program the algorithm it belongs to. The rows depend on the
// set of runs alone, not on their order, so a merge gives a study's rows.
// Placing a program not seen before costs one behaviour, about 10 ms.
class AlgorithmTally {
 public:
  // REQUIRES: `run` has a simplified program.
  void Add(const RunRecord& run);

  // One row per algorithm: the most runs first, then the smaller program,
  // then the program's text.
  std::vector<AlgorithmRow> Rows() const;

 private:
  struct Algorithm {
    AlgorithmRow row;
    ValueCounts first_solved;  // the generations when runs first reached 0
  };

  // The algorithm of a program not seen before, made when it is new.
  std::size_t Place(const std::string& program);

  std::vector<Algorithm> algorithms_;
  std::unordered_map<std::string, std::size_t> by_program_;
  std::unordered_multimap<std::uint64_t, std::size_t> by_fingerprint_;
};

// The rows of all `runs`. REQUIRES: every run has a simplified program.
std::vector<AlgorithmRow> FindAlgorithms(const std::vector<RunRecord>& runs);

// The rows as one result, every column in the scores group: algorithm (its
// rank from 1), runs, size, general_2 to general_12 (shares, empty when
// generality was not measured), first_solved_median (empty when no run of
// the algorithm reached a best score of 0) and program, the one column not
// aligned. The table, the algorithms CSV and the page show this one value.
ResultTable AlgorithmsResult(const std::vector<AlgorithmRow>& rows, const StudySettings& settings);

// The result as an aligned table (see AlignedTable) and as a CSV file.
std::string AlgorithmsTable(const std::vector<AlgorithmRow>& rows, const StudySettings& settings);
std::string AlgorithmsCsv(const std::vector<AlgorithmRow>& rows, const StudySettings& settings);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_ALGORITHMS_H_
