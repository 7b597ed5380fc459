' The server through VBScript: creation by both ProgIDs, properties, cues,
' optional parameters, probes, the error path, and every sample that
' C:\tests\expected.txt lists read and probed with the values the native
' build gives, then tagged and read back (all but AVI, which is read only).
' Prints one line per check and a final "summary: N failures", and exits
' with N (an uncaught error ends cscript with 0 and no summary line).
Option Explicit

Const FileAccessError = "80040309"
Const VersionedProgId = "TavloAudioInformation2.AudioInformation2.2"
Const ProgId = "TavloAudioInformation2.AudioInformation2"

Dim failures, checks
failures = 0
checks = 0

Sub Check(condition, what)
  checks = checks + 1
  If condition Then
    WScript.Echo "ok " & what
  Else
    failures = failures + 1
    WScript.Echo "FAIL " & what
  End If
End Sub

Sub CheckEq(actual, expected, what)
  Check actual = expected, what & " (got " & actual & ", want " & expected & ")"
End Sub

Function NewObject()
  Set NewObject = CreateObject(ProgId)
End Function

Dim fso
Set fso = CreateObject("Scripting.FileSystemObject")
Dim work
work = "C:\work"
If Not fso.FolderExists(work) Then fso.CreateFolder work

' --- Creation -------------------------------------------------------------
Dim o, o2
Set o = NewObject()
Set o2 = CreateObject(VersionedProgId)
Check IsObject(o2), "the versioned ProgID creates an object"
' Windows' VBScript names an object by the class that IProvideClassInfo
' gives; Wine's names the IDispatch type information, that of the newest
' interface (the C++ client checks the class information itself).
Function UnderWine()
  UnderWine = fso.FileExists(fso.GetSpecialFolder(1) & "\winecfg.exe")
End Function
If UnderWine() Then
  CheckEq TypeName(o), "IAudioInformation3", "type name under Wine"
Else
  CheckEq TypeName(o), "AudioInformation2", "type name"
End If

' --- A new object -------------------------------------------------------
CheckEq o.infoGenre, 12, "infoGenre of a new object"
CheckEq o.mp3TagInfoVersion, 1, "mp3TagInfoVersion of a new object"
CheckEq CInt(o.mp3FastAnalysis), 0, "mp3FastAnalysis of a new object"
CheckEq o.Type, 0, "Type of a new object"
CheckEq o.FormatString, "", "FormatString of a new object"
CheckEq o.cueCount, 0, "cueCount of a new object"
CheckEq o.infoTitle, "", "infoTitle of a new object"
CheckEq CInt(o.WmaFormatEnabled), 1, "WmaFormatEnabled of a new object is 1"
CheckEq VarType(o.WmaFormatEnabled), 11, "WmaFormatEnabled is a boolean"
CheckEq VarType(o.Frequency), 3, "Frequency is a long"
CheckEq VarType(o.Type), 2, "Type is an integer"

' --- Settings -------------------------------------------------------------
o.mp3TagInfoVersion = 0
CheckEq o.mp3TagInfoVersion, 1, "mp3TagInfoVersion 0 reads 1"
o.mp3TagInfoVersion = 3
CheckEq o.mp3TagInfoVersion, 2, "mp3TagInfoVersion 3 reads 2"
o.mp3TagInfoVersion = 1
o.mp3FastAnalysis = True
CheckEq CInt(o.mp3FastAnalysis), -1, "mp3FastAnalysis True reads -1"
o.mp3FastAnalysis = False
o.infoGenre = 200
CheckEq o.infoGenre, 200, "infoGenre 200 is stored"
o.infoGenre = 12
o.infoAlbum = "Caf" & Chr(233) & " " & Chr(128)
CheckEq o.infoAlbum, "Caf" & Chr(233) & " " & Chr(128), "text with ANSI characters"
o.infoAlbum = ""
CheckEq o.GenreToString(17), "Rock", "GenreToString(17)"
CheckEq o.GenreToString(0), "Blues", "GenreToString(0)"

