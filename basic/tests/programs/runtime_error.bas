' Prints, then fails on line 4.
Sub Main()
  Debug.Print "start"
  Debug.Print 1 / 0
End Sub
