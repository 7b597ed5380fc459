// audioinfo write FILE... [options]: reads each file, applies the changes to
// the object and writes it back with SaveAudioInformation, which says when
// the file could not be saved. Every change is checked before any file is
// read. --from-json takes the changes from objects of the shape --json
// prints; --dry-run tells what would change and writes nothing.
#include <fstream>
#include <iostream>
#include <iterator>

#include <fmt/format.h>

#include "audioinfo/audio_state.h"
#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "file_arguments.h"
#include "json_dump.h"
#include "core/dispatch.h"
#include "library/tag_edits.h"
#include "model/picture_types.h"
#include "model/tag_names.h"
#include "standard_output.h"
#include "model/read_snapshot.h"
#include "property_settings.h"

namespace audioinfo::cli {
namespace {

// One --cue POSITION[,LENGTH[,LABEL[,NOTE[,TEXT]]]]; texts not given are absent.
struct Cue {
  // Both frame counts go through ParseFrames when they come from --cue. A length not given stays
  // 0, so "--cue 44100" yields position 44100 and length 0.
  std::int32_t position = 0;
  std::int32_t length = 0;
  AutomationString label, note, text;
};

// Positions and lengths are sample frames: 0 to the largest 32-bit number.
bool ParseFrames(const std::string& text, std::int32_t& frames) {
  // The text is parsed into a wider type so that a number beyond 32 bits is still seen as one and
  // refused before the cast. 2147483647 passes and 2147483648 fails; on failure frames keeps its
  // old value.
  long long number = 0;
  if (!ParseDecimal(text, number) || number < 0 || number > INT32_MAX) return false;
  frames = static_cast<std::int32_t>(number);
  return true;
}

// Splits the spec at its first four commas only, so the fifth part, TEXT, may hold commas itself:
// "100,50,Intro,a note,b,c" gives position 100, length 50, label "Intro", note "a note" and text
// "b,c". LABEL and NOTE can't hold one. Returns nothing when a number is bad, and ParseChanges
// then reports the usage error.
std::optional<Cue> ParseCue(const std::string& spec) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 4) {
    auto comma = spec.find(',', start);
    if (comma == std::string::npos) break;
    parts.push_back(spec.substr(start, comma - start));
    start = comma + 1;
  }
  // The rest after the last comma taken is pushed even when empty, so parts has at least one
  // element and parts[0] exists for any spec.
  parts.push_back(spec.substr(start));
  Cue cue;
  if (!ParseFrames(parts[0], cue.position)) return std::nullopt;
  if (parts.size() > 1 && !ParseFrames(parts[1], cue.length)) return std::nullopt;
  // Keeps a part not given apart from an empty one: "100,50" leaves the label a default
  // AutomationString, while "100,50," passes the empty third part through HostString.
  auto text = [&](std::size_t i) { return i < parts.size() ? HostString(parts[i]) : AutomationString(); };
  cue.label = text(2);
  cue.note = text(3);
  cue.text = text(4);
  return cue;
}

// The command line as typed, filled by the option parser. ParseChanges checks the texts that
// describe edits and turns them into Changes; the flags and the tag version are read again for
// each file in RunWrite.
struct WriteOptions {
  std::vector<std::string> files;
  std::string tagVersion = "auto";
  bool diagnostics = false;
  std::vector<std::string> settings;
  bool clearCues = false;
  std::vector<std::string> cues;
  bool noSync = false;
  bool ignoreUnsupported = false;
  std::vector<std::string> tags;
  std::vector<std::string> removeTags;
  std::vector<std::string> pictures;
  std::vector<std::string> removePictures;
  std::string fromJson;
  bool dryRun = false;
  bool recursive = false;
};

// The checked edits. ParseChanges builds them once from the options; RunWrite works on a copy for
// each file, because a dump adds edits that hold for its own file only.
struct Changes {
  std::vector<PropertySetting> settings;
  bool clearCues = false;
  std::vector<Cue> cues;
  TagEdits tags;
};