' --- Cues and optional parameters ---------------------------------------
o.InsertCue 300, 0, "c"
o.InsertCue 100, 10, "a", "note a", "text a"
o.InsertCue 200, 0, "b", , , 9, 44
CheckEq o.cueCount, 3, "three cues"
CheckEq o.cueNum, 2, "the last inserted cue is current"
CheckEq o.cuePosition, 200, "current cue position"
CheckEq o.cueLabel, "b", "current cue label"
CheckEq o.cueNote, "", "omitted Note is empty"
CheckEq o.cueLanguage, 9, "Language given"
CheckEq o.cueCountry, 44, "Country given after omitted ones"
CheckEq o.cueDialect, 0, "omitted Dialect is 0"
o.cueNum = 0
CheckEq o.cueNum, 1, "cueNum 0 selects the first"
CheckEq o.cueText, "text a", "first cue text"
o.cueNum = 99
CheckEq o.cueLabel, "c", "cueNum 99 selects the last"
o.DeleteCue
CheckEq o.cueCount, 2, "DeleteCue removes one"
CheckEq o.cueNum, 2, "the previous cue becomes current"
o.DeleteCue
o.DeleteCue
o.DeleteCue
CheckEq o.cueCount, 0, "DeleteCue on an empty list"
CheckEq o.cueLabel, "", "cueLabel of an empty list"

' --- Dispatch errors ----------------------------------------------------
On Error Resume Next
o.Frequency = 5
CheckEq Err.Number, 438, "writing a read-only property"
Err.Clear
o.infoGenre = 40000
CheckEq Err.Number, 6, "I2 overflow"
Err.Clear
o.InsertCue 1, 2
CheckEq Err.Number, 450, "missing required argument"
Err.Clear
o.NoSuchMember
CheckEq Err.Number, 438, "unknown member"
Err.Clear
On Error GoTo 0
CheckEq o.infoGenre, 12, "failed put changed nothing"

' --- The error path ------------------------------------------------------
Dim missing, probe
missing = work & "\missing.wav"
On Error Resume Next
o.GetAudioInformation missing
CheckEq Hex(Err.Number), FileAccessError, "GetAudioInformation on a missing file: number"
CheckEq Err.Description, "File Access error.", "GetAudioInformation on a missing file: description"
CheckEq Err.Source, VersionedProgId, "GetAudioInformation on a missing file: source"
Err.Clear
On Error GoTo 0
CheckEq o.Type, 1, "Type after the failed read"

Dim probes
probes = Array("IsWAVFile", "IsMP3File", "IsMP2File", "IsMPCFile", "IsAVIFile", "IsOggVorbisFile", "IsAudioFile")
Function RunProbe(obj, name, path)
  Select Case name
    Case "IsWAVFile": RunProbe = obj.IsWAVFile(path)
    Case "IsMP3File": RunProbe = obj.IsMP3File(path)
    Case "IsMP2File": RunProbe = obj.IsMP2File(path)
    Case "IsMPCFile": RunProbe = obj.IsMPCFile(path)
    Case "IsAVIFile": RunProbe = obj.IsAVIFile(path)
    Case "IsWMAFile": RunProbe = obj.IsWMAFile(path)
    Case "IsOggVorbisFile": RunProbe = obj.IsOggVorbisFile(path)
    Case "IsAudioFile": RunProbe = obj.IsAudioFile(path)
    Case "IsInfoSupported": RunProbe = obj.IsInfoSupported(path)
  End Select
End Function

For Each probe In probes
  On Error Resume Next
  RunProbe o, probe, missing
  CheckEq Hex(Err.Number), FileAccessError, probe & " on a missing file"
  CheckEq Err.Description, "File Access error.", probe & " on a missing file: description"
  Err.Clear
  On Error GoTo 0
Next
CheckEq CInt(o.IsInfoSupported(missing)), 0, "IsInfoSupported on a missing file answers no"
o.WmaFormatEnabled = False
CheckEq CInt(o.WmaFormatEnabled), 0, "WmaFormatEnabled False"
CheckEq CInt(o.IsWMAFile(missing)), 0, "IsWMAFile without an editor answers no"
o.WmaFormatEnabled = True
CheckEq CInt(o.WmaFormatEnabled), 1, "WmaFormatEnabled True reads 1"

