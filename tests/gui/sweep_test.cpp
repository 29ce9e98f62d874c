// Every registered window on the real Qt front end, its buttons pressed one after the other as a
// person clicks them in any order (and on the frame every menu item), with every message box,
// file dialog and modal window answered by its cancel, close or first safe answer. A crash, a
// throw, an assertion or a press that does not end in time fails naming the window and the
// button; after each window the database must pass its integrity check with no transaction
// left open.
//
// Left out: the sample windows of these tests (w_gui_*). Printing and opening documents
// with the desktop's programs are kept by the Ui below, so no button is skipped for them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gui/binding.h"
#include "gui/qtui.h"
#include "gui/window_view.h"
#include "runtime/app.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "tests/gui/person.h"
#include "tests/gui/qapp.h"
#include "tests/gui/sample_record.h"
#include "tests/support/appfolder.h"
#include "tests/support/files.h"

namespace {

using rt::ui::Window;

// How long one press may take: beyond it the program is taken as stalled.
constexpr int kPressLimitSec = 20;
// The frame: open under every other window, as a person works.
const std::string kFrame = "w_main";
// Windows opened by a press are swept too, to this depth (the frame's menu, the window it opens,
// the dialog that one opens).
constexpr int kMaxDepth = 2;

// What is being pressed, for the crash and stall reports (read by a signal handler).
char pressLabel[600] = "nothing";
std::atomic<long long> pressStartedMs{0};

// Lets the events due run: zero-delay timers, posted events, activations.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setLabel(const std::string& s) { std::snprintf(pressLabel, sizeof pressLabel, "%s", s.c_str()); }

void report(const char* what) {
    const char* parts[] = {"\nSWEEP: ", what, " while pressing ", pressLabel, "\n"};
    for (const char* p : parts)
        if (write(2, p, std::strlen(p)) < 0) return;
}

extern "C" void onFatalSignal(int sig) {
    report(sig == SIGABRT ? "abort (an assertion or a throw nobody caught)" : "crash");
    signal(sig, SIG_DFL);
    raise(sig);
}

// A press that never ends (an endless loop, a wait, a modal window nobody sees) ends the test
// program with the press named.
class StallWatch {
public:
    StallWatch()
        : thread_([this] {
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  const long long started = pressStartedMs;
                  if (started && nowMs() - started > kPressLimitSec * 1000) {
                      report("stall (no end within the time limit)");
                      _exit(3);
                  }
              }
          }) {}
    ~StallWatch() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The front end with no printer and no desktop: what would go there is dropped as done.
class SweepUi : public gui::QtUi {
public:
    int print(const std::any&, rt::ui::PrintTarget, const std::string&) override { return 1; }
    int printSetup() override { return -1; }
    int openDocument(const std::string&) override { return 1; }
};

class Sweep {
public:
    // A button or a menu item: whether a person can press it now, and the press.
    struct Target {
        std::string id;
        std::function<bool(Window&)> enabled;
        std::function<void(Window&)> act;
    };
    explicit Sweep(SweepUi& ui) : ui_(ui) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(5);
    }

    std::vector<std::string> faults;
    int presses = 0;
    bool log = std::getenv("VORN11_SWEEP_LOG") != nullptr;

    // The window swept now (its modal run is not answered).
    std::string target;
    // Message boxes are answered with their first button (yes, OK) instead of cancel or no.
    bool confirm = false;
    // The order the buttons are pressed in: 0 the window's, -1 the reverse, else shuffled so.
    int order = 0;
    void arrange(std::vector<Target>& list) const {
        if (order < 0) std::reverse(list.begin(), list.end());
        if (order > 0) std::shuffle(list.begin(), list.end(), std::mt19937(static_cast<unsigned>(order)));
    }

    void fault(const std::string& what) { faults.push_back(std::string(pressLabel) + ": " + what); }

    // A window that runs modally must be on the screen: one nobody sees within a second is a
    // stall; its run is ended so that the sweep goes on.
    void unseen() {
        for (Window* w : rt::ui::openWindows()) {
            const QWidget* top = w->isModal() ? ui_.widgetOf(*w) : nullptr;
            if (!w->isModal() || (top && top->isVisible())) {
                hidden_.erase(w->serial());
                continue;
            }
            auto [it, fresh] = hidden_.emplace(w->serial(), nowMs());
            if (fresh || nowMs() - it->second < 1000) continue;
            hidden_.erase(it);
            fault("the modal window " + w->className() + " runs where nobody sees it");
            ui_.viewClosed(*w);
        }
    }

