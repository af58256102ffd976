Sub Main()
	Debug.Print "hello"; 1 + 1
	tavlo.LogMessage "from program"
End Sub
