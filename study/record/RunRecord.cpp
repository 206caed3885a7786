#include "record/RunRecord.h"

#include <cstddef>
#include <optional>
#include <sstream>
#include <utility>

#include "Program.h"
#include "Run.h"
#include "record/Equivalence.h"
#include "record/Simplify.h"
#include "record/TextFields.h"
#include "record/TreeText.h"

namespace study {

namespace {

bool DecodeGeneration(const std::string& line, const GeneralityCounts& totals,
                      GenerationRecord* generation) {
  const std::vector<std::string> fields = Split(line, ' ');
  if (fields.size() != 3 + generation->sorted.size()) {
    return false;
  }
  if (!ParseWrittenDecimal(fields[0], &generation->average) ||
      !ParseWrittenDecimal(fields[1], &generation->best) ||
      !ParseWrittenDecimal(fields[2], &generation->size)) {
    return false;
  }
  for (std::size_t i = 0; i < generation->sorted.size(); ++i) {
    if (!ParseWrittenDecimal(fields[3 + i], &generation->sorted[i]) ||
        generation->sorted[i] > totals[i]) {
      return false;
    }
  }
  return true;
}

// Appends each generation a run reports to its record. The best tree is
// listed by its kinds only where they are needed: as the key of its
// measurement, and as the record's final tree.
class Recorder {
 public:
  Recorder(RunRecord* record, int generations, const GeneralitySuite* suite)
      : record_(record), last_(generations) {
    if (suite != nullptr) {
      cache_.emplace(*suite);
    }
  }

  void Record(int generation, int average, const Program& best) {
    const TreeNode* root = best.GetRoot();
    GenerationRecord figures;
    figures.average = average;
    figures.best = best.Fitness;
    figures.size = CountNodes(root);
    if (cache_ || generation == last_) {
      std::string kinds = PreorderKinds(root);
      if (cache_) {
        figures.sorted = cache_->Measure(kinds, root);
      }
      if (generation == last_) {
        record_->final_tree = std::move(kinds);
      }
    }
    record_->generations.push_back(figures);
  }

 private:
  RunRecord* const record_;
  const int last_;
  std::optional<GeneralityCache> cache_;
};

bool WholeTree(const std::string& text, std::size_t* size) {
  std::vector<Nodes> kinds;
  if (!ParsePreorderKinds(text, &kinds)) {
    return false;
  }
  *size = kinds.size();
  return true;
}

// Reads "simplified COUNTS KINDS" into the record, whose generations are
// read already.
bool DecodeSimplified(const std::string& line, const GeneralityCounts& totals, RunRecord* record) {
  const std::vector<std::string> fields = Split(line, ' ');
  const std::size_t counts = record->simplified_sorted.size();
  if (fields.size() < 2 + counts || fields[0] != "simplified") {
    return false;
  }
  const GeneralityCounts& final_sorted = record->generations.back().sorted;
  for (std::size_t i = 0; i < counts; ++i) {
    int& count = record->simplified_sorted[i];
    const bool equivalent_length =
        static_cast<int>(i) + kMinGeneralityLength <= kMaxEquivalenceLength;
    if (!ParseWrittenDecimal(fields[1 + i], &count) || count > totals[i] ||
        (equivalent_length && count != final_sorted[i])) {
      return false;
    }
  }
  std::size_t prefix = 0;
  for (std::size_t i = 0; i <= counts; ++i) {
    prefix += fields[i].size() + 1;
  }
  record->simplified_tree = line.substr(prefix);
  std::size_t size = 0;
  return WholeTree(record->simplified_tree, &size) &&
         size <= static_cast<std::size_t>(record->generations.back().size);
}

}  // namespace

void AddSimplifiedProgram(RunRecord* record, const GeneralitySuite* suite) {
  std::vector<Nodes> kinds;
  ParsePreorderKinds(record->final_tree, &kinds);
  const std::vector<Nodes> simplified = Simplify(kinds);
  record->simplified_sorted = suite != nullptr ? suite->Measure(simplified) : GeneralityCounts{};
  std::string text;
  for (const Nodes kind : simplified) {
    text += (text.empty() ? "" : " ") + std::string(KindName(kind));
  }
  record->simplified_tree = std::move(text);
}

RunRecord RecordRun(unsigned seed, int population, int generations, const GeneralitySuite* suite) {
  SearchSettings settings;
  settings.population = population;
  settings.generations = generations;
  return RecordRun(seed, settings, suite);
}

RunRecord RecordRun(unsigned seed, const SearchSettings& settings, const GeneralitySuite* suite) {
  RunRecord record;
  record.seed = seed;
  record.generations.reserve(static_cast<std::size_t>(settings.generations) + 1);
  Recorder recorder(&record, settings.generations, suite);
  RunEvolution(seed, settings, [&recorder](int generation, int average, const Program& best) {
    recorder.Record(generation, average, best);
  });
  return record;
}

int CountNodes(const TreeNode* node) {
  int count = 1;
  for (const TreeNode* child : node->Children) {
    count += CountNodes(child);
  }
  return count;
}

std::string EncodeRunRecord(const RunRecord& record) {
  std::ostringstream text;
  text << "run " << record.seed << ' ' << record.generations.size() << '\n';
  for (const GenerationRecord& generation : record.generations) {
    text << generation.average << ' ' << generation.best << ' ' << generation.size;
    for (const int sorted : generation.sorted) {
      text << ' ' << sorted;
    }
    text << '\n';
  }
  text << "tree " << record.final_tree << '\n';
  if (!record.simplified_tree.empty()) {
    text << "simplified";
    for (const int sorted : record.simplified_sorted) {
      text << ' ' << sorted;
    }
    text << ' ' << record.simplified_tree << '\n';
  }
  text << "end\n";
  return text.str();
}

bool DecodeRunRecord(const std::string& text, unsigned seed, const StudySettings& settings,
                     RunRecord* record) {
  const std::size_t count = static_cast<std::size_t>(settings.generations) + 1;
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  const std::vector<std::string> lines = Split(text, '\n');
  // The header, the generations, the tree, the simplified program if any,
  // "end" and the empty rest after it.
  const std::size_t end = count + (settings.simplify ? 3 : 2);
  if (lines.size() != end + 2 ||
      lines[0] != "run " + std::to_string(seed) + ' ' + std::to_string(count) ||
      lines[end] != "end" || !lines[end + 1].empty() ||
      lines[count + 1].compare(0, 5, "tree ") != 0) {
    return false;
  }
  record->seed = seed;
  record->generations.assign(count, GenerationRecord());
  for (std::size_t g = 0; g < count; ++g) {
    if (!DecodeGeneration(lines[g + 1], totals, &record->generations[g])) {
      return false;
    }
  }
  record->final_tree = lines[count + 1].substr(5);
  record->simplified_tree.clear();
  record->simplified_sorted = {};
  std::size_t size = 0;
  return WholeTree(record->final_tree, &size) &&
         size == static_cast<std::size_t>(record->generations.back().size) &&
         (!settings.simplify || DecodeSimplified(lines[count + 2], totals, record));
}

}  // namespace study
