// Conformance of arrays held in Variants (value semantics, elements, nested arrays, ReDim,
// bounds, For Each, Erase, functions returning arrays) and of ByRef arguments of another
// declared type.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

struct Case {
  const char* name;
  // Held by value, since most entries are built by joining procedures or types with a wrapped
  // Main.
  std::string program;
  const char* expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(c.program), c.expected) << c.name;
  }
}

// A Variant that takes an array gets its own copy, together with the element type. The cases
// change one side and print both, so sharing where a copy is due would be noticed.
TEST(ConformanceVariantArrays, ValueSemanticsAndElements) {
  // Storing "12" into a held Long array gives a Long, so adding 1 prints 13. With nested arrays,
  // rows(1)(2) = 7 changes the copy inside rows and leaves r(2) at 0. Pick prints when it is
  // called: one store and one read with two subscripts each give four lines, so a subscript
  // evaluated twice would add a fifth. A subscript outside the bounds is error 9, but indexing a
  // Variant that holds a number is error 13.
  runCases({
      {"assignment copies the array",
       mainWith("Dim d(2) As Long, v As Variant\nd(1) = 5\nv = d\nv(1) = 77\nDebug.Print d(1); "
                "v(1)"),
       " 5  77 \n"},
      {"byval copies, byref shares",
       "Sub ChangeCopy(ByVal v As Variant)\n  v(0) = 99\nEnd Sub\n"
       "Sub ChangeShared(v As Variant)\n  v(0) = 42\nEnd Sub\n" +
           mainWith("Dim d(2) As Long, v As Variant\nv = d\nChangeCopy v\nDebug.Print v(0)\n"
                    "ChangeShared v\nDebug.Print v(0)"),
       " 0 \n 42 \n"},
      {"two dimensions",
       mainWith("Dim g(1 To 2, 1 To 3) As Double, v\nv = g\nv(2, 3) = 1.5\nDebug.Print v(2, 3); "
                "g(2, 3); UBound(v, 2)"),
       " 1.5  0  3 \n"},
      {"a store converts to the element type of the held array",
       mainWith("Dim d(1) As Long, v\nv = d\nv(1) = \"12\"\nDebug.Print TypeName(v(1)); v(1) + 1"),
       "Long 13 \n"},
      {"arrays inside arrays",
       mainWith("Dim rows(2), r(3) As Long, v\nrows(1) = r\nrows(1)(2) = 7\nDebug.Print "
                "rows(1)(2); r(2)\nv = rows\nv(1)(2) = 8\nDebug.Print v(1)(2); rows(1)(2)"),
       " 7  0 \n 8  7 \n"},
      {"array in a record field",
       "Type Row\n  cells As Variant\n  label As String\nEnd Type\n" +
           mainWith("Dim r As Row, d(3) As Integer\nr.cells = d\nr.cells(2) = 4\nDebug.Print "
                    "r.cells(2); UBound(r.cells); d(2)"),
       " 4  3  0 \n"},
      {"bounds and names",
       mainWith("Dim d(2 To 5) As Long, s(1) As String, v, w\nv = d\nw = s\nDebug.Print "
                "LBound(v); UBound(v); IsArray(v); TypeName(v); \" \"; TypeName(w)\n"
                "Dim e(1)\nv = e\nDebug.Print TypeName(v); IsArray(5)"),
       " 2  5 TrueLong() String()\nVariant()False\n"},
      {"for each over a held array",
       mainWith("Dim d(2) As Long, v, x, total As Long\nd(0) = 1: d(1) = 2: d(2) = 3\nv = d\n"
                "For Each x In v\n  total = total + x\nNext\nDebug.Print total"),
       " 6 \n"},
      {"each subscript of a nested element runs once",
       "Function Pick(n As Long) As Long\n  Debug.Print \"pick\"; n\n  Pick = n\nEnd Function\n" +
           mainWith("Dim rows(2), r(3) As Long\nrows(1) = r\nrows(Pick(1))(Pick(2)) = 5\n"
                    "Debug.Print rows(Pick(1))(Pick(2))"),
       "pick 1 \npick 2 \npick 1 \npick 2 \n 5 \n"},
      {"out of range and not an array", mainWith("Dim d(2) As Long, v\nv = d\nv(3) = 1"),
       "error 9 line 4\n"},
      {"an index on a number", mainWith("Dim v\nv = 5\nv(1) = 2"), "error 13 line 4\n"},
  });
}

