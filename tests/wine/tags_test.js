// IAudioInformation3 through JScript: tag lists through VBArray, pictures
// added from JScript arrays and from a file's bytes, copied from one object
// to another and read back byte for byte, mp3TagInfoVersion's "auto" value
// (-1), and SaveAudioInformation, which raises what a save refuses; a FLAC
// file's tags and a picture saved and read back; a picture mutagen wrote
// comes out byte for byte. Needs C:\fixtures\tone.wav, tags.flac, peer.flac,
// peer-picture.png and bytes.bin. Prints one line per check and a final
// "summary: N failures", and exits with N.

// The same helpers as object_test.js, which stays as the old interface's
// scripts are: unchanged.
var failures = 0, checks = 0;

function check(condition, what) {
  checks++;
  if (condition) {
    WScript.Echo("ok " + what);
  } else {
    failures++;
    WScript.Echo("FAIL " + what);
  }
}

function checkEq(actual, expected, what) {
  check(actual === expected, what + " (got " + actual + ", want " + expected + ")");
}

function hresult(e) { return e.number < 0 ? e.number + 0x100000000 : e.number; }

function expectError(f, number, what) {
  try {
    f();
    check(false, what + ": no error");
  } catch (e) {
    checkEq(hresult(e), number, what);
  }
}

var fso = new ActiveXObject("Scripting.FileSystemObject");
if (!fso.FolderExists("C:\\work")) fso.CreateFolder("C:\\work");
if (!fso.FolderExists("C:\\work\\tags-js")) fso.CreateFolder("C:\\work\\tags-js");

// Bytes. Wine 8's JScript can't look into an array of bytes (VT_ARRAY |
// VT_UI1): VBArray refuses it, typeof and String() fail. Its Scripting
// runtime does the rest: a text stream writes a byte array into a Unicode
// file as it is, after the byte order mark, and reads any file as text in
// the ANSI code page; C:\fixtures\bytes.bin, every byte value in order, tells
// which character each byte reads as.
function readText(path) {
  var size = fso.GetFile(path).Size;
  if (size === 0) return "";
  var stream = fso.OpenTextFile(path, 1, false, 0);
  var text = stream.Read(size);
  stream.Close();
  return text;
}

var byteOfCode = (function () {
  var text = readText("C:\\fixtures\\bytes.bin"), bytes = {};
  for (var i = 0; i < text.length; i++) bytes[text.charCodeAt(i)] = i;
  return bytes;
})();

// A file's bytes as an array of numbers (-1 for a character no byte reads as).
function fileBytes(path) {
  var text = readText(path), bytes = [];
  for (var i = 0; i < text.length; i++) {
    var b = byteOfCode[text.charCodeAt(i)];
    bytes.push(b === undefined ? -1 : b);
  }
  return bytes;
}

// An array of bytes as an array of numbers, through a Unicode text file.
function arrayBytes(data) {
  var path = "C:\\work\\tags-js\\bytes.txt";
  var stream = fso.CreateTextFile(path, true, true);
  stream.Write(data);
  stream.Close();
  var all = fileBytes(path);
  if (all[0] !== 255 || all[1] !== 254) check(false, "the Unicode file starts with " + all[0] + " " + all[1]);
  return all.slice(2);
}

function checkSameBytes(actual, expected, what) {
  var differ = -1;
  for (var i = 0; i < expected.length && differ < 0; i++) {
    if (actual[i] !== expected[i]) differ = i;
  }
  var said = what + " (" + actual.length + " bytes";
  if (actual.length !== expected.length) said += ", want " + expected.length;
  if (differ >= 0) said += "; byte " + differ + " is " + actual[differ] + ", want " + expected[differ];
  check(actual.length === expected.length && differ < 0, said + ")");
}

var inOrder = [], everyByte = [];
for (var b = 0; b < 256; b++) {
  inOrder.push(b);
  everyByte.push((b + 128) % 256);
}
checkSameBytes(fileBytes("C:\\fixtures\\bytes.bin"), inOrder, "a file's bytes read as text");

var FileAccessError = 0x80040309, InvalidOperation = 0x8004030A, InvalidParameter = 0x8004030B,
    IndexOutOfRange = 0x8004030E;
