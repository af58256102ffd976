' String building: a million parts appended to one text.
Sub Main()
  Dim s As String, i As Long
  For i = 1 To 1000000
    s = s & "item" & CStr(i) & ";"
  Next
  Debug.Print Len(s)
End Sub
