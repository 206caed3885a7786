/*
 * Turns the command line into a StudyOptions and writes the usage, both from one table of rows,
 * kOptionRows. ReadOptions lets getopt_long split the words, stores each value through the Apply
 * overload for its kind and collects the rows that were given. CheckCommand then decides the
 * command from those rows and refuses the options that do not go with it, and the settings are
 * checked together once all are read. ParseSearchSettings puts a list of words through the same
 * reading but accepts settings of the search alone. Both use getopt's global state, so one reading
 * must end before another starts.
 */
#include "app/StudyOptions.h"

#include <getopt.h>
#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "Evolution.h"
#include "Run.h"
#include "app/StudyFiles.h"
#include "posix/ChildProcess.h"
#include "posix/WorkerPool.h"
#include "record/Equivalence.h"
#include "record/Generality.h"
#include "record/RunRecord.h"
#include "record/TextFields.h"
#include "record/Trace.h"
#include "report/GraphPicture.h"
#include "report/Plot.h"

namespace study {

namespace {

// Has to fit an int, since the number read is cast to one when it is stored.
constexpr int kMaxJobs = 1000000;

// getopt's value for row i is kFirstId + i, clear of any short option's character.
constexpr int kFirstId = 1000;

// The list a trace sorts unless --trace-list is given: of length 9, the
// longest that scoring draws, and far from sorted (19 of its 36 pairs out of order).
const std::vector<int> kDefaultTraceList = {3, 7, 0, 5, 8, 2, 6, 1, 4};

// Defaults() dereferences the parsed list without a check, so this text must be one that
// SeedList::Parse accepts.
const char kDefaultSeeds[] = "1-100";

// The usage's column of descriptions, and the widest a line of one may be.
constexpr std::size_t kHelpColumn = 23;
// With the column above, a line ends by column 79. The code holds just the lines that Wrapped
// builds to this; the other help texts are broken by hand.
constexpr std::size_t kHelpWidth = 56;

// Each command is one bit, so a row's commands are joined with | and tested with &.
constexpr Commands kStudy = CommandBit(Command::kStudy);
constexpr Commands kMerge = CommandBit(Command::kMerge);
constexpr Commands kCompare = CommandBit(Command::kCompare);
constexpr Commands kReplay = CommandBit(Command::kReplay);
constexpr Commands kTrace = CommandBit(Command::kTrace);
constexpr Commands kAny = kStudy | kMerge | kCompare | kReplay | kTrace;
// The commands that make runs, and so take the search's settings.
constexpr Commands kSearch = kStudy | kReplay | kTrace;

// Joins several lambdas into one object whose call operator is overloaded, for std::visit. A
// lambda that takes the exact type is preferred to one that takes `const auto&`, which lets a
// final generic lambda catch the remaining kinds.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Lets the compiler deduce the lambdas' types, which have no names that could be written out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Counts the processors that this process may run on, not those of the machine: bound to 4 of 16,
// it gives 4.
int AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return 1;
  }
  // At least 1, as the default number of jobs must be one that --jobs itself would accept.
  return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

// The usage quotes its defaults from here too, through DefaultOf, so the text follows a value
// changed here.
StudyOptions Defaults() {
  StudyOptions defaults;
  defaults.seeds = *SeedList::Parse(kDefaultSeeds);
  defaults.jobs = AvailableProcessors();
  defaults.trace_list = kDefaultTraceList;
  return defaults;
}

// Writes the form that ParseTraceList reads: {3, 7, 0} becomes "3,7,0".
std::string TraceListText(const std::vector<int>& list) {
  std::string text;
  for (const int value : list) {
    text += (text.empty() ? "" : ",") + std::to_string(value);
  }
  return text;
}

// Everything the command line is read into, and where it is read from.
struct Reading {
  // Kept beside the options because an option of files takes further words from argv itself,
  // beyond the one getopt hands over.
  int argc;
  char** argv;
  // Borrowed, and left partly filled when a later word is refused; both callers therefore pass a
  // local object and drop it on failure.
  StudyOptions* options;
};

// Refuses `text` as the value of the option of `row`, which wants `what`.
Status Wants(const OptionRow& row, const std::string& what, const char* text) {
  // For "--jobs 0" this gives "--jobs wants a whole number from 1 to 1000000, not '0'".
  return Status::BadInput(std::string("--") + row.name + " wants " + what + ", not '" + text + "'");
}

// "K/N": part K, from 0, of N.
bool ParseShard(const std::string& text, StudyOptions* options) {
  const std::size_t slash = text.find('/');
  std::uint64_t k = 0;
  std::uint64_t n = 0;
  // K counts from 0, so "0/4" to "3/4" are the parts of four and "4/4" is refused.
  if (slash == std::string::npos || !ParseDecimal(text.substr(0, slash), &k) ||
      !ParseDecimal(text.substr(slash + 1), &n) || n < 1 || n > SeedList::kMaxRuns || k >= n) {
    return false;
  }
  // Written only after both numbers have passed, so a refused text leaves the options as they
  // were.
  options->shard = k;
  options->shards = n;
  return true;
}

// Takes a copy because it sorts. Sorted, a permutation has each value equal to its index, so a
// duplicate or a gap shows up as a mismatch: {0, 2, 2} fails at index 1.
bool IsPermutation(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  const auto length = static_cast<int>(values.size());
  bool permutation = length >= kMinTraceLength && length <= kMaxTraceLength;
  for (int i = 0; permutation && i < length; ++i) {
    permutation = values[static_cast<std::size_t>(i)] == i;
  }
  return permutation;
}

// A permutation of 0 to L - 1, L from kMinTraceLength to kMaxTraceLength,
// written with commas.
bool ParseTraceList(const char* text, std::vector<int>* list) {
  std::vector<int> values;
  for (const std::string& field : Split(text, ',')) {
    int value = 0;
    if (!ParseDecimal(field, &value)) {
      // Drops what was read before the bad field; otherwise "0,1,x" could pass as the list 0,1.
      values.clear();
      break;
    }
    values.push_back(value);
  }
  if (!IsPermutation(values)) {
    return false;
  }
  *list = std::move(values);
  return true;
}

using Bounds = std::pair<long long, long long>;

constexpr auto kLargestSeed = static_cast<long long>(SeedList::kMaxSeed);

// The lowest and highest value the option takes, when it takes a number or
// numbers.
std::optional<Bounds> RangeOf(const OptionValue& value) {
  using Range = std::optional<Bounds>;
  // std::visit needs one return type from all the lambdas, which is why each names Range. The
  // result serves both the refusals and the "{low}" and "{high}" of the help.
  return std::visit(
      Overloaded{
          [](const NumberValue& number) -> Range {
            return Bounds{number.low, number.high};
          },
          [](const SeedValue&) -> Range {
            return Bounds{0, kLargestSeed};
          },
          [](const SeedListValue&) -> Range {
            return Bounds{0, kLargestSeed};
          },
          [](const TraceListValue&) -> Range {
            // The bounds of the list's length, not of the numbers in it.
            return Bounds{kMinTraceLength, kMaxTraceLength};
          },
          [](const SettingRowValue& setting) -> Range { return setting.row->Bounds(); },
          [](const SettingPairValue& pair) -> Range {
            // The pair runs from the lowest value of its first setting to the highest of its
            // second. Both bounds are dereferenced unchecked, so only settings with a range can
            // form a pair.
            return Bounds{pair.first->Bounds()->first, pair.second->Bounds()->second};
          },
          [](const auto&) -> Range { return std::nullopt; },
      },
      value);
}

Status EmptyName(const OptionRow& row) {
  return Status::BadInput(std::string("--") + row.name + " was given an empty file name");
}

// An option of files that stands without any.
Status NoFiles(const OptionRow& row) {
  return Status::BadInput(std::string("--") + row.name +
                          " wants the per-run files of a study, and has none");
}

// Nothing to store: CheckCommand sees from the list of rows given that the option was there. Each
// kind of value has such an overload, and the std::visit in ReadOptions does not compile for a
// kind without one.
Status Apply(const NoValue&, const OptionRow&, const char*, Reading&) { return Status::Ok(); }

// A flag takes no value, so the text is null here and is left unread; the option can turn the
// field on but not off.
Status Apply(const FlagValue& value, const OptionRow&, const char*, Reading& reading) {
  reading.options->settings.*value.field = true;
  return Status::Ok();
}

// A number in the option's range.
Status ParseNumber(const OptionRow& row, const char* text, long long* value) {
  // Dereferenced unchecked: this is called for numbers and seeds, and RangeOf has a range for
  // both.
  const Bounds range = *RangeOf(row.value);
  // The parse comes first, so that the comparisons see a number that was really read.
  if (ParseDecimal(text, value) && *value >= range.first && *value <= range.second) {
    return Status::Ok();
  }
  return Wants(
      row,
      "a whole number from " + std::to_string(range.first) + " to " + std::to_string(range.second),
      text);
}

Status Apply(const NumberValue& value, const OptionRow& row, const char* text, Reading& reading) {
  long long number = 0;
  if (Status status = ParseNumber(row, text, &number); !status.ok()) {
    return status;
  }
  // The range was checked on the wide type, so the cast loses nothing as long as the row's bounds
  // fit an int.
  reading.options->*value.field = static_cast<int>(number);
  return Status::Ok();
}

Status Apply(const SeedValue& value, const OptionRow& row, const char* text, Reading& reading) {
  long long seed = 0;
  if (Status status = ParseNumber(row, text, &seed); !status.ok()) {
    return status;
  }
  reading.options->*value.field = static_cast<unsigned>(seed);
  return Status::Ok();
}

// The list given replaces the default one instead of adding to it. A refusal carries
// SeedList::Parse's own message, not one from Wants.
Status Apply(const SeedListValue&, const OptionRow&, const char* text, Reading& reading) {
  StatusOr<SeedList> seeds = SeedList::Parse(text);
  if (!seeds.ok()) {
    return std::move(seeds).status();
  }
  reading.options->seeds = *std::move(seeds);
  return Status::Ok();
}

Status Apply(const ShardValue&, const OptionRow& row, const char* text, Reading& reading) {
  if (!ParseShard(text, reading.options)) {
    return Wants(
        row,
        "K/N, a part K from 0 to N - 1 of N parts from 1 to " + std::to_string(SeedList::kMaxRuns),
        text);
  }
  return Status::Ok();
}

// The range of a print size's sides: "0.5 to 40 in".
std::string PrintInchesText() {
  char text[48];
  // %g drops trailing zeros, so a bound of 40.0 is written "40" and one of 0.5 stays "0.5".
  std::snprintf(text, sizeof text, "%g to %g in", kMinPrintInches, kMaxPrintInches);
  return text;
}

// How tall a plot is drawn at the print font's full size at least: "3.3".
std::string PrintTallText() {
  char text[16];
  // 72 points make an inch, so the height of the lines in points is divided by 72.
  std::snprintf(text, sizeof text, "%.1f", kPrintFontPoints * kPrintTextLines / 72.0);
  return text;
}

// "512M": bytes, or kibibytes, mebibytes or gibibytes with K, M or G.
bool ParseSize(const std::string& text, std::uint64_t* bytes) {
  const std::string units = "KMG";
  const std::size_t unit = text.empty() ? std::string::npos : units.find(text.back());
  // K, M and G are at 0, 1 and 2 in `units` and shift by 10, 20 and 30 bits: "512M" is 512 << 20,
  // or 536870912 bytes. Without a unit the shift is 0 and the whole text is the number.
  const int shift = unit == std::string::npos ? 0 : 10 * (static_cast<int>(unit) + 1);
  std::uint64_t number = 0;
  // Zero is refused. The limit is shifted by one bit more than the number will be, so that the
  // result stays below 2^63 and no bit is lost by the shift.
  if (!ParseDecimal(shift == 0 ? text : text.substr(0, text.size() - 1), &number) || number == 0 ||
      number > (std::numeric_limits<std::uint64_t>::max() >> (shift + 1))) {
    return false;
  }
  *bytes = number << shift;
  return true;
}

Status Apply(const SizeValue& value, const OptionRow& row, const char* text, Reading& reading) {
  if (!ParseSize(text, &(reading.options->*value.field))) {
    return Wants(row, "a number of bytes, with an optional K, M or G", text);
  }
  return Status::Ok();
}

Status Apply(const ChoiceValue& value, const OptionRow& row, const char* text, Reading& reading) {
  // The words must match exactly, with no short forms and no other case.
  if (std::strcmp(text, value.no) != 0 && std::strcmp(text, value.yes) != 0) {
    return Wants(row, std::string(value.no) + " or " + value.yes, text);
  }
  // The text is one of the two words by now, so one comparison settles it: "--pairs all" sets the
  // field and "--pairs control" clears it.
  reading.options->*value.field = std::strcmp(text, value.yes) == 0;
  return Status::Ok();
}

Status Apply(const PrintSizeValue&, const OptionRow& row, const char* text, Reading& reading) {
  // Stored before it is judged; an empty result is the refusal, and the options read so far are
  // then dropped by the caller.
  reading.options->plot_size = PrintSizeNamed(text);
  if (!reading.options->plot_size) {
    return Wants(row, "WxH in in, cm or mm (3.5x2.5in), each side from " + PrintInchesText(), text);
  }
  return Status::Ok();
}

Status Apply(const TraceListValue&, const OptionRow& row, const char* text, Reading& reading) {
  if (!ParseTraceList(text, &reading.options->trace_list)) {
    return Wants(row,
                 "the numbers 0 to L-1 in some order, L from " + std::to_string(kMinTraceLength) +
                     " to " + std::to_string(kMaxTraceLength) + ", with commas between them",
                 text);
  }
  return Status::Ok();
}

Status Apply(const SettingRowValue& value, const OptionRow& row, const char* text,
             Reading& reading) {
  // The setting's own row reads the text and also words what it accepts, so its limits are not
  // repeated here.
  if (!value.row->Read(text, &reading.options->settings)) {
    return Wants(row, value.row->Accepts(), text);
  }
  return Status::Ok();
}

// Whether A and B fall in order is the settings' rule, checked with the others.
Status Apply(const SettingPairValue& value, const OptionRow& row, const char* text,
             Reading& reading) {
  const std::string pair = text;
  // Split at the first dash: "3-9" gives "3" to the first setting and "9" to the second.
  const std::size_t dash = pair.find('-');
  // Both halves are read into a copy, so that a good A before a bad B changes nothing.
  StudySettings read = reading.options->settings;
  if (dash == std::string::npos || !value.first->Read(pair.substr(0, dash), &read) ||
      !value.second->Read(pair.substr(dash + 1), &read)) {
    const Bounds range = *RangeOf(row.value);
    return Wants(row,
                 "A-B, two whole numbers from " + std::to_string(range.first) + " to " +
                     std::to_string(range.second),
                 text);
  }
  reading.options->settings = read;
  return Status::Ok();
}

Status Apply(const FileValue& value, const OptionRow& row, const char* text, Reading& reading) {
  // An empty name is refused because an empty field means "not given" everywhere else: the option
  // would be dropped without a word.
  if (*text == '\0') {
    return EmptyName(row);
  }
  reading.options->*value.field = text;
  return Status::Ok();
}

// The files are the words up to the next option; `text` is one given as
// "--option=FILE", or null.
Status Apply(const FilesValue& value, const OptionRow& row, const char* text, Reading& reading) {
  std::vector<std::string>& files = reading.options->*value.field;
  // getopt takes the next word as the value even when it is an option.
  if (text != nullptr && text[0] == '-' && text[1] != '\0' && text == reading.argv[optind - 1]) {
    // Comparing the pointers tells a separate word from a value joined with "=": in "--merge=-x"
    // the text points inside the word, so "-x" is taken as a file's name. A lone "-" is not
    // refused here either.
    return NoFiles(row);
  }
  if (text != nullptr) {
    files.emplace_back(text);
  }
  // Moves getopt's own index, so that the scan goes on after the files. For "--merge a.csv b.csv
  // --plot p.svg", getopt hands over a.csv, the loop takes b.csv and stops at --plot, which getopt
  // reads next.
  for (; optind < reading.argc && reading.argv[optind][0] != '-'; ++optind) {
    files.emplace_back(reading.argv[optind]);
  }
  // Checked after gathering, so that it covers the files joined with "=" as well as those taken by
  // the loop.
  if (std::find(files.begin(), files.end(), "") != files.end()) {
    return EmptyName(row);
  }
  return Status::Ok();
}

// An option takes a value exactly when its row names one for the usage. Where the files may be
// missing, getopt is told that the value is optional, so the lack of them is reported by
// CheckFilesGiven once the command is known.
int ArgumentOf(const OptionRow& row) {
  if (row.value_name == nullptr) {
    return no_argument;
  }
  const auto* files = std::get_if<FilesValue>(&row.value);
  return files != nullptr && files->may_be_empty ? optional_argument : required_argument;
}

const std::vector<option>& LongOptions() {
  static const std::vector<option> kOptions = [] {
    std::vector<option> options;
    const std::vector<OptionRow>& rows = OptionRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // With a null flag, getopt_long returns the last field, from which RowOfId gets back the
      // row's index.
      options.push_back(
          {rows[i].name, ArgumentOf(rows[i]), nullptr, kFirstId + static_cast<int>(i)});
    }
    // getopt_long finds the end of the list by this entry of zeros.
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
  }();
  return kOptions;
}

