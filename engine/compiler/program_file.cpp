// Layout and bytes of the compiled program file. The motor counts each keyword in its source
// form (the keyword's letters, and one blank after IF, ELSEIF, WHILE, SWITCH and CASE); in the
// written forms a "$", a letter and four hexadecimal digits count as three characters and a "$"
// and a letter followed by anything else as one, so each written form has the counted length
// of its keyword.
#include "engine/compiler/program_file.h"

#include <algorithm>
#include <cstdio>

#include "engine/dri_exception.h"

namespace dri {
namespace {

// A keyword written as itself; string texts and reports are never rewritten.
bool isKeyword(const ProgramToken& t, int16_t row) {
  return t.classBits == TokenClass::Keyword && t.row == row;
}
bool isControl(const ProgramToken& t, int16_t row) {
  return isKeyword(t, row) && t.text == keywordRow(row).name;
}

// Keywords counted with the blank that follows them in the source.
bool countsTrailingBlank(const ProgramToken& t) {
  const ControlRows& r = controlRows();
  for (const int16_t row : {r.ifRow, r.elseifRow, r.whileRow, r.switchRow, r.caseRow})
    if (isControl(t, row)) return true;
  return false;
}

void appendHex(std::string& out, uint32_t value, int width) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
  out.append(buffer, static_cast<size_t>(n));
}

class BodyWriter {
 public:
  BodyWriter(const std::vector<ProgramToken>& tokens, const ProgramLayout& layout)
      : tokens_(tokens), layout_(layout) {}

  void write(std::string& out, const ProgramToken& t) const {
    const ControlRows& r = controlRows();
    if (isControl(t, r.ifRow)) {
      out += "$I";
      hex(out, branchAddress(t.nextBranch, selfRef(t)));
    } else if (isControl(t, r.elseifRow)) {
      out += "$A";
      hex(out, address(linkOf(t.blockLink)));
      out += "E$I";
      hex(out, branchAddress(t.nextBranch, t.blockLink));
    } else if (isControl(t, r.elseRow)) {
      out += "$E";
      hex(out, address(linkOf(t.blockLink)));
      out += "E";
    } else if (isControl(t, r.switchRow)) {
      out += "$S";
      hex(out, address(t.nextBranch) + 1);
      out += "TCH ";
    } else if (isControl(t, r.caseRow)) {
      out += "$C$c";
      const bool nextIsCase = t.nextBranch != kNoToken && isControl(token(t.nextBranch), r.caseRow);
      hex(out, address(t.nextBranch) + (nextIsCase ? 1 : 0));
      out += " ";
    } else if (isControl(t, r.defaultRow)) {
      out += "$DEFAULT";
    } else if (isControl(t, r.breakRow)) {
      out += "$X";
      hex(out, address(linkOf(t.blockLink)));
      out += "AK";
    } else if (isControl(t, r.endsRow)) {
      out += "$eNDS";
    } else if (isControl(t, r.whileRow)) {
      out += "$W";
      hex(out, address(t.blockLink));
      out += "LE ";
    } else if (isControl(t, r.loopRow)) {
      out += "$L";
      hex(out, address(t.blockLink));
      out += "P";
    } else if (isKeyword(t, r.gotoRow) || isKeyword(t, r.gosubRow)) {
      // The checks give every jump in a program without errors its label definition.
      if (t.nextBranch == kNoToken) throw CDRIException(EngineCode::Unexpected);
      const bool isGoto = t.row == r.gotoRow;
      out += isGoto ? "$B" : "$G";
      hex(out, address(t.nextBranch));
      out += isGoto ? "O" : "UB";
      out += t.text.substr(isGoto ? 4 : 5);
    } else {
      out += t.text;
    }
  }

 private:
  const ProgramToken& token(TokenRef ref) const { return tokens_[static_cast<size_t>(ref)]; }
  TokenRef selfRef(const ProgramToken& t) const {
    return static_cast<TokenRef>(&t - tokens_.data());
  }
  TokenRef linkOf(TokenRef ref) const { return ref == kNoToken ? kNoToken : token(ref).blockLink; }
  // A jump to no token leads to the end of the body.
  uint32_t address(TokenRef ref) const {
    return ref == kNoToken ? layout_.bodyLength : token(ref).bodyAddress;
  }
  // The next branch of an IF or ELSEIF; an ELSEIF of the same IF is entered at its "$I" part.
  uint32_t branchAddress(TokenRef next, TokenRef ifToken) const {
    const bool elseifOfSameIf = next != kNoToken &&
                                isControl(token(next), controlRows().elseifRow) &&
                                token(next).blockLink == ifToken;
    return address(next) + (elseifOfSameIf ? 4 : 0);
  }
  static void hex(std::string& out, uint32_t value) { appendHex(out, value, 4); }

