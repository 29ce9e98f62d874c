// How long the program's thread went without a turn of its event loop during a command: what
// a window uncovered or resized waits to be painted. A thread of its own posts an event every
// few milliseconds; the times they are delivered are kept.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/common.h"

namespace bench {

class TurnProbe : public QObject {
public:
    static constexpr auto kEvery = std::chrono::milliseconds(5);
    TurnProbe() {
        poster_ = std::thread([this] {
            while (!stop_) {
                QCoreApplication::postEvent(this, new QEvent(kType));
                std::this_thread::sleep_for(kEvery);
            }
        });
    }
    ~TurnProbe() override {
        stop_ = true;
        poster_.join();
        QCoreApplication::removePostedEvents(this, kType);
    }
    bool event(QEvent* e) override {
        if (e->type() != kType) return QObject::event(e);
        turns_.push_back(Clock::now());
        return true;
    }
    // The longest time between `from` and `to` without a turn.
    double longestWithoutATurnMs(Clock::time_point from, Clock::time_point to) const {
        double longest = 0;
        Clock::time_point prev = from;
        for (auto t : turns_) {
            if (t < from || t > to) continue;
            longest = std::max(longest, ms(prev, t));
            prev = t;
        }
        return std::max(longest, ms(prev, to));
    }

private:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 901);
    std::vector<Clock::time_point> turns_;
    std::atomic<bool> stop_{false};
    std::thread poster_;
};

}  // namespace bench
