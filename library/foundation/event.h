// A synchronous event with any number of listeners: raise() calls every connected listener in
// the order of connection and returns when the last one has returned.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korrin {

template <class... Args>
class Event {
  struct Slot {
    std::function<void(Args...)> handler;
    bool connected = true;
  };
  struct State {
    std::vector<std::shared_ptr<Slot>> listeners;
    void remove(const std::shared_ptr<Slot>& slot) {
      slot->connected = false;
      std::erase(listeners, slot);
    }
  };

 public:
  // Keeps one listener connected for as long as it lives (or until disconnect or release).
  class Connection {
   public:
    Connection() = default;
    Connection(Connection&& other) noexcept { *this = std::move(other); }
    Connection& operator=(Connection&& other) noexcept {
      if (this != &other) {
        disconnect();
        state_ = std::move(other.state_);
        slot_ = std::move(other.slot_);
      }
      return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
      if (auto state = state_.lock()) {
        if (auto slot = slot_.lock()) state->remove(slot);
      }
      state_.reset();
      slot_.reset();
    }
    // Leaves the listener connected for the life of the event.
    void release() {
      state_.reset();
      slot_.reset();
    }
    bool connected() const {
      auto slot = slot_.lock();
      return slot && slot->connected;
    }

   private:
    friend class Event;
    Connection(std::weak_ptr<State> state, std::weak_ptr<Slot> slot)
        : state_(std::move(state)), slot_(std::move(slot)) {}
    std::weak_ptr<State> state_;
    std::weak_ptr<Slot> slot_;
  };

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Connection connect(std::function<void(Args...)> handler) {
    auto slot = std::make_shared<Slot>(Slot{std::move(handler)});
    state_->listeners.push_back(slot);
    return Connection(state_, slot);
  }

  // Calls the listeners connected now; one that is disconnected meanwhile is skipped, one that
  // connects meanwhile is first called at the next raise. Listeners may raise it again (nesting).
  void raise(Args... args) const {
    const auto snapshot = state_->listeners;
    for (const auto& slot : snapshot) {
      if (slot->connected) slot->handler(args...);
    }
  }

  size_t listenerCount() const { return state_->listeners.size(); }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace korrin
