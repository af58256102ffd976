Option Explicit
Option Base 1
Type Pt
  x As Double
  y(1 To 2) As Long
End Type
Const K As Long = &HFF + 2 ^ 3
Private g As String
Function F(ByVal a As Integer, Optional b As Variant, Optional c As Double = 1.5) As Variant
  Static n As Long
  n = n + 1
  If IsMissing(b) Then F = a * c Else F = a & b
End Function
Sub Main()
  Dim p As Pt, i As Integer, s$, v, arr() As Long
  On Error GoTo Handler
  ReDim arr(1 To 3)
  For i = 1 To 3 Step 1: arr(i) = i * K: Next i
  With p
    .x = 1.5E-3: .y(2) = -7
  End With
  Select Case F(2, , 3)
    Case 1 To 5, Is > 10: s = "a"
    Case Else: s = "b"
  End Select
  Do While i > 0: i = i - 1: Loop
  While False: Wend
  v = #2024-01-02 10:11:12# + 1
  g = s & Format(v, "yyyy-mm-dd") & Mid$(s, 1, 1) & Chr(65) _
      & UCase("x") & Replace("aa", "a", "b", , 1, vbTextCompare)
  If g Like "a*" And Not (1 = 2) Or True Xor False Eqv True Imp False Then Debug.Print g; , 1
  Open "x.txt" For Output As #1: Print #1, 1; 2: Write #1, "a", 3: Close #1
  Err.Raise 5, "src", "desc"
  Exit Sub
Handler:
  Debug.Print Err.Number, Err.Description
  Resume Next
End Sub
