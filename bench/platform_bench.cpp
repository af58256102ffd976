// Collection access at growing sizes (constant per access, apart from the cache misses that an
// access in no particular order meets in a large collection) and the cost of a late-bound call
// through the member tables next to the direct C++ call it replaces.
#include <benchmark/benchmark.h>

#include <algorithm>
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
