/*
 * Turns the computed results of a study, an experiment or a comparison into one HTML page. Each of
 * the three page builders starts from Headed, fills a ReportInputs step by step and ends by
 * handing it to HtmlReport; nothing is kept between calls. Result tables pass through Tables,
 * which captions each shown part, and the winning run passes through Best, whose last program
 * SetTrace then runs on the trace list. The plot arrives as SVG text, which DrawForPage can
 * produce beforehand by way of a scratch file. Records must hold at least one run, since Best
 * reads it without checking.
 */
#include "app/StudyPage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "posix/Descriptors.h"
#include "record/Generality.h"
#include "record/Trace.h"
#include "record/TreeText.h"
#include "report/GeneralityMap.h"
#include "report/HtmlReport.h"
#include "report/PValueChart.h"
#include "report/StudyTable.h"
#include "report/Table.h"

namespace study {

namespace {

// The captions of a result's parts, by the group of the columns each shows.
struct PartCaptions {
  // Comes first and has no default, so a braced list with one string sets the scores caption and
  // leaves the other three at their defaults; StudyPage and ComparisonPage rely on this order.
  std::string scores;
  std::string generality = "Generality, per generation";
  std::string population = "Sizes and distinct trees of the population, per generation";
  std::string effects = "Paired effect sizes with their 95% intervals";
};

// The current time in UTC, so the page reads the same whatever the machine's time zone. gmtime_r
// fills the local struct instead of a shared one. The text takes 23 characters and its terminating
// null, which fits the 32 bytes.
std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

// Puts the separator before each word but the first, so there is none at either end: "3", "1", "2"
// with " " give "3 1 2". An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += (i == 0 ? "" : separator) + words[i];
  }
  return text;
}

// The shown parts of `result` as the terminal prints them, each captioned
// for its group.
std::vector<ReportTable> Tables(const ResultTable& result, const PartCaptions& captions) {
  std::vector<ReportTable> tables;
  for (const ResultTable& part : ShownParts(result)) {
    // The first part counts as the scores whatever its columns say. A later part is judged by its
    // second column, not its first, so it must have at least two columns.
    const ColumnGroup group = tables.empty() ? ColumnGroup::kScores : part.columns[1].group;
    // Every branch names a member of captions, so the reference binds to that member and copies
    // nothing; push_back then makes the copy the table keeps.
    const std::string& caption = group == ColumnGroup::kScores       ? captions.scores
                                 : group == ColumnGroup::kEffects    ? captions.effects
                                 : group == ColumnGroup::kGenerality ? captions.generality
                                                                     : captions.population;
    tables.push_back({caption, PageTable(part)});
  }
  return tables;
}

// The map of one study's runs, or none when generality was off.
std::vector<ReportMap> Map(const SummaryCounts& counts, const std::string& caption) {
  // Null medians mean there is nothing to draw. The empty vector lets callers assign or append the
  // result without a test of their own.
  if (counts.Medians() == nullptr) {
    return {};
  }
  return {{caption, counts.Medians()->Medians()}};
}

// Begins with its own comma so that it can follow a node count directly; with generality off it is
// empty and the sentence closes without a gap.
std::string GeneralityPhrase(const GeneralityCounts& sorted, const StudySettings& settings) {
  if (settings.generality == 0) {
    return "";
  }
  return ", " + ProgramGenerality(sorted, settings);
}

std::vector<Nodes> Kinds(const std::string& text) {
  std::vector<Nodes> kinds;
  // Every record's trees were checked whole when it was received or read.
  ParsePreorderKinds(text, &kinds);
  return kinds;
}

// The best final program of the records, and its simplified form when the
// runs were simplified, captioned for `whose` ("the study").
struct BestProgram {
  // The seed of the run the programs come from, kept for the trace's caption.
  unsigned seed;
  std::vector<ReportProgram> programs;  // the program, then its simplified form
};

