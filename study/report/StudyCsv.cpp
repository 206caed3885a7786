#include "report/StudyCsv.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "record/Equivalence.h"
#include "record/TextFields.h"
#include "record/TreeText.h"
#include "report/Crc32c.h"

namespace study {

namespace {

// The per-run file's columns, by their place in the header a study writes.
// The settings' columns follow the shares, one per row of SettingRows(), so
// the columns after them are placed at run time.
constexpr std::size_t kSeed = 0;
constexpr std::size_t kGeneration = 1;
constexpr std::size_t kAverage = 2;
constexpr std::size_t kBest = 3;
constexpr std::size_t kSize = 4;
constexpr std::size_t kFirstGeneral = 5;
constexpr std::size_t kFirstSetting = kFirstGeneral + kGeneralityLengths;

// The simplified program sorts the same lists as the final tree up to the
// equivalence's longest length, so the file gives its shares beyond that.
constexpr int kFirstSimplifiedLength = kMaxEquivalenceLength + 1;

// The upper bound of the plain counts. Number checks it before narrowing to int, so a larger cell
// is refused instead of wrapping.
constexpr long long kLargest = std::numeric_limits<int>::max();

// The most a score can be under `settings`: on each test list, the disorder
// of a reversed list of the longest length.
long long MostScore(const StudySettings& settings) {
  const long long longest = settings.max_length;
  return settings.test_lists * (longest * (longest - 1) / 2);
}

// The most nodes a tree of `generation` may have: a generation built
// afresh (the first, and every one under random search) grows its trees to
// the tree depth at most, a complete binary tree; a bred one keeps a child
// only within max_size, or else its parent, so it holds no tree larger than
// those two allow; without max_size a bred tree may grow without bound.
long long MostNodes(const StudySettings& settings, int generation) {
  const long long grown = settings.tree_depth >= 30 ? kLargest : (2LL << settings.tree_depth) - 1;
  if (generation == 0 || settings.search == SearchMethod::kRandom) {
    return grown;
  }
  return settings.max_size > 0 ? std::max<long long>(grown, settings.max_size) : kLargest;
}

const char kNotRunsFile[] = "not a per-run file: its first line is not the header a study writes";

std::size_t SettingColumns() { return SettingRows().size(); }
std::size_t TreeColumn() { return kFirstSetting + SettingColumns(); }
std::size_t SimplifiedColumn() { return TreeColumn() + 1; }
std::size_t SimplifiedSizeColumn() { return TreeColumn() + 2; }
std::size_t FirstSimplifiedGeneralColumn() { return TreeColumn() + 3; }
std::size_t MeanSizeColumn() {
  return FirstSimplifiedGeneralColumn() +
         static_cast<std::size_t>(kMaxGeneralityLength - kFirstSimplifiedLength + 1);
}
std::size_t LargestSizeColumn() { return MeanSizeColumn() + 1; }
std::size_t DistinctTreesColumn() { return MeanSizeColumn() + 2; }
std::size_t SetupColumn() { return MeanSizeColumn() + 3; }
std::size_t ChecksumColumn() { return SetupColumn() + 1; }
// The columns after the checksum, which it does not cover: each is checked
// on its own, and a reader that does not know them can still check it.
std::size_t ProgramColumn() { return ChecksumColumn() + 1; }
std::size_t FormatColumn() { return ChecksumColumn() + 2; }
std::size_t OldestReaderColumn() { return ChecksumColumn() + 3; }
std::size_t RunsColumn() { return ChecksumColumn() + 4; }
std::size_t SeedListColumn() { return ChecksumColumn() + 5; }

bool IsPopulationColumn(std::size_t column) {
  return column >= MeanSizeColumn() && column < SetupColumn();
}

// The population's cells of a row: all empty when its figures are absent.
std::vector<std::string> PopulationCells(const std::optional<PopulationFigures>& population) {
  // Three empty cells, not none, keep the setup and the checksum in their places.
  if (!population) {
    return {"", "", ""};
  }
  return {FormatMeanSize(population->mean_size), std::to_string(population->largest_size),
          std::to_string(population->distinct_trees)};
}

bool IsSettingColumn(std::size_t column) {
  return column >= kFirstSetting && column < TreeColumn();
}

// The columns a file written before them lacks, and the setup's, which only
// an experiment's file has.
bool IsLaterColumn(std::size_t column) {
  return IsSettingColumn(column) || IsPopulationColumn(column) || column == SetupColumn() ||
         column >= ChecksumColumn();
}

// Every column's name, in the order of the header a study writes.
const std::vector<std::string>& ColumnNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names = {"seed", "generation", "average", "best", "size"};
    for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
      names.push_back("general_" + std::to_string(length));
    }
    for (const SettingRow& row : SettingRows()) {
      names.emplace_back(row.Name());
    }
    names.insert(names.end(), {"tree", "simplified", "simplified_size"});
    for (int length = kFirstSimplifiedLength; length <= kMaxGeneralityLength; ++length) {
      names.push_back("simplified_general_" + std::to_string(length));
    }
    names.insert(names.end(), {"mean_size", "largest_size", "distinct_trees", "setup", "checksum",
                               "program", "format", "oldest_reader", "runs", "seed_list"});
    return names;
  }();
  return kNames;
}

const std::string& ColumnName(std::size_t column) { return ColumnNames()[column]; }

