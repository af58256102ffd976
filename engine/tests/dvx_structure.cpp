// The structural checker of compiled program files (test code; see dvx_structure.h).
#include "engine/tests/dvx_structure.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace dri::testing {
namespace {

// Reads width hex digits at pos, or gives nothing when they would run past the end, so callers can
// probe without checking the size first. Lower-case digits are refused: "00FF" gives 255, "00ff"
// gives nothing. Eight digits, the widest field read here, just fit the result.
std::optional<uint32_t> hexAt(std::string_view text, size_t pos, size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    const char c = text[i];
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::islower(static_cast<unsigned char>(c)))
      return std::nullopt;
  }
  std::from_chars(text.data() + pos, text.data() + pos + width, value, 16);
  return value;
}

bool isSeparator(char c) {
  return std::string_view(" \t()[]#,\"=+-/*><!'~&|").find(c) != std::string_view::npos;
}

enum class Jump { If, ElseifEnd, ElseifNext, Else, Switch, Case, Break, While, Loop, Goto };

struct JumpRecord {
  Jump kind;
  uint32_t target;
  uint32_t label = 0;  // for GOTO and GOSUB
  size_t offset;       // in the file, for messages
};

// Reads the written body but counts the source text it stands for, so its addresses are counted
// positions, not file positions: "$I0020" is six written characters and advances length by the
// three of "IF ". Walk an object once, as nothing is reset.
class Reader {
 public:
  explicit Reader(std::string_view body) : body_(body) {}

  std::string walk() {
    size_t pos = 0;
    while (pos < body_.size()) {
      const size_t end = body_.find('\n', pos);
      if (end == std::string_view::npos) return "the body does not end with LF";
      if (const std::string error = line(body_.substr(pos, end - pos), pos); !error.empty())
        return error;
      count('\n');
      pos = end + 1;
    }
    return {};
  }

  // Doubles as the address of the next character, so line() must read it before counting a form.
  uint32_t length = 0;
  uint32_t checksum = 0;
  std::set<uint32_t> statementStarts;
  std::set<uint32_t> elseifEntries;  // the "$I" part of an ELSEIF
  std::set<uint32_t> caseEntries;    // the "$c" part of a CASE
  std::set<uint32_t> whiles;
  std::vector<std::pair<uint32_t, uint32_t>> labels;  // number, address, in body order
  std::vector<JumpRecord> jumps;

 private:
  void count(char c) {
    ++length;
    // Bytes add as signed values modulo 2^32: the byte E4 adds -28, so a sum can go below zero and
    // then reads as FFxxxxxx.
    checksum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  }
  void countSource(std::string_view source) {
    for (const char c : source)
      count(c);
  }

