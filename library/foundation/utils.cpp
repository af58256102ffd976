// Utils: text, number, address and token functions, the wait and the member table.
#include "library/foundation/utils.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "library/foundation/automation_values.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/timed_wait.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// The 23 characters that a name of a dataset, path, point or program may not hold.
constexpr std::string_view kForbiddenNameCharacters = " !@#$%^&*()+=[]{}-,./\\|";

// One part of an address as three digits; outside 0..255 it is no octet.
std::string padOctet(int16_t value) {
  if (value < 0 || value > 255)
    raiseError(ErrorCodes::INVALID_ARGUMENTS, "Number is not unsigned byte");
  // Room for three digits and the terminating zero, which the range check above guarantees is
  // enough: 7 becomes "007".
  char text[4];
  std::snprintf(text, sizeof text, "%03d", value);
  return text;
}

}  // namespace

// Narrows the line step by step and gives up at the first thing that does not fit. For "ab[3]=120"
// the "=" is at 5, the left side is "ab[3]" with brackets at 2 and 4, so the name is "ab", the
// index text "3" and the value text "120".
std::optional<ArrayAssignment> parseArrayAssignment(std::string_view line,
                                                    std::string_view arrayName) {
  try {
    // Any name ("*") needs no pattern: the checks below ask for more than "*?*?*=*" would.
    const bool anyName = arrayName == "*";
    // A first filter on the whole line: the name pattern, at least two more characters, then "=".
    // It can let through too much, so the name alone is matched again below.
    if (!anyName && !tavlo::like(line, std::string(arrayName) + "?*?*=*")) return std::nullopt;
    const size_t equals = line.find('=');
    // A second "=" refuses the line, as in "a[1]=2=3". Without any "=", equals is npos and equals
    // + 1 wraps to 0; the value text is then the whole line, brackets included, and parseNumber
    // has to refuse it.
    if (line.find('=', equals + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view left = line.substr(0, equals);
    const size_t open = left.find('[');
    const size_t close = left.find(']');
    // The order of the brackets matters: with "]" before "[", the length close - open - 1 below
    // would wrap round to a huge number.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
      return std::nullopt;
    const std::string_view name = left.substr(0, open);
    // Needed in spite of the filter above: with arrayName "ab", the line "abc[3]=1" passes
    // "ab?*?*=*", but its name "abc" is not like "ab".
    if (!anyName && !tavlo::like(name, arrayName)) return std::nullopt;
    double index = 0;
    double value = 0;
    if (!tavlo::parseNumber(left.substr(open + 1, close - open - 1), index) ||
        !tavlo::parseNumber(line.substr(equals + 1), value))
      return std::nullopt;
    return ArrayAssignment{std::string(name), tavlo::toInt16(index), tavlo::toInt32(value)};
  } catch (const tavlo::AutomationError&) {
    return std::nullopt;  // a malformed name pattern, or a number out of range
  }
}

Utils::Utils()
    : generator_(
          static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())) {}

// Removes charToRemove as one whole sequence, not as a set of characters, and does not look again
// at what the removal joins: taking "ab" out of "aabbc" finds it at 1 and returns "abc".
std::string Utils::removeCharacters(const std::string& tmpString,
                                    const std::string& charToRemove) const {
  // An empty sequence would be found at every start without moving it on, so the loop below would
  // never end.
  if (charToRemove.empty()) return tmpString;
  std::string result;
  result.reserve(tmpString.size());
  size_t start = 0;
  while (true) {
    const size_t found = tmpString.find(charToRemove, start);
    if (found == std::string::npos) break;
    result.append(tmpString, start, found - start);
    start = found + charToRemove.size();
  }
  result.append(tmpString, start, std::string::npos);
  return result;
}

std::string Utils::getHexFromByte(uint8_t tmpByte) const {
  // Two digits and the terminating zero; a byte never needs more than "FF", and 10 gives "0A".
  char text[3];
  std::snprintf(text, sizeof text, "%02X", tmpByte);
  return text;
}

std::string Utils::getNormalizedEthernetAddress(const std::string& address) const {
  const std::vector<std::string> parts = splitTokens(address, ".");
  // A wrong number of parts returns the empty text without a log line, while a part that is no
  // number is logged below.
  if (parts.size() != 4) return {};
  try {
    std::string result;
    for (const std::string& part : parts) {
      double number = 0;
      if (!tavlo::parseNumber(part, number))
        throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
      // Each part adds three digits, so result is empty just before the first one and no dot leads
      // the address.
      if (!result.empty()) result += '.';
      result += padOctet(tavlo::toInt16(number));
    }
    return result;
  } catch (const tavlo::AutomationError&) {
    logMessage(LogLevel::Error, "Ethernet address is not valid -> " + address);
    return {};
  }
}

bool Utils::isValidIP(const std::string& ip) const {
  const std::string trimmed(tavlo::trimBlanks(ip));
  if (trimmed.empty()) return false;
  // The check is the normalization itself, so asking about an address with a bad part also leaves
  // its line in the log.
  return !getNormalizedEthernetAddress(trimmed).empty();
}

bool Utils::isValidVariableName(const std::string& name) const {
  if (tavlo::trimBlanks(name).empty()) return false;
  if (name.find_first_of(kForbiddenNameCharacters) != std::string::npos) return false;
  double number = 0;
  if (tavlo::parseNumber(name, number)) return false;
  // Refuses names such as "3ab", which are no numbers but start like one. Reading name[0] relies
  // on the first check having turned away the empty name.
  return !(name[0] >= '0' && name[0] <= '9');
}

int32_t Utils::random(int32_t Low, int32_t High) {
  // Computed in 64 bits because the difference of two 32-bit numbers may not fit in 32; the check
  // below then sees the true span.
  const int64_t span = static_cast<int64_t>(High) - Low + 1;
  if (span < INT32_MIN || span > INT32_MAX)
    throw tavlo::AutomationError(tavlo::ErrorNumber::Overflow);
  // A single-precision number in [0, 1): 24 random bits.
  const float r = static_cast<float>(generator_() >> 8) * (1.0f / 16777216.0f);
  // For Low 1 and High 6 the span is 6, and r = 0.5 gives 1 + floor(3.0) = 4. As r stays below 1,
  // a positive span never leads past High.
  return tavlo::toInt32(Low + std::floor(static_cast<double>(r) * static_cast<double>(span)));
}

std::vector<std::string> Utils::splitTokens(const std::string& text,
                                            const std::string& delimiter) const {
  std::vector<std::string> parts;
  // An empty text has no parts at all, not one empty part.
  if (text.empty()) return parts;
  // An empty delimiter would be found at every start without advancing, so the text is returned
  // whole as the single part.
  if (delimiter.empty()) {
    parts.push_back(text);
    return parts;
  }
  size_t start = 0;
  while (true) {
    const size_t found = text.find(delimiter, start);
    if (found == std::string::npos) break;
    parts.push_back(text.substr(start, found - start));
    start = found + delimiter.size();
  }
  // The rest after the last delimiter is added even when empty: "a..b" gives "a", "", "b", and
  // "1.2.3." gives four parts, the last one empty.
  parts.push_back(text.substr(start));
  return parts;
}

std::shared_ptr<tavlo::Collection> Utils::getTokensFromArrayAssignment(
    const std::string& line, const std::string& arrayName) const {
  const std::optional<ArrayAssignment> assignment = parseArrayAssignment(line, arrayName);
  if (!assignment) return nullptr;
  // The tokens carry no keys, so callers depend on their order: "ab[3]=120" gives "ab", "3",
  // "120", the numbers as text after rounding.
  auto tokens = tavlo::Collection::create();
  tokens->add(tavlo::Variant(assignment->name));
  tokens->add(tavlo::Variant(std::to_string(assignment->index)));
  tokens->add(tavlo::Variant(std::to_string(assignment->value)));
  return tokens;
}

void Utils::wait(double numberOfSeconds) const {
  waitOnTimer(numberOfSeconds);
}

// The form of splitTokens for callers by name: the table below publishes it under that name, with
// the parts wrapped by textArray in a Variant, while C++ callers get the vector.
tavlo::Variant Utils::scriptSplitTokens(const std::string& text,
                                        const std::string& delimiter) const {
  return textArray(splitTokens(text, delimiter));
}

// The table is built on the first call and kept for the rest of the run, so what
// withUtilsMembersOfHigherParts returns at that moment is final. The quoted names are what callers
// by name use; renaming a C++ method leaves them valid, changing a string does not.
const tavlo::ClassInfo& Utils::classInfo() const {
  // The geometry of the point model joins the table: vectors and matrices, then points.
  static const tavlo::ClassInfo info = withUtilsMembersOfHigherParts(
      tavlo::ClassBuilder<Utils>("Utils")
          .method("removeCharacters", &Utils::removeCharacters, {{"tmpString"}, {"charToRemove"}})
          .method("getHexFromByte", &Utils::getHexFromByte, {{"tmpByte"}})
          .method("wait", &Utils::wait, {{"numberOfSeconds"}})
          .method("getNormalizedEthernetAddress", &Utils::getNormalizedEthernetAddress,
                  {{"address"}})
          .method("isValidIP", &Utils::isValidIP, {{"ip"}})
          .method("isValidVariableName", &Utils::isValidVariableName, {{"name"}})
          .method("isRunningInsideIDE", &Utils::isRunningInsideIDE)
          .method("random", &Utils::random, {{"Low"}, {"High"}})
          .method("splitTokens", &Utils::scriptSplitTokens, {{"text"}, {"delimiter"}})
          .method("getTokensFromArrayAssignment", &Utils::getTokensFromArrayAssignment,
                  {{"line"}, {"arrayName"}})
          .method("deleteFile", &Utils::deleteFile, {{"fileName"}})
          .method("writeFile", &Utils::writeFile, {{"fileName"}, {"buffer"}, {"append"}})
          .method("directoryOfFileFromPath", &Utils::directoryOfFileFromPath, {{"filePath"}})
          .method("nameOfFileFromPath", &Utils::nameOfFileFromPath, {{"filePath"}})
          .method("getExtension", &Utils::getExtension, {{"filePath"}})
          .method("getFileCreationTime", &Utils::getFileCreationTime, {{"filePath"}})
          .method("ReadFile", &Utils::ReadFile, {{"filePath"}, {"commentChar"}, {"skipBlankLine"}})
          .method("fileToCollection", &Utils::fileToCollection,
                  {{"filePath"}, {"commentChar"}, {"skipBlankLine"}})
          .method("renameFile", &Utils::renameFile, {{"fromFile"}, {"toFile"}})
          .method("copyBinaryFile", &Utils::copyBinaryFile, {{"fromFile"}, {"toFile"}})
          .method("isFilePresent", &Utils::isFilePresent, {{"filePath"}})
          .method("isDirPresent", &Utils::isDirPresent, {{"dirPath"}})
          .method("isPresentInCollection", &Utils::isPresentInCollection,
                  {{"tmpCollection"}, {"key"}})
          .method("getFiles", &Utils::getFiles, {{"dirPath"}, {"ext"}})
          .method("Min", &Utils::Min, {{"value1"}, {"value2"}})
          .method("Max", &Utils::Max, {{"value1"}, {"value2"}})
          .method("SendMail", &Utils::SendMail, {{"smtpServer"}, {"recipient"}, {"message"}})
          .build());
  return info;
}

}  // namespace korrin
