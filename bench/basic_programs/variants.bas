' Variant arrays and a Collection: 2,000 rows of readings made with Array() and kept under text
' keys in a Collection, 100,000 lookups by key, 20 walks with For Each, and a grid of Variant
' arrays inside a Variant array updated 1,000,000 times in place.
Sub Main()
  Const N As Long = 2000
  Dim rows As New Collection, row, grid, i As Long, k As Long, seed As Long, total As Double
  seed = 7
  For i = 1 To N
    seed = (seed * 1103 + 12345) Mod 1000003
    rows.Add Array(i, seed Mod 1000, seed Mod 7), "P" & i
  Next
  For i = 1 To 100000
    row = rows("P" & (i Mod N + 1))
    total = total + row(1)
  Next
  For k = 1 To 20
    For Each row In rows
      total = total + row(0) * 0.5 + row(2)
    Next
  Next
  ReDim grid(999)
  For i = 0 To 999
    grid(i) = Array(0, 0, 0)
  Next
  For i = 1 To 1000000
    grid(i Mod 1000)(i Mod 3) = grid(i Mod 1000)(i Mod 3) + i Mod 5
  Next
  For i = 0 To 999
    total = total + grid(i)(0) + grid(i)(1) + grid(i)(2)
  Next
  Debug.Print rows.Count; total
End Sub