// Which columns the checksum of a file of `layout` covers: those it has,
// the checksum's own marking whether it has one.
std::vector<bool> SummedColumns(const RunsLayout& layout) {
  std::vector<bool> summed(ColumnNames().size(), false);
  for (const std::size_t column : layout) {
    if (column != kUnknownColumn) {
      summed[column] = true;
    }
  }
  return summed;
}

// The columns of `line` that this format does not know, quoted.
std::vector<std::string> UnknownColumns(const std::string& line) {
  const std::vector<std::string>& names = ColumnNames();
  std::vector<std::string> unknown;
  for (const std::string& cell : Split(line, ',')) {
    if (std::find(names.begin(), names.end(), cell) == names.end()) {
      unknown.push_back(QuotedCell(cell));
    }
  }
  return unknown;
}

// `crc` continued over the row of `cells`, in the order of the header a
// study writes: the summed columns' cells but the checksum's, joined by
// commas, and an end of line. So the checksum does not depend on the order
// of a file's columns, nor on columns added after the file was written.
std::uint32_t AddToChecksum(const std::vector<std::string>& cells, const std::vector<bool>& summed,
                            std::uint32_t crc) {
  // The comma depends on the text so far, not on the column number, as the file may lack some
  // columns. It counts on the first cell, the seed, having text.
  std::string line;
  for (std::size_t column = 0; column < ChecksumColumn(); ++column) {
    if (summed[column]) {
      line += (line.empty() ? "" : ",") + cells[column];
    }
  }
  // The earlier value is the starting point, so the checksum of a run's last row depends on all
  // the rows before it too.
  return Crc32c(line + '\n', crc);
}

// The checksum cell: 8 lowercase hexadecimal digits.
std::string ChecksumText(std::uint32_t crc) {
  // Eight digits and the terminating null. The zero padding keeps the width fixed: 0x1a2b gives
  // 00001a2b.
  char text[9];
  std::snprintf(text, sizeof text, "%08" PRIx32, crc);
  return text;
}

// "unknown column 'foo'", or "unknown columns 'foo', 'bar'".
std::string Listed(const std::string& what, const std::vector<std::string>& quoted) {
  std::string text = what + (quoted.size() > 1 ? "s " : " ");
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    text += (i == 0 ? "" : ", ") + quoted[i];
  }
  return text;
}

// The settings a file written before the checksum may have; every other
// later column came with the checksum or after it.
bool PredatesChecksum(std::size_t column) {
  if (!IsLaterColumn(column)) {
    return true;
  }
  if (!IsSettingColumn(column)) {
    return false;
  }
  const SettingRow& row = SettingRows()[column - kFirstSetting];
  return row.Is(&SearchSettings::population) || row.Is(&SearchSettings::generations) ||
         row.Is(&StudySettings::generality);
}

// A column of a header without the checksum that no file written before
// the checksum has, which makes the header a damaged one; none when every
// column predates the checksum or the header has it.
std::optional<std::size_t> LaterThanChecksum(const std::vector<bool>& named) {
  if (named[ChecksumColumn()]) {
    return std::nullopt;
  }
  for (std::size_t column = 0; column < named.size(); ++column) {
    if (named[column] && !PredatesChecksum(column)) {
      return column;
    }
  }
  return std::nullopt;
}

// The columns a file's header lacks, which only later ones may be.
std::vector<std::string> MissingColumns(const std::vector<bool>& named) {
  std::vector<std::string> missing;
  for (std::size_t column = 0; column < named.size(); ++column) {
    if (!named[column] && !IsLaterColumn(column)) {
      missing.push_back(QuotedCell(ColumnName(column)));
    }
  }
  return missing;
}

}  // namespace

// Holds every column, each at the place of its own number. CurrentRunsLayout relies on that.
const RunsLayout& ExperimentRunsLayout() {
  static const RunsLayout kLayout = [] {
    RunsLayout layout(ColumnNames().size());
    for (std::size_t column = 0; column < layout.size(); ++column) {
      layout[column] = column;
    }
    return layout;
  }();
  return kLayout;
}

const RunsLayout& CurrentRunsLayout() {
  static const RunsLayout kLayout = [] {
    RunsLayout layout = ExperimentRunsLayout();
    // Place i of the full layout holds column i, so the setup's column number is also the position
    // to erase.
    layout.erase(layout.begin() + static_cast<std::ptrdiff_t>(SetupColumn()));
    return layout;
  }();
  return kLayout;
}

bool HasSetupColumn(const RunsLayout& layout) {
  return std::find(layout.begin(), layout.end(), SetupColumn()) != layout.end();
}

StatusOr<RunsLayout> ReadRunsHeader(const std::string& line) {
  const std::vector<std::string>& names = ColumnNames();
  std::vector<bool> named(names.size(), false);
  std::vector<std::string> unknown;
  std::vector<std::string> twice;
  RunsLayout layout;
  for (const std::string& cell : Split(line, ',')) {
    const auto at = std::find(names.begin(), names.end(), cell);
    if (at == names.end()) {
      unknown.push_back(QuotedCell(cell));
      layout.push_back(kUnknownColumn);
      continue;
    }
    const auto column = static_cast<std::size_t>(at - names.begin());
    if (named[column]) {
      twice.push_back(QuotedCell(cell));
    }
    named[column] = true;
    layout.push_back(column);
  }
  const std::vector<std::string> missing = MissingColumns(named);
  const std::optional<std::size_t> later = LaterThanChecksum(named);
  if (!named[kSeed]) {
    return Status::BadInput(kNotRunsFile);
  }
  // A later format's columns are read past when it says a reader of this
  // format may (RunsCsvReader checks that on each row); without the format's
  // column, a column not known is damage.
  if (!unknown.empty() && !named[FormatColumn()]) {
    return Status::BadInput(Listed("unknown column", unknown));
  }
  if (!twice.empty()) {
    return Status::BadInput(Listed("twice the column", twice));
  }
  if (!missing.empty()) {
    return Status::BadInput(Listed("no column", missing));
  }
  if (later) {
    return Status::BadInput("no column 'checksum', which every file with the column " +
                            QuotedCell(ColumnName(*later)) + " has: the header is damaged");
  }
  return layout;
}

