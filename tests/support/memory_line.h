// A caller line in memory: records what the door sends, feeds what the caller types.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include "platform/line.h"

namespace kestron::testing {

struct MemoryLineData {
    std::string sent;
    std::vector<std::string> writes;   // each call of send, one write to the caller
    std::deque<int> incoming;
    bool carrierLost = false;
    int reopens = 0;
};

class MemoryLine : public platform::LineDriver {
public:
    explicit MemoryLine(std::shared_ptr<MemoryLineData> data) : data_(std::move(data)) {}
    void send(std::string_view bytes) override {
        if (data_->carrierLost) return;
        data_->sent.append(bytes);
        data_->writes.emplace_back(bytes);
    }
    bool dataWaiting() override { return !data_->carrierLost && !data_->incoming.empty(); }
    int readByte() override {
        if (!dataWaiting()) return 0;
        int b = data_->incoming.front();
        data_->incoming.pop_front();
        return b;
    }
    bool carrierLost() override { return data_->carrierLost; }
    void flushInput() override { data_->incoming.clear(); }
    bool reopen() override {
        data_->reopens += 1;
        return !data_->carrierLost;
    }

private:
    std::shared_ptr<MemoryLineData> data_;
};

// Installs a fresh memory line and returns its data.
inline std::shared_ptr<MemoryLineData> installMemoryLine() {
    auto data = std::make_shared<MemoryLineData>();
    platform::lineInstall(std::make_unique<MemoryLine>(data));
    return data;
}

inline void typeText(MemoryLineData& line, const std::string& text) {
    for (unsigned char c : text) line.incoming.push_back(c);
}

}  // namespace kestron::testing
