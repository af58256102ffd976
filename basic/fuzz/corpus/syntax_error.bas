Sub Main()
  If True Then
    Debug.Print 1
End Sub
