#pragma once

#include <cstdint>

#include "documents/item_collections.h"
#include "persistence/options.h"

namespace persistence_test {

// The state that the crash test's saver writes as its number |state|: sizes vary with
// the number so that consecutive files differ in length, and the first template is named
// "state N" so that a loaded file tells which one it is. Sites come sorted and styles
// resolved, as a load leaves them.
void BuildCrashState(std::int64_t state, ItemCollections& collections, Options& options);

// The number a loaded state was built from, or -1 for the empty state of no file.
std::int64_t CrashStateNumber(ItemCollections& collections);

}  // namespace persistence_test
