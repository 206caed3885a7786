/*
 * Turns the command line into a StudyOptions, or into one error message for the user.
 * ParseStudyOptions fills a local copy that starts with the defaults, lets getopt_long split the
 * words, and hands each recognised option to ApplyOption. Rules that involve several options are
 * checked after the scan, so the order of the words does not matter to them. The caller's options
 * are assigned at the very end and stay untouched on failure.
 */
#include "StudyOptions.h"

#include <getopt.h>
#include <sched.h>

#include <cerrno>
#include <cstdlib>

namespace {

// These upper limits are inclusive. The first two fit an int and the last is the largest 32-bit
// unsigned value, so the casts after the range checks lose nothing.
constexpr long long kMaxSize = 100000;
constexpr long long kMaxJobs = 1000000;
constexpr long long kMaxSeed = 4294967295LL;

// The ids start above the range of character codes, so an id below kSeeds can be told to be a
// short option's letter.
enum OptionId {
  kSeeds = 1000,
  kPopulation,
  kGenerations,
  kJobs,
  kReplay,
  kRunsCsv,
  kSummaryCsv,
};

const option kLongOptions[] = {
    {"seeds", required_argument, nullptr, kSeeds},
    {"population", required_argument, nullptr, kPopulation},
    {"generations", required_argument, nullptr, kGenerations},
    {"jobs", required_argument, nullptr, kJobs},
    {"replay", required_argument, nullptr, kReplay},
    {"runs-csv", required_argument, nullptr, kRunsCsv},
    {"summary-csv", required_argument, nullptr, kSummaryCsv},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// Counts the processors this process may run on, which can be fewer than the machine has. If the
// mask cannot be read the answer is 1, so the default for --jobs stays usable.
int AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return 1;
  }
  return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

// Accepts plain decimal digits only: no sign, no spaces, no other base.
bool ParseWhole(const char* text, long long low, long long high, long long* value) {
  // strtoll would skip leading spaces and accept a sign, so the first character is checked here.
  // This also turns away an empty text, whose first character is the terminator.
  if (*text < '0' || *text > '9') {
    return false;
  }
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const long long parsed = std::strtoll(text, &end, 10);
  // The whole text must be used up: "12x" stops at the x and is refused, while "010" is read in
  // base 10 as 10.
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) {
    return false;
  }
  *value = parsed;
  return true;
}

// Adds the message to ParseWhole's verdict. With --jobs 0 it reads "--jobs wants a whole number
// from 1 to 1000000, not '0'".
bool ParseNumber(const char* name, const char* text, long long low, long long high,
                 long long* value, std::string* error) {
  if (ParseWhole(text, low, high, value)) {
    return true;
  }
  *error = std::string("--") + name + " wants a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not '" + text + "'";
  return false;
}

// The lower limit is fixed at 1, and `high` must fit an int for the cast to hold.
bool ParseInt(const char* name, const char* text, long long high, int* value, std::string* error) {
  long long parsed = 0;
  if (!ParseNumber(name, text, 1, high, &parsed, error)) {
    return false;
  }
  *value = static_cast<int>(parsed);
  return true;
}

// Stores one option's value; a repeated option replaces the earlier value. `value` is null for an
// option without an argument, so the 'h' case does not touch it.
bool ApplyOption(int id, const char* value, StudyOptions* options, bool* seeds_given,
                 std::string* error) {
  switch (id) {
    case kSeeds:
      *seeds_given = true;
      return SeedList::Parse(value, &options->seeds, error);
    case kPopulation:
      return ParseInt("population", value, kMaxSize, &options->population, error);
    case kGenerations:
      return ParseInt("generations", value, kMaxSize, &options->generations, error);
    case kJobs:
      return ParseInt("jobs", value, kMaxJobs, &options->jobs, error);
    case kReplay: {
      long long seed = 0;
      // A flag of its own is needed because 0 is a valid seed to replay.
      options->replay = true;
      if (!ParseNumber("replay", value, 0, kMaxSeed, &seed, error)) {
        return false;
      }
      options->replay_seed = static_cast<unsigned>(seed);
      return true;
    }
    case kRunsCsv:
      options->runs_csv = value;
      return true;
    case kSummaryCsv:
      options->summary_csv = value;
      return true;
    case 'h':
      options->help = true;
      return true;
  }
  return true;
}

