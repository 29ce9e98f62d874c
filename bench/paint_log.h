// The paints of a program's widgets during a command of the real window: when each came, and
// for the watched widgets (or a part of one) the text they showed; what they come to between the
// click and the end of the command.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <functional>
#include <vector>

#include "bench/common.h"

namespace bench {

class PaintLog : public QObject {
public:
    PaintLog(QWidget* watched, std::function<QString()> text) : watched_{watched}, text_(std::move(text)) {}
    PaintLog(std::vector<QWidget*> watched, std::function<QString()> text)
        : watched_(std::move(watched)), text_(std::move(text)) {}
    struct Paint {
        Clock::time_point at;
        bool watched;
        QString text;
    };
    std::vector<Paint> paints;

    struct Figures {
        size_t texts = 0;           // the watched widgets' texts painted, each once
        std::string last;           // the last of them
        double firstMs = -1;        // from the click to the first of them
        double longestUnpaintedMs = 0;  // without a paint in the program
        double longestStillMs = 0;  // without a new text of the watched widgets painted
    };
    Figures figures(Clock::time_point from, Clock::time_point to) const {
        Figures f;
        std::set<QString> texts;
        Clock::time_point prev = from, still = from;
        for (const Paint& p : paints) {
            f.longestUnpaintedMs = std::max(f.longestUnpaintedMs, ms(prev, p.at));
            prev = p.at;
            if (!p.watched || p.text.isEmpty()) continue;
            if (f.firstMs < 0) f.firstMs = ms(from, p.at);
            if (texts.insert(p.text).second) {
                f.longestStillMs = std::max(f.longestStillMs, ms(still, p.at));
                still = p.at;
            }
            f.last = p.text.toStdString();
        }
        f.longestUnpaintedMs = std::max(f.longestUnpaintedMs, ms(prev, to));
        f.longestStillMs = std::max(f.longestStillMs, ms(still, to));
        f.texts = texts.size();
        return f;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            QWidget* parent = static_cast<QWidget*>(o)->parentWidget();
            const bool w = std::any_of(watched_.begin(), watched_.end(),
                                       [&](QWidget* x) { return o == x || parent == x; });
            paints.push_back({Clock::now(), w, w ? text_() : QString()});
        }
        return false;
    }

private:
    std::vector<QWidget*> watched_;
    std::function<QString()> text_;
};

// A box that stands in the way of a command is answered and its text kept in `box`; `also` runs
// at each look, every 20 ms.
inline void answerBoxes(QTimer& timer, std::string& box, std::function<void()> also = {}) {
    QObject::connect(&timer, &QTimer::timeout, [&box, also] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box = b->text().toStdString();
            b->accept();
        }
        if (also) also();
    });
    timer.start(20);
}

// `pauseMs` with the windows painted: a window stands on the screen for pictures from outside.
inline void holdOnScreen(int pauseMs) {
    for (auto t = Clock::now(); ms(t, Clock::now()) < pauseMs;) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// The time of day, to match pictures taken from outside with the commands.
inline std::string timeOfDay() {
    const auto t = std::chrono::system_clock::now();
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%H:%M:%S", std::gmtime(&s));
    const auto milli = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    return buf + std::string(".") + std::to_string(1000 + milli).substr(1);
}

}  // namespace bench