std::string RunsCsvHeader(const RunsLayout& layout) {
  std::vector<std::string> cells;
  for (const std::size_t column : layout) {
    cells.push_back(ColumnName(column));
  }
  return CsvLine(cells);
}

std::string RunsCsvHeader() {
  static const std::string kHeader = RunsCsvHeader(CurrentRunsLayout());
  return kHeader;
}

// Reads one whole number and checks its range before the cast, so the caller's range must itself
// fit an int. `*value` is written only on success.
bool RunsCsvReader::Number(const Cells& cells, std::size_t column, long long low, long long high,
                           int* value) {
  long long parsed = 0;
  if (!ParseWrittenDecimal(cells[column], &parsed)) {
    return Fail("malformed " + ColumnName(column) + " " + QuotedCell(cells[column]));
  }
  if (parsed < low || parsed > high) {
    return Fail(ColumnName(column) + " " + cells[column] + " is outside " + std::to_string(low) +
                " to " + std::to_string(high));
  }
  *value = static_cast<int>(parsed);
  return true;
}

bool RunsCsvReader::ReadSettings(const Cells& cells) {
  StudySettings row;
  for (std::size_t r = 0; r < SettingColumns(); ++r) {
    const SettingRow& setting = SettingRows()[r];
    const std::string& cell = cells[kFirstSetting + r];
    if (!setting.Read(cell, &row)) {
      return Fail("malformed " + ColumnName(kFirstSetting + r) + " " + QuotedCell(cell) + ": not " +
                  setting.Accepts());
    }
  }
  if (const Status conflict = CheckConflicts(row); !conflict.ok()) {
    return Fail(conflict.Message());
  }
  if (summed_[SetupColumn()]) {
    return SettleSetup(cells[SetupColumn()], row);
  }
  if (!settled_) {
    Adopt(row);
    return true;
  }
  return Settle(row, 2);
}

bool RunsCsvReader::Settle(const StudySettings& row, std::size_t first_line) {
  if (const auto difference = FirstDifference(row, settings_)) {
    return Fail(std::string(difference->row->Name()) + " " + difference->value +
                " differs from the " + difference->expected + " of line " +
                std::to_string(first_line));
  }
  return true;
}

// A run keeps its setup on every row; a setup keeps the settings of its
// first row.
bool RunsCsvReader::SettleSetup(const std::string& setup, const StudySettings& row) {
  // Rows already held mean that the run is under way. Its first row entered the setup in setups_,
  // so the lookup by at() finds it.
  if (!current_.generations.empty()) {
    if (setup != current_.setup) {
      return Fail("setup " + QuotedCell(setup) + " on a row of seed " +
                  std::to_string(current_.seed) + " of setup " + current_.setup);
    }
    return Settle(row, setups_.at(setup).second);
  }
  if (!IsSetupWord(setup) || setup.size() > kMaxSetupName) {
    return Fail("malformed setup " + QuotedCell(setup));
  }
  current_.setup = setup;
  // emplace leaves an existing entry alone, so `known` is the setup's first row whether it was met
  // now or earlier. Adopting comes before settling because the run before may have had another
  // setup, whose settings settings_ still holds. A setup just added has nothing to be compared
  // with.
  const auto [known, added] = setups_.emplace(setup, std::make_pair(row, line_));
  Adopt(known->second.first);
  return added || Settle(row, known->second.second);
}

// Replaces the settings but keeps `simplify`, which the first run's last row decides and not the
// settings' columns; without that, the next run of an experiment would lose it. The totals follow
// from the generality, so they change together with it.
void RunsCsvReader::Adopt(const StudySettings& settings) {
  const bool simplify = settings_.simplify;
  settings_ = settings;
  settings_.simplify = simplify;
  totals_ = GeneralityTotals(settings.generality);
  settled_ = true;
}

bool RunsCsvReader::Shares(const Cells& cells, GeneralityCounts* sorted) {
  for (std::size_t i = 0; i < sorted->size(); ++i) {
    if (!ShareCell(cells, kFirstGeneral + i, totals_[i], &(*sorted)[i])) {
      return false;
    }
  }
  return true;
}

// Where generality was not measured the cell must be empty, and `*count` keeps its value.
// Otherwise the share is turned back into a count out of `total`.
bool RunsCsvReader::ShareCell(const Cells& cells, std::size_t column, int total, int* count) {
  const std::string& cell = cells[column];
  if (settings_.generality == 0) {
    return cell.empty() ||
           Fail(ColumnName(column) + " " + QuotedCell(cell) + " where generality was not measured");
  }
  return ReadShare(cell, total, count) ||
         Fail("malformed " + ColumnName(column) + " " + QuotedCell(cell) + ": not a share of " +
              std::to_string(total) + " test lists");
}