    // Answers whatever runs modally and is not the window swept.
    void answer() {
        unseen();
        QWidget* m = QApplication::activeModalWidget();
        if (!m || qobject_cast<QProgressDialog*>(m)) return;
        if (auto* box = qobject_cast<QMessageBox*>(m)) {
            if (box->property("sweep_answered").toBool()) return;
            box->setProperty("sweep_answered", true);
            const std::string title = box->windowTitle().toStdString(), text = box->text().toStdString();
            if (log) std::fprintf(stderr, "  [%s] box %s: %s\n", pressLabel, title.c_str(), text.c_str());
            if (title == "系统错误") fault("a throw: " + text);
            // A failure marks the press and every press it runs in; success said after a
            // failure of the same press is a failure reported as success.
            const bool failure =
                box->icon() == QMessageBox::Critical || text.find("失败") != std::string::npos;
            const bool success = !failure && (text.find("成功") != std::string::npos ||
                                              text.find("完成") != std::string::npos ||
                                              text.find("完毕") != std::string::npos);
            if (failure) failed_.assign(failed_.size(), true);
            if (success && !failed_.empty() && failed_.back())
                fault("success reported after a failure: " + title + ": " + text);
            // Retrying again and again would be the sweep's own endless loop.
            QAbstractButton* b = box->escapeButton();
            if (confirm && !box->buttons().isEmpty()) {
                const QList<QAbstractButton*> all = box->buttons();
                QAbstractButton* first = all.front();
                for (QAbstractButton* x : all)
                    if (x->x() < first->x()) first = x;
                if (first->text() != "重试") b = first;
            }
            if (!b && !box->buttons().isEmpty()) b = box->buttons().front();
            if (b) b->click();
            return;
        }
        if (const Window* w = ui_.modelOf(m)) {
            if (w->className() == target) return;
            if (m->property("sweep_answered").toBool()) return;
            m->setProperty("sweep_answered", true);
            if (log) std::fprintf(stderr, "  [%s] modal window %s\n", pressLabel, w->className().c_str());
            auto* win = const_cast<Window*>(w);
            const long serial = win->serial();
            const int depth = depth_ + 1;
            const std::string path = pressLabel;
            QTimer::singleShot(0, [this, win, serial, depth, path] {
                if (!rt::ui::isValid(win) || win->serial() != serial) return;
                // A window opened by a press has its own buttons pressed too, a step deeper.
                if (depth <= kMaxDepth) pressAll(*win, depth, path + " > ");
                if (rt::ui::isValid(win) && win->serial() == serial)
                    gui::guarded([&] { rt::ui::runScript([&] { win->closeWindow(); }); });
                if (rt::ui::isValid(win) && win->serial() == serial) ui_.viewClosed(*win);
            });
            return;
        }
        if (auto* fd = qobject_cast<QFileDialog*>(m)) {
            if (fd->property("sweep_answered").toBool()) return;
            fd->setProperty("sweep_answered", true);
            if (log)
                std::fprintf(stderr, "  [%s] file dialog \"%s\"\n", pressLabel,
                             fd->windowTitle().toStdString().c_str());
            if (confirm) chooseInWork(*fd);
            if (fd->isVisible()) fd->reject();
            return;
        }
        if (auto* d = qobject_cast<QDialog*>(m)) {
            if (log)
                std::fprintf(stderr, "  [%s] dialog %s \"%s\"\n", pressLabel, m->metaObject()->className(),
                             d->windowTitle().toStdString().c_str());
            d->reject();
        }
    }

    std::function<void()> restart;
    // Every button is clicked twice, as in a double-click.
    bool twice = false;
    // The windows a press opens stay open (not swept, not closed).
    bool keep = false;

