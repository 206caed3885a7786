#include "app/StudyWorker.h"

#include <new>

#include "app/StudySignals.h"
#include "record/RunRecord.h"
#include "report/StudyCsv.h"

namespace study {

const char kWorkerOutOfMemory[] = "out of memory";

std::string WorkerRows(unsigned seed, const StudySettings& settings, GeneralityCache* cache) {
  try {
    RunRecord record = RecordCachedRun(seed, settings.Search(), cache);
    if (settings.simplify) {
      AddSimplifiedProgram(&record, cache != nullptr ? &cache->Suite() : nullptr, settings.passes);
    }
    return RunsCsvRows(record, settings);
  } catch (const std::bad_alloc&) {
    return {kWorkerOutOfMemory};
  }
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
    throw std::bad_alloc();  // a limit the study was given, which it cannot name
  }
  return Status::Failed(run + " ran out of memory (limit " + MemoryText(limit) + ")");
}

}  // namespace study