// How a held array is made, resized, released and handed over by functions. A function may declare
// an array as its result or return one through a plain Variant.
TEST(ConformanceVariantArrays, ReDimEraseAndFunctions) {
  // ReDim on an empty Variant makes a Variant array, whereas ReDim Preserve on a held Long array
  // keeps Long. After Erase the array has no bounds, so the line with UBound fails without
  // printing and only Err.Number 9 appears. In Pair()(1) the first parentheses call the function
  // and the second index its result, 4. Whole arrays are not converted element by element: a held
  // String array assigned to a Long array is error 13.
  runCases({
      {"redim of a variant makes a variant array",
       mainWith("Dim v\nReDim v(3)\nv(3) = \"x\"\nReDim Preserve v(5)\nDebug.Print UBound(v); "
                "v(3); TypeName(v)"),
       " 5 xVariant()\n"},
      {"redim preserve keeps the element type of the held array",
       mainWith("Dim d(2) As Long, v\nd(2) = 9\nv = d\nReDim Preserve v(4)\nDebug.Print "
                "TypeName(v); v(2); UBound(v)"),
       "Long() 9  4 \n"},
      {"erase a held array",
       mainWith("Dim v\nReDim v(2)\nErase v\nOn Error Resume Next\nDebug.Print UBound(v)\n"
                "Debug.Print Err.Number"),
       " 9 \n"},
      {"typed function result into a variant and a dynamic array",
       "Function Squares(n As Long) As Long()\n  Dim r() As Long, i As Long\n  ReDim r(1 To n)\n"
       "  For i = 1 To n: r(i) = i * i: Next\n  Squares = r\nEnd Function\n" +
           mainWith("Dim v, a() As Long\nv = Squares(3)\na = Squares(4)\nDebug.Print "
                    "TypeName(v); v(3); UBound(a); a(4)"),
       "Long() 9  4  16 \n"},
      {"variant function result into a dynamic array",
       "Function Pair()\n  Dim r(1) As Long\n  r(0) = 3: r(1) = 4\n  Pair = r\nEnd Function\n" +
           mainWith("Dim a() As Long\na = Pair()\nDebug.Print a(0) + a(1); Pair()(1)"),
       " 7  4 \n"},
      {"an array of one record type does not fit an array of another",
       "Type A\n  x As Long\nEnd Type\nType B\n  s As String\n  n As Long\nEnd Type\n"
       "Function MakeA()\n  Dim r(1) As A\n  MakeA = r\nEnd Function\n" +
           mainWith("Dim b() As B\nb = MakeA()"),
       "error 13 line 14\n"},
      {"a variant holding another element type does not fit a typed array",
       "Function Words()\n  Dim r(1) As String\n  Words = r\nEnd Function\n" +
           mainWith("Dim a() As Long\na = Words()"),
       "error 13 line 7\n"},
  });
}

// When the parameter has another type than the argument, the value is converted on the way in and
// converted back to the argument's own type on return. The caller's variable, element or field
// therefore keeps its declared type.
TEST(ConformanceVariantArrays, ByRefArgumentsOfAnotherType) {
  runCases({
      {"array element to an untyped parameter is written back",
       "Sub AddOne(x)\n  x = x + 1\nEnd Sub\n" +
           mainWith("Dim arr(3) As Integer\nAddOne arr(2)\nAddOne arr(2)\nDebug.Print arr(2); "
                    "TypeName(arr(2))"),
       " 2 Integer\n"},
      {"record field and variable of another type",
       "Type Box\n  v As Integer\nEnd Type\nSub SetLong(x As Long)\n  x = 300\nEnd Sub\n" +
           mainWith("Dim b As Box, n As Double\nSetLong b.v\nSetLong n\nDebug.Print b.v; n"),
       " 300  300 \n"},
      {"element of a held array",
       "Sub Grow(x As Double)\n  x = x * 2.5\nEnd Sub\n" +
           mainWith("Dim d(1) As Long, v\nd(1) = 2\nv = d\nGrow v(1)\nDebug.Print v(1); "
                    "TypeName(v(1))"),
       " 5 Long\n"},
      {"a held typed array keeps its element type through a variant parameter",
       "Sub Put(x)\n  x = \"7\"\nEnd Sub\n" +
           mainWith("Dim d(1) As Long, v\nv = d\nPut v(1)\nDebug.Print TypeName(v(1)); v(1) * 2"),
       "Long 14 \n"},
      {"the subscript runs once",
       "Function Pick() As Long\n  Debug.Print \"pick\"\n  Pick = 1\nEnd Function\n"
       "Sub AddOne(x)\n  x = x + 1\nEnd Sub\n" +
           mainWith("Dim arr(3) As Integer\nAddOne arr(Pick())\nDebug.Print arr(1)"),
       "pick\n 1 \n"},
      {"a value that does not convert on the way in",
       "Sub Twice(n As Long)\n  n = n * 2\nEnd Sub\n" +
           mainWith("Dim s(1) As String\ns(0) = \"abc\"\nTwice s(0)"),
       "error 13 line 7\n"},
      {"the write-back converts and may overflow",
       "Sub Big(x As Long)\n  x = 100000\nEnd Sub\n" +
           mainWith("Dim arr(1) As Integer\nBig arr(0)"),
       "error 6 line 6\n"},
  });
}

}  // namespace
}  // namespace tavlo::testing
