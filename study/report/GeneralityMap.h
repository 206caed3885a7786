#ifndef QUORVANE_STUDY_REPORT_GENERALITYMAP_H_
#define QUORVANE_STUDY_REPORT_GENERALITYMAP_H_

#include <array>
#include <map>
#include <string>
#include <vector>

#include "record/Generality.h"
#include "record/RunRecord.h"

namespace study {

// Per generation, entry GeneralityIndex(L) is for lists of length L.
using GeneralityShares = std::array<double, kGeneralityLengths>;

// The median over runs, per generation and list length, of the share of
// that length's test lists that the generation's best program sorts. Fed
// one run at a time, it keeps per generation and length how many runs
// sorted each number of lists, never the runs themselves, so its memory is
// bounded by the distinct counts and not by the runs.
class GeneralityMedians {
 public:
  // REQUIRES: `settings.generality` > 0.
  explicit GeneralityMedians(const StudySettings& settings);

  // REQUIRES: `run` holds `settings.generations` + 1 generations, made with
  // `settings`.
  void Add(const RunRecord& run);

  int Runs() const { return runs_; }

  // One entry per generation, 0 first; each median interpolates as Quantile
  // does. REQUIRES: Runs() >= 1.
  std::vector<GeneralityShares> Medians() const;

 private:
  GeneralityCounts totals_;
  // [generation][length index]: sorted lists -> runs that sorted that many.
  std::vector<std::array<std::map<int, int>, kGeneralityLengths>> counts_;
  int runs_ = 0;
};

// The map as an SVG picture: generations across, lengths 2 to 12 down, each
// cell coloured by its share from 0 (dark) to 1 (light), with a legend.
// Every cell carries a <title> with its generation, length and exact share,
// which a browser shows on hover. More than kMaxMapColumns generations are
// thinned to every k-th one and the last, as the caption says.
// `gradient` names the legend's colour scale, an id that must be unique
// in the page, since a page may hold several maps.
// REQUIRES: `medians` is not empty.
constexpr int kMaxMapColumns = 100;
std::string GeneralityMapSvg(const std::vector<GeneralityShares>& medians,
                             const std::string& gradient);

// The generations the map draws: all of 0 to `count` - 1 up to
// kMaxMapColumns, otherwise every k-th and the last.
std::vector<int> MapGenerations(int count);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_GENERALITYMAP_H_
