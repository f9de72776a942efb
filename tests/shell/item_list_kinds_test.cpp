/*
 * Checks that the columns each kind of item declares as edited are exactly those whose text an
 * edit changes. Fake dialogs append a mark to the fields they are handed, the cells are read
 * before and after the edit, and the numbers of the differing columns are compared with the
 * declared ones. No window is needed: the command context carries a null handle, and the cells are
 * read from the items themselves.
 */
#include "shell/item_list_kind.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Dialogs that change every field the user can edit, and a site's others besides: only
// what the dialog edits may reach the item.
class EveryFieldDialogs : public DialogSeams {
 public:
  // Appending changes a field even when it was empty. The last check, the news and the headlines
  // are altered as well, although the user cannot edit them, so that copying the whole site back
  // would show up in the test.
  bool ShowSiteDialog(HWND, Site& copy) override {
    for (std::string* field : {&copy.Name, &copy.DataUrl, &copy.LinkUrl, &copy.Template, &copy.HeadlineTemplate,
                               &copy.InternalNewsTemplate, &copy.LastChecked, &copy.News}) {
      *field += " edited";
    }
    copy.Headlines.push_back({"edited", true, false});
    return true;
  }
  void ShowOutputFileDialog(HWND, OutputFile& file, const ItemCollections::TemplateList&) override {
    file.Name += " edited";
    file.File += " edited";
  }
  void ShowTemplateDialog(HWND, DocumentTemplate& document_template) override {
    document_template.Name += " edited";
    for (int i = 0; i < DocumentTemplate::kSectionCount; ++i) document_template.section(i) += " edited";
  }
  void ShowOptionsDialog(HWND, Options&) override {}
  void ShowAboutBox(HWND) override {}
  bool ChooseImportFile(HWND, std::string&) override { return false; }
  bool ChooseExportFile(HWND, std::string&) override { return false; }
  bool CloseOpenDialog() override { return false; }
};

class NoListener : public CheckListener {
 public:
  void Notify(int, Site*, std::int32_t) override {}
};

std::vector<std::string> CellTexts(const ListViewItem& item, std::size_t columns) {
  std::vector<std::string> texts;
  for (std::size_t column = 0; column < columns; ++column) {
    // Zeroed for each column, so that a column whose text is never written reads as empty and not
    // as its neighbour's text.
    char buffer[ListViewItem::kTextBufferSize] = {};
    item.GetItemText(static_cast<std::int32_t>(column), buffer);
    texts.push_back(buffer);
  }
  return texts;
}

}  // namespace

TEST(ItemListKinds, AnEditRefreshesExactlyTheColumnsItsDialogChanges) {
  ItemCollections collections;
  EveryFieldDialogs dialogs;
  NoListener listener;
  CheckQueue queue(collections.DataLock());
  const ItemCommandContext context{nullptr, collections, dialogs, queue, listener};

  // The site starts with the results of a check, so that a leak from the dialog's copy would be
  // visible: "Mon" would become "Mon edited".
  Site& site = collections.AddSite();
  site.Name = "Daily";
  site.LastChecked = "Mon";
  site.News = "news";
  site.Headlines = {{"one", true, false}};
  const struct {
    ItemList list;
    ListViewItem* item;
  } cases[] = {
      {ItemList::Sites, &site},
      {ItemList::OutputFiles, &collections.AddOutputFile()},
      {ItemList::Templates, &collections.AddTemplate()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.list));
    const ItemListKind& kind = KindOf(c.list);
    // The kind's columns are used as indexes into the item's cells, so both must agree on their
    // number before any cell is read.
    ASSERT_EQ(kind.Columns().size(), static_cast<std::size_t>(c.item->GetColumnCount()));
    const std::vector<std::string> before = CellTexts(*c.item, kind.Columns().size());
    ASSERT_TRUE(kind.Edit(context, *c.item));
    const std::vector<std::string> after = CellTexts(*c.item, kind.Columns().size());
    std::set<int> changed;
    for (std::size_t column = 0; column < before.size(); ++column) {
      if (before[column] != after[column]) changed.insert(static_cast<int>(column));
    }
    // Comparing sets catches both mistakes: a column that changes without being declared, and one
    // declared that does not change.
    EXPECT_EQ(changed, std::set<int>(kind.EditedColumns().begin(), kind.EditedColumns().end()));
  }
  // A check's results are not the dialog's: Last Checked stays as the check left it.
  EXPECT_EQ(site.LastChecked, "Mon");
}