bool RunsCsvReader::Tree(const Cells& cells, int generation, int size) {
  const std::string& tree = cells[TreeColumn()];
  if (generation < settings_.generations) {
    return tree.empty() || Fail("a tree on a row that is not its run's last");
  }
  if (!WholeTree("tree", tree, size, "no tree on its run's last row")) {
    return false;
  }
  current_.final_tree = tree;
  return true;
}

// The row's best program, in a file with the column: one whole tree of the
// row's size, and on the run's last row its final tree; or none on every
// row of a run recorded without them (a file's from before them, written
// anew), as its first row says.
bool RunsCsvReader::Program(const Cells& cells, int generation, int size) {
  if (!summed_[ProgramColumn()]) {
    return true;
  }
  const std::string& program = cells[ProgramColumn()];
  const bool none = (generation == 0 ? program : current_.generations[0].program).empty();
  if (none) {
    return program.empty() || Fail("a program, where generation 0 of its run has none");
  }
  if (generation == settings_.generations) {
    if (program != current_.final_tree) {
      return Fail("the program " + QuotedCell(program) + " of the run's last row is not its tree");
    }
  } else if (!WholeTree("program", program, size,
                        "no program, where generation 0 of its run has one")) {
    return false;
  }
  current_.generations.back().program = program;
  return true;
}

bool RunsCsvReader::WholeTree(const std::string& what, const std::string& text, int size,
                              const std::string& if_empty) {
  std::vector<Nodes> kinds;
  if (!ParsePreorderKinds(text, &kinds)) {
    return Fail(text.empty() ? if_empty
                             : "the " + what + " " + QuotedCell(text) + " is not one whole tree");
  }
  if (kinds.size() != static_cast<std::size_t>(size)) {
    return Fail("the " + what + " has " + std::to_string(kinds.size()) + " nodes, not its size " +
                std::to_string(size));
  }
  return Shallow(what, kinds);
}

bool RunsCsvReader::Shallow(const std::string& what, const std::vector<Nodes>& kinds) {
  const std::size_t levels = TreeLevels(kinds);
  return levels <= kMaxTreeLevels ||
         Fail("the " + what + " is " + std::to_string(levels) + " levels deep, deeper than the " +
              std::to_string(kMaxTreeLevels) + " a tree may be");
}

// The first run's last row says whether the runs were simplified; every
// other run must say the same.
bool RunsCsvReader::Simplified(const Cells& cells, int generation, int size) {
  // Covers the simplified program, its size and its shares; the range stops just before mean_size.
  const auto all_empty = [&cells] {
    return std::all_of(cells.begin() + static_cast<std::ptrdiff_t>(SimplifiedColumn()),
                       cells.begin() + static_cast<std::ptrdiff_t>(MeanSizeColumn()),
                       [](const std::string& cell) { return cell.empty(); });
  };
  if (generation < settings_.generations) {
    return all_empty() || Fail("a simplified program on a row that is not its run's last");
  }
  const bool present = !cells[SimplifiedColumn()].empty();
  // EndRun raises runs_ after this check, so it is still 0 throughout the first run.
  if (runs_ == 0) {
    settings_.simplify = present;
  } else if (present != settings_.simplify) {
    return Fail(present ? "a simplified program, where the first run has none"
                        : "no simplified program, where the first run has one");
  }
  // Without a program, a size or a share left in the other cells is a fault rather than something
  // to ignore.
  if (!present) {
    return all_empty() || Fail("simplified figures without a simplified program");
  }
  return SimplifiedProgram(cells, size);
}

// The simplified program of the run's last row, whose tree has `size` nodes.
bool RunsCsvReader::SimplifiedProgram(const Cells& cells, int size) {
  // Takes the program's size from its own nodes and demands that the stated size agrees and is no
  // larger than that of the tree it came from.
  const std::string& program = cells[SimplifiedColumn()];
  std::vector<Nodes> kinds;
  if (!ParsePreorderKinds(program, &kinds)) {
    return Fail("the simplified program " + QuotedCell(program) + " is not one whole tree");
  }
  int simplified_size = 0;
  if (!Number(cells, SimplifiedSizeColumn(), 1, size, &simplified_size)) {
    return false;
  }
  if (kinds.size() != static_cast<std::size_t>(simplified_size)) {
    return Fail("the simplified program has " + std::to_string(kinds.size()) +
                " nodes, not its simplified_size " + cells[SimplifiedSizeColumn()]);
  }
  if (!Shallow("simplified program", kinds)) {
    return false;
  }
  current_.simplified_tree = program;
  // Lengths below kFirstSimplifiedLength have no column of their own, so they keep the final
  // tree's counts, and the loop overwrites the rest. Row must have appended this row's figures
  // already, as back() reads them.
  current_.simplified_sorted = current_.generations.back().sorted;
  for (int length = kFirstSimplifiedLength; length <= kMaxGeneralityLength; ++length) {
    // The counts start at kMinGeneralityLength but the columns at kFirstSimplifiedLength, so the
    // same length has two different offsets.
    const auto i = static_cast<std::size_t>(length - kMinGeneralityLength);
    const std::size_t column =
        FirstSimplifiedGeneralColumn() + static_cast<std::size_t>(length - kFirstSimplifiedLength);
    if (!ShareCell(cells, column, totals_[i], &current_.simplified_sorted[i])) {
      return false;
    }
  }
  return true;
}

