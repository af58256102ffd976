Option Base 1
Const W = 3
Enum Kind
  First
  Second = First + 5
End Enum
Type Row
  name As String * W
  k As Kind
  cells As Variant
End Type
Function Total(ParamArray v()) As Currency
  Dim x
  For Each x In v
    If Not IsMissing(x) Then Total = Total + CCur(x)
  Next
End Function
Sub Bump(n)
  n = n + 1
End Sub
Sub Main()
  Dim r As Row, c As New Collection, a, s As String, d As Date
  r.cells = Array(1, 2, Array(3, 4))
  r.cells(3)(1) = 9
  Bump r.cells(1)
  c.Add r.cells, "k", Before:=Empty
  s = "abcdef": Mid(s, 2, 2) = "XY"
  d = DateAdd("m", 1, DateSerial(2024, 1, 31))
  Debug.Print Total(1.5@, , 2), c("k")(3)(1), s, DatePart("ww", d, vbMonday, vbFirstFourDays)
  Debug.Print DateDiff("n", TimeValue("10:00"), TimeValue("11:30")), MonthName(Month(d)), IsDate("Jan 5, 2024")
  GoSub Done
  Stop
  Exit Sub
Done:
  Return
End Sub
