/*
 * Records the figures of a run generation by generation and converts such a record to text and
 * back. RecordRun gathers them through an observer and keeps the last best tree; EncodeRunRecord
 * writes them line by line, and DecodeRunRecord accepts that layout for the seed and generation
 * count its caller expects. A failed decode may leave the output record partly overwritten, so its
 * contents count only after a true result.
 */
#include "RunRecord.h"

#include <charconv>
#include <cstddef>
#include <sstream>

#include "Program.h"
#include "Run.h"
#include "TreeText.h"

namespace {

// Empty parts are kept, so n separators give n + 1 parts: two blanks in a row yield an empty
// field, which then fails the field count or the number parse.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Plain decimal digits that fit in T, nothing else.
template <typename T>
bool ParseNumber(const std::string& text, T* value) {
  // `from_chars` would take a leading minus sign for a signed type, so the first character must be
  // a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  const char* end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, *value);
  // Overflow sets `ec`, and trailing characters leave `ptr` short of the end: "12x" stops at the x
  // and is refused.
  return result.ec == std::errc() && result.ptr == end;
}

bool DecodeGeneration(const std::string& line, GenerationRecord* generation) {
  const std::vector<std::string> fields = Split(line, ' ');
  if (fields.size() != 3 + generation->sorted.size()) {
    return false;
  }
  if (!ParseNumber(fields[0], &generation->average) || !ParseNumber(fields[1], &generation->best) ||
      !ParseNumber(fields[2], &generation->size)) {
    return false;
  }
  for (std::size_t i = 0; i < generation->sorted.size(); ++i) {
    if (!ParseNumber(fields[3 + i], &generation->sorted[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

RunRecord RecordRun(unsigned seed, int population, int generations) {
  RunRecord record;
  record.seed = seed;
  record.generations.reserve(static_cast<std::size_t>(generations) + 1);
  RunEvolution(seed, population, generations,
               [&record, generations](int generation, int average, const Program& best) {
                 GenerationRecord figures;
                 figures.average = average;
                 figures.best = best.Fitness;
                 figures.size = CountNodes(best.GetRoot());
                 record.generations.push_back(figures);
                 // Reports are numbered from 0, so equality marks the last one, which is the
                 // initial population when `generations` is 0.
                 if (generation == generations) {
                   record.final_tree = PreorderKinds(best.GetRoot());
                 }
               });
  return record;
}

int CountNodes(const TreeNode* node) {
  int count = 1;
  for (const TreeNode* child : node->Children) {
    count += CountNodes(child);
  }
  return count;
}

std::string EncodeRunRecord(const RunRecord& record) {
  std::ostringstream text;
  text << "run " << record.seed << ' ' << record.generations.size() << '\n';
  for (const GenerationRecord& generation : record.generations) {
    text << generation.average << ' ' << generation.best << ' ' << generation.size;
    for (const int sorted : generation.sorted) {
      text << ' ' << sorted;
    }
    text << '\n';
  }
  text << "tree " << record.final_tree << "\nend\n";
  return text.str();
}

bool DecodeRunRecord(const std::string& text, unsigned seed, int generations, RunRecord* record) {
  // For 2 generations `count` is 3 and 7 parts are needed: the header at 0, figures at 1 to 3, the
  // tree at 4, "end" at 5 and the empty part at 6. The size is tested first, which keeps the later
  // indexes in range.
  const std::size_t count = static_cast<std::size_t>(generations) + 1;
  const std::vector<std::string> lines = Split(text, '\n');
  // The header, the generations, the tree, "end" and the empty rest after it.
  if (lines.size() != count + 4 ||
      lines[0] != "run " + std::to_string(seed) + ' ' + std::to_string(count) ||
      lines[count + 2] != "end" || !lines[count + 3].empty() ||
      lines[count + 1].compare(0, 5, "tree ") != 0) {
    return false;
  }
  record->seed = seed;
  record->generations.assign(count, GenerationRecord());
  for (std::size_t g = 0; g < count; ++g) {
    if (!DecodeGeneration(lines[g + 1], &record->generations[g])) {
      return false;
    }
  }
  record->final_tree = lines[count + 1].substr(5);
  std::vector<Nodes> kinds;
  // The number of kinds must match the size on the last generation's line, so a tree that parses
  // but disagrees with its figures is rejected.
  return ParsePreorderKinds(record->final_tree, &kinds) &&
         kinds.size() == static_cast<std::size_t>(record->generations.back().size);
}