// Puts the row's cells in the order of the header a study writes, the
// columns the file lacks holding their defaults.
bool RunsCsvReader::Arrange(const std::string& text, Cells* cells) {
  std::vector<std::string> read = Split(text, ',');
  if (read.size() != layout_.size()) {
    return Fail(std::to_string(read.size()) + " fields, not " + std::to_string(layout_.size()));
  }
  *cells = defaults_;
  for (std::size_t i = 0; i < read.size(); ++i) {
    (*cells)[std::min(layout_[i], ColumnNames().size())] = std::move(read[i]);
  }
  return true;
}

// The row's format and the oldest reader it names: a row of a later format
// is read when this format's reader may read it, its columns that this one
// does not know read past; others are refused, naming the format they need.
bool RunsCsvReader::Format(const Cells& cells) {
  if (!summed_[FormatColumn()]) {
    return true;  // a file of the first format, which had no such column
  }
  int format = 0;
  int oldest = 0;
  if (!Number(cells, FormatColumn(), 1, kLargest, &format) ||
      !Number(cells, OldestReaderColumn(), 1, format, &oldest)) {
    return false;
  }
  if (oldest > kRunsFormat) {
    return Fail("written in format " + std::to_string(format) + ", which a reader of format " +
                std::to_string(oldest) + " or later reads; this one reads format " +
                std::to_string(kRunsFormat));
  }
  if (!unknown_.empty() && format <= kRunsFormat) {
    return Fail(Listed("unknown column", unknown_) + " in format " + std::to_string(format));
  }
  return true;
}

// Reads the row's seed and generation, which must continue the run being
// read or start the next.
bool RunsCsvReader::Place(const Cells& cells, int* generation) {
  unsigned seed = 0;
  if (!ParseWrittenDecimal(cells[kSeed], &seed)) {
    return Fail("malformed seed " + QuotedCell(cells[kSeed]));
  }
  // No rows held means that this row opens a run: its seed becomes the run's, and its line the one
  // the taker is given.
  if (current_.generations.empty()) {
    current_.seed = seed;
    first_line_ = line_;
  } else if (seed != current_.seed) {
    return Fail("seed " + cells[kSeed] + " starts before seed " + std::to_string(current_.seed) +
                " has all its generations");
  }
  *generation = static_cast<int>(current_.generations.size());
  // The rows held so far give the number due next: 0 for the first row, 3 after three rows.
  // Comparing the text also refuses other spellings such as 03.
  if (cells[kGeneration] != std::to_string(*generation)) {
    return Fail("generation " + QuotedCell(cells[kGeneration]) + " where seed " + cells[kSeed] +
                " has generation " + std::to_string(*generation) + " next");
  }
  return true;
}

// A file without the column passes unchecked. Otherwise every row goes into the running value, but
// only the last row may state a checksum, and must.
bool RunsCsvReader::Checksum(const Cells& cells, int generation) {
  if (!summed_[ChecksumColumn()]) {
    return true;
  }
  crc_ = AddToChecksum(cells, summed_, crc_);
  const std::string& cell = cells[ChecksumColumn()];
  if (generation < settings_.generations) {
    return cell.empty() || Fail("a checksum on a row that is not its run's last");
  }
  const std::string expected = ChecksumText(crc_);
  if (cell.empty()) {
    return Fail("no checksum on its run's last row");
  }
  return cell == expected ||
         Fail("the checksum " + QuotedCell(cell) + " is not the " + expected + " of seed " +
              std::to_string(current_.seed) + "'s rows: the run was changed after it was written");
}

// The best score is the population's least, so never above its average,
// which is rounded down.
bool RunsCsvReader::Figures(const Cells& cells, int generation, GenerationRecord* figures) {
  const long long most = MostScore(settings_);
  if (!Number(cells, kAverage, 0, most, &figures->average) ||
      !Number(cells, kBest, 0, most, &figures->best)) {
    return false;
  }
  if (figures->average < figures->best) {
    return Fail("average " + cells[kAverage] + " is below the best " + cells[kBest]);
  }
  return TreeSize(cells, kSize, generation, &figures->size) && Shares(cells, &figures->sorted) &&
         Population(cells, generation, figures);
}

bool RunsCsvReader::TreeSize(const Cells& cells, std::size_t column, int generation, int* size) {
  return Number(cells, column, 1, MostNodes(settings_, generation), size) &&
         OddSize(cells, column, *size);
}

bool RunsCsvReader::OddSize(const Cells& cells, std::size_t column, int size) {
  return size % 2 == 1 || Fail(ColumnName(column) + " " + cells[column] +
                               " is even, and a tree, whose inner nodes have two children each, "
                               "has an odd number of nodes");
}

