// The point import: the reader by file name, the conversion of values into motor counts, and
// the messages of each reader.
#include "library/import/data_importer.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "library/foundation/library_links.h"
#include "library/foundation/text_file.h"
#include "library/foundation/utils.h"
#include "library/import/csv_reader.h"
#include "library/import/dxf_reader.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/settings/configuration.h"
#include "library/settings/settings_links.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/text_case.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

using tavlo::AutomationError;
using tavlo::Variant;

// The comparison is exact, letter case included, so callers list each spelling they accept: ".Dxf"
// matches only because it is in the list, and ".dXf" would not.
bool endsWithAny(const std::string& name, std::initializer_list<std::string_view> endings) {
  for (std::string_view ending : endings) {
    if (name.ends_with(ending)) return true;
  }
  return false;
}

// The running library's Utils, or one of our own when no library runs.
const Utils& utilities() {
  return libraryUtils();
}

const Measurement& measurement() {
  return libraryMeasurement();
}

// The file of the folder with that name. Names of text tables were matched without regard to
// letter case where these files come from, so "POINTS.TXT" is the table "points.txt" too: when
// no file has the name exactly, the first of the folder's files (in name order) whose name
// differs from it in letter case only is taken.
std::string textTableOf(const std::string& folder, const std::string& name) {
  // The parts are joined by plain concatenation, so folder must be empty or end with its
  // separator.
  const std::string exact = folder + name;
  std::error_code error;
  // With the error_code argument a failed lookup counts as "not there" instead of throwing. The
  // folder scan below starts the same way: a folder that cannot be opened yields no entries, and
  // the exact name is returned for the caller to try.
  if (std::filesystem::exists(exact, error)) return exact;
  std::vector<std::string> alike;
  for (const auto& entry : std::filesystem::directory_iterator(
           folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), error)) {
    const std::string candidate = entry.path().filename().string();
    if (tavlo::equalsNoCase(candidate, name)) alike.push_back(candidate);
  }
  if (alike.empty()) return exact;
  // Directory iteration has no defined order, so sorting makes the choice repeatable. For
  // "points.txt" with both "Points.txt" and "POINTS.TXT" present, "POINTS.TXT" wins, since
  // capitals sort before small letters.
  std::sort(alike.begin(), alike.end());
  return folder + alike.front();
}

void logFailure(const char* sentence, const std::string& description) {
  logMessage(LogLevel::Error, std::string(sentence) + description);
}

}  // namespace

DataImporter::DataImporter(Surroundings surroundings) : surroundings_(std::move(surroundings)) {
  // This only builds callables and reads no configuration yet, so an importer can be created
  // before the configuration is loaded. Each empty member is filled on its own, which lets a
  // caller replace just one of them.
  Surroundings library = libraryServices();
  if (!surroundings_.displayUnit) surroundings_.displayUnit = std::move(library.displayUnit);
  if (!surroundings_.motorSettings) surroundings_.motorSettings = std::move(library.motorSettings);
  if (!surroundings_.motorCount) surroundings_.motorCount = std::move(library.motorCount);
}

// Null means only that the ending is unknown. A reader that fails with an AutomationError logs it
// and still returns its collection, possibly empty, so callers cannot tell failure from an empty
// file by the result.
std::shared_ptr<tavlo::Collection> DataImporter::extract(const std::string& fileName) {
  if (endsWithAny(fileName, {".DXF", ".dxf", ".Dxf"})) return extractDXF(fileName);
  if (endsWithAny(fileName, {".XLS", ".xls", ".Xls"})) return extractXLS(fileName);
  if (endsWithAny(fileName, {".TXT", ".txt", ".Txt"})) return extractTXT(fileName);
  return nullptr;
}

std::shared_ptr<tavlo::Collection> DataImporter::extractDXF(const std::string& fileName) {
  logMessage(LogLevel::info, "Importing position data from Data Exchange File (DXF) " + fileName);
  auto points = tavlo::Collection::create();
  try {
    const DxfDrawing drawing = readDxf(readFileBytes(fileName, FileKind::Import));
    // Bytes that are no text drawing give an empty collection without an error entry in the log.
    if (drawing.loadStatus != 1) return points;
    for (const DxfLine& line : drawing.lines) {
      // The end of a line gives way to the start of the next: a chain of lines drawn end to
      // start yields each corner once.
      if (!points->empty()) points->remove(points->count());
      // Lines A-B and B-C give A, B, then A, B, C. The end is dropped without comparing it to the
      // next start, so separate lines A-B and C-D give A, C, D.
      points->add(Variant(nodeFromThreeValues(line.x1, line.y1, line.z1)));
      points->add(Variant(nodeFromThreeValues(line.x2, line.y2, line.z2)));
    }
    // Raised only after the lines read so far have become points, so a drawing that breaks off
    // still delivers them. The catch below turns it into the log entry.
    if (drawing.failure)
      throw AutomationError(tavlo::ErrorNumber::AutomationErrorGeneric, *drawing.failure);
  } catch (const AutomationError& e) {
    logFailure("Can't import data from the Data Exchange File -> ", e.description());
  }
  return points;
}

std::shared_ptr<tavlo::Collection> DataImporter::extractXLS(const std::string& fileName) {
  logMessage(LogLevel::info, "Importing position data from Microsoft Excel (XLS) file " + fileName);
  auto points = tavlo::Collection::create();
  try {
    // The sheet is read completely before the first point is added, so a failed read leaves the
    // collection empty.
    addPointsOfTable(readXlsSheet(fileName, "sheet1", surroundings_.xlsReadDeadline), *points);
  } catch (const AutomationError& e) {
    logFailure("Can't import data from the Microsoft Excel File -> ", e.description());
  }
  return points;
}

