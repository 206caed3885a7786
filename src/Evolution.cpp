#include "Evolution.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CompiledTree.h"
#include "Lexicase.h"
#include "Scoring.h"

namespace {

constexpr int kFitnessCeiling = 1000000;
constexpr int kStopBound = 2;  // rand() % 10 <= 2: 3 chances in 10

// A probability test: one draw, accepted when its remainder is at most `bound`.
bool DrawAtMost(int range, int bound) { return rand() % range <= bound; }

// Every pair compared, counted without branches. The list is padded to a
// fixed width with INT_MAX, which is below no value, and each row masks the
// lanes at or before its own index, so the rows vectorise.
template <int N>
int CountInversions(const int* list) {
  constexpr int kLanes = 16;
  int padded[kLanes];
  for (int i = 0; i < kLanes; ++i) {
    padded[i] = i < N ? list[i] : INT_MAX;
  }
  int counter = 0;
  for (int j = 0; j < N - 1; ++j) {
    const int pivot = padded[j];
    int row = 0;
    for (int k = 0; k < kLanes; ++k) {
      row += static_cast<int>(k > j) & static_cast<int>(padded[k] < pivot);
    }
    counter += row;
  }
  return counter;
}

int CountInversions(const int* list, int size) {
  int counter = 0;
  for (int j = 0; j < size; ++j) {
    for (int k = j + 1; k < size; ++k) {
      counter += list[k] < list[j] ? 1 : 0;
    }
  }
  return counter;
}

// The one-sided crossover: `program`'s whole tree and the subtree in slot
// `index` of `node`, a node of another program, change places.
void ExchangeRootWithSlot(Program& program, TreeNode* node, int index) {
  TreeNode* temp = program.GetRoot();
  program.SetRoot(node->Children[index]);
  node->Children[index] = temp;
}

// The inner node of `node`'s subtree that is `*k`-th in pre-order, or null
// when the subtree has no more than `*k` of them, `*k` then reduced by those.
TreeNode* InnerNodeAt(TreeNode* node, int* k) {
  if (node->GetNumChildren() == 0) {
    return nullptr;
  }
  if ((*k)-- == 0) {
    return node;
  }
  for (TreeNode* child : node->Children) {
    if (TreeNode* found = InnerNodeAt(child, k)) {
      return found;
    }
  }
  return nullptr;
}

int CountInnerNodes(const TreeNode* node) {
  int count = node->GetNumChildren() > 0 ? 1 : 0;
  for (const TreeNode* child : node->Children) {
    count += CountInnerNodes(child);
  }
  return count;
}

TreeNode* Choose(TreeNode* node, PickMethod pick) {
  return pick == PickMethod::kUniform ? Evolution::ChooseUniformNode(node)
                                      : Evolution::ChooseNode(node);
}

// The number of distinct texts among `texts`, by linear probing in a table of
// at least twice as many slots as texts.
int CountDistinct(const std::vector<std::string_view>& texts) {
  std::size_t slots = 1;
  while (slots < 2 * texts.size()) {
    slots *= 2;
  }
  constexpr std::size_t kEmpty = SIZE_MAX;
  std::vector<std::size_t> table(slots, kEmpty);
  const std::hash<std::string_view> hash;
  int distinct = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::size_t slot = hash(texts[i]) & (slots - 1);
    while (table[slot] != kEmpty && texts[table[slot]] != texts[i]) {
      slot = (slot + 1) & (slots - 1);
    }
    if (table[slot] == kEmpty) {
      table[slot] = i;
      ++distinct;
    }
  }
  return distinct;
}

SearchSettings WithPopulation(int p) {
  SearchSettings settings;
  settings.population = p;
  return settings;
}

}  // namespace

Evolution::Evolution(int p) : Evolution(WithPopulation(p)) {}

Evolution::Evolution(const SearchSettings& settings)
    : PopSize(settings.population), Settings(settings) {
  if (const std::optional<SettingsFault> fault = CheckSettings(settings)) {
    throw std::invalid_argument(FaultText(settings, *fault));
  }
  BuildPopulation();
}

void Evolution::BuildPopulation() {
  std::vector<Program> population;
  population.reserve(PopSize);
  for (int i = 0; i < PopSize; ++i) {
    population.push_back(NewProgram(i));
  }
  Population = std::move(population);
  Score();
}