// Takes the score, size and generality from the last generation of the best run, so that run must
// have at least one generation. The result holds one program, or two when the runs were
// simplified, always in the order original, then simplified; SetTrace depends on that order.
BestProgram Best(const SummaryCounts& counts, const std::string& whose) {
  const StudySettings& settings = counts.Settings();
  const RunRecord& run = counts.BestRun();
  const GenerationRecord& last = run.generations.back();
  BestProgram best{run.seed,
                   {{"The best final program of " + whose + ": seed " + std::to_string(run.seed) +
                         ", score " + std::to_string(last.best) + ", " + std::to_string(last.size) +
                         " nodes" + GeneralityPhrase(last.sorted, settings) + ".",
                     Kinds(run.final_tree)}}};
  if (settings.simplify) {
    const std::vector<Nodes> simplified = Kinds(run.simplified_tree);
    // The pre-order form has one kind for each node, so the vector's length is the node count. The
    // generality here comes from the simplified program's own counts, not from those of the last
    // generation.
    best.programs.push_back({"The same program simplified: " + std::to_string(simplified.size()) +
                                 " nodes" + GeneralityPhrase(run.simplified_sorted, settings) + ".",
                             simplified});
  }
  return best;
}

// The trace of the last of the best programs, the simplified one when
// there is one, within the `passes` of its runs.
void SetTrace(const BestProgram& best, const std::string& whose, const std::vector<int>& list,
              int passes, ReportInputs* inputs) {
  // Best puts the simplified program last when there is one, so back() picks it and otherwise
  // falls on the original. The caption below uses the same fact: more than one program means the
  // traced one is simplified.
  inputs->trace = TraceSorting(best.programs.back().kinds, list, passes);
  std::vector<std::string> words;
  words.reserve(list.size());
  for (const int value : list) {
    words.push_back(std::to_string(value));
  }
  inputs->trace_caption = "The best program of " + whose + " (seed " + std::to_string(best.seed) +
                          (best.programs.size() > 1 ? ", simplified" : "") + ") sorting the list " +
                          Joined(words, " ") +
                          " from the cursor at 0, one pass at a time, as the engine runs it.";
}

// `table` with its programs, pre-order kinds in the files, in brackets.
ResultTable WithBracketedPrograms(ResultTable table) {
  // Works on its own copy of the table, taken by value. When no column is called "program", the
  // index equals the number of names, the size test below fails for rows of that width, and they
  // stay as they are.
  const std::vector<std::string> names = ColumnNames(table.columns);
  const auto program =
      static_cast<std::size_t>(std::find(names.begin(), names.end(), "program") - names.begin());
  for (std::vector<std::string>& row : table.rows) {
    if (program < row.size()) {
      row[program] = BracketedKinds(Kinds(row[program]));
    }
  }
  return table;
}

// Shared by the study's algorithms section and by each simplified setup's section, so the wording
// is the same on both pages.
constexpr char kAlgorithmsText[] =
    "The runs whose simplified programs are equivalent found one algorithm; "
    "each row gives its smallest simplified program.";

// The algorithms as a table: the result the algorithms file has, its
// programs in brackets, captioned `caption`.
ReportTable PageAlgorithms(const std::vector<AlgorithmRow>& algorithms,
                           const StudySettings& settings,
                           const std::string& caption = "The algorithms") {
  return {caption, PageTable(WithBracketedPrograms(AlgorithmsResult(algorithms, settings)))};
}

// The title, the facts, the date and the command.
ReportInputs Headed(const PageOrigin& origin) {
  // The command's own facts come first and the date and command line after them, in the order the
  // header receives them.
  ReportInputs inputs;
  inputs.title = origin.title;
  inputs.header = origin.facts;
  inputs.header.emplace_back("date", Now());
  inputs.header.emplace_back("command", CommandLine(origin.command));
  return inputs;
}

// Compares character ranges directly, so the current locale has no say in what counts as a letter.
// Whatever is not listed here, such as a space, a star or a dollar sign, makes Quoted put the
// whole word in quotes.
bool IsPlainWordCharacter(char c) {
  static const std::string kPlain = "%+,-./:=@_";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kPlain.find(c) != std::string::npos;
}

// An empty word counts as not plain and becomes '', since it would otherwise vanish from the
// command line. Inside single quotes the shell has no escape, so a quote in the word closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
  bool plain = !word.empty();
  for (const char c : word) {
    plain = plain && IsPlainWordCharacter(c);
  }
  if (plain) {
    return word;
  }
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

// Quotes each word before joining, so a space within a word stays distinct from the spaces between
// words.
std::string CommandLine(const std::vector<std::string>& words) {
  std::vector<std::string> quoted;
  quoted.reserve(words.size());
  for (const std::string& word : words) {
    quoted.push_back(Quoted(word));
  }
  return Joined(quoted, " ");
}

