// The DUT's receive handler and the recogniser that judges the waiting steps on its replies.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "diagnosis/registration_reports.h"
#include "engine/mod_test.h"
#include "engine/operator_text.h"
#include "engine/reply_search.h"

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
    if (IsWaiting(run.bBR) || IsWaiting(run.b3Plus) || IsWaiting(run.bHangup) ||
        IsWaiting(run.bUDSet)) {
        awaiting("OK");
    }
    if (IsWaiting(run.bAT)) anchored(std::min(text.find("Zolv"), text.find("KL-510")), "KL-510");
    if (IsWaiting(run.bSIM)) awaiting("+CPIN: READY");
    if (IsWaiting(run.bReg)) {
        awaiting("+CEREG: 0,10,");  // as long as a report needs to be judged
        anchored(text.rfind("+COPS: 0,0,\""), "+COPS: 0,0,\"");
    }
    if (IsWaiting(run.bCSQ)) anchored(text.find("+CSQ:"), "+CSQ:");
    if (IsWaiting(run.bSMS)) anchored(text.find("+CMT:"), "+CMT:");
    if (IsWaiting(run.CsdRing)) awaiting("RING");
    if (IsWaiting(run.CsdConnect)) awaiting("CONNECT");
    if (IsWaiting(run.bData)) awaiting("Testing");
    if (IsWaiting(run.bSet)) awaiting("+CLIP: 1");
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

    if (IsWaiting(run.bBR) && Found(buffer, "OK")) {
        Accept(run.bBR);
        buffer.Flush();
        stop_time_out();
        if (IsWaiting(run.bUDSet)) {
            RunStep("bUDSet");
            return;
        }
        RunStep(form.chkCSD.Value == 1 ? "bBR1" : "bAT");
    }

    if (IsWaiting(run.bAT) && Found(buffer, "OK") && Found(buffer, "Zolv")) {
        // Fixed cuts: the revision starts ten characters after the model name, the IMEI four
        // after the revision's CR. Without the model name the cut starts at the tenth character.
        std::int16_t p = 0, q = 0, r = 0;
        Attempt([&] { p = buffer.FindString("KL-510"); });
        Attempt([&] { buffer.ShiftLeft(p + 10); });
        Attempt([&] { q = buffer.FindString("\r"); });
        Attempt([&] { form.txtFW.Text = buffer.ReturnString(1, LengthText(q - 1)); });
        Attempt([&] { buffer.ShiftLeft(q + 4); });
        Attempt([&] { r = buffer.FindString("\r"); });
        Attempt([&] { form.txtIMEI.Text = buffer.ReturnString(1, LengthText(r - 1)); });
        Accept(run.bAT);
        buffer.Flush();
        stop_time_out();
        ShowPass(form.lblAT, form.prgAT);
        RunStep("bSIM");
    }

    // The whole reply: "+CPIN: NOT READY" is what a modem without its SIM card answers.
    if (IsWaiting(run.bSIM) && Found(buffer, "+CPIN: READY")) {
        Accept(run.bSIM);
        buffer.Flush();
        stop_time_out();
        ShowPass(form.lblSIM, form.prgSIM);
        RunStep("bReg");
    }

    // The home network passes, roaming where the operator allows it; searching and the rest
    // wait for the time-out.
    if (IsWaiting(run.bReg) && Registered()) {
        std::int16_t p = 0, q = 0;
        Attempt([&] { p = buffer.FindString("+COPS: 0,0,\""); });
        Attempt([&] { buffer.ShiftLeft(p + 12); });
        Attempt([&] { q = buffer.FindString("\""); });
        Attempt([&] { form.txtOP.Text = buffer.ReturnString(1, LengthText(q - 1)); });
        Accept(run.bReg);
        buffer.Flush();
        form.tmrReg.SetEnabled(false);
        stop_time_out();
        ShowPass(form.lblReg, form.prgReg);
        RunStep("bCSQ");
    }

    if (IsWaiting(run.bCSQ)) {
        const std::int16_t p = PositionIn(buffer, "+CSQ:");
        if (p != 0) CheckSignal(p);
    }

    if (IsWaiting(run.bSMS)) {
        const std::int16_t p = PositionIn(buffer, "+CMT:");
        if (p != 0) {
            // Drops the echo of the message printed while it was sent: only the delivery counts.
            Attempt([&] { buffer.ShiftLeft(p); });
            if (Found(buffer, "Zolv test message")) {
                Accept(run.bSMS);
                buffer.Flush();
                stop_time_out();
                ShowPass(form.lblSMS, form.prgSMS);
                NextAfterShortMessage();
            }
        }
    }

    if (IsWaiting(run.CsdRing) && Found(buffer, "RING")) {
        Accept(run.CsdRing);
        buffer.Flush();
        SendDut("ATA\r");
    }

    // The pair stays waiting: the carrier check a second later accepts the call.
    if (IsWaiting(run.CsdConnect) && Found(buffer, "CONNECT")) {
        buffer.Flush();
        form.tmrData.SetEnabled(true);
        run.iDcdPhase = 1;
        Blink("Checking DCD status ...");
        form.tmrDCD.SetEnabled(true);
    }

    if (IsWaiting(run.bData) && Found(buffer, "Testing")) {
        Accept(run.bData);
        buffer.Flush();
        stop_time_out();
        RunStep("b3Plus");
    }

    if (IsWaiting(run.b3Plus) && Found(buffer, "OK")) {
        Accept(run.b3Plus);
        buffer.Flush();
        stop_time_out();
        RunStep("bHangup");
    }

    if (IsWaiting(run.bHangup) && Found(buffer, "OK")) {
        Accept(run.bHangup);
        buffer.Flush();
        stop_time_out();
        ShowPass(form.lblData, form.prgData);
        NextAfterDataCall();
    }

    if (IsWaiting(run.bSet) && Found(buffer, "+CLIP: 1")) {
        FileDutText(1);  // the answer that ends the query belongs to it
        Accept(run.bSet);
        ShowPass(form.lblSet, form.prgSet);
        form.lblStatus.Caption = "Completed";
        ResetTestState();
        WriteTestLog();
    }

    if (IsWaiting(run.bUDSet) && Found(buffer, "OK")) {
        Accept(run.bUDSet);
        buffer.Flush();
        stop_time_out();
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
    Attempt([&] { comma_after = buffer.FindStartEndString("+CSQ:", ","); });
    if (comma_after == 0) return;
    const std::string_view text = buffer.View();
    const bool blank = static_cast<std::size_t>(p) + 4 < text.size() && text[p + 4] == ' ';
    Attempt([&] { buffer.ShiftLeft(p + (blank ? 6 : 5)); });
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
    ShowPass(form.lblCSQ, form.prgCSQ);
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