    // Where confirmed file dialogs point: a folder, a new file to save, the first file there
    // that the dialog's filter takes to open (what earlier presses saved).
    std::string work;
    void chooseInWork(QFileDialog& d) {
        QString path;
        if (d.fileMode() == QFileDialog::Directory) {
            path = QString::fromStdString(work);
        } else if (d.acceptMode() == QFileDialog::AcceptSave) {
            path = QString::fromStdString(work + "saved-" + std::to_string(++saved_));
            if (!d.defaultSuffix().isEmpty()) path += "." + d.defaultSuffix();
        } else {
            const QString filter = d.selectedNameFilter();
            const int open = filter.lastIndexOf('('), close = filter.lastIndexOf(')');
            const QStringList patterns =
                open >= 0 && close > open
                    ? filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts)
                    : QStringList{"*"};
            const QStringList found = QDir(QString::fromStdString(work)).entryList(patterns, QDir::Files);
            if (found.isEmpty()) return;
            path = QString::fromStdString(work) + found[pick_++ % found.size()];
        }
        if (log) std::fprintf(stderr, "    chosen %s\n", path.toStdString().c_str());
        d.setDirectory(QFileInfo(path).absolutePath());
        d.selectFile(path);
        static_cast<QDialog&>(d).accept();  // the dialog checks the choice as its button does
    }

    // One press: the label set, the time watched; the windows it opened have their buttons
    // pressed (up to kMaxDepth) and are closed again, as a person closes them.
    void press(const std::string& label, const std::function<void()>& act) {
        const std::string saved = pressLabel;
        const long long savedStart = pressStartedMs;
        setLabel(label);
        if (log) std::fprintf(stderr, "press %s\n", pressLabel);
        std::set<long> before;
        for (Window* w : rt::ui::openWindows()) before.insert(w->serial());
        ++presses;
        pressStartedMs = nowMs();
        failed_.push_back(false);
        try {
            act();
            settle();
        } catch (const std::exception& e) {
            fault(std::string("a throw: ") + e.what());
        }
        failed_.pop_back();
        if (log && nowMs() - pressStartedMs > 300)
            std::fprintf(stderr, "  [%s] took %lld ms\n", pressLabel, nowMs() - pressStartedMs);
        for (Window* w : rt::ui::openWindows()) {
            if (keep || before.count(w->serial()) || w->className() == target || w->isModal()) continue;
            const long serial = w->serial();
            if (depth_ + 1 <= kMaxDepth) pressAll(*w, depth_ + 1, label + " > ");
            if (rt::ui::isValid(w) && w->serial() == serial)
                gui::guarded([&] { rt::ui::runScript([&] { w->closeWindow(); }); });
        }
        QApplication::processEvents();
        setLabel(saved);
        pressStartedMs = savedStart;
    }

    // The buttons of a window opened by a press, each once while it stays open.
    void pressAll(Window& w, int depth, const std::string& path) {
        const int savedDepth = depth_;
        depth_ = depth;
        const long serial = w.serial();
        std::vector<Target> list = targets(w);
        arrange(list);
        for (const Target& t : list) {
            if (!rt::ui::isValid(&w) || w.serial() != serial) break;
            if (!t.enabled(w)) continue;
            press(path + w.className() + " / " + t.id, [&] { t.act(w); });
        }
        depth_ = savedDepth;
    }

    // Every visible, enabled button of the window, and on a frame every menu item.
    std::vector<Target> targets(Window& w) {
        std::vector<Target> out;
        for (rt::ui::Control* c : w.allControls()) {
            if (c->kind() != rt::ui::ControlKind::CommandButton &&
                c->kind() != rt::ui::ControlKind::PictureButton)
                continue;
            const std::string name = c->name();
            auto widget = [this, name](Window& win) -> QWidget* {
                rt::ui::Control* ctl = nullptr;
                for (rt::ui::Control* x : win.allControls())
                    if (x->name() == name) ctl = x;
                QWidget* q = ctl ? ui_.widgetFor(*ctl) : nullptr;
                return q && q->isVisible() && q->isEnabled() ? q : nullptr;
            };
            out.push_back({name + " \"" + c->text() + "\"",
                           [widget](Window& win) { return widget(win) != nullptr; },
                           [this, widget](Window& win) {
                               const long serial = win.serial();
                               if (QWidget* q = widget(win)) guitest::click(q);
                               // The second click of a double-click, once the first has done.
                               if (!twice || !rt::ui::isValid(&win) || win.serial() != serial) return;
                               settle();
                               if (QWidget* q = widget(win)) guitest::click(q);
                           }});
        }
        if (rt::ui::Menu* menu = w.menu()) {
            std::function<void(const rt::ui::MenuItem&, const std::string&)> walk =
                [&](const rt::ui::MenuItem& item, const std::string& path) {
                    for (const auto& it : item.items()) {
                        if (it->isSeparator()) continue;
                        const std::string p = path.empty() ? it->name() : path + "." + it->name();
                        const std::string shown = it->text();
                        if (!it->items().empty()) {
                            walk(*it, p);
                            continue;
                        }
                        auto action = [this, p](Window& win) -> QAction* {
                            rt::ui::MenuItem* mi = win.menu() ? win.menu()->find(p) : nullptr;
                            gui::WindowView* v = ui_.view(win);
                            if (!mi || !v) return nullptr;
                            for (rt::ui::MenuItem* up = mi; up && up != win.menu(); up = up->parent())
                                if (!up->visible() || !up->enabled()) return nullptr;
                            QAction* a = v->actionFor(*mi);
                            return a && a->isVisible() && a->isEnabled() ? a : nullptr;
                        };
                        out.push_back({"menu " + p + " \"" + shown + "\"",
                                       [action](Window& win) { return action(win) != nullptr; },
                                       [action](Window& win) {
                                           if (QAction* a = action(win)) a->trigger();
                                       }});
                    }
                };
            walk(*menu, "");
        }
        return out;
    }

    // Every window closes; the frame opens again, as after a start, unless it is the one swept.
    void reset() {
        rt::ui::closeAll();
        QApplication::processEvents();
        // After 退出 the program starts again, connecting as it starts.
        if (!rt::app().sqlca.connected() && restart) restart();
        if (target == kFrame || !rt::ui::isRegistered(kFrame)) return;
        setLabel(target + " / opening the frame");
        gui::guarded([&] { rt::ui::runScript([&] { rt::ui::open(kFrame); }); });
        QApplication::processEvents();
    }

    // Opens the class as often as its buttons close it, until every button has been pressed.
    void sweep(const std::string& cls) {
        std::unique_ptr<Window> probe = rt::ui::construct(cls);
        const bool response = probe->type() == rt::ui::WindowType::Response;
        probe.reset();
        target = cls;
        std::set<std::string> done;
        std::vector<Target> list;
        bool listed = false;
        int pressed = 0;
        auto session = [&](Window& w) {
            const long serial = w.serial();
            if (!listed) {
                list = targets(w);
                arrange(list);
                listed = true;
            }
            for (const Target& t : list) {
                if (!rt::ui::isValid(&w) || w.serial() != serial) return;
                if (done.count(t.id)) continue;
                done.insert(t.id);
                if (!t.enabled(w)) continue;
                ++pressed;
                press(cls + " / " + t.id, [&] { t.act(w); });
            }
        };
        for (int round = 0; round < 40; ++round) {
            setLabel(cls + " / opening");
            pressStartedMs = nowMs();
            QTimer start;
            if (response) {
                start.setSingleShot(true);
                QObject::connect(&start, &QTimer::timeout, [&] {
                    if (Window* w = rt::ui::find(cls)) {
                        session(*w);
                        if (rt::ui::isValid(w))
                            gui::guarded([&] { rt::ui::runScript([&] { w->closeWindow(); }); });
                        if (rt::ui::isValid(w)) ui_.viewClosed(*w);
                    }
                });
                start.start(30);
            }
            try {
                gui::guarded([&] { rt::ui::runScript([&] { rt::ui::open(cls); }); });
            } catch (const std::exception& e) {
                fault(std::string("a throw: ") + e.what());
            }
            settle();
            pressStartedMs = 0;
            if (!response) {
                Window* w = rt::ui::find(cls);
                if (!w) break;
                session(*w);
            }
            if (listed && done.size() >= list.size()) break;
            if (!listed) break;  // never opened
            reset();
        }
        target.clear();
        if (log && !listed) std::fprintf(stderr, "%s: did not open\n", cls.c_str());
        if (log && listed) std::fprintf(stderr, "%s: %d of %zu pressed\n", cls.c_str(), pressed, list.size());
    }

    // Every window the frame's menu opens, open together; then their buttons pressed in turns,
    // one window after the other, each brought to the front as a click on it would.
    void together() {
        target = kFrame;
        reset();
        setLabel("together / opening the frame");
        gui::guarded([&] { rt::ui::runScript([&] { rt::ui::open(kFrame); }); });
        Window* frame = rt::ui::find(kFrame);
        if (!frame) return fault("the frame did not open");
        keep = true;
        for (const Target& t : targets(*frame))
            if (t.id.rfind("menu m_exit ", 0) != 0 && t.enabled(*frame))
                press("together / " + t.id, [&] { t.act(*frame); });
        keep = false;
        struct Open {
            Window* w;
            long serial;
            std::vector<Target> list;
        };
        std::vector<Open> open;
        for (Window* w : rt::ui::openWindows())
            if (w != frame) open.push_back({w, w->serial(), targets(*w)});
        for (Open& o : open) arrange(o.list);
        for (std::size_t turn = 0;; ++turn) {
            bool any = false;
            for (Open& o : open) {
                if (turn >= o.list.size() || !rt::ui::isValid(o.w) || o.w->serial() != o.serial) continue;
                any = true;
                if (!o.list[turn].enabled(*o.w)) continue;
                Window* w = o.w;
                ui_.activateWindow(*w);
                press("together / " + w->className() + " / " + o.list[turn].id,
                      [&] { o.list[turn].act(*w); });
            }
            if (!any) break;
        }
        target.clear();
    }

