Sub Main()
  tavlo.AppendPaths(Glue.A, Nothing)
  tavlo.WaitForStop 1, , , , , 5
  tavlo.WaitForStop timeOutSeconds:=5
  Dim p As Point
  Set p = New Point
End Sub
