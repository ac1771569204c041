// The fleet database's commands: `db init|flush|report` and `ingest`.
#pragma once

#include <string>
#include <vector>

namespace modemdiag::app {

// `args` follow "db": the subcommand's name, then its options. The exit status.
int RunDbCommand(const std::vector<std::string>& args);
// `args` follow "ingest". The exit status.
int RunIngestCommand(const std::vector<std::string>& args);

}  // namespace modemdiag::app
