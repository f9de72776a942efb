#include "documents/item_collections.h"

#include <algorithm>

#include "engine/headline_bookkeeping.h"

namespace {

// Takes out every entry that is |item|, last entry first, and destroys it once.
template <typename T>
void RemoveByIdentity(std::vector<std::unique_ptr<T>>& list, const T* item) {
  if (item == nullptr) return;
  std::unique_ptr<T> removed;
  for (std::size_t i = list.size(); i-- > 0;) {
    if (list[i].get() != item) continue;
    removed = std::move(list[i]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Stable: sites whose names differ only in case keep their order through every load and
// save, and an exported list imports as it was.
void SortByName(ItemCollections::SiteList& sites) {
  const auto before = [](const std::unique_ptr<Site>& a, const std::unique_ptr<Site>& b) { return NameBefore(*a, *b); };
  // A saved file is sorted already; a check is cheaper than a sort.
  if (!std::is_sorted(sites.begin(), sites.end(), before)) std::stable_sort(sites.begin(), sites.end(), before);
}

}  // namespace

Site& ItemCollections::AddSite() {
  std::lock_guard<std::recursive_mutex> lock(data_lock_);
  sites_.push_back(std::make_unique<Site>());
  Site& site = *sites_.back();
  SortByName(sites_);
  return site;
}

OutputFile& ItemCollections::AddOutputFile() {
  output_files_.push_back(std::make_unique<OutputFile>());
  return *output_files_.back();
}

DocumentTemplate& ItemCollections::AddTemplate() {
  templates_.push_back(std::make_unique<DocumentTemplate>());
  return *templates_.back();
}

void ItemCollections::RemoveSite(const Site* site) {
  std::lock_guard<std::recursive_mutex> lock(data_lock_);
  RemoveByIdentity(sites_, site);
  SortByName(sites_);
}

void ItemCollections::RemoveOutputFile(const OutputFile* file) { RemoveByIdentity(output_files_, file); }

void ItemCollections::RemoveTemplate(const DocumentTemplate* document_template) {
  if (document_template == nullptr) return;
  const auto found = std::find_if(templates_.begin(), templates_.end(),
                                  [&](const auto& entry) { return entry.get() == document_template; });
  if (found == templates_.end()) return;
  const auto removed = static_cast<std::int32_t>(found - templates_.begin());
  // The output files lose their style here, while the address still names this
  // template; a later template allocated at the same address must not be taken for it.
  for (auto& file : output_files_) {
    if (file->Style == document_template) file->Style = nullptr;
  }
  RemoveByIdentity(templates_, document_template);
  // A stored index must still name the template the user chose once it is saved and
  // loaded again; one that named the removed template falls back to the first, as the
  // writer and the dialog take a missing style.
  for (auto& file : output_files_) {
    if (file->Style != nullptr) {
      const auto at = std::find_if(templates_.begin(), templates_.end(),
                                   [&](const auto& entry) { return entry.get() == file->Style; });
      file->StyleIndex = static_cast<std::int32_t>(at - templates_.begin());
    } else if (file->StyleIndex == removed) {
      file->StyleIndex = 0;
    } else if (file->StyleIndex > removed) {
      --file->StyleIndex;
    }
  }
}

std::unique_ptr<Site> ItemCollections::CopySiteForEditing(const Site& site) {
  std::lock_guard<std::recursive_mutex> lock(data_lock_);
  return std::make_unique<Site>(site);
}

void ItemCollections::ApplyEditedSite(Site& site, const Site& edited) {
  std::lock_guard<std::recursive_mutex> lock(data_lock_);
  // Only what the dialog edits: a check that finished while it was open keeps its results.
  site.Name = edited.Name;
  site.DataUrl = edited.DataUrl;
  site.LinkUrl = edited.LinkUrl;
  site.Template = edited.Template;
  site.HeadlineTemplate = edited.HeadlineTemplate;
  site.InternalNewsTemplate = edited.InternalNewsTemplate;
  SortByName(sites_);
}

void ItemCollections::Clear() {
  {
    std::lock_guard<std::recursive_mutex> lock(data_lock_);
    sites_.clear();
  }
  output_files_.clear();
  templates_.clear();
}

namespace {

template <typename T>
void MoveItems(std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to) {
  for (auto& item : from) to.push_back(std::move(item));
  from.clear();
}

}  // namespace

void ItemCollections::Append(ItemCollections& other) {
  auto other_sites = other.Sites();
  std::lock_guard<std::recursive_mutex> lock(data_lock_);
  sites_.reserve(sites_.size() + other_sites->size());
  output_files_.reserve(output_files_.size() + other.output_files_.size());
  templates_.reserve(templates_.size() + other.templates_.size());
  MoveItems(*other_sites, sites_);
  MoveItems(other.output_files_, output_files_);
  MoveItems(other.templates_, templates_);
}

void ItemCollections::SortSites() {
  std::lock_guard<std::recursive_mutex> lock(data_lock_);
  SortByName(sites_);
}

void ItemCollections::ResolveStyles() {
  const auto count = static_cast<std::int64_t>(templates_.size());
  for (auto& file : output_files_) {
    if (file->StyleIndex >= 0 && file->StyleIndex < count) {
      file->Style = templates_[static_cast<std::size_t>(file->StyleIndex)].get();
    } else {
      file->StyleIndex = 0;
      file->Style = templates_.empty() ? nullptr : templates_.front().get();
    }
  }
}

void ItemCollections::MarkAllNewsRead() {
  std::lock_guard<std::recursive_mutex> lock(data_lock_);
  for (auto& site : sites_) MarkAllRead(*site);
}

std::vector<std::unique_ptr<Site>> ItemCollections::CopySites(const std::vector<const Site*>& sites) {
  std::lock_guard<std::recursive_mutex> lock(data_lock_);
  std::vector<std::unique_ptr<Site>> copies;
  copies.reserve(sites.size());
  for (const Site* site : sites) {
    if (site != nullptr) copies.push_back(std::make_unique<Site>(*site));
  }
  return copies;
}

std::vector<std::unique_ptr<OutputFile>> ItemCollections::CopyOutputFiles(const std::vector<const OutputFile*>& files) {
  std::vector<std::unique_ptr<OutputFile>> copies;
  copies.reserve(files.size());
  for (const OutputFile* file : files) {
    if (file != nullptr) copies.push_back(std::make_unique<OutputFile>(*file));
  }
  return copies;
}

std::vector<std::unique_ptr<DocumentTemplate>> ItemCollections::CopyTemplates(
    const std::vector<const DocumentTemplate*>& templates) {
  std::vector<std::unique_ptr<DocumentTemplate>> copies;
  copies.reserve(templates.size());
  for (const DocumentTemplate* document_template : templates) {
    if (document_template != nullptr) copies.push_back(std::make_unique<DocumentTemplate>(*document_template));
  }
  return copies;
}

Site* ItemCollections::UpdateCheckedSite(const Site& job) {
  std::lock_guard<std::recursive_mutex> lock(data_lock_);
  if (job.Origin == 0) return nullptr;
  Site* site = nullptr;
  if (job.OriginIndex < sites_.size() && sites_[job.OriginIndex]->Id == job.Origin) {
    site = sites_[job.OriginIndex].get();
  } else {
    // Sorted, added to or removed from since the job was made: found by its identity.
    const auto found = std::find_if(sites_.begin(), sites_.end(), [&](const auto& s) { return s->Id == job.Origin; });
    if (found == sites_.end()) return nullptr;
    site = found->get();
  }
  std::vector<Headline> headlines = job.Headlines;
  KeepReadMarks(headlines, site->Headlines);
  site->Headlines = std::move(headlines);
  site->LastChecked = job.LastChecked;
  site->News = job.News;
  site->PageAddress = job.PageAddress;
  site->ExampleTexts = job.ExampleTexts;
  // The user's own choice stays as the site has it now.
  const bool always_download = site->Polite.AlwaysDownload;
  site->Polite = job.Polite;
  site->Polite.AlwaysDownload = always_download;
  return site;
}