  const std::vector<ProgramToken>& tokens_;
  const ProgramLayout& layout_;
};

}  // namespace

TokenRef computeLayout(const std::vector<ProgramLine>& lines, std::vector<ProgramToken>& tokens,
                       const LabelList& labels, ProgramLayout& layout) {
  int64_t length = 0;
  uint32_t checksum = 0;  // wraps like the 32-bit sum it stands for
  TokenRef overflow = kNoToken;
  for (const ProgramLine& line : lines) {
    if (!line.holdsCode(tokens)) continue;
    TokenRef last = line.firstToken;
    for (TokenRef ref = line.firstToken; ref < line.firstToken + line.tokenCount; ++ref) {
      ProgramToken& t = tokens[static_cast<size_t>(ref)];
      if (t.isCommentStart()) break;
      if (t.statementStart && ref != line.firstToken) {
        ++length;
        checksum += ' ';
      }
      t.bodyAddress = static_cast<uint16_t>(length);
      length += static_cast<int64_t>(t.text.size());
      for (const char c : t.text)
        checksum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
      if (countsTrailingBlank(t)) {
        ++length;
        checksum += ' ';
      }
      if (length > kMaxBodyLength && overflow == kNoToken) overflow = ref;
      last = ref;
    }
    ++length;
    checksum += '\n';
    if (length > kMaxBodyLength && overflow == kNoToken) overflow = last;
  }
  layout.bodyLength = static_cast<uint16_t>(length);
  layout.bodyChecksum = static_cast<int32_t>(checksum);

  int32_t labelChecksum = 0;
  int32_t highest = 0;
  for (const TokenRef ref : labels.definitions()) {
    const ProgramToken& t = tokens[static_cast<size_t>(ref)];
    labelChecksum += (t.bodyAddress & 0xFF) + (t.bodyAddress >> 8);
    highest = std::max(highest, t.number);
  }
  layout.labelChecksum = labelChecksum;
  layout.labelSlotCount = (highest + 1 + 3) / 4 * 4;
  return overflow;
}

std::string programFileBytes(const std::vector<ProgramLine>& lines,
                             const std::vector<ProgramToken>& tokens, const LabelList& labels,
                             const ProgramLayout& layout) {
  std::string out = "$4000";
  appendHex(out, static_cast<uint32_t>(layout.bodyChecksum), 6);
  appendHex(out, layout.bodyLength, 6);
  appendHex(out, static_cast<uint32_t>(layout.labelChecksum), 6);
  appendHex(out, static_cast<uint32_t>(layout.labelSlotCount), 4);
  out.reserve(out.size() + 4 * static_cast<size_t>(layout.labelSlotCount) + layout.bodyLength +
              layout.bodyLength / 4);
  for (int32_t label = 0; label < layout.labelSlotCount; ++label) {
    const TokenRef definition = labels.find(label);
    appendHex(out,
              definition == kNoToken ? 0u : tokens[static_cast<size_t>(definition)].bodyAddress, 4);
  }
  const BodyWriter writer(tokens, layout);
  for (const ProgramLine& line : lines) {
    if (!line.holdsCode(tokens)) continue;
    for (TokenRef ref = line.firstToken; ref < line.firstToken + line.tokenCount; ++ref) {
      const ProgramToken& t = tokens[static_cast<size_t>(ref)];
      if (t.isCommentStart()) break;
      if (t.statementStart && ref != line.firstToken) out += ' ';
      writer.write(out, t);
    }
    out += '\n';
  }
  return out;
}

std::string programFileNameFor(const std::string& sourceName) {
  const size_t separator = sourceName.find_last_of("/\\");
  const size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = sourceName.rfind('.');
  const size_t stem = dot != std::string::npos && dot >= fileStart ? dot : sourceName.size();
  return sourceName.substr(0, stem) + ".dvx";
}

}  // namespace dri