// The population's figures, all three or none, and so in every row of a
// run: its largest tree is at least as large as its best and its mean, and
// it holds at least one tree and at most one per program of the largest
// generation (BredPopulation).
bool RunsCsvReader::Population(const Cells& cells, int generation, GenerationRecord* figures) {
  const auto empty = [&cells](std::size_t column) { return cells[column].empty(); };
  const bool absent =
      empty(MeanSizeColumn()) && empty(LargestSizeColumn()) && empty(DistinctTreesColumn());
  if (!current_.generations.empty() && absent == current_.generations[0].population.has_value()) {
    return Fail(absent ? "no population figures, where generation 0 of its run has them"
                       : "population figures, where generation 0 of its run has none");
  }
  if (absent) {
    return true;
  }
  PopulationFigures population;
  const int programs = BredPopulation(settings_);
  if (!Number(cells, LargestSizeColumn(), figures->size, MostNodes(settings_, generation),
              &population.largest_size) ||
      !OddSize(cells, LargestSizeColumn(), population.largest_size) ||
      !Number(cells, DistinctTreesColumn(), 1, programs, &population.distinct_trees)) {
    return false;
  }
  const std::string& cell = cells[MeanSizeColumn()];
  if (!ReadMeanSize(cell, &population.mean_size)) {
    return Fail("malformed mean_size " + QuotedCell(cell) + ": not a size to hundredths");
  }
  if (population.mean_size < 1 || population.mean_size > population.largest_size) {
    return Fail("mean_size " + cell + " is outside 1 to the largest_size " +
                cells[LargestSizeColumn()]);
  }
  figures->population = population;
  return true;
}

bool RunsCsvReader::Row(const std::string& text) {
  Cells cells;
  int generation = 0;
  GenerationRecord figures;
  if (!Arrange(text, &cells) || !Format(cells) || !ReadSettings(cells) ||
      !Place(cells, &generation) || !Figures(cells, generation, &figures)) {
    return false;
  }
  current_.generations.push_back(figures);
  // The checksum comes last, so that a row no study would write is named
  // for what is wrong with it, and a mismatch is left for a change that
  // kept every cell well-formed.
  if (!Tree(cells, generation, figures.size) || !Program(cells, generation, figures.size) ||
      !Simplified(cells, generation, figures.size) || !Checksum(cells, generation) ||
      !Mark(cells, generation)) {
    return false;
  }
  return generation < settings_.generations || EndRun();
}

// A run's last row gives the file's runs and the checksum of its seed list
// (RunsFileMark), the same on every run; or, in a file that grows (a
// checkpoint), neither, as the first run says. End checks them against the
// runs read.
bool RunsCsvReader::Mark(const Cells& cells, int generation) {
  if (!summed_[RunsColumn()]) {
    return true;
  }
  const std::string& runs = cells[RunsColumn()];
  const std::string& seeds = cells[SeedListColumn()];
  if (generation < settings_.generations) {
    return (runs.empty() && seeds.empty()) ||
           Fail("the file's runs on a row that is not its run's last");
  }
  const bool marked = !runs.empty() || !seeds.empty();
  if (runs_ == 0) {
    mark_.emplace();
    marked_ = marked;
  }
  if (marked != marked_) {
    return Fail(marked ? "the file's runs, where its first run has none"
                       : "no count of the file's runs, where its first run has one");
  }
  if (!marked) {
    return true;
  }
  int count = 0;
  if (!Number(cells, RunsColumn(), 1, kLargest, &count)) {
    return false;
  }
  if (runs_ == 0) {
    expected_runs_ = count;
    expected_seeds_ = seeds;
  } else if (count != expected_runs_ || seeds != expected_seeds_) {
    return Fail("runs " + runs + " and seed_list " + QuotedCell(seeds) + " differ from the " +
                std::to_string(expected_runs_) + " and " + expected_seeds_ + " of the first run");
  }
  if (runs_ + 1 > static_cast<std::size_t>(expected_runs_)) {
    return Fail("a run beyond the " + runs + " the file was written with");
  }
  AddToMark(current_.seed, current_.setup, &*mark_);
  return true;
}

bool RunsCsvReader::EndRun() {
  ++runs_;
  Status taken = run_(current_, first_line_);
  current_ = RunRecord();
  crc_ = 0;
  if (!taken.ok()) {
    fault_ = std::move(taken);
    return false;
  }
  return true;
}

bool RunsCsvReader::Header(const std::string& text) {
  StatusOr<RunsLayout> layout = ReadRunsHeader(text);
  if (!layout.ok()) {
    fault_ = std::move(layout).status();
    return false;
  }
  layout_ = *std::move(layout);
  summed_ = SummedColumns(layout_);
  unknown_ = UnknownColumns(text);
  // One cell more, where the cells of the columns not known land.
  defaults_.assign(ColumnNames().size() + 1, std::string());
  for (std::size_t r = 0; r < SettingColumns(); ++r) {
    defaults_[kFirstSetting + r] = SettingRows()[r].DefaultText();
  }
  return true;
}