// The changes the file's format can't store, each named with why; none
// with --ignore-unsupported (the save then drops them, and says so in its
// findings).
std::vector<std::string> WhatCantBeStored(const AudioInformation2& object, const WriteOptions& options,
                                          const Changes& changes, const std::string& file) {
  // Reasons are gathered instead of stopping at the first, so that one run names every change the
  // format can't hold. An empty result means nothing here stands against the save.
  std::vector<std::string> refused;
  if (options.ignoreUnsupported) return refused;
  // The limits depend on the object's state and on the target's name, so they are worked out per
  // file and not once for the run.
  const SaveLimits limits = SaveLimitsOf(object.state(), HostFileName(file));
  for (const PropertySetting& setting : changes.settings) {
    // A property with no InfoField of its own has no limit to look up here and passes without a
    // refusal. The setting's putter must not be null.
    const std::optional<InfoField> field = InfoFieldOfProperty(setting.putter->name);
    if (field && limits.fieldsNotHeld.test(static_cast<std::size_t>(*field))) {
      refused.push_back(fmt::format("--set {}: {} files as saved hold no such field; nothing was written "
                                    "(--ignore-unsupported writes the rest)", setting.putter->name, limits.formatName));
    }
  }
  if (!changes.cues.empty() && limits.cuesNotHeld) {
    refused.push_back(fmt::format("--cue: {} files hold no cue points; nothing was written "
                                  "(--ignore-unsupported writes the rest)", limits.formatName));
  }
  return refused;
}

// The index of a record's property by name; none when it has none.
std::optional<std::size_t> RecordIndexOf(std::span<const server::Member* const> members, std::string_view name) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i]->name == name) return i;
  }
  return std::nullopt;
}

// A record's value by the property's name, numbers as decimal text.
std::optional<std::string> RecordText(std::span<const server::Member* const> members,
                                      const std::vector<PropertyValue>& values, std::string_view name) {
  auto index = RecordIndexOf(members, name);
  // A record may hold fewer values than there are members; a member past the end counts as having
  // no value, which also keeps the index in range.
  if (!index || *index >= values.size()) return std::nullopt;
  if (!IsTextMember(*members[*index])) return std::to_string(values[*index].number);
  return values[*index].text;
}

// Compares cue by cue in order, so the same cues in another order count as different. Numbers are
// compared as decimal text, because that is the form RecordText returns.
bool SameCues(const FileRecord& record, const std::vector<DumpCue>& cues) {
  if (record.cues.size() != cues.size()) return false;
  const auto fields = RecordCueFields();
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const auto& values = record.cues[i];
    auto text = [&](std::string_view name) { return RecordText(fields, values, name); };
    // An absent text and an empty one count as equal here, so a dump that has null where the
    // record has "" doesn't cause the cues to be rewritten.
    auto orEmpty = [](const std::optional<std::string>& t) { return t.value_or(std::string()); };
    if (text("cuePosition") != std::to_string(cues[i].position) || text("cueLength") != std::to_string(cues[i].length) ||
        orEmpty(text("cueLabel")) != orEmpty(cues[i].label) || orEmpty(text("cueNote")) != orEmpty(cues[i].note) ||
        orEmpty(text("cueText")) != orEmpty(cues[i].text)) {
      return false;
    }
  }
  return true;
}

