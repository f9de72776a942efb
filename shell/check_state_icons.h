#pragma once

#include <cstddef>

#include "checks/status_sink.h"
#include "resources/resource.h"

// The icon resource of each check state: a state's value is its icon's number.
static_assert(static_cast<int>(CheckState::Idle) == IDI_IDLE);
static_assert(static_cast<int>(CheckState::Connecting) == IDI_CONNECTING);
static_assert(static_cast<int>(CheckState::Quarter0) == IDI_PROGRESS_0);
static_assert(static_cast<int>(CheckState::Quarter1) == IDI_PROGRESS_1);
static_assert(static_cast<int>(CheckState::Quarter2) == IDI_PROGRESS_2);
static_assert(static_cast<int>(CheckState::Quarter3) == IDI_PROGRESS_3);

inline constexpr std::size_t kCheckStateCount = IDI_PROGRESS_3 - IDI_IDLE + 1;

constexpr int IconResourceOf(CheckState state) { return static_cast<int>(state); }
// The state's place among the states, for a table of their icons.
constexpr std::size_t IndexOf(CheckState state) { return static_cast<std::size_t>(IconResourceOf(state) - IDI_IDLE); }
