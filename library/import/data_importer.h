// DataImporter: turns a drawing (DXF), a spreadsheet (.xls) or a comma-separated text file into
// new points whose axis values are motor counts. It stores nothing; the caller adds the points
// to a dataset of its choice.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/import/sheet_table.h"
#include "library/import/xls_sheet_process.h"
#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

class Node;

class DataImporter final : public tavlo::Dispatch {
 public:
  // What the import reads of the rest of the library, asked anew for every point. Members left
  // empty read the running library (libraryServices()).
  struct Surroundings {
    // The configured display unit (Configuration.unit: 1 counts, 2 millimetres, 3 inches).
    std::function<int16_t()> displayUnit;
    // The settings of motor 1..8 by position (Configuration.motorsData); the import reads
    // "slideData" of it and "pitch" and "motorType" of that, by member name.
    std::function<std::shared_ptr<tavlo::Dispatch>(int32_t)> motorSettings;
    // The number of motors found on the chain (LinearSlides.motors).
    std::function<int32_t()> motorCount;
    std::chrono::milliseconds xlsReadDeadline = kXlsReadDeadline;
  };

  DataImporter() : DataImporter(Surroundings{}) {}
  explicit DataImporter(Surroundings surroundings);

  // The points of the file, read by the reader its name's ending picks (".DXF", ".dxf",
  // ".Dxf"; ".XLS", ".xls", ".Xls"; ".TXT", ".txt", ".Txt"); null for any other ending.
  std::shared_ptr<tavlo::Collection> extract(const std::string& fileName);
  // The points of the comma-separated file named by the folder and base name of fileName with
  // ".txt" (whatever fileName's extension): a heading line, then one point per line.
  std::shared_ptr<tavlo::Collection> extractTXT(const std::string& fileName);
  // The start points of the drawing's lines in file order, then the end of the last line.
  std::shared_ptr<tavlo::Collection> extractDXF(const std::string& fileName);
  // One point per row of the sheet "sheet1" below its heading row.
  std::shared_ptr<tavlo::Collection> extractXLS(const std::string& fileName);

  // A new point with axes 1, 1 and 2, or 1 to 3 set from values in the display unit, each
  // converted to whole motor counts with the slide of its motor.
  std::shared_ptr<Node> nodeFromOneValue(double value1);
  std::shared_ptr<Node> nodeFromTwoValues(double value1, double value2);
  std::shared_ptr<Node> nodeFromThreeValues(double value1, double value2, double value3);

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // Adds one point per record, from as many columns as there are motors (up to three).
  void addPointsOfTable(const SheetTable& table, tavlo::Collection& points);
  int32_t axisCounts(int32_t motor, double value);

  tavlo::Variant scriptExtract(std::string& fileName);
  std::shared_ptr<tavlo::Collection> scriptExtractTXT(std::string& fileName) {
    return extractTXT(fileName);
  }

  Surroundings surroundings_;
};

// The surroundings read through the running library.
DataImporter::Surroundings libraryServices();

}  // namespace korrin
