' Array sort: quicksort of 300,000 pseudo-random whole numbers.
Sub QuickSort(a() As Long, ByVal lo As Long, ByVal hi As Long)
  Dim i As Long, j As Long, pivot As Long, tmp As Long
  Do While lo < hi
    pivot = a((lo + hi) \ 2)
    i = lo
    j = hi
    Do While i <= j
      Do While a(i) < pivot
        i = i + 1
      Loop
      Do While a(j) > pivot
        j = j - 1
      Loop
      If i <= j Then
        tmp = a(i): a(i) = a(j): a(j) = tmp
        i = i + 1
        j = j - 1
      End If
    Loop
    If j - lo < hi - i Then
      QuickSort a, lo, j
      lo = i
    Else
      QuickSort a, i, hi
      hi = j
    End If
  Loop
End Sub
Sub Main()
  Const N As Long = 300000
  Dim a() As Long, i As Long, seed As Long
  ReDim a(1 To N)
  seed = 12345
  For i = 1 To N
    seed = (seed * 1103 + 12345) Mod 1000003
    a(i) = seed
  Next
  QuickSort a, 1, N
  For i = 2 To N
    If a(i - 1) > a(i) Then Debug.Print "unsorted at"; i
  Next
  Debug.Print a(1); a(N)
End Sub
