/*
 * Offers audio file scans to Python. scan() turns its arguments into scanner options and returns
 * an iterator that fetches finished items in batches with the interpreter lock released, then
 * builds one dict per file with the lock held; folders and files that could not be walked are
 * collected in a list on the side. scan_into() instead runs a whole catalog scan in one blocking
 * call and returns its counts. Both share the argument checks for paths, jobs and tag version,
 * which run before any lock is released. AddScan registers it all with the module.
 */
#include "scan_iterator.h"

#include <memory>
#include <string>
#include <vector>

#include "python_text.h"
#include "library/read_record.h"
#include "model/picture_types.h"
#include "library/scan_pool.h"
#include "core/format_registry.h"
#include "library/scan_run.h"
#include "platform/text/utf.h"
#include "library/scan_walker.h"

namespace py = pybind11;

namespace audioinfo::server {
namespace {

using cli::FileRecord;
using cli::PropertyValue;
using cli::ScanItem;
using cli::Scanner;

// A name's bytes as Python spells file names (os.fsdecode).
py::object FileNameText(const std::string& path) {
  // A null result means Python has already set its error; error_already_set picks that up and
  // carries it to the caller.
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (!text) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(text);
}

// A path argument as bytes (os.fsencode of os.fspath).
std::string PathBytes(py::handle path) {
  // Kept for the interpreter's lifetime: a static py::object would be released after it is gone.
  static PyObject* fsencode = py::object(py::module_::import("os").attr("fsencode")).release().ptr();
  // Borrowing takes an extra reference for the length of the call, so the static pointer keeps its
  // own. fsencode takes str, bytes and os.PathLike, and its TypeError for anything else passes
  // through to the caller.
  return py::reinterpret_borrow<py::object>(fsencode)(path).cast<std::string>();
}

// The members' names as Python strings, made once: a scan builds a dict per
// file, and making its keys anew each time was a good part of its cost.
const std::vector<py::object>& KeysOf(std::span<const Member* const> members) {
  // Lists are told apart by the address of their first element alone, so a caller has to pass
  // spans over storage that stays in place for good. The key vectors are held by pointer: made may
  // grow and move its entries without disturbing a reference returned earlier.
  static std::vector<std::pair<const Member* const*, std::vector<py::object>*>> made;
  for (auto& [first, keys] : made) {
    if (first == members.data()) return *keys;
  }
  // Kept for the interpreter's lifetime, as the module's other names are.
  auto* keys = new std::vector<py::object>();
  for (const Member* member : members) {
    PyObject* key = PyUnicode_FromStringAndSize(member->name.data(), static_cast<Py_ssize_t>(member->name.size()));
    if (!key) throw py::error_already_set();
    // Interning may swap key for an equal string that already exists, which is why it takes the
    // address. It has to happen before the reference is handed to the py::object below.
    PyUnicode_InternInPlace(&key);
    keys->push_back(py::reinterpret_steal<py::object>(key));
  }
  // Entered only after all keys exist, so an exception in the loop leaves no half-filled list to
  // be found later.
  made.emplace_back(members.data(), keys);
  return *keys;
}

// Pairs values with members by position, so both have to be in the same order; the loop ends with
// the shorter of the two. The member decides between number and text, and a text without a value
// becomes None, which keeps it distinct from an empty string.
void PutValues(py::dict& out, std::span<const Member* const> members, const std::vector<PropertyValue>& values) {
  const std::vector<py::object>& keys = KeysOf(members);
  for (std::size_t i = 0; i < members.size() && i < values.size(); ++i) {
    const py::object& key = keys[i];
    if (!cli::IsTextMember(*members[i])) {
      out[key] = py::int_(values[i].number);
    } else if (values[i].text) {
      out[key] = py::str(*values[i].text);
    } else {
      out[key] = py::none();
    }
  }
}

py::dict RecordDict(const FileRecord& record) {
  py::dict out;
  out["file"] = FileNameText(record.file);
  // Cast to unsigned so that a failure shows as the usual positive code: -2147467259 becomes
  // 2147500037, which is 0x80004005.
  out["hresult"] = py::int_(static_cast<std::uint32_t>(record.hresult));
  // The failure's message, or why the file is not audio, as audioinfo --json has it.
  out["error"] = record.error.empty() ? py::object(py::none()) : py::object(Utf8Text(record.error));
  out["Type"] = py::int_(record.type);
  PutValues(out, cli::RecordProperties(), record.properties);
  out["BitrateBitsPerSecond"] = py::int_(record.bitrateBitsPerSecond);
  out["DurationSeconds"] = py::float_(record.durationSeconds);
  py::list cues;
  for (const auto& cue : record.cues) {
    py::dict c;
    PutValues(c, cli::RecordCueFields(), cue);
    cues.append(std::move(c));
  }
  out["cues"] = std::move(cues);
  py::dict tags;
  for (const TagEntry& entry : record.tags) {
    py::list values;
    for (const std::string& value : entry.values) values.append(Utf8Text(value));
    // Each entry sets one key, so if a key came twice the later entry's values would replace the
    // earlier ones.
    tags[Utf8Text(entry.key)] = std::move(values);
  }
  out["tags"] = std::move(tags);
  py::list pictures;
  for (const cli::PictureRecord& picture : record.pictures) {
    py::dict p;
    p["type"] = py::int_(picture.type);
    p["typeName"] = py::str(std::string(PictureTypeName(picture.type)));
    p["mime"] = Utf8Text(picture.mime);
    p["description"] = Utf8Text(picture.description);
    // A zero width, height or depth leaves its key out, as an empty sha256 does below; Python code
    // has to expect these keys to be absent.
    if (picture.width) p["width"] = py::int_(picture.width);
    if (picture.height) p["height"] = py::int_(picture.height);
    if (picture.depth) p["depth"] = py::int_(picture.depth);
    p["size"] = py::int_(picture.size);
    if (!picture.sha256.empty()) p["sha256"] = py::str(picture.sha256);
    pictures.append(std::move(p));
  }
  out["pictures"] = std::move(pictures);
  // The key depends on whether findings were asked for, not on whether there are some: with none
  // found, diagnostics is an empty list.
  if (record.withFindings) {
    py::list findings;
    for (const Finding& f : record.findings) {
      py::dict d;
      d["code"] = Utf8Text(f.code);
      // Offset 0 is a real position, so only a negative one turns into None.
      d["offset"] = f.offset >= 0 ? py::object(py::int_(f.offset)) : py::none();
      d["message"] = Utf8Text(f.message);
      findings.append(std::move(d));
    }
    out["diagnostics"] = std::move(findings);
  }
  return out;
}

// Hands out the scanner's items one at a time. Those before next_ in ready_ are used up, the rest
// still wait. A null scanner_ means closed, whether by the caller or by reaching the end; the
// collected problems remain readable afterwards.
class ScanIterator {
 public:
  explicit ScanIterator(Scanner::Options options) : scanner_(std::make_unique<Scanner>(std::move(options))) {}

