/*
 * Gives each of the three lists its own object without state, so that the window can run one path
 * per command and let the object decide what happens to a row. Rows arrive as ListViewItem
 * references and are narrowed to the type the object handles; a row of another type falls through
 * without effect. Changes go to ItemCollections, dialogs open through the context, and site checks
 * are handed to the queue. Callers reach the objects through KindOf, since the classes themselves
 * are local here.
 */
#include "shell/item_list_kind.h"

#include <shellapi.h>

#include <array>

#include "base/legacy_text.h"
#include "documents/document_writer.h"
#include "engine/site_column.h"
#include "persistence/item_file.h"
#include "shell/shell_targets.h"

namespace {

void OpenWithShell(HWND owner, const std::string& target) {
  // A path or address stored in the legacy code page names what it named when stored.
  ::ShellExecuteA(owner, "open", LegacyTextAsUtf8(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The pointer form of dynamic_cast gives null for a row of another type, where the reference form
// would throw. Callers test for null and then do nothing.
template <typename T>
T* As(ListViewItem& item) {
  return dynamic_cast<T*>(&item);
}
template <typename T>
const T* As(const ListViewItem& item) {
  return dynamic_cast<const T*>(&item);
}

// Keeps the order of |items| and drops those of another type, so the result may be shorter than
// the input or empty. The pointers must not be null: each is dereferenced before the cast.
template <typename T>
std::vector<const T*> AllAs(const std::vector<ListViewItem*>& items) {
  std::vector<const T*> typed;
  for (const ListViewItem* item : items) {
    if (const T* one = As<T>(*item)) typed.push_back(one);
  }
  return typed;
}

// Titles are placed by ColumnIndex, so the header over a column matches the SiteColumn value used
// to refresh its cells. A column counted in kSiteColumnCount but given no title here would keep a
// null pointer.
constexpr std::array<const char*, kSiteColumnCount> kSiteColumns = [] {
  std::array<const char*, kSiteColumnCount> titles{};
  titles[ColumnIndex(SiteColumn::Name)] = "Name";
  titles[ColumnIndex(SiteColumn::LastChecked)] = "Last Checked";
  titles[ColumnIndex(SiteColumn::Headlines)] = "Headlines";
  titles[ColumnIndex(SiteColumn::UnreadHeadlines)] = "Unread Headlines";
  titles[ColumnIndex(SiteColumn::News)] = "News";
  return titles;
}();
// The site dialog edits no other field that a column shows.
constexpr int kSiteEditedColumns[] = {ColumnIndex(SiteColumn::Name)};

class SiteKind : public ItemListKind {
 public:
  std::span<const char* const> Columns() const override { return kSiteColumns; }
  std::span<const int> EditedColumns() const override { return kSiteEditedColumns; }
  // Makes the window hold the data lock while it reads a cell's text.
  bool ChangedByChecks() const override { return true; }

  // The temporary from Sites() lives until the end of the statement, so the data lock it holds
  // covers the whole filling.
  void Fill(ListView& list, ItemCollections& collections) const override { list.AddItems(*collections.Sites()); }
  ListViewItem& AddNew(ItemCollections& collections) const override {
    // Not read afterwards: it is held for its lock until AddSite has returned.
    auto sites = collections.Sites();
    return collections.AddSite();
  }
  void Remove(ItemCollections& collections, const ListViewItem& item) const override {
    if (const auto* site = As<Site>(item)) collections.RemoveSite(site);
  }
  bool Edit(const ItemCommandContext& context, ListViewItem& item) const override {
    auto* site = As<Site>(item);
    if (site == nullptr) return false;
    // The dialog edits a copy: a check may finish while it is open.
    std::unique_ptr<Site> copy = context.Collections.CopySiteForEditing(*site);
    // A false answer drops the copy and leaves the live site untouched; otherwise ApplyEditedSite
    // carries the edits over.
    if (!context.Dialogs.ShowSiteDialog(context.Owner, *copy)) return false;
    context.Collections.ApplyEditedSite(*site, *copy);
    return true;
  }
  void Export(ItemCollections& collections, const std::vector<ListViewItem*>& items,
              const std::string& path) const override {
    ExportSites(collections, AllAs<Site>(items), path);
  }
  void GetOrMake(const ItemCommandContext& context, ListViewItem& item) const override { Check(context, item); }
  void View(const ItemCommandContext& context, const ListViewItem& item) const override {
    const auto* site = As<Site>(item);
    // The link reaches the shell only when IsWebAddress accepts it, because the "open" verb would
    // just as readily start a program or open a local file.
    if (site != nullptr && IsWebAddress(site->LinkUrl)) OpenWithShell(context.Owner, site->LinkUrl);
  }
  void Activate(const ItemCommandContext& context, ListViewItem& item) const override { Check(context, item); }

 private:
  // Shared by Get and by activation of a row. The site is queued under the data lock, which is
  // recursive, so code further down may take it again on this thread without a deadlock.
  static void Check(const ItemCommandContext& context, ListViewItem& item) {
    auto* site = As<Site>(item);
    if (site == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(context.Collections.DataLock());
    context.Queue.Enqueue(*site, &context.Listener);
  }
};

constexpr const char* kOutputFileColumns[] = {"Name", "File"};
// Indices into kOutputFileColumns: 0 is Name, 1 is File. A new column that the dialog can change
// must be listed here too, or its cell would keep the old text after an edit.
constexpr int kOutputFileEditedColumns[] = {0, 1};

class OutputFileKind : public ItemListKind {
 public:
  std::span<const char* const> Columns() const override { return kOutputFileColumns; }
  std::span<const int> EditedColumns() const override { return kOutputFileEditedColumns; }

  void Fill(ListView& list, ItemCollections& collections) const override { list.AddItems(collections.OutputFiles()); }
  ListViewItem& AddNew(ItemCollections& collections) const override { return collections.AddOutputFile(); }
  void Remove(ItemCollections& collections, const ListViewItem& item) const override {
    if (const auto* file = As<OutputFile>(item)) collections.RemoveOutputFile(file);
  }
  // The dialog does not tell OK from Cancel: the row is refreshed and saved either way.
  bool Edit(const ItemCommandContext& context, ListViewItem& item) const override {
    auto* file = As<OutputFile>(item);
    if (file == nullptr) return false;
    // The dialog gets the live object, not a copy as for a site; ChangedByChecks stays false for
    // this kind.
    context.Dialogs.ShowOutputFileDialog(context.Owner, *file, context.Collections.Templates());
    return true;
  }
  void Export(ItemCollections& collections, const std::vector<ListViewItem*>& items,
              const std::string& path) const override {
    ExportOutputFiles(collections, AllAs<OutputFile>(items), path);
  }
  void GetOrMake(const ItemCommandContext& context, ListViewItem& item) const override {
    if (auto* file = As<OutputFile>(item)) WriteDocument(*file, context.Collections);
  }
  void View(const ItemCommandContext& context, const ListViewItem& item) const override { Open(context, item); }
  void Activate(const ItemCommandContext& context, ListViewItem& item) const override { Open(context, item); }

 private:
  // Shared by View and Activate. An empty target means there is nothing to open, and the shell is
  // not called.
  static void Open(const ItemCommandContext& context, const ListViewItem& item) {
    const auto* file = As<OutputFile>(item);
    if (file == nullptr) return;
    const std::string target = OutputFileTarget(*file);
    if (!target.empty()) OpenWithShell(context.Owner, target);
  }
};

constexpr const char* kTemplateColumns[] = {"Name"};
constexpr int kTemplateEditedColumns[] = {0};

// Leaves GetOrMake, View and Activate to the base class, where they do nothing; the menu offers
// neither Make nor View for templates.
class TemplateKind : public ItemListKind {
 public:
  std::span<const char* const> Columns() const override { return kTemplateColumns; }
  std::span<const int> EditedColumns() const override { return kTemplateEditedColumns; }

  void Fill(ListView& list, ItemCollections& collections) const override { list.AddItems(collections.Templates()); }
  ListViewItem& AddNew(ItemCollections& collections) const override { return collections.AddTemplate(); }
  void Remove(ItemCollections& collections, const ListViewItem& item) const override {
    if (const auto* document_template = As<DocumentTemplate>(item)) collections.RemoveTemplate(document_template);
  }
  bool Edit(const ItemCommandContext& context, ListViewItem& item) const override {
    auto* document_template = As<DocumentTemplate>(item);
    if (document_template == nullptr) return false;
    // The dialog's outcome is not looked at, so the template counts as changed even after an edit
    // that altered nothing.
    context.Dialogs.ShowTemplateDialog(context.Owner, *document_template);
    return true;
  }
  void Export(ItemCollections& collections, const std::vector<ListViewItem*>& items,
              const std::string& path) const override {
    ExportTemplates(collections, AllAs<DocumentTemplate>(items), path);
  }
};

}  // namespace

// The objects are built on the first call and live until the program ends, so the reference may be
// kept. Templates is answered by the return after the switch, which gives every path a result.
const ItemListKind& KindOf(ItemList list) {
  static const SiteKind sites;
  static const OutputFileKind output_files;
  static const TemplateKind templates;
  switch (list) {
    case ItemList::Sites: return sites;
    case ItemList::OutputFiles: return output_files;
    case ItemList::Templates: break;
  }
  return templates;
}