// The changes a dump's object makes to the file as read: each property
// whose value differs, the cues when they differ, the tags and pictures.
std::optional<std::string> AddDumpChanges(Changes& changes, const DumpRecord& dump, const FileRecord& read) {
  // Only properties that differ from the file as read become settings. An unedited value in a dump
  // therefore can't be refused later as one the format doesn't hold.
  for (const auto& [name, value] : dump.properties) {
    const std::optional<std::string> now = RecordText(RecordProperties(), read.properties, name);
    // Null, missing and empty all compare as empty text. A null in the dump thus changes nothing
    // when the file has no value, and otherwise becomes the setting "name=" with nothing after the
    // sign.
    if (now.value_or(std::string()) == value.value_or(std::string())) continue;
    // The pair is put back into the NAME=VALUE form so that a dump's values pass the same checks
    // as those of --set. The returned reason carries the property's name, and RunWrite adds the
    // option's.
    auto parsed = ParsePropertySetting(name + "=" + value.value_or(std::string()));
    if (auto* why = std::get_if<std::string>(&parsed)) return fmt::format("{}: {}", name, *why);
    // One assignment can parse into several settings. They are appended after those from --set, so
    // RunWrite applies them later.
    for (PropertySetting& setting : std::get<std::vector<PropertySetting>>(parsed)) {
      changes.settings.push_back(std::move(setting));
    }
  }
  // A dump without cues leaves the file's cues alone, while one with an empty list removes them
  // all. When the lists differ the whole list is replaced: with 3 cues read and 2 in the dump, all
  // 3 are deleted and the 2 inserted. Cues from --cue are inserted too, ahead of the dump's, since
  // the deletion comes before any insertion.
  if (dump.cues && !SameCues(read, *dump.cues)) {
    changes.clearCues = true;
    for (const DumpCue& c : *dump.cues) {
      auto text = [](const std::optional<std::string>& t) { return t ? HostString(*t) : AutomationString(); };
      changes.cues.push_back({c.position, c.length, text(c.label), text(c.note), text(c.text)});
    }
  }
  changes.tags.dumpTags = dump.tags.dumpTags;
  changes.tags.dumpPictures = dump.tags.dumpPictures;
  return std::nullopt;
}

std::string NotHeldMessage(const std::string& what, const std::string& format) {
  return fmt::format("{}: {} files as saved hold no such tag; nothing was written (--ignore-unsupported writes the rest)",
                     what, format);
}