  py::dict Next() {
    for (;;) {
      // Also true on the first call, when both are 0, and after Close; so the same branch starts,
      // refills and ends the iteration.
      if (next_ == ready_.size()) {
        next_ = 0;
        // The items go back for later files (no thread frees another's).
        if (scanner_) {
          for (std::unique_ptr<ScanItem>& item : ready_) scanner_->Recycle(std::move(item));
        }
        ready_.clear();
        if (scanner_) {
          // The interpreter lock is let go once for every item that is ready.
          py::gil_scoped_release release;
          // Runs without the interpreter lock, so nothing in this scope may touch a Python object;
          // ready_ holds plain C++ items.
          scanner_->NextBatch(ready_);
        }
      }
      if (ready_.empty()) {
        // An empty batch is the end. Closing here frees the scanner at once, and a later call
        // finds no scanner and an empty ready_, so it raises StopIteration again.
        Close();
        throw py::stop_iteration();
      }
      // next_ moves on before the dict is built, so an exception while building it doesn't bring
      // the same item back. The reference stays good because ready_ owns the item until the next
      // refill.
      const ScanItem& item = *ready_[next_++];
      if (item.kind == ScanItem::Kind::Read) return RecordDict(item.record);
      // A problem is stored and the loop goes on, so one call may pass several items before it
      // returns a file.
      if (item.kind == ScanItem::Kind::Problem) {
        py::dict problem;
        problem["path"] = FileNameText(item.path);
        problem["code"] = Utf8Text(item.problem.code);
        problem["message"] = Utf8Text(item.problem.message);
        problems_.append(std::move(problem));
      }
    }
  }

