' IAudioInformation3 through VBScript: the tag members' shapes and
' refusals, pictures added from VBScript arrays and from byte arrays, read
' back and removed, mp3TagInfoVersion's "auto" value (-1), booleans as
' VARIANT_TRUE, and SaveAudioInformation, which raises what a save refuses.
' A FLAC file's tags and pictures are set, saved, read back and removed.
' Needs C:\fixtures\tone.wav, C:\fixtures\tags.flac and
' C:\samples\pcm-audio.avi. Prints one line per check and a final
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
CheckEq VarType(picture(3)), vbArray + vbByte, "its data is an array of bytes"
picture = o.GetPicture(1)
CheckEq picture(2), "", "a description left out is empty"
' A byte array goes back in as it came out (Wine's VBScript can't look into
' byte arrays; the C++ client compares the bytes).
bytes = picture(3)
o.AddPicture bytes, 5, "image/png", "Copy"
CheckEq o.PictureCount, 3, "a byte array given back"
picture = o.GetPicture(2)
CheckEq picture(2), "Copy", "with its description"
CheckEq VarType(picture(3)), vbArray + vbByte, "comes out as a byte array again"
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
Dim work, wav
work = "C:\work\tags"
If Not fso.FolderExists("C:\work") Then fso.CreateFolder "C:\work"
If Not fso.FolderExists(work) Then fso.CreateFolder work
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

WScript.Echo "summary: " & failures & " failures in " & checks & " checks"
WScript.Quit failures
