// The paints of a program's widgets during a command of the real window: when each came, and
// for one watched widget (or a part of it) the text it showed.
#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "bench/common.h"

namespace bench {

class PaintLog : public QObject {
public:
    PaintLog(QWidget* watched, std::function<QString()> text) : watched_(watched), text_(std::move(text)) {}
    struct Paint {
        Clock::time_point at;
        bool watched;
        QString text;
    };
    std::vector<Paint> paints;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            const bool w = o == watched_ || static_cast<QWidget*>(o)->parentWidget() == watched_;
            paints.push_back({Clock::now(), w, w ? text_() : QString()});
        }
        return false;
    }

private:
    QWidget* watched_;
    std::function<QString()> text_;
};

}  // namespace bench
