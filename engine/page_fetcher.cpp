#include "engine/page_fetcher.h"

// Replaced by the fetch over the transport seam.
bool PageFetcher::Fetch(const std::string&) { return false; }
