/*
 * Makes the registry the option store, under RegistryOptionStore's default key.
 */
#include "persistence/option_store.h"

#include "persistence/registry_option_store.h"

std::unique_ptr<OptionStore> CreatePlatformOptionStore() { return std::make_unique<RegistryOptionStore>(); }
