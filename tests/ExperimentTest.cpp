// End-to-end tests of the built QuorvaneStudy running experiments: every
// setup runs the runs its own study would, whatever the jobs; the paired
// tests compare setups seed by seed; and bad experiment files are refused
// by their file and line.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "record/TreeText.h"
#include "report/HypothesisTests.h"
#include "report/Statistics.h"
#include "report/StudyCsv.h"

namespace {

// The expected values below rest on these six seeds: three setups make 18 runs, and the third
// setup begins at run index 12. Changing the range means changing those numbers too.
const std::vector<std::string> kSeeds = {"--seeds", "1-6"};

// A process ended by a signal has no exit status, and WEXITSTATUS means nothing for it. The -1
// stands apart from the 0, 1 and 2 the tests expect, so a crash fails the comparison.
int ExitStatus(const ProcessResult& result) {
  return WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
}

// The newline itself is left out. Text without one comes back whole, because find then gives npos
// and substr runs to the end.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

using Rows = std::vector<std::vector<std::string>>;

// The rows of `csv` without the columns named `dropped`.
Rows Without(const std::string& csv, const std::vector<std::string>& dropped) {
  // The header is treated as a row like the others, so it loses the same columns and stays first
  // in the result. The text must hold at least a header, since the names are looked up in
  // `rows[0]`.
  Rows rows = Cells(csv);
  std::vector<std::size_t> columns;
  columns.reserve(dropped.size());
  for (const std::string& name : dropped) {
    // The places are all found before any row is cut, so they refer to the full rows. Removing
    // columns one at a time would shift the places of those still to go.
    columns.push_back(Column(rows[0], name));
  }
  for (std::vector<std::string>& row : rows) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (std::find(columns.begin(), columns.end(), i) == columns.end()) {
        kept.push_back(row[i]);
      }
    }
    row = kept;
  }
  return rows;
}

// The rows of `rows` whose `column` holds `value`.
Rows RowsWith(const Rows& rows, std::size_t column, const std::string& value) {
  // The header goes too, as its cell holds the column's name and not `value`. Callers therefore
  // keep the uncut rows at hand to look up columns, and compare the result with rows that have no
  // header.
  Rows kept;
  for (const std::vector<std::string>& row : rows) {
    if (row[column] == value) {
      kept.push_back(row);
    }
  }
  return kept;
}

// What one experiment left behind: how the process ended and what it printed, and the whole texts
// of its per-run and summary files. The files are held as strings, so later commands may overwrite
// them in the directory.
struct Experiment {
  ProcessResult result;
  std::string runs;
  std::string summary;
};

// Runs the small study's options on the shared seeds with `setups` as the experiment file. The
// names experiment.txt, runs.csv and summary.csv are fixed, and several tests go on to use these
// files in `dir`; a second call on the same directory replaces them. The exit status is not
// checked here, so callers assert it before they trust the texts.
Experiment RunExperiment(const ScratchDirectory& dir, const std::string& setups,
                         const std::vector<std::string>& more) {
  const std::string file = dir.Write("experiment.txt", setups);
  Experiment experiment;
  experiment.result = Study(With(With(With(kSmallStudy, kSeeds), more),
                                 {"--experiment", file, "--runs-csv", dir.File("runs.csv"),
                                  "--summary-csv", dir.File("summary.csv")}));
  experiment.runs = ReadFile(dir.File("runs.csv"));
  experiment.summary = ReadFile(dir.File("summary.csv"));
  return experiment;
}

// Expects `made` to have ended well and written what `reference` did, but
// for the header line.
void ExpectSameExperiment(const Experiment& made, const Experiment& reference) {
  // A fatal assertion leaves only this function, which must return void to use one. The files are
  // compared only when the process exited with 0; the calling test goes on either way.
  ASSERT_EQ(ExitStatus(made.result), 0) << made.result.err;
  EXPECT_EQ(made.runs, reference.runs);
  EXPECT_EQ(made.summary, reference.summary);
  EXPECT_EQ(WithoutFirstLine(made.result.out), WithoutFirstLine(reference.result.out));
}

TEST(ExperimentTest, AnExperimentOfOneSetupIsThatSetupsStudyBelowTheHeader) {
  ScratchDirectory dir;
  // The only setup is also the control, since the first setup of a file is what the others are
  // tested against. It has no partner to be paired with, so all its figures must be those of a
  // plain study.
  const Experiment experiment = RunExperiment(dir, "t7: --tournament 7\n", {});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  // The study writes under names of its own beside the experiment's files, with the same seeds and
  // the setup's one option given on the command line.
  const ProcessResult study = Study(
      With(With(kSmallStudy, kSeeds), {"--tournament", "7", "--runs-csv", dir.File("study.csv"),
                                       "--summary-csv", dir.File("study-summary.csv")}));
  ASSERT_EQ(ExitStatus(study), 0) << study.err;
  EXPECT_EQ(WithoutFirstLine(experiment.result.out), WithoutFirstLine(study.out));
  // The checksum covers the setup's cell too, so it differs with it.
  EXPECT_EQ(Without(experiment.runs, {"setup", "checksum", "seed_list"}),
            Without(ReadFile(dir.File("study.csv")), {"checksum", "seed_list"}));
  // The fourteen names dropped are the columns an experiment's summary has beyond a study's: the
  // setup and its paired figures. What is left must equal the study's whole summary, header
  // included, so a column added to only one of the two layouts fails here.
  const Rows summary =
      Without(experiment.summary,
              {"setup", "p_solved_paired", "p_solved_paired_holm", "p_best_paired",
               "p_best_paired_holm", "a12_best", "solved_only", "control_only", "d_solved",
               "d_solved_low", "d_solved_high", "hl_best", "hl_best_low", "hl_best_high"});
  EXPECT_EQ(summary, Cells(ReadFile(dir.File("study-summary.csv"))));
}