namespace {

// The simplified program's cells of `run`, all empty when it is null.
void AppendSimplified(const RunRecord* run, const StudySettings& settings,
                      const GeneralityCounts& totals, std::vector<std::string>* cells) {
  // The cells so far end just before the simplified program, so growing the list to mean_size's
  // place adds exactly its empty cells.
  if (run == nullptr) {
    cells->resize(MeanSizeColumn());
    return;
  }
  std::vector<Nodes> kinds;
  // Parsed only to count the nodes, which the record does not hold.
  ParsePreorderKinds(run->simplified_tree, &kinds);
  cells->push_back(run->simplified_tree);
  cells->push_back(std::to_string(kinds.size()));
  for (int length = kFirstSimplifiedLength; length <= kMaxGeneralityLength; ++length) {
    const auto i = static_cast<std::size_t>(length - kMinGeneralityLength);
    cells->push_back(settings.generality > 0 ? FormatShare(run->simplified_sorted[i], totals[i])
                                             : "");
  }
}

// Every cell of the run's row of generation `g`, in the order of the header
// a study writes.
std::vector<std::string> RowCells(const RunRecord& run, std::size_t g,
                                  const StudySettings& settings, const GeneralityCounts& totals,
                                  const RunsFileMark* mark) {
  const GenerationRecord& figures = run.generations[g];
  std::vector<std::string> cells = {std::to_string(run.seed), std::to_string(g),
                                    std::to_string(figures.average), std::to_string(figures.best),
                                    std::to_string(figures.size)};
  for (std::size_t i = 0; i < totals.size(); ++i) {
    cells.push_back(settings.generality > 0 ? FormatShare(figures.sorted[i], totals[i]) : "");
  }
  for (const SettingRow& row : SettingRows()) {
    cells.push_back(row.Text(settings));
  }
  const bool last = g + 1 == run.generations.size();
  cells.push_back(last ? run.final_tree : "");
  AppendSimplified(last && settings.simplify ? &run : nullptr, settings, totals, &cells);
  for (std::string& cell : PopulationCells(figures.population)) {
    cells.push_back(std::move(cell));
  }
  cells.push_back(run.setup);
  cells.emplace_back();  // the checksum, which RunsCsvRows fills in
  cells.push_back(figures.program);
  cells.push_back(std::to_string(kRunsFormat));
  cells.push_back(std::to_string(kRunsOldestReader));
  const bool marked = last && mark != nullptr;
  cells.push_back(marked ? std::to_string(mark->runs) : "");
  cells.push_back(marked ? ChecksumText(mark->seeds) : "");
  return cells;
}

}  // namespace

// Joins the cells as they are, without quoting, and the reader splits at every comma, so no cell
// may hold a comma or a line break.
std::string CsvLine(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    line += (i == 0 ? "" : ",") + cells[i];
  }
  return line + '\n';
}

// `total` must not be 0; the callers here come to it only when generality was measured. The cast
// keeps the division from being a whole-number one.
std::string FormatShare(int sorted, int total) {
  return FormatFraction(static_cast<double>(sorted) / total);
}

// A share must be exactly what RunsCsv prints for some count, so reading it
// back gives that count.
bool ReadShare(const std::string& cell, int total, int* count) {
  // strtod would also take leading spaces, a sign, "inf" or "nan"; asking for a digit first rules
  // them out.
  if (cell.empty() || cell[0] < '0' || cell[0] > '9') {
    return false;
  }
  char* end = nullptr;
  const double share = std::strtod(cell.c_str(), &end);
  if (*end != '\0' || share > 1) {
    return false;
  }
  *count = static_cast<int>(std::lround(share * total));
  // The count is the nearest one, and it stands only if it prints as the same text. With 0.333 of
  // 30 lists the product 9.99 gives 10, which is accepted only if 10 of 30 is written 0.333.
  return FormatShare(*count, total) == cell;
}

std::string FormatMeanSize(double mean_size) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", mean_size);
  return text;
}

// Accepts only the text FormatMeanSize writes: 12.50 passes, while 12.5 reads as the same number
// but prints as 12.50 and is refused.
bool ReadMeanSize(const std::string& cell, double* mean_size) {
  if (cell.empty() || cell[0] < '0' || cell[0] > '9') {
    return false;
  }
  char* end = nullptr;
  const double read = std::strtod(cell.c_str(), &end);
  if (*end != '\0' || !std::isfinite(read) || FormatMeanSize(read) != cell) {
    return false;
  }
  *mean_size = read;
  return true;
}

std::string RunsCsv(const std::vector<RunRecord>& runs, const StudySettings& settings) {
  std::string text = RunsCsvHeader();
  for (const RunRecord& run : runs) {
    text += RunsCsvRows(run, settings);
  }
  return text;
}

std::string LongLine(std::size_t limit) {
  return "a line longer than " + std::to_string(limit) + " bytes";
}

Status RowsWithinLimit(const std::string& rows) {
  if (rows.size() > kRunsRunLimit) {
    return Status::Failed("its rows are " + std::to_string(rows.size()) + " bytes, more than the " +
                          std::to_string(kRunsRunLimit) + " a run may take in a per-run file");
  }
  std::size_t generation = 0;
  for (std::size_t start = 0; start < rows.size(); ++generation) {
    const std::size_t end = rows.find('\n', start);
    const std::size_t length = (end == std::string::npos ? rows.size() : end) - start;
    if (length > kRunsLineLimit) {
      return Status::Failed("its row of generation " + std::to_string(generation) + " is " +
                            std::to_string(length) + " bytes, longer than the " +
                            std::to_string(kRunsLineLimit) + " a per-run file's line may be");
    }
    start += length + 1;
  }
  return Status::Ok();
}

std::string RunsCsvRows(const RunRecord& run, const StudySettings& settings) {
  return RunsCsvRows(run, settings, CurrentRunsLayout());
}

std::string RunsCsvRows(const RunRecord& run, const StudySettings& settings,
                        const RunsLayout& layout) {
  return RunsCsvRows(run, settings, layout, nullptr);
}

void AddToMark(unsigned seed, const std::string& setup, RunsFileMark* mark) {
  ++mark->runs;
  mark->seeds = Crc32c(std::to_string(seed) + "," + setup + "\n", mark->seeds);
}

