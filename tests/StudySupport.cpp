/*
 * Runs the built study binary as a child process and reduces what it writes to parts that tests
 * can compare exactly. Study passes its arguments through Options to RunProcess, while the text
 * helpers cut away the title, progress lines or CSV columns that may differ between equivalent
 * runs. The worker helpers instead poll a study that is still running, recognising its processes
 * by their current names. The functions in namespace study build expected settings columns and run
 * rows, with SettingRows() as the shared source of names and order.
 */
#include "StudySupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <thread>
#include <utility>

#include "posix/ChildProcess.h"
#include "record/TextFields.h"
#include "report/Crc32c.h"
#include "report/StudyCsv.h"

namespace {

// A study's worker is named "seed 7", an experiment's "t7 seed 7".
bool NamedForTheirSeeds(const std::vector<pid_t>& workers) {
  // An empty list passes, since all_of holds for no elements; the count that StartedWorkers checks
  // at its end catches that case.
  return std::all_of(workers.begin(), workers.end(), [](pid_t worker) {
    const std::string name = ProcessName(worker);
    return name.rfind("seed ", 0) == 0 || name.find(" seed ") != std::string::npos;
  });
}

}  // namespace

// The copy needs a directory that other users can enter and a file they can execute, hence 0755 on
// both. The user is changed last, and a failed ASSERT returns from this function before that
// happens.
void RunAsNobody(const ScratchDirectory& bin, ChildOptions* options) {
  options->argv[0] = bin.Write("QuorvaneStudy", ReadFile(options->argv[0]));
  ASSERT_EQ(chmod(bin.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(options->argv[0].c_str(), 0755), 0);
  options->user = kNobody;
}

ProcessResult Study(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment) {
  ChildOptions options = Options(With({QUORVANE_STUDY_BINARY}, args));
  options.environment = environment;
  return RunProcess(options);
}

ChildOptions Options(std::vector<std::string> argv) {
  ChildOptions options;
  options.argv = std::move(argv);
  return options;
}

void ExpectRefusal(const ProcessResult& result, const std::string& message) {
  EXPECT_TRUE(ExitedWith(result, 2)) << result.status;
  EXPECT_EQ(result.err, "QuorvaneStudy: " + message + " (see --help)\n");
  EXPECT_EQ(result.out, "");
}

// Text without a newline comes back whole, because npos + 1 wraps round to 0.
std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

bool IsProgressLine(const std::string& line) {
  // Compiled once, on the first call. regex_match must consume the whole line, so a message that
  // merely contains such text is kept. "runs 3/8, 2 from the checkpoint, 5 s elapsed, about 9 s
  // left" matches, with or without the setup prefixes.
  static const std::regex progress(
      "(setup [A-Za-z0-9_-]+, [0-9]+ of [0-9]+: )?"
      "(setup [^,]+, [0-9]+ of [0-9]+: )?"
      "runs [0-9]+/[0-9]+, ([0-9]+ from the checkpoint, )?[0-9]+ s elapsed, "
      "(about [0-9]+ s left|time left not known yet)");
  return std::regex_match(line, progress);
}

std::string WithoutProgress(const std::string& err) {
  std::string kept;
  for (const std::string& line : LinesOf(err)) {
    if (!IsProgressLine(line)) {
      kept += line + "\n";
    }
  }
  return kept;
}

void ExpectSameWritten(const Written& made, const Written& reference) {
  // A file the reference never asked for passes here, and the comparisons below then require
  // `made` to lack it too.
  for (const std::optional<std::string>* file :
       {&reference.runs, &reference.summary, &reference.dot, &reference.plot}) {
    EXPECT_TRUE(!file->has_value() || !(*file)->empty()) << "a reference file is empty";
  }
  EXPECT_EQ(made.runs, reference.runs);
  EXPECT_EQ(made.summary, reference.summary);
  EXPECT_EQ(made.dot, reference.dot);
  EXPECT_EQ(made.plot, reference.plot);
  EXPECT_EQ(WithoutFirstLine(made.out), WithoutFirstLine(reference.out));
}

std::string WithoutFileMark(const std::string& runs) {
  return WithoutColumn(WithoutColumn(runs, "runs"), "seed_list");
}

std::string WithoutColumn(const std::string& text, const std::string& name) {
  std::string kept;
  std::size_t column = 0;
  // The final newline is dropped before splitting, so that it does not yield an empty last row;
  // `text` must therefore end with one.
  for (const std::string& line : study::Split(text.substr(0, text.size() - 1), '\n')) {
    std::vector<std::string> cells = study::Split(line, ',');
    // Nothing kept yet means this is the header, where the column's position is found; the rows
    // after it reuse that position.
    if (kept.empty()) {
      column =
          static_cast<std::size_t>(std::find(cells.begin(), cells.end(), name) - cells.begin());
    }
    EXPECT_LT(column, cells.size()) << name;
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(column));
    kept += study::CsvLine(cells);
  }
  return kept;
}

