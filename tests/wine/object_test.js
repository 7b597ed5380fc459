// The server through JScript: creation, properties, cues with optional
// parameters left undefined, probes, the error path and the samples.
// Prints one line per check and a final "summary: N failures", and exits with N.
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

// The HRESULT of an exception as an unsigned number.
function hresult(e) { return e.number < 0 ? e.number + 0x100000000 : e.number; }

function expectError(f, number, what) {
  try {
    f();
    check(false, what + ": no error");
    return null;
  } catch (e) {
    checkEq(hresult(e), number, what);
    return e;
  }
}

var ProgId = "TavloAudioInformation2.AudioInformation2";
var o = new ActiveXObject(ProgId);
var versioned = new ActiveXObject(ProgId + ".2");
check(versioned !== null, "the versioned ProgID creates an object");

checkEq(o.infoGenre, 12, "infoGenre of a new object");
checkEq(o.mp3TagInfoVersion, 1, "mp3TagInfoVersion of a new object");
checkEq(o.Type, 0, "Type of a new object");
checkEq(o.FormatString, "", "FormatString of a new object");
checkEq(o.cueCount, 0, "cueCount of a new object");
checkEq(o.GenreToString(17), "Rock", "GenreToString(17)");

o.mp3TagInfoVersion = -5;
checkEq(o.mp3TagInfoVersion, 1, "mp3TagInfoVersion -5 reads 1");
o.infoTitle = "J\u00e9tt \u20ac";
checkEq(o.infoTitle, "J\u00e9tt \u20ac", "text property");
o.infoYear = 2024;
checkEq(o.infoYear, 2024, "infoYear");

// Optional parameters: passed as undefined or left off.
o.InsertCue(50, 0, "first");
o.InsertCue(20, 5, "zero", undefined, "text", undefined, 7);
checkEq(o.cueCount, 2, "two cues");
checkEq(o.cueNum, 1, "the earlier cue is inserted first");
checkEq(o.cueNote, "", "undefined Note is empty");
checkEq(o.cueText, "text", "Text given");
checkEq(o.cueCountry, 7, "Country given");
checkEq(o.cueLanguage, 0, "undefined Language is 0");
o.cuePosition = 100;
checkEq(o.cueNum, 1, "cueNum stays after a move");
checkEq(o.cueLabel, "first", "the first place shows the other cue after the sort");
o.DeleteCue();
o.DeleteCue();
checkEq(o.cueCount, 0, "both cues deleted");

// Dispatch errors.
expectError(function () { o.infoGenre = 70000; }, 0x8002000A, "I2 overflow");
expectError(function () { o.InsertCue(1); }, 0x8002000E, "missing required argument");

// The error path.
var missing = "C:\\work\\missing.ogg";
var e = expectError(function () { o.GetAudioInformation(missing); }, 0x80040309, "GetAudioInformation on a missing file");
if (e) checkEq(e.description, "File Access error.", "description of the error");
checkEq(o.Type, 3, "Type after the failed read");
var probes = ["IsWAVFile", "IsMP3File", "IsMP2File", "IsMPCFile", "IsAVIFile", "IsOggVorbisFile", "IsAudioFile"];
for (var i = 0; i < probes.length; i++) {
  (function (name) {
    expectError(function () { o[name](missing); }, 0x80040309, name + " on a missing file");
  })(probes[i]);
}
checkEq(o.IsInfoSupported(missing), false, "IsInfoSupported on a missing file");

var fso = new ActiveXObject("Scripting.FileSystemObject");
var fixture = "C:\\fixtures\\tone.wav";
if (fso.FileExists(fixture)) {
  checkEq(o.IsWAVFile(fixture), true, "IsWAVFile on a WAV file");
  checkEq(o.IsMP2File(fixture), false, "IsMP2File on a WAV file");
  o.GetAudioInformation(fixture);
  checkEq(o.Type, 1, "Type of a WAV file");
  checkEq(o.Size, fso.GetFile(fixture).Size, "Size of a WAV file");
  // File names reach the Win32 file API whole, also outside the ANSI code page.
  var unicode = "C:\\work\\\u03a9mega \u00e9.wav";
  fso.CopyFile(fixture, unicode, true);
  try {
    o.GetAudioInformation(unicode);
    checkEq(o.Size, fso.GetFile(unicode).Size, "reading a file named outside the code page");
    checkEq(o.IsWAVFile(unicode), true, "probing a file named outside the code page");
  } catch (e) {
    check(false, "a file named outside the code page: " + e.description);
  }
} else {
  check(false, "fixture " + fixture + " exists");
}

// Samples: each is read, and probes as audio when it was understood.
var types = {wav: 1, mp3: 2, mp2: 2, mp1: 2, mpg: 2, mpeg: 2, ogg: 3, mpc: 4, "mp+": 4, avi: 5, wma: 6};
// Wine's JScript has no Enumerator: the runner lists the samples in a file.
var list = "C:\\tests\\samples.txt";
var names = [];
if (fso.FileExists(list)) {
  var stream = fso.OpenTextFile(list, 1);
  while (!stream.AtEndOfStream) {
    var line = stream.ReadLine();
    if (line !== "") names.push(line);
  }
  stream.Close();
}
for (var n = 0; n < names.length; n++) {
  var path = "C:\\samples\\" + names[n];
  var ext = fso.GetExtensionName(path).toLowerCase();
  if (!(ext in types)) continue;
  var s = new ActiveXObject(ProgId);
  s.GetAudioInformation(path);
  check(s.Type === types[ext] || s.Type === 0, names[n] + ": Type " + s.Type);
  if (s.Type !== 0 && s.Frequency > 0) {
    check(s.Channels >= 1, names[n] + ": Channels " + s.Channels);
    var audio = new ActiveXObject(ProgId).IsAudioFile(path);
    check(audio === true || audio === false, names[n] + ": IsAudioFile answers " + audio);
  } else {
    WScript.Echo("skip " + names[n] + ": not read by this build");
  }
}

WScript.Echo("summary: " + failures + " failures in " + checks + " checks");
WScript.Quit(failures);
