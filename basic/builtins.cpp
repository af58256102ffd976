// Built-in functions and constants of the run time.
#include "basic/builtins.h"

#include <QChar>
#include <QString>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <unordered_map>

#include "basic/currency.h"
#include "basic/date_parts.h"
#include "basic/format.h"
#include "basic/text_encoding.h"
#include "platform/text_case.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::basic {

namespace {

using Args = std::span<Value>;

// An argument left out in the middle of a call arrives as Kind::Missing, one left off the end is
// simply not in the span. Both count as not given, so callers may ask for any index without
// checking the size first.
bool given(const Args& a, size_t i) {
  return i < a.size() && a[i].kind() != Kind::Missing;
}

bool isNull(const Value& v) {
  return v.kind() == Kind::Null;
}

// Without the argument the compare mode of the running program applies, so the same call can give
// different results in two programs. Given, it must be 0 or 1; any other number raises
// InvalidProcedureCall.
CompareMode compareArg(Frame& f, const Args& a, size_t i) {
  if (!given(a, i)) return f.in->program().compare;
  const int32_t c = toLong(a[i]);
  if (c == 0) return CompareMode::Binary;
  if (c == 1) return CompareMode::Text;
  raiseError(ErrorNumber::InvalidProcedureCall);
}

// The common way out for functions that build a new text. The size is checked before the value is
// made, and the result carries no ASCII mark; code that knows its text is ASCII calls knownAscii
// itself.
Value text(std::string s) {
  checkStringSize(s.size());
  return Value::string(Str(std::move(s)));
}

// ---------------------------------------------------------------------------------------------
// Text by characters (UTF-8 code points).

char32_t foldChar(char32_t c) {
  // ASCII is folded by arithmetic, 'A' (65) to 'a' (97), which spares the Qt lookup for the usual
  // case. Other characters fold one to one, so folding never shifts positions in a text.
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return static_cast<char32_t>(QChar::toCaseFolded(static_cast<char32_t>(c)));
}

std::u32string toChars(std::string_view s) {
  std::u32string out;
  // The byte count is an upper bound for the number of code points, so the loop never has to
  // reallocate.
  out.reserve(s.size());
  size_t pos = 0;
  // The loop ends only because nextCodePoint moves pos forward.
  while (pos < s.size())
    out += nextCodePoint(s, pos);
  return out;
}

std::string fromChars(std::u32string_view chars) {
  std::string out;
  // Only a lower bound here: characters beyond ASCII take two to four bytes, and the string grows
  // as needed.
  out.reserve(chars.size());
  for (char32_t c : chars)
    appendUtf8(out, c);
  return out;
}

// Position (0-based, in characters) of needle in hay at or after start, or npos.
size_t findChars(std::u32string_view hay, std::u32string_view needle, size_t start,
                 CompareMode mode) {
  // The start is not checked against the length: a start past the end fails the loop condition and
  // gives npos. An empty needle matches at once at start, so callers that must treat it
  // differently test for it before calling.
  if (needle.size() > hay.size()) return std::u32string::npos;
  for (size_t i = start; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() &&
           (mode == CompareMode::Binary ? hay[i + k] == needle[k]
                                        : foldChar(hay[i + k]) == foldChar(needle[k]))) {
      ++k;
    }
    if (k == needle.size()) return i;
  }
  return std::u32string::npos;
}

// ASCII texts are changed byte by byte and keep their ASCII mark. Others go through Qt, because
// changing case there can change the length of the text, as with the German sharp s, which becomes
// two letters in upper case.
Value changeCase(const Str& s, bool upper) {
  const std::string_view v = s.view();
  if (s.isAscii()) {
    std::string out(v);
    for (char& c : out) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    checkStringSize(out.size());
    return Value::string(Str(std::move(out)).knownAscii());
  }
  const QString q = QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
  return text((upper ? q.toUpper() : q.toLower()).toStdString());
}

// A part of a text: ASCII when the whole is.
Value partOf(const Str& whole, std::string_view part) {
  // The mark is passed on only from an ASCII whole. A part of a mixed text stays unmarked even if
  // it happens to hold ASCII alone, which costs speed later but not correctness.
  checkStringSize(part.size());
  Str out{std::string(part)};
  if (whole.isAscii()) out.knownAscii();
  return Value::string(std::move(out));
}

