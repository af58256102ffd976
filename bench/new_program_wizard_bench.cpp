// The New Program wizard, each against a reference in the same run:
// - opening it with 100 datasets of 100 points on 8 simulated motors (its three trees filled;
//   axes 1 and 2 differ from point to point, axes 3 to 8 hold the same values everywhere, as
//   unused axes do), against creating as many plain items in three tree widgets. Goal: within 3
//   times.
// - generating a pick-and-place program of 1000 places (templates read, placeholders replaced,
//   the file written), against writing the same bytes to a file. Goal: within 5 times.
// - the palletizing texts from a body template of 12 MB (the shipped template over and over, its
//   eight placeholders in every copy), read and every placeholder replaced, against reading the
//   template and copying its text. Goal: well under a second, within 5 times.
#include <benchmark/benchmark.h>

#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "app/editors/bcd_services.h"
#include "app/editors/new_program_wizard.h"
#include "app/editors/program_templates.h"
#include "app/editors/tests/bcd_editor_fixture.h"
#include "bench/gui_bench_support.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/script/program_data.h"
#include "testsupport/source_paths.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

constexpr int kDatasets = 100;
constexpr int kPointsPerDataset = 100;
constexpr int kMotors = 8;
constexpr int kPlaces = 1000;

std::string plantSql() {
  std::string sql;
  int node = 1000;
  for (int d = 0; d < kDatasets; ++d) {
    const std::string key = std::to_string(100 + d);
    sql += "INSERT INTO Dataset (datasetKey, datasetName) VALUES (" + key + ", 'D" + key + "');";
    for (int p = 1; p <= kPointsPerDataset; ++p) {
      // Counted on across the datasets and not reset, so that node keys stay unique: the first is
      // 1001, the last 1000 + 100 * 100 = 11000. The coordinates follow from the key, so node 1001
      // gets 3003 on axis 1 and 7007 on axis 2.
      ++node;
      sql +=
          "INSERT INTO Node (nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, "
          "datasetKey, orderNumber, speed, acceleration, mode) VALUES (" +
          std::to_string(node) + ", 'P" + std::to_string(p) + "', " + std::to_string(node * 3) +
          ", " + std::to_string(node * 7) + ", 1, 2, 3, 4, 5, 6, 0, " + key + ", " +
          std::to_string(p) + ", 10, 10, 0);";
    }
  }
  return sql;
}

// Counts the item itself and everything under it by recursion: a leaf gives 1, a root with two
// leaves gives 3. The root of each tree is therefore part of the total.
int itemsBelow(const QTreeWidgetItem& item) {
  int count = 1;
  for (int i = 0; i < item.childCount(); ++i)
    count += itemsBelow(*item.child(i));
  return count;
}

