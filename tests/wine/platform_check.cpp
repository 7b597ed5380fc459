// The Win32 platform layer, run under Wine: files, replacement files (of a
// file with two names too), the simulated full disk, and the 8-bit text rule
// with the ANSI code page.
// Prints one line per check, "summary: N failures", exits with N.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"

using namespace audioinfo;

namespace {

// This count is also the process's exit code, so zero means that every check passed.
int failures = 0;
int checks = 0;

// A failed check is counted and printed but does not stop the run. Tests therefore return by
// themselves where later steps need the object that failed to appear.
void Check(bool ok, const std::string& what) {
  ++checks;
  if (!ok) ++failures;
  std::printf("%s %s\n", ok ? "ok" : "FAIL", what.c_str());
}

// Writes through the C runtime and not through File, so the starting content does not depend on
// the class being tested. fclose stands first in the last line: the file is closed even after a
// short write, and a failed flush counts as failure.
bool WriteWhole(const Path& path, const std::string& bytes) {
  std::u16string wide = Utf8ToUtf16(path);
  FILE* f = _wfopen(reinterpret_cast<const wchar_t*>(wide.c_str()), L"wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A file that does not open gives the text "<missing>", which differs from every content the tests
// expect, so a lost file fails the comparison.
std::string ReadWhole(const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  if (!file) return "<missing>";
  std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
  file->ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

// Counts files and subfolders but not the "." and ".." entries. Tests compare counts taken before
// and after a step, so files left by earlier tests do no harm. A folder that can't be listed
// counts as 0.
std::size_t EntriesIn(const Path& folder) {
  std::u16string pattern = Utf8ToUtf16(folder + "\\*");
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.c_str()), &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  std::size_t n = 0;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") ++n;
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return n;
}

void TestFiles(const Path& dir) {
  Path name = dir + "\\data.bin";
  Check(WriteWhole(name, "0123456789"), "a file to work on");
  Check(!File::Open(dir + "\\absent.bin", File::Access::Read), "a missing file does not open");
  Check(!File::Open(dir, File::Access::Read), "a folder does not open as a file");
  Check(!File::Open("", File::Access::Read), "an empty name does not open");
  Check(MeasureFileLength(name) == 10, "MeasureFileLength");
  Check(MeasureFileLength(dir + "\\absent.bin") == -1, "MeasureFileLength of a missing file");

  auto file = File::Open(name, File::Access::ReadWrite);
  Check(file.has_value(), "open for reading and writing");
  if (!file) return;
  char buffer[16] = {};
  Check(file->ReadAt(3, buffer, 4) == 4 && std::string(buffer, 4) == "3456", "ReadAt in the middle");
  // The file holds 10 bytes, so from offset 8 only 2 of the 8 requested bytes exist. A short read
  // returns the count it got, while a negative offset below is an error, -1.
  Check(file->ReadAt(8, buffer, 8) == 2 && std::string(buffer, 2) == "89", "ReadAt short at the end");
  Check(file->ReadAt(20, buffer, 4) == 0, "ReadAt past the end reads nothing");
  Check(file->ReadAt(-1, buffer, 4) == -1, "ReadAt at a negative offset");
  Check(file->WriteAt(12, "AB", 2), "WriteAt past the end");
  // Writing 2 bytes at offset 12 makes the length 14, although the file ended at 10. The
  // truncation to 5 then cuts off both the gap and "AB".
  Check(file->Size() == 14, "the file grew");
  Check(file->Truncate(5) && file->Size() == 5, "Truncate");
  Check(file->Sync(), "Sync");
  Check(file->Close(), "Close");
  Check(ReadWhole(name) == "01234", "the content after the changes");

  auto readOnly = File::Open(name, File::Access::Read);
  Check(readOnly && !readOnly->WriteAt(0, "x", 1), "a file opened for reading refuses writes");

  // A file name outside the ANSI code page.
  Path unicode = dir + "\\\xCE\xA9mega.bin";
  // The two escaped bytes are the UTF-8 form of U+03A9, which Windows-1252 has no character for.
  // Only the wide file functions can reach this name.
  Check(WriteWhole(unicode, "omega"), "a file named outside the code page");
  Check(MeasureFileLength(unicode) == 5, "opens by its whole name");
}

void TestReplacement(const Path& dir) {
  Path target = dir + "\\target.bin";
  WriteWhole(target, "old content");
  // Counted after the target exists, so the target is included and any difference later is a
  // temporary file.
  std::size_t before = EntriesIn(dir);
  {
    auto replacement = ReplacementFile::CreateBeside(target);
    Check(replacement.has_value(), "CreateBeside");
    if (!replacement) return;
    Check(EntriesIn(dir) == before + 1, "the temporary file is beside the target");
    // Commit is not called in this block, so leaving it destroys the replacement, and that alone
    // must remove the temporary file.
    replacement->file().WriteAt(0, "abandoned", 9);
  }
  Check(EntriesIn(dir) == before, "an uncommitted replacement is removed");
  Check(ReadWhole(target) == "old content", "and the target is untouched");

  {
    // The target is still open for reading while it is replaced, as writers do.
    auto source = File::Open(target, File::Access::Read);
    auto replacement = ReplacementFile::CreateBeside(target);
    Check(source && replacement, "a replacement while the target is open");
    if (!source || !replacement) return;
    auto& out = replacement->file();
    Check(out.WriteAt(0, "new ", 4), "write the new head");
    // The last 7 bytes of "old content", from offset 4, go behind the 4 bytes just written, which
    // gives "new content".
    Check(CopyFileRange(*source, 4, out, 4, 7), "copy the rest of the old file");
    Check(replacement->Commit().ok(), "Commit");
    Check(!replacement->Commit().ok(), "a second Commit fails");
  }
  Check(ReadWhole(target) == "new content", "the target has the new content");
  Check(EntriesIn(dir) == before, "no temporary file is left");

  {
    auto replacement = ReplacementFile::CreateBeside(target);
    // Set only after the replacement exists, so it is the 8-byte write that meets the 3-byte
    // limit. The limit is not tied to one file, so it is lifted with -1 before anything else is
    // written.
    SetWriteLimitForTesting(3);
    Check(replacement && !replacement->file().WriteAt(0, "too long", 8), "a full disk fails the write");
    SetWriteLimitForTesting(-1);
  }
  Check(ReadWhole(target) == "new content" && EntriesIn(dir) == before, "and leaves the target alone");
  Check(!ReplacementFile::CreateBeside(dir + "\\no such folder\\x.bin"), "no replacement in a missing folder");
}

// A file with a second name (a hard link) keeps it: the new content is
// written into the same file, which both names then show.
void TestLinkedReplacement(const Path& dir) {
  const Path target = dir + "\\linked.bin", other = dir + "\\other name.bin";
  WriteWhole(target, "old content");
  const std::u16string targetWide = Utf8ToUtf16(target), otherWide = Utf8ToUtf16(other);
  // CreateHardLinkW takes the new name first and the existing file second. Without a link the rest
  // would prove nothing, so the test stops there.
  const bool linked = CreateHardLinkW(reinterpret_cast<const wchar_t*>(otherWide.c_str()),
                                      reinterpret_cast<const wchar_t*>(targetWide.c_str()), nullptr);
  Check(linked, "a second name for the file");
  if (!linked) return;
  // Both names are already counted here.
  const std::size_t before = EntriesIn(dir);
  {
    auto source = File::Open(target, File::Access::Read);
    auto replacement = ReplacementFile::CreateBeside(target);
    Check(source && replacement, "a replacement of a file with two names");
    if (!source || !replacement) return;
    // The new head is 15 bytes long, and the 7 bytes of "content" follow at offset 15. The result
    // has 22 bytes against the old 11, so the shared file has to grow on Commit.
    Check(replacement->file().WriteAt(0, "new and longer ", 15) && CopyFileRange(*source, 4, replacement->file(), 15, 7),
          "write the new file");
    Check(replacement->Commit().ok(), "Commit of a file with two names");
  }
  Check(ReadWhole(target) == "new and longer content", "the file has the new content");
  Check(ReadWhole(other) == "new and longer content", "and so has its other name");
  Check(EntriesIn(dir) == before, "no side file is left");
}

void TestText() {
  // The conversions below are written for this code page: there é is the byte E9 and the euro sign
  // is 80.
  Check(GetACP() == 1252, "the ANSI code page is Windows-1252 here");
  Check(ToAnsi(std::u16string_view(u"Caf\u00e9 \u20ac")) == "Caf\xE9 \x80", "ToAnsi in the ANSI code page");
  Check(ToAnsi(std::u16string_view(u"\u03a9mega")) == "?mega", "a character the code page lacks becomes '?'");
  // The length of 8 is given because a view made from the bare literal would end at the zero
  // itself and test nothing.
  Check(ToAnsi(std::u16string_view(u"cut\0here", 8)) == "cut", "ToAnsi stops at a zero");
  Check(ToAnsi(AutomationString()) == "", "a null string is empty");
  Check(FromAnsi("Caf\xE9 \x80") == u"Caf\u00e9 \u20ac", "FromAnsi in the thread's code page");
  Check(FromAnsi(std::string("ab\0cd", 5)) == u"ab", "FromAnsi stops at a zero byte");
  // Code page 28591 is ISO 8859-1, where byte 80 is the control character U+0080 and not the euro
  // sign. The setting stays with the thread, so the next line puts 1252 back.
  Check(SetThreadAnsiCodePage(28591) && FromAnsi("\x80") == u"\u0080", "a thread's own code page");
  Check(SetThreadAnsiCodePage(1252) && FromAnsi("\x80") == u"\u20ac", "back to Windows-1252");
  Check(!SetThreadAnsiCodePage(12345), "an unknown code page is refused");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  Path dir = argv[1];
  // The tests share one folder but use different file names, apart from names that are never
  // created.
  TestFiles(dir);
  TestReplacement(dir);
  TestLinkedReplacement(dir);
  TestText();
  std::printf("summary: %d failures in %d checks\n", failures, checks);
  return failures;
}