StatusOr<std::string> DrawForPage(const std::function<Status(const Picture& picture)>& draw) {
  const Descriptor fd(ScratchFile());
  if (fd.Get() < 0) {
    return Status::Failed(std::string("cannot make a scratch file: ") + std::strerror(errno));
  }
  if (Status drawn = draw({fd.Get(), PictureFormat::kSvg}); !drawn.ok()) {
    return drawn;
  }
  std::string svg;
  // Drawing through this descriptor can leave its offset at the end of the picture; without going
  // back to 0, the read could miss what was written.
  if (lseek(fd.Get(), 0, SEEK_SET) != 0 || !ReadAll(fd.Get(), &svg)) {
    return Status::Failed(std::string("cannot read the picture back: ") + std::strerror(errno));
  }
  return svg;
}

std::string FilesFact(const std::vector<std::string>& files) { return Joined(files, ", "); }

std::string StudyPage(const SummaryCounts& counts, const std::vector<SummaryRow>& rows,
                      const std::vector<AlgorithmRow>& algorithms, const PageOrigin& origin,
                      const std::string& plot_svg) {
  ReportInputs inputs = Headed(origin);
  inputs.plot_svg = plot_svg;
  inputs.plot_caption =
      "Per generation: how the runs' best scores spread, the population average, the share of "
      "runs solved and general with their 95% intervals, the median generality, and the median "
      "sizes of the best program and of the population.";
  // One caption is enough here: the remaining groups use the defaults of PartCaptions.
  inputs.tables = Tables(SummaryResult(rows), {"Scores and solved runs, per generation"});
  const StudySettings& settings = counts.Settings();
  inputs.closing = EffortSentences(rows, settings);
  inputs.maps = Map(counts, "All the runs.");
  const BestProgram best = Best(counts, "the study");
  // One group holding the program and, when there is one, its simplified form. ExperimentPage adds
  // a group for each setup and ComparisonPage one for each study.
  inputs.programs = {best.programs};
  SetTrace(best, "the study", origin.trace_list, settings.passes, &inputs);
  if (settings.simplify) {
    inputs.sections.push_back(
        {"The algorithms", kAlgorithmsText, {PageAlgorithms(algorithms, settings)}});
  }
  return HtmlReport(inputs);
}

