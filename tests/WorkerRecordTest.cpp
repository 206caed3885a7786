/*
 * Round-trips a run and its CSV rows through one byte string, and checks that damaged or
 * unexpected bytes are refused. Each test starts from the run Sample builds; EncodeWorkerRecord
 * packs it with its rows, and DecodeWorkerRecord reads it back against the seed and settings the
 * reader expects. Runs are compared mainly by the rows they print, and refusals go through
 * Decodes, which keeps only the verdict.
 */
#include "app/WorkerRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "StudySupport.h"
#include "record/RunRecord.h"
#include "report/StudyCsv.h"

namespace study {
namespace {

// A population of 10, 2 generations bred, 1000 lists of each length,
// simplified.
const StudySettings kSettings = SettingsOf(10, 2, 1000, true);

// Every field a record holds set, the population's figures in every
// generation.
RunRecord Sample() {
  RunRecord run;
  // The largest 32-bit unsigned value, so a seed squeezed through a signed or narrower type would
  // not come back equal.
  run.seed = 4294967295U;
  // The starting population and the 2 bred generations of kSettings make three entries.
  run.generations.resize(3);
  // The third figure is the tree's size in words: 8 PROC2 and 9 SR make 17. The later generations
  // keep to this too, with 9 and 5.
  run.generations[0] = {
      60,
      20,
      17,
      {},
      PopulationFigures{9.25, 40, 10},
      "PROC2 PROC2 PROC2 PROC2 PROC2 PROC2 PROC2 PROC2 SR SR SR SR SR SR SR SR SR"};
  run.generations[1] = {
      54, 4, 9, {}, PopulationFigures{7.5, 31, 8}, "IBR IBL IAE PROC2 SR MR ML SR MR"};
  run.generations[2] = {41, 0, 5, {}, PopulationFigures{5.0, 12, 3}, "PROC2 SR PROC2 MR MR"};
  // Descending from 1000, no two entries are equal, so a shifted or swapped count would show.
  for (std::size_t i = 0; i < run.generations[2].sorted.size(); ++i) {
    run.generations[2].sorted[i] = static_cast<int>(1000 - i);
  }
  // The last generation's tree again, whose five words match the size 5 recorded there.
  run.final_tree = "PROC2 SR PROC2 MR MR";
  run.simplified_tree = "PROC2 SR MR";
  run.simplified_sorted = run.generations[2].sorted;
  // One entry goes from 990 to 17, so the simplified counts cannot pass for the last generation's.
  run.simplified_sorted[10] = 17;
  run.setup = "wide";
  return run;
}

// Must stay below kSettings: constants in one source file are initialised in the order they are
// defined.
const std::string kRows = RunsCsvRows(Sample(), kSettings, ExperimentRunsLayout());

// The per-run file's rows of a record: every field it prints.
std::string Printed(const RunRecord& run) {
  return RunsCsvRows(run, kSettings, ExperimentRunsLayout());
}

bool Decodes(const std::string& bytes, unsigned seed = Sample().seed,
             const StudySettings& settings = kSettings) {
  RunRecord run;
  std::string rows;
  return DecodeWorkerRecord(bytes, seed, settings, &run, &rows);
}

TEST(WorkerRecordTest, ARecordReadsBackAsTheRunAndTheRowsItWasMadeOf) {
  const RunRecord sent = Sample();
  RunRecord received;
  std::string rows;
  ASSERT_TRUE(
      DecodeWorkerRecord(EncodeWorkerRecord(sent, kRows), sent.seed, kSettings, &received, &rows));
  EXPECT_EQ(Printed(received), Printed(sent));
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(received.setup, sent.setup);
  // The mean size is compared directly, as a double, and only after the assertion shows there are
  // figures to read.
  for (std::size_t g = 0; g < sent.generations.size(); ++g) {
    ASSERT_TRUE(received.generations[g].population.has_value());
    EXPECT_EQ(received.generations[g].population->mean_size,
              sent.generations[g].population->mean_size);
  }
}

// Without rows, as when no file needs them, and without the population's
// figures, as in a record read from an older file.
TEST(WorkerRecordTest, ARecordWithoutRowsOrPopulationReadsBack) {
  RunRecord sent = Sample();
  for (GenerationRecord& figures : sent.generations) {
    figures.population.reset();
  }
  RunRecord received;
  // Starts non-empty to show that decoding a record without rows clears what the caller's string
  // held.
  std::string rows = "left over";
  ASSERT_TRUE(
      DecodeWorkerRecord(EncodeWorkerRecord(sent, ""), sent.seed, kSettings, &received, &rows));
  EXPECT_EQ(rows, "");
  EXPECT_EQ(Printed(received), Printed(sent));
  EXPECT_FALSE(received.generations[1].population.has_value());
}

// Cut anywhere, a record is refused; so is every one with a byte changed,
// which its checksum catches wherever the byte is.
TEST(WorkerRecordTest, ATruncatedOrChangedRecordIsRefused) {
  const std::string good = EncodeWorkerRecord(Sample(), kRows);
  // The untouched record must decode, or the refusals below would prove nothing.
  ASSERT_TRUE(Decodes(good));
  for (std::size_t size = 0; size < good.size(); ++size) {
    ASSERT_FALSE(Decodes(good.substr(0, size))) << size;
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string changed = good;
    // Flipping one bit always gives a different byte: 0x41 becomes 0x51.
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    ASSERT_FALSE(Decodes(changed)) << at;
  }
  // Bytes after a complete record are refused too, be it a single zero or a second good record.
  EXPECT_FALSE(Decodes(good + '\0'));
  EXPECT_FALSE(Decodes(good + good));
}

// Well-formed records with their checksums, of runs the parent did not ask
// for or could not summarise.
TEST(WorkerRecordTest, ARecordOfAnotherRunIsRefused) {
  // The change is made before encoding, so the checksum fits the changed run and the refusal has
  // to come from its contents.
  const auto with = [](void (*change)(RunRecord*)) {
    RunRecord run = Sample();
    change(&run);
    return EncodeWorkerRecord(run, kRows);
  };
  StudySettings unsimplified = kSettings;
  unsimplified.simplify = false;
  StudySettings longer = kSettings;
  // Three bred generations would need four entries, and the sample has three.
  longer.generations = 3;
  // The final trees fail in different ways: "PROC2 SR" lacks an argument, "PROC2 SR MR" is whole
  // but has 3 words where 5 are recorded, and the one ending in XX has 5 words but an unknown one.
  const struct {
    const char* what;
    std::string bytes;
    unsigned seed;
    StudySettings settings;
  } cases[] = {
      {"another seed", with([](RunRecord*) {}), 7, kSettings},
      {"other generations", with([](RunRecord*) {}), Sample().seed, longer},
      {"a generation short", with([](RunRecord* run) { run->generations.pop_back(); }),
       Sample().seed, kSettings},
      {"simplified, not asked to be", with([](RunRecord*) {}), Sample().seed, unsimplified},
      {"not simplified", with([](RunRecord* run) { run->simplified_tree.clear(); }), Sample().seed,
       kSettings},
      {"a final tree not whole", with([](RunRecord* run) { run->final_tree = "PROC2 SR"; }),
       Sample().seed, kSettings},
      {"a final tree not of its size",
       with([](RunRecord* run) { run->final_tree = "PROC2 SR MR"; }), Sample().seed, kSettings},
      {"an unknown kind", with([](RunRecord* run) { run->final_tree = "PROC2 SR PROC2 MR XX"; }),
       Sample().seed, kSettings},
      {"a simplified program not whole",
       with([](RunRecord* run) { run->simplified_tree = "PROC2"; }), Sample().seed, kSettings},
      {"population figures in some generations only",
       with([](RunRecord* run) { run->generations[1].population.reset(); }), Sample().seed,
       kSettings},
      {"a text", "out of memory", Sample().seed, kSettings},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Decodes(c.bytes, c.seed, c.settings)) << c.what;
  }
}

}  // namespace
}  // namespace study
