#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "checks/check_queue.h"
#include "documents/item_collections.h"
#include "engine/check_listener.h"
#include "engine/list_view_item.h"
#include "shell/dialog_seams.h"
#include "shell/item_list.h"
#include "shell/list_view.h"

// What the commands on a list's rows reach. User-interface thread.
struct ItemCommandContext {
  HWND Owner;
  ItemCollections& Collections;
  DialogSeams& Dialogs;
  CheckQueue& Queue;
  CheckListener& Listener;
};

// Everything the main window does differently for the items of one list: its columns,
// its rows and what each command does to an item of it. The rows of a list are always
// items of its kind; a command given another item does nothing. A new column or a new
// command of one kind goes here, and nowhere else in the window.
class ItemListKind {
 public:
  virtual ~ItemListKind() = default;

  // The column titles, in column order.
  virtual std::span<const char* const> Columns() const = 0;
  // The columns that the item's dialog can change, refreshed after an edit.
  virtual std::span<const int> EditedColumns() const = 0;
  // True when finishing checks change the items: their cells are read under the data lock.
  virtual bool ChangedByChecks() const { return false; }

  // Rows for every item of the collection, in its order.
  virtual void Fill(ListView& list, ItemCollections& collections) const = 0;
  virtual ListViewItem& AddNew(ItemCollections& collections) const = 0;
  // Takes the item out of its collection; its row has gone already.
  virtual void Remove(ItemCollections& collections, const ListViewItem& item) const = 0;
  // Shows the item's dialog; true when the item may have changed.
  virtual bool Edit(const ItemCommandContext& context, ListViewItem& item) const = 0;
  virtual void Export(ItemCollections& collections, const std::vector<ListViewItem*>& items,
                      const std::string& path) const = 0;
  // Get for a site, Make for an output file.
  virtual void GetOrMake(const ItemCommandContext&, ListViewItem&) const {}
  // Opens what the item points at: a site's link, an output file's document.
  virtual void View(const ItemCommandContext&, const ListViewItem&) const {}
  // Enter or a double click on the item's row.
  virtual void Activate(const ItemCommandContext&, ListViewItem&) const {}

 protected:
  ItemListKind() = default;
  ItemListKind(const ItemListKind&) = default;
  ItemListKind& operator=(const ItemListKind&) = default;
};

// The kind of |list|, one object per list for the whole program.
const ItemListKind& KindOf(ItemList list);
