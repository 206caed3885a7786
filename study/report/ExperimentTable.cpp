/*
 * Builds the tables and plot data that set an experiment's setups side by side, the setup at index
 * 0 being the control. A table of tests first chooses the generation to read from each setup, then
 * has PairAt fill a Paired for each comparison, then runs AdjustHolm over the whole family, and
 * only then turns the results into cells. That order matters, because an adjusted p-value depends
 * on how many comparisons the family holds. Columns and cells are matched by position alone, so a
 * column list and the code that appends its values have to change together.
 */
#include "report/ExperimentTable.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "report/HypothesisTests.h"
#include "report/StudyCsv.h"

namespace study {

namespace {

constexpr CellFormat kCount = CellFormat::kCount;
constexpr CellFormat kFraction = CellFormat::kFraction;
constexpr CellFormat kProbability = CellFormat::kProbability;
constexpr CellFormat kText = CellFormat::kText;

// A setup's paired comparison with the control, with its adjusted p-values
// once its family is known.
struct Paired {
  PairedTests tests;
  // The defaults are the neutral values: 0.5 favours neither side, and 1 is the largest p-value.
  // PairAt replaces the first, AdjustHolm the other two.
  double a12 = 0.5;
  double p_solved_holm = 1;
  double p_best_holm = 1;
};

using PairedCells = std::vector<std::optional<Paired>>;

// The two generations are separate because a comparison at equal cost may read different ones.
// Both are used as indexes, so the caller must have checked that each setup reaches its own. The
// adjusted p-values stay at 1 until AdjustHolm has run.
Paired PairAt(const SetupResults& setup, int generation, const SetupResults& control,
              int control_generation) {
  Paired paired;
  paired.tests = TestPaired(*setup.bests, generation, *control.bests, control_generation);
  paired.a12 = VarghaDelaneyLower(
      setup.counts->Generations()[static_cast<std::size_t>(generation)].bests,
      control.counts->Generations()[static_cast<std::size_t>(control_generation)].bests);
  return paired;
}

// Holm's adjustment of both tests over the comparisons present in `family`.
void AdjustHolm(std::vector<Paired*> family) {
  // The solved tests and the best-score tests form two separate families, each as large as
  // `family`. Holm's method turns 0.01, 0.04 and 0.03 into 0.03, 0.06 and 0.06, so adding or
  // dropping one comparison can change the others' results.
  std::vector<double> solved;
  std::vector<double> best;
  for (const Paired* paired : family) {
    solved.push_back(paired->tests.p_solved);
    best.push_back(paired->tests.p_best);
  }
  const std::vector<double> solved_holm = HolmAdjust(solved);
  const std::vector<double> best_holm = HolmAdjust(best);
  // Relies on HolmAdjust returning its results in the order of its input, since index i links each
  // one back to its comparison.
  for (std::size_t i = 0; i < family.size(); ++i) {
    family[i]->p_solved_holm = solved_holm[i];
    family[i]->p_best_holm = best_holm[i];
  }
}

// Empty entries, such as the control's own, are left out and do not enlarge the family: four
// setups of which one lacks the generation read give a family of two. The pointers lead into
// `comparisons`, so the results are written in place.
void AdjustHolm(std::vector<std::optional<Paired>>* comparisons) {
  std::vector<Paired*> family;
  for (std::optional<Paired>& paired : *comparisons) {
    if (paired) {
      family.push_back(&*paired);
    }
  }
  AdjustHolm(family);
}

// PairedValues lists its cells in this same order, and both must be given the same `with_a12`, or
// the cells after them shift by one column.
std::vector<TableColumn> PairedColumns(bool with_a12) {
  std::vector<TableColumn> columns = {{"p_solved_paired", kProbability},
                                      {"p_solved_paired_holm", kProbability},
                                      {"p_best_paired", kProbability},
                                      {"p_best_paired_holm", kProbability}};
  if (with_a12) {
    columns.push_back({"a12_best", kFraction});
  }
  return columns;
}

// The paired columns' values, none when there is no comparison.
std::vector<CellValue> PairedValues(const std::optional<Paired>& paired, bool with_a12) {
  if (!paired) {
    // Empty cells still take up their places, so that whatever is appended next stays under its
    // own heading.
    return std::vector<CellValue>(with_a12 ? 5 : 4);
  }
  std::vector<CellValue> values = {
      NumberCell(paired->tests.p_solved), NumberCell(paired->p_solved_holm),
      NumberCell(paired->tests.p_best), NumberCell(paired->p_best_holm)};
  if (with_a12) {
    values.push_back(NumberCell(paired->a12));
  }
  return values;
}

// The effect sizes of a paired comparison of A with B, in `group`: the
// seeds that A alone solved, and B alone, named `only_a` and `only_b`; the
// difference of the shares solved and the Hodges-Lehmann shift of the best
// scores, each with its 95% interval.
std::vector<TableColumn> EffectColumns(const char* only_a = "solved_only",
                                       const char* only_b = "control_only",
                                       ColumnGroup group = ColumnGroup::kEffects) {
  // EffectValues follows this order. Its count of empty cells comes from this list's size, but its
  // filled cells are written out by hand, so a new column needs a value there as well.
  return {{only_a, kCount, group},
          {only_b, kCount, group},
          {"d_solved", kFraction, group},
          {"d_solved_low", kFraction, group},
          {"d_solved_high", kFraction, group},
          {"hl_best", kFraction, group},
          {"hl_best_low", kFraction, group},
          {"hl_best_high", kFraction, group}};
}

// The effect columns' values, none when there is no comparison.
std::vector<CellValue> EffectValues(const std::optional<Paired>& paired) {
  if (!paired) {
    return std::vector<CellValue>(EffectColumns().size());
  }
  const PairedTests& tests = paired->tests;
  return {NumberCell(static_cast<double>(tests.solved_only)),
          NumberCell(static_cast<double>(tests.control_only)),
          NumberCell(tests.solved_difference.value),
          NumberCell(tests.solved_difference.interval.low),
          NumberCell(tests.solved_difference.interval.high),
          NumberCell(tests.best_shift.value),
          NumberCell(tests.best_shift.low),
          NumberCell(tests.best_shift.high)};
}

// Taking `more` by value lets callers pass a braced list or a fresh result directly; the type of
// the first argument chooses between the two overloads.
void Append(std::vector<TableColumn>* columns, std::vector<TableColumn> more) {
  columns->insert(columns->end(), more.begin(), more.end());
}

void Append(std::vector<CellValue>* values, std::vector<CellValue> more) {
  values->insert(values->end(), more.begin(), more.end());
}

// Generations count from 0, so this is also the index of the last one: a setting of 20 means 21
// entries, 0 to 20.
int LastGeneration(const SetupResults& setup) { return setup.counts->Settings().generations; }

// The generation of `setup` that a table reads: `generation` when given and
// the setup has it, its last when none is given.
std::optional<int> GenerationRead(const SetupResults& setup, std::optional<int> generation) {
  if (!generation) {
    return LastGeneration(setup);
  }
  // Asking for generation 30 of a setup that ends at 20 gives none, and the callers then leave out
  // its comparison.
  return *generation <= LastGeneration(setup) ? generation : std::nullopt;
}

// The control's settings answer for all the setups, and there must be at least one setup.
bool MeasuresGenerality(const std::vector<SetupResults>& setups) {
  return setups[0].counts->Settings().generality > 0;
}

// The first generation of `setup` whose cost reaches `cost`, or none.
std::optional<int> GenerationAtCost(const SetupResults& setup, std::int64_t cost) {
  // Cost grows by the same amount each generation, so a division rounded up finds the answer. At
  // 1000 passes a generation, a cost of 2500 gives (2500 + 999) / 1000 - 1 = 2, whose cost is
  // 3000, and a cost of exactly 2000 gives 1.
  const StudySettings& settings = setup.counts->Settings();
  const std::int64_t per_generation = PassesRun(settings, 0);
  const std::int64_t generation = (cost + per_generation - 1) / per_generation - 1;
  // Checked while the value is still 64 bits wide, so that the cast to int below only sees
  // generations the setup has.
  if (generation > settings.generations) {
    return std::nullopt;
  }
  return static_cast<int>(generation < 0 ? 0 : generation);
}

}  // namespace

// The widened population comes first, so each multiplication is done in 64 bits. A population of
// 600 at generation 20, with 10 test lists and 5 passes, costs 600 * 21 * 10 * 5 = 630000.
std::int64_t PassesRun(const StudySettings& settings, int generation) {
  return std::int64_t{settings.population} * (generation + 1) * settings.test_lists *
         settings.passes;
}

double EffortPasses(std::int64_t effort, const StudySettings& settings) {
  return static_cast<double>(effort) * settings.test_lists * settings.passes;
}

ResultTable ExperimentSummaryResult(const std::vector<SetupResults>& setups) {
  const SetupResults& control = setups[0];
  std::vector<PairedCells> paired(setups.size());
  std::vector<Paired*> family;
  for (std::size_t s = 0; s < setups.size(); ++s) {
    // Each inner vector gets its full size before a pointer into it is taken, and it is not
    // resized afterwards, so the pointers in `family` stay valid.
    paired[s].resize(setups[s].rows.size());
    // The `s > 0` test keeps the control from being compared with itself, and the smaller last
    // generation stops the loop where either side runs out. The entries not reached stay empty and
    // give empty cells.
    for (int g = 0; s > 0 && g <= std::min(LastGeneration(setups[s]), LastGeneration(control));
         ++g) {
      paired[s][static_cast<std::size_t>(g)] = PairAt(setups[s], g, control, g);
      family.push_back(&*paired[s][static_cast<std::size_t>(g)]);
    }
  }
  // One family spans all setups and generations: two setups besides the control, with 21 shared
  // generations each, make 42 comparisons.
  AdjustHolm(family);
  ResultTable table;
  table.columns = {{"setup", kText}};
  // An empty summary is asked for just to get its column list.
  Append(&table.columns, SummaryResult({}).columns);
  Append(&table.columns, PairedColumns(true));
  Append(&table.columns, EffectColumns());
  table.with_generality = MeasuresGenerality(setups);
  // SummaryCells already returns formatted text, so only the test and effect cells go through
  // FormatCells, which needs the columns of that part alone.
  std::vector<TableColumn> paired_columns = PairedColumns(true);
  Append(&paired_columns, EffectColumns());
  for (std::size_t s = 0; s < setups.size(); ++s) {
    for (std::size_t g = 0; g < setups[s].rows.size(); ++g) {
      std::vector<std::string> cells = {setups[s].name};
      const std::vector<std::string> summary = SummaryCells(setups[s].rows[g]);
      cells.insert(cells.end(), summary.begin(), summary.end());
      std::vector<CellValue> values = PairedValues(paired[s][g], true);
      Append(&values, EffectValues(paired[s][g]));
      const std::vector<std::string> tests = FormatCells(paired_columns, values);
      cells.insert(cells.end(), tests.begin(), tests.end());
      table.rows.push_back(std::move(cells));
    }
  }
  return table;
}

namespace {

// The order here is the order in which ExperimentResult appends its values: the setup, its runs
// and solved shares, four effort cells, two medians, five paired cells, the settings, two
// generality cells and the effects. The "settings" column holds the difference from the control,
// not the settings in full.
std::vector<TableColumn> ExperimentColumns() {
  std::vector<TableColumn> columns = {
      {"setup", kText},          {"runs", kCount},           {"solved", kCount},
      {"p_solved", kFraction},   {"p_low", kFraction},       {"p_high", kFraction},
      {"effort", kCount},        {"effort_low", kCount},     {"effort_high", kCount},
      {"effort_passes", kCount}, {"best_median", kFraction}, {"size_median", kFraction}};
  Append(&columns, PairedColumns(true));
  columns.push_back({"settings", kText, ColumnGroup::kScores, Alignment::kAsIs});
  columns = GroupedColumns(columns, {{"p_general", kFraction}, {"beyond_median", kFraction}});
  Append(&columns, EffectColumns());
  return columns;
}

// The effort columns' values over generations 0 to `last`: E, its
// interval, and E in passes.
std::vector<CellValue> EffortValues(const SetupResults& setup, int last) {
  // Cuts the rows after `last`, so that E does not draw on generations beyond the one the table
  // reads. The end of the range is exclusive, hence the + 1: a `last` of 20 keeps 21 rows.
  const std::vector<SummaryRow> rows(setup.rows.begin(),
                                     setup.rows.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  const std::optional<MinimumEffort> minimum = FindMinimumEffort(rows, Success::kSolved);
  if (!minimum) {
    return std::vector<CellValue>(4);
  }
  const StudySettings& settings = setup.counts->Settings();
  return {NumberCell(static_cast<double>(minimum->effort)), OptionalCell(minimum->interval.low),
          OptionalCell(minimum->interval.high),
          NumberCell(EffortPasses(minimum->effort, settings))};
}

std::vector<CellValue> GeneralityValues(const SummaryRow& last) {
  if (!last.generality) {
    return std::vector<CellValue>(2);
  }
  return {NumberCell(last.generality->p_general), NumberCell(last.generality->beyond_median)};
}

// How the settings of `setups[s]` differ from the control's: "control" for
// the control itself.
std::string AgainstControl(const std::vector<SetupResults>& setups, std::size_t s) {
  return s == 0 ? "control"
                : DifferencesText(setups[s].counts->Settings(), setups[0].counts->Settings());
}

}  // namespace

std::string GenerationPhrase(const ExperimentView& view) {
  return view.generation ? "at generation " + std::to_string(*view.generation)
                         : "at their last generations";
}

std::string ControlPhrase(const std::string& name) {
  // Avoids "the control, control" for a setup that goes by the plain name.
  return name == "control" ? "the control" : "the control, " + name;
}

ResultTable SetupsResult(const std::vector<SetupResults>& setups) {
  ResultTable table;
  table.columns = {{"setup", kText},
                   {"against_control", kText, ColumnGroup::kScores, Alignment::kAsIs},
                   {"settings", kText, ColumnGroup::kScores, Alignment::kAsIs}};
  for (std::size_t s = 0; s < setups.size(); ++s) {
    table.rows.push_back(
        FormatCells(table.columns, {TextCell(setups[s].name), TextCell(AgainstControl(setups, s)),
                                    TextCell(SettingsText(setups[s].counts->Settings()))}));
  }
  return table;
}

ResultTable ExperimentResult(const std::vector<SetupResults>& setups,
                             std::optional<int> generation) {
  const SetupResults& control = setups[0];
  std::vector<std::optional<int>> at(setups.size());
  PairedCells paired(setups.size());
  for (std::size_t s = 0; s < setups.size(); ++s) {
    // Index 0 is filled in the first round, before a later setup dereferences at[0]. The control
    // must therefore have the generation asked for.
    at[s] = GenerationRead(setups[s], generation);
    if (s > 0 && at[s]) {
      paired[s] = PairAt(setups[s], *at[s], control, *at[0]);
    }
  }
  AdjustHolm(&paired);
  ResultTable table;
  table.columns = ExperimentColumns();
  table.with_generality = MeasuresGenerality(setups);
  table.with_effects = true;
  for (std::size_t s = 0; s < setups.size(); ++s) {
    const SetupResults& setup = setups[s];
    if (!at[s]) {
      table.rows.push_back(FormatCells(table.columns, {TextCell(setup.name)}));
      continue;
    }
    // `last` is the row of the generation being read, which is the setup's final one only when no
    // generation was given.
    const SummaryRow& last = setup.rows[static_cast<std::size_t>(*at[s])];
    std::vector<CellValue> values = {TextCell(setup.name),    NumberCell(last.runs),
                                     NumberCell(last.solved), NumberCell(last.p_solved),
                                     NumberCell(last.p_low),  NumberCell(last.p_high)};
    Append(&values, EffortValues(setup, *at[s]));
    Append(&values, {NumberCell(last.best_median), NumberCell(last.size_median)});
    Append(&values, PairedValues(paired[s], true));
    values.push_back(TextCell(AgainstControl(setups, s)));
    Append(&values, GeneralityValues(last));
    Append(&values, EffectValues(paired[s]));
    table.rows.push_back(FormatCells(table.columns, values));
  }
  return table;
}

ResultTable PairsResult(const std::vector<SetupResults>& setups, std::optional<int> generation) {
  struct Pair {
    std::size_t a;
    std::size_t b;
    Paired paired;
  };
  std::vector<Pair> pairs;
  for (std::size_t a = 0; a < setups.size(); ++a) {
    const std::optional<int> at_a = GenerationRead(setups[a], generation);
    // Starting at a + 1 takes each pair once and no setup with itself, so four setups give six
    // pairs. An empty `at_a` ends the loop before it starts, which drops all pairs led by that
    // setup.
    for (std::size_t b = a + 1; at_a && b < setups.size(); ++b) {
      if (const std::optional<int> at_b = GenerationRead(setups[b], generation)) {
        pairs.push_back({a, b, PairAt(setups[a], *at_a, setups[b], *at_b)});
      }
    }
  }
  // The pointers are gathered only now that `pairs` is complete, since a push_back can move its
  // elements and leave earlier pointers dangling.
  std::vector<Paired*> family;
  family.reserve(pairs.size());
  for (Pair& pair : pairs) {
    family.push_back(&pair.paired);
  }
  AdjustHolm(family);
  ResultTable table;
  table.columns = {{"setup", kText}, {"against", kText}};
  Append(&table.columns, PairedColumns(true));
  // Neither side of a pair need be the control, so the two seed counts get names of their own, and
  // the columns go into kScores in place of the default effects group.
  Append(&table.columns, EffectColumns("setup_only", "against_only", ColumnGroup::kScores));
  for (const Pair& pair : pairs) {
    std::vector<CellValue> values = {TextCell(setups[pair.a].name), TextCell(setups[pair.b].name)};
    Append(&values, PairedValues(pair.paired, true));
    Append(&values, EffectValues(pair.paired));
    table.rows.push_back(FormatCells(table.columns, values));
  }
  return table;
}

std::string ExperimentPlotData(const std::vector<SetupResults>& setups) {
  std::string text;
  for (const SetupResults& setup : setups) {
    // The separator goes in front of each block but the first, so the text neither begins nor ends
    // with empty lines.
    text += (text.empty() ? "" : "\n\n") +
            CsvLine({"generation", "passes", "p_solved", "p_low", "p_high", "best_q1",
                     "best_median", "best_q3", "size_median"});
    for (const SummaryRow& row : setup.rows) {
      text += CsvLine({std::to_string(row.generation),
                       std::to_string(PassesRun(setup.counts->Settings(), row.generation)),
                       FormatFraction(row.p_solved), FormatFraction(row.p_low),
                       FormatFraction(row.p_high), FormatFraction(row.best_q1),
                       FormatFraction(row.best_median), FormatFraction(row.best_q3),
                       FormatFraction(row.size_median)});
    }
  }
  return text;
}

// Compares the cheapest first generation with the dearest last one, which may belong to different
// setups. Costs from 600 to 12600 passes give true, as 12600 > 6000; a span of exactly ten times
// gives false.
bool CostsSpanTenfold(const std::vector<SetupResults>& setups) {
  std::int64_t least = PassesRun(setups[0].counts->Settings(), 0);
  std::int64_t most = 0;
  for (const SetupResults& setup : setups) {
    const StudySettings& settings = setup.counts->Settings();
    least = std::min(least, PassesRun(settings, 0));
    most = std::max(most, PassesRun(settings, settings.generations));
  }
  return most > 10 * least;
}

ResultTable EqualCostResult(const std::vector<SetupResults>& setups) {
  const SetupResults& control = setups[0];
  const std::int64_t cost = PassesRun(control.counts->Settings(), LastGeneration(control));
  std::vector<std::optional<int>> at(setups.size());
  PairedCells paired(setups.size());
  for (std::size_t s = 0; s < setups.size(); ++s) {
    // For the control this gives back its last generation, as its own final cost is a whole number
    // of generations. With a control that costs 21000 in all, a setup at 2000 a generation is read
    // at generation 10, where it has cost 22000.
    at[s] = GenerationAtCost(setups[s], cost);
    if (s > 0 && at[s]) {
      paired[s] = PairAt(setups[s], *at[s], control, LastGeneration(control));
    }
  }
  AdjustHolm(&paired);
  ResultTable table;
  table.columns = {
      {"setup", kText}, {"generation", kCount}, {"passes", kCount}, {"p_solved", kFraction}};
  // A12 is left out of this table, so PairedValues below is passed false too.
  Append(&table.columns, PairedColumns(false));
  Append(&table.columns, EffectColumns());
  table.with_effects = true;
  for (std::size_t s = 0; s < setups.size(); ++s) {
    std::vector<CellValue> values = {TextCell(setups[s].name)};
    // A setup that never reaches the cost keeps a row with only its name, which shows that it was
    // considered.
    if (at[s]) {
      const SummaryRow& row = setups[s].rows[static_cast<std::size_t>(*at[s])];
      Append(&values,
             {NumberCell(*at[s]),
              NumberCell(static_cast<double>(PassesRun(setups[s].counts->Settings(), *at[s]))),
              NumberCell(row.p_solved)});
      Append(&values, PairedValues(paired[s], false));
      Append(&values, EffectValues(paired[s]));
    }
    table.rows.push_back(FormatCells(table.columns, values));
  }
  return table;
}

}  // namespace study
