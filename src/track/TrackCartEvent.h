#pragma once
// An event of a track piece that hands over the cart concerned: a list of
// handlers called in the order they were added. Handlers may add or remove
// handlers while it is raised; the changes apply from the next raise.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Halvorn::Track {

class TrackCart;

class TrackCartEvent {
public:
    using Handler = std::function<void(TrackCart*)>;

    // Returns an id for RemoveListener.
    std::uint64_t AddListener(Handler handler) {
        handlers_.emplace_back(++lastId_, std::move(handler));
        return lastId_;
    }
    void RemoveListener(std::uint64_t id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    void RemoveAllListeners() { handlers_.clear(); }
    std::size_t listenerCount() const { return handlers_.size(); }

    void Invoke(TrackCart* cart) const {
        auto snapshot = handlers_;
        for (auto& [id, handler] : snapshot) handler(cart);
    }

private:
    std::vector<std::pair<std::uint64_t, Handler>> handlers_;
    std::uint64_t lastId_ = 0;
};

}  // namespace Halvorn::Track