// Handles one file from read to save and returns its exit status. Edits are made to the object in
// memory, and the file is touched only by SaveAudioInformation near the end, so each earlier
// return leaves it as it was. dump is null when the files come from the command line.
int RunWrite(const WriteOptions& options, const Changes& given, const std::string& file, const DumpRecord* dump) {
  AudioInformation2 object;
  ApplyTagVersion(object, options.tagVersion);
  object.put_DiagnosticsEnabled(options.diagnostics);
  // A write reads only what it writes: the MPEG walk's results are not saved.
  object.put_mp3FastAnalysis(1);
  object.put_SyncOnSave(!options.noSync);
  HRESULT hr = object.GetAudioInformation(HostFileName(file));
  if (Failed(hr)) {
    ReportFailure(file, ErrorMessage(hr));
    return kExitFailure;
  }
  // Tags and record are taken before any edit: ApplyTagEdits needs the tags as read, and the
  // record is what a dump is compared with and what --dry-run shows changes against.
  const TagList readTags = object.Tags();
  FileRecord before;
  CaptureRecord(before, file, hr, std::string(), object, {});
  // The given changes are shared by all files of the run. Adding a dump's edits to them directly
  // would carry one file's values into the next.
  Changes changes = given;
  if (dump) {
    if (auto why = AddDumpChanges(changes, *dump, before)) {
      ReportFailure(file, "--from-json: " + *why);
      return kExitUsage;
    }
  }
  // Must follow AddDumpChanges, so that the dump's settings and cues are tested too. A refusal
  // doesn't stop here: the edits still go into the object, so that the tag and picture refusals
  // can be collected and reported with these.
  std::vector<std::string> refused = WhatCantBeStored(object, options, changes, file);
  for (const PropertySetting& setting : changes.settings) ApplyPropertySetting(object, setting);
  // Clearing comes before inserting, so --clear-cues together with --cue leaves just the new cues.
  if (changes.clearCues) {
    while (object.cueCount() > 0) object.DeleteCue();
  }
  for (const Cue& cue : changes.cues) {
    object.InsertCue(cue.position, cue.length, cue.label, cue.note, cue.text);
  }
  const TagEditOutcome outcome = ApplyTagEdits(object, readTags, changes.tags);
  // An error in the tag edits ends the file at once, and refusals gathered so far are not printed.
  if (!outcome.error.empty()) {
    ReportFailure(file, outcome.error);
    return kExitUsage;
  }
  if (!options.ignoreUnsupported) {
    // The limits are asked for again because the edits above have changed the object's state since
    // the first call.
    const std::string format = SaveLimitsOf(object.state(), HostFileName(file)).formatName;
    for (const std::string& name : outcome.notHeld) refused.push_back(NotHeldMessage("tag " + name, format));
    if (outcome.picturesNotHeld) {
      refused.push_back(fmt::format("pictures: {} files as saved hold no pictures; nothing was written "
                                    "(--ignore-unsupported writes the rest)", format));
    }
  }
  // Stands before both the dry run and the save, so --dry-run fails with the same refusals as a
  // real write and a refused file is never partly written.
  if (!refused.empty()) {
    for (const std::string& why : refused) ReportFailure(file, why);
    return kExitUsage;
  }
  // The edited object is captured in the same way as the one read, and the two records are
  // compared, so the lines show the effect of the edits and not the options given. Errors that
  // only the save itself can meet don't show up here.
  if (options.dryRun) {
    FileRecord after;
    CaptureRecord(after, file, hr, std::string(), object, {});
    const std::vector<std::string> lines = RecordChanges(before, after);
    std::string text = lines.empty() ? file + ": nothing to change\n" : file + ": would change\n";
    for (const std::string& line : lines) text += line + "\n";
    WriteOutput(text);
    return kExitOk;
  }
  hr = object.SaveAudioInformation(HostFileName(file));
  // Printed before the result is checked, so the findings of a failed save are shown as well.
  if (options.diagnostics) std::cerr << FindingsText(object);
  if (Failed(hr)) {
    ReportFailure(file, ErrorMessage(hr));
    return kExitFailure;
  }
  // The file has been saved in this case, so the message is a warning, but the run gets a status
  // of its own so that a script can tell it from a plain success.
  if (hr == kSavedNotSynced) {
    ReportFailure(file, "warning: " + ErrorMessage(hr));
    return kExitNotSynced;
  }
  return kExitOk;
}

