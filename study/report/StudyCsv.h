#ifndef QUORVANE_STUDY_REPORT_STUDYCSV_H_
#define QUORVANE_STUDY_REPORT_STUDYCSV_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "posix/Status.h"
#include "record/RunRecord.h"
#include "report/Summary.h"

namespace study {

// The two files a study writes, as whole texts: a header line, then one line
// per row, every line ending in "\n"; and the reader of the per-run file,
// which a merge rebuilds the records from.

// The cells joined by commas, with the end of line. The cells hold no comma.
std::string CsvLine(const std::vector<std::string>& cells);

// The per-run file: one row per run and generation, runs in the order given
// and generations ascending within each. Its columns, as RunsCsvHeader
// names them:
//   seed,generation,average,best,size,general_2,...,general_12,
//   one column per row of SettingRows(), under the row's name
//   (population,generations,generality,...),
//   tree,simplified,simplified_size,simplified_general_9,...,
//   simplified_general_12,mean_size,largest_size,distinct_trees,setup,checksum,
//   program,format,oldest_reader,runs,seed_list
// general_L is the share of the test lists of length L that the best
// program sorts, a fraction of 6 digits, empty when generality is not
// measured; the settings, one column per row of SettingRows() in its order,
// repeat on every row; tree holds the final best tree's pre-order kinds on
// the run's last row and is empty on the others; so are, when the runs were
// simplified, the simplified program's kinds, its node count and its shares
// of the lengths beyond the equivalence's (below those it sorts what the
// tree sorts); mean_size (as FormatMeanSize prints it), largest_size and
// distinct_trees are the population's node counts and the trees in it that
// differ in their listing, all three empty where they are absent (see
// GenerationRecord). setup, only in an experiment's file, names the run's setup
// (RunRecord::setup) on every row. checksum is empty but on the run's last row, where it holds,
// as 8 lowercase hexadecimal digits, the CRC-32C (see Crc32c) of the run's
// rows, each row taken as the cells of the file's columns before it in the
// order above, joined by commas, with an end of line: so a run changed
// after it was written is told from one a study wrote, whatever the order
// of the file's columns. The columns after the checksum are not covered by
// it, so a reader that does not know one still checks it, and each is
// checked on its own: program holds the generation's best program
// (GenerationRecord::program) on every row, the last row's being the tree,
// or is empty on every row of a run recorded without them; format and
// oldest_reader are kRunsFormat and kRunsOldestReader on every row; runs
// and seed_list, on each run's last row, the file's RunsFileMark.
// REQUIRES: every record holds `settings.generations` + 1 generations.
std::string RunsCsv(const std::vector<RunRecord>& runs, const StudySettings& settings);

// The columns of one per-run file in the order it has them, each the place
// of its name in the header a study writes now. A file written before a
// setting had its column lacks it; its rows hold that setting's default.
// A file written before the checksum had its column lacks it, and its runs
// are read unchecked; it has no column that came with the checksum or
// after it (see ReadRunsHeader). A file written before the population's columns lacks
// them, and its records hold no population figures.
// A column of a later format that this one does not know stands as
// kUnknownColumn, its cells read past, and written empty.
using RunsLayout = std::vector<std::size_t>;
constexpr std::size_t kUnknownColumn = static_cast<std::size_t>(-1);

// The per-run file's format, as its rows name it, and the oldest format
// whose reader may read what this one writes (as a database file's header
// keeps the version that wrote it and the oldest that may read it). A later
// format that only adds columns after the checksum, which a reader of this
// one may read past since their cells hold their defaults, keeps the oldest
// reader; one that changes what a reader of this format reads raises it. A
// file without the format's columns is of format 1.
constexpr int kRunsFormat = 2;
constexpr int kRunsOldestReader = 2;
// The layout a study writes: every column but the setup's, in the order of
// RunsCsvHeader; and the one an experiment writes, with every column.
const RunsLayout& CurrentRunsLayout();
const RunsLayout& ExperimentRunsLayout();
// Whether the layout has the setup column, and so is an experiment's.
bool HasSetupColumn(const RunsLayout& layout);

// The per-run file's header line, and the rows of one run: RunsCsv is the
// header followed by each run's rows. The layout, when given, is that of an
// existing file the rows are added to.
// REQUIRES: `layout` holds no column the settings' default values would
// not fill in (see ReadRunsHeader) unless `settings` are at those defaults.
std::string RunsCsvHeader();
std::string RunsCsvHeader(const RunsLayout& layout);
std::string RunsCsvRows(const RunRecord& run, const StudySettings& settings);
std::string RunsCsvRows(const RunRecord& run, const StudySettings& settings,
                        const RunsLayout& layout);

// What lets a reader know that a per-run file holds every run it was
// written with: the runs, and the CRC-32C of its seed list, each run taken
// as its seed and its setup (empty outside an experiment) joined by a comma,
// with an end of line, in the file's order. Each run's last row carries it
// (columns runs and seed_list, 8 lowercase hexadecimal digits), in a file
// written whole; a checkpoint, which grows, leaves them empty.
struct RunsFileMark {
  std::size_t runs = 0;
  std::uint32_t seeds = 0;
};
// Adds the run of `seed` and `setup` to the end of the file `mark` is of.
void AddToMark(unsigned seed, const std::string& setup, RunsFileMark* mark);
// The rows of one run in a file of `mark`, none for rows without it.
std::string RunsCsvRows(const RunRecord& run, const StudySettings& settings,
                        const RunsLayout& layout, const RunsFileMark* mark);

// The longest header line a reader takes: room for every column of today
// and as many again, so that garbage is refused after a few kilobytes.
constexpr std::size_t kRunsHeaderLimit = 4096;
// The longest row a per-run file holds, its end of line not counted: room
// for a final tree of about 700,000 nodes. One limit for the writer and
// every reader: a study refuses a run with a longer row before writing it
// anywhere (RowsWithinLimit), and a reader refuses a longer line, so what
// a study writes, its readers read.
constexpr std::size_t kRunsLineLimit = std::size_t{4} << 20;
// The most one run's rows may take together, for the same reason: a run of
// thousands of generations of bloated programs would otherwise be a file
// no reader could hold a run of.
constexpr std::size_t kRunsRunLimit = std::size_t{32} << 20;
static_assert(kRunsRunLimit < kRunProgramsLimit,
              "a run whose record dropped programs is too long to write anyway");

// The refusal of a line longer than `limit`: "a line longer than 4096 bytes".
std::string LongLine(std::size_t limit);

// Ok when every row of `rows`, one run's as RunsCsvRows writes them, is
// within kRunsLineLimit and all of them within kRunsRunLimit; otherwise
// failed, naming the first longer row's generation and length, or the
// rows' length.
Status RowsWithinLimit(const std::string& rows);

// Reads a header line (without its end of line) into the file's layout.
// Bad input, its message one phrase, for a line that names no seed
// column ("not a per-run file: ..."), names a column this program does not
// know ("unknown column 'foo'"), names one twice, lacks a column other
// than a setting's, the population's or the checksum, or lacks the checksum
// while naming a column no file written before the checksum has (a setting
// but population, generations and generality, the population's, the
// setup): such a file lost its checksum, and is damaged, not old.
StatusOr<RunsLayout> ReadRunsHeader(const std::string& line);

// Reads a per-run file line by line, as a stream, and hands each run on as
// soon as its last row is read, so a reader holds one run at a time. The
// columns are read by the names the header gives them, in any order. A
// share reads back as the count it was printed from, which is exact for
// every suite size. A file of its header line alone holds no runs and is
// valid. A line may end in "\r\n" as well as "\n", as a file saved on
// Windows has it. Each call fails for any text RunsCsv would not write,
// with bad input whose message is one phrase saying what is wrong on line
// Lines() (1 being the header): a first line ReadRunsHeader refuses, a line
// without its end, a field missing or left over, a malformed or
// out-of-range value (a score above the most its settings allow, test
// lists times the disorder of a reversed list of the longest length; a tree
// size even or above the most the tree depth and max_size let its
// generation hold), an average below its row's best, more distinct
// trees than the population holds,
// settings that change from row to row (in an experiment's file, from the
// first row of the run's setup; a setup that is not a word of at most
// kMaxSetupName, or changes within a run), a run whose generations are out of
// order or incomplete, a checksum that is misplaced, missing or not that
// of its run's rows, a tree that is missing, misplaced, not whole, not of
// its row's size or deeper than kMaxTreeLevels, a simplified program that
// is misplaced, not whole, not of its stated size, larger than its tree,
// deeper than kMaxTreeLevels, or present in some runs only
// (the first run decides `Settings().simplify`); and, with the taker's own
// status, when the taker refuses a run. Once a call has failed the reader
// is not to be used again.
class RunsCsvReader {
 public:
  // Takes a whole run and the line of its first row; a failure refuses it,
  // saying why and where itself.
  using RunTaker = std::function<Status(const RunRecord& run, std::size_t first_line)>;

