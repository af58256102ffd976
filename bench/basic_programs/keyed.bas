' A keyed Collection as a queue: 40,000 items added under text keys, each read back by its key,
' then each removed by its key from the front.
Sub Main()
  Const N As Long = 40000
  Dim items As New Collection, i As Long, total As Double
  For i = 1 To N
    items.Add i * 2, "K" & i
  Next
  For i = 1 To N
    total = total + items("K" & i)
  Next
  For i = 1 To N
    items.Remove "K" & i
  Next
  Debug.Print items.Count; total
End Sub
