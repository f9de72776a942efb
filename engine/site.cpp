#include "engine/site.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "base/case_fold.h"
#include "engine/headline_bookkeeping.h"
#include "engine/last_checked_order.h"
#include "engine/site_column.h"

namespace {

SiteId NextSiteId() {
  static std::atomic<SiteId> last{0};
  return ++last;
}

}  // namespace

Site::Site() : Id(NextSiteId()) {}

Site::Site(const Site& other)
    : Runnable(other),
      ListViewItem(other),
      SiteStoredFields(other),
      Id(NextSiteId()),
      Origin(other.Origin),
      Listener(other.Listener.load()) {}

Site& Site::operator=(const Site& other) {
  if (this == &other) return *this;
  SiteStoredFields::operator=(other);
  Origin = other.Origin;
  Listener = other.Listener.load();
  return *this;
}

void Site::Run() {
  // Both flags are cleared here, before anything can abort this run, so that an abort
  // arriving before the download starts is not lost.
  Aborted = false;
  Fetcher.Cancel = false;
  Report = CheckReport{};
  Report.Fetch.Result = FetchReport::Outcome::Aborted;
  if (CheckListener* listener = Listener) listener->Notify(CheckStarted, this, 0);
  if (Aborted) {
    // The abort came while CheckStarted was delivered: end at once, still announced.
    if (CheckListener* listener = Listener) listener->Notify(CheckFinished, this, 0);
    return;
  }
  Fetcher.Listener = Listener.load();
  if (Fetcher.FetchUnlessCancelled(DataUrl)) {
    Report.Fields = ParsePage(*this, Fetcher.DownloadedText, Fetcher.PageAddress,
                              static_cast<std::int64_t>(std::time(nullptr)));
    PageAddress = Fetcher.PageAddress;
    StampLastChecked(*this);
    Report.Headlines = Headlines.size();
    for (const Headline& headline : Headlines) Report.NewHeadlines += headline.IsNew ? 1 : 0;
  }
  Report.Fetch = Fetcher.Report;
  Report.CheckedAt = static_cast<std::int64_t>(std::time(nullptr));
  if (!Aborted) {
    if (CheckListener* listener = Listener) listener->Notify(CheckFinished, this, 0);
  }
}

void Site::Abort(bool detach) {
  if (detach) {
    Listener = nullptr;
    Fetcher.Listener = nullptr;
  }
  // Aborted first: a download that ends because of the cancel must find it set, or Run
  // would still announce CheckFinished.
  Aborted = true;
  Fetcher.CancelDownload();
}

std::int32_t Site::GetColumnCount() const { return kSiteColumnCount; }

int Site::GetItemText(std::int32_t column, char (&buffer)[kTextBufferSize]) const {
  switch (static_cast<SiteColumn>(column)) {
    case SiteColumn::Name: return PutItemText(Name, buffer);
    case SiteColumn::LastChecked: return PutItemText(LastChecked, buffer);
    case SiteColumn::Headlines:
      std::snprintf(buffer, kTextBufferSize, "%d", static_cast<int>(Headlines.size()));
      return 0;
    case SiteColumn::UnreadHeadlines: std::snprintf(buffer, kTextBufferSize, "%d", CountUnread(*this)); return 0;
    case SiteColumn::News: return PutItemText(News, buffer);
    default: return PutInvalidIndex(buffer);
  }
}

std::int32_t Site::Compare(const ListViewItem* other_item, std::int32_t column) const {
  const auto* other = dynamic_cast<const Site*>(other_item);
  if (other == nullptr) return 0;
  switch (static_cast<SiteColumn>(column)) {
    case SiteColumn::Name: return CaseFoldCompare(Name, other->Name);
    case SiteColumn::LastChecked: return CompareLastChecked(LastChecked, other->LastChecked);
    case SiteColumn::Headlines:
      return static_cast<std::int32_t>(other->Headlines.size()) - static_cast<std::int32_t>(Headlines.size());
    case SiteColumn::UnreadHeadlines: return CountUnread(*other) - CountUnread(*this);
    case SiteColumn::News: return CaseFoldCompare(News, other->News);
    default: return 0;
  }
}

int Site::GetImageIndex() const { return 0; }

bool NameBefore(const Site& a, const Site& b) { return CaseFoldCompare(a.Name, b.Name) < 0; }
