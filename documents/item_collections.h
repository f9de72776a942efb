#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "documents/document_template.h"
#include "documents/output_file.h"
#include "engine/site.h"

// The three collections the user keeps; each owns its items exclusively.
//
// How the data lock works: the sites and the contents of every site are guarded by one
// re-entrant lock, since the worker replaces a site's Headlines, Last Checked and News
// when a check ends. The site list is reachable only through Sites(), whose guard holds
// the lock for its lifetime. Output files and templates are changed on the user-interface
// thread only. When the data lock and the check queue's lock are both held, the data
// lock is taken first.
class ItemCollections {
 public:
  using SiteList = std::vector<std::unique_ptr<Site>>;
  using OutputFileList = std::vector<std::unique_ptr<OutputFile>>;
  using TemplateList = std::vector<std::unique_ptr<DocumentTemplate>>;

  // The site collection, with the data lock held while the guard lives.
  class LockedSites {
   public:
    explicit LockedSites(ItemCollections& owner) : lock_(owner.data_lock_), sites_(owner.sites_) {}
    SiteList& operator*() const { return sites_; }
    SiteList* operator->() const { return &sites_; }

   private:
    std::unique_lock<std::recursive_mutex> lock_;
    SiteList& sites_;
  };

  ItemCollections() = default;
  ItemCollections(const ItemCollections&) = delete;
  ItemCollections& operator=(const ItemCollections&) = delete;

  LockedSites Sites() { return LockedSites(*this); }
  std::recursive_mutex& DataLock() { return data_lock_; }

  OutputFileList& OutputFiles() { return output_files_; }
  const OutputFileList& OutputFiles() const { return output_files_; }
  TemplateList& Templates() { return templates_; }
  const TemplateList& Templates() const { return templates_; }

  // New items with their defaults; a new site goes to its place by name at once.
  Site& AddSite();
  OutputFile& AddOutputFile();
  DocumentTemplate& AddTemplate();

  // Remove by identity, scanning from the last entry; the item is destroyed. An item
  // that is not in the collection (or null) changes nothing.
  void RemoveSite(const Site* site);
  void RemoveOutputFile(const OutputFile* file);
  // Output files that used the template are left without a style and style index 0;
  // every other stored style index moves with its template. Take templates out only this
  // way (or by Clear), so that no output file keeps the address of a destroyed template
  // that a new one might reuse.
  void RemoveTemplate(const DocumentTemplate* document_template);

  std::unique_ptr<Site> CopySiteForEditing(const Site& site);
  // Gives |site| the six fields the site dialog edits (name, addresses, templates) from
  // |edited| and sorts the sites again; Headlines, Last Checked and News stay.
  void ApplyEditedSite(Site& site, const Site& edited);

  void Clear();
  // Moves every item of |other| to the end of its collection here, in order, leaving
  // |other| empty. Room is made first, so a lack of memory throws before anything moved.
  void Append(ItemCollections& other);
  void SortSites();
  // After loading and importing: StyleIndex selects the template, or 0 / none.
  void ResolveStyles();
  void MarkAllNewsRead();

  // Copies taken before anything is written, sites under the data lock.
  std::vector<std::unique_ptr<Site>> CopySites(const std::vector<const Site*>& sites);
  std::vector<std::unique_ptr<OutputFile>> CopyOutputFiles(const std::vector<const OutputFile*>& files);
  std::vector<std::unique_ptr<DocumentTemplate>> CopyTemplates(const std::vector<const DocumentTemplate*>& templates);

  // The site whose identity is job.Origin takes the job's Headlines, Last Checked, News,
  // page address, validators and wait; a headline whose first equal one in the site as it is now was marked read
  // meanwhile stays read. Returns that site, or null when none is left (it was removed
  // or the settings reloaded).
  Site* UpdateCheckedSite(const Site& job);

 private:
  std::recursive_mutex data_lock_;
  SiteList sites_;
  OutputFileList output_files_;
  TemplateList templates_;
};
