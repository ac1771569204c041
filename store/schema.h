// The database's tables and views, made and brought up to date by numbered migrations that ship
// with the program; the version table says which of them a database has.
#pragma once

#include <string>
#include <vector>

#include "store/database.h"

namespace modemdiag::store {

struct Migration {
    int version;
    const char* what;  // one line for `db init`'s output
    const char* sql;
};

// Every migration, oldest first; the last one's version is the program's.
const std::vector<Migration>& Migrations();
int ProgramSchemaVersion();

// The database's schema version: 0 when it has none. False with `error` set on failure.
bool DatabaseSchemaVersion(Database& db, int* version, std::string* error);

// Empty when this program may store runs in a database at `version`; otherwise the one line
// that says why not.
std::string SchemaProblem(int version);

// Applies the migrations the database lacks, each in its own transaction with its version
// recorded; `applied` gets their lines. A database already at the program's version is left
// as it is; one at a newer version is refused.
bool InitSchema(Database& db, std::vector<std::string>* applied, std::string* error);

}  // namespace modemdiag::store
