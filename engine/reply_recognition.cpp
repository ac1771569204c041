// The DUT's receive handler and the recogniser that judges the waiting steps on its replies.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "diagnosis/registration_reports.h"
#include "engine/mod_test.h"
#include "base/operator_text.h"
#include "engine/reply_search.h"
#include "base/steps.h"

namespace modemdiag {

namespace {

// The whole-number value of a signal text, blanks around it ignored; nothing for other text.
std::optional<std::int16_t> WholeNumber(std::string_view text) {
    const std::string trimmed = TrimSpaces(text);
    std::int16_t value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, ec] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || ec != std::errc{} || stop != end) return std::nullopt;
    return value;
}

// What the DUT reports of the second modem's call, before the connection the call step awaits.
constexpr std::string_view kRing = "RING";

// What +CSQ answers while the modem cannot measure the signal yet.
constexpr std::int16_t kSignalNotKnown = 99;

// The most text a receive buffer keeps between receive events before what no waiting step can use
// any more goes (the command log has it already): far below the buffer's counting range, far above
// any reply a step waits for.
constexpr std::size_t kKeptText = 4096;
// Kept while no step waits: the start of a reply that the next step may still be waiting for.
constexpr std::size_t kKeptTail = 64;

// The index from which a waiting step may still use the DUT's buffer `text`. A step that awaits a
// text that is not there (or was not recognised) can use only its last characters less one, the
// start of the text split; a step that cuts its fields from an anchor that arrived lately keeps
// the anchor and what follows.
std::size_t UsableFrom(const TestRun& run, std::string_view text) {
    const std::size_t size = text.size();
    std::size_t from = std::string_view::npos;
    const auto awaiting = [&](std::string_view awaited) {
        from = std::min(from, size >= awaited.size() ? size - awaited.size() + 1 : 0);
    };
    const auto anchored = [&](std::size_t at, std::string_view anchor) {
        if (at != std::string_view::npos && size - at <= kKeptText) {
            from = std::min(from, at);
        } else {
            awaiting(anchor);
        }
    };
    ForEachStep([&](const StepRow& step) {
        if (!run.Waits(step) || &step == &Step("bBR1")) return;  // the CD answers its probe
        if (&step == &Step("bAT")) {
            anchored(std::min(text.find(step.awaited), text.find(step.anchor)), step.anchor);
        } else if (&step == &Step("bReg")) {
            awaiting("+CEREG: 0,10,");  // as long as a report needs to be judged
            anchored(text.rfind(step.anchor), step.anchor);
        } else if (!step.anchor.empty()) {
            anchored(text.find(step.anchor), step.anchor);
        } else {
            awaiting(step.awaited);
        }
    });
    if (IsWaiting(run.CsdRing)) awaiting(kRing);
    return from != std::string_view::npos ? from : size - std::min(size, kKeptTail);
}

}  // namespace

// A flood of unsolicited lines or a long listing must not grow a buffer without end.
void ForgetUnusableText(clsStrControl& buffer, std::size_t usable_from) {
    if (buffer.View().size() <= kKeptText || usable_from == 0) return;
    Attempt([&] { buffer.ShiftLeft(static_cast<double>(usable_from) + 1); });
}

std::size_t CdUsableFrom(std::string_view text) {
    // The echo's "Testing" is awaited at any moment, and covers the probe's "OK".
    constexpr std::size_t kLongestAwaited = std::string_view("Testing").size();
    return text.size() - std::min(text.size(), kLongestAwaited - 1);
}

void modTest::ShowPass(Label& label, ProgressBar& bar) {
    label.BackColor = kGreen;
    label.Caption = "Pass";
    Judge(label, Verdict::kPass, {});
    Fill(bar);
}

void modTest::OnDutComm() {
    if (MSComm0().CommEvent() != comEvReceive) return;
    // The room of the last event's text, taken over: a box opened meanwhile may run this
    // handler again, which then makes its own.
    std::string received = std::move(received_room_[0]);
    received.clear();
    // A failed read is skipped like any failed statement: the handler goes on with no text.
    Attempt([&] { MSComm0().InputInto(received); });
    run.DutBuffer.Append(received);
    {
        // Filed once judged: in the settings log while the settings query waits. A judge that
        // ends the run files it first, so that the log holds all the modem said.
        UnfiledDutText unfiled(*this, received);
        ParseDutResponse();
        FileDutText(run.bSet.bWaiting ? 1 : 0);
    }
    ForgetUnusableText(run.DutBuffer, UsableFrom(run, run.DutBuffer.View()));
    received_room_[0] = std::move(received);
}

