// A person's hands on the real windows: mouse events go to the top-level window, which hands them
// to the widget under the pointer, and the event loop turns between the two clicks of a
// double-click as it does for a person. Message boxes are answered by their button's text.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>

namespace guitest {

inline QWindow* windowOf(QWidget* w) { return w->window()->windowHandle(); }

inline QPoint inWindow(QWidget* w, QPoint at) { return windowOf(w)->mapFromGlobal(w->mapToGlobal(at)); }

inline void click(QWidget* w, QPoint at) {
    QTest::mouseClick(windowOf(w), Qt::LeftButton, {}, inWindow(w, at));
    QApplication::processEvents();
}
inline void click(QWidget* w) { click(w, w->rect().center()); }

// The second press comes within the double-click interval, after the first click has had its
// effect.
inline void doubleClick(QWidget* w, QPoint at) {
    QWindow* win = windowOf(w);
    const QPoint p = inWindow(w, at);
    QTest::mousePress(win, Qt::LeftButton, {}, p);
    QTest::mouseRelease(win, Qt::LeftButton, {}, p);
    QTest::qWait(20);
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    QTest::mousePress(win, Qt::LeftButton, {}, p);
    QTest::mouseRelease(win, Qt::LeftButton, {}, p);
    QApplication::processEvents();
}

// Runs `step` once `ready` holds, from the event loop (inside a modal run too), waiting at most
// `ms`; the watch ends with the returned timer.
[[nodiscard]] inline std::unique_ptr<QTimer> when(std::function<bool()> ready, std::function<void()> step,
                                                  int ms = 5000) {
    auto t = std::make_unique<QTimer>();
    QTimer* raw = t.get();
    auto deadline = std::make_shared<QDeadlineTimer>(ms);
    QObject::connect(raw, &QTimer::timeout, [raw, ready, step, deadline] {
        const bool now = ready();
        if (!now && !deadline->hasExpired()) return;
        raw->stop();
        if (now) step();
    });
    t->start(10);
    return t;
}

// The next message box is answered with the button `button`; its text goes to `text`.
[[nodiscard]] inline std::unique_ptr<QTimer> answerNextBox(const QString& button, QString* text = nullptr) {
    return when([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                [button, text] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (text) *text = box->text();
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == button) b->click();
                });
}

}  // namespace guitest
