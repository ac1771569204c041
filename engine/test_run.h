// The state of a test run: where the chain stands, what it gathered, and the objects it holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cls_str_control.h"
#include "base/steps.h"
#include "gprs/gprs_link.h"
#include "runs/cls_file_control.h"
#include "serial/cls_com_port.h"

namespace modemdiag {

// Waiting: issued, answer not yet recognised. Passed: answer recognised.
struct StepState {
    bool bWaiting = false;
    bool bPassed = false;
};

inline bool IsWaiting(const StepState& pair) { return pair.bWaiting && !pair.bPassed; }

inline void Accept(StepState& pair) {
    pair.bWaiting = false;
    pair.bPassed = true;
}

inline void MarkWaiting(StepState& pair) {
    pair.bWaiting = true;
    pair.bPassed = false;
}

struct TestRun {
    clsCOMPort DutPort;
    clsCOMPort CdPort;
    StepState bBR;
    std::int16_t iDutProbeCount = 0;
    StepState bBR1;
    std::int16_t iCdProbeCount = 0;
    StepState bAT, bSIM, bReg, bCSQ, bSMS, CsdRing, CsdConnect, bData, b3Plus, bHangup;
    StepState bSet, bUDSet;
    std::string sCurStep;
    std::int16_t iDcdPhase = 0;
    std::string sCsqText;
    std::int16_t iCsqValue = 0;
    std::string sPingAddr;
    std::int16_t iPingPhase = 0;
    std::int16_t iHangupPhase = 0;
    std::string sSavedStatus;
    std::string sReport;
    std::array<std::string, 2> sCmdLog;
    std::string sGprsLog;
    // The bytes each log left out past its bound: counted, and named once when the log is written.
    std::array<std::uint64_t, 2> iCmdLogNotKept{};
    std::uint64_t iGprsLogNotKept = 0;
    std::string sPingOutput;
    // Each ping judged, in order, with how it ended: the log holds the outputs alone.
    std::vector<JudgedPing> judged_pings;
    std::string sErrorCodes;
    // How many codes had been raised when the DUT's or the CD's device went away during the run;
    // -1 while it is there. The codes raised after it are blamed on the loss.
    std::int16_t iDutLostAfter = -1;
    std::int16_t iCdLostAfter = -1;
    std::int16_t iQueryCount = 0;
    std::int16_t iQueryNext = 0;
    std::int16_t iUserCmdCount = 0;
    std::int16_t iUserCmdNext = 0;
    std::array<std::string, 51> sCmdList;
    std::string sUserBaud;
    clsStrControl DutBuffer;
    clsStrControl CdBuffer;
    clsFileControl FileCtl;
    std::string sLogDir;
    std::string sQueryFile;
    std::string sUserCmdFile;
    std::array<std::string, 3> sGprsResultFile;

    // The fourteen pairs, for the procedures that treat them alike.
    std::array<StepState*, 14> Pairs() {
        return {&bBR,     &bBR1,       &bAT,   &bSIM,   &bReg,    &bCSQ, &bSMS,
                &CsdRing, &CsdConnect, &bData, &b3Plus, &bHangup, &bSet, &bUDSet};
    }

    // The pair a row of the step table names; null for a step judged by its own timers.
    const StepState* Pair(StepPair which) const;
    StepState* Pair(StepPair which) {
        return const_cast<StepState*>(static_cast<const TestRun&>(*this).Pair(which));
    }
    // Whether the step of that row waits for its reply.
    bool Waits(const StepRow& step) const {
        const StepState* pair = Pair(step.pair);
        return pair != nullptr && IsWaiting(*pair);
    }
};

inline const StepState* TestRun::Pair(StepPair which) const {
    switch (which) {
        case StepPair::kNone:
            return nullptr;
        case StepPair::kBR:
            return &bBR;
        case StepPair::kBR1:
            return &bBR1;
        case StepPair::kAT:
            return &bAT;
        case StepPair::kSIM:
            return &bSIM;
        case StepPair::kReg:
            return &bReg;
        case StepPair::kCSQ:
            return &bCSQ;
        case StepPair::kSMS:
            return &bSMS;
        case StepPair::kCsdRing:
            return &CsdRing;
        case StepPair::kCsdConnect:
            return &CsdConnect;
        case StepPair::kData:
            return &bData;
        case StepPair::k3Plus:
            return &b3Plus;
        case StepPair::kHangup:
            return &bHangup;
        case StepPair::kSet:
            return &bSet;
        case StepPair::kUDSet:
            return &bUDSet;
    }
    return nullptr;
}

}  // namespace modemdiag