// "+" stops at the first word that is no option, ":" tells a missing value
// from an unknown option.
const std::string& ShortOptions() {
  static const std::string kShort = [] {
    std::string letters = "+:";
    for (const OptionRow& row : OptionRows()) {
      if (row.letter != 0) {
        // The std::string makes the + join text; a char plus a plain literal would move the
        // literal's pointer instead. With -h the one short option, the result is "+:h".
        letters += row.letter + std::string(row.value_name != nullptr ? ":" : "");
      }
    }
    return letters;
  }();
  return kShort;
}

// The row of getopt's value `id`: a long option's number or a short one's letter.
const OptionRow& RowOfId(int id) {
  const std::vector<OptionRow>& rows = OptionRows();
  if (id >= kFirstId) {
    return rows[static_cast<std::size_t>(id - kFirstId)];
  }
  // Dereferenced without a test for the end: getopt returns only letters that ShortOptions took
  // from these same rows, and ReadOptions handles '?' and ':' before it asks for a row.
  return *std::find_if(rows.begin(), rows.end(),
                       [id](const OptionRow& row) { return row.letter == static_cast<char>(id); });
}

// What getopt stopped at: a long option as the whole word, a short one as
// itself (it may stand in a group of several).
std::string Offending(int argc, char* argv[]) {
  std::string word = optind - 1 < argc ? argv[optind - 1] : "";
  if (word.rfind("--", 0) != 0 && optopt > 0 && optopt < kFirstId) {
    // optopt holds the letter that getopt stopped at. The bound above keeps out a long option's
    // number, which is no character.
    return std::string("-") + static_cast<char>(optopt);
  }
  return word;
}