// --picture FILE[,TYPE[,DESCRIPTION]]: the image read now; the MIME type
// from its first bytes. The description may hold commas.
std::variant<Picture, std::string> ParsePicture(const std::string& spec) {
  // Without a comma first is npos, and substr then takes the whole spec as the file name.
  // "cover.png,3,Front, with text" gives the file cover.png, type 3 and the description "Front,
  // with text". The path itself can't hold a comma.
  const auto first = spec.find(',');
  const std::string file = spec.substr(0, first);
  Picture picture;
  if (first != std::string::npos) {
    const auto second = spec.find(',', first + 1);
    const std::string type = spec.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    auto number = PictureTypeOf(type);
    // The type is checked before the file is opened, so a bad type is reported even if the file is
    // missing as well.
    if (!number) return std::string("TYPE is 0..20 or a name such as front-cover, back-cover, artist");
    picture.type = *number;
    if (second != std::string::npos) picture.description = spec.substr(second + 1);
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return fmt::format("{} can't be read", file);
  picture.data.assign(std::istreambuf_iterator<char>(in), {});
  if (picture.data.empty()) return fmt::format("{} is empty", file);
  picture.mime = ImageMimeOf(picture.data);
  if (picture.mime.empty()) return fmt::format("{} is no JPEG, PNG, GIF, BMP, WebP or TIFF image", file);
  // Set from the bytes just read, so size and data agree.
  picture.size = picture.data.size();
  return picture;
}

// The changes of the options, or the usage error (reported) as nothing.
std::optional<Changes> ParseChanges(const WriteOptions& options) {
  // The options are handled group by group, and the first bad one ends the parsing with its
  // message, so the caller gets either a complete set or nothing.
  Changes changes;
  for (const std::string& assignment : options.settings) {
    auto parsed = ParsePropertySetting(assignment);
    if (auto* why = std::get_if<std::string>(&parsed)) {
      ReportUsage(fmt::format("--set {}: {}", assignment, *why));
      return std::nullopt;
    }
    for (PropertySetting& setting : std::get<std::vector<PropertySetting>>(parsed)) {
      changes.settings.push_back(std::move(setting));
    }
  }
  for (const std::string& spec : options.cues) {
    auto cue = ParseCue(spec);
    if (!cue) {
      ReportUsage(fmt::format("--cue {}: expected POSITION[,LENGTH[,LABEL[,NOTE[,TEXT]]]], "
                              "POSITION and LENGTH 0 to 2147483647 sample frames", spec));
      return std::nullopt;
    }
    changes.cues.push_back(*cue);
  }
  changes.clearCues = options.clearCues;
  for (const std::string& assignment : options.tags) {
    // Split at the first equals sign, so the value may hold more of them: "COMMENT=a=b" sets
    // COMMENT to "a=b". "=x" is refused for its missing name, while "ARTIST=" passes with one
    // empty value.
    const auto equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
      ReportUsage(fmt::format("--tag {}: expected NAME=VALUE", assignment));
      return std::nullopt;
    }
    const std::string name = assignment.substr(0, equals);
    std::string value = assignment.substr(equals + 1);
    // A name given again adds a value: --tag ARTIST=A --tag ARTIST=B.
    auto same = std::find_if(changes.tags.setTags.begin(), changes.tags.setTags.end(),
                             [&](const TagEntry& entry) { return SameUnifiedName(entry.key, name); });
    // Names are matched with SameUnifiedName, and the entry keeps the spelling it was first given.
    // ARTIST=A followed by ARTIST=B ends as one entry with the values A and B in that order.
    if (same != changes.tags.setTags.end()) {
      same->values.push_back(std::move(value));
    } else {
      changes.tags.setTags.push_back({name, {std::move(value)}});
    }
  }
  for (const std::string& name : options.removeTags) {
    if (name.empty()) {
      ReportUsage("--remove-tag needs a name");
      return std::nullopt;
    }
    changes.tags.removeTags.push_back(name);
  }
  for (const std::string& type : options.removePictures) {
    // An empty type means the same as "all", which lets the option be given with no type. The loop
    // goes on afterwards, so a bad type in a later --remove-pictures is still reported.
    if (type.empty() || type == "all") {
      changes.tags.removeAllPictures = true;
      continue;
    }
    auto number = PictureTypeOf(type);
    if (!number) {
      ReportUsage(fmt::format("--remove-pictures {}: a picture type is 0..20 or a name such as front-cover", type));
      return std::nullopt;
    }
    changes.tags.removePictureTypes.push_back(*number);
  }
  // Pictures come last because they read image files, which is wasted work if a cheaper check
  // fails. Each image is read once here and its bytes are reused for every file written.
  for (const std::string& spec : options.pictures) {
    auto picture = ParsePicture(spec);
    if (auto* why = std::get_if<std::string>(&picture)) {
      ReportUsage(fmt::format("--picture {}: {}", spec, *why));
      return std::nullopt;
    }
    changes.tags.addPictures.push_back(std::move(std::get<Picture>(picture)));
  }
  return changes;
}

}  // namespace