// The figures are those tests/data/paired_effects.py prints from this
// experiment's per-run file (`python3 paired_effects.py runs.csv 1`, and 5),
// plain Python that reads the file's rows alone.
TEST(ExperimentTest, ThePairedEffectSizesEqualAnIndependentComputationFromThePerRunFile) {
  ScratchDirectory dir;
  const std::string setups =
      dir.Write("experiment.txt", "control:\nt2: --tournament 2\nm0: --mutation 0\n");
  // The settings are spelled out and not taken from the small study, because the figures below are
  // constants that hold for exactly these seeds, sizes and setups. A change to any of them, or to
  // how a run draws its random numbers, calls for new figures.
  const ProcessResult result =
      Study({"--seeds", "1-20", "--population", "60", "--generations", "5", "--generality", "0",
             "--experiment", setups, "--runs-csv", dir.File("runs.csv"), "--summary-csv",
             dir.File("summary.csv")});
  ASSERT_EQ(ExitStatus(result), 0) << result.err;
  const std::vector<std::string> columns = {
      "setup",        "generation",    "solved_only", "control_only", "d_solved",
      "d_solved_low", "d_solved_high", "hl_best",     "hl_best_low",  "hl_best_high"};
  // The d_solved column can be checked by hand over the 20 seeds: t2 at generation 1 has 0 seeds
  // solved by it alone and 3 by the control alone, so (0 - 3) / 20 = -0.15. The shift can fall on
  // a quarter, such as 13.75: it is a median over 20 * 21 / 2 = 210 pairwise averages, and an even
  // count takes the mean of the middle two.
  const Rows expected = {
      {"t2", "1", "0", "3", "-0.150000", "-0.336594", "0.015621", "13.750000", "4.500000",
       "21.000000"},
      {"t2", "5", "1", "3", "-0.100000", "-0.271960", "0.084166", "6.500000", "-3.000000",
       "15.000000"},
      {"m0", "1", "1", "1", "0.000000", "-0.150342", "0.150342", "3.000000", "-1.000000",
       "9.000000"},
      {"m0", "5", "1", "3", "-0.100000", "-0.271960", "0.084166", "4.000000", "0.000000",
       "13.500000"},
  };
  const Rows summary = Cells(ReadFile(dir.File("summary.csv")));
  Rows found;
  for (const std::vector<std::string>& row : summary) {
    const std::string& generation = row[Column(summary[0], "generation")];
    // Skips the header and the control, whose paired cells are empty. This relies on the setup
    // being the summary's first column. The rows keep the file's order, so `expected` lists t2
    // before m0 and generation 1 before 5.
    if (row[0] != "setup" && row[0] != "control" && (generation == "1" || generation == "5")) {
      std::vector<std::string> cells;
      cells.reserve(columns.size());
      for (const std::string& name : columns) {
        // Cells are picked by name, in the order of `columns`, so the check does not depend on
        // where the summary places them.
        cells.push_back(row[Column(summary[0], name)]);
      }
      found.push_back(cells);
    }
  }
  EXPECT_EQ(found, expected);
}

// A terminal table of the study's output: the lines after the line
// `title`, up to the first empty line, cut into cells at the ends of the
// header's names, to which the columns are right-aligned; the last column
// takes the rest of its line. The first row holds the column names.
Rows TerminalTable(const std::string& out, const std::string& title) {
  const std::size_t start = out.find(title + "\n");
  EXPECT_NE(start, std::string::npos) << title;
  std::vector<std::string> lines;
  // `line` is the start of the current line. It begins after the title and its newline, and a
  // newline at that very place means an empty line, which ends the table.
  for (std::size_t line = start + title.size() + 1; line < out.size() && out[line] != '\n';) {
    const std::size_t end = out.find('\n', line);
    lines.push_back(out.substr(line, end - line));
    line = end + 1;
  }
  std::vector<std::size_t> ends;  // one past each name of the header
  for (std::size_t i = 0; i < lines[0].size(); ++i) {
    // A name ends where a character other than a space is followed by a space or by the end of the
    // line. For the header "setup  best" the ends are 5 and 11. Column names must therefore hold
    // no spaces, or one column would be cut in two.
    if (lines[0][i] != ' ' && (i + 1 == lines[0].size() || lines[0][i + 1] == ' ')) {
      ends.push_back(i + 1);
    }
  }
  Rows rows;
  for (const std::string& line : lines) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t c = 0; c < ends.size(); ++c) {
      // A cell reaches from the end of the column before it to the end of its own, which takes in
      // the padding on its left. A line that stops early, as the control's row may, gives empty
      // cells for the columns it does not reach.
      const std::size_t to = c + 1 == ends.size() ? line.size() : ends[c];
      std::string cell = from < line.size() ? line.substr(from, to - from) : "";
      // A cell of spaces alone becomes empty: the first search gives npos and erases it all, then
      // the second gives npos too, and npos + 1 wraps to 0, which is a valid place to erase from
      // in an empty string.
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
      from = to;
    }
    rows.push_back(cells);
  }
  return rows;
}

// The cells of a pair's row that follow from the runs alone, recomputed
// from the per-run file with the statistics' own functions: the discordant
// seeds, McNemar's and Wilcoxon's p-values, the difference of the shares
// solved and the Hodges-Lehmann shift with their intervals.
struct Recomputed {
  // Seeds solved by the first setup of the pair and not by the second, and below it the reverse.
  // Seeds solved by both or by neither are in no field, though both kinds enter the difference of
  // shares.
  std::int64_t only_a = 0;
  std::int64_t only_b = 0;
  double p_solved = 1;
  double p_best = 1;
  study::Estimate solved = {0, {0, 0}};
  study::ShiftEstimate best = {0, 0, 0};
};

// One pass over the rows gathers each run's score at `generation` and the seeds solved by then; a
// second loop pairs the two setups by seed. Differences are `a` less `b`, so swapping the
// arguments turns the signs of the estimates. Both setups need a row for each seed at that
// generation.
Recomputed RecomputePair(const Rows& runs, const std::string& a, const std::string& b,
                         int generation) {
  const std::size_t setup = Column(runs[0], "setup");
  const std::size_t seed = Column(runs[0], "seed");
  const std::size_t row_generation = Column(runs[0], "generation");
  const std::size_t best = Column(runs[0], "best");
  std::map<std::string, std::map<std::string, int>> best_at;
  std::map<std::string, std::set<std::string>> solved;
  for (std::size_t r = 1; r < runs.size(); ++r) {
    const std::vector<std::string>& row = runs[r];
    const int g = std::stoi(row[row_generation]);
    // Only the row of the generation itself gives the score that is compared, so each seed of a
    // setup has one entry.
    if (g == generation) {
      best_at[row[setup]][row[seed]] = std::stoi(row[best]);
    }
    // Being solved is cumulative: a best of 0 at generation 1 still counts at generation 2. A run
    // with a 0 in several rows is counted once, as the seeds are kept in a set.
    if (g <= generation && row[best] == "0") {
      solved[row[setup]].insert(row[seed]);
    }
  }
  Recomputed figures;
  std::int64_t both = 0;
  std::vector<std::int64_t> differences;
  // Scores are matched by the seed's text and not by the order of rows, so the two setups may come
  // in any order in the file. The text keys sort 1, 10, 11, 2, which affects only the order of the
  // differences.
  for (const auto& [run_seed, score] : best_at[a]) {
    const bool by_a = solved[a].count(run_seed) > 0;
    const bool by_b = solved[b].count(run_seed) > 0;
    both += by_a && by_b ? 1 : 0;
    figures.only_a += by_a && !by_b ? 1 : 0;
    figures.only_b += by_b && !by_a ? 1 : 0;
    // Scores of 12 for `a` and 5 for `b` give 7. The use of `at` makes a seed that `b` lacks throw
    // instead of being paired with a score of 0, which would look like a solved run.
    differences.push_back(score - best_at[b].at(run_seed));
  }
  figures.p_solved = study::McNemarExactTest(figures.only_a, figures.only_b);
  figures.p_best = study::WilcoxonSignedRankTest(differences);
  const auto seeds = static_cast<std::int64_t>(differences.size());
  // The four counts form a two by two table that must add up to the number of seeds, and the last
  // is what the others leave: of 20 seeds with 5 solved by both, 1 by `a` alone and 3 by `b`
  // alone, 11 are solved by neither.
  figures.solved = study::PairedProportionDifference(
      both, figures.only_a, figures.only_b, seeds - both - figures.only_a - figures.only_b);
  figures.best = study::HodgesLehmann(differences);
  return figures;
}

