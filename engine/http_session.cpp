#include "engine/http_session.h"

// Replaced by the transport seam.
HttpSessionUse::HttpSessionUse() {}
HttpSessionUse::~HttpSessionUse() {}
