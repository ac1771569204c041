#include "sim/one_shots.h"

#include <utility>

namespace modemdiag::sim {

void OneShots::After(Millis delay, std::function<void()> action) {
    Shot* shot = nullptr;
    if (idle_.empty()) {
        shots_.push_back(std::make_unique<Shot>());
        shot = shots_.back().get();
        shot->timer = loop_.CreateTimer([this, shot] { Fire(*shot); });
    } else {
        shot = idle_.back();
        idle_.pop_back();
    }
    shot->action = std::move(action);
    shot->timer->SetInterval(delay);
    shot->timer->SetEnabled(true);
}

void OneShots::Fire(Shot& shot) {
    shot.timer->SetEnabled(false);
    // Taken out first: the action may ask for another one-shot, which may reuse this timer.
    std::function<void()> action = std::move(shot.action);
    shot.action = nullptr;
    idle_.push_back(&shot);
    action();
}

}  // namespace modemdiag::sim
