// The server through JScript: creation, properties, cues with optional
// parameters left undefined, probes, the error path, and the samples that
// C:\tests\expected.txt lists with the values the native build gives.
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
checkEq(o.WmaFormatEnabled, true, "WmaFormatEnabled of a new object");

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

// Samples: blocks of "file", "read", properties, "cue N" with the cue's
// properties, "probe.METHOD" and "end" (see tests/wine/expected_samples.py).
var expected = "C:\\tests\\expected.txt";
var samplesSeen = 0;
if (fso.FileExists(expected)) {
  var stream = fso.OpenTextFile(expected, 1, false, -1);
  var name = "", path = "", s = null;
  while (!stream.AtEndOfStream) {
    var line = stream.ReadLine();
    var tab = line.indexOf("\t");
    var key = tab < 0 ? line : line.substring(0, tab);
    var value = tab < 0 ? "" : line.substring(tab + 1);
    if (key === "file") {
      name = value;
      path = "C:\\samples\\" + value;
      samplesSeen++;
      s = new ActiveXObject(ProgId);
    } else if (key === "read") {
      var code = 0;
      try {
        s.GetAudioInformation(path);
      } catch (e) {
        code = hresult(e);
      }
      checkEq(("0000000" + code.toString(16).toUpperCase()).slice(-8), value, name + ": GetAudioInformation");
    } else if (key === "cue") {
      s.cueNum = Number(value);
      checkEq(s.cueNum, Number(value), name + ": cue " + value + " selected");
    } else if (key.substring(0, 6) === "probe.") {
      var method = key.substring(6);
      checkEq(new ActiveXObject(ProgId)[method](path) ? "1" : "0", value, name + ": " + method);
    } else if (key !== "end") {
      checkEq(String(s[key]), value, name + ": " + key);
    }
  }
  stream.Close();
}
check(samplesSeen > 0, "the samples were listed (" + samplesSeen + ")");

WScript.Echo("summary: " + failures + " failures in " + checks + " checks");
WScript.Quit(failures);
