Sub Main()
  Debug.Print "plain"
End Sub
