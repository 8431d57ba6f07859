#pragma once
// One run of the program per application-data folder: two web engines on one
// storage each write their own copy of it over the other's.
#include <chrono>
#include <filesystem>

#include "platform/app_handle.hpp"

namespace vesmire {

// How a start ends that found its data folder held by a running program.
inline constexpr int BROUGHT_FORWARD_EXIT = 0;  // the running window was brought to the front
inline constexpr int ALREADY_OPEN_EXIT = 1;     // it could not be reached; the user was told
// A notice of a start that ends without a page closes on its own after this.
inline constexpr std::chrono::seconds START_NOTICE_LIMIT{10};

// Makes this run the one on `dir` (which exists) before anything in it is
// read. When another run holds it, brings that run's window to the front or
// says in a notice that the program is open, writes so on standard error and
// ends the process without returning. Where no lock can be had (a file system
// without locks) the run goes on as the only one. The one run ends the same
// way, saying that the disk is full or the folder cannot be written, where
// the pages' storage could not be kept, and otherwise watches the room left
// while it runs (storage_room.hpp). UI thread.
void claim_data_folder(const platform::AppHandle& app, const std::filesystem::path& dir);

}  // namespace vesmire