  // Takes one line without its LF, which walk() counts afterwards, and returns an empty text on
  // success. The string state is local, so a string cannot run on into the next line.
  std::string line(std::string_view text, size_t base) {
    bool inString = false;
    bool atStatement = true;
    size_t i = 0;
    auto fail = [&](const std::string& what) {
      return what + " at body offset " + std::to_string(base + i);
    };
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\r') return fail("a CR in the body");
      if (c == '\xFF') return fail("the byte FF, which ends a program in the motor");
      if (inString) {
        if (c == '$' && i + 1 < text.size() &&
            std::isalpha(static_cast<unsigned char>(text[i + 1])))
          return fail("a '$' and a letter in a string, which the motor counts differently");
        if (c == '"') inString = false;
        count(c);
        ++i;
        continue;
      }
      // Outside a string, a space makes the next character that is not a space a statement start.
      // Spaces inside a string were handled above and never have this effect.
      if (c == ' ') {
        count(c);
        ++i;
        atStatement = true;
        continue;
      }
      const uint32_t address = length;
      if (atStatement) statementStarts.insert(address);
      atStatement = false;
      if (c == '"') {
        inString = true;
        count(c);
        ++i;
        continue;
      }
      if (c != '$') {
        // A label definition stands as a statement: "C" and digits up to a separator.
        if (c == 'C' && statementStarts.count(address) != 0) {
          size_t j = i + 1;
          while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
            ++j;
          if (j > i + 1 && (j == text.size() || isSeparator(text[j]))) {
            uint32_t number = 0;
            if (std::from_chars(text.data() + i + 1, text.data() + j, number).ec != std::errc())
              return fail("a label number out of range");
            labels.emplace_back(number, address);
          }
        }
        count(c);
        ++i;
        continue;
      }
      // A written form.
      const std::string_view rest = text.substr(i);
      auto hexIn = [&](size_t at) { return hexAt(text, i + at, 4); };
      // Must be called before i moves on, because the record keeps the position of the form's own
      // '$'.
      auto jump = [&](Jump kind, uint32_t target, uint32_t label = 0) {
        jumps.push_back({kind, target, label, base + i});
      };
      if (rest.starts_with("$DEFAULT")) {
        countSource("DEFAULT");
        i += 8;
      } else if (rest.starts_with("$eNDS")) {
        countSource("ENDS");
        i += 5;
      } else if (rest.size() >= 6 && rest[1] == 'I' && hexIn(2)) {
        jump(Jump::If, *hexIn(2));
        // The closing space is counted as part of the form and leaves atStatement false, so the
        // condition is not taken for a statement start. ELSEIF, SWITCH, CASE and WHILE work the
        // same way.
        countSource("IF ");
        i += 6;
      } else if (rest.size() >= 13 && rest[1] == 'A' && hexIn(2) && rest.substr(6, 3) == "E$I" &&
                 hexIn(9)) {
        // An ELSEIF carries two jumps: "$A0050E$I0030" records 50 as ElseifEnd and 30 as
        // ElseifNext, and its thirteen written characters count as seven.
        jump(Jump::ElseifEnd, *hexIn(2));
        jump(Jump::ElseifNext, *hexIn(9));
        // "ELSE" counts four characters, so the condition part of an ELSEIF at 20 hex is entered
        // at 24 hex.
        elseifEntries.insert(address + 4);
        countSource("ELSEIF ");
        i += 13;
      } else if (rest.size() >= 7 && rest[1] == 'E' && hexIn(2) && rest[6] == 'E') {
        jump(Jump::Else, *hexIn(2));
        countSource("ELSE");
        i += 7;
      } else if (rest.size() >= 10 && rest[1] == 'S' && hexIn(2) && rest.substr(6, 4) == "TCH ") {
        jump(Jump::Switch, *hexIn(2));
        countSource("SWITCH ");
        i += 10;
      } else if (rest.size() >= 9 && rest.substr(1, 3) == "C$c" && hexIn(4) && rest[8] == ' ') {
        jump(Jump::Case, *hexIn(4));
        // The entry lies just behind the "C": a CASE at 30 hex is entered at 31 hex.
        caseEntries.insert(address + 1);
        countSource("CASE ");
        i += 9;
      } else if (rest.size() >= 8 && rest[1] == 'X' && hexIn(2) && rest.substr(6, 2) == "AK") {
        jump(Jump::Break, *hexIn(2));
        countSource("BREAK");
        i += 8;
      } else if (rest.size() >= 9 && rest[1] == 'W' && hexIn(2) && rest.substr(6, 3) == "LE ") {
        jump(Jump::While, *hexIn(2));
        whiles.insert(address);
        countSource("WHILE ");
        i += 9;
      } else if (rest.size() >= 7 && rest[1] == 'L' && hexIn(2) && rest[6] == 'P') {
        jump(Jump::Loop, *hexIn(2));
        countSource("LOOP");
        i += 7;
      } else if (rest.size() >= 7 && (rest[1] == 'B' || rest[1] == 'G') && hexIn(2)) {
        // "$B0012O10" counts as "GOTO10" and "$G0012UB10" as "GOSUB10".
        const bool isGoto = rest[1] == 'B';
        const std::string_view tail = isGoto ? "O" : "UB";
        if (rest.substr(6, tail.size()) != tail) return fail("a malformed jump");
        size_t j = 6 + tail.size();
        const size_t digits = j;
        while (j < rest.size() && std::isdigit(static_cast<unsigned char>(rest[j])))
          ++j;
        if (j == digits) return fail("a jump without its label number");
        uint32_t number = 0;
        if (std::from_chars(rest.data() + digits, rest.data() + j, number).ec != std::errc())
          return fail("a jump's label number out of range");
        jump(Jump::Goto, *hexIn(2), number);
        countSource(isGoto ? "GOTO" : "GOSUB");
        // The digits count as written, leading zeros included, since each one changes length and
        // checksum.
        countSource(rest.substr(digits, j - digits));
        i += j;
      } else {
        return fail("an unknown written form");
      }
    }
    if (inString) return fail("a string left open");
    return {};
  }

  std::string_view body_;
};

std::string hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", v);
  return buffer;
}

}  // namespace

