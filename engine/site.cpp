/*
 * Runs one check of a site and presents the site as a row of the list. Run goes from the deferral
 * test through the download to parsing and merging, then records validators, waiting time and
 * Report, and tells the listener at the start and the end. Abort may come from another thread
 * meanwhile; the two meet in Aborted, Listener and the Fetcher. The column methods read the stored
 * fields that a check updates.
 */
#include "engine/site.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "base/case_fold.h"
#include "engine/headline_bookkeeping.h"
#include "engine/last_checked_order.h"
#include "engine/page_text.h"
#include "engine/site_column.h"

namespace {

SiteId NextSiteId() {
  // Atomic, so that sites created on different threads still get different ids; the first one is
  // 1.
  static std::atomic<SiteId> last{0};
  return ++last;
}

}  // namespace

Site::Site() : Id(NextSiteId()) {}

// A copy is a site of its own: it gets a fresh Id, and the Fetcher with its running download is
// not taken over.
Site::Site(const Site& other)
    : Runnable(other),
      ListViewItem(other),
      SiteStoredFields(other),
      Id(NextSiteId()),
      Origin(other.Origin),
      OriginIndex(other.OriginIndex),
      Listener(other.Listener.load()) {}

// Id stays as it is: assignment replaces what the site holds, not which site it is.
Site& Site::operator=(const Site& other) {
  if (this == &other) return *this;
  SiteStoredFields::operator=(other);
  Origin = other.Origin;
  OriginIndex = other.OriginIndex;
  Listener = other.Listener.load();
  return *this;
}

void Site::Run() {
  // Both flags are cleared here, before anything can abort this run, so that an abort
  // arriving before the download starts is not lost.
  Aborted = false;
  Fetcher.Cancel = false;
  Report = CheckReport{};
  if (PassIfDeferred && IsDeferred(*this, static_cast<std::int64_t>(std::time(nullptr)))) {
    // Finished as soon as it begins: nothing was asked, nothing changes.
    Report.Deferred = true;
    // Listener is read once into a local, because Abort(true) may clear it between the test and
    // the call.
    if (CheckListener* listener = Listener) listener->Notify(CheckFinished, this, 0);
    return;
  }
  // Set ahead of the download, so that the early return below reports an aborted check; a check
  // that goes on overwrites it with the fetcher's report.
  Report.Fetch.Result = FetchReport::Outcome::Aborted;
  if (CheckListener* listener = Listener) listener->Notify(CheckStarted, this, 0);
  if (Aborted) {
    // The abort came while CheckStarted was delivered: end at once, still announced.
    if (CheckListener* listener = Listener) listener->Notify(CheckFinished, this, 0);
    return;
  }
  Fetcher.Listener = Listener.load();
  const std::uint64_t validators_key = ValidatorsKeyOf(*this);
  Fetcher.AskIfChanged = AskIfChanged ? ValidatorsToSend(*this) : PageValidators{};
  const bool complete = Fetcher.FetchUnlessCancelled(DataUrl);
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  const FetchReport& fetched = Fetcher.Report;
  if (complete) {
    const PageText page = DecodePage(Fetcher.DownloadedBody, Fetcher.ContentType, Charset,
                                     TemplatesInLegacyCodePage(Template, HeadlineTemplate, InternalNewsTemplate));
    // This has to precede ParsePage, whose merge matches headlines by their bytes: a headline
    // still in the old encoding would match nothing and come back as new and unread.
    if (page.Converted) ConvertLegacyHeadlines(Headlines, page.Charset);
    Report.Fields = ParsePage(*this, page.Text, Fetcher.PageAddress, now);
  } else if (fetched.Result == FetchReport::Outcome::Unchanged) {
    // What parsing the same page again gives: the same headlines, none of them new.
    std::vector<std::string> texts;
    texts.reserve(Headlines.size());
    for (const Headline& headline : Headlines) texts.push_back(headline.Text);
    MergeHeadlines(*this, std::move(texts), now);
  }
  if (complete || fetched.Result == FetchReport::Outcome::Unchanged) {
    PageAddress = Fetcher.PageAddress;
    StampLastChecked(*this);
    Report.Headlines = Headlines.size();
    for (const Headline& headline : Headlines) Report.NewHeadlines += headline.IsNew ? 1 : 0;
    // A 304 may bring validators of its own; without any, the old ones still hold.
    const PageValidators answered = SendableValidators(Fetcher.Answered);
    // A complete answer without validators stores empty ones, which drops those of the page it
    // replaces.
    if (complete || !answered.Empty()) {
      Polite.Validators = answered;
      Polite.ValidatorsKey = validators_key;
    }
    Polite.NotBefore = 0;
  }
  // Comes after the reset above, so a wait sent with a good answer still counts. With |now| at
  // 1000 and a wait of 120, checks are deferred until 1120. A failed fetch that names no wait
  // leaves the earlier one standing.
  if (fetched.RetryAfter && *fetched.RetryAfter > 0) Polite.NotBefore = now + *fetched.RetryAfter;
  Report.Fetch = fetched;
  Report.CheckedAt = now;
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
  // The cast gives null both for a null item and for a row of another kind, so one test covers the
  // two.
  const auto* other = dynamic_cast<const Site*>(other_item);
  if (other == nullptr) return 0;
  switch (static_cast<SiteColumn>(column)) {
    case SiteColumn::Name: return CaseFoldCompare(Name, other->Name);
    case SiteColumn::LastChecked: return CompareLastChecked(LastChecked, other->LastChecked);
    case SiteColumn::Headlines:
      // The operands are swapped to put larger counts first: 5 headlines against 3 gives -2, so
      // this site sorts ahead.
      return static_cast<std::int32_t>(other->Headlines.size()) - static_cast<std::int32_t>(Headlines.size());
    case SiteColumn::UnreadHeadlines: return CountUnread(*other) - CountUnread(*this);
    case SiteColumn::News: return CaseFoldCompare(News, other->News);
    default: return 0;
  }
}

int Site::GetImageIndex() const { return 0; }

// Strictly less: of two names that differ only in case neither comes before the other, as a sort
// predicate requires.
bool NameBefore(const Site& a, const Site& b) { return CaseFoldCompare(a.Name, b.Name) < 0; }
