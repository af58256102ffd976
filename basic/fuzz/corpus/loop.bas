' Numeric loop: 10^7 iterations of whole-number and floating arithmetic.
Sub Main()
  Dim i As Long, s As Double
  For i = 1 To 10000000
    s = s + (i Mod 7) * 0.5
  Next
  Debug.Print s
End Sub