// Compares a printed cell with a value computed here. The tolerance is 1e-6 for values up to 1 and
// grows in proportion above that, as printed cells are rounded: for 13.75 it is 0.00001375. The
// cell must hold a number, since stod throws on an empty one.
void ExpectCell(const std::vector<std::string>& header, const std::vector<std::string>& row,
                const std::string& name, double value) {
  const std::string& cell = row[Column(header, name)];
  EXPECT_NEAR(std::stod(cell), value, 1e-6 * std::max(1.0, std::abs(value))) << name;
}

// Both tables of `--at-generation 2 --pairs all` hold what the same tests
// give computed from the per-run file, the Holm adjustment made over the
// table's own family: the setups against the control, and every pair.
TEST(ExperimentTest, TheTablesAtAGenerationAndOfEveryPairEqualTheTestsOfThePerRunFile) {
  ScratchDirectory dir;
  const std::string setups =
      dir.Write("experiment.txt", "control:\nt2: --tournament 2\nm0: --mutation 0\n");
  const std::vector<std::string> names = {"control", "t2", "m0"};
  const ProcessResult result =
      Study({"--seeds", "1-20", "--population", "60", "--generations", "5", "--generality", "0",
             "--experiment", setups, "--runs-csv", dir.File("runs.csv"), "--at-generation", "2",
             "--pairs", "all"});
  ASSERT_EQ(ExitStatus(result), 0) << result.err;
  const Rows runs = Cells(ReadFile(dir.File("runs.csv")));
  // The two tables with the pairs their rows stand for, as places in `names`. The first place is
  // the row's setup and the second the one it is set against, so the control is second in the
  // first table and first in two pairs of the other.
  const struct {
    std::string title;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;  // by the setups' places
  } tables[] = {
      {"The setups against the control, seed by seed at generation 2:", {{1, 0}, {2, 0}}},
      {"Every pair of setups, seed by seed at generation 2, Holm-adjusted over all the pairs:",
       {{0, 1}, {0, 2}, {1, 2}}},
  };
  for (const auto& table : tables) {
    SCOPED_TRACE(table.title);
    const Rows rows = TerminalTable(result.out, table.title);
    // Tells the tables apart by the first pair: {1, 0} is against the control, {0, 1} is not.
    // Reordering the pairs above would break this.
    const bool against_control = table.pairs.front().second == 0;
    // The control's row of the first table has empty cells; its rows are
    // the setups'.
    ASSERT_EQ(rows.size(), table.pairs.size() + (against_control ? 2 : 1));
    std::vector<Recomputed> figures;
    std::vector<double> solved;
    std::vector<double> best;
    for (const auto& [a, b] : table.pairs) {
      figures.push_back(RecomputePair(runs, names[a], names[b], 2));
      solved.push_back(figures.back().p_solved);
      best.push_back(figures.back().p_best);
    }
    // The same raw p-value can be adjusted differently in the two tables, as Holm's factors depend
    // on the size of the family. Alone, 0.01 and 0.04 become 0.02 and 0.04; with 0.5 as a third
    // they become 0.03 and 0.08. So the adjustment is made anew for each table from its own pairs.
    const std::vector<double> solved_holm = study::HolmAdjust(solved);
    const std::vector<double> best_holm = study::HolmAdjust(best);
    for (std::size_t i = 0; i < table.pairs.size(); ++i) {
      SCOPED_TRACE(names[table.pairs[i].first] + " against " + names[table.pairs[i].second]);
      // The first row of figures comes after the header, and in the first table after the
      // control's row as well.
      const std::vector<std::string>& row = rows[i + (against_control ? 2 : 1)];
      ExpectCell(rows[0], row, "p_solved_paired", figures[i].p_solved);
      ExpectCell(rows[0], row, "p_solved_paired_holm", solved_holm[i]);
      ExpectCell(rows[0], row, "p_best_paired", figures[i].p_best);
      ExpectCell(rows[0], row, "p_best_paired_holm", best_holm[i]);
      if (against_control) {
        continue;  // its effect sizes stand in the table's second part
      }
      // In the table of every pair, setup_only counts for the first setup of the pair and
      // against_only for the second, matching the order in which RecomputePair was given them.
      ExpectCell(rows[0], row, "setup_only", static_cast<double>(figures[i].only_a));
      ExpectCell(rows[0], row, "against_only", static_cast<double>(figures[i].only_b));
      ExpectCell(rows[0], row, "d_solved", figures[i].solved.value);
      ExpectCell(rows[0], row, "d_solved_low", figures[i].solved.interval.low);
      ExpectCell(rows[0], row, "d_solved_high", figures[i].solved.interval.high);
      ExpectCell(rows[0], row, "hl_best", figures[i].best.value);
      ExpectCell(rows[0], row, "hl_best_low", figures[i].best.low);
      ExpectCell(rows[0], row, "hl_best_high", figures[i].best.high);
    }
  }

  const ProcessResult merged =
      Study({"--merge", dir.File("runs.csv"), "--at-generation", "2", "--pairs", "all"});
  ASSERT_EQ(ExitStatus(merged), 0) << merged.err;
  // Both outputs are compared from their first newline on, since the first line tells how the
  // results came about and differs. The per-run file holds every generation, so the merge can test
  // at generation 2 from the file alone.
  EXPECT_EQ(merged.out.substr(merged.out.find('\n')), result.out.substr(result.out.find('\n')))
      << "a merge of the per-run file prints the same tables";
}