std::shared_ptr<tavlo::Collection> DataImporter::extractTXT(const std::string& fileName) {
  logMessage(LogLevel::info, "Importing position data from Text (TXT) file " + fileName);
  auto points = tavlo::Collection::create();
  try {
    const Utils& utils = utilities();
    // The extension given is replaced: "run.xls" looks for "run.txt" in the same folder.
    const std::string table = textTableOf(utils.directoryOfFileFromPath(fileName),
                                          utils.nameOfFileFromPath(fileName) + ".txt");
    addPointsOfTable(parseCsv(decodeText(readFileBytes(table, FileKind::Import))), *points);
  } catch (const AutomationError& e) {
    logFailure("Can't import data from the Text File -> ", e.description());
  }
  return points;
}

void DataImporter::addPointsOfTable(const SheetTable& table, tavlo::Collection& points) {
  const double smaller = utilities().Min(static_cast<double>(table.columnCount()),
                                         static_cast<double>(surroundings_.motorCount()));
  const int16_t columns = tavlo::toInt16(smaller);
  // The smaller of column and motor count decides the axes: 5 columns with 2 motors use the first
  // two columns. A result outside 1 to 3 adds nothing, so 5 columns with 4 motors give no points
  // at all.
  if (columns < 1 || columns > 3) return;
  for (size_t record = 0; record < table.records.size(); ++record) {
    std::shared_ptr<Node> point;
    if (columns == 1) {
      point = nodeFromOneValue(table.cell(record, 0).toDouble());
    } else if (columns == 2) {
      point = nodeFromTwoValues(table.cell(record, 0).toDouble(), table.cell(record, 1).toDouble());
    } else {
      point =
          nodeFromThreeValues(table.cell(record, 0).toDouble(), table.cell(record, 1).toDouble(),
                              table.cell(record, 2).toDouble());
    }
    // Points go straight into the caller's collection, so if the fifth record throws, the first
    // four stay.
    points.add(Variant(point));
  }
}

// Motor numbers start at 1 and match the axis numbers of the point. Settings and display unit are
// fetched on each call, so a change takes effect with the next value converted.
int32_t DataImporter::axisCounts(int32_t motor, double value) {
  const std::shared_ptr<tavlo::Dispatch> settings = surroundings_.motorSettings(motor);
  if (!settings) throw AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  const std::shared_ptr<tavlo::Dispatch> slide =
      tavlo::getMember(*settings, "slideData").toObject();
  if (!slide) throw AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  const double pitch = tavlo::getMember(*slide, "pitch").toDouble();
  const int16_t motorType = tavlo::getMember(*slide, "motorType").toInteger();
  // Converts from the display unit to Units::dvu using this motor's own pitch and type; the result
  // is still a double and becomes a whole count below.
  const double counts =
      measurement().getPosition(surroundings_.displayUnit(), Units::dvu, value, pitch, motorType);
  return tavlo::toInt32(counts);
}

std::shared_ptr<Node> DataImporter::nodeFromOneValue(double value1) {
  auto point = Node::create();
  point->setAxis(1, axisCounts(1, value1));
  return point;
}

std::shared_ptr<Node> DataImporter::nodeFromTwoValues(double value1, double value2) {
  auto point = nodeFromOneValue(value1);
  point->setAxis(2, axisCounts(2, value2));
  return point;
}

std::shared_ptr<Node> DataImporter::nodeFromThreeValues(double value1, double value2,
                                                        double value3) {
  // Each variant builds on the one with fewer values, so axes are set in the order 1, 2, 3. If a
  // conversion throws, no partly filled point reaches the caller.
  auto point = nodeFromTwoValues(value1, value2);
  point->setAxis(3, axisCounts(3, value3));
  return point;
}

Variant DataImporter::scriptExtract(std::string& fileName) {
  std::shared_ptr<tavlo::Collection> points = extract(fileName);
  // A null collection is handed to scripts as the Nothing object.
  return points ? Variant(std::move(points)) : Variant::nothing();
}

const tavlo::ClassInfo& DataImporter::classInfo() const {
  // Built once on the first call and shared by all instances. Only the methods listed here can be
  // reached by name; the DXF and XLS readers are reached through "extract".
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<DataImporter>("DataImporter")
          .method("extract", &DataImporter::scriptExtract, {{"fileName"}})
          .method("extractTXT", &DataImporter::scriptExtractTXT, {{"fileName"}})
          .build();
  return info;
}

}  // namespace korrin

namespace korrin {

DataImporter::Surroundings libraryServices() {
  DataImporter::Surroundings services;
  // The configuration exists once the database bootstrap has run; before it, the import has
  // no unit and no slides to convert with (object variable not set).
  const auto configuration = []() -> const Configuration& {
    const std::shared_ptr<Configuration> loaded = loadedConfiguration();
    if (!loaded) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    // The reference does not keep the configuration alive; it relies on the library holding it
    // while the caller uses it.
    return *loaded;
  };
  // The helper is captured by copy, so the callables stay usable after this function returns, and
  // each call looks up the configuration again.
  services.displayUnit = [configuration] { return configuration().unit(); };
  services.motorSettings = [configuration](int32_t motor) {
    return configuration().motorsData()->item(motor).toObject();
  };
  services.motorCount = [] { return chainMotorCount(); };
  return services;
}

}  // namespace korrin
