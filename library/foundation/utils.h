// The library's stateless utilities: text, network addresses, files and folders, collections,
// numbers, the timed wait and e-mail. One instance exists per library; the geometry functions
// that share its interface belong to the motion part of the library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

// An assignment to an element of an array, as a line such as "ab[3]=120" makes it.
struct ArrayAssignment {
  std::string name;
  int16_t index = 0;
  int32_t value = 0;
};

// The assignment that a line makes to an array whose name matches `arrayName` (a Like pattern,
// "*" for any name): one "=", the index in "[]" and the value as numbers with blanks around them
// allowed, rounded to a 16-bit index and a 32-bit value. Nullopt when the line is none, a
// malformed name pattern included.
std::optional<ArrayAssignment> parseArrayAssignment(std::string_view line,
                                                    std::string_view arrayName);

class Utils : public tavlo::Dispatch {
 public:
  // Seeds the random generator from the time of day.
  Utils();

  // Text and numbers.
  std::string removeCharacters(const std::string& tmpString, const std::string& charToRemove) const;
  std::string getHexFromByte(uint8_t tmpByte) const;
  std::string getNormalizedEthernetAddress(const std::string& address) const;
  bool isValidIP(const std::string& ip) const;
  bool isValidVariableName(const std::string& name) const;
  bool isRunningInsideIDE() const { return false; }
  // Low + floor(r * (High - Low + 1)) with r in [0, 1); overflow (6) when the span does not fit.
  int32_t random(int32_t Low, int32_t High);
  std::vector<std::string> splitTokens(const std::string& text, const std::string& delimiter) const;
  // The name, index and value of a line such as "ab[3]=120", or null when it is none.
  std::shared_ptr<tavlo::Collection> getTokensFromArrayAssignment(
      const std::string& line, const std::string& arrayName) const;
  double Min(double value1, double value2) const { return value1 >= value2 ? value2 : value1; }
  double Max(double value1, double value2) const { return value1 <= value2 ? value2 : value1; }

  // Waits the given time while the thread's events keep running.
  void wait(double numberOfSeconds) const;

  // Files and folders. Paths may use "\" or "/" as separators.
  void deleteFile(const std::string& fileName) const;
  void writeFile(const std::string& fileName, const std::string& buffer, bool append) const;
  // writeFile that tells whether the file was written: false after the same log line.
  bool writeFileReporting(const std::string& fileName, const std::string& buffer,
                          bool append) const;
  std::string directoryOfFileFromPath(const std::string& filePath) const;
  std::string nameOfFileFromPath(const std::string& filePath) const;
  std::string getExtension(const std::string& filePath) const;
  tavlo::Date getFileCreationTime(const std::string& filePath) const;
  std::string ReadFile(const std::string& filePath, const std::string& commentChar,
                       bool skipBlankLine) const;
  std::shared_ptr<tavlo::Collection> fileToCollection(const std::string& filePath,
                                                      const std::string& commentChar,
                                                      bool skipBlankLine) const;
  void renameFile(const std::string& fromFile, const std::string& toFile) const;
  void copyBinaryFile(const std::string& fromFile, const std::string& toFile) const;
  bool isFilePresent(const std::string& filePath) const;
  bool isDirPresent(const std::string& dirPath) const;
  bool isPresentInCollection(const std::shared_ptr<tavlo::Collection>& tmpCollection,
                             const std::string& key) const;
  std::shared_ptr<tavlo::Collection> getFiles(const std::string& dirPath,
                                              const std::string& ext) const;

  // Sends one message through the SMTP server ("host" or "host:port"); false on any failure.
  bool SendMail(const std::string& smtpServer, const std::string& recipient,
                const std::string& message) const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // The text lines of a file that ReadFile and fileToCollection keep; logs and stops on failure.
  std::vector<std::string> keptLines(const std::string& filePath, const std::string& commentChar,
                                     bool skipBlankLine, bool& failed) const;

  tavlo::Variant scriptSplitTokens(const std::string& text, const std::string& delimiter) const;

  std::mt19937 generator_;
};

}  // namespace korrin
