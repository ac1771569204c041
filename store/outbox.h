// The runs that wait for the database: one file per run in the program's folder, written whole
// and synced before it counts, removed once the database holds the run.
#pragma once

#include <string>
#include <vector>

#include "store/stored_run.h"

namespace modemdiag::store {

// The outbox's folder under a program folder.
std::string OutboxFolderOf(const std::string& home);

class Outbox {
public:
    explicit Outbox(std::string folder) : folder_(std::move(folder)) {}

    const std::string& folder() const { return folder_; }
    // Keeps the run: a new file in one write and a sync, under its final name only once whole.
    // False with `error` set when it could not be kept.
    bool Put(const StoredRun& run, std::string* error) const;
    // The waiting runs' files, oldest first; none when the folder is missing.
    std::vector<std::string> Files() const;
    std::size_t Count() const { return Files().size(); }
    bool Read(const std::string& file, StoredRun* run, std::string* error) const;
    bool Remove(const std::string& file, std::string* error) const;

private:
    std::string folder_;
};

// The file's text of a run, and the run read back from it.
std::string OutboxText(const StoredRun& run);
bool ReadOutboxText(const std::string& text, StoredRun* run, std::string* error);

}  // namespace modemdiag::store
