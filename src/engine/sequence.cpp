/*
 * Moves ownership of coroutine frames and notes in each promise what its sequence waits for: a
 * clock value, a frame or step number, a predicate or a child's done flag. The waits only record
 * the condition; the world tests it and resumes the sequence.
 */
#include "engine/sequence.h"

#include "engine/log.h"
#include "engine/world.h"

#include <exception>

namespace engine {

void Sequence::promise_type::unhandled_exception() {
    try {
        // Rethrown to reach the exception's type. Returning normally leads on to final_suspend,
        // which sets done, so a parent awaiting this sequence isn't left hanging.
        throw;
    } catch (const std::exception& e) {
        Log::Error("sequence stopped by an exception: {}", e.what());
    } catch (...) {
        Log::Error("sequence stopped by an exception");
    }
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (handle_) handle_.destroy();
}

namespace {
World& WorldOf(Sequence::Handle h) { return h.promise().world ? *h.promise().world : *World::Current(); }
}  // namespace

void Sequence::await_suspend(Handle parent) {
    // Release comes first, or this Sequence's destructor would destroy a frame the world now runs.
    // The parent shares the done flag, which outlives the child's frame.
    Handle child = Release();
    parent.promise().wait = SequenceWait{WaitKind::Child, 0, 0, 0, {}, child.promise().done};
    child.promise().world = parent.promise().world;
    child.promise().owner = parent.promise().owner;
    WorldOf(parent).StartSequence(parent.promise().owner, child);
}

void Wait::await_suspend(Sequence::Handle h) const {
    h.promise().wait = SequenceWait{WaitKind::ScaledTime, WorldOf(h).clock().time + seconds, 0, 0, {}, {}};
}

void WaitRealtime::await_suspend(Sequence::Handle h) const {
    h.promise().wait = SequenceWait{WaitKind::RealTime, WorldOf(h).clock().unscaledTime + seconds, 0, 0, {}, {}};
}

void NextFrame::await_suspend(Sequence::Handle h) const {
    h.promise().wait = SequenceWait{WaitKind::NextFrame, 0, WorldOf(h).clock().frameCount, 0, {}, {}};
}

void NextPhysicsStep::await_suspend(Sequence::Handle h) const {
    h.promise().wait = SequenceWait{WaitKind::NextPhysicsStep, 0, 0, WorldOf(h).physicsStepCount(), {}, {}};
}

void WaitUntil::await_suspend(Sequence::Handle h) const {
    h.promise().wait = SequenceWait{WaitKind::Until, 0, 0, 0, predicate, {}};
}

}  // namespace engine
