#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "documents/item_collections.h"
#include "persistence/options.h"

class OptionStore;
class RecoveryNotice;

// The files of one settings file: itself, the backup that exists only while a save
// runs, the two recovery copies, and the copy of a damaged one as it was.
struct SettingsPaths {
  std::string Settings;      // "tarvo.cfg"
  std::string Backup;        // "tarvo-bak.cfg"
  std::string SettingsCopy;  // "tarvo.cfg.bak"
  std::string BackupCopy;    // "tarvo-bak.cfg.bak"
  std::string Damaged;       // "tarvo.cfg.damaged"

  // The usual names in |folder|; an empty folder means the current directory (bare names).
  static SettingsPaths InFolder(std::string_view folder);
  // Names derived from any settings file: "x/name.ext" gives "x/name-bak.ext",
  // "x/name.ext.bak", "x/name-bak.ext.bak" and "x/name.ext.damaged".
  static SettingsPaths ForSettingsFile(std::string_view path);
};

enum class LoadResult {
  Loaded,      // read whole
  Damaged,     // read as far as it goes; a copy as it was is kept, and the user told
  Missing,     // no settings file: the collections are empty
  Unreadable,  // there is one, but it could not be read: the collections are empty
};

// Saving and loading the settings file with its backup protocol.
//
// How it works: a save makes the backup a hard link to the settings file (a copy where
// the file system cannot link), writes the new contents to a temporary file of its own,
// flushes it to disk and renames it over the settings file, then deletes the backup.
// The old file is never written in place, so the link keeps its bytes. The settings
// file is therefore always a complete old or new one; a backup found by a load means a save was cut short, and the load
// keeps recovery copies of both files and tells the user before it reads the settings file.
//
// A settings file that the reader finds damaged is copied as it was to Damaged before
// anything can save over it, and the user is told after the load. One that exists but
// cannot be read at all is never saved over by this object, until a later load reads
// one.
//
// Locks: Save and Load take this object's own lock for their whole run, so two saves, or
// a save and a load, never overlap; inside it they take the data lock only around the
// sites. Never call them while holding the data lock. The recovery notice is shown with
// no lock held.
class SettingsStorage {
 public:
  static constexpr std::string_view kRecoveryMessage =
      "A backup copy of Tarvo Brindlewick's configuration was found ('tarvo-bak.cfg'), indicating that the "
      "original settings may be corrupt. Backup copies of both have been made in Tarvo Brindlewick's directory "
      "('tarvo.cfg.bak' and 'tarvo-bak.cfg.bak').\r\n\r\nTarvo Brindlewick will attempt to load the most recent "
      "but possibly corrupt version of the file. If there is a problem with it, copy the backup file over "
      "'tarvo.cfg' and try running Tarvo Brindlewick again.";

  // Every argument must outlive this object.
  SettingsStorage(ItemCollections& collections, Options& options, OptionStore& option_store, RecoveryNotice& notice,
                  SettingsPaths paths = SettingsPaths::InFolder({}));
  SettingsStorage(const SettingsStorage&) = delete;
  SettingsStorage& operator=(const SettingsStorage&) = delete;

  // Writes the three collections and the options that changed since they were loaded
  // or last written (so that an option another process set meanwhile stays). True when the new settings file is in
  // place; false leaves the previous one as it was (a read-only settings file, a full
  // disk, a folder that cannot be written, one that is not a regular file, one that
  // could not be read when loaded, a load in progress that is showing the recovery
  // message), and puts the reason in |why|. Callers may ignore it. True with |warning|
  // set when the new file is in place but may not survive a power cut (see
  // AtomicFileWriter::Warning); callers that report a save say it.
  bool Save(std::string* why = nullptr, std::string* warning = nullptr);

  // Removes the temporary files that killed saves left beside the settings file (see
  // SweepAbandonedTemporaryFiles), recovers when the backup is present, then replaces
  // all three collections and the options with the stored ones (the options reset
  // first), resolves the output files' styles and sorts the sites. Running out of memory while reading makes it
  // Unreadable. |why| gets the reason when Unreadable.
  LoadResult Load(std::string* why = nullptr);

  // The one line that tells the user of a damaged settings file and its copy.
  static std::string DamagedMessage(const SettingsPaths& paths, bool copied, const std::string& why);

  const SettingsPaths& paths() const { return paths_; }

  // False makes every backup a copy, as on a file system without hard links; for tests.
  void set_link_backups(bool link) { link_backups_ = link; }

 private:
  ItemCollections& collections_;
  Options& options_;
  OptionStore& option_store_;
  RecoveryNotice& notice_;
  const SettingsPaths paths_;
  std::mutex lock_;
  Options stored_options_;   // as the store held them at the last load or save; under lock_
  bool unreadable_ = false;  // the last load found a settings file it could not read
  bool loading_ = false;     // a load is showing the recovery message
  bool link_backups_ = true;
};
