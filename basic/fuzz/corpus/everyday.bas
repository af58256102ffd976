' A batch report as a plant engineer might write it: parts in a Collection, readings in
' Variant arrays, costs in Currency, dates of the shift, and a few older habits (GoSub, Mid).
Option Explicit

Public Enum Station
  Loader = 1
  Press
  Packer = 10
End Enum

Type Part
  code As String * 6
  station As Station
  cost As Currency
  readings As Variant
End Type

Function Average(ParamArray values() As Variant) As Double
  Dim v, n As Long
  For Each v In values
    If Not IsMissing(v) Then Average = Average + v: n = n + 1
  Next
  If n > 0 Then Average = Average / n
End Function

Sub AddOne(counter)
  counter = counter + 1
End Sub

Function MakePart(code As String, st As Station, cost As Currency, readings) As Part
  MakePart.code = code
  MakePart.station = st
  MakePart.cost = cost
  MakePart.readings = readings
End Function

Sub Main()
  Dim parts As New Collection, p As Part, item, total As Currency, i As Integer
  Dim counts(1 To 10) As Integer, shiftStart As Date, label As String

  parts.Add Array("BRKT-1", Loader, CCur("12.10"), Array(1.5, 2.5, 2)), "BRKT-1"
  parts.Add Array("PLATE7", Press, CCur("0.35"), Array(3, 3, 4.5)), "PLATE7"
  parts.Add Array("BOX", Packer, CCur("0.20"), Array(1, 1, 1)), "BOX", Before:=1

  For Each item In parts
    p = MakePart(CStr(item(0)), item(1), item(2), item(3))
    total = total + p.cost * 3
    AddOne counts(p.station)
    Debug.Print "[" & p.code & "]"; p.station; Format(p.cost, "0.00"); _
        Average(p.readings(0), p.readings(1), p.readings(2))
  Next
  Debug.Print "total"; total; TypeName(total); counts(Press); counts(Packer)
  Debug.Print "first "; parts(1)(0); ", by key "; parts("plate7")(1); ", count"; parts.Count

  shiftStart = DateSerial(2024, 2, 28) + TimeSerial(22, 0, 0)
  Debug.Print "ends "; DateAdd("h", 8, shiftStart); " weekday "; _
      WeekdayName(Weekday(shiftStart)); " week"; DatePart("ww", shiftStart); _
      " days to March"; DateDiff("d", shiftStart, #3/1/2024#)

  label = "LOT-0000"
  Mid(label, 5) = Format(parts.Count, "0000")
  GoSub Show
  i = 7
  On Error Resume Next
  Debug.Print parts("missing")(0)
  Debug.Print "error"; Err.Number
  Exit Sub
Show:
  Debug.Print label; " "; Average(1, , 3)
  Return
End Sub