  explicit RunsCsvReader(RunTaker run);

  // The next line, without its "\n"; a "\r" before it is no part of the line.
  Status Line(const std::string& text);
  // A last line that has no end of line: always a fault, and the header's
  // own fault first when it is the first line.
  Status CutLine(const std::string& text);
  // After the last line: a fault for no lines at all or a run left
  // incomplete.
  Status End();

  // The lines read so far.
  std::size_t Lines() const { return line_; }
  // The file's columns. REQUIRES: Lines() >= 1.
  const RunsLayout& Layout() const { return layout_; }
  // Whether a row has been read, and so the settings are known.
  bool Settled() const { return settled_; }
  // The settings of the rows read, `simplify` once a run is whole; in an
  // experiment's file, those of the run being read or handed on.
  // REQUIRES: Settled().
  const StudySettings& Settings() const { return settings_; }

 private:
  using Cells = std::vector<std::string>;  // a row's cells, in the order of RunsCsvHeader

  // Records the fault on the line being read; false.
  bool Fail(const std::string& what);
  // Ok when `read`, else the fault recorded.
  Status Outcome(bool read) const;
  bool Header(const std::string& text);
  bool Row(const std::string& text);
  bool Arrange(const std::string& text, Cells* cells);
  bool Format(const Cells& cells);
  bool Mark(const Cells& cells, int generation);
  // At the end: whether the runs read are those the file's mark says.
  bool WholeFile();
  bool Place(const Cells& cells, int* generation);
  bool Figures(const Cells& cells, int generation, GenerationRecord* figures);
  // A tree's size in `column` of a row of `generation`: within what the
  // settings let such a tree hold, and odd.
  bool TreeSize(const Cells& cells, std::size_t column, int generation, int* size);
  bool OddSize(const Cells& cells, std::size_t column, int size);
  bool Population(const Cells& cells, int generation, GenerationRecord* figures);
  bool Checksum(const Cells& cells, int generation);
  bool Number(const Cells& cells, std::size_t column, long long low, long long high, int* value);
  bool ReadSettings(const Cells& cells);
  // Refuses settings other than `settings_`, set on `first_line`.
  bool Settle(const StudySettings& row, std::size_t first_line);
  bool SettleSetup(const std::string& setup, const StudySettings& row);
  // Makes `settings` those of the rows read next, `simplify` kept.
  void Adopt(const StudySettings& settings);
  bool Shares(const Cells& cells, GeneralityCounts* sorted);
  bool ShareCell(const Cells& cells, std::size_t column, int total, int* count);
  bool Tree(const Cells& cells, int generation, int size);
  bool Program(const Cells& cells, int generation, int size);
  // Refuses a `text` that is not one whole tree of `size` nodes nor
  // shallow enough, naming it `what`, and an empty one saying `if_empty`.
  bool WholeTree(const std::string& what, const std::string& text, int size,
                 const std::string& if_empty);
  // Refuses a tree of more than kMaxTreeLevels levels.
  bool Shallow(const std::string& what, const std::vector<Nodes>& kinds);
  bool Simplified(const Cells& cells, int generation, int size);
  bool SimplifiedProgram(const Cells& cells, int size);
  bool EndRun();

