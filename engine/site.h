#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/check_listener.h"
#include "engine/headline.h"
#include "engine/list_view_item.h"
#include "engine/polite_fetching.h"
#include "engine/runnable.h"
#include "engine/site_health.h"
#include "fetch/page_fetcher.h"

// The identity of a site object: unique for the whole run and never reused, unlike an
// address, which a site added after a removal may take over. 0 is no site.
using SiteId = std::uint64_t;

// What the last check of a site object found, for reports; never stored.
struct CheckReport {
  FetchReport Fetch;
  std::size_t Fields = 0;  // that hold any text
  std::size_t Headlines = 0;
  std::size_t NewHeadlines = 0;
  bool Deferred = false;  // passed over without a request: the server asked to wait
  std::int64_t CheckedAt = 0;  // when the check ended, seconds since 1970 UTC
};

// What a site keeps in the settings file and its item files. Every copy of a site copies
// these whole, so a field added here cannot be forgotten by one.
struct SiteStoredFields {
  std::string Name = "New Site";
  std::string DataUrl = "http://";
  std::string LinkUrl;
  std::string Template;
  std::vector<Headline> Headlines;
  std::string HeadlineTemplate;
  std::string LastChecked;
  std::string News;
  std::string InternalNewsTemplate;
  // The address the page was last read from, after any redirect: links in the headlines
  // are relative to it. Empty until a check that stores it.
  std::string PageAddress;
  // The charset the site's page is read in when the page names a wrong one; empty: as
  // the page declares it. An encoding's name (FindEncoding).
  std::string Charset;
  SitePoliteFields Polite;
  // The visible texts of the headlines of the last check that gave any, newest first, one
  // a line: what a changed page is repaired from once a check finds nothing.
  std::string ExampleTexts;
  // How its checks went; changed only when a check's results are taken.
  SiteHealth Health;

  bool operator==(const SiteStoredFields&) const = default;
};

// One watched page and what its last successful check found there. A check job is a
// complete copy of a site; Origin names the collection's site it stands for.
class Site : public Runnable, public ListViewItem, public SiteStoredFields {
 public:
  Site();
  // Copies the stored fields, Origin and Listener; Aborted and the fetcher start fresh,
  // and the copy is a new object with an Id of its own.
  Site(const Site& other);
  Site& operator=(const Site& other);
  ~Site() override = default;

  // One check: download Data URL, parse a complete page, notify Listener. Worker thread.
  void Run() override;
  // Stops a running check from another thread; |detach| also silences its events.
  void Abort(bool detach);

  std::int32_t GetColumnCount() const override;
  int GetItemText(std::int32_t column, char (&buffer)[kTextBufferSize]) const override;
  std::int32_t Compare(const ListViewItem* other, std::int32_t column) const override;
  int GetImageIndex() const override;

  const SiteId Id;                        // this object; assignment keeps it
  SiteId Origin = 0;                      // the collection's site a job stands for
  // Where Origin stood in its collection when the job was made: looked at first when the
  // results go back, so that a run of many sites finds each at once. Only a hint.
  std::size_t OriginIndex = static_cast<std::size_t>(-1);
  std::atomic<bool> Aborted{false};
  std::atomic<CheckListener*> Listener{nullptr};
  PageFetcher Fetcher;
  CheckReport Report;  // of the last Run of this object; a copy starts empty
  // Whether Run may ask the server if the page changed; a copy starts with true.
  bool AskIfChanged = true;
  // Whether Run ends at once, without a request, while the server asks to wait (the
  // report says Deferred); a copy starts with false.
  bool PassIfDeferred = false;
  // When this site was last handed to a check, by the timer or the user; not copied.
  std::optional<std::chrono::steady_clock::time_point> LastRequested;
};

// True when a's Name sorts strictly before b's in the case-folded comparison.
bool NameBefore(const Site& a, const Site& b);