// Covers a generation past the end, pairs where there is one setup, an option without its
// experiment, and an unknown value. The runs go to generation 3, so 4 is the first that cannot be
// given.
TEST(ExperimentTest, AGenerationOrPairsThatTheRunsCannotGiveAreRefused) {
  ScratchDirectory dir;
  const std::string setups = dir.Write("experiment.txt", "control:\nt2: --tournament 2\n");
  const std::string one = dir.Write("one.txt", "control:\n");
  const std::vector<std::string> study = {"--seeds",       "1-2", "--population", "20",
                                          "--generations", "3",   "--generality", "0"};
  // The per-run file of a plain study has to exist for the merge at the end of the test, and it
  // also shows that the shared options are accepted by themselves.
  ASSERT_EQ(ExitStatus(Study(With(study, {"--runs-csv", dir.File("study.csv")}))), 0);
  const BadInput cases[] = {
      {With(study, {"--experiment", setups, "--at-generation", "4"}),
       "--at-generation 4 is beyond the control's last generation, 3"},
      {With(study, {"--experiment", one, "--pairs", "all"}),
       "--pairs goes with an experiment of more than one setup"},
      {With(study, {"--at-generation", "1"}), "--at-generation needs --experiment"},
      {With(study, {"--experiment", setups, "--pairs", "every"}),
       "--pairs wants control or all, not 'every'"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(testing::PrintToString(bad.args));
    ExpectRefusal(Study(bad.args), bad.message);
  }
  // Here the refusal rests on what the file holds and not on the command line alone, which is why
  // its message differs from that for a study given --at-generation without --experiment.
  const ProcessResult merge = Study({"--merge", dir.File("study.csv"), "--at-generation", "1"});
  EXPECT_EQ(ExitStatus(merge), 2);
  EXPECT_EQ(merge.err,
            "QuorvaneStudy: --at-generation goes with an experiment's runs, and the "
            "files hold a study's\n");
}

// The setups differ in kind on purpose: one adds nothing, one changes the search, and one changes
// the number of generations and so the number of rows per run. The text also carries a comment on
// a line of its own and one after options. The experiment is made with one job and with four, then
// each setup is set against a separate study.
TEST(ExperimentTest, EverySetupRunsItsOwnStudysRunsWhateverTheJobs) {
  const std::string setups =
      "# the control first\n"
      "control:\n"
      "rnd: --search random   # breeds nothing\n"
      "long: --generations 7 --mutation 30\n";
  // Each run has a directory of its own, because RunExperiment uses fixed file names and the
  // second must not be able to read what the first left.
  ScratchDirectory one;
  ScratchDirectory four;
  const Experiment serial = RunExperiment(one, setups, {"--jobs", "1"});
  const Experiment parallel = RunExperiment(four, setups, {"--jobs", "4"});
  ASSERT_EQ(ExitStatus(serial.result), 0) << serial.result.err;
  ExpectSameExperiment(parallel, serial);

  const Rows runs = Without(serial.runs, {"checksum"});
  // This place is used below on rows that also lack runs and seed_list. It stays right only while
  // those columns come after setup.
  const std::size_t setup = Column(runs[0], "setup");
  const struct {
    const char* name;
    std::vector<std::string> options;
  } studies[] = {{"control", {}},
                 {"rnd", {"--search", "random"}},
                 {"long", {"--generations", "7", "--mutation", "30"}}};
  for (const auto& study : studies) {
    SCOPED_TRACE(study.name);
    ScratchDirectory dir;
    const ProcessResult own = Study(With(Overriding(With(kSmallStudy, kSeeds), study.options),
                                         {"--runs-csv", dir.File("runs.csv")}));
    ASSERT_EQ(ExitStatus(own), 0) << own.err;
    Rows expected = Without(ReadFile(dir.File("runs.csv")), {"checksum", "runs", "seed_list"});
    // RowsWith drops the header from the experiment's rows, so the study's header must go as well.
    expected.erase(expected.begin());
    Rows got = Without(serial.runs, {"checksum", "runs", "seed_list"});
    // The setup's cell first selects the rows and is then erased from each, as a study's rows have
    // no such column. Erasing it earlier would leave nothing to select by.
    got = RowsWith(got, setup, study.name);
    for (std::vector<std::string>& row : got) {
      row.erase(row.begin() + static_cast<std::ptrdiff_t>(setup));
    }
    EXPECT_EQ(got, expected);
  }
}

// A log's progress lines name the setup of the first run not yet finished,
// which the workers, handed the runs in order, are making.
TEST(ExperimentTest, TheProgressLineSaysWhichSetupIsRunning) {
  ScratchDirectory dir;
  // With one job a single run is being made at a time, in order, so the count of finished runs
  // alone tells which setup is running.
  const Experiment experiment = RunExperiment(
      dir, "control:\nrnd: --search random\nlong: --generations 7\n", {"--jobs", "1"});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  const std::vector<std::string> names = {"control", "rnd", "long"};
  // Captures the setup's name, its place among the three and the finished runs out of 18, which is
  // three setups of six seeds.
  const std::regex line("setup ([a-z]+), ([1-3]) of 3: runs ([0-9]+)/18, .*");
  std::set<std::string> named;
  int lines = 0;
  for (const std::string& text : LinesOf(experiment.result.err)) {
    std::smatch found;
    if (!std::regex_match(text, found, line)) {
      EXPECT_EQ(text.rfind("runs ", 0), 0U) << "an unnamed line only before any run: " << text;
      continue;
    }
    ++lines;
    // With runs finished in order, the count of finished ones is also the index, from 0, of the
    // first unfinished. After 6 runs the index is 6, and 6 / 6 = 1 gives rnd, printed as place 2.
    // At 18 of 18 no run is left, and the cap at 17 keeps the last line on long.
    const std::size_t first_unfinished = std::min<std::size_t>(std::stoul(found[3]), 17);
    EXPECT_EQ(found[1].str(), names[first_unfinished / 6]) << text;
    EXPECT_EQ(std::stoul(found[2]), first_unfinished / 6 + 1) << text;
    named.insert(found[1]);
  }
  // Without a least number of named lines the loop could pass having checked nothing, since lines
  // that do not match the pattern are merely looked at for how they begin.
  EXPECT_GE(lines, 10);
  EXPECT_EQ(named, (std::set<std::string>{"control", "rnd", "long"}));
}

// Paired on the same seeds, a setup and its copy make the same runs: no
// seed is solved by one alone and every difference of scores is 0.
TEST(ExperimentTest, TheSameSetupTwiceGivesPValuesOfOneAndAnA12OfOneHalf) {
  ScratchDirectory dir;
  const Experiment experiment =
      RunExperiment(dir, "control: --tournament 7\ncopy: --tournament 7\n", {});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  const Rows rows = Cells(experiment.summary);
  const std::size_t setup = Column(rows[0], "setup");
  const Rows control = RowsWith(rows, setup, "control");
  const Rows copy = RowsWith(rows, setup, "copy");
  // A run has a row for generation 0 as well as for each one bred, hence the + 1.
  ASSERT_EQ(control.size(), static_cast<std::size_t>(kSmallGenerations + 1));
  ASSERT_EQ(copy.size(), control.size());
  for (const char* column :
       {"p_solved_paired", "p_solved_paired_holm", "p_best_paired", "p_best_paired_holm"}) {
    SCOPED_TRACE(column);
    const std::size_t at = Column(rows[0], column);
    for (std::size_t g = 0; g < copy.size(); ++g) {
      EXPECT_EQ(control[g][at], "") << "the control has no test against itself";
      // The cells are compared as text, so the format is fixed too: a p-value of one is printed as
      // 1, while the A12 below has six decimals.
      EXPECT_EQ(copy[g][at], "1");
    }
  }
  const std::size_t a12 = Column(rows[0], "a12_best");
  for (const std::vector<std::string>& row : copy) {
    EXPECT_EQ(row[a12], "0.500000");
  }
}

// A setup of more generations than the control has nothing to be paired
// with beyond the control's last.
TEST(ExperimentTest, GenerationsTheControlLacksHaveNoPairedTests) {
  ScratchDirectory dir;
  const Experiment experiment = RunExperiment(dir, "control:\nlong: --generations 7\n", {});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  const Rows rows = Cells(experiment.summary);
  const Rows long_rows = RowsWith(rows, Column(rows[0], "setup"), "long");
  // Seven generations and generation 0 make eight rows, in order, so the index `g` in the loop is
  // the generation itself.
  ASSERT_EQ(long_rows.size(), 8U);
  const std::size_t p = Column(rows[0], "p_best_paired");
  for (std::size_t g = 0; g < long_rows.size(); ++g) {
    // The cell must be empty exactly where the control has no row. With a control that ends at
    // generation 5, rows 0 to 5 hold a p-value and rows 6 and 7 are empty; a value missing earlier
    // fails as much as one too many.
    EXPECT_EQ(long_rows[g][p].empty(), g > static_cast<std::size_t>(kSmallGenerations)) << g;
  }
  EXPECT_NE(experiment.result.out.find("At the control's cost of 360000 passes:"),
            std::string::npos)
      << experiment.result.out;
}

TEST(ExperimentTest, RefusesABadExperimentFileByItsLineWritingNothing) {
  const struct {
    std::string text;
    std::string error;  // after the file's name
  } cases[] = {
      {"", ": no setup"},
      {"# only a comment\n", ": no setup"},
      {"control:\nt7 --tournament 7\n", ":2: no ':' after the setup's name"},
      {"a:\na:\n", ":2: the setup name a is given twice"},
      {"a:\n: --mutation 3\n", ":2: no setup name before the ':'"},
      {"a: --jobs 2\n", ":1: --jobs is not a setting of the search"},
      {"a:\n\nb: --population 0\n",
       ":3: --population wants a whole number from 1 to 100000, not '0'"},
      {std::string("a:\nb: --population 9\0 --mutation 5\n", 35),
       ":2: a NUL byte, which no option holds"},
      {"r: --tournament 50 --search random\n", ":1: --tournament does not go with --search random"},
      {"a:\ne: --elitism 1 --elitism 2\n", ":2: --elitism was given twice"},
      {"a:\nf: --function-set MR+ML+SR\n", ":2: function set MR+ML+SR has no inner kind"},
      {"a:\nf: --function-set IAE+XR\n",
       ":2: --function-set wants all or kind names joined by +, each once, of IBR, IBL, PROC2, "
       "IAE, MR, ML, SR, not 'IAE+XR'"},
      {"gr\xc3\xb6\xc3\x9f\xe2\x80\xae\x1b"
       "e:\n",
       ":1: the setup name 'gr\xc3\xb6\xc3\x9f\\u202e\\x1be' is not a word of letters, digits, "
       "'-' and '_' that starts with a letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new directory for each case lets the check of its entries prove that this case alone left
    // nothing behind, not even an empty runs.csv.
    ScratchDirectory dir;
    const std::string file = dir.Write("experiment.txt", c.text);
    const ProcessResult result = Study(With(
        With(kSmallStudy, kSeeds), {"--experiment", file, "--runs-csv", dir.File("runs.csv")}));
    EXPECT_EQ(ExitStatus(result), 2);
    EXPECT_EQ(result.err, "QuorvaneStudy: " + file + c.error + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"experiment.txt"}));
  }
  ScratchDirectory dir;
  const ProcessResult missing = Study(With(kSmallStudy, {"--experiment", dir.File("none.txt")}));
  EXPECT_EQ(ExitStatus(missing), 2);
  // A file that cannot be opened has no line to name, so the message gives the path and the
  // system's own reason.
  EXPECT_EQ(missing.err,
            "QuorvaneStudy: cannot read " + dir.File("none.txt") + ": No such file or directory\n");
}