' --- Probes on fixtures --------------------------------------------------
Dim fixture, text, answer
fixture = "C:\fixtures\tone.wav"
If fso.FileExists(fixture) Then
  CheckEq CInt(o.IsWAVFile(fixture)), 1, "IsWAVFile on a WAV file is exactly 1"
  CheckEq CInt(o.IsAudioFile(fixture)), 1, "IsAudioFile on a WAV file"
  CheckEq CInt(o.IsInfoSupported(fixture)), 1, "IsInfoSupported on a WAV file"
  CheckEq CInt(o.IsMP3File(fixture)), 0, "IsMP3File on a WAV file"
  CheckEq CInt(o.IsOggVorbisFile(fixture)), 0, "IsOggVorbisFile on a WAV file"
  fso.CopyFile fixture, work & "\disguised.mp3", True
  CheckEq CInt(o.IsAudioFile(work & "\disguised.mp3")), 1, "IsAudioFile on a WAV file named .mp3"
  CheckEq o.Type, 2, "IsAudioFile sets Type from the name"
  fso.CopyFile fixture, work & "\readonly.wav", True
  fso.GetFile(work & "\readonly.wav").Attributes = 1
  o.SetAudioInformation work & "\readonly.wav"
  CheckEq fso.GetFile(work & "\readonly.wav").Attributes And 1, 0, "SetAudioInformation clears the read-only mark"
  fso.CopyFile fixture, work & "\readonly.avi", True
  fso.GetFile(work & "\readonly.avi").Attributes = 1
  o.SetAudioInformation work & "\readonly.avi"
  CheckEq fso.GetFile(work & "\readonly.avi").Attributes And 1, 0, "also for a type that is not written"
  CheckEq o.Type, 5, "SetAudioInformation sets Type from the name"
  o.GetAudioInformation fixture
  CheckEq o.Type, 1, "Type of a WAV file"
  CheckEq o.Size, fso.GetFile(fixture).Size, "Size of a WAV file"
Else
  Check False, "fixture " & fixture & " exists"
End If
text = work & "\notes.txt"
Set answer = fso.CreateTextFile(text, True)
answer.WriteLine "not audio at all, just a line of text"
answer.Close
For Each probe In probes
  CheckEq CInt(RunProbe(o, probe, text)), 0, probe & " on a text file"
Next
CheckEq o.Type, 0, "Type after IsAudioFile on a .txt file"

