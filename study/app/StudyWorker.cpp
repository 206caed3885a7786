/*
 * Turns one seed into the string a worker sends back, and turns the way a pool ended into a
 * Status. WorkerRecordOf gives one of three answers in the same string: an encoded record, a
 * refusal led by kWorkerRefusal, or kWorkerOutOfMemory alone. WorkerRefusal tells the second from
 * the others by its prefix, so that prefix has to stay distinct from the tag that opens a record.
 * PoolStatus and OutOfMemory word the failures that end the whole pool.
 */
#include "app/StudyWorker.h"

#include <unistd.h>

#include <new>

#include "app/StudySignals.h"
#include "app/WorkerRecord.h"
#include "posix/ProgressLine.h"
#include "record/RunRecord.h"
#include "report/StudyCsv.h"

namespace study {

// At 13 characters this fits the buffer that common standard libraries keep inside a std::string,
// so returning it after a bad_alloc does not allocate again.
const char kWorkerOutOfMemory[] = "out of memory";
const char kWorkerRefusal[] = "refused: ";

std::string WorkerRecordOf(unsigned seed, const StudySettings& settings, const std::string& setup,
                           const RunsLayout* layout, const RunsFileMark* mark,
                           GeneralityCache* cache) {
  try {
    RunRecord record = RecordCachedRun(seed, settings.Search(), cache);
    if (settings.simplify) {
      ProgressNotes notes(STDERR_FILENO);
      // The last generation's best program is the final tree.
      const auto size = static_cast<std::size_t>(record.generations.back().size);
      // The notes get a function rather than a text, so the string is built only when Update calls
      // for it. The size shown stays that of the program before simplification.
      AddSimplifiedProgram(&record, cache != nullptr ? &cache->Suite() : nullptr, settings.passes,
                           [&notes, seed, size](const SimplifyPlace& place) {
                             notes.Update([&] { return SimplifyingText(seed, size, place); });
                           });
    }
    // Set before the rows are formatted and the record encoded, since both are made from `record`.
    record.setup = setup;
    if (record.programs_cut) {
      return kWorkerRefusal + std::string("its best programs pass the ") +
             std::to_string(kRunProgramsLimit) + " bytes a run's record keeps by generation " +
             std::to_string(*record.programs_cut) + ", more than a per-run file takes of a run";
    }
    // Checked whether a file takes them or not, so that a run is refused
    // whatever the outputs.
    std::string rows =
        RunsCsvRows(record, settings, layout != nullptr ? *layout : CurrentRunsLayout(), mark);
    if (Status fits = RowsWithinLimit(rows); !fits.ok()) {
      return kWorkerRefusal + fits.Message();
    }
    // Without a layout the rows served only the limit check above, and an empty text takes their
    // place.
    return EncodeWorkerRecord(record, layout != nullptr ? rows : std::string());
  } catch (const std::bad_alloc&) {
    return {kWorkerOutOfMemory};
  }
}

std::string SimplifyingText(unsigned seed, std::size_t size, const SimplifyPlace& place) {
  return "seed " + std::to_string(seed) + ": simplifying its program of " + std::to_string(size) +
         " nodes, sweep " + std::to_string(place.sweep) + " at node " + std::to_string(place.node) +
         " of " + std::to_string(place.size);
}

Status WorkerRefusal(const std::string& text) {
  const std::string refusal = kWorkerRefusal;
  // compare clamps to the text's length, so a text shorter than the prefix is unequal rather than
  // out of range. "refused: too long" fails with "too long".
  if (text.compare(0, refusal.size(), refusal) != 0) {
    return Status::Ok();
  }
  return Status::Failed(text.substr(refusal.size()));
}

Status PoolStatus(const PoolOutcome& outcome, std::size_t tasks, const RunName& run_name) {
  switch (outcome.kind) {
    case PoolOutcome::kDone:
      return StopSignalStatus();
    case PoolOutcome::kStopped:
      return Status::Stopped(outcome.signal);
    case PoolOutcome::kFailed:
      break;
  }
  // An index of `tasks` or more belongs to no run, so run_name is never called with it.
  return Status::Failed(outcome.failed_index < tasks
                            ? "the run of " + run_name(outcome.failed_index) +
                                  " failed: " + outcome.failure
                            : "a worker failed: " + outcome.failure);
}

std::uint64_t WorkerMemory(std::uint64_t worker_memory, int jobs) {
  return worker_memory != 0 ? worker_memory : DefaultWorkerMemory(jobs);
}

Status OutOfMemory(const std::string& run, std::uint64_t limit) {
  if (!MemoryLimitIsOwn(limit)) {
    // A limit the study was given, which it cannot name: the study ends as
    // main ends it when memory runs out anywhere, "QuorvaneStudy: out of memory".
    return Status::Failed("out of memory");
  }
  return Status::Failed(run + " ran out of memory (limit " + MemoryText(limit) + ")");
}

}  // namespace study