int WriteCommand(int argc, char** argv) {
  CLI::App app{"Reads files, changes their properties and cue points and writes them back", "audioinfo write"};
  WriteOptions options;
  app.add_option("FILE", options.files, "the files to change (none with --from-json: its objects name them)");
  AddTagVersionOption(app, options.tagVersion, "writes");
  // A list option in CLI11 takes all the plain arguments after it unless told otherwise. With
  // extra arguments off, each --set takes one, so in "--set infoTitle=A song.wav" the last word is
  // still a FILE. The other repeatable options below do the same.
  app.add_option("--set", options.settings, "NAME=VALUE, NAME a property such as infoTitle; infoGenre takes a number or a name")
      ->allow_extra_args(false);
  app.add_flag("--clear-cues", options.clearCues, "remove every cue point first");
  app.add_option("--cue", options.cues, "POSITION[,LENGTH[,LABEL[,NOTE[,TEXT]]]]: add a cue point (sample frames)")
      ->allow_extra_args(false);
  app.add_option("--tag", options.tags, "NAME=VALUE: set a tag by its unified name (TITLE, ALBUMARTIST, ...); "
                 "repeat a name for several values")
      ->allow_extra_args(false);
  app.add_option("--remove-tag", options.removeTags, "NAME: remove a tag")->allow_extra_args(false);
  app.add_option("--picture", options.pictures, "FILE[,TYPE[,DESCRIPTION]]: add a picture (TYPE 0..20 or a name, "
                 "default front-cover)")
      ->allow_extra_args(false);
  app.add_option("--remove-pictures", options.removePictures, "[TYPE]: remove the pictures of a type, or all")
      ->expected(0, 1)
      ->default_str("all");
  app.add_option("--from-json", options.fromJson, "FILE|-: apply objects of the shape --json prints (edit a dump, "
                 "write it back)");
  app.add_flag("--dry-run", options.dryRun, "print what would change and write nothing");
  app.add_flag("-r,--recursive", options.recursive, "write the audio files in folders and their subfolders");
  app.add_flag("--diagnostics", options.diagnostics, "print what the save skipped or refused on standard error");
  app.add_flag("--ignore-unsupported", options.ignoreUnsupported,
               "write what the format can store, and drop the fields and cue points it can't");
  app.add_flag("--no-sync", options.noSync,
               "don't wait for the disk: the save survives a killed process, not a power loss");
  // A status from Parse means the run ends here, before any option value is used.
  if (auto status = Parse(app, argc, argv)) return *status;

  auto changes = ParseChanges(options);
  if (!changes) return kExitUsage;
  std::vector<DumpRecord> dump;
  if (!options.fromJson.empty()) {
    // FILE and --from-json exclude each other, so the loops at the end never mix files with a dump
    // and files without one.
    if (!options.files.empty()) {
      ReportUsage("--from-json names the files in its objects; give no FILE with it");
      return kExitUsage;
    }
    auto text = ReadDumpText(options.fromJson);
    if (!text) return kExitFailure;
    auto parsed = ParseDump(*text);
    if (auto* why = std::get_if<std::string>(&parsed)) {
      // The message is reported against the dump's name, since no audio file is involved yet. The
      // whole dump is parsed before the first file is written, so a malformed one changes nothing.
      ReportFailure(options.fromJson, *why);
      return kExitUsage;
    }
    dump = std::move(std::get<std::vector<DumpRecord>>(parsed));
  } else if (options.files.empty()) {
    ReportUsage("write needs FILE or --from-json");
    return kExitUsage;
  }
  // The first failure's status stands for the run; a failed save outweighs
  // one that was saved but not synced.
  int status = kExitOk;
  // A file's failure doesn't stop the others. Not synced followed by a failure ends as the
  // failure; a usage status followed by a failure stays the usage status, because only not synced
  // can be replaced.
  auto run = [&](const std::string& file, const DumpRecord* record) {
    const int code = RunWrite(options, *changes, file, record);
    if (code != kExitOk && (status == kExitOk || (status == kExitNotSynced && code == kExitFailure))) status = code;
  };
  for (const DumpRecord& record : dump) run(record.file, &record);
  if (dump.empty()) {
    FileList list = ExpandFileArguments(options.files, options.recursive);
    // Arguments that could not be expanded fail the run, yet the files that were found are still
    // written. As the status is already a failure, no later code replaces it.
    if (list.failed) status = kExitFailure;
    for (const std::string& file : list.files) run(file, nullptr);
  }
  return status;
}

}  // namespace audioinfo::cli
