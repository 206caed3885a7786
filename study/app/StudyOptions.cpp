#include "app/StudyOptions.h"

#include <getopt.h>
#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <utility>

#include "Evolution.h"
#include "Run.h"
#include "record/Equivalence.h"
#include "record/Generality.h"
#include "record/RunRecord.h"
#include "record/TextFields.h"
#include "record/Trace.h"

namespace study {

namespace {

constexpr long long kMaxJobs = 1000000;

enum OptionId {
  kSeeds = 1000,
  kPopulation,
  kGenerations,
  kGenerality,
  kJobs,
  kReplay,
  kMerge,
  kCompare,
  kAgainst,
  kRunsCsv,
  kSummaryCsv,
  kPlot,
  kDot,
  kSimplify,
  kAlgorithmsCsv,
  kTrace,
  kTraceList,
  kReport,
  kShard,
  kCheckpoint,
};

// The list a trace sorts unless --trace-list is given: of length 9, the
// longest that scoring draws, and far from sorted (19 of its 36 pairs out of order).
const std::vector<int> kDefaultTraceList = {3, 7, 0, 5, 8, 2, 6, 1, 4};

const option kLongOptions[] = {
    {"seeds", required_argument, nullptr, kSeeds},
    {"population", required_argument, nullptr, kPopulation},
    {"generations", required_argument, nullptr, kGenerations},
    {"generality", required_argument, nullptr, kGenerality},
    {"jobs", required_argument, nullptr, kJobs},
    {"replay", required_argument, nullptr, kReplay},
    {"merge", required_argument, nullptr, kMerge},
    {"compare", optional_argument, nullptr, kCompare},
    {"against", optional_argument, nullptr, kAgainst},
    {"runs-csv", required_argument, nullptr, kRunsCsv},
    {"summary-csv", required_argument, nullptr, kSummaryCsv},
    {"plot", required_argument, nullptr, kPlot},
    {"dot", required_argument, nullptr, kDot},
    {"simplify", no_argument, nullptr, kSimplify},
    {"algorithms-csv", required_argument, nullptr, kAlgorithmsCsv},
    {"trace", required_argument, nullptr, kTrace},
    {"trace-list", required_argument, nullptr, kTraceList},
    {"report", required_argument, nullptr, kReport},
    {"shard", required_argument, nullptr, kShard},
    {"checkpoint", required_argument, nullptr, kCheckpoint},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

int AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return 1;
  }
  return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

bool ParseNumber(const char* name, const char* text, long long low, long long high,
                 long long* value, std::string* error) {
  if (ParseDecimal(text, value) && *value >= low && *value <= high) {
    return true;
  }
  *error = std::string("--") + name + " wants a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not '" + text + "'";
  return false;
}

bool ParseInt(const char* name, const char* text, long long high, int* value, std::string* error) {
  long long parsed = 0;
  if (!ParseNumber(name, text, 1, high, &parsed, error)) {
    return false;
  }
  *value = static_cast<int>(parsed);
  return true;
}

// "K/N": part K, from 0, of N.
bool ParseShard(const std::string& text, StudyOptions* options, std::string* error) {
  const std::size_t slash = text.find('/');
  std::uint64_t k = 0;
  std::uint64_t n = 0;
  if (slash == std::string::npos || !ParseDecimal(text.substr(0, slash), &k) ||
      !ParseDecimal(text.substr(slash + 1), &n) || n < 1 || n > SeedList::kMaxRuns || k >= n) {
    *error = "--shard wants K/N, a part K from 0 to N - 1 of N parts from 1 to " +
             std::to_string(SeedList::kMaxRuns) + ", not '" + text + "'";
    return false;
  }
  options->shard = k;
  options->shards = n;
  return true;
}

bool ParseSeed(const char* name, const char* text, unsigned* seed, std::string* error) {
  long long value = 0;
  if (!ParseNumber(name, text, 0, SeedList::kMaxSeed, &value, error)) {
    return false;
  }
  *seed = static_cast<unsigned>(value);
  return true;
}

std::string TraceListText(const std::vector<int>& list) {
  std::string text;
  for (const int value : list) {
    text += (text.empty() ? "" : ",") + std::to_string(value);
  }
  return text;
}

// A permutation of 0 to L - 1, L from kMinTraceLength to kMaxTraceLength,
// written with commas.
bool ParseTraceList(const char* text, std::vector<int>* list, std::string* error) {
  std::vector<int> values;
  for (const std::string& field : Split(text, ',')) {
    int value = 0;
    if (!ParseDecimal(field, &value)) {
      values.clear();
      break;
    }
    values.push_back(value);
  }
  std::vector<int> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const auto length = static_cast<int>(sorted.size());
  bool permutation = length >= kMinTraceLength && length <= kMaxTraceLength;
  for (int i = 0; permutation && i < length; ++i) {
    permutation = sorted[static_cast<std::size_t>(i)] == i;
  }
  if (!permutation) {
    *error = "--trace-list wants the numbers 0 to L-1 in some order, L from " +
             std::to_string(kMinTraceLength) + " to " + std::to_string(kMaxTraceLength) +
             ", with commas between them, not '" + text + "'";
    return false;
  }
  *list = std::move(values);
  return true;
}

// An empty name would name no file at all.
bool SetFileName(const char* name, const char* value, std::string* file, std::string* error) {
  if (*value == '\0') {
    *error = std::string("--") + name + " was given an empty file name";
    return false;
  }
  *file = value;
  return true;
}

// --merge, --compare and --against take the words up to the next option
// as (more of) their files; `first` is a file given as "--option=FILE".
void TakeFiles(int argc, char* argv[], const char* first, std::vector<std::string>* files) {
  if (first != nullptr) {
    files->emplace_back(first);
  }
  for (; optind < argc && argv[optind][0] != '-'; ++optind) {
    files->emplace_back(argv[optind]);
  }
}

bool ApplyOption(int id, const char* value, StudyOptions* options, std::string* error) {
  switch (id) {
    case kSeeds:
      return SeedList::Parse(value, &options->seeds, error);
    case kPopulation:
      return ParseInt("population", value, kMaxRunSize, &options->settings.population, error);
    case kGenerations:
      return ParseInt("generations", value, kMaxRunSize, &options->settings.generations, error);
    case kGenerality: {
      long long lists = 0;
      if (!ParseNumber("generality", value, 0, kMaxGeneralityLists, &lists, error)) {
        return false;
      }
      options->settings.generality = static_cast<int>(lists);
      return true;
    }
    case kJobs:
      return ParseInt("jobs", value, kMaxJobs, &options->jobs, error);
    case kReplay:
      options->replay = true;
      return ParseSeed("replay", value, &options->replay_seed, error);
    case kTrace:
      options->trace = true;
      return ParseSeed("trace", value, &options->trace_seed, error);
    case kTraceList:
      return ParseTraceList(value, &options->trace_list, error);
    case kSimplify:
      options->settings.simplify = true;
      return true;
    case kAlgorithmsCsv:
      return SetFileName("algorithms-csv", value, &options->algorithms_csv, error);
    case kRunsCsv:
      return SetFileName("runs-csv", value, &options->runs_csv, error);
    case kSummaryCsv:
      return SetFileName("summary-csv", value, &options->summary_csv, error);
    case kPlot:
      return SetFileName("plot", value, &options->plot, error);
    case kDot:
      return SetFileName("dot", value, &options->dot, error);
    case kReport:
      return SetFileName("report", value, &options->report, error);
    case kShard:
      return ParseShard(value, options, error);
    case kCheckpoint:
      return SetFileName("checkpoint", value, &options->checkpoint, error);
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

bool AnyGiven(const std::set<int>& given, std::initializer_list<int> ids) {
  return std::any_of(ids.begin(), ids.end(), [&given](int id) { return given.count(id) > 0; });
}

// An empty name would name no file at all.
bool CheckInputNames(const StudyOptions& options, std::string* error) {
  const std::pair<const char*, const std::vector<std::string>*> inputs[] = {
      {"--merge", &options.merge},
      {"--compare", &options.compare},
      {"--against", &options.against},
  };
  for (const auto& [option, files] : inputs) {
    if (std::find(files->begin(), files->end(), "") != files->end()) {
      *error = std::string(option) + " was given an empty file name";
      return false;
    }
  }
  return true;
}

// A comparison reads two non-empty sets of files and writes only the
// comparison, its plot and its report.
bool CheckComparison(const StudyOptions& options, const std::set<int>& given, std::string* error) {
  if (!AnyGiven(given, {kCompare, kAgainst})) {
    return true;
  }
  if (AnyGiven(given, {kSeeds, kPopulation, kGenerations, kGenerality, kJobs, kMerge, kRunsCsv,
                       kDot, kShard, kCheckpoint})) {
    *error =
        "--compare and --against take their settings from their files, and no --seeds, "
        "--population, --generations, --generality, --jobs, --merge, --runs-csv or --dot";
    return false;
  }
  const std::pair<const char*, const std::vector<std::string>*> sets[] = {
      {"--compare", &options.compare},
      {"--against", &options.against},
  };
  for (const auto& [option, files] : sets) {
    if (files->empty()) {
      *error = std::string(option) + " wants the per-run files of a study, and has none";
      return false;
    }
  }
  return true;
}

bool CheckCombination(const StudyOptions& options, const std::set<int>& given, std::string* error) {
  const std::initializer_list<int> study_only = {
      kSeeds,      kGenerality, kJobs, kMerge,  kCompare,       kAgainst, kRunsCsv,
      kSummaryCsv, kPlot,       kDot,  kReport, kAlgorithmsCsv, kShard,   kCheckpoint};
  if (options.replay &&
      (AnyGiven(given, study_only) || AnyGiven(given, {kSimplify, kTrace, kTraceList}))) {
    *error = "--replay takes no other options than --population and --generations";
    return false;
  }
  if (options.trace && AnyGiven(given, study_only)) {
    *error =
        "--trace takes no other options than --population, --generations, --simplify and "
        "--trace-list";
    return false;
  }
  if (!options.trace && given.count(kTraceList) > 0) {
    *error = "--trace-list goes with --trace";
    return false;
  }
  if (!options.merge.empty() &&
      AnyGiven(given, {kSeeds, kPopulation, kGenerations, kGenerality, kJobs, kRunsCsv, kSimplify,
                       kShard, kCheckpoint})) {
    *error =
        "--merge takes its settings from its files, and no --seeds, --population, "
        "--generations, --generality, --jobs, --runs-csv, --simplify, --shard or --checkpoint";
    return false;
  }
  if (AnyGiven(given, {kCompare, kAgainst}) && AnyGiven(given, {kSimplify, kAlgorithmsCsv})) {
    *error = "--compare and --against take no --simplify or --algorithms-csv";
    return false;
  }
  if (options.merge.empty() && !options.trace && !options.settings.simplify &&
      !options.algorithms_csv.empty()) {
    *error = "--algorithms-csv needs --simplify";
    return false;
  }
  return CheckComparison(options, given, error) && CheckInputNames(options, error);
}

}  // namespace

bool ParseStudyOptions(int argc, char* argv[], StudyOptions* options, std::string* error) {
  StudyOptions parsed;
  parsed.command.assign(argv, argv + argc);
  std::string unused;
  SeedList::Parse("1-100", &parsed.seeds, &unused);
  parsed.jobs = AvailableProcessors();
  parsed.trace_list = kDefaultTraceList;
  std::set<int> given;
  optind = 0;  // glibc: a full reset, also of the scan inside a word
  opterr = 0;
  int id = 0;
  while ((id = getopt_long(argc, argv, "+:h", kLongOptions, nullptr)) != -1) {
    if (id == '?') {
      *error = "unknown option '" + Offending(argc, argv) + "'";
      return false;
    }
    if (id == ':') {
      *error = "option '" + Offending(argc, argv) + "' needs a value";
      return false;
    }
    given.insert(id);
    if (id == kMerge || id == kCompare || id == kAgainst) {
      TakeFiles(argc, argv, optarg,
                id == kMerge     ? &parsed.merge
                : id == kCompare ? &parsed.compare
                                 : &parsed.against);
    } else if (!ApplyOption(id, optarg, &parsed, error)) {
      return false;
    }
  }
  if (optind < argc) {
    *error = std::string("unexpected argument '") + argv[optind] + "'";
    return false;
  }
  if (!CheckCombination(parsed, given, error)) {
    return false;
  }
  *options = std::move(parsed);
  return true;
}

const std::string& StudyUsage() {
  using std::to_string;
  static const std::string kUsage =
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
      "\n"
      "  --seeds LIST         seeds and inclusive ranges, e.g. 3,17,40-49; each from\n"
      "                       0 to " +
      to_string(SeedList::kMaxSeed) + ", none twice, at most " + to_string(SeedList::kMaxRuns) +
      " runs\n"
      "                       (default 1-100)\n"
      "  --population P       programs per generation, 1 to " +
      to_string(kMaxRunSize) + " (default " + to_string(kDefaultPopulation) +
      ")\n"
      "  --generations G      generations bred after the first, 1 to " +
      to_string(kMaxRunSize) +
      "\n"
      "                       (default " +
      to_string(kDefaultGenerations) +
      ")\n"
      "  --generality N       test lists of each length " +
      to_string(kMinGeneralityLength) + " to " + to_string(kMaxGeneralityLength) +
      " that every\n"
      "                       generation's best program is measured on: all the\n"
      "                       permutations when there are at most N, else N drawn\n"
      "                       from a fixed sample; 0 to " +
      to_string(kMaxGeneralityLists) +
      " (9!), 0 for none\n"
      "                       (default " +
      to_string(StudySettings().generality) +
      ")\n"
      "  --jobs J             runs at once (default: the processors available)\n"
      "  --shard K/N          run only the K-th, from 0, of N contiguous parts of the\n"
      "                       seed list, as equal as whole runs allow\n"
      "  --checkpoint FILE    append each finished run to FILE, and run only the\n"
      "                       seeds FILE does not hold yet\n"
      "  --runs-csv FILE      write one row per run and generation\n"
      "  --summary-csv FILE   write one row per generation, as in the tables\n"
      "  --plot FILE          draw the summary as an SVG picture (needs gnuplot)\n"
      "  --dot FILE           write the best final program as a Graphviz graph, with\n"
      "                       its simplified program beside it under --simplify\n"
      "  --simplify           simplify each run's final best program to a smallest\n"
      "                       equivalent one (the same pass from every state of\n"
      "                       lengths " +
      to_string(kMinEquivalenceLength) + " to " + to_string(kMaxEquivalenceLength) +
      "), and end the tables with one row per\n"
      "                       algorithm: the runs whose simplified programs are\n"
      "                       equivalent\n"
      "  --algorithms-csv FILE  write the algorithms' rows (needs --simplify)\n"
      "  --report FILE        write the whole study as one self-contained HTML page:\n"
      "                       the settings, the plot, the tables, the generality\n"
      "                       map, the best program and its trace (needs gnuplot)\n"
      "  --merge FILE...      read the --runs-csv files of earlier studies, up to the\n"
      "                       next option, and report on all their runs as one\n"
      "                       study, running nothing\n"
      "  --compare FILE...    read the --runs-csv files of one study (A), as --merge\n"
      "                       does, and compare it with the study of --against\n"
      "  --against FILE...    the --runs-csv files of the other study (B); the\n"
      "                       comparison tests, per generation, the solved runs and\n"
      "                       the general ones (Fisher's exact test) and the best\n"
      "                       scores (Mann-Whitney U, A12), Holm-adjusted over the\n"
      "                       generations, runs nothing, and writes its table to\n"
      "                       --summary-csv and both setups to --plot\n"
      "  --replay SEED        write the report of that one run as Quorvane writes it\n"
      "                       for that clock second, without the prompt, and exit\n"
      "  --trace SEED         print the final best program of that one run (the\n"
      "                       simplified one under --simplify) sorting a list, pass\n"
      "                       by pass, and exit\n"
      "  --trace-list LIST    the list to trace: 0 to L-1 in some order, L from " +
      to_string(kMinTraceLength) + " to " + to_string(kMaxTraceLength) +
      "\n"
      "                       (default " +
      TraceListText(kDefaultTraceList) +
      ")\n"
      "  -h, --help           show this text and exit\n"
      "\n"
      "A run with seed S is the run Quorvane makes when its clock reads S, with the\n"
      "given population and generations. Files appear only when the study has\n"
      "finished, but for the checkpoint, which keeps every finished run through\n"
      "any interruption. Exit status: 0 done, 1 a run or an output failed, 2 bad\n"
      "input.\n";
  return kUsage;
}

}  // namespace study