char asciiFolded(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Byte position of needle in hay at or after start, or npos: for ASCII texts, whose bytes are
// their characters.
size_t findAscii(std::string_view hay, std::string_view needle, size_t start, CompareMode mode) {
  // Binary search can use the library's find, since bytes are compared as they are. Text mode
  // needs the loop below, which folds both sides as it compares.
  if (mode == CompareMode::Binary) return hay.find(needle, start);
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (size_t i = start; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && asciiFolded(hay[i + k]) == asciiFolded(needle[k]))
      ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// For counts and lengths: zero is allowed, a negative number raises InvalidProcedureCall. The
// callers rely on this before they cast to size_t, where -1 would turn into a huge count.
int32_t nonNegative(const Value& v) {
  const int32_t n = toLong(v);
  if (n < 0) raiseError(ErrorNumber::InvalidProcedureCall);
  return n;
}

// The length is in characters, not bytes. Null goes through as Null, the pattern most text
// functions here follow before they convert the argument.
Value fnLen(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  return Value::longValue(checkLong(static_cast<int64_t>(toStr(a[0]).charCount())));
}

Value fnLeft(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  const Str s = toStr(a[0]);
  const size_t n = static_cast<size_t>(nonNegative(a[1]));
  // byteOffsetOf turns the character count into a byte offset, so the cut never falls inside a
  // multi-byte character.
  return partOf(s, s.view().substr(0, s.byteOffsetOf(n)));
}

Value fnRight(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  const Str s = toStr(a[0]);
  const size_t n = static_cast<size_t>(nonNegative(a[1]));
  const size_t count = s.charCount();
  // This is also what keeps count - n from wrapping below zero. For a text of 5 characters and n =
  // 2 the line after it cuts at the offset of character 3 and returns the last two.
  if (n >= count) return Value::string(s);
  return partOf(s, s.view().substr(s.byteOffsetOf(count - n)));
}

// The start is 1-based and must be at least 1; the length is optional and, when absent, means up
// to the end.
Value fnMid(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  const Str s = toStr(a[0]);
  const int32_t start = toLong(a[1]);
  if (start < 1) raiseError(ErrorNumber::InvalidProcedureCall);
  const std::string_view v = s.view();
  // substr throws when its start lies beyond the size, so this counts on byteOffsetOf stopping at
  // the end of the text for a start past it.
  const size_t from = s.byteOffsetOf(static_cast<size_t>(start - 1));
  if (!given(a, 2)) return partOf(s, v.substr(from));
  const size_t length = static_cast<size_t>(nonNegative(a[2]));
  const std::string_view rest = v.substr(from);
  // The length is counted from the start of rest, not of the whole. For ASCII it already is a byte
  // count; otherwise it is converted by walking over rest.
  return partOf(s, rest.substr(0, s.isAscii() ? length : byteOffsetOf(rest, length)));
}

// The optional start comes first, so the number of arguments decides what a[0] is: with two
// arguments it is the text searched, with three or more it is the start. A compare mode can
// therefore only be given together with a start. InStr(3, "banana", "an") searches from offset 2,
// finds the needle at offset 3 and returns 4.
Value fnInStr(Frame& f, Args a) {
  size_t first = 0;
  int32_t start = 1;
  if (a.size() >= 3) {
    // A Null start is an error, while a Null text further down makes the result Null.
    if (isNull(a[0])) raiseError(ErrorNumber::InvalidUseOfNull);
    start = toLong(a[0]);
    if (start < 1) raiseError(ErrorNumber::InvalidProcedureCall);
    first = 1;
  }
  if (isNull(a[first]) || isNull(a[first + 1])) return Value::null();
  const CompareMode mode = compareArg(f, a, first + 2);
  const Str hay = toStr(a[first]);
  const Str needle = toStr(a[first + 1]);
  if (hay.isAscii() && needle.isAscii()) {
    // This test comes before the one for an empty needle, so searching an empty text gives 0 even
    // for an empty needle. An empty needle within range gives the start itself.
    if (static_cast<size_t>(start) > hay.size()) return Value::longValue(0);
    if (needle.empty()) return Value::longValue(start);
    const size_t at = findAscii(hay.view(), needle.view(), static_cast<size_t>(start - 1), mode);
    return Value::longValue(at == std::string_view::npos ? 0
                                                         : checkLong(static_cast<int64_t>(at) + 1));
  }
  // Positions must be counted in characters, so both texts are decoded as soon as one of them is
  // not ASCII.
  const std::u32string h = toChars(hay.view());
  const std::u32string n = toChars(needle.view());
  if (static_cast<size_t>(start) > h.size()) return Value::longValue(0);
  if (n.empty()) return Value::longValue(start);
  const size_t at = findChars(h, n, static_cast<size_t>(start - 1), mode);
  return Value::longValue(at == std::u32string::npos ? 0 : checkLong(static_cast<int64_t>(at) + 1));
}

// Searches backwards for a match lying wholly within the first start characters.
// InStrRev("banana", "an", 4) tries offset 2, then finds a match at offset 1 and returns 2; the
// later match ends at character 5 and is out of reach.
Value fnInStrRev(Frame& f, Args a) {
  if (isNull(a[0]) || isNull(a[1])) return Value::null();
  const std::u32string h = toChars(toStr(a[0]).view());
  const std::u32string n = toChars(toStr(a[1]).view());
  int32_t start = given(a, 2) ? toLong(a[2]) : -1;
  if (start == 0 || start < -1) raiseError(ErrorNumber::InvalidProcedureCall);
  const CompareMode mode = compareArg(f, a, 3);
  // -1 stands for the end of the text. It is replaced only after the range check above, so an
  // empty text may bring start to 0 here without an error, and the result is then 0.
  if (start == -1) start = checkLong(static_cast<int64_t>(h.size()));
  if (static_cast<size_t>(start) > h.size()) return Value::longValue(0);
  if (n.empty()) return Value::longValue(start);
  // The index is signed on purpose: a needle longer than start makes it negative, and the loop is
  // skipped rather than wrapping around.
  for (int64_t i = start - static_cast<int64_t>(n.size()); i >= 0; --i) {
    // The slice is exactly as long as the needle, so findChars can only answer 0 or npos. It is
    // used here as a comparison under the chosen mode.
    if (findChars(h.substr(static_cast<size_t>(i), n.size()), n, 0, mode) == 0) {
      return Value::longValue(checkLong(i + 1));
    }
  }
  return Value::longValue(0);
}

// The replacements of Replace in the rest of a text from its start on, character by character:
// bytes for ASCII texts, code points for the others. At most `count` of them (-1: all).
template <class Ch, class FindAt>
std::basic_string<Ch> replaced(std::basic_string_view<Ch> rest, std::basic_string_view<Ch> find,
                               std::basic_string_view<Ch> with, int32_t count, FindAt findAt) {
  // An empty find text would match at every position without moving pos, and with a count of -1
  // the loop below would never end.
  if (find.empty() || count == 0) return std::basic_string<Ch>(rest);
  std::basic_string<Ch> out;
  size_t pos = 0;
  while (count != 0) {
    const size_t at = findAt(rest, find, pos);
    if (at == std::basic_string_view<Ch>::npos) break;
    // Matches are looked for in rest only, so replacement text is never searched again, and each
    // search begins behind the previous match.
    out.append(rest, pos, at - pos);
    out += with;
    // Each character is at least one byte of the result.
    checkStringSize(out.size());
    pos = at + find.size();
    // A count of -1 is never lowered and so never reaches zero; the loop then ends only when no
    // match is left.
    if (count > 0) --count;
  }
  out.append(rest, pos, std::basic_string_view<Ch>::npos);
  return out;
}

// The result begins at the start position: what lies before it is dropped, not copied.
// Replace("abcabc", "b", "x", 3) works on "cabc" and returns "caxc".
Value fnReplace(Frame& f, Args a) {
  if (isNull(a[0])) return Value::null();
  const Str whole = toStr(a[0]);
  const Str findText = toStr(a[1]);
  const Str withText = toStr(a[2]);
  const int32_t start = given(a, 3) ? toLong(a[3]) : 1;
  const int32_t count = given(a, 4) ? toLong(a[4]) : -1;
  if (start < 1 || count < -1) raiseError(ErrorNumber::InvalidProcedureCall);
  const CompareMode mode = compareArg(f, a, 5);
  // All three texts must be ASCII for the byte path, the replacement included, because the result
  // is marked as ASCII below.
  if (whole.isAscii() && findText.isAscii() && withText.isAscii()) {
    if (static_cast<size_t>(start) > whole.size()) return text({});
    std::string out = replaced<char>(whole.view().substr(static_cast<size_t>(start - 1)),
                                     findText.view(), withText.view(), count,
                                     [mode](std::string_view r, std::string_view n, size_t from) {
                                       return findAscii(r, n, from, mode);
                                     });
    checkStringSize(out.size());
    return Value::string(Str(std::move(out)).knownAscii());
  }
  const std::u32string s = toChars(whole.view());
  if (static_cast<size_t>(start) > s.size()) return text({});
  const std::u32string find = toChars(findText.view());
  const std::u32string with = toChars(withText.view());
  const std::u32string out =
      replaced<char32_t>(std::u32string_view(s).substr(static_cast<size_t>(start - 1)), find, with,
                         count, [mode](std::u32string_view r, std::u32string_view n, size_t from) {
                           return findChars(r, n, from, mode);
                         });
  // The size checks inside replaced counted code points here; text checks once more with the real
  // number of bytes.
  return text(fromChars(out));
}

Value fnTrim(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  return text(std::string(trimBlanks(toStr(a[0]).view())));
}
Value fnLTrim(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  return text(std::string(trimLeadingBlanks(toStr(a[0]).view())));
}
Value fnRTrim(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  return text(std::string(trimTrailingBlanks(toStr(a[0]).view())));
}
Value fnUCase(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  return changeCase(toStr(a[0]), true);
}
Value fnLCase(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  return changeCase(toStr(a[0]), false);
}

Value fnSpace(Frame&, Args a) {
  const int32_t n = nonNegative(a[0]);
  // Checked before the string is built, so a huge count raises an error instead of first claiming
  // the memory.
  checkStringSize(static_cast<size_t>(n));
  return text(std::string(static_cast<size_t>(n), ' '));
}

// Repeats one character n times: the first character of a text, or the character of a code number.
// The count is checked before the Null test, so a negative count is an error even with a Null
// character.
Value fnString(Frame&, Args a) {
  const int32_t n = nonNegative(a[0]);
  checkStringSize(static_cast<size_t>(n));
  if (isNull(a[1])) return Value::null();
  char32_t c = 0;
  if (a[1].kind() == Kind::String) {
    const std::string_view s = a[1].strView();
    if (s.empty()) raiseError(ErrorNumber::InvalidProcedureCall);
    size_t pos = 0;
    c = nextCodePoint(s, pos);
  } else {
    // Only the low eight bits of a number count: 321 & 0xFF is 65, so String(2, 321) gives "AA".
    c = windows1252ToUnicode(static_cast<uint8_t>(toLong(a[1]) & 0xFF));
  }
  std::string one;
  appendUtf8(one, c);
  // The first check took each character as one byte. A character can need up to three bytes in
  // UTF-8, as the euro sign at code 128 does, so the true size is checked before reserving.
  checkStringSize(one.size() * static_cast<size_t>(n));
  std::string out;
  out.reserve(one.size() * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    out += one;
  return text(std::move(out));
}

// A Null on either side gives Null instead of an order, before the compare argument is even looked
// at.
Value fnStrComp(Frame& f, Args a) {
  if (isNull(a[0]) || isNull(a[1])) return Value::null();
  const CompareMode mode = compareArg(f, a, 2);
  return Value::integer(
      static_cast<int16_t>(compareText(toStr(a[0]).view(), toStr(a[1]).view(), mode)));
}

// Returns a zero-based array of strings. A Null or empty text gives an array without elements, not
// one with a single empty string.
Value fnSplit(Frame& f, Args a) {
  const std::string s = isNull(a[0]) ? std::string() : toText(a[0]);
  const std::string delimiter = given(a, 1) ? toText(a[1]) : std::string(" ");
  const int32_t limit = given(a, 2) ? toLong(a[2]) : -1;
  const CompareMode mode = compareArg(f, a, 3);
  std::vector<std::string> parts;
  if (!s.empty()) {
    // An empty delimiter would never move pos forward, so the text stays whole, as it does for a
    // limit of 1.
    if (delimiter.empty() || limit == 1) {
      parts.push_back(s);
    } else {
      const std::u32string chars = toChars(s);
      const std::u32string d = toChars(delimiter);
      size_t pos = 0;
      // One place is kept for the remainder. With a limit of 2, "a,b,c" is cut once and gives "a"
      // and "b,c". A limit of 0 never enters the loop and gives the whole text as one part.
      while (limit < 0 || static_cast<int32_t>(parts.size()) < limit - 1) {
        const size_t at = findChars(chars, d, pos, mode);
        if (at == std::u32string::npos) break;
        parts.push_back(fromChars(std::u32string_view(chars).substr(pos, at - pos)));
        pos = at + d.size();
      }
      // The remainder is added even when it is empty, so "a," split at the comma gives "a" and an
      // empty string.
      parts.push_back(fromChars(std::u32string_view(chars).substr(pos)));
    }
  }
  auto* rep = new ArrRep(&stringElement(), {ArrayBound{0, static_cast<int32_t>(parts.size())}});
  // The value takes over the array before it is filled, so the array already has an owner if text
  // raises an error for a part that is too long.
  Value out = Value::adoptArray(rep);
  for (size_t i = 0; i < parts.size(); ++i)
    rep->items[i] = text(std::move(parts[i]));
  return out;
}

// Takes arrays of at most one dimension, whatever their lower bound, since it walks the stored
// items rather than the subscripts.
Value fnJoin(Frame&, Args a) {
  if (a[0].kind() != Kind::Array) raiseError(ErrorNumber::TypeMismatch);
  const ArrRep& rep = *a[0].rawArray();
  if (rep.bounds.size() > 1) raiseError(ErrorNumber::TypeMismatch);
  const std::string delimiter = given(a, 1) ? toText(a[1]) : std::string(" ");
  std::string out;
  for (size_t i = 0; i < rep.items.size(); ++i) {
    if (i > 0) out += delimiter;
    // A Null item adds nothing but keeps its delimiters: "a", Null, "b" joined with "-" gives
    // "a--b".
    if (!isNull(rep.items[i])) out.append(toStr(rep.items[i]).view());
    // Checked in each round, so a long array stops at the limit instead of building the whole text
    // first.
    checkStringSize(out.size());
  }
  return text(std::move(out));
}

// Codes are those of Windows-1252, 0 to 255, and not Unicode; the result is stored as UTF-8.
// Unlike String, which masks its number, Chr raises an error outside the range.
Value fnChr(Frame&, Args a) {
  const int32_t code = toLong(a[0]);
  if (code < 0 || code > 255) raiseError(ErrorNumber::InvalidProcedureCall);
  std::string out;
  appendUtf8(out, windows1252ToUnicode(static_cast<uint8_t>(code)));
  return text(std::move(out));
}

// Looks at the first character only. One that has no place in Windows-1252 gives the code of '?',
// 63, so the result does not always lead back to the character through Chr.
Value fnAsc(Frame&, Args a) {
  const Str s = toStr(a[0]);
  if (s.empty()) raiseError(ErrorNumber::InvalidProcedureCall);
  size_t pos = 0;
  const char32_t c = nextCodePoint(s.view(), pos);
  const int code = unicodeToWindows1252(c);
  return Value::integer(static_cast<int16_t>(code < 0 ? '?' : code));
}

// ---------------------------------------------------------------------------------------------
// Conversions and tests.

Value fnCStr(Frame&, Args a) {
  // The conversion functions have no Null test of their own: what happens with Null, unreadable
  // text or a number out of range is decided by the helper each of them calls.
  return Value::string(toStr(a[0]));
}
Value fnCInt(Frame&, Args a) {
  return Value::integer(toInteger(a[0]));
}
Value fnCLng(Frame&, Args a) {
  return Value::longValue(toLong(a[0]));
}
Value fnCSng(Frame&, Args a) {
  return Value::single(toSingle(a[0]));
}
Value fnCDbl(Frame&, Args a) {
  return Value::dbl(toDouble(a[0]));
}
Value fnCBool(Frame&, Args a) {
  return Value::boolean(toBoolean(a[0]));
}
Value fnCCur(Frame&, Args a) {
  return Value::currency(toCurrency(a[0]));
}
Value fnCDate(Frame&, Args a) {
  return Value::date(toDate(a[0]));
}

// Val returns a Double, which cannot carry Null, so Null is an error here instead of passing
// through.
Value fnVal(Frame&, Args a) {
  if (isNull(a[0])) raiseError(ErrorNumber::InvalidUseOfNull);
  return Value::dbl(val(toStr(a[0]).view()));
}

// Numbers that are not negative get a blank where the minus sign would stand: 5 becomes " 5" and
// -5 becomes "-5". Booleans and dates get no blank, Empty is written as the number 0, and a text
// is refused with TypeMismatch.
Value fnStr(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  if (!isNumericKind(a[0].kind()) && a[0].kind() != Kind::Empty) {
    raiseError(ErrorNumber::TypeMismatch);
  }
  const std::string s = toText(a[0].kind() == Kind::Empty ? Value::integer(0) : a[0]);
  const bool signPlace =
      a[0].kind() != Kind::Boolean && a[0].kind() != Kind::Date && (s.empty() || s[0] != '-');
  return text(signPlace ? " " + s : s);
}

Value fnFormat(Frame&, Args a) {
  // Only a Null without a format is answered here; with a format, even an empty one, Null goes on
  // to formatValue.
  if (isNull(a[0]) && !given(a, 1)) return text({});
  return text(formatValue(a[0], given(a, 1) ? toText(a[1]) : std::string()));
}

// Answers by kind, and for a text by whether it can be read as a number. Dates, Null, objects and
// arrays fall to the default and are not numeric.
Value fnIsNumeric(Frame&, Args a) {
  const Value& v = a[0];
  switch (v.kind()) {
    case Kind::Empty:
    case Kind::Boolean:
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long:
    case Kind::Single:
    case Kind::Double:
    case Kind::Currency:
      return Value::boolean(true);
    case Kind::String: {
      double out = 0;
      return Value::boolean(parseNumber(v.strView(), out));
    }
    default:
      return Value::boolean(false);
  }
}

Value fnIsEmpty(Frame&, Args a) {
  return Value::boolean(a[0].kind() == Kind::Empty);
}
Value fnIsNull(Frame&, Args a) {
  return Value::boolean(a[0].kind() == Kind::Null);
}
Value fnIsObject(Frame&, Args a) {
  return Value::boolean(a[0].kind() == Kind::Object);
}
Value fnIsArray(Frame&, Args a) {
  return Value::boolean(a[0].kind() == Kind::Array);
}
Value fnIsMissing(Frame&, Args a) {
  // A parameter array that received no arguments counts as missing too.
  return Value::boolean(a[0].kind() == Kind::Missing || isEmptyParamArray(a[0]));
}

// Array(a, b, ...): a Variant array from the Option Base of the program.
Value fnArray(Frame& f, Args a) {
  const int32_t lower = f.in->program().optionBase;
  auto* rep = new ArrRep(&variantElement(), {ArrayBound{lower, static_cast<int32_t>(a.size())}});
  // As in Split, the value owns the array before the items are copied. The arguments are copied
  // deeply, so an array passed as an item does not stay shared with the caller's.
  Value out = Value::adoptArray(rep);
  for (size_t i = 0; i < a.size(); ++i)
    rep->items[i] = deepCopy(a[i]);
  return out;
}
Value fnTypeName(Frame&, Args a) {
  return text(typeNameOf(a[0]));
}
Value fnVarType(Frame&, Args a) {
  return Value::integer(static_cast<int16_t>(varTypeOf(a[0])));
}
// Both branches have been evaluated by the time this runs; only the choice is made here. An error
// or side effect in the branch not taken therefore still happens.
Value fnIIf(Frame&, Args a) {
  return conditionOf(a[0]) ? a[1] : a[2];
}

int32_t dimensionArg(const Args& a) {
  return given(a, 1) ? toLong(a[1]) : 1;
}

// Shared by UBound and LBound. Dimensions count from 1, and an array without bounds raises
// SubscriptOutOfRange for every dimension. The reference points into the array itself and is good
// only while the argument holds it.
const ArrayBound& boundOf(const Args& a) {
  if (a[0].kind() != Kind::Array) raiseError(ErrorNumber::TypeMismatch);
  const ArrRep& rep = *a[0].rawArray();
  const int32_t d = dimensionArg(a);
  if (d < 1 || static_cast<size_t>(d) > rep.bounds.size()) {
    raiseError(ErrorNumber::SubscriptOutOfRange);
  }
  return rep.bounds[static_cast<size_t>(d - 1)];
}

Value fnUBound(Frame&, Args a) {
  return Value::longValue(boundOf(a).upper());
}
Value fnLBound(Frame&, Args a) {
  return Value::longValue(boundOf(a).lower);
}

// ---------------------------------------------------------------------------------------------
// Numbers.

Value fnAbs(Frame&, Args a) {
  const Value& v = a[0];
  switch (v.kind()) {
    case Kind::Null:
      return Value::null();
    case Kind::Empty:
      return Value::integer(0);
    case Kind::Boolean:
      return Value::integer(v.rawBool() ? 1 : 0);
    case Kind::Byte:
      return v;
    case Kind::Integer:
      // Widened to 64 bits first: -32768 becomes 32768, which the check can see as too large for
      // an Integer. In 16 bits it would have wrapped. The Long case works the same way.
      return Value::integer(checkInteger(std::abs(static_cast<int64_t>(v.rawInteger()))));
    case Kind::Long:
      return Value::longValue(checkLong(std::abs(static_cast<int64_t>(v.rawLong()))));
    case Kind::Single:
      return Value::single(std::fabs(v.rawSingle()));
    case Kind::Currency:
      // The lowest 64-bit number has no positive counterpart, and std::abs on it is undefined, so
      // it is caught beforehand.
      if (v.rawCurrency() == INT64_MIN) raiseError(ErrorNumber::Overflow);
      return Value::currency(std::abs(v.rawCurrency()));
    default:
      return Value::dbl(std::fabs(toDouble(v)));
  }
}

// The common body of Int and Fix, which differ only below zero: for -2.5 Int floors to -3 and Fix
// cuts to -2. Whole kinds come back unchanged, and a Date stays a Date.
Value wholePart(const Value& v, bool floorIt) {
  auto cut = [floorIt](double x) { return floorIt ? std::floor(x) : std::trunc(x); };
  switch (v.kind()) {
    case Kind::Null:
      return Value::null();
    case Kind::Empty:
      return Value::integer(0);
    case Kind::Boolean:
      return Value::integer(v.rawBool() ? -1 : 0);
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long:
      return v;
    case Kind::Single:
      return Value::single(static_cast<float>(cut(v.rawSingle())));
    case Kind::Currency:
      // Currency is cut as an integer and not by way of a double, which could not hold its larger
      // amounts exactly.
      return Value::currency(currencyWholePart(v.rawCurrency(), floorIt));
    case Kind::Date:
      return Value::date(cut(v.rawDouble()));
    default:
      return Value::dbl(cut(toDouble(v)));
  }
}

Value fnInt(Frame&, Args a) {
  return wholePart(a[0], true);
}
Value fnFix(Frame&, Args a) {
  return wholePart(a[0], false);
}

// Halves go to the even neighbour: Round(2.5) is 2 and Round(3.5) is 4. Whole numbers return
// unchanged, but a Boolean goes on to the double path and becomes a Double.
Value fnRound(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  const int32_t digits = given(a, 1) ? toLong(a[1]) : 0;
  if (digits < 0 || digits > 22) raiseError(ErrorNumber::InvalidProcedureCall);
  const Value& v = a[0];
  if (isWholeKind(v.kind()) && v.kind() != Kind::Boolean) return v;
  if (v.kind() == Kind::Currency) return Value::currency(currencyRound(v.rawCurrency(), digits));
  const double x = toDouble(v);
  double r = 0;
  if (digits == 0) {
    r = roundHalfEven(x);
  } else {
    const double scale = std::pow(10.0, digits);
    const double scaled = x * scale;
    // For very large numbers the scaling overflows, as 1e300 times 1e22 does. Such a number has no
    // decimals to round, so it is returned as it is. In the normal case Round(2.125, 2) scales to
    // 212.5, rounds to 212 and gives 2.12.
    r = std::isfinite(scaled) ? roundHalfEven(scaled) / scale : x;
  }
  if (v.kind() == Kind::Single) return Value::single(static_cast<float>(r));
  return Value::dbl(r);
}

Value fnSgn(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  const double x = toDouble(a[0]);
  return Value::integer(static_cast<int16_t>(x > 0 ? 1 : x < 0 ? -1 : 0));
}

// Turns a bad result of a math function into a run-time error. NaN must be tested first, because
// isfinite is false for it as well and it would be reported as Overflow. The exponential of 1000
// is infinite and gives Overflow; the sine of an infinite number is NaN and gives
// InvalidProcedureCall.
double checked(double r) {
  if (std::isnan(r)) raiseError(ErrorNumber::InvalidProcedureCall);
  if (!std::isfinite(r)) raiseError(ErrorNumber::Overflow);
  return r;
}

Value fnSqr(Frame&, Args a) {
  const double x = toDouble(a[0]);
  if (x < 0) raiseError(ErrorNumber::InvalidProcedureCall);
  return Value::dbl(std::sqrt(x));
}
Value fnSin(Frame&, Args a) {
  return Value::dbl(checked(std::sin(toDouble(a[0]))));
}
Value fnCos(Frame&, Args a) {
  return Value::dbl(checked(std::cos(toDouble(a[0]))));
}
Value fnTan(Frame&, Args a) {
  return Value::dbl(checked(std::tan(toDouble(a[0]))));
}
Value fnAtn(Frame&, Args a) {
  // No check is needed for overflow: the arc tangent stays between minus and plus half of pi.
  return Value::dbl(std::atan(toDouble(a[0])));
}
Value fnExp(Frame&, Args a) {
  return Value::dbl(checked(std::exp(toDouble(a[0]))));
}
Value fnLog(Frame&, Args a) {
  const double x = toDouble(a[0]);
  // Zero is refused along with negative numbers, since its logarithm would be minus infinity.
  if (x <= 0) raiseError(ErrorNumber::InvalidProcedureCall);
  return Value::dbl(std::log(x));
}

Value fnRnd(Frame& f, Args a) {
  // An absent argument is handed over as no value rather than as 0, so the interpreter, which
  // holds the generator, can tell the two apart.
  std::optional<double> arg;
  if (given(a, 0)) arg = toDouble(a[0]);
  return Value::single(f.in->rnd(arg));
}

Value fnRandomize(Frame& f, Args a) {
  std::optional<double> seed;
  if (given(a, 0)) seed = toDouble(a[0]);
  f.in->randomize(seed);
  return Value();
}

// ---------------------------------------------------------------------------------------------
// Time.

struct LocalNow {
  double day = 0;
  double secondsOfDay = 0;
};

// Day and time of day come from a single reading of the clock. Reading them separately could pair
// the old date with the new time around midnight, which would put Now a day off.
LocalNow localNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // The _r form fills the local tm instead of a buffer shared by the whole process, so runs on
  // other threads cannot overwrite it.
  localtime_r(&t, &tm);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
      1000000;
  LocalNow out;
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  out.day = dateSerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  out.secondsOfDay = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + micros / 1e6;
  return out;
}

Value fnNow(Frame&, Args) {
  const LocalNow n = localNow();
  // A serial holds the time as a fraction of the day: 18:00 is 64800 seconds, and 64800 / 86400 is
  // 0.75. Parts of a second are dropped, here and in Time.
  return Value::date(n.day + std::floor(n.secondsOfDay) / 86400.0);
}
Value fnDate(Frame&, Args) {
  return Value::date(localNow().day);
}
Value fnTime(Frame&, Args) {
  return Value::date(std::floor(localNow().secondsOfDay) / 86400.0);
}
Value fnTimer(Frame&, Args) {
  const double s = localNow().secondsOfDay;
  // Cut to hundredths and returned as a Single. From 65536 seconds on, a little after 18:12,
  // neighbouring floats lie 1/128 second apart, so the hundredths are only approximate in the
  // evening.
  return Value::single(static_cast<float>(std::floor(s * 100.0) / 100.0));
}

// Date parts. A Null date gives Null; texts are read as dates.

int32_t optionalLong(const Args& a, size_t i, int32_t fallback) {
  return given(a, i) ? toLong(a[i]) : fallback;
}

// Serves Year to Second. The two trailing ones are week settings, which have no bearing on the
// intervals passed here.
Value datePiece(const Args& a, Interval interval) {
  if (isNull(a[0])) return Value::null();
  return Value::integer(static_cast<int16_t>(datePart(interval, toDate(a[0]), 1, 1)));
}

Value fnYear(Frame&, Args a) {
  return datePiece(a, Interval::Year);
}
Value fnMonth(Frame&, Args a) {
  return datePiece(a, Interval::Month);
}
Value fnDay(Frame&, Args a) {
  return datePiece(a, Interval::Day);
}
Value fnHour(Frame&, Args a) {
  return datePiece(a, Interval::Hour);
}
Value fnMinute(Frame&, Args a) {
  return datePiece(a, Interval::Minute);
}
Value fnSecond(Frame&, Args a) {
  return datePiece(a, Interval::Second);
}

Value fnWeekday(Frame&, Args a) {
  // Read before the Null test, so an error in the first day is raised even when the date is Null.
  const int firstDay = firstDayOfWeek(optionalLong(a, 1, 1));
  if (isNull(a[0])) return Value::null();
  return Value::integer(
      static_cast<int16_t>(weekdayFrom(civilOf(checkDate(toDate(a[0]))).weekday, firstDay)));
}

Value fnDateSerial(Frame&, Args a) {
  int64_t year = toInteger(a[0]);
  // Two-digit years: 0-29 are 2000-2029, 30-99 are 1930-1999.
  if (year >= 0 && year <= 29) year += 2000;
  // A year moved to 2000-2029 by the line before is out of this range, so no year is shifted
  // twice. Negative years and those from 100 on pass unchanged.
  if (year >= 30 && year <= 99) year += 1900;
  return Value::date(serialOf(dayNumberOf(year, toInteger(a[1]), toInteger(a[2])), 0));
}

Value fnTimeSerial(Frame&, Args a) {
  // Summed as doubles, so large hours cannot overflow. Parts may be negative and offset each
  // other: TimeSerial(1, -15, 0) is 3600 - 900 = 2700 seconds, a quarter to one.
  const double seconds = toInteger(a[0]) * 3600.0 + toInteger(a[1]) * 60.0 + toInteger(a[2]);
  return Value::date(serialOf(0, seconds));
}

// The serial of a date argument: a date, a text read as one, or a number.
double dateArgument(const Value& v) {
  if (v.kind() == Kind::String) {
    double serial = 0;
    if (!parseDate(v.strView(), serial)) raiseError(ErrorNumber::TypeMismatch);
    return checkDate(serial);
  }
  return checkDate(toDate(v));
}

Value fnDateValue(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  return Value::date(std::trunc(dateArgument(a[0])));
}

Value fnTimeValue(Frame&, Args a) {
  if (isNull(a[0])) return Value::null();
  const double serial = dateArgument(a[0]);
  // Before day zero the fraction still counts forward from midnight: -1.25 is 06:00 on day -1.
  // Taking the absolute value of the fraction gives 0.25 for it, as for 1.25.
  return Value::date(std::fabs(serial - std::trunc(serial)));
}

Value fnDateAdd(Frame&, Args a) {
  // The interval is read before the Null test, as in DateDiff and DatePart, so an error in its
  // name is raised even when the other arguments are Null.
  const Interval interval = intervalOf(toText(a[0]));
  if (isNull(a[1]) || isNull(a[2])) return Value::null();
  return Value::date(dateAdd(interval, toDouble(a[1]), toDate(a[2])));
}

Value fnDateDiff(Frame&, Args a) {
  const Interval interval = intervalOf(toText(a[0]));
  const int firstDay = firstDayOfWeek(optionalLong(a, 3, 1));
  if (isNull(a[1]) || isNull(a[2])) return Value::null();
  // The check matters most for seconds: a span of about 68 years already exceeds what a Long can
  // hold.
  return Value::longValue(checkLong(dateDiff(interval, toDate(a[1]), toDate(a[2]), firstDay)));
}

Value fnDatePart(Frame&, Args a) {
  const Interval interval = intervalOf(toText(a[0]));
  const int firstDay = firstDayOfWeek(optionalLong(a, 2, 1));
  const int32_t firstWeek = optionalLong(a, 3, 1);
  if (isNull(a[1])) return Value::null();
  return Value::integer(
      static_cast<int16_t>(datePart(interval, toDate(a[1]), firstDay, firstWeek)));
}

Value fnMonthName(Frame&, Args a) {
  const bool abbreviate = given(a, 1) && toBoolean(a[1]);
  return text(std::string(monthName(toLong(a[0]), abbreviate)));
}

Value fnWeekdayName(Frame&, Args a) {
  const int32_t weekday = toLong(a[0]);
  const bool abbreviate = given(a, 1) && toBoolean(a[1]);
  const int firstDay = firstDayOfWeek(optionalLong(a, 2, 1));
  if (weekday < 1 || weekday > 7) raiseError(ErrorNumber::InvalidProcedureCall);
  // Shifts the number from the chosen first day to a count from Sunday. With Monday first (2), day
  // 1 gives (0 + 1) % 7 + 1 = 2, Monday, and day 7 gives (6 + 1) % 7 + 1 = 1, Sunday.
  return text(std::string(weekdayName((weekday - 1 + firstDay - 1) % 7 + 1, abbreviate)));
}

// Only dates and texts can pass; a plain number is not a date here, though other functions accept
// it as a serial. The upper bound is exclusive, so a time on the last day, such as 2958465.9,
// still counts.
Value fnIsDate(Frame&, Args a) {
  if (a[0].kind() == Kind::Date) return Value::boolean(true);
  if (a[0].kind() != Kind::String) return Value::boolean(false);
  double serial = 0;
  return Value::boolean(parseDate(a[0].strView(), serial) && serial >= -657434.0 &&
                        serial < 2958466.0);
}

Value fnWait(Frame& f, Args a) {
  const double seconds = toDouble(a[0]);
  if (seconds < 0) raiseError(ErrorNumber::InvalidProcedureCall);
  // The steady clock keeps the wait right when the system time is changed. The cap of 1e7 seconds,
  // about 115 days, keeps the conversion to the clock's integer ticks from overflowing.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::min(seconds, 1e7)));
  RunControl* control = f.in->control();
  while (true) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    if (control) {
      // The sleep may end before the deadline, so requests to the run are looked at after each one
      // and the loop then sleeps only for the time still left. Without a control there is nothing
      // to wake for, and a plain sleep does.
      control->sleepFor(deadline - now);
      f.in->checkRequests();
    } else {
      std::this_thread::sleep_for(deadline - now);
    }
  }
  return Value();
}

Value fnDoEvents(Frame& f, Args) {
  f.in->checkRequests();
  std::this_thread::yield();
  return Value::integer(0);
}

// ---------------------------------------------------------------------------------------------
// Dialogs.

std::string dialogTitle(Frame& f, const Args& a, size_t i) {
  if (given(a, i)) return toText(a[i]);
  return f.in->programName();
}

// The style is a sum of a button set and an icon. vbYesNo + vbQuestion is 4 + 32 = 36: the low
// three bits give 4, and the mask 0x70 gives 32. Button sets 6 and 7 raise an error, while an
// unknown icon value such as 80 merely shows no icon.
Value fnMsgBox(Frame& f, Args a) {
  const std::string prompt = toText(a[0]);
  const int32_t style = given(a, 1) ? toLong(a[1]) : 0;
  const std::string title = dialogTitle(f, a, 2);
  const int buttonBits = style & 7;
  if (buttonBits > 5) raiseError(ErrorNumber::InvalidProcedureCall);
  const auto buttons = static_cast<MessageButtons>(buttonBits);
  const int iconBits = style & 0x70;
  const auto icon = (iconBits == 16 || iconBits == 32 || iconBits == 48 || iconBits == 64)
                        ? static_cast<MessageIcon>(iconBits)
                        : MessageIcon::None;
  MessageAnswer answer = MessageAnswer::Ok;
  // The arguments are converted beforehand, so a type error is raised before any dialog opens. The
  // work refers to locals of this function and writes the answer into one of them, so it must have
  // finished when hostCall returns.
  const std::function<void()> work = [&] {
    answer = uiServices()->messageBox(prompt, title, buttons, icon);
  };
  f.in->hostCall(HostCallKind::Dialog, nullptr, "MsgBox", work);
  return Value::integer(static_cast<int16_t>(answer));
}

Value fnInputBox(Frame& f, Args a) {
  const std::string prompt = toText(a[0]);
  const std::string title = dialogTitle(f, a, 1);
  const std::string initial = given(a, 2) ? toText(a[2]) : std::string();
  std::optional<std::string> answer;
  const std::function<void()> work = [&] {
    answer = uiServices()->inputBox(prompt, title, initial);
  };
  f.in->hostCall(HostCallKind::Dialog, nullptr, "InputBox", work);
  // No answer gives the same empty text as an empty entry, so a program cannot tell the two apart.
  return text(answer.value_or(std::string()));
}

// ---------------------------------------------------------------------------------------------
// Files.

Value fnEOF(Frame& f, Args a) {
  return Value::boolean(f.in->files().eof(toLong(a[0])));
}
Value fnFreeFile(Frame& f, Args) {
  return Value::integer(static_cast<int16_t>(f.in->files().freeFile()));
}
Value fnDir(Frame& f, Args a) {
  // An absent pattern is passed as no value, which keeps it distinct from an empty pattern.
  std::optional<std::string> pattern;
  if (given(a, 0)) pattern = toText(a[0]);
  const int32_t attributes = given(a, 1) ? toLong(a[1]) : 0;
  return text(f.in->files().dir(pattern, attributes));
}
Value fnKill(Frame& f, Args a) {
  f.in->files().kill(toText(a[0]));
  return Value();
}
Value fnSpc(Frame&, Args a) {
  const int32_t n = nonNegative(a[0]);
  checkStringSize(static_cast<size_t>(n));
  return text(std::string(static_cast<size_t>(n), ' '));
}

// Built on the first call and kept until the process ends. It is not changed afterwards, so the
// pointers findBuiltin hands out stay valid.
const std::unordered_map<std::string, BuiltinInfo, NoCaseHash, NoCaseEqual>& table() {
  static const std::unordered_map<std::string, BuiltinInfo, NoCaseHash, NoCaseEqual> t = [] {
    // Each row holds the name, the fewest and the most arguments (-1: no limit), the kind of the
    // result and the function. The functions read their required arguments by index without a
    // check, so the minimum must be enforced before the call and must match the highest index read
    // unguarded: Replace reads a[0] to a[2] and asks for 3.
    const BuiltinInfo list[] = {
        {"Len", 1, 1, Kind::Variant, fnLen},
        {"Left", 2, 2, Kind::String, fnLeft},
        {"Right", 2, 2, Kind::String, fnRight},
        {"Mid", 2, 3, Kind::String, fnMid},
        {"InStr", 2, 4, Kind::Variant, fnInStr},
        {"InStrRev", 2, 4, Kind::Variant, fnInStrRev},
        {"Replace", 3, 6, Kind::String, fnReplace},
        {"Trim", 1, 1, Kind::String, fnTrim},
        {"LTrim", 1, 1, Kind::String, fnLTrim},
        {"RTrim", 1, 1, Kind::String, fnRTrim},
        {"UCase", 1, 1, Kind::String, fnUCase},
        {"LCase", 1, 1, Kind::String, fnLCase},
        {"Space", 1, 1, Kind::String, fnSpace},
        {"String", 2, 2, Kind::String, fnString},
        {"StrComp", 2, 3, Kind::Variant, fnStrComp},
        {"Split", 1, 4, Kind::Variant, fnSplit},
        {"Join", 1, 2, Kind::String, fnJoin},
        {"Chr", 1, 1, Kind::String, fnChr},
        {"Asc", 1, 1, Kind::Integer, fnAsc},
        {"CStr", 1, 1, Kind::String, fnCStr},
        {"CInt", 1, 1, Kind::Integer, fnCInt},
        {"CLng", 1, 1, Kind::Long, fnCLng},
        {"CSng", 1, 1, Kind::Single, fnCSng},
        {"CDbl", 1, 1, Kind::Double, fnCDbl},
        {"CBool", 1, 1, Kind::Boolean, fnCBool},
        {"CCur", 1, 1, Kind::Currency, fnCCur},
        {"CDate", 1, 1, Kind::Date, fnCDate},
        {"Val", 1, 1, Kind::Double, fnVal},
        {"Str", 1, 1, Kind::Variant, fnStr},
        {"Format", 1, 2, Kind::String, fnFormat},
        {"IsNumeric", 1, 1, Kind::Boolean, fnIsNumeric},
        {"IsEmpty", 1, 1, Kind::Boolean, fnIsEmpty},
        {"IsNull", 1, 1, Kind::Boolean, fnIsNull},
        {"IsObject", 1, 1, Kind::Boolean, fnIsObject},
        {"IsArray", 1, 1, Kind::Boolean, fnIsArray},
        {"IsMissing", 1, 1, Kind::Boolean, fnIsMissing},
        {"Array", 0, -1, Kind::Variant, fnArray},
        {"TypeName", 1, 1, Kind::String, fnTypeName},
        {"VarType", 1, 1, Kind::Integer, fnVarType},
        {"IIf", 3, 3, Kind::Variant, fnIIf},
        {"UBound", 1, 2, Kind::Long, fnUBound},
        {"LBound", 1, 2, Kind::Long, fnLBound},
        {"Abs", 1, 1, Kind::Variant, fnAbs},
        {"Int", 1, 1, Kind::Variant, fnInt},
        {"Fix", 1, 1, Kind::Variant, fnFix},
        {"Round", 1, 2, Kind::Variant, fnRound},
        {"Sgn", 1, 1, Kind::Variant, fnSgn},
        {"Sqr", 1, 1, Kind::Double, fnSqr},
        {"Sin", 1, 1, Kind::Double, fnSin},
        {"Cos", 1, 1, Kind::Double, fnCos},
        {"Tan", 1, 1, Kind::Double, fnTan},
        {"Atn", 1, 1, Kind::Double, fnAtn},
        {"Exp", 1, 1, Kind::Double, fnExp},
        {"Log", 1, 1, Kind::Double, fnLog},
        {"Rnd", 0, 1, Kind::Single, fnRnd},
        {"Randomize", 0, 1, Kind::Empty, fnRandomize},
        {"Now", 0, 0, Kind::Date, fnNow},
        {"Date", 0, 0, Kind::Date, fnDate},
        {"Time", 0, 0, Kind::Date, fnTime},
        {"Timer", 0, 0, Kind::Single, fnTimer},
        {"Wait", 1, 1, Kind::Empty, fnWait},
        {"Year", 1, 1, Kind::Variant, fnYear},
        {"Month", 1, 1, Kind::Variant, fnMonth},
        {"Day", 1, 1, Kind::Variant, fnDay},
        {"Hour", 1, 1, Kind::Variant, fnHour},
        {"Minute", 1, 1, Kind::Variant, fnMinute},
        {"Second", 1, 1, Kind::Variant, fnSecond},
        {"Weekday", 1, 2, Kind::Variant, fnWeekday},
        {"DateSerial", 3, 3, Kind::Date, fnDateSerial},
        {"TimeSerial", 3, 3, Kind::Date, fnTimeSerial},
        {"DateValue", 1, 1, Kind::Variant, fnDateValue},
        {"TimeValue", 1, 1, Kind::Variant, fnTimeValue},
        {"DateAdd", 3, 3, Kind::Variant, fnDateAdd},
        {"DateDiff", 3, 5, Kind::Variant, fnDateDiff},
        {"DatePart", 2, 4, Kind::Variant, fnDatePart},
        {"MonthName", 1, 2, Kind::String, fnMonthName},
        {"WeekdayName", 1, 3, Kind::String, fnWeekdayName},
        {"IsDate", 1, 1, Kind::Boolean, fnIsDate},
        {"DoEvents", 0, 0, Kind::Integer, fnDoEvents},
        {"MsgBox", 1, 3, Kind::Integer, fnMsgBox},
        {"InputBox", 1, 3, Kind::String, fnInputBox},
        {"EOF", 1, 1, Kind::Boolean, fnEOF},
        {"FreeFile", 0, 0, Kind::Integer, fnFreeFile},
        {"Dir", 0, 2, Kind::String, fnDir},
        {"Kill", 1, 1, Kind::Empty, fnKill},
        {"Spc", 1, 1, Kind::String, fnSpc},
    };
    std::unordered_map<std::string, BuiltinInfo, NoCaseHash, NoCaseEqual> m;
    // Names are compared without regard to case, and emplace keeps the first of two equal ones, so
    // a second row with the same name would be ignored silently.
    for (const BuiltinInfo& b : list)
      m.emplace(b.name, b);
    return m;
  }();
  return t;
}

}  // namespace

