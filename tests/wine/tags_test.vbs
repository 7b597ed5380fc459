' IAudioInformation3 through VBScript: the tag members' shapes and
' refusals, pictures added from VBScript arrays, from byte arrays and from a
' file's bytes, read back byte for byte and removed, mp3TagInfoVersion's
' "auto" value (-1), booleans as VARIANT_TRUE, and SaveAudioInformation,
' which raises what a save refuses. A FLAC file's tags and pictures are set,
' saved, read back and removed; a picture mutagen wrote comes out byte for
' byte. Needs C:\fixtures\tone.wav, tags.flac, peer.flac, peer-picture.png
' and C:\samples\pcm-audio.avi. Prints one line per check and a final
' "summary: N failures", and exits with N.
Option Explicit

Const ProgId = "TavloAudioInformation2.AudioInformation2"
Const FileAccessError = &H80040309
Const InvalidOperation = &H8004030A
Const InvalidParameter = &H8004030B
Const IndexOutOfRange = &H8004030E

'' Each VBScript test carries Check and CheckEq: Wine 8's VBScript has no
' ExecuteGlobal to load them from a shared file.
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

' The error number of the last call, cleared.
Function TakeError()
  TakeError = Err.Number
  Err.Clear
End Function

Dim fso, o, names, values, removed, picture, bytes
Set fso = CreateObject("Scripting.FileSystemObject")
Set o = CreateObject(ProgId)
Dim work
work = "C:\work\tags"
If Not fso.FolderExists("C:\work") Then fso.CreateFolder "C:\work"
If Not fso.FolderExists(work) Then fso.CreateFolder work

' --- Bytes ------------------------------------------------------------------
' Wine 8's VBScript has no LenB, MidB, AscB or ChrB, and can't index, bound
' or walk an array of bytes (VT_ARRAY | VT_UI1). Its Scripting runtime does
' the rest: a text stream writes a byte array into a Unicode file as it is,
' after the byte order mark, and reads any file as text in the ANSI code
' page, where Asc of each character is its byte. (A local array is declared
' without parentheses: Wine 8 crashes in ReDim of one declared "Dim x()".)

' A file's bytes as an array of numbers.
Function FileBytes(path)
  Dim size, stream, text, numbers, i
  size = fso.GetFile(path).Size
  If size = 0 Then
    FileBytes = Array()
    Exit Function
  End If
  Set stream = fso.OpenTextFile(path, 1, False, 0)
  text = stream.Read(size)
  stream.Close
  ReDim numbers(size - 1)
  For i = 1 To size
    numbers(i - 1) = Asc(Mid(text, i, 1))
  Next
  FileBytes = numbers
End Function

' An array of bytes as an array of numbers, through a Unicode text file.
Function ArrayBytes(data)
  Dim path, stream, all, numbers, i
  path = work & "\bytes.txt"
  Set stream = fso.CreateTextFile(path, True, True)
  stream.Write data
  stream.Close
  all = FileBytes(path)
  If UBound(all) < 1 Then
    ArrayBytes = Array()
    Exit Function
  End If
  If all(0) <> 255 Or all(1) <> 254 Then Check False, "the Unicode file starts with " & all(0) & " " & all(1)
  ReDim numbers(UBound(all) - 2)
  For i = 2 To UBound(all)
    numbers(i - 2) = all(i)
  Next
  ArrayBytes = numbers
End Function

' Checks that two arrays of numbers hold the same values, in order.
Sub CheckSameBytes(actual, expected, what)
  Dim i, differ, said
  differ = -1
  If UBound(actual) = UBound(expected) Then
    For i = 0 To UBound(expected)
      If differ < 0 And actual(i) <> expected(i) Then differ = i
    Next
    said = what & " (" & (UBound(expected) + 1) & " bytes"
    If differ >= 0 Then said = said & "; byte " & differ & " is " & actual(differ) & ", want " & expected(differ)
    Check differ < 0, said & ")"
  Else
    Check False, what & " (" & (UBound(actual) + 1) & " bytes, want " & (UBound(expected) + 1) & ")"
  End If
End Sub

' Checks a byte array (GetPicture's data) against numbers.
Sub CheckPictureData(data, expected, what)
  CheckEq VarType(data), vbArray + vbByte, what & ": an array of bytes"
  CheckSameBytes ArrayBytes(data), expected, what
End Sub

' Every byte value, the high ones first.
Dim everyByte(255), i
For i = 0 To 255
  everyByte(i) = (i + 128) Mod 256
Next
Dim inOrder(255)
For i = 0 To 255
  inOrder(i) = i
Next
CheckSameBytes FileBytes("C:\fixtures\bytes.bin"), inOrder, "a file's bytes read as text"

