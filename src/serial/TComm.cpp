// What both backends of TComm share: the events on the UI thread.
#include "serial/TComm.h"

namespace serial {

std::function<void(Notification)> TComm::NewConnection(std::shared_ptr<std::atomic<uint32_t>> queuedChunks) {
    // Events hold the component weakly, so those still queued after it is destroyed find it
    // expired and do nothing.
    std::weak_ptr<TComm*> owner = self_;
    const uint64_t connection = ++connection_;
    return [&queue = events_, owner, connection, queued = std::move(queuedChunks)](Notification n) {
        std::shared_ptr<void> chunk;
        if (queued && n.message == MSG_COMM_DATA) {
            // The count rises when a data chunk is posted. The empty pointer's deleter lowers it
            // again once the queued event is destroyed, whether it ran or was dropped.
            ++*queued;
            chunk.reset(static_cast<void*>(nullptr), [queued](void*) { --*queued; });
        }
        queue.post([owner, connection, n = std::move(n), chunk = std::move(chunk)] {
            auto self = owner.lock();
            if (!self) return;
            TComm& comm = **self;
            // A closed port still gets events from any connection. An open one takes only those of
            // its latest connection.
            if (comm.IsOpen() && comm.connection_ != connection) return;
            comm.HandleNotification(n);
        });
    };
}

void TComm::HandleNotification(const Notification& n) {
    // A handler may close the port or change the handlers: call a copy.
    switch (n.message) {
        case MSG_COMM_DATA:
            receivedAt_ = n.at;
            // value is the chunk's byte count, at most kReadChunkSize, so it fits in 16 bits.
            if (auto handler = OnReceiveData) handler(n.block.data(), static_cast<uint16_t>(n.value));
            break;
        case MSG_COMM_ERROR:
            if (auto handler = OnReceiveError) handler(n.value);
            break;
        case MSG_COMM_HANGUP:
            if (auto handler = OnRequestHangup) handler();
            break;
        case MSG_COMM_MODEM:
            if (auto handler = OnModemStateChange) handler(n.value);
            break;
        case MSG_COMM_TX_EMPTY:
            if (auto handler = OnSendDataEmpty) handler();
            break;
    }
}

}  // namespace serial
