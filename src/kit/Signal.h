#pragma once
// A multi-listener signal: every connected slot is called, in the order the
// slots were connected. connect() returns a scoped Connection that
// disconnects its slot when it goes; a Connection may outlive its signal.
// Slots may connect and disconnect (themselves or others) while the signal
// runs: a slot disconnected during a run is not called any more, a slot
// connected during a run is called from the next run on.
// Single-threaded, like the models it serves (the UI thread). No member is
// named after a Qt keyword macro (signals, slots, emit): the view includes it.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kit {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            disconnect_ = std::exchange(other.disconnect_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (auto d = std::exchange(disconnect_, nullptr)) d();
    }
    // Keeps the slot connected for as long as the signal lives.
    void release() { disconnect_ = nullptr; }
    bool active() const { return static_cast<bool>(disconnect_); }

private:
    std::function<void()> disconnect_;
};

// Connections kept together (a form's handlers, a view's bindings): they
// all go with their holder.
class Connections {
public:
    Connections& operator+=(Connection connection) {
        list_.push_back(std::move(connection));
        return *this;
    }
    void clear() { list_.clear(); }
    size_t size() const { return list_.size(); }

private:
    std::vector<Connection> list_;
};

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Slot slot) {
        const uint64_t id = state_->nextId++;
        state_->entries.push_back({id, std::make_shared<Slot>(std::move(slot))});
        std::weak_ptr<State> weak = state_;
        return Connection([weak, id] {
            if (auto state = weak.lock()) state->remove(id);
        });
    }

    // Calls every connected slot.
    void operator()(Args... args) const {
        const auto running = state_->entries;  // slots connected during the run wait for the next one
        for (const auto& entry : running) {
            if (state_->contains(entry.id)) (*entry.slot)(args...);
        }
    }

    bool empty() const { return state_->entries.empty(); }

private:
    struct Entry {
        uint64_t id;
        std::shared_ptr<Slot> slot;
    };
    struct State {
        std::vector<Entry> entries;  // not "slots": a macro where Qt is included
        uint64_t nextId = 1;
        void remove(uint64_t id) {
            std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
        }
        bool contains(uint64_t id) const {
            for (const auto& e : entries)
                if (e.id == id) return true;
            return false;
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace kit