' --- Tags -----------------------------------------------------------------
names = o.TagNames
CheckEq VarType(names), vbArray + vbVariant, "TagNames is an array of variants"
values = o.GetTag("NOSUCHNAME")
CheckEq VarType(values), vbArray + vbVariant, "GetTag is an array of variants"
CheckEq UBound(values), -1, "GetTag of a name the tag lacks is empty"
removed = o.RemoveTag("NOSUCHNAME")
CheckEq VarType(removed), vbBoolean, "RemoveTag answers a boolean"
CheckEq CInt(removed), 0, "RemoveTag of a name the tag lacks is False"
On Error Resume Next
o.SetTag "", "x"
CheckEq TakeError(), InvalidParameter, "SetTag with an empty name"
o.SetTag "TITLE", CreateObject("Scripting.Dictionary")
CheckEq TakeError(), InvalidParameter, "SetTag with values that are no texts"
o.SetTag "MOOD", Array("calm", "bright")
CheckEq TakeError(), InvalidOperation, "SetTag before any read: no tag holds the name"
On Error GoTo 0

' --- Pictures -------------------------------------------------------------
CheckEq o.PictureCount, 0, "no pictures on a new object"
o.AddPicture Array(137, 80, 78, 71, 13, 10, 26, 10), 3, "image/png", "Front"
o.AddPicture Array(255, 216, 255), 4, "image/jpeg"
CheckEq o.PictureCount, 2, "two pictures added"
picture = o.GetPicture(0)
CheckEq VarType(picture), vbArray + vbVariant, "GetPicture is an array"
CheckEq UBound(picture), 3, "of type, MIME type, description and data"
CheckEq picture(0), 3, "the first picture's type"
CheckEq picture(1), "image/png", "its MIME type"
CheckEq picture(2), "Front", "its description"
CheckPictureData picture(3), Array(137, 80, 78, 71, 13, 10, 26, 10), "its data is what AddPicture was given"
picture = o.GetPicture(1)
CheckEq picture(2), "", "a description left out is empty"
CheckPictureData picture(3), Array(255, 216, 255), "an odd number of bytes"
' A byte array goes back in as it came out.
bytes = picture(3)
o.AddPicture bytes, 5, "image/png", "Copy"
CheckEq o.PictureCount, 3, "a byte array given back"
picture = o.GetPicture(2)
CheckEq picture(2), "Copy", "with its description"
CheckPictureData picture(3), Array(255, 216, 255), "comes out as the same bytes again"
o.AddPicture everyByte, 6, "application/octet-stream"
picture = o.GetPicture(3)
CheckPictureData picture(3), everyByte, "every byte value"
o.RemovePicture 3
o.RemovePicture 0
CheckEq o.PictureCount, 2, "RemovePicture removes one"
picture = o.GetPicture(0)
CheckEq picture(1), "image/jpeg", "the next moves up"
On Error Resume Next
picture = o.GetPicture(2)
CheckEq TakeError(), IndexOutOfRange, "GetPicture past the end"
o.RemovePicture -1
CheckEq TakeError(), IndexOutOfRange, "RemovePicture(-1)"
o.AddPicture Array(), 3, "image/png"
CheckEq TakeError(), InvalidParameter, "a picture without data"
o.AddPicture Array(1, 256), 3, "image/png"
CheckEq TakeError(), InvalidParameter, "a byte value of 256"
o.AddPicture Array(1), 21, "image/png"
CheckEq TakeError(), InvalidParameter, "picture type 21"
On Error GoTo 0
CheckEq o.PictureCount, 2, "refused pictures add nothing"

' --- mp3TagInfoVersion ----------------------------------------------------
Dim fresh
Set fresh = CreateObject(ProgId)
CheckEq fresh.mp3TagInfoVersion, 1, "mp3TagInfoVersion stays 1 by default"
fresh.mp3TagInfoVersion = -1
CheckEq fresh.mp3TagInfoVersion, -1, "-1 is auto and reads -1"
fresh.mp3TagInfoVersion = 2
CheckEq fresh.mp3TagInfoVersion, 2, "2 ends auto"

' --- SaveAudioInformation -------------------------------------------------
Dim wav
wav = work & "\tone.wav"
fso.CopyFile "C:\fixtures\tone.wav", wav, True
Dim s
Set s = CreateObject(ProgId)
s.GetAudioInformation wav
s.infoTitle = "Saved through IAudioInformation3"
s.SaveAudioInformation wav
Dim back
Set back = CreateObject(ProgId)
back.GetAudioInformation wav
CheckEq back.infoTitle, "Saved through IAudioInformation3", "a save that succeeds writes the file"
On Error Resume Next
s.SaveAudioInformation work & "\no such folder\tone.wav"
CheckEq TakeError(), FileAccessError, "a save into a missing folder raises the File Access error"
Dim avi
avi = work & "\pcm-audio.avi"
fso.CopyFile "C:\samples\pcm-audio.avi", avi, True
s.GetAudioInformation avi
CheckEq TakeError(), 0, "the AVI reads"
s.SaveAudioInformation avi
CheckEq TakeError(), InvalidOperation, "a save of a read-only format raises Invalid operation"
s.SetAudioInformation avi
CheckEq TakeError(), 0, "SetAudioInformation still returns S_OK for it, as before"
On Error GoTo 0