var ProgId = "TavloAudioInformation2.AudioInformation2";
var o = new ActiveXObject(ProgId);

// Tags.
checkEq(new VBArray(o.TagNames).toArray().length >= 0, true, "TagNames reads through VBArray");
checkEq(new VBArray(o.GetTag("NOSUCHNAME")).toArray().length, 0, "GetTag of a name the tag lacks is empty");
checkEq(o.RemoveTag("NOSUCHNAME"), false, "RemoveTag of a name the tag lacks is false");
expectError(function () { o.SetTag("", "x"); }, InvalidParameter, "SetTag with an empty name");
expectError(function () { o.SetTag("MOOD", ["calm", "bright"]); }, InvalidOperation,
            "SetTag with a JScript array before any read: no tag holds the name");

// Pictures from JScript arrays.
checkEq(o.PictureCount, 0, "no pictures on a new object");
o.AddPicture([137, 80, 78, 71, 13, 10, 26, 10], 3, "image/png", "Front");
o.AddPicture([255, 216, 255], 4, "image/jpeg");
checkEq(o.PictureCount, 2, "two pictures added from JScript arrays");
var first = new VBArray(o.GetPicture(0)).toArray();
checkEq(first.length, 4, "GetPicture: type, MIME type, description, data");
checkEq(first[0], 3, "the type");
checkEq(first[1], "image/png", "the MIME type");
checkEq(first[2], "Front", "the description");
checkSameBytes(arrayBytes(first[3]), [137, 80, 78, 71, 13, 10, 26, 10], "its data is what AddPicture was given");
var second = new VBArray(o.GetPicture(1)).toArray();
checkEq(second[2], "", "a description left out is empty");
checkSameBytes(arrayBytes(second[3]), [255, 216, 255], "an odd number of bytes");
// The data goes to another object as it came out.
var other = new ActiveXObject(ProgId);
other.AddPicture(first[3], first[0], first[1], "Copied");
checkEq(other.PictureCount, 1, "a picture's data given to another object");
var copied = new VBArray(other.GetPicture(0)).toArray();
checkEq(copied[2], "Copied", "with its own description");
checkSameBytes(arrayBytes(copied[3]), [137, 80, 78, 71, 13, 10, 26, 10], "and the same bytes");
other.AddPicture(everyByte, 6, "application/octet-stream");
checkSameBytes(arrayBytes(new VBArray(other.GetPicture(1)).toArray()[3]), everyByte, "every byte value");
o.RemovePicture(0);
checkEq(o.PictureCount, 1, "RemovePicture removes one");
checkEq(new VBArray(o.GetPicture(0)).toArray()[1], "image/jpeg", "the next moves up");
expectError(function () { o.GetPicture(1); }, IndexOutOfRange, "GetPicture past the end");
expectError(function () { o.RemovePicture(5); }, IndexOutOfRange, "RemovePicture past the end");
expectError(function () { o.AddPicture([], 3, "image/png"); }, InvalidParameter, "a picture without data");
expectError(function () { o.AddPicture([1, -1], 3, "image/png"); }, InvalidParameter, "a byte value of -1");
expectError(function () { o.AddPicture("not bytes", 3, "image/png"); }, InvalidParameter, "data that is a text");

// mp3TagInfoVersion.
var fresh = new ActiveXObject(ProgId);
checkEq(fresh.mp3TagInfoVersion, 1, "mp3TagInfoVersion stays 1 by default");
fresh.mp3TagInfoVersion = -1;
checkEq(fresh.mp3TagInfoVersion, -1, "-1 is auto and reads -1");
fresh.mp3TagInfoVersion = 1;
checkEq(fresh.mp3TagInfoVersion, 1, "1 ends auto");

// SaveAudioInformation.
var wav = "C:\\work\\tags-js\\tone.wav";
fso.CopyFile("C:\\fixtures\\tone.wav", wav, true);
var s = new ActiveXObject(ProgId);
s.GetAudioInformation(wav);
s.infoArtist = "Saved from JScript";
s.SaveAudioInformation(wav);
var back = new ActiveXObject(ProgId);
back.GetAudioInformation(wav);
checkEq(back.infoArtist, "Saved from JScript", "a save that succeeds writes the file");
expectError(function () { s.SaveAudioInformation("C:\\work\\tags-js\\missing\\tone.wav"); }, FileAccessError,
            "a save into a missing folder raises the File Access error");