void BM_OpenAgainstPlainTreeItems(benchmark::State& state) {
  tavlo::testing::BcdEditorFixture fx({.virtualMotors = kMotors,
                                       .types = std::vector<int16_t>(kMotors, 1),
                                       .chain = nullptr,
                                       .sql = plantSql()});
  double open = 0;
  double plain = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto wizard = std::make_unique<tavlo::editors::NewProgramWizard>();
    // Read once, so that the total and the iteration's own time hold the same figure, and before
    // the items are counted, which is not part of opening.
    const double thisOpen = secondsSince(start);
    open += thisOpen;
    int items = 0;
    // The trees are found by object name and used at once, so these names have to match the
    // wizard's, and each tree needs a top-level item. Only the first top-level item and what hangs
    // from it are counted.
    for (const char* name : {"treeData", "mmpPickAndPlaceTreeData", "bcdTreeData"})
      items += itemsBelow(*wizard->findChild<QTreeWidget*>(name)->topLevelItem(0));
    // Destroyed outside both timings, and before the reference starts, so that the wizard's items
    // are not alive while the plain ones are made.
    wizard.reset();

    QTreeWidget trees[3];
    start = Clock::now();
    // Deals the items out by their number modulo 3: with 10 items the trees get 0, 3, 6, 9, then
    // 1, 4, 7, then 2, 5, 8. The three roots come on top of that count.
    for (int t = 0; t < 3; ++t) {
      auto* root = new QTreeWidgetItem(QStringList{"root"});
      trees[t].addTopLevelItem(root);
      // Collected first and handed over in one call, so that the tree, which already holds the
      // root, takes the children in as one insertion. The root then owns them and the tree owns
      // the root, so nothing is deleted by hand.
      QList<QTreeWidgetItem*> children;
      for (int i = t; i < items; i += 3)
        children.push_back(new QTreeWidgetItem(QStringList{QString::number(i)}));
      root->addChildren(children);
    }
    plain += secondsSince(start);
    state.counters["items"] = items;
    state.SetIterationTime(thisOpen);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"open_ms", open}, {"plain_items_ms", plain},
                                       "open_to_plain_items");
}
BENCHMARK(BM_OpenAgainstPlainTreeItems)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_PickAndPlaceAgainstWritingItsBytes(benchmark::State& state) {
  tavlo::testing::BcdEditorFixture fx(
      {.virtualMotors = 2, .types = {1, 1}, .chain = nullptr, .sql = ""});
  namespace fs = std::filesystem;
  const std::string source = std::string(TAVLO_SOURCE_DIR) + "/data/";
  fs::create_directories(fx.file("data/wizards"));
  for (const char* name : {"mmp_pre_template.txt", "mmp_post_template.txt"})
    fs::copy_file(source + name, fx.file(std::string("data/") + name),
                  fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(source + "wizards"))
    fs::copy_file(entry.path(), fx.file("data/wizards/" + entry.path().filename().string()),
                  fs::copy_options::overwrite_existing);
  std::vector<std::shared_ptr<korrin::Node>> places;
  // Each place gets coordinates of its own, from 0 and 0 up to 999 * 37 = 36963 and 999 * 53 =
  // 52947. They are built once and serve every iteration.
  for (int i = 0; i < kPlaces; ++i) {
    auto place = korrin::Node::create();
    place->setAxis(1, i * 37);
    place->setAxis(2, i * 53);
    places.push_back(place);
  }
  const auto home = korrin::Node::create();
  const korrin::Measurement measurement;
  const tavlo::editors::ProgramTemplates steps(fx.file("data/wizards"), tavlo::editors::bcdUtils(),
                                               measurement, korrin::Units::mm,
                                               {tavlo::editors::TemplateSlide{10, 1, 100, 500},
                                                tavlo::editors::TemplateSlide{10, 1, 100, 500}});
  const std::string program = fx.file("programs/pnp.mmp");
  const std::string copy = fx.file("programs/copy.mmp");
  korrin::ProgramData generation;
  double generate = 0;
  double write = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    // Fresh texts for each iteration, so that nothing carries over from the one before. The order
    // matters: the two reads supply the texts, the speeds are then filled into them, and the file
    // is generated from the result.
    tavlo::editors::ProgramTexts texts;
    steps.readPickAndPlaceBody(texts, places.size());
    steps.readPickAndPlaceAppend(texts, *home, *home, places);
    steps.fillTemplateSpeeds(texts, tavlo::editors::ProgramTask::PickAndPlace, {}, {});
    generation.generateMMP(program, texts.body, texts.append);
    const double thisGeneration = secondsSince(start);
    generate += thisGeneration;

    const std::string bytes = tavlo::testing::BcdEditorFixture::read(program);
    start = Clock::now();
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // time taken on the next line includes handing over the last buffered bytes.
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
    write += secondsSince(start);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetIterationTime(thisGeneration);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"generate_ms", generate},
                                       {"write_bytes_ms", write}, "generate_to_write");
}
BENCHMARK(BM_PickAndPlaceAgainstWritingItsBytes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The wizard templates of the source tree copied into the fixture's wizards folder, the
// palletizing body repeated to about the given size.
std::string wizardFolderWithBodyOf(tavlo::testing::BcdEditorFixture& fx, size_t bodyBytes) {
  namespace fs = std::filesystem;
  const std::string source = std::string(TAVLO_SOURCE_DIR) + "/data/wizards/";
  fs::create_directories(fx.file("data/wizards"));
  for (const auto& entry : fs::directory_iterator(source))
    fs::copy_file(entry.path(), fx.file("data/wizards/" + entry.path().filename().string()),
                  fs::copy_options::overwrite_existing);
  const std::string body =
      tavlo::testing::BcdEditorFixture::read(source + tavlo::editors::kPalletizingBodyTemplate);
  std::string large;
  large.reserve(bodyBytes + body.size());
  // Adds whole copies until the size is reached, so the result overshoots by less than one copy,
  // which the reserve above allows for. With a template of 5 bytes and 12 asked for, it stops at
  // 15. The template must not be empty, as each pass has to make the text longer.
  while (large.size() < bodyBytes)
    large += body;
  // Has to come after the copying loop, which would otherwise put the short template back. The
  // temporary stream is closed at the end of the statement, so the file is complete when the
  // folder is returned.
  std::ofstream(fx.file(std::string("data/wizards/") + tavlo::editors::kPalletizingBodyTemplate),
                std::ios::binary | std::ios::trunc)
      << large;
  return fx.file("data/wizards");
}

void BM_LargeTemplateAgainstCopyingIt(benchmark::State& state) {
  tavlo::testing::BcdEditorFixture fx(
      {.virtualMotors = 2, .types = {1, 1}, .chain = nullptr, .sql = ""});
  const std::string folder = wizardFolderWithBodyOf(fx, size_t{12} << 20);
  const korrin::Measurement measurement;
  const tavlo::editors::ProgramTemplates steps(folder, tavlo::editors::bcdUtils(), measurement,
                                               korrin::Units::mm,
                                               {tavlo::editors::TemplateSlide{10, 1, 100, 500},
                                                tavlo::editors::TemplateSlide{10, 1, 100, 500}});
  double generate = 0;
  double copy = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    tavlo::editors::ProgramTexts texts;
    steps.readPalletizingBody(texts, {});
    steps.readPalletizingAppend(texts);
    steps.fillTemplateSpeeds(texts, tavlo::editors::ProgramTask::Palletizing, {}, {});
    const double thisGeneration = secondsSince(start);
    generate += thisGeneration;
    benchmark::DoNotOptimize(texts.body.data());

    start = Clock::now();
    // The reference takes the same template through the same object and then copies it, so that
    // the ratio shows what replacing the placeholders costs beyond that.
    const std::string text = steps.read(tavlo::editors::kPalletizingBodyTemplate);
    std::string copied = text;
    benchmark::DoNotOptimize(copied.data());
    copy += secondsSince(start);
    state.counters["template_bytes"] = static_cast<double>(text.size());
    state.counters["body_bytes"] = static_cast<double>(texts.body.size());
    state.SetIterationTime(thisGeneration);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"generate_ms", generate},
                                       {"read_and_copy_ms", copy}, "generate_to_copy");
}
BENCHMARK(BM_LargeTemplateAgainstCopyingIt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