std::string BeforeTheChecksum(const std::string& text) {
  std::string older = text;
  // Going through SettingRows() means that a setting added there is dropped here without being
  // listed. Each removal looks its column up by name again, since earlier removals shift the
  // positions.
  for (const study::SettingRow& row : study::SettingRows()) {
    if (!row.Is(&SearchSettings::population) && !row.Is(&SearchSettings::generations) &&
        !row.Is(&study::StudySettings::generality)) {
      older = WithoutColumn(older, row.Name());
    }
  }
  for (const char* name : {"mean_size", "largest_size", "distinct_trees", "checksum", "program",
                           "format", "oldest_reader", "runs", "seed_list"}) {
    older = WithoutColumn(older, name);
  }
  return older;
}

std::vector<std::vector<std::string>> Cells(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : LinesOf(csv)) {
    rows.push_back(study::Split(line, ','));
  }
  return rows;
}

// EXPECT_NE does not stop the caller: a missing name gives header.size(), which is not a valid
// index into the row.
std::size_t Column(const std::vector<std::string>& header, const std::string& name) {
  const auto at = std::find(header.begin(), header.end(), name);
  EXPECT_NE(at, header.end()) << name;
  return static_cast<std::size_t>(at - header.begin());
}

std::vector<std::string> Overriding(std::vector<std::string> args,
                                    const std::vector<std::string>& changes) {
  for (const std::string& change : changes) {
    // An entry without leading dashes is an option's value and goes with that option. For changes
    // {"--generality", "0"}, both "--generality" and "100" leave kSmallStudy before the new pair
    // is appended.
    if (change.rfind("--", 0) != 0) {
      continue;
    }
    const auto at = std::find(args.begin(), args.end(), change);
    if (at != args.end()) {
      // An option followed by another option, or by nothing, is a bare flag such as --simplify, so
      // one entry is erased instead of two. A value like "-1" still counts as a value, having a
      // single dash.
      const bool valued = at + 1 != args.end() && (at + 1)->rfind("--", 0) != 0;
      args.erase(at, at + (valued ? 2 : 1));
    }
  }
  return With(std::move(args), changes);
}

bool PlotsAvailable() { return !study::FindInPath("gnuplot").empty(); }

std::vector<pid_t> StartedWorkers(const Child& study) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::vector<pid_t> workers = WaitForChildren(study.pid(), 2);
  // The children are listed afresh on each pass, so the names are checked against the current
  // processes. The steady clock keeps the deadline unaffected by changes to the system time.
  while (!NamedForTheirSeeds(workers) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    workers = WaitForChildren(study.pid(), 2);
  }
  EXPECT_EQ(workers.size(), 2U);
  return workers;
}

std::string StoppedInARun(pid_t worker, const std::string& run_prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // kill fails once the worker no longer exists, which ends the wait early and leads to the
  // failure below.
  while (std::chrono::steady_clock::now() < deadline && kill(worker, SIGSTOP) == 0) {
    // SIGSTOP takes effect some time after kill returns, and a name read before then could change
    // again. The deadline is checked here too, because a worker that has exited never reaches
    // state 'T'.
    while (ProcessState(worker) != 'T' && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string name = ProcessName(worker);
    // The worker is still stopped on return, so the caller has to continue or kill it.
    if (name.rfind(run_prefix, 0) == 0) {
      return name;
    }
    kill(worker, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "worker " << worker << " was never stopped in a run named " << run_prefix;
  return "";
}

namespace study {

std::string SettingColumns() {
  std::string names;
  for (const SettingRow& row : SettingRows()) {
    names += (names.empty() ? "" : ",") + std::string(row.Name());
  }
  return names;
}

std::string SettingCells(const StudySettings& settings) {
  std::string cells;
  for (const SettingRow& row : SettingRows()) {
    // An empty string marks the first cell, so the first setting's text must not be empty or its
    // comma would be lost. The order is that of SettingColumns, which keeps cells under their
    // names.
    cells += (cells.empty() ? "" : ",") + row.Text(settings);
  }
  return cells;
}

StudySettings SettingsWith(const std::string& name, const std::string& text,
                           StudySettings settings) {
  const SettingRow* row = SettingNamed(name);
  if (row == nullptr || !row->Read(text, &settings)) {
    ADD_FAILURE() << "no row " << name << " takes '" << text << "'";
  }
  return settings;
}

std::string RunRows(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    // The last row is recognised by address, not by content, so an equal row earlier in the run
    // gets no checksum. Rows "a" and "b" give "a,,,2,2,,", then "b,", the checksum and ",,2,2,,".
    text += row + "," + (&row == &rows.back() ? RunChecksum(rows) : "") + ",,2,2,,\n";
  }
  return text;
}

std::string RunChecksum(const std::vector<std::string>& rows) {
  std::uint32_t crc = 0;
  for (const std::string& row : rows) {
    // Passing the previous value back in chains the rows, so their order and their newlines both
    // count towards the result.
    crc = Crc32c(row + "\n", crc);
  }
  // Eight digits and the terminating null. Small values are padded, 0x1a2b becoming "00001a2b".
  char text[9];
  std::snprintf(text, sizeof text, "%08" PRIx32, crc);
  return text;
}

}  // namespace study