// An option given twice would keep only its last value, silently; an
// option of files gathers the files of each.
bool MayRepeat(const OptionRow& row) { return std::holds_alternative<FilesValue>(row.value); }

// Reads every option's value into `*reading.options` and lists the rows
// given, each once, in the order they first appear.
Status ReadOptions(Reading& reading, std::vector<const OptionRow*>* given) {
  optind = 0;  // glibc: a full reset, also of the scan inside a word
  // Silences getopt's own messages, so that the returned Status is all there is to print.
  opterr = 0;
  int id = 0;
  while ((id = getopt_long(reading.argc, reading.argv, ShortOptions().c_str(), LongOptions().data(),
                           nullptr)) != -1) {
    // Has to come before RowOfId, which finds no row for these two values.
    if (id == '?' || id == ':') {
      const std::string word = Offending(reading.argc, reading.argv);
      return Status::BadInput(id == '?' ? "unknown option '" + word + "'"
                                        : "option '" + word + "' needs a value");
    }
    const OptionRow& row = RowOfId(id);
    // Rows are compared by address, which works because all come from the one static vector.
    // Different spellings of an option meet in one row, so "-h --help" counts as given twice.
    if (std::find(given->begin(), given->end(), &row) == given->end()) {
      given->push_back(&row);
    } else if (!MayRepeat(row)) {
      return Status::BadInput(std::string("--") + row.name + " was given twice");
    }
    // optarg is null for an option given without a value, and the overloads for flags and for
    // files allow for that.
    const auto apply = [&](const auto& value) { return Apply(value, row, optarg, reading); };
    if (Status status = std::visit(apply, row.value); !status.ok()) {
      return status;
    }
  }
  // The scan stops at the first word that is no option, so anything after it is still unread;
  // refusing that word keeps later options from being skipped unnoticed.
  if (optind < reading.argc) {
    return Status::BadInput(std::string("unexpected argument '") + reading.argv[optind] + "'");
  }
  return Status::Ok();
}

