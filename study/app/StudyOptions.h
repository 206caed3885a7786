#ifndef QUORVANE_STUDY_APP_STUDYOPTIONS_H_
#define QUORVANE_STUDY_APP_STUDYOPTIONS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Run.h"
#include "app/SeedList.h"
#include "record/RunRecord.h"
#include "report/Plot.h"

namespace study {

class PendingFile;
struct StudyFiles;

// What `QuorvaneStudy` does, decided once from the options given.
enum class Command { kStudy, kMerge, kCompare, kReplay, kTrace, kHelp };

// What the command line asks of `QuorvaneStudy`. A plain value, filled in
// once by `ParseStudyOptions`; every field holds its default until an option
// sets it, and every value it holds has been checked.
struct StudyOptions {
  Command action = Command::kStudy;
  SeedList seeds;                  // "1-100" unless --seeds is given
  StudySettings settings;          // the search's settings, generality and simplification
  int jobs = 1;                    // the processors this process may use unless --jobs is given
  unsigned replay_seed = 0;        // meaningful for kReplay
  std::vector<std::string> merge;  // per-run files to merge; empty unless kMerge
  // The per-run files of the two studies to compare, A and B; both empty
  // unless kCompare, and then neither is.
  std::vector<std::string> compare;
  std::vector<std::string> against;
  std::uint64_t shard = 0;             // the part of the seed list to run, from 0
  std::uint64_t shards = 1;            // the parts the list is cut into; 1: the whole list
  std::string checkpoint;              // empty: none kept
  std::string experiment;              // the setups' file; empty: one setup, of `settings`
  int at_generation = -1;              // the experiment table's generation; -1: each setup's last
  bool all_pairs = false;              // test every pair of setups, not each against the control
  std::string runs_csv;                // empty: not written
  std::string summary_csv;             // empty: not written
  std::string plot;                    // empty: not drawn
  std::optional<PrintSize> plot_size;  // none: each picture's own size on screen
  int font_size = 0;                   // the plot's, in points; 0: the default for its size
  std::string dot;                     // empty: not written
  std::string algorithms_csv;          // empty: not written
  unsigned trace_seed = 0;             // meaningful for kTrace
  std::vector<int> trace_list;         // the list a trace sorts: a permutation of 0 to L - 1
  std::string report;                  // empty: not written
  std::uint64_t worker_memory = 0;     // bytes each worker may hold; 0: its share of the machine's
  std::vector<std::string> command;    // the words of the command line, for the report
};

// The kinds of value an option takes, each naming the field it sets.

// No value; the option only asks for its command (--help).
struct NoValue {};
// No value: sets `field`.
struct FlagValue {
  bool StudySettings::*field;
};
// A whole number from `low` to `high`.
struct NumberValue {
  int StudyOptions::*field;
  int low;
  int high;
};
// One seed, 0 to SeedList::kMaxSeed.
struct SeedValue {
  unsigned StudyOptions::*field;
};
// A seed list: sets `seeds`.
struct SeedListValue {};
// "K/N": sets `shard` and `shards`.
struct ShardValue {};
// A number of bytes, at least 1, with an optional K, M or G.
struct SizeValue {
  std::uint64_t StudyOptions::*field;
};
// A permutation: sets `trace_list`.
struct TraceListValue {};
// One of two words: `no` leaves `field` false, `yes` sets it.
struct ChoiceValue {
  bool StudyOptions::*field;
  const char* no;
  const char* yes;
};
// A print size, "3.5x2.5in" (see PrintSizeNamed): sets `plot_size`.
struct PrintSizeValue {};
// A setting: its field, values, default and help are those of its row.
struct SettingRowValue {
  const SettingRow* row;
};
// Two settings as "A-B", A the first's and B the second's: their fields,
// values and defaults are those of their rows.
struct SettingPairValue {
  const SettingRow* first;
  const SettingRow* second;
};
// One file name, never empty.
struct FileValue {
  std::string StudyOptions::*field;
  std::unique_ptr<PendingFile> StudyFiles::*pending;  // an output's pending file; null: an input
  bool drawn;                                         // gnuplot draws it
  bool from_runs;  // made from runs, so a shard without seeds cannot write it
  // A table written gzip-compressed under a name that ends in ".gz".
  bool compressible = false;
};
// The file names up to the next option, none empty.
struct FilesValue {
  std::vector<std::string> StudyOptions::*field;
  bool may_be_empty;  // the option may stand without a file, to be refused by the command
};
using OptionValue =
    std::variant<NoValue, FlagValue, NumberValue, SeedValue, SeedListValue, ShardValue,
                 TraceListValue, ChoiceValue, SettingRowValue, SettingPairValue, FileValue,
                 FilesValue, SizeValue, PrintSizeValue>;

// The commands an option goes with, one bit per Command.
using Commands = unsigned;
constexpr Commands CommandBit(Command command) { return 1U << static_cast<unsigned>(command); }

enum class FileRole { kNone, kInput, kOutput };

// One option of the command line: everything that reads it, checks it,
// lists it and explains it. The rows are fixed; nothing changes them.
struct OptionRow {
  const char* name;        // without its dashes: "runs-csv"
  char letter;             // its short form, or 0
  OptionValue value;       // what it takes, and where that goes
  const char* value_name;  // its value in the usage: "FILE"; null: no value
  Commands commands;       // the commands it goes with; --help goes with any
  Command selects;         // the command it asks for; kStudy: none
  FileRole file;           // whether it names files, and which way they go
  const char* needs;       // another option it needs in a study, or null
  // Its description in the usage, lines split by '\n'. "{low}", "{high}" and
  // "{default}" stand for its range and default, a few other names for the
  // constants the texts quote (see StudyOptions.cpp).
  const char* help;
};

// The rows, in the order the usage lists them.
const std::vector<OptionRow>& OptionRows();

// Reads the command line into the options it asks for. Bad input, its
// message one phrase saying what is wrong, when an option is unknown, lacks its value
// or has a value out of range, when an option is given twice, when an
// argument stands outside any option, when an option does not go with the
// command asked for, or when the settings break a rule between them
// (CheckConflicts). The first of
// --merge, --compare, --against, --replay and --trace given decides the
// command, the study if none is; --help, with any command, makes it kHelp.
// Every call starts from the defaults; getopt's state is reset first.
StatusOr<StudyOptions> ParseStudyOptions(int argc, char* argv[]);

// Reads `words`, options of the search's settings alone as the command line
// spells them ("--tournament", "7", or "--tournament=7"), into `*settings`,
// on top of what it holds, which is left as it was on failure. Bad input,
// its message one phrase, for whatever ParseStudyOptions refuses in them (an option given twice
// among them), for any other option ("--jobs is not a setting of the search"), for an option of
// breeding beside --search random, and for settings that conflict.
Status ParseSearchSettings(const std::vector<std::string>& words, StudySettings* settings);

// The text that --help prints.
const std::string& StudyUsage();

}  // namespace study

#endif  // QUORVANE_STUDY_APP_STUDYOPTIONS_H_
