#ifndef QUORVANE_STUDY_APP_WORKERRECORD_H_
#define QUORVANE_STUDY_APP_WORKERRECORD_H_

#include <cstddef>
#include <string>

#include "record/RunRecord.h"
#include "record/StudySettings.h"

namespace study {

// What a worker sends its parent for one run, so that the parent only
// gathers: the run's record in a compact binary form, which the parent
// orders, counts and summarises the runs by, and the run's rows of the
// per-run file as the worker formatted them, which the parent copies as
// opaque text and never reads. A record holds, in the machine's own order
// (worker and parent are one program on one machine):
//   a tag of 4 bytes naming the form, the seed, the generations held;
//   per generation the average, the best score, the best program's size,
//   the test lists of each length it sorts, whether the population's
//   figures are present and, present or not, its mean size, largest size
//   and distinct trees, and the best program;
//   the final tree and the simplified program as pre-order kinds, the
//   simplified program's sorted lists, the setup, the rows;
//   a CRC-32C (Crc32c) of every byte before it.
// Strings are a 32-bit length and their bytes.

// REQUIRES: `run` holds at least one generation.
std::string EncodeWorkerRecord(const RunRecord& run, const std::string& rows);

// Reads a record back into `*run` and `*rows`, and checks what the parent
// relies on: false, leaving them in no particular state, for bytes that are
// not exactly one whole record with its checksum, and for a record that is
// not a run of `seed` made under `settings`: its generations are not
// settings.generations + 1, it holds a simplified program exactly when
// settings.simplify does not, its trees are not whole, not of the sizes the
// record gives or deeper than kMaxTreeLevels, its last generation's program
// is not its final tree, or the population's figures are present in some
// generations only.
bool DecodeWorkerRecord(const std::string& bytes, unsigned seed, const StudySettings& settings,
                        RunRecord* run, std::string* rows);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_WORKERRECORD_H_