  // Stops the walk and waits for the workers.
  void Close() {
    ready_.clear();
    next_ = 0;
    // Taken out of the member while the lock is still held, so another Python thread that gets the
    // lock during the wait already sees the iterator as closed.
    std::unique_ptr<Scanner> scanner = std::move(scanner_);
    py::gil_scoped_release release;
    // The explicit reset is needed: locals are destroyed in reverse order, so without it the lock
    // would be taken back first and the wait for the workers would block the interpreter.
    scanner.reset();
  }

  // Returns the live list, not a snapshot, so a caller who keeps it sees problems added by later
  // calls.
  py::list problems() const { return problems_; }

 private:
  std::unique_ptr<Scanner> scanner_;
  std::vector<std::unique_ptr<ScanItem>> ready_;  // taken from the scanner, returned from next_ on
  std::size_t next_ = 0;
  py::list problems_;
};

// jobs=: a whole number of threads, 1 to what audioinfo scan --jobs takes.
unsigned Jobs(py::handle jobs) {
  constexpr long long kMostJobs = 1024;
  if (!py::isinstance<py::int_>(jobs)) {
    throw py::type_error("jobs must be an int or None, not " + std::string(py::str(jobs.get_type().attr("__name__"))));
  }
  int overflow = 0;
  // For an int too large for long long this sets overflow and raises nothing, so 2**70 gets the
  // same ValueError as 0 or 1025. 1 and 1024 are both accepted.
  const long long count = PyLong_AsLongLongAndOverflow(jobs.ptr(), &overflow);
  if (overflow != 0 || count < 1 || count > kMostJobs) {
    throw py::value_error("jobs must be 1 to " + std::to_string(kMostJobs) + " (or None: one per core)");
  }
  return static_cast<unsigned>(count);
}

// tag_version=: None (the object's own choice, ID3v1), 1, 2, or "auto" (the
// ID3v2 tag when a file has one, else ID3v1: audioinfo scan's default).
void SetTagVersion(py::handle tagVersion, cli::ReadSettings& settings) {
  // Leaves the settings as they were constructed.
  if (tagVersion.is_none()) return;
  if (py::isinstance<py::str>(tagVersion) && tagVersion.cast<std::string>() == "auto") {
    settings.tagVersionAuto = true;
    return;
  }
  // bool is a subclass of int in Python; without the second test True would count as version 1. It
  // falls through to the error instead, as 3 and 'Auto' do.
  if (py::isinstance<py::int_>(tagVersion) && !py::isinstance<py::bool_>(tagVersion)) {
    int overflow = 0;
    const long long version = PyLong_AsLongLongAndOverflow(tagVersion.ptr(), &overflow);
    if (overflow == 0 && (version == 1 || version == 2)) {
      settings.tagVersion = static_cast<int>(version);
      return;
    }
  }
  throw py::value_error("tag_version must be 1, 2, 'auto' or None");
}

// paths=: one path (str, bytes or os.PathLike) or an iterable of them, as roots.
std::vector<std::string> Roots(const py::object& paths) {
  std::vector<std::string> roots;
  py::object os = py::module_::import("os");
  // str and bytes are iterable themselves, so they have to be caught first: "abc" would otherwise
  // become the three roots a, b and c. An object that is neither a path nor iterable raises
  // TypeError in the loop.
  if (py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) ||
      py::isinstance(paths, os.attr("PathLike"))) {
    roots.push_back(PathBytes(paths));
  } else {
    for (py::handle path : paths) roots.push_back(PathBytes(path));
  }
  return roots;
}

// scan_into(): a scan into a catalog, as audioinfo scan --db runs it, without
// its signal handling (the host has its own) and without its progress line.
py::dict ScanInto(const py::object& db, const py::object& paths, const py::object& jobs,
                  const py::object& tagVersion, bool fast) {
  cli::ScanRequest request;
  // A str is passed on as it is because it may be a connection string; bytes and path objects go
  // through fsencode.
  request.database = py::isinstance<py::str>(db) ? db.cast<std::string>() : PathBytes(db);
  request.paths = Roots(paths);
  if (!jobs.is_none()) request.jobs = Jobs(jobs);
  SetTagVersion(tagVersion, request.settings);
  request.settings.fast = fast;
  request.quiet = true;
  request.handleSignals = false;
  cli::ScanReport report;
  request.report = &report;
  int status = 0;
  {
    // All arguments are C++ values by now, so the scan can run without the lock. The inner block
    // takes the lock back before the dict is made.
    py::gil_scoped_release release;
    status = cli::RunScan(request, stdout);
  }
  // Only an unusable catalog raises. Other statuses, including the one for files that could not be
  // read, are returned in the dict.
  if (status == cli::kScanExitUnusable) throw py::value_error(report.error);
  py::dict out;
  out["status"] = status;
  out["seen"] = report.counts.seen;
  out["read"] = report.counts.read;
  out["unchanged"] = report.counts.unchanged;
  out["failed"] = report.counts.failed;
  out["removed"] = report.counts.removed;
  out["vanished"] = report.counts.vanished;
  out["problems"] = report.counts.problems;
  return out;
}

// The extensions a scan's walk reads, from the format rows, in lower case.
py::list KnownExtensions() {
  py::list out;
  for (const FormatRow* row : FormatRows()) {
    // Follows the order of the rows and doesn't remove duplicates.
    for (std::u16string_view extension : row->extensions) out.append(py::str(Utf16ToUtf8(extension)));
  }
  return out;
}

}  // namespace

