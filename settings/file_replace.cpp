#include "file_replace.h"

#include <algorithm>
#include <cstdio>

namespace nupika {
namespace {

// What one write asks of the system at most.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// New names tried before giving up on a folder full of taken ones.
constexpr unsigned kNameAttempts = 100;

struct Version {
  bool exists = false;
  FileStamp stamp;
};

enum class Step { Done, Failed, Changed, CannotKeep };

std::size_t NameStart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

FileError WriteWhole(FileSystem& files, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (const FileError e = files.Write(bytes.substr(0, std::min(kChunk, bytes.size())), written);
        e != FileError::None) {
      return e;
    }
    // A write that takes nothing: the disk is full.
    if (written == 0) return FileError::DiskFull;
    bytes.remove_prefix(std::min(written, bytes.size()));
  }
  return FileError::None;
}

// The file is still the version the new text was made from.
bool Unchanged(FileSystem& files, const std::string& path, const Version& read) {
  FileFacts now;
  if (files.Look(path, now) != FileError::None) return false;
  return now.exists == read.exists && (!now.exists || now.stamp == read.stamp);
}

// Leftovers of a run that was stopped: only the user's own, and only those
// no running OK can be writing (one copy of the program runs at a time).
void RemoveLeftovers(FileSystem& files, const std::string& path) {
  const std::int64_t started = files.RunStarted();
  for (const Leftover& left : files.Leftovers(path, TempPrefix(path.substr(NameStart(path))))) {
    if (left.mine && left.modified < started) files.Remove(left.path);
  }
}

Step Fail(FileError e, FileError& error) {
  error = e;
  return Step::Failed;
}

// A new file beside the old, put in its place only when whole, on the disk
// and given all the old one has; a kill at any point leaves the old text or
// the new, and at worst a leftover the next OK removes.
Step Beside(FileSystem& files, const std::string& path, std::string_view bytes, const Version& read, FileError& error) {
  const std::string temp_start = path.substr(0, NameStart(path)) + TempPrefix(path.substr(NameStart(path)));
  const std::uint64_t seed = files.Seed();
  bool taken = true;
  for (unsigned attempt = 0; taken && attempt < kNameAttempts; ++attempt) {
    char unique[24];
    std::snprintf(unique, sizeof unique, "%08llx",
                  static_cast<unsigned long long>((seed + attempt * 0x9E3779B97F4A7C15ull) >> 32));
    taken = false;
    if (const FileError e = files.OpenBeside(path, temp_start + unique, taken); e != FileError::None) {
      // A folder the user may not write can still hold a file the user may.
      if (read.exists && e != FileError::FolderGone) return Step::CannotKeep;
      return Fail(e, error);
    }
  }
  if (taken) return Fail(FileError::Other, error);

  if (const FileError e = WriteWhole(files, bytes); e != FileError::None) {
    files.Abandon();
    return Fail(e, error);
  }
  if (read.exists && files.Keep(path) != FileError::None) {
    files.Abandon();
    return Step::CannotKeep;
  }
  if (const FileError e = files.Finish(bytes.size()); e != FileError::None) {
    files.Abandon();
    return Fail(e, error);
  }
  if (!Unchanged(files, path, read)) {
    files.Abandon();
    return Step::Changed;
  }
  if (const FileError e = files.Commit(path); e != FileError::None) {
    files.Abandon();
    // The old file refuses to be swapped (a sticky folder, a system that
    // cannot): written in place, it keeps all it has.
    if (read.exists) return Step::CannotKeep;
    return Fail(e, error);
  }
  return Step::Done;
}

// The old file written over: its room reserved first, so a full disk stops
// the write before a byte of the file changes.
Step InPlace(FileSystem& files, const std::string& path, std::string_view bytes, const Version& read,
             FileError& error) {
  if (const FileError e = files.OpenInPlace(path); e != FileError::None) return Fail(e, error);
  if (!Unchanged(files, path, read)) {
    files.Close();
    return Step::Changed;
  }
  FileError e = files.Reserve(bytes.size());
  if (e == FileError::None) e = WriteWhole(files, bytes);
  if (e == FileError::None) e = files.Finish(bytes.size());
  files.Close();
  if (e != FileError::None) return Fail(e, error);
  return Step::Done;
}

}  // namespace

std::string TempPrefix(std::string_view name) {
  std::string prefix(".");
  prefix.append(name).append(".nupika-");
  return prefix;
}

FileError ReadWhole(FileSystem& files, const std::string& path, std::string& bytes) {
  FileStamp stamp;
  bytes.clear();
  const FileError error = files.Read(path, bytes, stamp);
  if (error != FileError::None) bytes.clear();
  return error == FileError::FolderGone ? FileError::None : error;
}

FileError EditFile(FileSystem& files, const std::string& path, const FileEdit& edit) {
  bool tidied = false;
  // What reached the replaced file too late for the swap: it goes on the
  // end of the text the next round reads.
  std::string late;
  for (int round = 0; round < kEditRounds; ++round) {
    FileFacts facts;
    if (const FileError e = files.Look(path, facts); e != FileError::None) return e;
    if (facts.exists) {
      if (!facts.plain) return FileError::NotAFile;
      // Refused before it is read: holding and editing it whole would take
      // the machine's memory and many seconds.
      if (facts.stamp.size > kLargestProfile) return FileError::TooLarge;
      // Like a read-only file on Windows, one nobody may write stays as it
      // is, even for an administrator.
      if (facts.read_only || !facts.writable) return FileError::NoPermission;
    }
    Version read{facts.exists, facts.stamp};
    std::string old;
    if (facts.exists) {
      const FileError e = files.Read(path, old, read.stamp);
      if (e == FileError::FolderGone) continue;  // gone since the look: as it is now
      if (e != FileError::None) return e;
      if (old.size() > kLargestProfile) return FileError::TooLarge;
    }
    old += late;
    const std::string bytes = edit(old);
    if (bytes.size() > kLargestProfile) return FileError::TooLarge;
    if (!tidied) {
      RemoveLeftovers(files, path);
      tidied = true;
    }

    FileError error = FileError::None;
    Step step = facts.exists && !facts.replaceable ? Step::CannotKeep : Beside(files, path, bytes, read, error);
    const bool swapped = step == Step::Done;
    if (step == Step::CannotKeep) step = InPlace(files, path, bytes, read, error);
    late.clear();
    if (swapped && read.exists && files.Superseded(read.stamp, late)) continue;
    switch (step) {
      case Step::Done:
        return FileError::None;
      case Step::Failed:
        return error;
      case Step::Changed:
      case Step::CannotKeep:
        break;  // another program wrote it meanwhile: its text is taken up anew
    }
  }
  return FileError::KeptChanging;
}

}  // namespace nupika