' --- Samples ---------------------------------------------------------------
' Each sample's expected values come from the native build (see
' tests/wine/expected_samples.py): blocks of "file", "read", properties,
' "cue N" with the cue's properties, "probe.METHOD" and "end".
Function PropertyOf(obj, name)
  Select Case name
    Case "Type": PropertyOf = obj.Type
    Case "Frequency": PropertyOf = obj.Frequency
    Case "Bitrate": PropertyOf = obj.Bitrate
    Case "Duration": PropertyOf = obj.Duration
    Case "Size": PropertyOf = obj.Size
    Case "Samples": PropertyOf = obj.Samples
    Case "Channels": PropertyOf = obj.Channels
    Case "BitsPerSample": PropertyOf = obj.BitsPerSample
    Case "FormatTag": PropertyOf = obj.FormatTag
    Case "FormatString": PropertyOf = obj.FormatString
    Case "infoAlbum": PropertyOf = obj.infoAlbum
    Case "infoArtist": PropertyOf = obj.infoArtist
    Case "infoComments": PropertyOf = obj.infoComments
    Case "infoCopyright": PropertyOf = obj.infoCopyright
    Case "infoGenre": PropertyOf = obj.infoGenre
    Case "infoGenreS": PropertyOf = obj.infoGenreS
    Case "infoTitle": PropertyOf = obj.infoTitle
    Case "infoYear": PropertyOf = obj.infoYear
    Case "infoURL": PropertyOf = obj.infoURL
    Case "infoTrack": PropertyOf = obj.infoTrack
    Case "infoEncodedBy": PropertyOf = obj.infoEncodedBy
    Case "infoComposer": PropertyOf = obj.infoComposer
    Case "infoOriginalArtist": PropertyOf = obj.infoOriginalArtist
    Case "cueCount": PropertyOf = obj.cueCount
    Case "cuePosition": PropertyOf = obj.cuePosition
    Case "cueLength": PropertyOf = obj.cueLength
    Case "cueLabel": PropertyOf = obj.cueLabel
    Case "cueNote": PropertyOf = obj.cueNote
    Case "cueText": PropertyOf = obj.cueText
    Case Else: PropertyOf = "<no property " & name & ">"
  End Select
End Function

Sub TagRoundTrip(path, ext)
  Dim copy, r, back, label
  label = fso.GetFileName(path)
  copy = work & "\copy." & ext
  fso.CopyFile path, copy, True
  Set r = NewObject()
  r.GetAudioInformation copy
  r.infoTitle = "Round trip"
  r.infoArtist = "Caf" & Chr(233)
  r.infoAlbum = "Album"
  r.infoYear = 1999
  r.SetAudioInformation copy
  Set back = NewObject()
  back.GetAudioInformation copy
  CheckEq back.infoTitle, "Round trip", label & ": title written and read back"
  CheckEq back.infoArtist, "Caf" & Chr(233), label & ": artist written and read back"
  CheckEq back.infoAlbum, "Album", label & ": album written and read back"
  CheckEq back.infoYear, 1999, label & ": year written and read back"
  CheckEq back.Frequency, r.Frequency, label & ": frequency unchanged by the write"
  CheckEq back.Duration, r.Duration, label & ": duration unchanged by the write"
End Sub

Sub CueRoundTrip(path)
  Dim copy, r, back, label
  label = fso.GetFileName(path)
  copy = work & "\cues.wav"
  fso.CopyFile path, copy, True
  Set r = NewObject()
  r.GetAudioInformation copy
  Do While r.cueCount > 0
    r.DeleteCue
  Loop
  r.InsertCue 300, 0, "third"
  r.InsertCue 100, 0, "first", "a note"
  r.SetAudioInformation copy
  Set back = NewObject()
  back.GetAudioInformation copy
  CheckEq back.cueCount, 2, label & ": cues written and read back"
  back.cueNum = 1
  CheckEq back.cuePosition, 100, label & ": first cue position"
  CheckEq back.cueLabel, "first", label & ": first cue label"
  CheckEq back.cueNote, "a note", label & ": first cue note"
  back.cueNum = 2
  CheckEq back.cueLabel, "third", label & ": second cue label"
End Sub

Dim stream, line, fields, key, value, sampleName, samplePath, s, ext, samplesSeen
samplesSeen = 0
If fso.FileExists("C:\tests\expected.txt") Then
  Set stream = fso.OpenTextFile("C:\tests\expected.txt", 1, False, -1)
  Do While Not stream.AtEndOfStream
    line = stream.ReadLine
    fields = Split(line, vbTab, 2)
    key = fields(0)
    value = ""
    If UBound(fields) >= 1 Then value = fields(1)
    Select Case key
      Case "file"
        sampleName = value
        samplePath = "C:\samples\" & value
        ext = LCase(fso.GetExtensionName(samplePath))
        samplesSeen = samplesSeen + 1
        Set s = NewObject()
      Case "read"
        On Error Resume Next
        s.GetAudioInformation samplePath
        CheckEq Right("0000000" & Hex(Err.Number), 8), value, sampleName & ": GetAudioInformation"
        Err.Clear
        On Error GoTo 0
      Case "cue"
        s.cueNum = CLng(value)
        CheckEq s.cueNum, CLng(value), sampleName & ": cue " & value & " selected"
      Case "end"
        If ext <> "avi" Then TagRoundTrip samplePath, ext
        If ext = "wav" Then CueRoundTrip samplePath
      Case Else
        If Left(key, 6) = "probe." Then
          CheckEq CStr(CInt(RunProbe(NewObject(), Mid(key, 7), samplePath))), value, sampleName & ": " & Mid(key, 7)
        Else
          CheckEq CStr(PropertyOf(s, key)), value, sampleName & ": " & key
        End If
    End Select
  Loop
  stream.Close
End If
Check samplesSeen > 0, "the samples were listed (" & samplesSeen & ")"

WScript.Echo "summary: " & failures & " failures in " & checks & " checks"
WScript.Quit failures
