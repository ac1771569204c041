// RunStep: starts one step by its key, sends its commands and arms what will judge it.
#include <string>

#include "base/operator_text.h"
#include "base/steps.h"
#include "engine/mod_test.h"

namespace modemdiag {

void modTest::Blink(std::string_view text) {
    ShowStatus(text);
    form.tmrStatus.SetEnabled(true);
}

void modTest::ArmTimeOut(int interval_ms) {
    form.tmrTimeOut.SetInterval(Millis{interval_ms});
    form.tmrTimeOut.SetEnabled(true);
}

std::string modTest::SimNumber() const { return TrimSpaces(form.txtCSD.Text); }

void modTest::Announce(const StepRow& step) {
    if (StepState* pair = run.Pair(step.pair)) MarkWaiting(*pair);
    const std::size_t mark = step.status.find(kNumberMark);
    if (mark == std::string_view::npos) {
        Blink(step.status);
        return;
    }
    std::string text(step.status.substr(0, mark));
    text += SimNumber();
    text += step.status.substr(mark + kNumberMark.size());
    Blink(text);
}

void modTest::SendCdCommand(const StepRow& step) {
    if (!step.cd_command.empty() && MSComm1().PortOpen()) SendCd(step.cd_command);
}

void modTest::RunStep(std::string_view stepKey) {
    run.sCurStep = std::string(stepKey);
    current_step_ = FindStep(stepKey);
    NoteStepStarted(stepKey);
    // Any other key is only recorded as the current step.
    if (current_step_ != nullptr) IssueStep(*current_step_);
}

void modTest::IssueStep(const StepRow& step) {
    switch (IndexOf(step)) {
        case IndexOf("bBR"):
            Announce(step);
            ++run.iDutProbeCount;
            OpenDutPort();
            ArmTimeOut(step.time_out_ms);
            break;
        case IndexOf("bBR1"):
            Announce(step);
            ++run.iCdProbeCount;
            OpenCdPort();
            ArmTimeOut(step.time_out_ms);
            break;
        case IndexOf("bReg"):
            Announce(step);
            SendDut(step.command);
            ArmTimeOut(step.time_out_ms);
            form.tmrReg.SetEnabled(true);
            SendCdCommand(step);
            break;
        case IndexOf("bSMS"): {
            Announce(step);
            // Typed text goes into command lines: text that would end or extend a line is never
            // sent.
            const std::string number = SimNumber();
            SendDut(step.command);
            PauseThen(Millis{100}, [this, number, time_out_ms = step.time_out_ms] {
                if (IsSafeCommandText(number)) SendDut("AT+CMGS=\"" + number + "\"\r");
                PauseThen(Millis{100}, [this, time_out_ms] {
                    // The awaited text and its Ctrl-Z in one write, without waiting for the
                    // modem's prompt.
                    SendDut("Zolv test message\x1a");
                    ArmTimeOut(time_out_ms);
                });
            });
            break;
        }
        case IndexOf("bDCD"):
            Announce(step);
            SendDut(step.command);
            form.tmrDCD.SetEnabled(true);
            SendCdCommand(step);
            break;
        case IndexOf("bCSD"): {
            MarkWaiting(run.CsdRing);  // the ring comes before the connection the row waits for
            Announce(step);
            const std::string number = SimNumber();
            if (IsSafeCommandText(number)) SendCd("ATD" + number + "\r");
            ArmTimeOut(step.time_out_ms);
            break;
        }
        case IndexOf("bGPRS"): {
            ntf.SetMessage(step.status);
            ntf.Show();
            Announce(step);
            const std::string apn = TrimSpaces(form.txtAPN.Text);
            if (IsSafeCommandText(apn)) {
                SendDut("AT+CGDCONT=1,\"IP\",\"" + apn + "\";+CGATT=1\r");
            }
            run.iHangupPhase = 0;
            form.tmrGPRSDialup.SetEnabled(true);
            break;
        }
        case IndexOf("bGPRSDialup"):
            GprsDialup();
            break;
        case IndexOf("bPing"):
            if (run.iPingPhase == 0) {
                GprsPing(0);
                run.iPingPhase = 1;
            } else if (run.iPingPhase == 1) {
                GprsPing(1);
            }
            break;
        case IndexOf("bGPRSHangup"):
            if (run.iHangupPhase == 0) {
                GprsHangup(0);
                run.iHangupPhase = 1;
            } else if (run.iHangupPhase == 1) {
                GprsHangup(1);
            }
            break;
        case IndexOf("bSet"):
            Announce(step);
            form.tmrPrg.SetEnabled(true);  // an earlier reset may have stopped it
            LoadQueryCommands();
            ArmTimeOut(step.time_out_ms);
            break;
        case IndexOf("bUDSet"):
            Announce(step);
            ntf.SetMessage("Configuring modem ...");
            ntf.Show();  // refused while a modal window is open; the refusal changes nothing
            LoadUserCommands();
            break;
        default:  // the steps that send their command, wait for its reply and time out
            Announce(step);
            if (!step.command.empty()) SendDut(step.command);
            ArmTimeOut(step.time_out_ms);
            SendCdCommand(step);
            break;
    }
}

// A lone engine blocks the thread, and the rest of the handler follows at once, as it always
// has; one of a line pauses alone, and the rest comes when the time is up, as a handler of its own.
void modTest::PauseThen(Millis wait, std::function<void()> rest) {
    const auto blocking = std::make_shared<bool>(true);
    env_.loop.PauseFor(wait, [this, blocking, rest = std::move(rest)] {
        if (*blocking) {
            rest();
        } else {
            HandleEvent("the short message", rest);
        }
    });
    *blocking = false;
}

}  // namespace modemdiag
