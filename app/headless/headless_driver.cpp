/*
 * Drives a job to its end: it looks once before the loop, then after every event burst and every
 * time the signal descriptor reads, and stops the job on a stop request.
 */
#include "app/headless/headless_driver.h"

#include <cstdio>

namespace modemdiag::app {

int HeadlessDriver::Drive(JobLoop& loop, HeadlessJob& job) {
    // A job already over at this first look never enters the loop.
    bool over = job.Look();
    if (!over) {
        const auto look = [&] {
            if (!over && job.Look()) {
                over = true;
                loop.Quit();
            }
        };
        loop.Exec(look, signals_.fd(), [&] {
            if (signals_.TakeStopRequest() && !over) {
                stopped_ = true;
                job.Stop();
            }
            look();
        });
    }
    if (signals_.QuitRequested()) {
        job.Abandon();
        std::fflush(nullptr);
        StopSignals::RaiseQuit();
    }
    return job.Finish();
}

}  // namespace modemdiag::app