// "--trace": the options that ask for the commands in `commands`, the first
// of each command's.
std::string CommandNames(Commands commands) {
  std::string names;
  // The study is left out, since no option asks for it. For the comparison the first row that
  // selects it is --compare, so --against is not named.
  for (const Command command :
       {Command::kMerge, Command::kCompare, Command::kReplay, Command::kTrace}) {
    const std::vector<OptionRow>& rows = OptionRows();
    const auto chooser = std::find_if(rows.begin(), rows.end(), [command](const OptionRow& row) {
      return row.selects == command;
    });
    if ((commands & CommandBit(command)) != 0 && chooser != rows.end()) {
      names += (names.empty() ? "--" : " or --") + std::string(chooser->name);
    }
  }
  return names;
}

// `chooser` is the option that asked for the command, or null for a study.
std::string Refusal(const OptionRow& row, const OptionRow* chooser) {
  // Without a chooser, --trace-list gives "--trace-list goes with --trace"; with --merge given,
  // --jobs gives "--jobs does not go with --merge".
  const std::string option = std::string("--") + row.name;
  if (chooser == nullptr) {
    return option + " goes with " + CommandNames(row.commands);
  }
  return option + " does not go with --" + chooser->name;
}

// The settings every run-making command takes, generality and
// simplification being the study's own.
bool IsSearchSetting(const OptionRow& row) {
  const bool setting = std::holds_alternative<SettingRowValue>(row.value) ||
                       std::holds_alternative<SettingPairValue>(row.value);
  // All the bits of kSearch must be there: testing for any one of them would let in a setting of
  // the study alone, which shares the bit kStudy.
  return setting && (row.commands & kSearch) == kSearch;
}

bool Given(const std::vector<const OptionRow*>& given, const char* name) {
  return std::any_of(given.begin(), given.end(),
                     [name](const OptionRow* row) { return std::strcmp(row->name, name) == 0; });
}

// The sets of files that the command reads and that may have been left without any.
Status CheckFilesGiven(Command command, const StudyOptions& options) {
  // Goes through the whole table, not just the options given, so "--compare a.csv" without
  // --against is refused for the side that is missing.
  for (const OptionRow& row : OptionRows()) {
    const auto* files = std::get_if<FilesValue>(&row.value);
    if (files != nullptr && files->may_be_empty && (row.commands & CommandBit(command)) != 0 &&
        (options.*files->field).empty()) {
      return NoFiles(row);
    }
  }
  return Status::Ok();
}

// Decides the command and refuses what does not go with it.
Status CheckCommand(const std::vector<const OptionRow*>& given, StudyOptions* options) {
  // kStudy is what a row holds when it asks for no command. Help is left out too, so that the
  // other options are judged by the command they were meant for.
  const auto chooses = [](const OptionRow* row) {
    return row->selects != Command::kStudy && row->selects != Command::kHelp;
  };
  // The first one given decides. A second that asks for another command is refused in the loop
  // below: after "--merge a.csv", --trace fails because its row does not list kMerge.
  const auto chooser = std::find_if(given.begin(), given.end(), chooses);
  const OptionRow* asked = chooser == given.end() ? nullptr : *chooser;
  const Command command = asked == nullptr ? Command::kStudy : asked->selects;
  for (const OptionRow* row : given) {
    if ((row->commands & CommandBit(command)) == 0) {
      return Status::BadInput(Refusal(*row, asked));
    }
    // Asked of a study alone: a merge may be given --algorithms-csv, while --simplify, which that
    // option needs in a study, does not go with a merge at all.
    if (command == Command::kStudy && row->needs != nullptr && !Given(given, row->needs)) {
      return Status::BadInput(std::string("--") + row->name + " needs --" + row->needs);
    }
  }
  if (Status status = CheckFilesGiven(command, *options); !status.ok()) {
    return status;
  }
  const bool help = std::any_of(given.begin(), given.end(), [](const OptionRow* row) {
    return row->selects == Command::kHelp;
  });
  // Help takes over only after every check has passed, so a misplaced option beside --help is
  // still refused.
  options->action = help ? Command::kHelp : command;
  return Status::Ok();
}