' --- A FLAC file's tags and pictures, saved and read back ------------------
Dim flac, f, g
flac = work & "\tags.flac"
fso.CopyFile "C:\fixtures\tags.flac", flac, True
Set f = CreateObject(ProgId)
f.GetAudioInformation flac
f.SetTag "ARTISTS", Array("One", "Two")
f.SetTag "title", "Titled through SetTag"
f.SetTag "MUSICBRAINZ_TRACKID", "0d3c2a5e-0000-4000-8000-000000000001"
f.AddPicture Array(137, 80, 78, 71, 13, 10, 26, 10, 0, 1, 2, 3), 3, "image/png", "Cover"
f.SaveAudioInformation flac
Set g = CreateObject(ProgId)
g.GetAudioInformation flac
values = g.GetTag("ARTISTS")
CheckEq UBound(values), 1, "ARTISTS keeps two values through a save"
CheckEq values(0) & "|" & values(1), "One|Two", "in their order (Wine's VBScript has no Join)"
CheckEq g.infoTitle, "Titled through SetTag", "TITLE is infoTitle"
values = g.GetTag("MUSICBRAINZ_TRACKID")
CheckEq values(0), "0d3c2a5e-0000-4000-8000-000000000001", "a MusicBrainz ID"
names = g.TagNames
Dim listed, name
listed = False
For Each name In names
  If name = "ARTISTS" Then listed = True
Next
Check listed, "TagNames lists ARTISTS"
CheckEq g.PictureCount, 1, "the picture was saved"
picture = g.GetPicture(0)
CheckEq picture(0), 3, "as a front cover"
CheckEq picture(1), "image/png", "with its MIME type"
CheckEq picture(2), "Cover", "and its description"
CheckPictureData picture(3), Array(137, 80, 78, 71, 13, 10, 26, 10, 0, 1, 2, 3), "and its bytes"
removed = g.RemoveTag("ARTISTS")
CheckEq VarType(removed), vbBoolean, "RemoveTag answers a boolean"
CheckEq CInt(removed), -1, "RemoveTag of a name the tag has is VARIANT_TRUE (-1)"
Check removed = True, "which is VBScript's True"
g.RemovePicture 0
g.SaveAudioInformation flac
Set g = CreateObject(ProgId)
g.GetAudioInformation flac
CheckEq UBound(g.GetTag("ARTISTS")), -1, "the removed name is gone after the save"
CheckEq g.PictureCount, 0, "and so is the removed picture"
CheckEq g.infoTitle, "Titled through SetTag", "the rest stays"

' --- A picture mutagen wrote, and pictures made from files ----------------
Dim peer, image, fromFile, copied
image = FileBytes("C:\fixtures\peer-picture.png")
Set peer = CreateObject(ProgId)
peer.GetAudioInformation "C:\fixtures\peer.flac"
CheckEq peer.PictureCount, 1, "the peer's picture is there"
picture = peer.GetPicture(0)
CheckEq picture(0) & "|" & picture(1) & "|" & picture(2), "3|image/png|peer cover", "with its type, MIME type and description"
CheckPictureData picture(3), image, "the peer's picture is its image byte for byte"
fromFile = work & "\from-file.flac"
fso.CopyFile "C:\fixtures\tags.flac", fromFile, True
Set f = CreateObject(ProgId)
f.GetAudioInformation fromFile
f.AddPicture image, 4, "image/png", "read from a file"
f.AddPicture picture(3), 3, "image/png", "from another file's picture"
f.SaveAudioInformation fromFile
Set g = CreateObject(ProgId)
g.GetAudioInformation fromFile
CheckEq g.PictureCount, 2, "pictures from a file's bytes and from another file were saved"
copied = g.GetPicture(0)
CheckEq copied(2), "read from a file", "the first"
CheckPictureData copied(3), image, "a picture built from a file's bytes comes back byte for byte"
copied = g.GetPicture(1)
CheckEq copied(2), "from another file's picture", "the second"
CheckPictureData copied(3), image, "another file's picture comes back byte for byte"

WScript.Echo "summary: " & failures & " failures in " & checks & " checks"
WScript.Quit failures
