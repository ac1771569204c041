/*
 * Keeps runs on disk while the database cannot take them. OutboxText writes a run as one JSON
 * header line followed by the log's raw bytes, and ReadOutboxText reads it back, checking the
 * log's length against the header. Put writes that text to a hidden .part file, syncs it, and
 * renames it to a name that starts with a zero-padded microsecond stamp, then syncs the folder.
 * Files lists only finished names, sorted so the stamp gives the order in which runs were kept.
 * Read and Remove take paths from that list, and Remove treats a file already gone as removed.
 */
#include "store/outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace modemdiag::store {

namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Only finished files end this way. Partial files start with a dot and end in ".part", so Files
// never lists them.
constexpr std::string_view kSuffix = ".run";

json OptionalNumber(const std::optional<long long>& value) {
    return value ? json(*value) : json(nullptr);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the loop repeats, and EINTR is retried. A zero
        // or failed write returns false and leaves errno for Why.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// errno must still be that of the failed call, so this runs before any other system call.
std::string Why(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string OutboxFolderOf(const std::string& home) { return home + "/Outbox"; }

// The header is one line of JSON; the log's bytes follow it as they are, so that no byte of a
// log is changed on its way through the outbox.
std::string OutboxText(const StoredRun& run) {
    json steps = json::array();
    for (const StoredStep& s : run.steps) {
        steps.push_back({{"name", s.name},
                         {"verdict", s.verdict},
                         {"code", s.code},
                         {"duration_ms", OptionalNumber(s.duration_ms)},
                         {"cause", s.cause},
                         {"action", s.action}});
    }
    json codes = json::array();
    for (const StoredCode& c : run.codes) codes.push_back({{"code", c.code}, {"step", c.step}});
    const RunOrigin& o = run.origin;
    const json header = {
        {"id", o.id},
        {"station", o.station},
        {"host", o.host},
        {"port", o.port},
        {"device", o.device},
        {"started", o.started},
        {"ended", o.ended},
        {"version", o.version},
        {"exit_status", o.exit_status},
        {"mailed", run.mailed},
        {"imei", run.imei},
        {"firmware", run.firmware},
        {"operator", run.operator_name},
        {"signal", run.signal},
        {"passed", run.passed},
        {"stopped", run.stopped},
        {"status", run.status},
        {"steps", steps},
        {"codes", codes},
        {"report", run.report},
        {"log_path", run.log_path},
        {"log_size", run.log ? json(run.log->size()) : json(nullptr)},
    };
    // An indent of -1 gives a single line. JSON escapes newlines inside strings, so the first '\n'
    // in the text ends the header. Invalid UTF-8 in header strings becomes U+FFFD; only the log
    // bytes are kept exactly.
    std::string text = header.dump(-1, ' ', false, json::error_handler_t::replace);
    text += '\n';
    if (run.log) text += *run.log;
    return text;
}

bool ReadOutboxText(const std::string& text, StoredRun* run, std::string* error) {
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos) {
        *error = "not a waiting run: no header";
        return false;
    }
    // Every key is required: at throws on a missing key, and get throws on a wrong type. The catch
    // turns either into "not a waiting run: ...". The run is built in r, so *run is unchanged on
    // failure.
    try {
        const json header = json::parse(text.substr(0, line_end));
        StoredRun r;
        RunOrigin& o = r.origin;
        o.id = header.at("id").get<std::string>();
        o.station = header.at("station").get<std::string>();
        o.host = header.at("host").get<std::string>();
        o.port = header.at("port").get<std::string>();
        o.device = header.at("device").get<std::string>();
        o.started = header.at("started").get<std::string>();
        o.ended = header.at("ended").get<std::string>();
        o.version = header.at("version").get<std::string>();
        o.exit_status = header.at("exit_status").get<int>();
        r.mailed = header.at("mailed").get<bool>();
        r.imei = header.at("imei").get<std::string>();
        r.firmware = header.at("firmware").get<std::string>();
        r.operator_name = header.at("operator").get<std::string>();
        r.signal = header.at("signal").get<std::string>();
        r.passed = header.at("passed").get<bool>();
        r.stopped = header.at("stopped").get<bool>();
        r.status = header.at("status").get<std::string>();
        for (const json& s : header.at("steps")) {
            StoredStep step{s.at("name").get<std::string>(), s.at("verdict").get<std::string>(),
                            s.at("code").get<std::string>()};
            if (!s.at("duration_ms").is_null())
                step.duration_ms = s.at("duration_ms").get<long long>();
            step.cause = s.at("cause").get<std::string>();
            step.action = s.at("action").get<std::string>();
            r.steps.push_back(std::move(step));
        }
        for (const json& c : header.at("codes")) {
            r.codes.push_back({c.at("code").get<std::string>(), c.at("step").get<std::string>()});
        }
        r.report = header.at("report").get<std::string>();
        r.log_path = header.at("log_path").get<std::string>();
        // Example: a 120-byte text whose header newline is at index 99 leaves a body of 20 bytes,
        // so log_size must be 20.
        const std::size_t body = text.size() - line_end - 1;
        if (header.at("log_size").is_null()) {
            if (body != 0) throw std::runtime_error("bytes after a run without a log");
        } else {
            if (header.at("log_size").get<std::size_t>() != body) {
                throw std::runtime_error("the log is cut short");
            }
            r.log = text.substr(line_end + 1);
        }
        if (!IsRunId(o.id)) throw std::runtime_error("no run id");
        *run = std::move(r);
        return true;
    } catch (const std::exception& e) {
        *error = std::string("not a waiting run: ") + e.what();
        return false;
    }
}

bool Outbox::Put(const StoredRun& run, std::string* error) const {
    std::error_code ec;
    // Succeeds when the folder already exists.
    fs::create_directories(folder_, ec);
    if (ec) {
        *error = "cannot make " + folder_ + ": " + ec.message();
        return false;
    }
    // Named by when it was kept, so that the runs are sent in the order they were made.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char stamp[32];
    // Zero-padding to 17 digits makes the text sort in Files match numeric order while the count
    // fits, so 1234 becomes "00000000000001234". Runs kept in the same microsecond then sort by
    // id.
    std::snprintf(stamp, sizeof stamp, "%017lld", static_cast<long long>(now));
    const std::string name = std::string(stamp) + "-" + run.origin.id + std::string(kSuffix);
    const std::string path = folder_ + "/" + name;
    const std::string partial = folder_ + "/." + name + ".part";
    // Mode 0600 limits access to the owner. O_TRUNC clears a leftover partial file of the same
    // name.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = Why("cannot write " + partial);
        return false;
    }
    // fsync before rename, so the content is on disk before the final name can appear.
    const bool written = WriteAll(fd, OutboxText(run)) && ::fsync(fd) == 0;
    *error = written ? "" : Why("cannot write " + partial);
    ::close(fd);
    // rename within one folder replaces the name in one step: Files sees either no file or the
    // whole one. On any failure the partial file is deleted.
    if (!written || ::rename(partial.c_str(), path.c_str()) != 0) {
        if (written) *error = Why("cannot write " + path);
        ::unlink(partial.c_str());
        return false;
    }
    // The new name lasts only once the folder is synced too.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Put returns true whether or not the folder could be opened and synced.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::vector<std::string> Outbox::Files() const {
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code form ends the loop on a missing or unreadable folder, returning what was
    // found instead of throwing.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with('.') && name.ends_with(kSuffix)) files.push_back(it->path().string());
    }
    // All paths share the folder prefix, so this sorts by file name, meaning by stamp.
    std::sort(files.begin(), files.end());
    return files;
}

bool Outbox::Read(const std::string& file, StoredRun* run, std::string* error) const {
    // Binary mode reads the log bytes unchanged. A file that cannot be opened leaves in failed,
    // which the check below catches.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        *error = "cannot read " + file;
        return false;
    }
    if (!ReadOutboxText(bytes.str(), run, error)) {
        *error = file + ": " + *error;
        return false;
    }
    return true;
}

bool Outbox::Remove(const std::string& file, std::string* error) const {
    // ENOENT counts as success, so removing the same file twice is not an error.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        *error = Why("cannot remove " + file);
        return false;
    }
    return true;
}

}  // namespace modemdiag::store