// Kinds without a default to quote give empty text, so a "{default}" in the help of such an option
// would simply vanish.
std::string DefaultOf(const OptionValue& value) {
  return std::visit(
      Overloaded{
          [](const NumberValue& number) { return std::to_string(Defaults().*number.field); },
          [](const SeedListValue&) { return Defaults().seeds.Text(); },
          [](const TraceListValue&) { return TraceListText(Defaults().trace_list); },
          [](const SettingRowValue& setting) { return setting.row->DefaultText(); },
          [](const SettingPairValue& pair) {
            return pair.first->DefaultText() + "-" + pair.second->DefaultText();
          },
          [](const auto&) { return std::string(); },
      },
      value);
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// `text` with each "{name}" of `fields` replaced by its value.
std::string Fill(std::string text, const Fields& fields) {
  for (const auto& [name, value] : fields) {
    const std::string mark = "{" + name + "}";
    // The search goes on behind the value just put in, so a value that holds its own mark cannot
    // make this loop forever. A later field does look inside values put in earlier.
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

// `words` joined by spaces into lines of at most kHelpWidth characters.
std::string Wrapped(const std::vector<std::string>& words) {
  std::string text;
  std::size_t line = 0;
  for (const std::string& word : words) {
    // A word that starts a line fits whatever its length, so an overlong one gets a line to
    // itself. Otherwise the space before it counts: after 50 characters a word of 5 makes 56 and
    // fits, and one of 6 does not.
    const bool fits = line == 0 || line + 1 + word.size() <= kHelpWidth;
    text += line == 0 ? "" : fits ? " " : "\n";
    // `line` is the length of the current line; after a break it starts again from the new word
    // alone.
    line = (fits && line != 0 ? line + 1 : 0) + word.size();
    text += word;
  }
  return text;
}

// "--a, --b or --c": the options of the settings that a value of `row`'s
// leaves unused.
std::vector<std::string> UnusedOptionWords(const OptionRow& row) {
  const auto* setting = std::get_if<SettingRowValue>(&row.value);
  std::vector<std::string> names;
  for (const OptionRow& other : OptionRows()) {
    const auto* unused = std::get_if<SettingRowValue>(&other.value);
    // Rows that hold no single setting are passed over, on either side, so an option of another
    // kind gets an empty list.
    if (setting != nullptr && unused != nullptr && CanLeaveUnused(*setting->row, *unused->row)) {
      names.push_back(std::string("--") + other.name);
    }
  }
  std::vector<std::string> words;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    if (last && i > 0) {
      words.emplace_back("or");
    }
    // No comma stands before "or" or after the last name: three names give "--a, --b or --c" and
    // two give "--a or --b".
    words.push_back(names[i] + (last || i + 2 == names.size() ? "" : ","));
  }
  return words;
}

// `text` with "{unused}" replaced by the options a value of `row`'s setting
// leaves unused, its line wrapped anew.
std::string WithUnused(std::string text, const OptionRow& row) {
  const std::string mark = "{unused}";
  const std::size_t at = text.find(mark);
  if (at == std::string::npos) {
    return text;
  }
  const std::size_t begin =
      text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  // On the last line the search gives npos, which std::min cuts down to the end of the text.
  const std::size_t end = std::min(text.find('\n', at), text.size());
  // The line is rebuilt from three runs of words: those before the mark, the options, and those
  // after it. The other lines of the text keep their breaks.
  std::vector<std::string> words = Split(text.substr(begin, at - begin), ' ');
  for (const std::string& word : UnusedOptionWords(row)) {
    words.push_back(word);
  }
  for (const std::string& word :
       Split(text.substr(at + mark.size(), end - at - mark.size()), ' ')) {
    words.push_back(word);
  }
  // A space next to the mark can leave an empty word, which would come out as a double space.
  words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
  return text.replace(begin, end - begin, Wrapped(words));
}

// The numbers the descriptions quote besides each option's own.
const Fields& QuotedFields() {
  using std::to_string;
  // The names must match the marks in the help texts letter for letter; a mark that neither this
  // list nor Description supplies stays in the usage as it is.
  static const Fields kFields = {
      {"max_runs", to_string(SeedList::kMaxRuns)},
      {"generality_lengths",
       to_string(kMinGeneralityLength) + " to " + to_string(kMaxGeneralityLength)},
      {"equivalence_lengths",
       to_string(kMinEquivalenceLength) + " to " + to_string(kMaxEquivalenceLength)},
      {"min_worker_memory", MemoryText(kMinWorkerMemory)},
      {"picture_extensions", PictureExtensions()},
      {"print_inches", PrintInchesText()},
      {"print_dpi", to_string(kPrintDpi)},
      {"screen_font", to_string(kDefaultFontPoints)},
      {"print_font", to_string(kPrintFontPoints)},
      {"min_print_font", to_string(kMinPrintFontPoints)},
      {"print_tall", PrintTallText()},
      {"graph_pictures", GraphPictureExtensions()},
      {"graph_texts", GraphTextExtensions()},
  };
  return kFields;
}

std::string Description(const OptionRow& row) {
  Fields fields = QuotedFields();
  if (const auto range = RangeOf(row.value)) {
    fields.emplace_back("low", std::to_string(range->first));
    fields.emplace_back("high", std::to_string(range->second));
  }
  fields.emplace_back("default", DefaultOf(row.value));
  // Fill goes first, so that the line is wrapped at the length it has with its numbers in place;
  // it has no field for "{unused}" and leaves that mark alone.
  std::string text = WithUnused(Fill(row.help, fields), row);
  if (row.needs != nullptr) {
    text += std::string(" (needs --") + row.needs + ")";
  }
  const auto* file = std::get_if<FileValue>(&row.value);
  if (file != nullptr && file->compressible) {
    text += "\n(gzip-compressed when FILE ends in .gz, in any case)";
  }
  return file != nullptr && file->drawn ? text + " (needs gnuplot)" : text;
}

// "  --seeds LIST         seeds and ...", its further lines in the same column.
std::string OptionLines(const OptionRow& row) {
  std::string head =
      std::string("  ") + (row.letter != 0 ? std::string("-") + row.letter + ", " : "") + "--" +
      row.name + (row.value_name != nullptr ? std::string(" ") + row.value_name : "");
  // Pads up to the column, but by two spaces at least: "  --seeds LIST" is 14 long and gets 9, and
  // a head of 30 gets 2 and pushes its first line to the right. The inner minimum keeps the
  // unsigned subtraction from wrapping round.
  head.append(std::max<std::size_t>(2, kHelpColumn - std::min(head.size(), kHelpColumn)), ' ');
  std::string lines;
  for (const std::string& line : Split(Description(row), '\n')) {
    // `lines` is empty for the first line alone, which is the one that carries the head.
    lines += (lines.empty() ? head : std::string(kHelpColumn, ' ')) + line + "\n";
  }
  return lines;
}

using O = StudyOptions;
using F = StudyFiles;
using S = SearchSettings;

// Builds one row, each field named where it is set, so that no two of its
// strings or flags can change places unseen. A row starts as an option of
// the study alone, with no short form and no value in the usage, naming no
// files, needing no other option and asking for no command.
class Option {
 public:
  // The values are matched to OptionRow's fields by position, so a field added or moved there must
  // be added or moved here.
  Option(const char* name, const OptionValue& value)
      : row_{name, 0, value, nullptr, kStudy, Command::kStudy, FileRole::kNone, nullptr, nullptr} {}

  // Like the other setters it returns the builder, so that a row is written as one chain of calls.
  Option& Letter(char letter) {
    row_.letter = letter;
    return *this;
  }
  // Its value as the usage names it: "FILE".
  Option& Argument(const char* value_name) {
    row_.value_name = value_name;
    return *this;
  }
  // Replaces the starting set instead of adding to it: a row that goes with the study and a merge
  // has to name both.
  Option& For(Commands commands) {
    row_.commands = commands;
    return *this;
  }
  Option& Selects(Command command) {
    row_.selects = command;
    return *this;
  }
  // It names files that the command reads.
  Option& Reads() {
    row_.file = FileRole::kInput;
    return *this;
  }
  // It names files that the command writes.
  Option& Writes() {
    row_.file = FileRole::kOutput;
    return *this;
  }
  // `option`, without its dashes, must be given too in a study.
  Option& Needs(const char* option) {
    row_.needs = option;
    return *this;
  }
  // Its description, as OptionRow::help.
  Option& Help(const char* help) {
    row_.help = help;
    return *this;
  }
  // Left implicit so that a chain of calls can stand directly as an element of kOptionRows; the
  // row is copied out before the temporary builder ends.
  operator OptionRow() const { return row_; }

 private:
  OptionRow row_;
};

// Builds a FileValue, each of its flags named where it is set. It starts as
// an input that gnuplot does not draw, made from no runs and not compressed.
class File {
 public:
  explicit File(std::string O::*field) : value_{field, nullptr, false, false} {}

  // An output, held in `pending` until the study has finished.
  File& Pending(std::unique_ptr<PendingFile> F::*pending) {
    // A row marked with Writes() needs this as well, since the walks over the outputs follow the
    // pointer without testing it.
    value_.pending = pending;
    return *this;
  }
  // Adds the note about gnuplot to the usage and has CheckDrawers refuse the option when there is
  // no such program.
  File& Drawn() {
    value_.drawn = true;
    return *this;
  }
  // On an output, has OutputsNeedRuns count it; on any file, keeps the option out of the list that
  // FilesWithoutRuns makes.
  File& FromRuns() {
    value_.from_runs = true;
    return *this;
  }
  // Without this a name ending in .gz does not turn compression on, and the usage does not offer
  // it.
  File& Compressible() {
    value_.compressible = true;
    return *this;
  }
  operator OptionValue() const { return value_; }

 private:
  FileValue value_;
};

// Builds a ChoiceValue, its two words named by the value each gives.
class Choice {
 public:
  // Both words start out null, and Apply compares the text with each, so a row has to name the two
  // of them.
  explicit Choice(bool O::*field) : value_{field, nullptr, nullptr} {}

  // The word that leaves the field false.
  Choice& No(const char* word) {
    value_.no = word;
    return *this;
  }
  // The word that sets it.
  Choice& Yes(const char* word) {
    value_.yes = word;
    return *this;
  }
  operator OptionValue() const { return value_; }

 private:
  ChoiceValue value_;
};

// The option of the setting of `field`, all but its place made from its
// row: the engine's settings go with every command that makes runs, the
// study's own with the study alone.
template <class Owner, class Field>
OptionRow SettingOption(Field Owner::*field) {
  // The row's address goes into the table, so RowOf must refer to a row that lasts as long as the
  // table does.
  const SettingRow& row = RowOf(field);
  return Option(row.OptionName(), SettingRowValue{&row})
      .Argument(row.ValueName())
      .For(row.IsEngine() ? kSearch : kStudy)
      .Help(row.Help());
}

// The order matters beyond the usage: outputs are opened, finished and committed in it, and the
// first row that selects a command gives the name by which refusals call it.
const OptionRow kOptionRows[] = {
    Option("seeds", SeedListValue{})
        .Argument("LIST")
        .Help("seeds and inclusive ranges, e.g. 3,17,40-49; each from\n"
              "{low} to {high}, none twice, at most {max_runs} runs\n"
              "(default {default})"),
    SettingOption(&S::population),
    SettingOption(&S::generations),
    SettingOption(&S::tournament),
    SettingOption(&S::mutation),
    SettingOption(&S::test_lists),
    SettingOption(&S::passes),
    Option("lengths", SettingPairValue{&RowOf(&S::min_length), &RowOf(&S::max_length)})
        .Argument("A-B")
        .For(kSearch)
        .Help("the lengths A to B of the test lists that scoring\n"
              "draws, {low} <= A <= B <= {high} (default {default})"),
    SettingOption(&S::tree_depth),
    SettingOption(&S::max_size),
    SettingOption(&S::init),
    SettingOption(&S::pick),
    SettingOption(&S::search),
    SettingOption(&S::crossover),
    SettingOption(&S::elitism),
    SettingOption(&S::selection),
    SettingOption(&S::parsimony),
    SettingOption(&S::function_set),
    SettingOption(&StudySettings::generality),
    Option("jobs", NumberValue{&O::jobs, 1, kMaxJobs})
        .Argument("J")
        .Help("runs at once (default: the processors available)"),
    Option("shard", ShardValue{})
        .Argument("K/N")
        .Help("run only the K-th, from 0, of N contiguous parts of the\n"
              "seed list, as equal as whole runs allow"),
    Option("experiment", File(&O::experiment).FromRuns())
        .Argument("FILE")
        .Reads()
        .Help("run every seed under each setup of FILE, one a line\n"
              "NAME: OPTIONS, the first the control, and test each\n"
              "other against it seed by seed"),
    Option("at-generation", NumberValue{&O::at_generation, 0, kMaxRunSize})
        .Argument("G")
        .For(kStudy | kMerge)
        .Needs("experiment")
        .Help("read the experiment's table at generation G of every\n"
              "setup, the control's included, instead of at their last\n"
              "generations; {low} to the control's generations"),
    Option("pairs", Choice(&O::all_pairs).No("control").Yes("all"))
        .Argument("control|all")
        .For(kStudy | kMerge)
        .Needs("experiment")
        .Help("test each setup against the control, or also every pair\n"
              "of setups in a table of its own, Holm-adjusted over all\n"
              "the tests made (default control)"),
    Option("checkpoint", File(&O::checkpoint))
        .Argument("FILE")
        .Reads()
        .Help("append each finished run to FILE, and run only the\n"
              "seeds FILE does not hold yet"),
    Option("runs-csv", File(&O::runs_csv).Pending(&F::runs).Compressible())
        .Argument("FILE")
        .Writes()
        .Help("write one row per run and generation"),
    Option("summary-csv", File(&O::summary_csv).Pending(&F::summary).FromRuns().Compressible())
        .Argument("FILE")
        .For(kStudy | kMerge | kCompare)
        .Writes()
        .Help("write one row per generation, as in the tables"),
    Option("plot", File(&O::plot).Pending(&F::plot).Drawn().FromRuns())
        .Argument("FILE")
        .For(kStudy | kMerge | kCompare)
        .Writes()
        .Help("draw the summary as an SVG, PNG or PDF picture, by\n"
              "the name's extension: {picture_extensions}"),
    Option("plot-size", PrintSizeValue{})
        .Argument("WxH")
        .For(kStudy | kMerge | kCompare)
        .Needs("plot")
        .Help("draw the plot at this size on paper, with its unit:\n"
              "3.5x2.5in, 9x6cm or 90x60mm, each side from {print_inches}\n"
              "(a PNG at {print_dpi} pixels per inch; default: a size for\n"
              "the screen)"),
    Option("font-size", NumberValue{&O::font_size, kMinFontPoints, kMaxFontPoints})
        .Argument("PT")
        .For(kStudy | kMerge | kCompare)
        .Needs("plot")
        .Help("draw the plot's text at PT points, {low} to {high}\n"
              "(default {screen_font}; at a --plot-size {print_font}, or less\n"
              "under {print_tall} in tall, down to {min_print_font})"),
    Option("dot", File(&O::dot).Pending(&F::dot).FromRuns())
        .Argument("FILE")
        .For(kStudy | kMerge)
        .Writes()
        .Help("write the best final program as a Graphviz graph, with\n"
              "its simplified program beside it under --simplify: drawn\n"
              "by dot for a name ending in {graph_pictures}, its\n"
              "DOT text for {graph_texts}"),
    Option("simplify", FlagValue{&StudySettings::simplify})
        .For(kStudy | kTrace)
        .Help("simplify each run's final best program to a smallest\n"
              "equivalent one (the same pass from every state of\n"
              "lengths {equivalence_lengths}), and end the tables with one row per\n"
              "algorithm: the runs whose simplified programs are\n"
              "equivalent"),
    Option("algorithms-csv",
           File(&O::algorithms_csv).Pending(&F::algorithms).FromRuns().Compressible())
        .Argument("FILE")
        .For(kStudy | kMerge)
        .Writes()
        .Needs("simplify")
        .Help("write the algorithms' rows"),
    Option("report", File(&O::report).Pending(&F::report).Drawn().FromRuns())
        .Argument("FILE")
        .For(kStudy | kMerge | kCompare)
        .Writes()
        .Help("write the whole study as one self-contained HTML page:\n"
              "the settings, the plot, the tables, the generality\n"
              "map, the best program and its trace"),
    Option("merge", FilesValue{&O::merge, false})
        .Argument("FILE...")
        .For(kMerge)
        .Selects(Command::kMerge)
        .Reads()
        .Help("read the --runs-csv files of earlier studies, up to the\n"
              "next option, and report on all their runs as one\n"
              "study, running nothing"),
    Option("compare", FilesValue{&O::compare, true})
        .Argument("FILE...")
        .For(kCompare)
        .Selects(Command::kCompare)
        .Reads()
        .Help("read the --runs-csv files of one study (A), as --merge\n"
              "does, and compare it with the study of --against"),
    Option("against", FilesValue{&O::against, true})
        .Argument("FILE...")
        .For(kCompare)
        .Selects(Command::kCompare)
        .Reads()
        .Help("the --runs-csv files of the other study (B); the\n"
              "comparison tests, per generation, the solved runs and\n"
              "the general ones (Fisher's exact test) and the best\n"
              "scores (Mann-Whitney U, A12), Holm-adjusted over the\n"
              "generations, runs nothing, and writes its table to\n"
              "--summary-csv and both setups to --plot"),
    Option("replay", SeedValue{&O::replay_seed})
        .Argument("SEED")
        .For(kReplay)
        .Selects(Command::kReplay)
        .Help("write the report of that one run as Quorvane writes it\n"
              "for that clock second, without the prompt, and exit"),
    Option("trace", SeedValue{&O::trace_seed})
        .Argument("SEED")
        .For(kTrace)
        .Selects(Command::kTrace)
        .Help("print the final best program of that one run (the\n"
              "simplified one under --simplify) sorting a list, pass\n"
              "by pass, and exit"),
    Option("trace-list", TraceListValue{})
        .Argument("LIST")
        .For(kTrace)
        .Help("the list to trace: 0 to L-1 in some order, L from {low} to {high}\n"
              "(default {default})"),
    Option("help", NoValue{})
        .Letter('h')
        .For(kAny)
        .Selects(Command::kHelp)
        .Help("show this text and exit"),
    Option("worker-memory", SizeValue{&O::worker_memory})
        .Argument("SIZE")
        .Help("the memory each worker may hold, in bytes or with K, M\n"
              "or G (default: the machine's physical memory shared\n"
              "among the workers, at least {min_worker_memory}); a run that needs\n"
              "more fails the study"),
};

}  // namespace

// The rows are copied once, at the first call, and then stay put. Pointers to them are kept and
// compared elsewhere, so the vector must not change afterwards.
const std::vector<OptionRow>& OptionRows() {
  static const std::vector<OptionRow> kRows(std::begin(kOptionRows), std::end(kOptionRows));
  return kRows;
}

namespace {

// A setting that another leaves unused (random search breeds nothing,
// lexicase selection holds no tournament) is refused as an option even at
// its default value; the per-run reader checks the values alone.
Status CheckUnusedOptions(const std::vector<const OptionRow*>& given,
                          const StudySettings& settings) {
  // Needs the rows given, because the settings cannot show that a default value was typed. It runs
  // after all options are read, so their order on the command line makes no difference. Options
  // that are not a single setting, such as --lengths, pass.
  for (const OptionRow* row : given) {
    const auto* setting = std::get_if<SettingRowValue>(&row->value);
    const SettingRow* by = setting != nullptr ? UnusedUnder(*setting->row, settings) : nullptr;
    if (by != nullptr) {
      return Status::BadInput("--" + std::string(row->name) + " does not go with --" +
                              by->OptionName() + " " + by->Text(settings));
    }
  }
  return Status::Ok();
}

}  // namespace

StatusOr<StudyOptions> ParseStudyOptions(int argc, char* argv[]) {
  StudyOptions parsed = Defaults();
  // Taken whole, with the program's name in front, before any word is read.
  parsed.command.assign(argv, argv + argc);
  Reading reading{argc, argv, &parsed};
  std::vector<const OptionRow*> given;
  if (Status status = ReadOptions(reading, &given); !status.ok()) {
    return status;
  }
  // The command is judged before the settings, so a setting that does not belong to it is refused
  // for that and not for its value's clash with another.
  if (Status status = CheckCommand(given, &parsed); !status.ok()) {
    return status;
  }
  if (Status status = CheckUnusedOptions(given, parsed.settings); !status.ok()) {
    return status;
  }
  // Comes last, as rules such as the order of A and B in --lengths need the final values of all
  // the settings.
  if (Status status = CheckConflicts(parsed.settings); !status.ok()) {
    return status;
  }
  return parsed;
}

// Reads `words` as if they were a command line. `*settings` is both the starting point and the
// result: words change just the settings they name, and on failure it is left as it was.
Status ParseSearchSettings(const std::vector<std::string>& words, StudySettings* settings) {
  // getopt skips the first word as the program's name, so one has to stand there or the first real
  // word would be lost.
  std::vector<std::string> held = {"QuorvaneStudy"};
  held.insert(held.end(), words.begin(), words.end());
  // The pointers lead into the strings of `held`, which must therefore outlive the reading and not
  // change during it.
  std::vector<char*> argv = ArgvPointers(held);
  StudyOptions parsed;
  // The caller's settings take the place of Defaults(), so whatever was set before stays in force
  // unless a word changes it.
  parsed.settings = *settings;
  Reading reading{static_cast<int>(held.size()), argv.data(), &parsed};
  std::vector<const OptionRow*> given;
  if (Status status = ReadOptions(reading, &given); !status.ok()) {
    return status;
  }
  for (const OptionRow* row : given) {
    // Every option of the table is understood by the reading, --help and the file options
    // included, so those that are no setting of the search are refused here, after their values
    // were read.
    if (!IsSearchSetting(*row)) {
      return Status::BadInput(std::string("--") + row->name + " is not a setting of the search");
    }
  }
  if (Status status = CheckUnusedOptions(given, parsed.settings); !status.ok()) {
    return status;
  }
  if (Status status = CheckConflicts(parsed.settings); !status.ok()) {
    return status;
  }
  *settings = parsed.settings;
  return Status::Ok();
}

const std::string& StudyUsage() {
  using std::to_string;
  // Built at the first call and handed out by reference after that, so the table is not formatted
  // again.
  static const std::string kUsage = [] {
    std::string usage =
        "Usage: QuorvaneStudy [OPTION]...\n"
        "       QuorvaneStudy --merge FILE... [--summary-csv FILE] [--plot FILE] [--dot FILE]\n"
        "                     [--algorithms-csv FILE] [--report FILE]\n"
        "       QuorvaneStudy --compare FILE... --against FILE... [--summary-csv FILE]\n"
        "                     [--plot FILE] [--report FILE]\n"
        "       QuorvaneStudy --trace SEED [--trace-list LIST] [--simplify]\n"
        "Runs the search once for each seed, several runs at a time, and reports\n"
        "per generation how the best scores spread, how often and how early runs\n"
        "reach a best score of 0 and a best program that sorts every test list of\n"
        "lengths " +
        to_string(kMinListLength) + " to " + to_string(kMaxListLength) +
        ", with Koza's computational effort for both.\n"
        "\n";
    for (const OptionRow& row : OptionRows()) {
      usage += OptionLines(row);
    }
    return usage +
           "\n"
           "A run with seed S is the run Quorvane makes when its clock reads S, with the\n"
           "given settings of the search. Files appear only when the study has finished,\n"
           "but for the checkpoint, which keeps every finished run through any\n"
           "interruption. Exit status: 0 done, 1 a run or an output failed, 2 bad input.\n";
  }();
  return kUsage;
}

}  // namespace study