private:
    int depth_ = 0;  // of the press running: 0 on the window swept
    int saved_ = 0, pick_ = 0;
    std::map<long, long long> hidden_;  // modal windows not on the screen: since when
    std::vector<bool> failed_;          // of the presses running, innermost last: a failure was shown
    SweepUi& ui_;
    QTimer timer_;
};

std::string firstValue(const std::string& sql) {
    auto c = rt::app().sqlca.open(sql);
    if (!c) return "(" + rt::app().sqlca.SQLErrText + ")";
    std::vector<rt::Value> row;
    if (c->fetch(row) != 0 || row.empty()) return "";
    return row[0].toString();
}

TEST(Sweep, EveryButtonOfEveryWindowInAnyOrder) {
    guitest::qapp();
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) signal(sig, onFatalSignal);
    StallWatch stalls;
    SweepUi ui;
    rt::ui::setUi(&ui);
    Sweep sweep(ui);
    vorn::test::TempDir work;
    sweep.work = work.path();
    // What a person may pick in a file dialog: the code packages, a file that only looks like a
    // package, an empty one (and what the sweep's saves leave there).
    for (const auto& e : std::filesystem::directory_iterator(rt::defaultDataDir() + "resources/codepackages"))
        std::filesystem::copy_file(e.path(), work.path() + e.path().filename().string());
    vorn::test::writeFile(work.path() + "broken.zip", "PK\x03\x04 not a whole archive");
    vorn::test::writeFile(work.path() + "empty.zip", "");
    // VORN11_SWEEP_ONLY=part sweeps only the classes whose name holds it; VORN11_SWEEP_LOG=1
    // writes every press and every answer to stderr.
    const char* only = std::getenv("VORN11_SWEEP_ONLY");
    struct Pass {
        vorn::test::Registration registration;
        int order;
        bool confirm;
        bool readOnly;  // every write refused, as by a database that cannot be written
        bool twice;     // every button double-clicked
    };
    // A unit's installation with one full record: the buttons in the window's order with every
    // question refused, then in the reverse order with every question confirmed; an agency's
    // installation with the buttons shuffled, double-clicked, and every question confirmed; the
    // unit's again with every write refused, where no success may follow a failure.
    for (const Pass& pass : {Pass{vorn::test::Registration::Unit, 0, false, false, false},
                             Pass{vorn::test::Registration::Unit, -1, true, false, false},
                             Pass{vorn::test::Registration::Agency, 7, true, false, true},
                             Pass{vorn::test::Registration::Unit, 11, true, true, false}}) {
        vorn::test::AppFolder folder{
            {.database = vorn::test::Database::Starter, .registration = pass.registration}};
        guitest::fillSampleRecord(rt::app().sqlca);
        auto refuseWrites = [&pass] {
            if (pass.readOnly) rt::app().sqlca.execute("PRAGMA query_only = 1");
        };
        sweep.restart = [&folder, refuseWrites] {
            folder.enter();
            refuseWrites();
        };
        sweep.confirm = pass.confirm;
        sweep.order = pass.order;
        sweep.twice = pass.twice;
        for (const std::string& cls : rt::ui::registeredClasses()) {
            if (cls.rfind("w_gui_", 0) == 0) continue;
            if (only && *only && cls.find(only) == std::string::npos) continue;
            refuseWrites();
            sweep.target = cls;
            sweep.reset();
            sweep.sweep(cls);
            sweep.target.clear();
            rt::ui::closeAll();
            QApplication::processEvents();
            setLabel(cls + " / afterwards");
            rt::db::Transaction& db = rt::app().sqlca;
            // 退出 ends the program, and its connection with it.
            if (!db.connected()) {
                if (cls != kFrame) sweep.fault("the connection to the database was left closed");
                sweep.restart();
            }
            if (db.inTransaction()) {
                sweep.fault("a transaction was left open");
                db.rollback();
            }
            const std::string check = firstValue("PRAGMA integrity_check");
            if (check != "ok") sweep.fault("integrity check: " + check);
        }
        refuseWrites();
        sweep.together();
        rt::ui::closeAll();
        QApplication::processEvents();
        const std::string check = firstValue("PRAGMA integrity_check");
        if (check != "ok") sweep.fault("integrity check: " + check);
        if (rt::app().sqlca.inTransaction()) sweep.fault("a transaction was left open");
    }
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
    std::string all;
    for (const std::string& f : sweep.faults) all += "\n  " + f;
    EXPECT_TRUE(sweep.faults.empty()) << sweep.faults.size() << " faults:" << all;
    if (!only) EXPECT_GT(sweep.presses, 1000);
}

}  // namespace