// One trailing '$' is dropped, so Left$ finds Left; this holds for every name, not just for
// functions that return text. Returns null for an unknown name.
const BuiltinInfo* findBuiltin(std::string_view name) {
  if (!name.empty() && name.back() == '$') name.remove_suffix(1);
  const auto& t = table();
  const auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

// Names match without regard to case, but unlike in findBuiltin a '$' is not removed. When the
// name is unknown, out is left untouched.
bool findBuiltinConstant(std::string_view name, Value& out) {
  static const std::unordered_map<std::string, Value, NoCaseHash, NoCaseEqual> constants = [] {
    std::unordered_map<std::string, Value, NoCaseHash, NoCaseEqual> m;
    m["vbCrLf"] = Value::text("\r\n");
    m["vbNewLine"] = Value::text("\r\n");
    m["vbCr"] = Value::text("\r");
    m["vbLf"] = Value::text("\n");
    m["vbTab"] = Value::text("\t");
    m["vbNullString"] = Value::string(Str());
    // The length has to be given: taken as a C string, the literal would end at its first byte and
    // be empty.
    m["vbNullChar"] = Value::text(std::string_view("\0", 1));
    const std::pair<const char*, int32_t> numbers[] = {
        {"vbOKOnly", 0},
        {"vbOKCancel", 1},
        {"vbAbortRetryIgnore", 2},
        {"vbYesNoCancel", 3},
        {"vbYesNo", 4},
        {"vbRetryCancel", 5},
        {"vbCritical", 16},
        {"vbQuestion", 32},
        {"vbExclamation", 48},
        {"vbInformation", 64},
        {"vbDefaultButton1", 0},
        {"vbDefaultButton2", 256},
        {"vbDefaultButton3", 512},
        {"vbOK", 1},
        {"vbCancel", 2},
        {"vbAbort", 3},
        {"vbRetry", 4},
        {"vbIgnore", 5},
        {"vbYes", 6},
        {"vbNo", 7},
        {"vbBinaryCompare", 0},
        {"vbTextCompare", 1},
        {"vbNormal", 0},
        {"vbDirectory", 16},
        {"vbEmpty", 0},
        {"vbNull", 1},
        {"vbInteger", 2},
        {"vbLong", 3},
        {"vbSingle", 4},
        {"vbDouble", 5},
        {"vbCurrency", 6},
        {"vbDate", 7},
        {"vbString", 8},
        {"vbObject", 9},
        {"vbError", 10},
        {"vbBoolean", 11},
        {"vbVariant", 12},
        {"vbByte", 17},
        {"vbUserDefinedType", 36},
        {"vbArray", 8192},
        {"vbUseSystemDayOfWeek", 0},
        {"vbSunday", 1},
        {"vbMonday", 2},
        {"vbTuesday", 3},
        {"vbWednesday", 4},
        {"vbThursday", 5},
        {"vbFriday", 6},
        {"vbSaturday", 7},
        {"vbUseSystem", 0},
        {"vbFirstJan1", 1},
        {"vbFirstFourDays", 2},
        {"vbFirstFullWeek", 3},
    };
    // A number that fits 16 bits becomes an Integer, which holds for every entry of the list now.
    // A larger one added later would become a Long.
    for (const auto& [n, v] : numbers) {
      m[n] =
          v >= -32768 && v <= 32767 ? Value::integer(static_cast<int16_t>(v)) : Value::longValue(v);
    }
    // Too large for 16 bits, so it is stored as a Long directly.
    m["vbObjectError"] = Value::longValue(-2147221504);
    return m;
  }();
  const auto it = constants.find(name);
  if (it == constants.end()) return false;
  out = it->second;
  return true;
}

// None of these names is in the table, so findBuiltin answers null for them as for any unknown
// name. This lets a caller tell a name that is refused on purpose from one that does not exist.
// The '$' is dropped here too, so both lookups treat a name alike.
bool isRefusedBuiltin(std::string_view name) {
  if (!name.empty() && name.back() == '$') name.remove_suffix(1);
  return equalsNoCase(name, "Shell") || equalsNoCase(name, "CreateObject") ||
         equalsNoCase(name, "GetObject") || equalsNoCase(name, "Dialog");
}

}  // namespace tavlo::basic