std::string checkProgramFileStructure(std::string_view file) {
  if (!file.starts_with("$4000")) return "the header does not start with $4000";
  // A negative checksum is printed with eight digits; the body length then starts at 13.
  const size_t checksumWidth = file.substr(5, 2) == "FF" ? 8 : 6;
  // With a six-digit checksum the body length is at 11, the label checksum at 17, the slot count
  // at 23 and the table at 27; four slots then put the body at 43.
  const size_t lengthAt = 5 + checksumWidth;
  const auto checksum = hexAt(file, 5, checksumWidth);
  const auto bodyLength = hexAt(file, lengthAt, 6);
  const auto labelChecksum = hexAt(file, lengthAt + 6, 6);
  const auto slots = hexAt(file, lengthAt + 12, 4);
  if (!checksum || !bodyLength || !labelChecksum || !slots) return "a malformed header";
  const size_t tableAt = lengthAt + 16;
  const size_t bodyAt = tableAt + 4 * *slots;
  if (bodyAt > file.size()) return "the label table is cut short";
  std::vector<uint32_t> table;
  for (uint32_t i = 0; i < *slots; ++i) {
    const auto entry = hexAt(file, tableAt + 4 * i, 4);
    if (!entry) return "a malformed label table entry " + std::to_string(i);
    table.push_back(*entry);
  }

  Reader body(file.substr(bodyAt));
  if (std::string error = body.walk(); !error.empty()) return error;
  if (body.length != *bodyLength)
    return "body length " + hex(*bodyLength) + " in the header, " + hex(body.length) + " counted";
  const uint32_t expectedChecksum =
      checksumWidth == 8 ? body.checksum : (body.checksum & 0xFFFFFFu);
  // A six-digit field must hold the whole sum. Without the last test, a counted 1000041 hex would
  // match 000041 by its low 24 bits.
  if (*checksum != expectedChecksum || (checksumWidth == 6 && body.checksum > 0xFFFFFF))
    return "body checksum " + hex(*checksum) + " in the header, " + hex(body.checksum) + " counted";

  uint32_t labelSum = 0;
  uint32_t highest = 0;
  std::map<uint32_t, uint32_t> firstDefinition;
  for (const auto& [number, address] : body.labels) {
    // An address of 1234 hex adds 34 + 12 = 46 hex. A label defined twice adds both addresses.
    labelSum += (address & 0xFF) + (address >> 8);
    highest = std::max(highest, number);
    // emplace keeps the first address of a repeated number, and the table and GOTO checks below go
    // by that one.
    firstDefinition.emplace(number, address);
  }
  if (labelSum != *labelChecksum)
    return "label checksum " + hex(*labelChecksum) + " in the header, " + hex(labelSum) +
           " counted";
  // Slots run from 0 past the highest label in groups of four: 3 needs 4 slots, 4 needs 8, 10
  // needs 12. A body without labels still needs 4.
  if (*slots != (highest + 4) / 4 * 4)
    return "label slot count " + hex(*slots) + " for a highest label " + std::to_string(highest);
  for (uint32_t i = 0; i < *slots; ++i) {
    const auto it = firstDefinition.find(i);
    // A number that no label defines must hold 0 in the table.
    const uint32_t expected = it == firstDefinition.end() ? 0 : it->second;
    if (table[i] != expected)
      return "label table entry " + std::to_string(i) + " is " + hex(table[i]);
  }

  auto isStatement = [&](uint32_t a) {
    return body.statementStarts.count(a) != 0 || a == body.length;
  };
  // Jumps are checked only after the whole body is read, because their targets may lie further on.
  for (const JumpRecord& j : body.jumps) {
    bool ok = false;
    switch (j.kind) {
      case Jump::If:
      case Jump::ElseifNext:
        // A failed condition may lead to the condition part of a following ELSEIF as well as to a
        // statement.
        ok = isStatement(j.target) || body.elseifEntries.count(j.target) != 0;
        break;
      case Jump::ElseifEnd:
      case Jump::Else:
      case Jump::Break:
      case Jump::While:
        ok = isStatement(j.target);
        break;
      case Jump::Switch:
        // Only the entry part of a CASE will do, not the start of its statement one position
        // earlier.
        ok = body.caseEntries.count(j.target) != 0;
        break;
      case Jump::Case:
        ok = body.caseEntries.count(j.target) != 0 || isStatement(j.target);
        break;
      case Jump::Loop:
        // LOOP must return to the WHILE itself, so that the condition is tested again.
        ok = body.whiles.count(j.target) != 0;
        break;
      case Jump::Goto: {
        const auto it = firstDefinition.find(j.label);
        // For GOTO and GOSUB a statement start is not enough: the target must be the address of
        // the label they name.
        ok = it != firstDefinition.end() && it->second == j.target;
        break;
      }
    }
    if (!ok)
      return "the jump at file offset " + std::to_string(bodyAt + j.offset) + " points at " +
             hex(j.target) + ", no statement start";
  }
  return {};
}

}  // namespace dri::testing