std::string RunsCsvRows(const RunRecord& run, const StudySettings& settings,
                        const RunsLayout& layout, const RunsFileMark* mark) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  const std::vector<bool> summed = SummedColumns(layout);
  std::string text;
  std::uint32_t crc = 0;
  std::vector<std::string> arranged(layout.size());
  for (std::size_t g = 0; g < run.generations.size(); ++g) {
    std::vector<std::string> cells = RowCells(run, g, settings, totals, mark);
    crc = AddToChecksum(cells, summed, crc);
    if (g + 1 == run.generations.size() && summed[ChecksumColumn()]) {
      cells[ChecksumColumn()] = ChecksumText(crc);
    }
    for (std::size_t i = 0; i < layout.size(); ++i) {
      arranged[i] = layout[i] < cells.size() ? cells[layout[i]] : std::string();
    }
    text += CsvLine(arranged);
  }
  return text;
}

RunsCsvReader::RunsCsvReader(RunTaker run) : run_(std::move(run)) {}

bool RunsCsvReader::Fail(const std::string& what) {
  fault_ = Status::BadInput(what);
  return false;
}

Status RunsCsvReader::Outcome(bool read) const { return read ? Status::Ok() : fault_; }

Status RunsCsvReader::Line(const std::string& text) {
  ++line_;
  const std::size_t limit = line_ == 1 ? kRunsHeaderLimit : kRunsLineLimit;
  if (text.size() > limit) {
    return Outcome(Fail(LongLine(limit)));
  }
  if (!text.empty() && text.back() == '\r') {
    const std::string line = text.substr(0, text.size() - 1);
    return Outcome(line_ == 1 ? Header(line) : Row(line));
  }
  return Outcome(line_ == 1 ? Header(text) : Row(text));
}

Status RunsCsvReader::CutLine(const std::string& text) {
  ++line_;
  if (line_ == 1 && !Header(text)) {
    return fault_;
  }
  return Outcome(Fail("the line is cut short: it has no end of line"));
}

bool RunsCsvReader::WholeFile() {
  if (!marked_) {
    return true;
  }
  if (runs_ != static_cast<std::size_t>(expected_runs_)) {
    return Fail("the file holds " + std::to_string(runs_) + " of the " +
                std::to_string(expected_runs_) +
                " runs it was written with: it was cut short, or runs were taken out");
  }
  const std::string seeds = ChecksumText(mark_->seeds);
  return seeds == expected_seeds_ ||
         Fail("the checksum of the file's seed list is " + seeds + ", not the " + expected_seeds_ +
              " it was written with: its runs are not the ones it had");
}

Status RunsCsvReader::End() {
  if (line_ == 0) {
    line_ = 1;
    return Outcome(Fail(kNotRunsFile));
  }
  if (current_.generations.empty()) {
    return Outcome(WholeFile());
  }
  const std::size_t held = current_.generations.size();
  return Outcome(Fail("seed " + std::to_string(current_.seed) + " stops at generation " +
                      std::to_string(held - 1) + " of " + std::to_string(settings_.generations)));
}

namespace {

// Reads every line of `text`, the last one perhaps without its end.
Status ReadLines(const std::string& text, RunsCsvReader* reader) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      return reader->CutLine(text.substr(start));
    }
    if (Status status = reader->Line(text.substr(start, end - start)); !status.ok()) {
      return status;
    }
    start = end + 1;
  }
  return reader->End();
}

}  // namespace

Status ReadRunsCsv(const std::string& text, std::vector<RunRecord>* runs, StudySettings* settings) {
  runs->clear();
  RunsCsvReader reader([runs](const RunRecord& run, std::size_t) {
    runs->push_back(run);
    return Status::Ok();
  });
  if (const Status status = ReadLines(text, &reader); !status.ok()) {
    return Status::BadInput(std::to_string(reader.Lines()) + ": " + status.Message());
  }
  if (reader.Settled()) {
    *settings = reader.Settings();
  }
  return Status::Ok();
}

bool ReadRunRows(const std::string& rows, unsigned seed, const StudySettings& settings,
                 RunRecord* run) {
  std::vector<RunRecord> runs;
  StudySettings read;
  if (!ReadRunsCsv(RunsCsvHeader() + rows, &runs, &read).ok() || runs.size() != 1 ||
      runs[0].seed != seed || CompareSettings(read, settings)) {
    return false;
  }
  *run = std::move(runs[0]);
  return true;
}

// A setting that differs is reported before a difference in simplification. An empty `setting` in
// the result is what tells MismatchText that only the latter differs.
std::optional<SettingsMismatch> CompareSettings(const StudySettings& these,
                                                const StudySettings& those) {
  if (const auto difference = FirstDifference(these, those)) {
    return SettingsMismatch{difference, these.simplify};
  }
  if (these.simplify != those.simplify) {
    return SettingsMismatch{std::nullopt, these.simplify};
  }
  return std::nullopt;
}

std::string MismatchText(const SettingsMismatch& mismatch, const std::string& source) {
  if (const auto& difference = mismatch.setting) {
    return std::string(difference->row->Name()) + " " + difference->value + ", not " +
           difference->expected + " as in " + source;
  }
  return std::string(mismatch.simplify ? "simplified programs, not none"
                                       : "no simplified programs, not some") +
         " as in " + source;
}

std::string SummaryCsv(const std::vector<SummaryRow>& rows) {
  std::string text = CsvLine(SummaryColumns());
  for (const SummaryRow& row : rows) {
    text += CsvLine(SummaryCells(row));
  }
  return text;
}

}  // namespace study
