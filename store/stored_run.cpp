/*
 * Turns a run's record into the form the database stores, and makes and checks the run ids it is
 * keyed by. StoredRunOf copies the record's fields and builds one step per result row plus one
 * entry per raised code. ValidText rewrites text so a text column can take it, using Utf8Length to
 * accept each well-formed UTF-8 sequence. NewRunId and IsRunId produce and recognise the lowercase
 * 36-character id.
 */
#include "store/stored_run.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "diagnosis/row_diagnosis.h"

namespace modemdiag::store {

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // A NUL byte counts as invalid, so ValidText replaces it like any malformed byte.
    if (lead < 0x80) return lead == 0 ? 0 : 1;
    std::size_t length = 0;
    // The narrowed second-byte ranges below reject overlong forms after 0xE0 and 0xF0, UTF-16
    // surrogates after 0xED, and code points above U+10FFFF after 0xF4. Leads 0x80 to 0xC1 and
    // above 0xF4 fall to the else branch.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, as with a lone trailing 0xC3.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string ValidText(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = Utf8Length(text);
        // Each rejected byte becomes one U+FFFD and scanning restarts at the next byte, so the
        // bytes 0x41 0xC3 0x28 become 'A', U+FFFD, '('.
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            text.remove_prefix(1);
        } else {
            valid.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return valid;
}

StoredRun StoredRunOf(const RunRecord& record, const std::vector<diagnosis::Diagnosis>& diagnoses,
                      RunOrigin origin, std::string report, std::optional<std::string> log) {
    StoredRun run;
    run.origin = std::move(origin);
    run.imei = record.imei;
    run.firmware = record.firmware;
    run.operator_name = record.operator_name;
    run.signal = record.signal;
    run.passed = Passed(record);
    run.stopped = record.stopped;
    run.status = record.status;
    for (std::size_t row = 0; row < kResultRows; ++row) {
        const StepResult& result = record.steps[row];
        StoredStep step{std::string(kResultRowNames[row]), VerdictWord(result.verdict)};
        // A duration needs both ends; a step missing either keeps none.
        if (result.started && result.ended) {
            step.duration_ms = (*result.ended - *result.started).count();
        }
        // The code, cause and action are stored only when a diagnosis is found for the row, so a
        // row without one keeps all three empty.
        if (const diagnosis::Diagnosis* d = diagnosis::RowDiagnosis(record, result, diagnoses)) {
            step.code = result.code;
            step.cause = d->cause;
            step.action = d->action;
        }
        run.steps.push_back(std::move(step));
    }
    for (const std::string& code : record.codes) {
        run.codes.push_back({code, diagnosis::StepOfCode(code)});
    }
    run.report = std::move(report);
    run.log = std::move(log);
    // A run that wrote no log keeps an empty path.
    if (record.log.written) run.log_path = record.log.path;
    return run;
}

std::string NewRunId() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // retries until all 16 are filled.
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("no random bytes for a run's id");
        got += static_cast<std::size_t>(n);
    }
    // Sets the version nibble to 4 and the top two bits of byte 8 to 10, the bits a version 4 UUID
    // carries.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of 36 characters that
        // IsRunId checks.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += kHex[bytes[i] >> 4];
        id += kHex[bytes[i] & 0x0F];
    }
    return id;
}

bool IsRunId(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash != (c == '-')) return false;
        // Only lowercase hex passes, matching what NewRunId writes; an uppercase id is refused.
        if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace modemdiag::store
