Sub Main()
  Debug.Print "before"
  Stop
  Debug.Print "after"
End Sub