  const RunTaker run_;
  Status fault_ = Status::Ok();  // the last fault recorded
  std::size_t line_ = 0;
  RunsLayout layout_;
  std::vector<bool> summed_;          // per column of RunsCsvHeader: whether the file has it
  std::vector<std::string> unknown_;  // the file's columns of a later format, quoted
  std::uint32_t crc_ = 0;             // of the rows read of the run being read
  Cells defaults_;                    // the cells of the columns the file lacks
  bool settled_ = false;              // whether `settings_` holds the first row's settings
  StudySettings settings_;            // of the run being read, or the last one read
  // Of an experiment's file: each setup's settings and the line they were first read on.
  std::map<std::string, std::pair<StudySettings, std::size_t>> setups_;
  GeneralityCounts totals_{};
  RunRecord current_;  // the run being read; no generations between runs
  std::size_t first_line_ = 0;
  std::size_t runs_ = 0;        // the runs read whole
  bool marked_ = false;         // whether the runs carry the file's mark, as the first one says
  int expected_runs_ = 0;       // the mark's runs
  std::string expected_seeds_;  // the mark's seed list checksum, as written
  std::optional<RunsFileMark> mark_;  // of the runs read
};

// Reads a whole per-run file's text with a RunsCsvReader into the records
// and settings RunsCsv wrote it from; `*settings` is left as it was for a
// file without runs. Fails as the reader does, the message "LINE: " and
// the reader's phrase.
Status ReadRunsCsv(const std::string& text, std::vector<RunRecord>* runs, StudySettings* settings);

// Reads the rows RunsCsvRows wrote for one run, as a worker sends them, into
// `*run`. Returns false, leaving `*run` in no particular state, for anything
// else: rows a per-run file would not hold, another seed, more than one run,
// or other settings than `settings` (simplified programs or not among them).
bool ReadRunRows(const std::string& rows, unsigned seed, const StudySettings& settings,
                 RunRecord* run);

// Where two studies' settings first differ: a setting's row, or the
// simplification when every row agrees.
struct SettingsMismatch {
  std::optional<SettingDifference> setting;  // none: only `simplify` differs
  bool simplify = false;                     // `simplify` of the settings checked
};
std::optional<SettingsMismatch> CompareSettings(const StudySettings& these,
                                                const StudySettings& those);
// The mismatch as the merge and the checkpoint name it: "population 60, not
// 50 as in SOURCE", "simplified programs, not none as in SOURCE".
std::string MismatchText(const SettingsMismatch& mismatch, const std::string& source);

// A share of `total` test lists as the per-run file prints it: "%.6f". Six
// digits tell every count apart up to a million lists.
std::string FormatShare(int sorted, int total);
// Reads `cell` back into the count it was printed from; false when it is
// not what FormatShare prints for any count. REQUIRES: `total` >= 1.
bool ReadShare(const std::string& cell, int total, int* count);

// A population's mean size as the per-run file prints it: "%.2f".
std::string FormatMeanSize(double mean_size);
// Reads `cell` back; false when it is not what FormatMeanSize prints.
bool ReadMeanSize(const std::string& cell, double* mean_size);

// The summary columns (see SummaryColumns), one row per generation.
std::string SummaryCsv(const std::vector<SummaryRow>& rows);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_STUDYCSV_H_
