Sub Main()
  x = ((((((1))))))
  y = "unterminated
End Sub