// An experiment refuses the outputs that belong to a single study, and a shard refuses those that
// need all the runs. Both shard cases share one message, which points to the merge.
TEST(ExperimentTest, RefusesTheOutputsAnExperimentOrItsShardDoesNotWrite) {
  ScratchDirectory dir;
  const std::string file = dir.Write("experiment.txt", "control:\n");
  const std::string shard_only =
      "a shard of an experiment writes only --runs-csv and --checkpoint; merge the shards for the "
      "rest";
  const struct {
    std::vector<std::string> option;
    std::string message;
  } cases[] = {
      {{"--dot", dir.File("d.dot")}, "--dot does not go with an experiment"},
      {{"--simplify", "--algorithms-csv", dir.File("a.csv")},
       "--algorithms-csv does not go with an experiment"},
      {{"--shard", "0/2", "--summary-csv", dir.File("s.csv")}, shard_only},
      {{"--shard", "1/2", "--plot", dir.File("p.svg")}, shard_only},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ExpectRefusal(Study(With(With(kSmallStudy, {"--experiment", file}), c.option)), c.message);
  }
  // Checked once after all the cases, since they share the directory: none of them may have
  // created its output before the refusal.
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"experiment.txt"}));
}

}  // namespace

namespace {

// The per-run file's header, then its rows from `first` up to `last`.
std::string RowsOf(const std::string& runs, std::size_t first, std::size_t last) {
  const std::vector<std::string> lines = LinesOf(runs);
  std::string text = lines[0] + "\n";
  for (std::size_t i = first; i < last && i < lines.size(); ++i) {
    text += lines[i] + "\n";
  }
  return text;
}

// Three setups whose runs differ in length: those of long have 8 rows each, more than the others'.
// Code that took one length for all setups would misplace the boundaries.
const char kThreeSetups[] = "control:\nt7: --tournament 7\nlong: --generations 7\n";

TEST(ExperimentTest, AMergeOfAnExperimentsFilesIsThatExperimentGroupedBySetup) {
  ScratchDirectory dir;
  const Experiment experiment = RunExperiment(dir, kThreeSetups, {});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  // Cut after the control and four runs of t7, in the middle of a setup.
  const std::size_t cut = 1 + 6 * (kSmallGenerations + 1) + 4 * (kSmallGenerations + 1);
  const std::string first =
      dir.Write("first.csv", RowsOf(WithoutFileMark(experiment.runs), 1, cut));
  const std::string rest =
      dir.Write("rest.csv", RowsOf(WithoutFileMark(experiment.runs), cut, 100000));
  const ProcessResult merged =
      Study({"--merge", first, rest, "--summary-csv", dir.File("merged.csv")});
  ASSERT_EQ(ExitStatus(merged), 0) << merged.err;
  EXPECT_EQ(FirstLine(merged.out),
            "Merge of an experiment of 3 setups of 6 runs each from 2 files.");
  // The first line names the merge and its files, so it is checked by itself above; everything
  // after it must be what the experiment printed.
  EXPECT_EQ(WithoutFirstLine(merged.out), WithoutFirstLine(experiment.result.out));
  EXPECT_EQ(ReadFile(dir.File("merged.csv")), experiment.summary);
}

// Builds files that are each acceptable alone and then combines them wrongly: a run given twice, a
// run missing, a study mixed with an experiment, and two experiments of different seeds.
TEST(ExperimentTest, AMergeRefusesRunsThatDoNotMakeOneExperiment) {
  ScratchDirectory dir;
  const Experiment experiment = RunExperiment(dir, kThreeSetups, {});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  const std::string all = dir.Write("all.csv", experiment.runs);
  const std::size_t run = kSmallGenerations + 1;
  // The first run of the control alone: its rows are 1 to `run`, as the upper bound is not
  // included.
  const std::string control_run =
      dir.Write("control-run.csv", RowsOf(WithoutFileMark(experiment.runs), 1, 1 + run));
  // The same file without that run. The control is left with five seeds while t7 still has six, so
  // t7 is the first setup found not to match.
  const std::string short_control =
      dir.Write("short.csv", RowsOf(WithoutFileMark(experiment.runs), 1 + run, 100000));
  const ProcessResult study =
      Study(With(With(kSmallStudy, kSeeds), {"--runs-csv", dir.File("s.csv")}));
  ASSERT_EQ(ExitStatus(study), 0) << study.err;
  // As many runs of each setup, but of other seeds: runs pair by seed.
  for (const char* part : {"a", "b"}) {
    const ProcessResult made =
        Study(With(kSmallStudy, {"--seeds", part[0] == 'a' ? "1-3" : "4-6", "--experiment",
                                 dir.Write(std::string(part) + ".txt", std::string(part) + ":\n"),
                                 "--runs-csv", dir.File(std::string(part) + ".csv")}));
    ASSERT_EQ(ExitStatus(made), 0) << made.err;
  }
  const struct {
    std::vector<std::string> files;
    std::string error;
  } cases[] = {
      {{all, control_run},
       control_run + ":2: seed 1 of setup control again, first at " + all + ":2"},
      {{short_control}, "the runs of setup t7 are not of the seeds of the control's, control"},
      {{all, dir.File("s.csv")},
       dir.File("s.csv") + ":2: a study's runs, where " + all + " holds an experiment's"},
      {{dir.File("s.csv"), all},
       all + ":2: an experiment's runs, where " + dir.File("s.csv") + " holds a study's"},
      {{dir.File("a.csv"), dir.File("b.csv")},
       "the runs of setup b are not of the seeds of the control's, a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const ProcessResult merged = Study(With({"--merge"}, c.files));
    EXPECT_EQ(ExitStatus(merged), 2);
    EXPECT_EQ(merged.err, "QuorvaneStudy: " + c.error + "\n");
    EXPECT_EQ(merged.out, "");
  }
  // Comparing reads only studies, so a valid experiment file is refused there as well.
  const ProcessResult compared = Study({"--compare", all, "--against", dir.File("s.csv")});
  EXPECT_EQ(ExitStatus(compared), 2);
  EXPECT_NE(compared.err.find("an experiment's runs, which only --merge reads"), std::string::npos)
      << compared.err;
}

// The shards cut the (setup, seed) runs into contiguous parts, so a shard
// may end in the middle of a setup.
TEST(ExperimentTest, TheShardsOfAnExperimentMergeToIt) {
  ScratchDirectory dir;
  const Experiment experiment = RunExperiment(dir, kThreeSetups, {});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  std::vector<std::string> merge = {"--merge"};
  // Four parts need three cuts, while three setups have only two boundaries between them, so
  // unless a shard is empty at least one cut falls inside a setup. The shards read the
  // experiment.txt that RunExperiment wrote in `dir`.
  for (const char* shard : {"0/4", "1/4", "2/4", "3/4"}) {
    // Only the digit before the slash goes into the file's name, as a slash would make it a path:
    // shard 0/4 writes shard-0.csv.
    const std::string runs = dir.File(std::string("shard-") + shard[0] + ".csv");
    const ProcessResult part = Study(
        With(With(kSmallStudy, kSeeds), {"--experiment", dir.File("experiment.txt"), "--shard",
                                         shard, "--runs-csv", runs, "--jobs", "2"}));
    ASSERT_EQ(ExitStatus(part), 0) << part.err;
    EXPECT_NE(part.out.find("shard " + std::string(shard) + ": "), std::string::npos) << part.out;
    merge.push_back(runs);
  }
  const ProcessResult merged = Study(With(merge, {"--summary-csv", dir.File("merged.csv")}));
  ASSERT_EQ(ExitStatus(merged), 0) << merged.err;
  EXPECT_EQ(ReadFile(dir.File("merged.csv")), experiment.summary);
  EXPECT_EQ(WithoutFirstLine(merged.out), WithoutFirstLine(experiment.result.out));
}

// A checkpoint cut anywhere is what a killed experiment leaves behind: its
// whole runs are taken back, a run cut short is made again.
TEST(ExperimentTest, AnExperimentResumedFromItsCheckpointWritesTheSameFiles) {
  ScratchDirectory dir;
  const Experiment experiment = RunExperiment(dir, kThreeSetups, {});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  ScratchDirectory first;
  const Experiment checkpointed =
      RunExperiment(first, kThreeSetups, {"--checkpoint", first.File("checkpoint.csv")});
  ASSERT_EQ(ExitStatus(checkpointed.result), 0) << checkpointed.result.err;
  // Keeping a checkpoint must not change what the experiment writes.
  EXPECT_EQ(checkpointed.runs, experiment.runs);
  const std::string whole = ReadFile(first.File("checkpoint.csv"));
  // The three cuts are an empty checkpoint, where every run is made again, one broken off a third
  // of the way, and one that lacks only the last five bytes and so ends in a torn row.
  for (const std::size_t cut : {std::size_t{0}, whole.size() / 3, whole.size() - 5}) {
    SCOPED_TRACE(cut);
    // A new directory for each cut holds nothing but the shortened checkpoint, so the files
    // compared can only come from the resumed experiment.
    ScratchDirectory again;
    again.Write("checkpoint.csv", whole.substr(0, cut));
    const Experiment resumed =
        RunExperiment(again, kThreeSetups, {"--checkpoint", again.File("checkpoint.csv")});
    ExpectSameExperiment(resumed, experiment);
  }
}

// Killed for real once its first run is in the checkpoint, one worker at a
// time, the experiment run again writes the uninterrupted one's files.
TEST(ExperimentTest, AnExperimentKilledMidwayResumesIntoTheUninterruptedOne) {
  ScratchDirectory dir;
  const Experiment whole = RunExperiment(dir, kThreeSetups, {});
  ASSERT_EQ(ExitStatus(whole.result), 0) << whole.result.err;
  ScratchDirectory killed;
  const std::string checkpoint = killed.File("checkpoint.csv");
  // Started as a child that runs on while the test watches its checkpoint, with one job so that
  // runs are finished one by one and most are still to be made when the first appears.
  Child experiment(Options(
      With({QUORVANE_STUDY_BINARY},
           With(With(kSmallStudy, kSeeds),
                {"--jobs", "1", "--experiment", killed.Write("experiment.txt", kThreeSetups),
                 "--checkpoint", checkpoint, "--runs-csv", killed.File("runs.csv")}))));
  const std::size_t first_run = 1 + kSmallGenerations + 1;  // the header and a run's rows
  // The deadline keeps a stuck experiment from hanging the test. When it passes, the loop ends and
  // the process is killed all the same, whatever the checkpoint then holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (LinesOf(ReadFile(checkpoint)).size() < first_run &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The signal is sent before the child is waited for. A process that has ended but has not been
  // waited for can still be signalled, so this gives 0 even if the experiment has just finished.
  ASSERT_EQ(kill(experiment.pid(), SIGKILL), 0);
  const ProcessResult stopped = experiment.Finish();
  // The experiment may finish before the signal reaches it. It then exited by itself and the
  // checks of a killed one do not apply, but resuming from its checkpoint is still tested below.
  if (!WIFEXITED(stopped.status)) {
    EXPECT_TRUE(WIFSIGNALED(stopped.status) && WTERMSIG(stopped.status) == SIGKILL)
        << stopped.status;
    EXPECT_EQ(killed.Entries().count("runs.csv"), 0U) << "nothing committed";
  }
  // Runs in the killed experiment's directory on the same checkpoint. RunExperiment writes
  // experiment.txt again with the same text, so the setups match those the checkpoint was begun
  // with.
  const Experiment resumed = RunExperiment(killed, kThreeSetups, {"--checkpoint", checkpoint});
  ExpectSameExperiment(resumed, whole);
}

// Each run takes far longer than a worker takes to go from one to the next,
// so a worker stopped is in the middle of a run, every earlier text of its
// batch already sent: the run it is stopped in is the first the parent
// misses.
TEST(ExperimentTest, AKilledWorkerFailsTheExperimentNamingItsRunsSetupAndSeed) {
  ScratchDirectory dir;
  Child experiment(
      Options(With({QUORVANE_STUDY_BINARY},
                   {"--seeds", "1-40", "--generations", "200", "--jobs", "2", "--experiment",
                    dir.Write("experiment.txt", "control:\nt7: --tournament 7\n")})));
  const std::vector<pid_t> workers = StartedWorkers(experiment);
  ASSERT_FALSE(workers.empty());
  // The name must begin with the control's, as the 40 runs of the first setup are handed out
  // before any of t7. It is kept to be looked for in the error message.
  const std::string name = StoppedInARun(workers[0], "control seed ");
  ASSERT_FALSE(name.empty());
  // SIGKILL ends a stopped process without its being continued first, so the worker cannot finish
  // the run it was stopped in.
  ASSERT_EQ(kill(workers[0], SIGKILL), 0);
  const ProcessResult result = experiment.Finish();
  // A run that fails gives status 1, where a command or file that is refused gives 2.
  EXPECT_EQ(ExitStatus(result), 1) << result.status;
  EXPECT_EQ(result.err, "QuorvaneStudy: the run of " + name +
                            " failed: its worker was killed by signal 9 (Killed)\n");
}

// The same checkpoint is offered to an experiment that differs in a single option and to a plain
// study. Neither may take over its runs, and the two are refused for different reasons.
TEST(ExperimentTest, ACheckpointOfAnotherStudyOrExperimentIsRefused) {
  ScratchDirectory dir;
  const Experiment experiment =
      RunExperiment(dir, kThreeSetups, {"--checkpoint", dir.File("checkpoint.csv")});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  const std::string checkpoint = dir.File("checkpoint.csv");
  // Only the tournament size of t7 differs, 8 for 7, so the control's runs in the checkpoint still
  // agree and the mismatch must be found in a later setup. The message names the setting and both
  // values.
  const std::string other =
      dir.Write("other.txt", "control:\nt7: --tournament 8\nlong: --generations 7\n");
  const ProcessResult changed =
      Study(With(With(kSmallStudy, kSeeds), {"--experiment", other, "--checkpoint", checkpoint}));
  EXPECT_EQ(ExitStatus(changed), 2);
  EXPECT_NE(changed.err.find(": tournament 7, not 8 as in this experiment"), std::string::npos)
      << changed.err;
  const ProcessResult study = Study(With(With(kSmallStudy, kSeeds), {"--checkpoint", checkpoint}));
  EXPECT_EQ(ExitStatus(study), 2);
  EXPECT_EQ(study.err, "QuorvaneStudy: " + checkpoint +
                           ":2: an experiment's runs, where this study holds a study's\n");
}

// A checkpoint of its header alone, as a study or an experiment stopped
// before its first run leaves it, is taken in the columns of the command
// that uses it, or refused when the other kind began it.
TEST(ExperimentTest, AHeaderOnlyCheckpointIsTakenByItsOwnKindAndRefusedByTheOther) {
  // The headers come from the program's own functions, so the test follows the current columns.
  // Both end in a newline, which makes each a whole file of one line.
  const std::string study_header = study::RunsCsvHeader();
  const std::string experiment_header = study::RunsCsvHeader(study::ExperimentRunsLayout());
  ScratchDirectory dir;
  const Experiment whole = RunExperiment(dir, kThreeSetups, {});
  ASSERT_EQ(ExitStatus(whole.result), 0) << whole.result.err;
  ScratchDirectory again;
  const std::string checkpoint = again.Write("checkpoint.csv", experiment_header);
  // A header with no runs under it is like having no checkpoint: every run is made, and the files
  // equal those of the experiment run without one.
  ExpectSameExperiment(RunExperiment(again, kThreeSetups, {"--checkpoint", checkpoint}), whole);
  const ProcessResult merged = Study({"--merge", checkpoint});
  EXPECT_EQ(ExitStatus(merged), 0) << merged.err;
  // A study's header of the older columns, population's figures and all.
  const ProcessResult plain =
      Study(With(With(kSmallStudy, kSeeds), {"--runs-csv", dir.File("plain.csv")}));
  ASSERT_EQ(ExitStatus(plain), 0) << plain.err;
  const std::string older = again.Write("older.csv", BeforeTheChecksum(study_header));
  const ProcessResult resumed = Study(With(
      With(kSmallStudy, kSeeds), {"--checkpoint", older, "--runs-csv", dir.File("resumed.csv")}));
  ASSERT_EQ(ExitStatus(resumed), 0) << resumed.err;
  // The older header is replaced by the current one when the study takes the checkpoint, so rows
  // added to it stand under the columns they are written in.
  EXPECT_EQ(FirstLine(ReadFile(older)) + "\n", study_header);
  EXPECT_EQ(ReadFile(dir.File("resumed.csv")), ReadFile(dir.File("plain.csv")));
  // A study's header is refused by an experiment in both its current and its older form, and an
  // experiment's header by a study. An empty `command` stands for the plain study.
  const struct {
    std::string header;
    std::vector<std::string> command;
    std::string begun;
  } refused[] = {
      {study_header, {"--experiment", dir.File("experiment.txt")}, "a study, not an experiment"},
      {BeforeTheChecksum(study_header),
       {"--experiment", dir.File("experiment.txt")},
       "a study, not an experiment"},
      {experiment_header, {}, "an experiment, not a study"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.header);
    const std::string checkpoint = dir.Write("checkpoint.csv", c.header);
    const ProcessResult result =
        Study(With(With(With(kSmallStudy, kSeeds), c.command), {"--checkpoint", checkpoint}));
    EXPECT_EQ(ExitStatus(result), 2);
    EXPECT_EQ(result.err,
              "QuorvaneStudy: the checkpoint " + checkpoint + " was begun by " + c.begun + "\n");
    // A refusal must leave the checkpoint as it was, so that the command that began it can still
    // go on from it.
    EXPECT_EQ(ReadFile(checkpoint), c.header);
  }
}

// Each setup is a series of every panel, named by the setup.
TEST(ExperimentTest, ThePlotDrawsEverySetupOnCommonAxes) {
  if (!PlotsAvailable()) {
    GTEST_SKIP() << "gnuplot is not installed";
  }
  ScratchDirectory dir;
  // The setups are chosen to lie far apart in cost: from 60 x 1 = 60 to 240 x 8 = 1920 is a factor
  // of 32, beyond the tenfold span at which the axis becomes logarithmic.
  const Experiment experiment =
      RunExperiment(dir, "control:\nwide: --population 240 --generations 7\nrnd: --search random\n",
                    {"--plot", dir.File("plot.svg")});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  const std::string svg = ReadFile(dir.File("plot.svg"));
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_NE(svg.find("on a logarithmic axis"), std::string::npos)
      << "60 x 1 against 240 x 8 generations span more than ten times";
  for (const char* name : {"control", "wide", "rnd"}) {
    std::size_t series = 0;
    // Searching for the whole title element, and not the bare name, keeps other text that holds
    // the name out of the count. Each search starts one character after the last hit.
    for (std::size_t at = svg.find(std::string("<title>") + name + "</title>");
         at != std::string::npos;
         at = svg.find(std::string("<title>") + name + "</title>", at + 1)) {
      ++series;
    }
    EXPECT_EQ(series, 6U) << name << ": gnuplot names each series twice, in three panels";
  }
}

// The experiment's tables come first, each setup's own come last, folded;
// a merge of the experiment's per-run file makes the same page but for its
// header.
TEST(ExperimentTest, TheReportShowsTheExperimentsTablesFirstAndEachSetupsFolded) {
  if (!PlotsAvailable()) {
    GTEST_SKIP() << "gnuplot is not installed";
  }
  ScratchDirectory dir;
  const Experiment experiment = RunExperiment(dir, kThreeSetups, {"--report", dir.File("e.html")});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  const std::string page = ReadFile(dir.File("e.html"));
  const std::size_t tables = page.find("<section id=\"tables\">");
  const std::size_t plot = page.find("<section id=\"plot\">");
  ASSERT_NE(tables, std::string::npos);
  ASSERT_NE(plot, std::string::npos);
  EXPECT_LT(tables, plot);
  // A text that is missing fails here as well: find then gives npos, the greatest value of its
  // type, which is not less than `plot`. The apostrophe in the next line is searched for as the
  // page escapes it.
  EXPECT_LT(page.find("The setups against the control, seed by seed"), plot);
  EXPECT_LT(page.find("At the control&#39;s cost of"), plot);
  // `last` starts at the trace section and moves on to each setup's first fold, so the loop shows
  // both that the folds come after the trace and that they keep the order of the setups.
  std::size_t last = page.find("<section id=\"trace\">");
  for (const char* name : {"control", "t7", "long"}) {
    SCOPED_TRACE(name);
    const std::size_t folded = page.find(std::string("<details>\n<summary>Setup ") + name +
                                         ": scores and solved runs, per generation</summary>");
    ASSERT_NE(folded, std::string::npos);
    EXPECT_GT(folded, last);
    last = folded;
    for (const char* part : {": generality, per generation",
                             ": sizes and distinct trees of the population, per generation"}) {
      // The search starts at the setup's first fold, so its other tables must follow that one.
      EXPECT_NE(page.find(std::string("<summary>Setup ") + name + part + "</summary>", folded),
                std::string::npos)
          << part;
    }
    EXPECT_NE(page.find(std::string("<figcaption>Setup ") + name + ".</figcaption>"),
              std::string::npos);
  }

  const ProcessResult merged =
      Study({"--merge", dir.File("runs.csv"), "--report", dir.File("m.html")});
  ASSERT_EQ(ExitStatus(merged), 0) << merged.err;
  const std::string merged_page = ReadFile(dir.File("m.html"));
  // Everything from the main element on must be equal byte for byte; what stands before it tells
  // how the page was made.
  EXPECT_EQ(merged_page.substr(merged_page.find("<main>")), page.substr(page.find("<main>")));
}

// The programs of the algorithms tables that `tables` prints, in order:
// each row's text from its header's "program" column on. A row starts with
// its algorithm's number.
std::vector<std::string> PrintedPrograms(const std::string& tables) {
  std::vector<std::string> programs;
  // The column is npos outside a table. A header line sets it, numbered rows use it, and any other
  // line resets it, so numbered rows of the other tables in the output are not taken for programs.
  std::size_t column = std::string::npos;
  const std::regex row(" *[0-9]+ .*");
  for (const std::string& line : LinesOf(tables)) {
    if (line.rfind("algorithm  runs", 0) == 0) {
      column = line.find("program");
    } else if (!std::regex_match(line, row)) {
      column = std::string::npos;
    } else if (column != std::string::npos && line.size() > column) {
      programs.push_back(line.substr(column));
    }
  }
  return programs;
}

// The last cell of every row of the page's tables captioned "Setup ...: the
// algorithms", in order.
std::vector<std::string> PagePrograms(const std::string& page) {
  std::vector<std::string> programs;
  // The class [^] matches any character, newlines included, which a dot does not. The lazy *?
  // stops at the first closing tag, so one match never runs on into the next table.
  const std::regex table("<caption>Setup [^<]*: the algorithms</caption>([^]*?)</table>");
  // The end of the row right after the cell makes this match only the last cell of a row.
  const std::regex last("<td>([^<]*)</td></tr>");
  for (auto t = std::sregex_iterator(page.begin(), page.end(), table); t != std::sregex_iterator();
       ++t) {
    // Copied into a named string because the inner iterator keeps positions inside the text it
    // searches, so that text must live as long as the loop.
    const std::string rows = (*t)[1];
    for (auto r = std::sregex_iterator(rows.begin(), rows.end(), last); r != std::sregex_iterator();
         ++r) {
      programs.push_back((*r)[1]);
    }
  }
  return programs;
}

// The setups' own table heads the page; under --simplify each setup's
// algorithms follow its tables, as its terminal output prints them; a
// control of another name is named in the titles.
TEST(ExperimentTest, TheReportHeadsWithTheSetupsAndHoldsEachSetupsAlgorithms) {
  if (!PlotsAvailable()) {
    GTEST_SKIP() << "gnuplot is not installed";
  }
  ScratchDirectory dir;
  const Experiment experiment = RunExperiment(dir, "base:\nt7: --tournament 7\n",
                                              {"--simplify", "--report", dir.File("e.html")});
  ASSERT_EQ(ExitStatus(experiment.result), 0) << experiment.result.err;
  const std::string page = ReadFile(dir.File("e.html"));
  const std::size_t setups = page.find("<caption>The setups</caption>");
  ASSERT_NE(setups, std::string::npos);
  // With a control called control the title has no name in it; here the name base is put in after
  // the word, on the page and in the terminal alike.
  EXPECT_LT(setups, page.find("<caption>The setups against the control, base, seed by seed"));
  EXPECT_NE(page.find("<tr><td>t7</td><td>tournament 7</td><td>population 60, generations 5, "
                      "generality 100, tournament 7</td></tr>",
                      setups),
            std::string::npos);
  EXPECT_NE(experiment.result.out.find("The setups against the control, base, seed by seed"),
            std::string::npos);
  std::vector<std::string> printed = PrintedPrograms(experiment.result.out);
  ASSERT_GE(printed.size(), 2U) << "an algorithm or more for each setup";
  for (std::string& program : printed) {
    // The terminal prints a program as its kinds in preorder and the page writes it with brackets,
    // so each printed one is parsed and written the page's way before the lists are compared.
    std::vector<Nodes> kinds;
    ASSERT_TRUE(study::ParsePreorderKinds(program, &kinds)) << program;
    program = study::BracketedKinds(kinds);  // as the page writes it
  }
  // Both lists run through the setups in order, so this also shows that no algorithm is missing,
  // added or listed under another setup's place.
  EXPECT_EQ(PagePrograms(page), printed);
  // The algorithms of base come before the first table of t7, so each setup's algorithms stand
  // with its own tables and are not gathered at the end of the page.
  EXPECT_LT(page.find("<summary>Setup base: the algorithms</summary>"),
            page.find("<summary>Setup t7: scores and solved runs, per generation</summary>"));
}

}  // namespace
