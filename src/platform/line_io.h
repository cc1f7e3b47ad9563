// Descriptor helpers shared by the line drivers and the sysop terminal's view.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace kestron::platform {

enum class IoResult { Ok, Gone };

// Writes all bytes to a descriptor (blocking or not), waiting for room with a
// bounded poll. Gives up (Gone) on a write error, when stillThere() says the
// carrier left, or after stallLimitMs without progress. On a hang-up signal it
// stops at once, or with finishAfterHangup (the sysop's terminal, which is still
// there) it goes on while the descriptor takes bytes and gives up after a short stall.
constexpr int kDefaultStallLimitMs = 30000;
IoResult writeAllBounded(int fd, std::string_view bytes, bool (*stillThere)(void*), void* context,
                         bool finishAfterHangup = false, int stallLimitMs = kDefaultStallLimitMs);

// Bytes received from a line and not yet taken by the door. It holds a bounded
// number of unread bytes; the rest waits in the kernel, so a caller who floods
// the line neither grows memory without end nor keeps the door reading.
struct ReceiveBuffer {
    static constexpr size_t kLimit = 4096;

    bool empty() const { return position >= bytes.size(); }
    int take();  // 0..255; 0 when empty
    void clear();
    // Reads what is waiting without blocking. Gone on end of file (when
    // endOfFileIsGone), a hang-up or a read error other than "try again".
    IoResult fill(int fd, bool endOfFileIsGone);

    std::string bytes;
    size_t position = 0;
};

// A line whose received bytes wait in a ReceiveBuffer and that is gone for good
// once lost (standard input/output, sockets): what the drivers share.
class BufferedLine : public LineDriver {
public:
    bool dataWaiting() override {
        fill();
        return !lost_ && !received_.empty();
    }
    int readByte() override {
        if (!dataWaiting()) return 0;
        return received_.take();
    }
    bool carrierLost() override {
        if (!lost_ && received_.empty()) fill();
        return lost_;
    }
    void flushInput() override {
        // What is waiting now, in bounded rounds: a flooding caller cannot keep it going.
        for (int round = 0; round < 16 && !lost_; ++round) {
            fill();
            const bool full = received_.bytes.size() - received_.position >= ReceiveBuffer::kLimit;
            received_.clear();
            if (!full) break;
        }
    }

protected:
    // Reads what is waiting into received_ without blocking; sets lost_ when gone.
    virtual void fill() = 0;

    ReceiveBuffer received_;
    bool lost_ = false;
};

}  // namespace kestron::platform
