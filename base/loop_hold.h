// The one hold a loop may have at a time (EventLoop::HoldUntil), kept the same way by every loop.
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <utility>

#include "base/event_loop.h"

namespace modemdiag {

class LoopHold {
public:
    LoopHold() = default;
    LoopHold(const LoopHold&) = delete;
    LoopHold& operator=(const LoopHold&) = delete;

    // `let_go`: the loop's own part of ending a hold (what it kept goes back into its queue); it
    // runs when the hold ends either way, before `then`.
    std::unique_ptr<Hold> Begin(OutsideWork& work, std::function<void()> then,
                                std::function<void()> let_go = {}) {
        assert(!Active());
        state_ = std::make_shared<State>(State{this, &work, std::move(then), std::move(let_go)});
        return std::make_unique<Handle>(state_);
    }
    bool Active() const { return state_ != nullptr; }
    OutsideWork& Work() const { return *state_->work; }
    // Ends the hold of work that is over: lets go of what was held, then runs `then`, which may
    // begin the next hold.
    void Finish() {
        const std::shared_ptr<State> state = std::exchange(state_, nullptr);
        if (state->let_go) state->let_go();
        if (state->then) state->then();
    }

private:
    struct State {
        LoopHold* keeper;
        OutsideWork* work;
        std::function<void()> then;
        std::function<void()> let_go;
    };
    // Only the keeper owns the state: a handle that outlives its hold, or the loop, finds it gone.
    class Handle : public Hold {
    public:
        explicit Handle(const std::shared_ptr<State>& state) : state_(state) {}
        ~Handle() override {
            const std::shared_ptr<State> state = state_.lock();
            if (state == nullptr || state->keeper->state_ != state) return;
            state->keeper->state_ = nullptr;
            if (state->let_go) state->let_go();
        }

    private:
        std::weak_ptr<State> state_;
    };

    std::shared_ptr<State> state_;
};

}  // namespace modemdiag