var missing = new ActiveXObject(ProgId);
expectError(function () { missing.GetAudioInformation("C:\\work\\tags-js\\none.wav"); }, FileAccessError,
            "a read of a missing file");
expectError(function () { missing.SaveAudioInformation(wav); }, InvalidOperation,
            "a save after a failed read raises Invalid operation");

// A FLAC file's tags and pictures, saved and read back.
var flac = "C:\\work\\tags-js\\tags.flac";
fso.CopyFile("C:\\fixtures\\tags.flac", flac, true);
var f = new ActiveXObject(ProgId);
f.GetAudioInformation(flac);
f.SetTag("ALBUMARTIST", ["Band", "Guest"]);
f.SetTag("REPLAYGAIN_TRACK_GAIN", "-6.50 dB");
f.AddPicture([255, 216, 255, 224, 0, 16], 4, "image/jpeg", "Back");
f.SaveAudioInformation(flac);
var g = new ActiveXObject(ProgId);
g.GetAudioInformation(flac);
checkEq(new VBArray(g.GetTag("albumartist")).toArray().join("|"), "Band|Guest", "ALBUMARTIST keeps both values");
checkEq(new VBArray(g.GetTag("REPLAYGAIN_TRACK_GAIN")).toArray().join("|"), "-6.50 dB", "a ReplayGain value");
checkEq(g.PictureCount, 1, "the picture was saved");
var saved = new VBArray(g.GetPicture(0)).toArray();
checkEq(saved[0], 4, "as a back cover");
checkEq(saved[2], "Back", "with its description");
checkSameBytes(arrayBytes(saved[3]), [255, 216, 255, 224, 0, 16], "and its bytes");
checkEq(g.RemoveTag("ALBUMARTIST"), true, "RemoveTag of a name the tag has is true");
g.SaveAudioInformation(flac);
var h = new ActiveXObject(ProgId);
h.GetAudioInformation(flac);
checkEq(new VBArray(h.GetTag("ALBUMARTIST")).toArray().length, 0, "the removed name is gone after the save");
checkEq(h.PictureCount, 1, "the picture stays");

// A picture mutagen wrote, and pictures made from files.
var image = fileBytes("C:\\fixtures\\peer-picture.png");
var peer = new ActiveXObject(ProgId);
peer.GetAudioInformation("C:\\fixtures\\peer.flac");
checkEq(peer.PictureCount, 1, "the peer's picture is there");
var peerPicture = new VBArray(peer.GetPicture(0)).toArray();
checkEq(peerPicture.slice(0, 3).join("|"), "3|image/png|peer cover", "with its type, MIME type and description");
checkSameBytes(arrayBytes(peerPicture[3]), image, "the peer's picture is its image byte for byte");
var fromFile = "C:\\work\\tags-js\\from-file.flac";
fso.CopyFile("C:\\fixtures\\tags.flac", fromFile, true);
var made = new ActiveXObject(ProgId);
made.GetAudioInformation(fromFile);
made.AddPicture(image, 4, "image/png", "read from a file");
made.AddPicture(peerPicture[3], 3, "image/png", "from another file's picture");
made.SaveAudioInformation(fromFile);
var read = new ActiveXObject(ProgId);
read.GetAudioInformation(fromFile);
checkEq(read.PictureCount, 2, "pictures from a file's bytes and from another file were saved");
var one = new VBArray(read.GetPicture(0)).toArray(), two = new VBArray(read.GetPicture(1)).toArray();
checkEq(one[2] + "|" + two[2], "read from a file|from another file's picture", "in order");
checkSameBytes(arrayBytes(one[3]), image, "a picture built from a file's bytes comes back byte for byte");
checkSameBytes(arrayBytes(two[3]), image, "another file's picture comes back byte for byte");

WScript.Echo("summary: " + failures + " failures in " + checks + " checks");
WScript.Quit(failures);