// Ramped half-and-half: the depth limits 1 to D in turn, each run of D
// programs by the full and the grow method alternately.
Program Evolution::NewProgram(int index) const {
  GrowthRule rule = Growth(Settings);
  if (Settings.init == InitMethod::kRamped) {
    const int depth = Settings.tree_depth;
    rule.depth_limit = 1 + index % depth;
    rule.method = (index / depth) % 2 == 0 ? TreeMethod::kFull : TreeMethod::kGrow;
  }
  return Program(rule);
}

void Evolution::Score() {
  ResetFitnesses();
  std::vector<std::vector<int>> lists;
  lists.reserve(Settings.test_lists);
  for (int cycle = 0; cycle < Settings.test_lists; ++cycle) {
    lists.push_back(DrawTestList());
  }
  AddScores(lists);
}

void Evolution::EvaluatePopulation() { AddScores({DrawTestList()}); }

std::vector<int> Evolution::DrawTestList() const {
  const int lengths = Settings.max_length - Settings.min_length + 1;
  const int input_length = rand() % lengths + Settings.min_length;
  std::vector<int> input(input_length);
  std::iota(input.begin(), input.end(), 0);
  for (int i = 0; i < input_length; ++i) {
    const int element1 = rand() % input_length;
    const int element2 = rand() % input_length;
    std::swap(input[element1], input[element2]);
  }
  return input;
}

// Scoring draws nothing, so every list of a scoring can be drawn before any
// program runs, and each tree scored on all of them at once. Trees with the
// same pass codes score alike on the same lists and are left in the same
// state, so each distinct code is compiled and scored once. Only the last
// list's state outlasts the scoring, so only its state is kept. Under
// lexicase selection each program's score on each list is kept besides.
void Evolution::AddScores(const std::vector<std::vector<int>>& lists) {
  const bool by_list = Settings.selection == Selection::kLexicase;
  const std::size_t first_list = ListScores.size();
  if (by_list) {
    ListScores.resize(first_list + lists.size(), std::vector<int>(Population.size()));
  }
  if (Settings.max_length > kMaxScoredLength) {
    for (std::size_t k = 0; k < lists.size(); ++k) {
      for (std::size_t i = 0; i < Population.size(); ++i) {
        const int before = Population[i].Fitness;
        CalculateFitness(Population[i], lists[k], Settings.passes);
        if (by_list) {
          ListScores[first_list + k][i] = Population[i].Fitness - before;
        }
      }
    }
    return;
  }
  const std::vector<TestList> prepared(lists.begin(), lists.end());
  const int last_size = prepared.back().Size();
  // A code's score on each list (kept under lexicase only), their sum, and
  // the state its last pass on the last list leaves.
  struct CodeScores {
    int total = 0;
    std::vector<int> each;
    PassState last;
  };
  std::unordered_map<std::string, CodeScores> scores;
  scores.reserve(Population.size());
  for (std::size_t i = 0; i < Population.size(); ++i) {
    Program& program = Population[i];
    const auto [entry, first] = scores.try_emplace(PassCodes(program.GetRoot()));
    CodeScores& code = entry->second;
    if (first) {
      const CompiledTree tree(entry->first);
      const std::size_t last = prepared.size() - 1;
      for (std::size_t k = 0; k <= last; ++k) {
        const ListScore listed = k < last
                                     ? ScoreList(tree, prepared[k], Settings.passes)
                                     : ScoreList(tree, prepared[k], Settings.passes, &code.last);
        const int score = listed.least_disorder;
        code.total += score;
        if (by_list) {
          code.each.push_back(score);
        }
      }
    }
    program.Fitness += code.total;
    program.ProgramState.location = code.last.cursor;
    program.ProgramState.list.assign(code.last.elements, code.last.elements + last_size);
    for (std::size_t k = 0; by_list && k < code.each.size(); ++k) {
      ListScores[first_list + k][i] = code.each[k];
    }
  }
}

void Evolution::ResetFitnesses() {
  for (Program& program : Population) {
    program.Fitness = 0;
  }
  ListScores.clear();
}

int Evolution::EvaluateList(const std::vector<int>& list) {
  const int* data = list.data();
  switch (list.size()) {
    case 5:
      return CountInversions<5>(data);
    case 6:
      return CountInversions<6>(data);
    case 7:
      return CountInversions<7>(data);
    case 8:
      return CountInversions<8>(data);
    case 9:
      return CountInversions<9>(data);
    default:
      return CountInversions(data, static_cast<int>(list.size()));
  }
}

// The state before the first pass is never scored, and a sorted list does
// not end the passes early. The fresh state reuses the list's storage.
void Evolution::CalculateFitness(Program& program, const std::vector<int>& input) {
  CalculateFitness(program, input, kPassesPerList);
}

