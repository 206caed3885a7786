/*
 * Runs the search once and turns what it reports into a RunRecord, one entry per reported
 * generation. RecordRun puts a cache around the suite for that single run, and RecordCachedRun
 * connects a Recorder to RunEvolution through an observer callback. AddSimplifiedProgram is a
 * separate, later step: it works from final_tree, which is filled in only when the last generation
 * is reported.
 */
#include "record/RunRecord.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "Program.h"
#include "Run.h"
#include "record/Simplify.h"
#include "record/TreeText.h"

namespace study {

namespace {

// Appends each generation a run reports to its record. The best tree is
// listed by its kinds only as the record's final tree.
class Recorder {
 public:
  // `cache` may be null, for a run without the measure.
  Recorder(RunRecord* record, const SearchSettings& settings, GeneralityCache* cache)
      : record_(record), last_(settings.generations), passes_(settings.passes), cache_(cache) {}

  void Record(int generation, int average, const Program& best,
              const PopulationFigures& population) {
    const TreeNode* root = best.GetRoot();
    GenerationRecord figures;
    figures.average = average;
    figures.best = best.Fitness;
    figures.size = CountNodes(root);
    figures.population = population;
    // Rounds to hundredths by scaling: a mean of 12.346 becomes 1234.6, then 1235, then 12.35.
    figures.population->mean_size = std::round(population.mean_size * 100) / 100;
    if (cache_ != nullptr) {
      figures.sorted = cache_->Measure(root, passes_);
    }
    // Once programs_cut is set no later program is kept, even a short one, so the kept programs
    // are an unbroken run from the first generation. The program that passes the limit is itself
    // dropped, and its generation is the one noted.
    if (!record_->programs_cut) {
      figures.program = PreorderKinds(root);
      kept_ += figures.program.size();
      if (kept_ > kRunProgramsLimit) {
        figures.program.clear();
        record_->programs_cut = generation;
      }
    }
    // Independent of the limit above, so a record whose programs were cut still gets its final
    // tree.
    if (generation == last_) {
      record_->final_tree = PreorderKinds(root);
    }
    record_->generations.push_back(std::move(figures));
  }

 private:
  RunRecord* const record_;
  const int last_;
  const int passes_;
  GeneralityCache* const cache_;
  std::size_t kept_ = 0;  // the bytes of the programs kept
};

}  // namespace

void AddSimplifiedProgram(RunRecord* record, const GeneralitySuite* suite) {
  AddSimplifiedProgram(record, suite, kPassesPerList);
}

void AddSimplifiedProgram(RunRecord* record, const GeneralitySuite* suite, int passes) {
  AddSimplifiedProgram(record, suite, passes, [](const SimplifyPlace&) {});
}

void AddSimplifiedProgram(RunRecord* record, const GeneralitySuite* suite, int passes,
                          const SimplifyObserver& observe) {
  std::vector<Nodes> kinds;
  ParsePreorderKinds(record->final_tree, &kinds);
  const std::vector<Nodes> simplified = Simplify(kinds, observe);
  // Measures the simplified tree itself rather than copying the final tree's counts; without a
  // suite the counts are reset to zero.
  record->simplified_sorted =
      suite != nullptr ? suite->Measure(simplified, passes) : GeneralityCounts{};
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
  if (suite == nullptr) {
    return RecordCachedRun(seed, settings, nullptr);
  }
  GeneralityCache cache(*suite);
  return RecordCachedRun(seed, settings, &cache);
}

RunRecord RecordCachedRun(unsigned seed, const SearchSettings& settings, GeneralityCache* cache) {
  RunRecord record;
  record.seed = seed;
  // Generation 0 is recorded too, so 50 generations make 51 entries. Widening before the addition
  // keeps the largest int from overflowing.
  record.generations.reserve(static_cast<std::size_t>(settings.generations) + 1);
  Recorder recorder(&record, settings, cache);
  const PopulationObserver observe = [&recorder](int generation, int average, const Program& best,
                                                 const PopulationFigures& population) {
    recorder.Record(generation, average, best, population);
  };
  RunEvolution(seed, settings, observe);
  return record;
}

bool IsSetupWord(const std::string& name) {
  const auto word_character = [](char c) {
    // The cast matters because isalnum is undefined for negative values other than EOF, which a
    // plain char may hold.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
  };
  // The emptiness test must come first, as it guards name[0]. "a-1" passes; "1a" and "-a" fail on
  // their first character.
  return !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) != 0 &&
         std::all_of(name.begin(), name.end(), word_character);
}

}  // namespace study
