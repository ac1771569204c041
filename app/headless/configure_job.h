// `modemdiag configure` as a headless job: the operator's command list sent to the DUT as
// "Configure Modem" sends it, what the DUT answers printed as it arrives, and the link's line
// settings at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/headless/headless_driver.h"
#include "engine/frm_ud_set.h"
#include "engine/mod_test.h"

namespace modemdiag::app {

class ConfigureJob : public HeadlessJob, private RunObserver {
public:
    // `box_shown` tells whether a box was shown (and printed) since the program started; `port`
    // is the DUT's entry ("COM1"). What the DUT sends goes to `out`, the job's own complaints to
    // `err`.
    ConfigureJob(modTest& engine, std::function<bool()> box_shown, std::string port,
                 std::FILE* out = stdout, std::FILE* err = stderr);
    ~ConfigureJob() override;
    ConfigureJob(const ConfigureJob&) = delete;
    ConfigureJob& operator=(const ConfigureJob&) = delete;

    // Sends the list, after a hunt for the DUT's rate.
    void Start();

    // 0 every command went out, the link reopened at the new rate and "ATE1&W" was sent; 1 any
    // other failure (its box already printed) or an interrupted configuration; 2 the DUT could
    // not be reached.
    bool Look() override;
    void Stop() override { interrupted_ = true; }
    int Finish() override;

private:
    void LinkUnreachable(RunLink link) override;
    void Traffic(std::string_view text);

    modTest& engine_;
    std::function<bool()> box_shown_;
    std::string port_;
    std::FILE* out_;
    std::FILE* err_;
    frmUDSet settings_;
    std::optional<int> status_;
    bool interrupted_ = false;
    bool unreachable_ = false;
    bool reopened_ = false;
    bool answered_ = false;    // the DUT said OK after the reopen
    std::string answer_tail_;  // the last byte after the reopen: an OK may come in two pieces
    std::unique_ptr<Timer> answer_wait_;
    bool answer_wait_over_ = false;
    std::uint64_t shown_ = 0;
    std::uint64_t not_shown_ = 0;
};

}  // namespace modemdiag::app