void Evolution::CalculateFitness(Program& program, const std::vector<int>& input, int passes) {
  State& state = program.ProgramState;
  state.location = 0;
  state.list.assign(input.begin(), input.end());
  int min_count = kFitnessCeiling;
  for (int attempt = 0; attempt < passes; ++attempt) {
    program.UpdateState();
    min_count = std::min(min_count, EvaluateList(state.list));
  }
  program.Fitness += min_count;
}

// The extra child of an odd remainder is scored and reported, and lexicase
// selection may choose it, but a tournament never draws it.
void Evolution::UpdatePopulation() {
  if (Settings.search == SearchMethod::kRandom) {
    BuildPopulation();
    return;
  }
  std::vector<Program> new_population;
  new_population.reserve(static_cast<std::size_t>(BredPopulation(Settings)));
  for (const int elite : Elites(Settings.elitism)) {
    new_population.push_back(Population[elite]);
  }
  // Every selection of a generation reads the same scores, so what one
  // lexicase selection finds of them serves the next.
  std::unique_ptr<Lexicase> lexicase;
  if (Settings.selection == Selection::kLexicase) {
    lexicase = std::make_unique<Lexicase>(ListScores, Population.size());
  }
  while (static_cast<int>(new_population.size()) < PopSize) {
    // The crossover copies the parents, so they are read in place rather
    // than copied out first.
    const Program& dad = Population[SelectParent(lexicase.get())];
    const Program& mom = Population[SelectParent(lexicase.get())];
    Breed(dad, mom, new_population);
  }
  Population = std::move(new_population);
  Score();
}

std::vector<int> Evolution::Elites(int count) const {
  if (count <= 0) {
    return {};
  }
  std::vector<int> order(Population.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [this](int a, int b) { return Population[a].Fitness < Population[b].Fitness; });
  order.resize(std::min(order.size(), static_cast<std::size_t>(count)));
  return order;
}

int Evolution::SelectParent(Lexicase* lexicase) const {
  return lexicase != nullptr ? lexicase->Select() : TournamentWinner(Settings.tournament);
}

// A child over the size limit is replaced after its mutation test, so the
// limit adds and removes no draw.
void Evolution::Breed(const Program& dad, const Program& mom,
                      std::vector<Program>& children) const {
  // A chance of P in 100 is a remainder of at most P - 1; at 100 no draw.
  const bool crossed = Settings.crossover >= 100 || DrawAtMost(100, Settings.crossover - 1);
  if (crossed) {
    // The children's own trees would be overwritten by the parents' copies
    // at once; only their draws count.
    for (int i = 0; i < 2; ++i) {
      SkipTreeDraws(0, Settings.tree_depth, Growth(Settings));
    }
  }
  Program baby1(dad);
  Program baby2(mom);
  if (crossed) {
    ExchangeSubtrees(baby1, baby2, Settings.pick);
  }
  Program* const babies[] = {&baby1, &baby2};
  const Program* const parents[] = {&dad, &mom};
  for (int i = 0; i < 2; ++i) {
    Program& baby = *babies[i];
    if (DrawAtMost(100, Settings.mutation - 1)) {
      Mutate(baby, Growth(Settings), Settings.pick);
    }
    if (Settings.max_size > 0 && CountNodes(baby.GetRoot()) > Settings.max_size) {
      baby = *parents[i];
    }
    baby.FixDepths();
    children.push_back(std::move(baby));
  }
}

Program Evolution::GetBestProgram() const {
  std::size_t best = 0;
  for (std::size_t i = 1; i < Population.size(); ++i) {
    if (Population[i].Fitness < Population[best].Fitness) {
      best = i;
    }
  }
  return Population[best];
}

// Divides by the programs actually summed: after a generation with an odd
// `PopSize` that is one more than `PopSize`. The sum of as many scores as
// an int counts, each below the tournament's ceiling, needs a wider type;
// their average does not.
int Evolution::GetAverage() const {
  long long total = 0;
  for (const Program& program : Population) {
    total += program.Fitness;
  }
  return static_cast<int>(total / static_cast<long long>(Population.size()));
}

// Every tree's kind codes are written one after another into one buffer, and
// the distinct ones counted in an open-addressed table of their places in it,
// so that no code is copied or allocated on its own.
PopulationFigures Evolution::GetPopulationFigures() const {
  std::string codes;
  std::vector<std::string_view> trees;
  trees.reserve(Population.size());
  std::vector<std::size_t> ends;
  ends.reserve(Population.size());
  for (const Program& program : Population) {
    AppendKindCodes(program.GetRoot(), &codes);
    ends.push_back(codes.size());
  }
  PopulationFigures figures;
  std::size_t start = 0;
  for (const std::size_t end : ends) {
    trees.emplace_back(codes.data() + start, end - start);
    figures.largest_size = std::max(figures.largest_size, static_cast<int>(end - start));
    start = end;
  }
  figures.mean_size = static_cast<double>(codes.size()) / static_cast<double>(Population.size());
  figures.distinct_trees = CountDistinct(trees);
  return figures;
}

