#include "sim/one_shots.h"

#include <iterator>
#include <utility>

namespace modemdiag::sim {

void OneShots::After(Millis delay, std::function<void()> action) {
    armed_.push_back(nullptr);
    const auto it = std::prev(armed_.end());
    *it = loop_.CreateTimer([this, it, action = std::move(action)] {
        spent_.clear();  // timers of earlier ticks; this one is still armed_
        (*it)->SetEnabled(false);
        spent_.push_back(std::move(*it));
        armed_.erase(it);
        action();
    });
    (*it)->SetInterval(delay);
    (*it)->SetEnabled(true);
}

}  // namespace modemdiag::sim