modTest::UnfiledDutText::UnfiledDutText(modTest& engine, const std::string& text)
    : engine_(engine), outer_(std::exchange(engine.unfiled_dut_text_, &text)) {}

// When the handler failed before it filed the text: the log that the fault's report writes then
// holds it.
modTest::UnfiledDutText::~UnfiledDutText() {
    try {
        engine_.FileDutText(engine_.run.bSet.bWaiting ? 1 : 0);
    } catch (...) {
        // Memory for the command log ran out: the text is lost, the handler still ends.
    }
    engine_.unfiled_dut_text_ = outer_;
}

void modTest::FileDutText(std::size_t section) {
    const std::string* text = std::exchange(unfiled_dut_text_, nullptr);
    if (text == nullptr) return;
    AppendBounded(run.sCmdLog[section], run.iCmdLogNotKept[section], *text,
                  hooks.log_section_bound);
    if (hooks.command_traffic) hooks.command_traffic(*text);
}

void modTest::ParseDutResponse() {
    clsStrControl& buffer = run.DutBuffer;
    const auto stop_time_out = [this] { form.tmrTimeOut.SetEnabled(false); };
    // The step waits and its reply has come.
    const auto heard = [&](const StepRow& step) {
        return run.Waits(step) && Found(buffer, step.awaited);
    };
    // Accepted on its reply: the reply is used up and the time-out stopped.
    const auto passed = [&](const StepRow& step) {
        Accept(*run.Pair(step.pair));
        buffer.Flush();
        stop_time_out();
    };

    if (heard(Step("bBR"))) {
        passed(Step("bBR"));
        if (IsWaiting(run.bUDSet)) {
            RunStep("bUDSet");
            return;
        }
        RunStep(form.chkCSD.Value == 1 ? "bBR1" : "bAT");
    }

    constexpr const StepRow& identity = Step("bAT");
    if (IsWaiting(run.bAT) && Found(buffer, "OK") && Found(buffer, identity.awaited)) {
        // Fixed cuts: the revision starts four characters (CR LF CR LF) after the model name,
        // the IMEI four after the revision's CR. Without the model name the cut starts at the
        // tenth character.
        constexpr int kAfterModel = static_cast<int>(identity.anchor.size()) + 4;
        std::int16_t p = 0, q = 0, r = 0;
        Attempt([&] { p = buffer.FindString(identity.anchor); });
        Attempt([&] { buffer.ShiftLeft(p + kAfterModel); });
        Attempt([&] { q = buffer.FindString("\r"); });
        Attempt([&] { form.txtFW.Text = buffer.ReturnString(1, LengthText(q - 1)); });
        Attempt([&] { buffer.ShiftLeft(q + 4); });
        Attempt([&] { r = buffer.FindString("\r"); });
        Attempt([&] { form.txtIMEI.Text = buffer.ReturnString(1, LengthText(r - 1)); });
        passed(identity);
        ShowPass(identity.panel);
        RunStep("bSIM");
    }

    if (heard(Step("bSIM"))) {
        passed(Step("bSIM"));
        ShowPass(Step("bSIM").panel);
        RunStep("bReg");
    }

    // The home network passes, roaming where the operator allows it; searching and the rest
    // wait for the time-out.
    constexpr const StepRow& registration = Step("bReg");
    if (IsWaiting(run.bReg) && Registered()) {
        constexpr int kAnchorLength = static_cast<int>(registration.anchor.size());
        std::int16_t p = 0, q = 0;
        Attempt([&] { p = buffer.FindString(registration.anchor); });
        Attempt([&] { buffer.ShiftLeft(p + kAnchorLength); });
        Attempt([&] { q = buffer.FindString("\""); });
        Attempt([&] { form.txtOP.Text = buffer.ReturnString(1, LengthText(q - 1)); });
        Accept(run.bReg);
        buffer.Flush();
        form.tmrReg.SetEnabled(false);
        stop_time_out();
        ShowPass(registration.panel);
        RunStep("bCSQ");
    }

    if (IsWaiting(run.bCSQ)) {
        const std::int16_t p = PositionIn(buffer, Step("bCSQ").anchor);
        if (p != 0) CheckSignal(p);
    }

    constexpr const StepRow& message = Step("bSMS");
    if (IsWaiting(run.bSMS)) {
        const std::int16_t p = PositionIn(buffer, message.anchor);
        if (p != 0) {
            // Drops the echo of the message printed while it was sent: only the delivery counts.
            Attempt([&] { buffer.ShiftLeft(p); });
            if (Found(buffer, message.awaited)) {
                passed(message);
                ShowPass(message.panel);
                NextAfterShortMessage();
            }
        }
    }

    if (IsWaiting(run.CsdRing) && Found(buffer, kRing)) {
        Accept(run.CsdRing);
        buffer.Flush();
        SendDut("ATA\r");
    }

    // The pair stays waiting: the carrier check a second later accepts the call.
    if (heard(Step("bCSD"))) {
        buffer.Flush();
        form.tmrData.SetEnabled(true);
        run.iDcdPhase = 1;
        Blink(Step("bDCD").status);
        form.tmrDCD.SetEnabled(true);
    }

    if (heard(Step("bData"))) {
        passed(Step("bData"));
        RunStep("b3Plus");
    }

    if (heard(Step("b3Plus"))) {
        passed(Step("b3Plus"));
        RunStep("bHangup");
    }

    if (heard(Step("bHangup"))) {
        passed(Step("bHangup"));
        ShowPass(Step("bHangup").panel);
        NextAfterDataCall();
    }

    if (heard(Step("bSet"))) {
        FileDutText(1);  // the answer that ends the query belongs to it
        Accept(run.bSet);
        ShowPass(Step("bSet").panel);
        ShowStatus("Completed");
        ResetTestState();
        WriteTestLog();
    }

    if (heard(Step("bUDSet"))) {
        passed(Step("bUDSet"));
        LoadUserCommands();
    }
}

