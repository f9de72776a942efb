#include "persistence/options.h"

#include "persistence/option_store.h"

bool LoadOptions(Options& options, OptionStore& store) { return store.Load(options); }

bool SaveOptions(const Options& options, OptionStore& store) { return store.Save(options); }
