' Text functions on a growing text: 500,000 appends with the length read after each; whenever
' the text passes 1,000 characters it is searched, replaced in, cut and upper-cased, then begun
' anew.
Sub Main()
  Dim s As String, i As Long, total As Long
  For i = 1 To 500000
    s = s & "part" & CStr(i Mod 97) & ";"
    If Len(s) > 1000 Then
      total = total + InStr(s, "96;") + Len(Replace(s, ";", ", ")) + Len(Left(s, 10)) + Len(UCase(s))
      s = ""
    End If
  Next
  Debug.Print total
End Sub