// Any report mode: ModemManager leaves modems in mode 2, which adds the cell to each answer. The
// packet domain's state counts where the operator asked for it: LTE-only modems never register
// for circuit-switched service, and a modem that refuses +CEREG? is judged by +CREG alone.
bool modTest::Registered() const {
    const std::string_view text = run.DutBuffer.View();
    const bool roaming_ok = form.chkRoaming.Value == 1;
    return diagnosis::AnswersRegistered(text, "+CREG:", roaming_ok) ||
           (form.chkLTE.Value == 1 && diagnosis::AnswersRegistered(text, "+CEREG:", roaming_ok));
}

// The signal value stands between "+CSQ:" (a blank may follow) and the next comma.
void modTest::CheckSignal(std::int16_t p) {
    clsStrControl& buffer = run.DutBuffer;
    // The cut waits for the comma: a reply split before it is completed by the next event.
    std::int16_t comma_after = 0;
    constexpr std::string_view anchor = Step("bCSQ").anchor;
    Attempt([&] { comma_after = buffer.FindStartEndString(anchor, ","); });
    if (comma_after == 0) return;
    const std::string_view text = buffer.View();
    const std::size_t after = static_cast<std::size_t>(p) - 1 + anchor.size();  // p counts from 1
    const bool blank = after < text.size() && text[after] == ' ';
    Attempt([&] { buffer.ShiftLeft(static_cast<int>(after + (blank ? 2 : 1))); });
    std::int16_t c = 0;
    Attempt([&] { c = buffer.FindString(","); });
    if (c == 0) return;
    Attempt([&] { run.sCsqText = buffer.ReturnString(1, LengthText(c - 1)); });
    if (const auto value = WholeNumber(run.sCsqText)) run.iCsqValue = *value;
    // Too weak, or 99, not known yet: wait for the next poll's reply.
    if (run.iCsqValue < 11 || run.iCsqValue == kSignalNotKnown) return;
    Accept(run.bCSQ);
    buffer.Flush();
    form.tmrTimeOut.SetEnabled(false);
    ShowPass(Step("bCSQ").panel);
    ShowSignal(run.iCsqValue);
    RunStep("bSMS");
}

void modTest::NextAfterShortMessage() {
    if (form.chkCSD.Value != 0) {
        RunStep("bDCD");
    } else {
        NextAfterDataCall();
    }
}

void modTest::NextAfterDataCall() { RunStep(form.chkGPRS.Value == 1 ? "bGPRS" : "bSet"); }

}  // namespace modemdiag