void AddScan(py::module_& m) {
  // No constructor is registered, so Python code gets a ScanIterator from scan() and can't make
  // one itself.
  py::class_<ScanIterator>(m, "ScanIterator", "The results of scan(), one dict per file, in path order.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &ScanIterator::Next)
      .def("close", &ScanIterator::Close, "Stops the scan early.")
      .def_property_readonly("problems", &ScanIterator::problems,
                             "What could not be walked so far: dicts with path, code and message.");

  m.def(
      "scan",
      [](py::object paths, py::object jobs, py::object tagVersion, bool fast, bool diagnostics) {
        std::vector<std::string> roots = Roots(paths);
        // Trimmed first, so that OrderRoots works on the final spelling of each root.
        for (std::string& root : roots) root = cli::TrimRoot(root);
        Scanner::Options options;
        options.roots = cli::OrderRoots(std::move(roots));
        if (!jobs.is_none()) options.jobs = Jobs(jobs);
        SetTagVersion(tagVersion, options.settings);
        options.settings.fast = fast;
        options.settings.diagnostics = diagnostics;
        // Next builds its dicts from the records themselves, so no JSON text is needed.
        options.makeJsonLines = false;
        return ScanIterator(std::move(options));
      },
      py::arg("paths"), py::kw_only(), py::arg("jobs") = py::none(), py::arg("tag_version") = py::none(),
      py::arg("fast") = false, py::arg("diagnostics") = false,
      "scan(paths, *, jobs=None, tag_version=None, fast=False, diagnostics=False)\n\n"
      "Reads every audio file under the given folders and files (a path or a list of paths) on jobs worker\n"
      "threads (1 to 1024; default: one per core), each with its own object, and yields one dict per file in path\n"
      "order: file, hresult, error, Type, the properties by name and cues, as audioinfo --json has them\n"
      "(and diagnostics when asked for). tag_version chooses the MPEG tags: None, the object's own choice\n"
      "(ID3v1), 1, 2, or 'auto' (ID3v2 when a file has it, else ID3v1, as audioinfo scan reads by default).\n"
      "Links are followed; loops and unreadable folders are skipped and listed in the iterator's problems.");

  m.def("known_extensions", &KnownExtensions,
        "known_extensions()\n\nThe file name extensions (with their dot, in lower case) whose files a scan reads.");
  // tag_version defaults to "auto" here but to None in scan, so the two can read different tags
  // from the same MPEG file unless it is given.
  m.def("scan_into", &ScanInto, py::arg("db"), py::arg("paths"), py::kw_only(), py::arg("jobs") = py::none(),
        py::arg("tag_version") = "auto", py::arg("fast") = false,
        "scan_into(db, paths, *, jobs=None, tag_version='auto', fast=False)\n\n"
        "Brings the catalog db up to date with the files under paths, as audioinfo scan --db does: db is an\n"
        "SQLite file or a PostgreSQL connection string (postgresql://...). Only what changed is read. Returns a\n"
        "dict of counts (seen, read, unchanged, failed, removed, vanished, problems) and status, the exit\n"
        "status audioinfo scan would give (0, or 1 when some files or folders could not be read); raises\n"
        "ValueError with the reason for a catalog it can't use.");
}

}  // namespace audioinfo::server
