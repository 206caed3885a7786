#ifndef QUORVANE_STUDY_APP_STUDYWORKER_H_
#define QUORVANE_STUDY_APP_STUDYWORKER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "posix/Status.h"
#include "posix/WorkerPool.h"
#include "record/Generality.h"
#include "record/Simplify.h"
#include "record/StudySettings.h"
#include "report/StudyCsv.h"

namespace study {

// What a study's worker does with one task, and how a pool of them ended,
// shared by a study and an experiment.

// What a worker that ran out of memory sends instead of its run's rows:
// short enough to need no allocation, and never a row of a per-run file.
extern const char kWorkerOutOfMemory[];

// What a worker sends its parent for the run of `seed` under `settings`:
// the record of WorkerRecord.h, with the run's rows in `layout` unless that
// is null (no file needs them), those of a file of `mark`, and the setup
// named `setup` (empty outside an experiment); or, for a run whose rows no per-run file may hold,
// why, after kWorkerRefusal. The run's programs are measured through `cache`, unless it is null; a
// worker keeps one cache for all its runs.
std::string WorkerRecordOf(unsigned seed, const StudySettings& settings, const std::string& setup,
                           const RunsLayout* layout, const RunsFileMark* mark,
                           GeneralityCache* cache);

// What a worker's progress notes say while it simplifies the program of
// `size` nodes of the run of `seed`.
std::string SimplifyingText(unsigned seed, std::size_t size, const SimplifyPlace& place);

// What begins a worker's refusal of its run, and never a row.
extern const char kWorkerRefusal[];
// Failed with the worker's reason when `text` is a refusal; ok otherwise.
Status WorkerRefusal(const std::string& text);

// The name of the run that the pool's task `index` makes, as a failure
// names it: "seed 7", or "t7 seed 7" in an experiment.
using RunName = std::function<std::string(std::size_t index)>;

// How the pool ended, as a status; done is ok unless a stop signal came
// late. A failure names its run by `run_name`, when it belongs to one of
// the pool's `tasks`.
Status PoolStatus(const PoolOutcome& outcome, std::size_t tasks, const RunName& run_name);

// The memory each worker may hold: `worker_memory` bytes, or when that is 0
// the default share of the machine for `jobs` workers.
std::uint64_t WorkerMemory(std::uint64_t worker_memory, int jobs);
// How a pool that failed for want of memory ends: the run that ran out, as
// `run` names it ("the run of seed 13"), against the limit `limit`; or, when
// a limit this process was given is lower (MemoryLimitIsOwn), "out of
// memory" alone, as main says it when memory runs out anywhere.
Status OutOfMemory(const std::string& run, std::uint64_t limit);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_STUDYWORKER_H_