Program Evolution::TournamentSelect(int n) const { return Population[TournamentWinner(n)]; }

int Evolution::TournamentWinner(int n) const {
  int min_fitness = kTournamentCeiling;
  int chosen_one = 0;
  const bool parsimony = Settings.parsimony == Parsimony::kLexicographic;
  // The winner's node count, counted at the first tie it meets; 0 until then.
  int chosen_size = 0;
  for (int i = 0; i < n; ++i) {
    const int this_try = rand() % PopSize;
    const int fitness = Population[this_try].Fitness;
    if (fitness < min_fitness) {
      chosen_one = this_try;
      min_fitness = fitness;
      chosen_size = 0;
    } else if (parsimony && fitness == min_fitness) {
      if (chosen_size == 0) {
        chosen_size = CountNodes(Population[chosen_one].GetRoot());
      }
      const int size = CountNodes(Population[this_try].GetRoot());
      if (size < chosen_size) {
        chosen_one = this_try;
        chosen_size = size;
      }
    }
  }
  return chosen_one;
}

// The slot indices are reduced by the roots' child counts, which equal those
// of the chosen nodes since every inner node has two children.
void Evolution::Crossover(const Program& dad, const Program& mom, Program& baby1, Program& baby2) {
  Crossover(dad, mom, baby1, baby2, PickMethod::kWalk);
}

void Evolution::Crossover(const Program& dad, const Program& mom, Program& baby1, Program& baby2,
                          PickMethod pick) {
  baby1 = dad;
  baby2 = mom;
  ExchangeSubtrees(baby1, baby2, pick);
}

void Evolution::ExchangeSubtrees(Program& baby1, Program& baby2, PickMethod pick) {
  const int baby1_num_children = baby1.GetRoot()->GetNumChildren();
  TreeNode* baby1_node = baby1_num_children > 0 ? Choose(baby1.GetRoot(), pick) : nullptr;
  const int baby2_num_children = baby2.GetRoot()->GetNumChildren();
  TreeNode* baby2_node = baby2_num_children > 0 ? Choose(baby2.GetRoot(), pick) : nullptr;

  if (baby1_node != nullptr && baby2_node != nullptr) {
    const int index1 = rand() % baby1_num_children;
    const int index2 = rand() % baby2_num_children;
    std::swap(baby1_node->Children[index1], baby2_node->Children[index2]);
  } else if (baby2_node != nullptr) {
    ExchangeRootWithSlot(baby1, baby2_node, rand() % baby2_num_children);
  } else if (baby1_node != nullptr) {
    ExchangeRootWithSlot(baby2, baby1_node, rand() % baby1_num_children);
  }
}

TreeNode* Evolution::ChooseNode(TreeNode* node) {
  if (DrawAtMost(10, kStopBound)) {
    return node;
  }
  const int random = rand() % node->GetNumChildren();
  TreeNode* child = node->GetChild(random);
  return child->GetNumChildren() > 0 ? ChooseNode(child) : node;
}

TreeNode* Evolution::ChooseUniformNode(TreeNode* node) {
  int k = rand() % CountInnerNodes(node);
  return InnerNodeAt(node, &k);
}

void Evolution::Mutate(Program& program) { Mutate(program, GrowthRule(), PickMethod::kWalk); }

// The stored depth of the site may be stale after a crossover; it is read as
// it stands. Below a site at depth 1 or more the default limit leaves room
// for a single leaf only.
void Evolution::Mutate(Program& program, const GrowthRule& rule, PickMethod pick) {
  TreeNode* root = program.GetRoot();
  if (root->GetNumChildren() <= 0) {
    program.GenerateProgram(rule);
    delete root;
    return;
  }
  TreeNode* MutateSite = Choose(root, pick);
  const int d = MutateSite->GetDepth();
  TreeNode* SubTreeRoot = GenerateTreeNode(d + 1, rule.depth_limit - 1 - d, rule);
  const int index = rand() % MutateSite->GetNumChildren();
  TreeNode* temp = MutateSite->Children[index];
  MutateSite->Children[index] = SubTreeRoot;
  delete temp;
}
