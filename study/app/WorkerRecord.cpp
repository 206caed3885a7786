/*
 * Packs a run's record and its rows into one byte string, and unpacks and checks such a string.
 * The stream carries no field names or types, so the reads in DecodeWorkerRecord and GetGeneration
 * must match the writes in EncodeWorkerRecord and PutGeneration in order and in width; a change to
 * one side needs the same change to the other. Decoding tests the tag and the checksum before it
 * reads a field, and Fits judges the values only once the bytes are used up.
 */
#include "app/WorkerRecord.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "record/Generality.h"
#include "record/TreeText.h"
#include "report/Crc32c.h"

namespace study {

namespace {

constexpr char kTag[] = "QVR2";
// sizeof counts the terminating NUL, which is not written: 5 - 1 = 4 bytes.
constexpr std::size_t kTagSize = sizeof kTag - 1;

// Appends values in the machine's own order.
class Writer {
 public:
  // The type of the argument decides how many bytes are written, which is why callers cast to
  // fixed-width types.
  template <typename T>
  void Put(T value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  // The length goes first, so the text may hold any byte, NUL included: "ab" takes 4 + 2 = 6
  // bytes.
  void PutText(const std::string& text) {
    Put(static_cast<std::uint32_t>(text.size()));
    bytes_ += text;
  }
  void PutCounts(const GeneralityCounts& counts) {
    for (const int count : counts) {
      Put(static_cast<std::int32_t>(count));
    }
  }
  void PutRaw(const char* bytes, std::size_t size) { bytes_.append(bytes, size); }
  // The checksum is computed before Put appends it, so it covers everything but itself. The buffer
  // is then moved out, which makes this the Writer's last call.
  std::string Finish() {
    Put(Crc32c(bytes_));
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
};

// Reads what a Writer wrote; every read past the end fails, and so does
// every read after it.
class Reader {
 public:
  // Keeps a view, not a copy: the bytes must outlive the Reader.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  bool Get(T* value) {
    // at_ never passes the end, so the subtraction cannot wrap.
    if (bytes_.size() - at_ < sizeof *value) {
      return false;
    }
    // Fields follow texts of any length and may be unaligned, so the value is copied rather than
    // read through a cast pointer.
    std::memcpy(value, bytes_.data() + at_, sizeof *value);
    at_ += sizeof *value;
    return true;
  }
  bool GetInt(int* value) {
    std::int32_t read = 0;
    return Get(&read) && (*value = read, true);
  }
  bool GetText(std::string* text) {
    std::uint32_t size = 0;
    // The length is held against the bytes left before anything is assigned: a length of 9 with 7
    // bytes left is refused.
    if (!Get(&size) || bytes_.size() - at_ < size) {
      return false;
    }
    text->assign(bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  // No count is stored; both sides rely on the fixed length of GeneralityCounts.
  bool GetCounts(GeneralityCounts* counts) {
    for (int& count : *counts) {
      if (!GetInt(&count)) {
        return false;
      }
    }
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

void PutGeneration(const GenerationRecord& figures, Writer* writer) {
  writer->Put(static_cast<std::int32_t>(figures.average));
  writer->Put(static_cast<std::int32_t>(figures.best));
  writer->Put(static_cast<std::int32_t>(figures.size));
  writer->PutCounts(figures.sorted);
  // Absent figures are written as defaults behind a 0 flag, so the fields before the program take
  // the same space in every generation.
  const PopulationFigures population = figures.population.value_or(PopulationFigures());
  writer->Put(static_cast<std::uint8_t>(figures.population.has_value() ? 1 : 0));
  writer->Put(population.mean_size);
  writer->Put(static_cast<std::int32_t>(population.largest_size));
  writer->Put(static_cast<std::int32_t>(population.distinct_trees));
  writer->PutText(figures.program);
}

bool GetGeneration(Reader* reader, GenerationRecord* figures) {
  std::uint8_t present = 0;
  PopulationFigures population;
  // The || chain fixes the order of the reads and stops at the first that fails. A flag other than
  // 0 or 1 is refused too.
  if (!reader->GetInt(&figures->average) || !reader->GetInt(&figures->best) ||
      !reader->GetInt(&figures->size) || !reader->GetCounts(&figures->sorted) ||
      !reader->Get(&present) || present > 1 || !reader->Get(&population.mean_size) ||
      !reader->GetInt(&population.largest_size) || !reader->GetInt(&population.distinct_trees) ||
      !reader->GetText(&figures->program)) {
    return false;
  }
  if (present == 1) {
    figures->population = population;
  }
  return true;
}

// Whether `text` is one whole tree of `size` nodes (any size when it is
// negative) and no deeper than a tree may be.
bool WholeTree(const std::string& text, long long size) {
  std::vector<Nodes> kinds;
  return ParsePreorderKinds(text, &kinds) &&
         (size < 0 || kinds.size() == static_cast<std::size_t>(size)) &&
         TreeLevels(kinds) <= kMaxTreeLevels;
}

// The checks of DecodeWorkerRecord on a record read whole.
bool Fits(const RunRecord& run, unsigned seed, const StudySettings& settings) {
  // The count is tested before generations[0] and back() are used below. A study of 50 generations
  // needs 51 records, the extra one for the start.
  if (run.seed != seed ||
      run.generations.size() != static_cast<std::size_t>(settings.generations) + 1) {
    return false;
  }
  // The first generation sets the pattern that the rest must follow.
  const bool population = run.generations[0].population.has_value();
  for (const GenerationRecord& figures : run.generations) {
    if (figures.population.has_value() != population) {
      return false;
    }
  }
  if (!WholeTree(run.final_tree, run.generations.back().size) ||
      run.generations.back().program != run.final_tree) {
    return false;
  }
  // The record holds no size for the simplified tree, so -1 accepts any.
  return settings.simplify
             ? WholeTree(run.simplified_tree, -1)
             : run.simplified_tree.empty() && run.simplified_sorted == GeneralityCounts{};
}

}  // namespace

std::string EncodeWorkerRecord(const RunRecord& run, const std::string& rows) {
  Writer writer;
  writer.PutRaw(kTag, kTagSize);
  writer.Put(static_cast<std::uint32_t>(run.seed));
  writer.Put(static_cast<std::uint32_t>(run.generations.size()));
  for (const GenerationRecord& figures : run.generations) {
    PutGeneration(figures, &writer);
  }
  writer.PutText(run.final_tree);
  writer.PutText(run.simplified_tree);
  writer.PutCounts(run.simplified_sorted);
  writer.PutText(run.setup);
  writer.PutText(rows);
  return writer.Finish();
}

bool DecodeWorkerRecord(const std::string& bytes, unsigned seed, const StudySettings& settings,
                        RunRecord* run, std::string* rows) {
  constexpr std::size_t kCrcSize = sizeof(std::uint32_t);
  // At least 4 + 4 = 8 bytes are needed, which keeps the subtraction for `body` from wrapping.
  if (bytes.size() < kTagSize + kCrcSize || bytes.compare(0, kTagSize, kTag) != 0) {
    return false;
  }
  // Of 100 bytes, the body is the first 96, tag included, and the checksum the last 4.
  const std::string_view body(bytes.data(), bytes.size() - kCrcSize);
  std::uint32_t crc = 0;
  std::memcpy(&crc, bytes.data() + body.size(), kCrcSize);
  if (Crc32c(body) != crc) {
    return false;
  }
  Reader reader(body.substr(kTagSize));
  std::uint32_t generations = 0;
  // The count must match the settings before it sizes the vector, so the bytes alone cannot ask
  // for a huge allocation.
  if (!reader.Get(&run->seed) || !reader.Get(&generations) ||
      generations != static_cast<std::uint32_t>(settings.generations) + 1) {
    return false;
  }
  // Fresh records clear whatever a reused `*run` held; GetGeneration sets the population only when
  // present and would otherwise leave an old one.
  run->generations.assign(generations, GenerationRecord());
  for (GenerationRecord& figures : run->generations) {
    if (!GetGeneration(&reader, &figures)) {
      return false;
    }
  }
  // AtEnd refuses bytes left over after the rows, and Fits comes last because it needs every field
  // read. The rows themselves are not examined.
  return reader.GetText(&run->final_tree) && reader.GetText(&run->simplified_tree) &&
         reader.GetCounts(&run->simplified_sorted) && reader.GetText(&run->setup) &&
         reader.GetText(rows) && reader.AtEnd() && Fits(*run, seed, settings);
}

}  // namespace study