// What getopt stopped at: a long option as the whole word, a short one as
// itself (it may stand in a group of several).
std::string Offending(int argc, char* argv[]) {
  std::string word = optind - 1 < argc ? argv[optind - 1] : "";
  if (word.rfind("--", 0) != 0 && optopt > 0 && optopt < kSeeds) {
    return std::string("-") + static_cast<char>(optopt);
  }
  return word;
}

bool CheckCombination(const StudyOptions& options, bool seeds_given, bool jobs_given,
                      std::string* error) {
  // The seeds and jobs have defaults, so their values cannot show whether they were given; hence
  // the two flags. An empty file name does show it. --population and --generations remain allowed
  // with a replay.
  if (options.replay &&
      (seeds_given || jobs_given || !options.runs_csv.empty() || !options.summary_csv.empty())) {
    *error = "--replay takes no --seeds, --jobs, --runs-csv or --summary-csv";
    return false;
  }
  // Two empty names are equal too, but mean that neither file is wanted.
  if (!options.runs_csv.empty() && options.runs_csv == options.summary_csv) {
    *error = "--runs-csv and --summary-csv name the same file";
    return false;
  }
  return true;
}

}  // namespace

bool ParseStudyOptions(int argc, char* argv[], StudyOptions* options, std::string* error) {
  StudyOptions parsed;
  std::string unused;
  // The default list is a fixed text, so its error is not looked at.
  SeedList::Parse("1-100", &parsed.seeds, &unused);
  parsed.jobs = AvailableProcessors();
  bool seeds_given = false;
  bool jobs_given = false;
  optind = 0;  // glibc: a full reset, also of the scan inside a word
  opterr = 0;
  int id = 0;
  // The plus sign stops the scan at the first word that is not an option. The colon makes a
  // missing value come back as ':' instead of '?', which gives it a message of its own.
  while ((id = getopt_long(argc, argv, "+:h", kLongOptions, nullptr)) != -1) {
    if (id == '?') {
      *error = "unknown option '" + Offending(argc, argv) + "'";
      return false;
    }
    if (id == ':') {
      *error = "option '" + Offending(argc, argv) + "' needs a value";
      return false;
    }
    jobs_given = jobs_given || id == kJobs;
    if (!ApplyOption(id, optarg, &parsed, &seeds_given, error)) {
      return false;
    }
  }
  // The scan stopped early at a plain word: "--jobs 4 extra --help" reports 'extra' and does not
  // reach --help.
  if (optind < argc) {
    *error = std::string("unexpected argument '") + argv[optind] + "'";
    return false;
  }
  if (!CheckCombination(parsed, seeds_given, jobs_given, error)) {
    return false;
  }
  *options = std::move(parsed);
  return true;
}

const char* StudyUsage() {
  return "Usage: QuorvaneStudy [OPTION]...\n"
         "Runs the search once for each seed, several runs at a time, and reports\n"
         "per generation how the best scores spread and how often and how early\n"
         "runs reach a best score of 0, with Koza's computational effort.\n"
         "\n"
         "  --seeds LIST         seeds and inclusive ranges, e.g. 3,17,40-49; each from\n"
         "                       0 to 4294967295, none twice, at most 1000000 runs\n"
         "                       (default 1-100)\n"
         "  --population P       programs per generation, 1 to 100000 (default 600)\n"
         "  --generations G      generations bred after the first, 1 to 100000\n"
         "                       (default 20)\n"
         "  --jobs J             runs at once (default: the processors available)\n"
         "  --runs-csv FILE      write one row per run and generation\n"
         "  --summary-csv FILE   write one row per generation, as in the table\n"
         "  --replay SEED        write the report of that one run as Quorvane writes it\n"
         "                       for that clock second, without the prompt, and exit\n"
         "  -h, --help           show this text and exit\n"
         "\n"
         "A run with seed S is the run Quorvane makes when its clock reads S, with the\n"
         "given population and generations. Files appear only when the study has\n"
         "finished. Exit status: 0 done, 1 a run or an output failed, 2 bad input.\n";
}
