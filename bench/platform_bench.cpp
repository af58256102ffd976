// Collection access at growing sizes (constant per access, apart from the cache misses that an
// access in no particular order meets in a large collection), changes at growing sizes (the time
// per Add, Item and Remove at 10^4 and 10^5 items against 10^3 in the same run; goal: at most
// twice) and the cost of a late-bound call through the member tables next to the direct C++ call
// it replaces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/collection.h"
#include "platform/member_table.h"

namespace {

using tavlo::Collection;
using tavlo::Variant;

std::shared_ptr<Collection> filled(int64_t n, std::vector<std::string>& keys) {
  auto c = Collection::create();
  keys.clear();
  for (int64_t i = 0; i < n; ++i) {
    keys.push_back("Key" + std::to_string(i));
    c->add(Variant(static_cast<int32_t>(i)), keys.back());
  }
  return c;
}

void BM_CollectionPositional(benchmark::State& state) {
  std::vector<std::string> keys;
  auto c = filled(state.range(0), keys);
  const int32_t n = c->count();
  int32_t position = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->item(position));
    position = position == n ? 1 : position + 1;
  }
}
BENCHMARK(BM_CollectionPositional)->Arg(1000)->Arg(100000);

// Positions in a shuffled order: the floor for a keyed lookup in such an order. Both reach the
// item through one slot (of the list, or of the key index) and then the item itself.
void BM_CollectionPositionalShuffled(benchmark::State& state) {
  std::vector<std::string> keys;
  auto c = filled(state.range(0), keys);
  std::vector<int32_t> positions(keys.size());
  std::iota(positions.begin(), positions.end(), 1);
  std::shuffle(positions.begin(), positions.end(), std::mt19937(51));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->item(positions[i]).isEmpty());
    i = i + 1 == positions.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_CollectionPositionalShuffled)->RangeMultiplier(10)->Range(1000, 1000000);

// Present keys, in another case than they were stored in; shuffled, in an order unrelated to the
// order the items were added in, so that neither the key index nor the items are walked in
// memory order.
void lookUpPresentKeys(benchmark::State& state, bool shuffled) {
  std::vector<std::string> keys;
  auto c = filled(state.range(0), keys);
  for (auto& k : keys)
    k[0] = 'k';
  if (shuffled) std::shuffle(keys.begin(), keys.end(), std::mt19937(51));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->item(std::string_view(keys[i])).isEmpty());
    i = i + 1 == keys.size() ? 0 : i + 1;
  }
}

void BM_CollectionKeyed(benchmark::State& state) {
  lookUpPresentKeys(state, false);
}
BENCHMARK(BM_CollectionKeyed)->RangeMultiplier(10)->Range(1000, 1000000);

void BM_CollectionKeyedShuffled(benchmark::State& state) {
  lookUpPresentKeys(state, true);
}
BENCHMARK(BM_CollectionKeyedShuffled)->RangeMultiplier(10)->Range(1000, 1000000);

// Keys that are not in the collection, asked through contains() (no error thrown per lookup).
void BM_CollectionKeyedAbsent(benchmark::State& state) {
  std::vector<std::string> keys;
  auto c = filled(state.range(0), keys);
  for (auto& k : keys)
    k = "Absent" + k;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(51));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->contains(keys[i]));
    i = i + 1 == keys.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_CollectionKeyedAbsent)->RangeMultiplier(10)->Range(1000, 1000000);

// Changes at a steady size n, each round an Add, an Item and a Remove: the best time per
// operation of three passes, for each size.
constexpr int64_t kChangeSizes[] = {1000, 10000, 100000};
constexpr int kRounds = 20000;

using ChangeRound = void (*)(Collection&, const std::vector<std::string>& keys, int64_t n,
                             int round, std::mt19937& random);

void measureChanges(benchmark::State& state, ChangeRound changeRound) {
  std::map<int64_t, double> best;
  for (auto _ : state) {
    double total = 0;
    for (const int64_t n : kChangeSizes) {
      std::vector<std::string> keys;
      auto c = filled(n, keys);
      for (int64_t i = n; i < n + kRounds; ++i)
        keys.push_back("Key" + std::to_string(i));
      std::mt19937 random(97);
      const auto start = std::chrono::steady_clock::now();
      for (int round = 0; round < kRounds; ++round)
        changeRound(*c, keys, n, round, random);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      total += seconds;
      const double perOperation = seconds / (3.0 * kRounds);
      if (!best.contains(n) || perOperation < best[n]) best[n] = perOperation;
    }
    state.SetIterationTime(total);
  }
  for (const auto& [n, seconds] : best)
    state.counters["ns_per_op_" + std::to_string(n)] = seconds * 1e9;
  state.counters["ratio_1e4_to_1e3"] = best[10000] / best[1000];
  state.counters["ratio_1e5_to_1e3"] = best[100000] / best[1000];
}

// A keyed queue, as a program that takes its work items in order: add under a new key at the
// end, read an item halfway along by its key, remove the first by its key.
void BM_CollectionKeyedQueueChanges(benchmark::State& state) {
  measureChanges(state, [](Collection& c, const std::vector<std::string>& keys, int64_t n,
                           int round, std::mt19937&) {
    c.add(Variant(round), keys[static_cast<size_t>(n + round)]);
    benchmark::DoNotOptimize(c.item(std::string_view(keys[static_cast<size_t>(n / 2 + round)])));
    c.remove(std::string_view(keys[static_cast<size_t>(round)]));
  });
}
BENCHMARK(BM_CollectionKeyedQueueChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Anywhere: add before a random position, read at a random position, remove a random position.
void BM_CollectionChangesAnywhere(benchmark::State& state) {
  measureChanges(state, [](Collection& c, const std::vector<std::string>&, int64_t, int round,
                           std::mt19937& random) {
    const auto anywhere = [&] { return static_cast<int32_t>(random() % c.count()) + 1; };
    c.add(Variant(round), std::nullopt, anywhere());
    benchmark::DoNotOptimize(c.item(anywhere()));
    c.remove(anywhere());
  });
}
BENCHMARK(BM_CollectionChangesAnywhere)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

class Axis : public tavlo::Dispatch {
 public:
  __attribute__((noinline)) double move(int16_t axis, double speed) { return axis * speed; }
  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info = tavlo::ClassBuilder<Axis>("Axis")
                                             .method("Move", &Axis::move, {{"axis"}, {"speed"}})
                                             .build();
    return info;
  }
};

void BM_DirectCall(benchmark::State& state) {
  Axis axis;
  int16_t a = 1;
  double speed = 2.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(axis.move(a, speed));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DirectCall);

void BM_DescriptorInvokeByName(benchmark::State& state) {
  Axis axis;
  for (auto _ : state) {
    Variant args[] = {Variant(int16_t{1}), Variant(2.5)};
    benchmark::DoNotOptimize(tavlo::invokeMember(axis, "move", tavlo::MemberKind::Method, args));
  }
}
BENCHMARK(BM_DescriptorInvokeByName);

void BM_DescriptorInvokeResolved(benchmark::State& state) {
  Axis axis;
  const tavlo::MemberInfo* member = axis.classInfo().find("Move", tavlo::MemberKind::Method);
  for (auto _ : state) {
    Variant args[] = {Variant(int16_t{1}), Variant(2.5)};
    benchmark::DoNotOptimize(tavlo::invokeMember(*member, axis, args));
  }
}
BENCHMARK(BM_DescriptorInvokeResolved);

}  // namespace