namespace {

// A setup's own section: its settings and efforts, then its tables, each
// folded, and its algorithms when its runs were simplified.
ReportSection SetupSection(const SetupResults& setup) {
  const StudySettings& settings = setup.counts->Settings();
  std::string text = "Settings: " + SettingsText(settings) + ".";
  for (const std::string& sentence : EffortSentences(setup.rows, settings)) {
    text += " " + sentence;
  }
  const std::string setup_name = "Setup " + setup.name;
  // Sets three captions with the setup's name in front, so the tables of different setups can be
  // told apart on one page; the effects caption keeps its default.
  const PartCaptions captions{
      setup_name + ": scores and solved runs, per generation",
      setup_name + ": generality, per generation",
      setup_name + ": sizes and distinct trees of the population, per generation"};
  ReportSection section{setup_name, text, Tables(SummaryResult(setup.rows), captions), true};
  if (settings.simplify) {
    // The text already ends with a full stop, from the settings or from the last effort sentence,
    // so a space is enough to join the explanation of the table added next.
    section.text += std::string(" ") + kAlgorithmsText;
    section.tables.push_back(PageAlgorithms(setup.counts->Algorithms().Rows(), settings,
                                            setup_name + ": the algorithms"));
  }
  return section;
}

// The paired tests of the setups against the control at every
// generation, from the experiment's summary: a chart and a table of the
// Holm-adjusted p-values of each test.
ReportSection PairedSection(const std::vector<SetupResults>& setups) {
  // The p-values are read back from the cells of the summary table, found by column name. The
  // indexes are used unchecked, so the names looked up below must be the ones
  // ExperimentSummaryResult gives its columns.
  const ResultTable summary = ExperimentSummaryResult(setups);
  const std::vector<std::string> names = ColumnNames(summary.columns);
  const auto column = [&names](const char* name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const std::size_t setup_column = column("setup");
  const std::size_t generation_column = column("generation");
  ReportSection section{
      "The paired tests by generation",
      "Each setup against " + ControlPhrase(setups[0].name) +
          ", seed by seed at the same generation: McNemar's exact test of the runs solved and "
          "Wilcoxon's signed-rank test of the best scores, each p-value Holm-adjusted over every "
          "setup's generations (p_solved_paired_holm and p_best_paired_holm in --summary-csv). "
          "A generation the control lacks has no test.",
      {},
      false,
      "The Holm-adjusted p-values by generation, on a logarithmic axis; the dashed line is 0.05."};
  const struct {
    const char* column;
    const char* title;
  } tests[] = {{"p_solved_paired_holm", "Runs solved, paired against the control"},
               {"p_best_paired_holm", "Best scores, paired against the control"}};
  for (const auto& test : tests) {
    const std::size_t p_column = column(test.column);
    std::vector<PValueSeries> series;
    // Starts at 1 because setups[0] is the control, which is not tested against itself. The lines
    // keep the order of the setups, which also becomes the order of the table's columns.
    for (std::size_t s = 1; s < setups.size(); ++s) {
      series.push_back({setups[s].name, {}});
    }
    for (const std::vector<std::string>& row : summary.rows) {
      const auto found = std::find_if(series.begin(), series.end(), [&](const PValueSeries& line) {
        return line.name == row[setup_column];
      });
      if (found == series.end()) {
        continue;  // the control's rows
      }
      const auto generation = static_cast<std::size_t>(std::stoi(row[generation_column]));
      // The index in p is the generation. The vector grows to reach it and never shrinks, so rows
      // may come in any order: if generation 3 comes first, p gets 4 entries, and 0 to 2 stay
      // empty until their rows arrive.
      found->p.resize(std::max(found->p.size(), generation + 1));
      // An empty cell means no test at that generation. Its entry stays without a value, which
      // differs from a p-value of 0.
      if (!row[p_column].empty()) {
        found->p[generation] = std::strtod(row[p_column].c_str(), nullptr);
      }
    }
    for (PValueSeries& line : series) {
      // Drops the untested generations at the end, while gaps in the middle stay so that each
      // index still is its generation: 0.5, none, 0.2, none becomes 0.5, none, 0.2. A setup
      // without any test ends up with an empty line.
      while (!line.p.empty() && !line.p.back()) {
        line.p.pop_back();
      }
    }
    section.figure_svgs.push_back(PValueChartSvg(series, test.title));
    TextTable table{{"generation"}, {}, {}};
    std::size_t generations = 0;
    for (const PValueSeries& line : series) {
      table.columns.push_back(line.name);
      // The table runs as far as the longest trimmed line, so it has no rows at its end that are
      // empty for every setup.
      generations = std::max(generations, line.p.size());
    }
    for (std::size_t g = 0; g < generations; ++g) {
      // Adds a row of one cell, the generation, and keeps a reference to it. The reference stays
      // valid because no other row is added until this one is full.
      std::vector<std::string>& cells = table.rows.emplace_back(1, std::to_string(g));
      for (const PValueSeries& line : series) {
        // The length is tested before the entry is read, since lines may differ in length after
        // trimming. A line that has ended and a gap within a line both give an empty cell, which
        // keeps the later setups under their own columns.
        cells.push_back(g < line.p.size() && line.p[g]
                            ? PageNumber(CellFormat::kProbability, FormatProbability(*line.p[g]))
                            : "");
      }
    }
    section.tables.push_back(
        {std::string(test.title) + ": Holm-adjusted p-values by generation", std::move(table)});
  }
  return section;
}

// `table` without its column `name`, when it has one.
TextTable WithoutColumn(TextTable table, const std::string& name) {
  const auto found = std::find(table.columns.begin(), table.columns.end(), name);
  if (found == table.columns.end()) {
    return table;
  }
  // The position is taken before the erase, which invalidates the iterator. Each row loses the
  // cell at that same position, so rows must be as wide as the list of columns.
  const std::ptrdiff_t column = found - table.columns.begin();
  table.columns.erase(found);
  for (std::vector<std::string>& row : table.rows) {
    row.erase(row.begin() + column);
  }
  return table;
}

}  // namespace

std::string ExperimentPage(const std::vector<SetupResults>& setups, const ExperimentView& view,
                           const PageOrigin& origin, const std::string& plot_svg) {
  ReportInputs inputs = Headed(origin);
  inputs.tables_first = true;
  inputs.plot_svg = plot_svg;
  inputs.plot_caption =
      "Every setup: the share of runs that reached a best score of 0 with its 95% interval "
      "against the passes a run has made, and per generation the best score's median and "
      "quartiles and the best program's median size.";
  // The setups' settings head the page in a table of their own, so the
  // experiment's table leaves them out and fits beside it.
  inputs.tables = {{"The setups", PageTable(SetupsResult(setups))}};
  // The loop walks a temporary vector that lives until the loop ends, and takes its elements by
  // plain reference so that captions and tables can be moved out instead of copied.
  for (ReportTable& table :
       Tables(ExperimentResult(setups, view.generation),
              {"The setups against " + ControlPhrase(setups[0].name) + ", seed by seed " +
                   GenerationPhrase(view),
               "Generality " + GenerationPhrase(view), "",
               "The same pairs' effect sizes: the seeds one setup alone solved, the difference "
               "of the shares solved and the Hodges-Lehmann shift of the best scores (the "
               "setup's minus the control's), each with its 95% interval"})) {
    inputs.tables.push_back(
        {std::move(table.caption), WithoutColumn(std::move(table.table), "settings")});
  }
  // Reads the control's settings and adds a closing line only when there is a sentence for them.
  if (std::optional<std::string> bound = GeneralityBoundSentence(setups[0].counts->Settings())) {
    inputs.closing.push_back(std::move(*bound));
  }
  if (view.all_pairs) {
    inputs.tables.push_back({"Every pair of setups, seed by seed " + GenerationPhrase(view) +
                                 ", Holm-adjusted over all the pairs",
                             PageTable(PairsResult(setups, view.generation))});
  }
  // The control, setups[0], sets the budget: the passes it has run by its last generation are the
  // cost named in the caption of the equal-cost table.
  const StudySettings& control = setups[0].counts->Settings();
  inputs.early_sections.push_back(PairedSection(setups));
  inputs.tables.push_back({"At the control's cost of " +
                               std::to_string(PassesRun(control, control.generations)) + " passes",
                           PageTable(EqualCostResult(setups))});
  // Maps, programs and sections are added in the order of the setups. A setup without medians adds
  // no map but still adds its programs and its section, so the position in maps need not match the
  // position in programs.
  for (const SetupResults& setup : setups) {
    const std::vector<ReportMap> map = Map(*setup.counts, "Setup " + setup.name + ".");
    inputs.maps.insert(inputs.maps.end(), map.begin(), map.end());
    inputs.programs.push_back(Best(*setup.counts, "setup " + setup.name).programs);
    inputs.sections.push_back(SetupSection(setup));
  }
  // The control's program is traced within the control's own limit of passes, as setups may differ
  // in that setting.
  SetTrace(Best(*setups[0].counts, "the control"), "the control", origin.trace_list,
           setups[0].counts->Settings().passes, &inputs);
  return HtmlReport(inputs);
}

std::string ComparisonPage(const PageStudy& a, const PageStudy& b,
                           const std::vector<ComparisonRow>& rows, const PageOrigin& origin,
                           const std::string& plot_svg) {
  ReportInputs inputs = Headed(origin);
  inputs.plot_svg = plot_svg;
  inputs.plot_caption =
      "Both setups per generation: the share of runs that reached a best score of 0 with its 95% "
      "interval, and how the runs' best scores spread.";
  inputs.tables = Tables(ComparisonResult(rows), {"A and B side by side, per generation"});
  inputs.closing = ComparisonSentences(rows, *a.study, *b.study);
  // A comes before B in the maps and in the programs, matching the order of the captions. Either
  // study may lack a map, in which case the other's stands alone.
  inputs.maps = Map(*a.counts, "A (--compare).");
  std::vector<ReportMap> map_b = Map(*b.counts, "B (--against).");
  inputs.maps.insert(inputs.maps.end(), map_b.begin(), map_b.end());
  const BestProgram best_a = Best(*a.counts, "A");
  const BestProgram best_b = Best(*b.counts, "B");
  inputs.programs = {best_a.programs, best_b.programs};
  // One trace is made, of A's program under A's passes; B's program is shown but not traced.
  SetTrace(best_a, "A", origin.trace_list, a.counts->Settings().passes, &inputs);
  return HtmlReport(inputs);
}

}  // namespace study
