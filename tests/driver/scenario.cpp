/*
 * Plays scenario files, which are YAML lists of steps, against the program running inside this
 * process, and reports the first step that does not come out as written. A Session makes a
 * temporary installation, installs a scripted UI (or the Qt front end over it), starts the program
 * and sends each step through a table of verbs to a method that acts or checks. Failures travel as
 * exceptions: a verb throws, runSteps adds the step's place, and run turns the result into text.
 * Expectations for messages, dialogs and modal windows have to be given before the step that
 * brings them up, since the UI answers from them while that step is still running. Most verbs have
 * two paths, one calling the window model directly and one driving the screen through the front
 * end. The last functions run whole lists of files, the second copy of the program, and the
 * loading of its libraries.
 */
#include "tests/driver/scenario.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/files.h"
#include "runtime/formats/detail.h"
#include "runtime/formats/docx.h"
#include "runtime/gbk.h"
#include "runtime/ini.h"
#include "runtime/print/compose.h"
#include "runtime/print/document.h"
#include "runtime/print/printer.h"
#include "runtime/structures.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "shell/vorn11.h"
#include "tests/driver/driver_ui.h"
#include "tests/driver/front_end.h"
#include "tests/driver/server_db.h"
#include "tests/support/zip_end.h"

namespace fs = std::filesystem;

namespace drive {

namespace {

using rt::ui::Control;
using rt::ui::Window;

// The user id of another account, of no person of this machine.
constexpr unsigned kAnotherAccount = 54321;

// A step did not do what the scenario says.
struct StepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure with the step it happened in.
struct Located : std::runtime_error {
    // Kept apart from StepFailure so that runSteps can tell a failure that already carries its
    // place from a bare one, and put the outer step in front of the inner one instead of losing
    // it.
    Located(std::string where, const std::string& what) : std::runtime_error(what), where(std::move(where)) {}
    std::string where;
};

// The noreturn mark lets functions such as flag and number end on a call to this without a return
// statement after it.
[[noreturn]] void fail(const std::string& what) { throw StepFailure(what); }

// Flow style keeps a whole step, nested maps and lists included, in the inline form, which suits
// the step labels that runSteps builds from it.
std::string flow(const YAML::Node& n) {
    YAML::Emitter e;
    e.SetMapFormat(YAML::Flow);
    e.SetSeqFormat(YAML::Flow);
    e << n;
    return e.c_str();
}

// A scalar as text; a YAML null is "~", as the checks show nulls.
std::string text(const YAML::Node& n, const char* what) {
    // An absent node reads the same as a null one, so callers that must tell them apart test the
    // node first or go through need. A scalar written as "~" in quotes gives the same text too, so
    // a check cannot tell a stored "~" from a null.
    if (!n || n.IsNull()) return "~";
    if (!n.IsScalar()) fail(std::string(what) + " must be a text");
    return n.Scalar();
}

// A key that is present with a null value passes, because yaml-cpp counts such a node as defined.
// That lets expect_dialog require an `answer` and still accept `answer: ~`.
const YAML::Node need(const YAML::Node& map, const char* key) {
    if (!map.IsMap() || !map[key]) fail(std::string("the step needs \"") + key + "\"");
    return map[key];
}

std::string needText(const YAML::Node& map, const char* key) { return text(need(map, key), key); }

// The words are compared exactly, so "True" or "1" is refused. A null arrives here as "~" and is
// refused as well.
bool flag(const YAML::Node& n, const char* what) {
    std::string s = text(n, what);
    if (s == "true" || s == "yes") return true;
    if (s == "false" || s == "no") return false;
    fail(std::string(what) + " must be true or false");
}

long number(const YAML::Node& n, const char* what) {
    std::string s = text(n, what);
    try {
        std::size_t used = 0;
        long v = std::stol(s, &used);
        // stol stops at the first character it cannot use, so the count of characters read is
        // compared with the length: "12px" reads 12 with two of four characters used and is
        // refused. Text with no digits and numbers out of range throw, and end in the same failure
        // below.
        if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
    fail(std::string(what) + " must be a number, not \"" + s + "\"");
}

// "{app}" and "{work}" in a typed text stand for the application and the work folder (ending in "/");
// "{home}" for the work folder as the drive list shows the home folder (no trailing "/").
std::string expand(std::string s, const std::string& app, const std::string& work) {
    // The guard matters because size() - 1 on an empty string would wrap round. With work
    // "/tmp/d/work/", {home} becomes "/tmp/d/work".
    const std::string home = work.empty() ? work : work.substr(0, work.size() - 1);
    for (auto [token, folder] :
         {std::pair<const char*, const std::string*>{"{app}", &app}, {"{work}", &work}, {"{home}", &home}}) {
        std::string t = token;
        // The search goes on behind the folder just put in, not from its start. A folder whose own
        // name contained the token would otherwise be expanded again without end.
        for (std::size_t at = s.find(t); at != std::string::npos; at = s.find(t, at + folder->size()))
            s.replace(at, t.size(), *folder);
    }
    return s;
}

std::string shown(const rt::Value& v) { return v.isNull() ? "~" : v.toString(); }

// A drop-down's items as its list would show them: what fits the box's width less its margins
// in the windows' 13-pixel font (a Chinese character 13 pixels, a half-width one 6.5), the
// blanks at the end not seen.
std::vector<std::string> shownItems(const rt::ui::DropDownListBox& ddlb) {
    // Counted in half-width characters of 6.5 pixels, hence times 2 over 13. A box 138 wide leaves
    // 130 pixels, which is room for 20 half-width or 10 Chinese characters. A box narrower than
    // its margins gets 0, not a negative number that would turn into a huge size below.
    const int room = std::max(0, (ddlb.width() - 8) * 2 / 13);
    std::vector<std::string> out;
    for (const std::string& item : ddlb.items()) {
        // The room in half-width characters serves as a number of bytes, since in GBK a Chinese
        // character takes two bytes and is drawn twice as wide as an ASCII one.
        std::string t = rt::gbk::leftBytes(item, static_cast<std::size_t>(room));
        while (!t.empty() && t.back() == ' ') t.pop_back();
        out.push_back(t);
    }
    return out;
}

// The items a drop-down cell's list offers; nullopt for a cell without a list.
std::optional<std::vector<rt::dw::CodeItem>> listItems(rt::ui::DataWindowControl& dw, int col) {
    // Column numbers count from 1 and the definition's vector from 0. The callers must pass a
    // column that exists, as column() makes sure of for those named in a step.
    const rt::dw::EditStyle& edit = dw.definition().columns[static_cast<std::size_t>(col - 1)].edit;
    if (edit.kind == rt::dw::EditStyle::DropDownList) return edit.items;
    if (edit.kind != rt::dw::EditStyle::DropDownDW) return std::nullopt;
    std::vector<rt::dw::CodeItem> items;
    // A cell of this kind whose child is missing gives an empty list, not nullopt, so it still
    // counts as a cell with a list that offers nothing.
    if (rt::dw::DataWindow* child = dw.getChild(dw.columnName(col)))
        for (long r = 1; r <= child->rowCount(); ++r)
            items.push_back({shown(child->getItemString(r, edit.displayColumn)),
                             shown(child->getItemString(r, edit.dataColumn))});
    return items;
}

// The items of a drop-down cell that takes no typing; nullopt for a cell that takes typing.
std::optional<std::vector<rt::dw::CodeItem>> choices(rt::ui::DataWindowControl& dw, int col) {
    // Tested before the list is built: a cell that takes typing is handled as text by the callers
    // even when it also has a list.
    if (dw.definition().columns[static_cast<std::size_t>(col - 1)].edit.allowEdit) return std::nullopt;
    return listItems(dw, col);
}

// Keys typed into such a cell choose, as in its list, the first item from the one shown on whose
// name begins with them: its code (the one shown when none does).
std::optional<std::string> keyedChoice(rt::ui::DataWindowControl& dw, const std::string& typed) {
    const std::optional<std::vector<rt::dw::CodeItem>> items = choices(dw, dw.getColumn());
    if (!items) return std::nullopt;
    const rt::Value v = dw.getItem(dw.getRow(), dw.getColumn());
    // While the cell is being edited its pending text is the current choice, not the value in the
    // buffer, so that keys typed one after another go on from the last choice. A null counts as
    // the empty code.
    const std::string now = dw.editing() ? dw.editText() : v.isNull() ? std::string() : v.toString();
    // Stays 0 when the current value is no code of the list, so the search then starts at the top.
    // If a code occurs twice, the last place it stands counts.
    std::size_t from = 0;
    for (std::size_t i = 0; i < items->size(); ++i)
        if ((*items)[i].code == now) from = i;
    for (std::size_t k = 0; k < items->size(); ++k) {
        // Goes once round the list and starts with the current item itself: with four items and
        // from at 2 the order is 2, 3, 0, 1. Typing the beginning of the name already shown
        // therefore keeps it. An empty list skips the loop, so the remainder is not taken by zero.
        const rt::dw::CodeItem& i = (*items)[(from + k) % items->size()];
        if (i.display.rfind(typed, 0) == 0) return i.code;
    }
    return now;
}

// The text a cell being edited shows: a drop-down's name for the code chosen.
std::string editShown(rt::ui::DataWindowControl& dw) {
    // The edit holds the code, so the name has to be looked up. A code that is not in the list is
    // shown as it is, and so is the text of a cell that takes typing.
    if (const auto items = choices(dw, dw.getColumn()))
        for (const auto& i : *items)
            if (i.code == dw.editText()) return i.display;
    return dw.editText();
}

// Gives rows in the form [["a", "b"], ["c"]] for failure texts. Quotes inside a value are not
// escaped, so the result is for reading and not for parsing.
std::string quoted(const std::vector<std::vector<std::string>>& rows) {
    std::string s = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        s += i ? ", [" : "[";
        for (std::size_t j = 0; j < rows[i].size(); ++j) s += (j ? ", \"" : "\"") + rows[i][j] + "\"";
        s += "]";
    }
    return s + "]";
}

// "Shift+Tab" has no entry, since it is no single Key here: Session::key sorts it out before
// asking. The names are case-sensitive, and an unknown one fails the step.
rt::ui::Key keyNamed(const std::string& name) {
    static const std::map<std::string, rt::ui::Key> keys = {
        {"Enter", rt::ui::Key::Enter}, {"Tab", rt::ui::Key::Tab},       {"Escape", rt::ui::Key::Escape},
        {"Up", rt::ui::Key::Up},       {"Down", rt::ui::Key::Down},     {"Left", rt::ui::Key::Left},
        {"Right", rt::ui::Key::Right}, {"PageUp", rt::ui::Key::PageUp}, {"PageDown", rt::ui::Key::PageDown},
        {"Home", rt::ui::Key::Home},   {"End", rt::ui::Key::End},       {"Delete", rt::ui::Key::Delete},
        {"F1", rt::ui::Key::F1},       {"Ctrl+Z", rt::ui::Key::Undo}};
    auto it = keys.find(name);
    if (it == keys.end()) fail("no key \"" + name + "\"");
    return it->second;
}

// With VORN11_DRIVE_TRACE set, each step is written to standard error as it begins.
bool trace() {
    // Read once, at the first call, so a change to the environment during the run has no effect.
    static const bool on = std::getenv("VORN11_DRIVE_TRACE") != nullptr;
    return on;
}

// With VORN11_DRIVE_PAUSE set to milliseconds, the front end shows the screen that long after
// each step, for a person (or a screen grabber) to look at it.
void pauseForEyes() {
    // Read once like the trace switch. atoi gives 0 for text that is no number, which the test
    // below takes as no pause.
    static const int ms = [] {
        const char* v = std::getenv("VORN11_DRIVE_PAUSE");
        return v ? std::atoi(v) : 0;
    }();
    if (ms <= 0) return;
    // Events are processed during the wait instead of sleeping, so the windows go on painting and
    // answering while someone looks.
    QElapsedTimer t;
    t.start();
    // own time: the look
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::string makeTempFolder(const char* prefix) {
    // mkdtemp writes the chosen name over the six X in place, so it needs the string's own
    // writable buffer. The slash is added afterwards, because the folders in this code end in "/"
    // and file names are simply appended to them.
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    return tmpl + "/";
}

// One scenario file played on the program.
// Input to a window that long work holds meanwhile.
struct HeldByWork {};

// Owns what one scenario needs: its folders, the UI with the expectations and records, the program
// object and the connections. The use is construct, run once, then read kept(). The session
// changes state of the whole process (the installed UI, HOME, the application's connection), so
// two sessions must not overlap; runScenario ends one before the next begins.
class Session {
public:
    // The scenario's folder is made absolute at once, so that files named next to the scenario are
    // found whatever the current directory is later. The front end is built on ui_, which gives
    // both modes the same expectations, reports and records of prints.
    Session(std::string file, const Options& o) : file_(std::move(file)), options_(o) {
        scenarioDir_ = fs::absolute(fs::path(file_)).parent_path().string() + "/";
        ui_.realPrint = o.realPrint;
        if (o.gui) front_ = std::make_unique<FrontEnd>(ui_);
    }
    // run has normally called finish already; this call covers the ways out of run that return
    // early. A second call finds the UI put back and nothing left to take down.
    ~Session() { finish(); }

    // Returns the failures; empty when the scenario passed.
    std::vector<std::string> run();
    // The folders left behind for --keep.
    const std::vector<std::string>& kept() const { return notes_; }

private:
    // Folders.
    void makeInstallation();
    // appDefault picks the folder for a path with no prefix: the application folder when true, the
    // scenario's own folder when false.
    std::string resolve(const std::string& path, bool appDefault) const;

    // The program.
    void start();
    void stop();
    void finish();

    void runSteps(const YAML::Node& steps, const std::string& label);
    void step(const YAML::Node& s);

    // Lookups.
    Window& window(const std::string& cls) const;
    Control& control(const std::string& path) const;
    Control& inputControl(const std::string& path) const;
    rt::ui::DataWindowControl& dataWindow(const std::string& path) const;
    int column(rt::ui::DataWindowControl& dw, const YAML::Node& step) const;
    long row(rt::ui::DataWindowControl& dw, const YAML::Node& step) const;
    rt::db::Transaction& database();

    // Verbs.
    void sql(const YAML::Node& v);
    void checkSql(const YAML::Node& v);
    void ini(const YAML::Node& v, bool check);
    void copy(const YAML::Node& v);
    void permissions(const YAML::Node& v);
    void specialFile(const YAML::Node& v);
    void checkFile(const YAML::Node& v);
    void open(const YAML::Node& v);
    void retrieve(const YAML::Node& v);
    void menu(const std::string& path);
    void toolbar(const std::string& path);
    void close(const std::string& cls);
    void wheel(const YAML::Node& v);
    void shell(const YAML::Node& v);
    void move(const YAML::Node& v);
    void minimize(const std::string& cls);
    void click(const YAML::Node& v);
    void dblclick(const YAML::Node& v);
    void type(const YAML::Node& v);
    void select(const YAML::Node& v);
    void drag(const YAML::Node& v);
    void key(const YAML::Node& v);
    void keys(const YAML::Node& v);
    void expectMessage(const YAML::Node& v);
    void expectDialog(const YAML::Node& v);
    void onModal(const YAML::Node& v);
    void atYield(const YAML::Node& v);
    void check(const YAML::Node& v);
    std::string cellText(rt::ui::DataWindowControl& dw, long r, int col, bool shows, const std::string& model,
                         const std::string& want);
    void printText(const YAML::Node& v);
    void printSettings(const YAML::Node& v);
    void checkPrints(const YAML::Node& v);
    void checkPrint(const YAML::Node& v);
    void checkOpened(const YAML::Node& v);
    void checkPdf(const YAML::Node& v);
    void checkPdfSizes(const YAML::Node& v, std::vector<std::string> args, const std::string& path,
                       const std::string& where,
                       const std::function<std::vector<std::string>(const YAML::Node&, const char*)>& parts);
    void checkPreview(const YAML::Node& v);
    void desktop(const YAML::Node& v);
    void checkDocx(const YAML::Node& v);
    void checkXls(const YAML::Node& v);
    void restart(const YAML::Node& v);
    void secondStart(const YAML::Node& v);
    void server(const YAML::Node& v);

    std::string file_;
    // The windows the person minimised on the window model (which has no such state), each as
    // it was then: a window brought forward is back.
    std::map<const Window*, long> minimized_;
    // isValid comes before the pointer is followed, because the map may still hold windows that
    // are gone. The serial must match as well: a window found at the same address with another
    // serial is not the one that was minimised. The loop then counts a window as minimised when an
    // MDI frame recorded here still is.
    bool minimizedNow(const Window* w) const {
        auto it = minimized_.find(w);
        if (it != minimized_.end() && rt::ui::isValid(w) && w->isOpen() && w->serial() == it->second)
            return true;
        // minimised with the frame
        for (const auto& [m, serial] : minimized_)
            if (m != w && rt::ui::isValid(m) && m->isOpen() && m->serial() == serial &&
                m->type() == rt::ui::WindowType::MdiFrame)
                return true;
        return false;
    }
    Options options_;
    std::string scenarioDir_;
    std::string root_;  // the session's own temporary folder ("" with --app and nothing made)
    std::string app_;   // the application folder, ending in "/"
    std::string work_;  // a folder that outlives the installations of the scenario
    // Counts the installations made so far. It gives later application folders their own names and
    // limits --app to the first.
    int installations_ = 0;
    DriverUi ui_;
    // The UI that was installed before this session's, put back by finish. It means something only
    // while uiInstalled_ is true.
    rt::ui::Ui* before_ = nullptr;
    bool uiInstalled_ = false;
    std::unique_ptr<shell::vorn11> program_;
    // A connection of the driver's own for sql and check_sql while the program has none. It
    // belongs to the current installation, so start and stop drop it.
    std::unique_ptr<rt::db::Transaction> ownDb_;
    // Made with the first installation when a server is named, and kept over restarts, so that
    // later fresh installations get their databases from the same object.
    std::unique_ptr<ServerDatabases> server_;
    std::vector<std::string> notes_;   // what --keep prints
    // Declared after ui_, which it was built on, so that it is also destroyed before it.
    std::unique_ptr<FrontEnd> front_;  // the steps played on the Qt front end
};

// Called once by run and again by a restart with fresh: true. Each call points app_ to the folder
// the program will start in next, while root_ and work_ are made the first time and kept, so files
// in the work folder are there after a fresh restart. Failures are thrown as plain runtime errors;
// run and runSteps add where they happened.
void Session::makeInstallation() {
    const std::string data = rt::app().dataDir.empty() ? rt::defaultDataDir() : rt::app().dataDir;
    if (root_.empty()) root_ = makeTempFolder("vorn11-drive-");
    if (work_.empty()) {
        work_ = root_ + "work/";
        fs::create_directories(work_);
        // The scenario's home folder is its work folder: the drive lists offer it as a drive.
        setenv("HOME", work_.substr(0, work_.size() - 1).c_str(), 1);
    }
    // The folder given with --app is used for the first installation alone. A later fresh one must
    // not find the files of the first, so it gets a new folder under root_.
    if (!options_.appDir.empty() && installations_ == 0) {
        app_ = fs::absolute(options_.appDir).string();
        if (app_.back() != '/') app_ += '/';
        fs::create_directories(app_);
    } else {
        // The first folder is "app/". On the next call installations_ is 1, which gives "app2/",
        // then "app3/". The old folders stay until finish removes root_.
        app_ = root_ + "app" + (installations_ ? std::to_string(installations_ + 1) : std::string()) + "/";
        fs::create_directories(app_);
        // An application folder others may write refuses the start: it is the user's alone.
        std::error_code ec;
        fs::permissions(app_, fs::perms::owner_all, ec);
    }
    ++installations_;
    // A profile that is already there, as an --app folder may have, is kept as it is.
    if (!rt::files::fileExists(app_ + "vorn11.ini") &&
        !rt::files::fileCopy(data + "resources/vorn11.ini", app_ + "vorn11.ini", true))
        throw std::runtime_error("cannot copy vorn11.ini from " + data + "resources/");
    // On the test server each installation gets a database from make, and its name and connection
    // go into the profile. The function returns before ensureDatabase, which serves installations
    // without a server.
    if (!options_.server.empty()) {
        if (!server_) server_ = std::make_unique<ServerDatabases>(options_.server);
        const auto [name, connect] = server_->make();
        if (!ServerDatabases::pointProfile(app_ + "vorn11.ini", name, connect))
            throw std::runtime_error("cannot write vorn11.ini");
        return;
    }
    std::string error;
    if (!maintenance::ensureDatabase(app_, &error, data))
        throw std::runtime_error("cannot make the database: " + error);
}

// "app:NAME" in the application folder, "work:NAME" in the scenario's work folder, an absolute
// path as it is; anything else in the application folder or next to the scenario file.
std::string Session::resolve(const std::string& path, bool appDefault) const {
    // The prefixes "app:" and "work:" are 4 and 5 characters long, so "work:out/a.pdf" becomes
    // work_ + "out/a.pdf". They win over appDefault, which lets a step name a file in either
    // folder whatever its verb's default is.
    if (path.rfind("app:", 0) == 0) return app_ + path.substr(4);
    if (path.rfind("work:", 0) == 0) return work_ + path.substr(5);
    if (!path.empty() && path.front() == '/') return path;
    return (appDefault ? app_ : scenarioDir_) + path;
}

// Expects app_ to be a finished installation and the UI to be installed. Both callers run it as a
// script, run through a ScriptScope and restart through runScript. The driver's own connection is
// given up first, because from here on the program may open the database itself.
void Session::start() {
    ownDb_.reset();
    rt::print::setCurrentPrinter("");  // a new process prints on the default printer
    program_ = std::make_unique<shell::vorn11>();
    // The lambda takes a copy of the folder, so a running program keeps its own folder even when
    // app_ is changed for the next installation.
    std::string folder = app_;
    program_->currentDirectory = [folder]() -> std::optional<std::string> { return folder; };
    // The result is not looked at, so a scenario can also play a start that the program itself
    // ends; the messages shown on the way are judged through the expectations.
    program_->open();
}

// The windows go first, while the program object and its connection still exist for whatever their
// closing runs. The connection is closed next and the program object destroyed after that. The
// front end is told last, when no window is left.
void Session::stop() {
    rt::ui::closeAll();
    if (rt::app().sqlca.connected()) rt::app().sqlca.disconnect();
    program_.reset();
    ownDb_.reset();
    if (front_) front_->windowsGone();
}

void Session::finish() {
    stop();
    if (uiInstalled_) {
        // The UI from before is put back while the front end is still alive, because in that mode
        // the installed UI is a part of front_. The other order would leave a pointer to a
        // destroyed object installed.
        rt::ui::setUi(before_);
        uiInstalled_ = false;
    }
    if (front_) {
        front_.reset();
        FrontEnd::release();
    }
    // Goes after stop, so the program and the driver's own connection have let go of the databases
    // by then.
    server_.reset();
    // root_ is empty when no folder was made or it has been removed already. With --keep it stays
    // on the disk for a look afterwards. An application folder given with --app is not made under
    // root_, so its files outlive the session.
    if (root_.empty()) return;
    if (options_.keep) return;
    std::error_code ec;
    fs::remove_all(root_, ec);
    root_.clear();
}

// Returns texts instead of throwing. The first failing step ends the scenario, since later steps
// build on the state it should have left. A file that cannot be read or is no list returns before
// any folder is made or any UI installed.
std::vector<std::string> Session::run() {
    std::vector<std::string> failures;
    YAML::Node doc;
    try {
        doc = YAML::LoadFile(file_);
    } catch (const YAML::Exception& e) {
        return {file_ + ": cannot be read: " + e.what()};
    }
    if (!doc.IsSequence()) return {file_ + ": a scenario is a list of steps"};

    try {
        makeInstallation();
    } catch (const std::exception& e) {
        return {file_ + ": " + e.what()};
    }
    if (options_.keep) notes_.push_back(root_);
    // Scenarios of one command line share this process, so windows left from before are closed
    // under the old UI, ahead of the exchange.
    rt::ui::closeAll();
    before_ = rt::ui::setUi(front_ ? &front_->ui() : &ui_);
    uiInstalled_ = true;

    try {
        try {
            rt::ui::ScriptScope scope;  // posted events of the start run as they do at a start
            start();
        } catch (const std::exception& e) {
            throw Located("the program's start", e.what());
        }
        // Stands outside the block above, so the ScriptScope has ended before the front end
        // settles. Its failures are still named as failures of the start, not of the first step.
        try {
            if (front_) front_->settle();
        } catch (const std::exception& e) {
            throw Located("the program's start", e.what());
        }
        // What the UI recorded as wrong during the start throws nothing by itself, so it is
        // collected here. One report is enough to end the scenario.
        for (auto& r : ui_.takeReports()) throw Located("the program's start", r);
        runSteps(doc, "");
    } catch (const Located& e) {
        failures.push_back(file_ + ": " + e.where + "\n    " + e.what());
    }
    // Unused expectations count only when the steps passed, because after a failure the remaining
    // ones are unused as a matter of course. The windows are closed first, so an expectation that
    // is met during the closing is not listed.
    if (failures.empty()) {
        rt::ui::closeAll();
        for (auto& u : ui_.unused()) failures.push_back(file_ + ": at the end: " + u);
    }
    finish();
    return failures;
}

// Also called from inside a running step: on_modal and at_yield hand over callbacks that play
// their own steps here. Their label goes in front of "step N", so a nested failure names both the
// step that was running and the inner one.
void Session::runSteps(const YAML::Node& steps, const std::string& label) {
    int n = 0;
    for (const YAML::Node& s : steps) {
        ++n;
        // yaml-cpp counts lines from 0 and editors from 1, hence the added one.
        std::string where = label + "step " + std::to_string(n) + " (line " +
                            std::to_string(s.Mark().line + 1) + "): " + flow(s);
        if (trace()) std::fprintf(stderr, "vorn11_drive: %s\n", where.c_str());
        try {
            step(s);
            if (front_) pauseForEyes();
        } catch (const Located& e) {
            // The catch for Located must stand before the one for std::exception, which would also
            // match and drop the inner place. The text then reads as the outer step, "in" and the
            // inner step, followed by the cause.
            throw Located(where + "\n    in " + e.where, e.what());
        } catch (const std::exception& e) {
            throw Located(where, e.what());
        }
        // Taken after each step, so that a message nobody expected is blamed on the step that
        // caused it and does not turn up later. A step that did its own work correctly still fails
        // when there are reports.
        std::vector<std::string> reports = ui_.takeReports();
        if (!reports.empty()) {
            std::string all;
            for (auto& r : reports) all += (all.empty() ? "" : "\n    ") + r;
            throw Located(where, all);
        }
    }
}

// A step is a bare word such as `restart` or a map with exactly one key. For a bare word v stays a
// null node, so a verb that needs arguments fails through need with a message that names the
// missing key.
void Session::step(const YAML::Node& s) {
    std::string verb;
    YAML::Node v;
    if (s.IsScalar()) {
        verb = s.Scalar();
    } else if (s.IsMap() && s.size() == 1) {
        verb = s.begin()->first.Scalar();
        v = s.begin()->second;
    } else {
        fail("a step is a map with one verb");
    }
    // The verbs that share one signature are found here; those that take a plain text or an extra
    // argument are sorted out before the lookup. A new verb with a node as its argument needs its
    // declaration and a line in this table.
    static const std::map<std::string, void (Session::*)(const YAML::Node&)> verbs = {
        {"sql", &Session::sql},
        {"check_sql", &Session::checkSql},
        {"copy", &Session::copy},
        {"permissions", &Session::permissions},
        {"special_file", &Session::specialFile},
        {"check_file", &Session::checkFile},
        {"open", &Session::open},
        {"retrieve", &Session::retrieve},
        {"click", &Session::click},
        {"dblclick", &Session::dblclick},
        {"type", &Session::type},
        {"select", &Session::select},
        {"drag", &Session::drag},
        {"key", &Session::key},
        {"wheel", &Session::wheel},
        {"shell", &Session::shell},
        {"move", &Session::move},
        {"keys", &Session::keys},
        {"expect_message", &Session::expectMessage},
        {"expect_dialog", &Session::expectDialog},
        {"on_modal", &Session::onModal},
        {"at_yield", &Session::atYield},
        {"check", &Session::check},
        {"print_text", &Session::printText},
        {"print_settings", &Session::printSettings},
        {"check_prints", &Session::checkPrints},
        {"check_print", &Session::checkPrint},
        {"check_opened", &Session::checkOpened},
        {"check_pdf", &Session::checkPdf},
        {"check_preview", &Session::checkPreview},
        {"desktop", &Session::desktop},
        {"check_docx", &Session::checkDocx},
        {"check_xls", &Session::checkXls},
        {"restart", &Session::restart},
        {"second_start", &Session::secondStart},
        {"server", &Session::server},
    };
    try {
        // One method serves both verbs, and the flag says whether to write the value or to compare
        // it.
        if (verb == "ini" || verb == "check_ini") return ini(v, verb == "check_ini");
        if (verb == "menu") return menu(text(v, "menu"));
        if (verb == "toolbar") return toolbar(text(v, "toolbar"));
        if (verb == "close") return close(text(v, "close"));
        if (verb == "minimize") return minimize(text(v, "minimize"));
        auto it = verbs.find(verb);
        if (it == verbs.end()) fail("no verb \"" + verb + "\"");
        (this->*(it->second))(v);
    } catch (const HeldByWork&) {
        // dropped: long work runs and takes no input but its own
    }
}

// Lookups.

Window& Session::window(const std::string& cls) const {
    // The check for isOpen is needed besides the null check, since a window object can be found
    // that is not open; steps act on open windows.
    Window* w = rt::ui::find(cls);
    if (!w || !w->isOpen()) fail("the window " + cls + " is not open");
    return *w;
}

Control& Session::control(const std::string& path) const {
    // Split at the first dot, and what follows goes to findControl as a whole. A path without a
    // dot is refused here, while click takes one to mean the window itself and so tests for it
    // before coming here.
    auto dot = path.find('.');
    if (dot == std::string::npos) fail("a control is written window.control, not \"" + path + "\"");
    Window& w = window(path.substr(0, dot));
    Control* c = w.findControl(path.substr(dot + 1));
    if (!c) fail("the window " + w.className() + " has no control " + path.substr(dot + 1));
    return *c;
}

// A control a person can act on now. While long work yields, input to the windows it holds is
// dropped, as the screen drops it: the step does nothing.
Control& Session::inputControl(const std::string& path) const {
    // Uses the plain lookup first, so a wrong name still fails while work is running. heldByWork
    // comes before the other tests, so that a control that is hidden or disabled during the work
    // makes the step drop out and not fail.
    Control& c = control(path);
    if (rt::ui::heldByWork(c.window())) throw HeldByWork{};
    if (!c.shown()) fail(path + " is not shown");
    if (!c.enabled()) fail(path + " is disabled");
    if (!c.acceptsInput()) fail(path + " does not take input (its window is disabled)");
    return c;
}

rt::ui::DataWindowControl& Session::dataWindow(const std::string& path) const {
    auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(&control(path));
    if (!dw) fail(path + " is not a DataWindow");
    return *dw;
}

int Session::column(rt::ui::DataWindowControl& dw, const YAML::Node& step) const {
    std::string name = needText(step, "column");
    // Column numbers start at 1, and a number below that means that the name is unknown.
    int c = dw.columnNumber(name);
    if (c < 1) fail("the DataWindow " + dw.name() + " has no column " + name);
    return c;
}

long Session::row(rt::ui::DataWindowControl& dw, const YAML::Node& step) const {
    long r = number(need(step, "row"), "row");
    // Rows count from 1 in steps as in the DataWindow, so row 0 and the row after the last one
    // fail here, before they reach a call that reads the buffer.
    if (r < 1 || r > dw.rowCount())
        fail("row " + std::to_string(r) + " is not there: " + dw.name() + " has " +
             std::to_string(dw.rowCount()) + " rows");
    return r;
}

// The program's own connection is used while it is open, so a step sees the program's work even
// before it is committed. Without one, the driver connects with the values of the installation's
// profile and keeps that connection for further steps until the next start or stop.
rt::db::Transaction& Session::database() {
    rt::db::Transaction& sqlca = rt::app().sqlca;
    if (sqlca.connected()) return sqlca;
    if (!ownDb_) {
        const std::string ini = app_ + "vorn11.ini";
        const char* profile = "profile vorn11";
        auto t = std::make_unique<rt::db::Transaction>();
        t->DBMS = rt::ini::profileString(ini, profile, "dbms", "");
        t->Database = rt::ini::profileString(ini, profile, "database", "");
        t->UserId = rt::ini::profileString(ini, profile, "userid", "");
        t->DBPass = rt::ini::profileString(ini, profile, "dbpass", "");
        t->DBParm = rt::ini::profileString(ini, profile, "dbparm", "");
        // There is no commit verb and no later commit in this code, so what a sql step changes on
        // this connection has to take effect at once.
        t->AutoCommit = true;
        t->baseFolder = app_;
        if (t->connect() != 0) fail("cannot connect to the database: " + t->SQLErrText);
        // Stored only after connecting has worked, so a failed attempt leaves ownDb_ empty and a
        // later step tries again.
        ownDb_ = std::move(t);
    }
    return *ownDb_;
}

// Verbs.

void Session::sql(const YAML::Node& v) {
    std::string statement = expand(text(v, "sql"), app_, work_);
    rt::db::Transaction& db = database();
    // On the server one statement may be translated into several, run in order; the first that is
    // refused ends the step. Otherwise the statement goes to the database as written.
    for (const std::string& s : server_ ? server_->translate(statement) : std::vector<std::string>{statement})
        if (db.execute(s) == rt::db::kError) fail("the database refused it: " + db.SQLErrText);
}

void Session::checkSql(const YAML::Node& v) {
    std::string query = expand(needText(v, "query"), app_, work_);
    // One cursor is opened, so the first statement of the translation is the query that counts.
    if (server_) query = server_->translate(query).front();
    rt::db::Transaction& db = database();
    auto cursor = db.open(query);
    if (!cursor) fail("the database refused the query: " + db.SQLErrText);
    std::vector<std::vector<std::string>> seen;
    std::vector<rt::Value> row;
    while (cursor->fetch(row) == rt::db::kOk) {
        seen.emplace_back();
        for (auto& x : row) seen.back().push_back(shown(x));
    }
    // With `value`, the first column of the first row is compared and further rows or columns do
    // not matter. With `rows`, the whole result must match in number and order, so a query without
    // a fixed order can fail by chance. Nulls are written ~ in both.
    if (v["value"]) {
        std::string want = text(v["value"], "value");
        if (seen.empty()) fail("the query found no row where \"" + want + "\" was expected");
        if (seen[0].empty() || seen[0][0] != want)
            fail("the query gave \"" + (seen[0].empty() ? std::string() : seen[0][0]) + "\" where \"" + want +
                 "\" was expected");
        return;
    }
    const YAML::Node& rows = need(v, "rows");
    if (!rows.IsSequence()) fail("rows must be a list of rows");
    std::vector<std::vector<std::string>> want;
    for (const auto& r : rows) {
        // A row that is no list stands for a row with one column, so `rows: [a, b]` means the same
        // as `rows: [[a], [b]]`. An empty list says that the query finds nothing.
        want.emplace_back();
        if (r.IsSequence())
            for (const auto& x : r) want.back().push_back(text(x, "a value"));
        else
            want.back().push_back(text(r, "a value"));
    }
    if (seen != want) fail("the query gave " + quoted(seen) + " where " + quoted(want) + " was expected");
}

void Session::ini(const YAML::Node& v, bool checkOnly) {
    std::string section = needText(v, "section"), key = needText(v, "key");
    // For check_ini, `value: ~` says that the key must not be there, since a missing key is turned
    // into "~" below.
    std::string want = needText(v, "value");
    const std::string name = v["file"] ? needText(v, "file") : "vorn11.ini";
    const std::string file = app_ + name;
    if (!checkOnly) {
        if (!rt::ini::setProfileString(file, section, key, want)) fail("cannot write " + file);
        return;
    }
    // Given as the default that comes back when there is no such key. Its first character is a
    // control character, so it is not mistaken for a real value, and a missing key stays distinct
    // from one with an empty value.
    const char* missing = "\x01missing";
    std::string seen = rt::ini::profileString(file, section, key, missing);
    if (seen == missing) seen = "~";
    if (seen != want) fail(name + " has \"" + seen + "\" where \"" + want + "\" was expected");
}

void Session::copy(const YAML::Node& v) {
    // The two ends have different defaults: a source with no prefix is looked for next to the
    // scenario file, where test data lies, and the target goes into the application folder.
    std::string from = resolve(needText(v, "from"), false);
    std::string to = resolve(needText(v, "to"), true);
    if (!rt::files::fileExists(from)) fail("there is no file " + from);
    // The error code is not looked at here; if the folder could not be made, the copy below fails
    // and reports it.
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    if (!rt::files::fileCopy(from, to, false)) fail("cannot copy " + from + " to " + to);
}

// The permission bits of a file or folder, in octal; with owner "another", another account's
// (a test account of no person, which needs root).
void Session::permissions(const YAML::Node& v) {
    const std::string path = resolve(needText(v, "path"), true);
    if (v["owner"]) {
        if (needText(v, "owner") != "another") fail("owner is \"another\"");
        if (::chown(path.c_str(), kAnotherAccount, kAnotherAccount) != 0)
            fail("cannot give " + path + " to another account (run as root)");
    }
    // Read in base 8, so "0755" is 493 in decimal. The key may be left out when only the owner is
    // to change, and the other way round.
    if (v["mode"] &&
        ::chmod(path.c_str(), static_cast<mode_t>(std::stoul(needText(v, "mode"), nullptr, 8))) != 0)
        fail("cannot change the mode of " + path);
}

// What is no regular file under a name: a named pipe (kind: fifo) or a link to another file
// (kind: link, to).
void Session::specialFile(const YAML::Node& v) {
    const std::string path = resolve(needText(v, "path"), true), kind = needText(v, "kind");
    std::error_code ec;
    // mkfifo and symlink both refuse a name that exists, so what is there goes first. Having
    // nothing to remove is no error.
    fs::remove(path, ec);
    if (kind == "fifo") {
        // The process's umask still applies: with the 022 that main sets, 0666 gives a pipe with
        // mode 0644.
        if (::mkfifo(path.c_str(), 0666) != 0) fail("cannot make a named pipe " + path);
    } else if (kind == "link") {
        // symlink does not look at its target, so the step can also make a link that leads
        // nowhere.
        const std::string to = resolve(needText(v, "to"), true);
        if (::symlink(to.c_str(), path.c_str()) != 0) fail("cannot make a link " + path);
    } else {
        fail("kind is fifo or link");
    }
}

void Session::checkFile(const YAML::Node& v) {
    std::string path = resolve(needText(v, "path"), true);
    // `same_as` implies that the file exists. Without it `exists` must be given, even when the
    // step is about the mode or the content.
    bool want = v["same_as"] ? true : flag(need(v, "exists"), "exists");
    // Follows links, so a link whose target is missing counts as not there.
    bool there = fs::exists(path);
    if (there != want) fail(path + (there ? " exists" : " does not exist"));
    // same_as: byte for byte the same as another file, as cmp says.
    if (v["same_as"]) {
        std::string other = resolve(needText(v, "same_as"), true);
        auto a = rt::files::readBytes(path), b = rt::files::readBytes(other);
        if (!b) fail("cannot read " + other);
        if (!a || *a != *b) fail(path + " differs from " + other);
    }
    // mode: the permission bits, in octal ("0644").
    if (v["mode"]) {
        // stat follows links as well, so the mode is that of the file a link leads to. The mask
        // 07777 drops the file type and keeps the permission, set-id and sticky bits, which fit in
        // four octal digits.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) fail("cannot read " + path);
        char seen[8];
        std::snprintf(seen, sizeof seen, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (std::stoul(needText(v, "mode"), nullptr, 8) != (st.st_mode & 07777))
            fail(path + " has mode " + seen + " where " + needText(v, "mode") + " was expected");
    }
    // zip_end: a zip archive whose end record is its last bytes.
    if (v["zip_end"] && flag(v["zip_end"], "zip_end")) {
        auto bytes = rt::files::readBytes(path);
        if (!bytes) fail("cannot read " + path);
        // An empty text means that the archive ends with its end record; otherwise the text says
        // what is wrong and becomes the failure.
        if (const std::string after = vorn::test::afterZipEndOf(*bytes); !after.empty())
            fail(path + ": " + after);
    }
    // gbk: the text reads as GBK; lines: so many lines, each ending in CR LF; contains: a part
    // of the text (read as GBK when gbk is true).
    if (v["gbk"] || v["lines"] || v["contains"] || v["in_order"]) {
        auto bytes = rt::files::readBytes(path);
        if (!bytes) fail("cannot read " + path);
        std::string content = *bytes;
        // The content becomes UTF-8, like the texts of the scenario, so `contains` and `in_order`
        // below compare like with like. Without gbk they look at the bytes of the file as they
        // are.
        if (v["gbk"] && flag(v["gbk"], "gbk")) {
            std::string error;
            auto utf8 = rt::gbk::tryFromGbk(content, &error);
            if (!utf8) fail(path + " is not GBK text: " + error);
            content = *utf8;
        }
        if (v["lines"]) {
            const long want = std::stol(text(v["lines"], "lines"));
            // Two counts, so that a bare LF is found even when the number of lines is right. A
            // last line without a line end counts as a line: "a\r\nb" has one LF, one CR LF and
            // ends in b, which makes 2 lines. An empty file has 0.
            long lf = 0, crlf = 0;
            for (std::size_t i = 0; i < content.size(); ++i)
                if (content[i] == '\n') {
                    ++lf;
                    crlf += i > 0 && content[i - 1] == '\r';
                }
            if (lf != crlf) fail(path + ": " + std::to_string(lf - crlf) + " lines end without CR");
            if (!content.empty() && content.back() != '\n') ++lf;
            if (lf != want) fail(path + " has " + std::to_string(lf) + " lines, not " + std::to_string(want));
        }
        if (v["contains"] && content.find(text(v["contains"], "contains")) == std::string::npos)
            fail(path + " does not contain \"" + text(v["contains"], "contains") + "\"");
        // in_order: parts of the text, each after the one before.
        if (v["in_order"]) {
            // The next search starts behind the end of the part just found, so parts may not
            // overlap and a part listed twice must occur twice. In "ab", the parts "ab" and "b"
            // fail, since the search for "b" starts at 2.
            std::size_t at = 0;
            for (const auto& part : v["in_order"]) {
                const std::string t = text(part, "in_order");
                const std::size_t found = content.find(t, at);
                if (found == std::string::npos)
                    fail(path + ": \"" + t + "\" does not follow the parts before it");
                at = found + t.size();
            }
        }
    }
}

void Session::open(const YAML::Node& v) {
    std::string cls = v.IsScalar() ? v.Scalar() : needText(v, "window");
    if (!rt::ui::isRegistered(cls)) fail("no window class " + cls);
    if (front_) front_->look();
    // Opening a window brings it forward, so its record as minimised goes. If it was not there
    // yet, find gives nothing that the map holds and the erase changes nothing.
    minimized_.erase(rt::ui::find(cls));
    // Runs as a script of the program would. `parm` is handed over as text, and a step without it
    // uses the plain open.
    rt::ui::runScript([&] {
        if (v.IsMap() && v["parm"])
            rt::ui::openWithParm(cls, rt::Value(text(v["parm"], "parm")));
        else
            rt::ui::open(cls);
    });
    if (front_) front_->settle();
}

// The program's own retrieval of a DataWindow that no control of a window starts.
void Session::retrieve(const YAML::Node& v) {
    // Looked up without the tests for input, because this stands for the program's own action: the
    // DataWindow may be hidden or disabled.
    rt::ui::DataWindowControl& dw = dataWindow(needText(v, "control"));
    std::vector<rt::Value> args;
    if (v["args"])
        for (const YAML::Node& a : v["args"]) args.emplace_back(text(a, "args"));
    rt::ui::runScript([&] {
        // The definition is changed first, so that the transaction and the retrieval both apply to
        // the new object.
        if (v["object"]) dw.setDataObject(text(v["object"], "object"));
        dw.setTransObject(rt::app().sqlca);
        dw.retrieveWith(args);
    });
    if (front_) front_->settle();
}

void Session::menu(const std::string& path) {
    if (rt::ui::inputHeld()) throw HeldByWork{};
    Window* frame = nullptr;
    // The loop does not stop at the first hit, so of several open windows with a menu the last one
    // in the list is used.
    for (Window* w : rt::ui::openWindows())
        if (w->isOpen() && w->menu()) frame = w;
    if (!frame) fail("no open window has a menu");
    rt::ui::MenuItem* item = frame->menu();
    if (front_) {
        std::vector<std::string> captions;
        // Splits "File/Open" into "File" and "Open". After the last caption from becomes size + 1,
        // which ends the loop; an empty path still gives one empty caption, so captions[0] exists
        // for the toolbar code that splits the same way.
        for (std::size_t from = 0, slash = 0; from <= path.size(); from = slash + 1) {
            slash = path.find('/', from);
            if (slash == std::string::npos) slash = path.size();
            captions.push_back(path.substr(from, slash - from));
        }
        return front_->menu(*frame, captions);
    }
    std::string at;
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t slash = path.find('/', from);
        std::string caption =
            path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        // After the last caption from is set beyond the length, since a find that gave npos would
        // otherwise have no next start.
        from = slash == std::string::npos ? path.size() + 1 : slash + 1;
        rt::ui::MenuItem* next = nullptr;
        for (auto& child : item->items())
            if (!child->isSeparator() && child->text() == caption) next = child.get();
        at += (at.empty() ? "" : "/") + caption;
        if (!next) fail("the menu of " + frame->className() + " has no item " + at);
        // Tested at each level of the path and not just at the end, because a person cannot reach
        // an item under a menu that is hidden or disabled. at holds the part of the path walked so
        // far, so the failure names the level that stopped it.
        if (!next->visible()) fail("the menu item " + at + " is not shown");
        if (!next->enabled()) fail("the menu item " + at + " is disabled");
        item = next;
    }
    if (!item->userClick()) fail("the menu item " + path + " did nothing");
}

// A button of the frame's toolbar: one that stands for a menu item runs it; one over a
// drop-down opens it, and the second caption is the item chosen there.
void Session::toolbar(const std::string& path) {
    if (rt::ui::inputHeld()) throw HeldByWork{};
    Window* frame = nullptr;
    for (Window* w : rt::ui::openWindows())
        if (w->isOpen() && w->menu()) frame = w;
    if (!frame) fail("no open window has a menu");
    std::vector<std::string> captions;
    for (std::size_t from = 0, slash = 0; from <= path.size(); from = slash + 1) {
        slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        captions.push_back(path.substr(from, slash - from));
    }
    if (front_) return front_->toolbar(*frame, captions);
    // Buttons are known by their toolbar text, which may differ from the text of the menu item
    // they belong to.
    rt::ui::MenuItem* item = nullptr;
    for (auto& it : frame->menu()->items())
        if (!it->isSeparator() && it->toolbarItemText == captions[0]) item = it.get();
    if (!item) fail("the toolbar has no button " + captions[0]);
    // When a direct child without a menu of its own has the same text as the button, the click
    // goes to that child. Otherwise the target stays the item itself, which is then either a plain
    // command or, if it has children, a button that drops its menu down.
    rt::ui::MenuItem* target = item;
    for (auto& c : item->items())
        if (!c->isSeparator() && c->items().empty() && c->text() == item->toolbarItemText) target = c.get();
    // Button and target must both be visible and enabled, as the command may sit in the child
    // while the button belongs to the parent.
    if (!item->visible() || !item->toolbarItemVisible() || !target->visible())
        fail("the toolbar button " + captions[0] + " is not shown");
    if (!item->enabled() || !target->enabled()) fail("the toolbar button " + captions[0] + " is disabled");
    // For a drop-down the second caption is required; for any other button a second caption is a
    // mistake in the scenario and fails below. Both rules keep a step from running something else
    // than it names.
    if (target == item && !item->items().empty()) {
        if (captions.size() < 2)
            fail("the toolbar button " + captions[0] + " drops a menu down: name its item");
        rt::ui::MenuItem* next = nullptr;
        for (auto& c : item->items())
            if (!c->isSeparator() && c->text() == captions[1]) next = c.get();
        if (!next) fail("the menu under " + captions[0] + " has no item " + captions[1]);
        if (!next->visible()) fail("the menu item " + path + " is not shown");
        if (!next->enabled()) fail("the menu item " + path + " is disabled");
        target = next;
    } else if (captions.size() > 1) {
        fail("the toolbar button " + captions[0] + " drops no menu down");
    }
    if (!target->userClick()) fail("the toolbar button " + path + " did nothing");
}

void Session::close(const std::string& cls) {
    Window& w = window(cls);
    // Asked after the lookup, so closing a window that is not open fails even during long work,
    // while closing one that the work holds is dropped.
    if (rt::ui::heldByWork(&w)) throw HeldByWork{};
    if (front_) return front_->close(w);
    rt::ui::runScript([&] { w.userClose(); });
}

// The wheel over a control: on the window model, which has no wheel, it changes nothing.
void Session::wheel(const YAML::Node& v) {
    std::string path = v.IsScalar() ? v.Scalar() : needText(v, "control");
    Control& c = inputControl(path);
    auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(&c);
    // Read and checked in both modes, so a misspelt column or a count of 0 fails on the window
    // model too, even though the wheel does nothing there. Column 0 means that no column was
    // named.
    const int col = dw && v.IsMap() && v["column"] ? column(*dw, v) : 0;
    const int notches = v.IsMap() && v["notches"] ? static_cast<int>(number(v["notches"], "notches")) : 1;
    if (notches == 0) fail("notches must not be 0");
    if (front_) front_->wheel(c, col, notches);
}

// A command of the display: its tools (xdotool, xrandr) act as the person's hands from outside
// the program; `{at}` stands for the screen point of `at` (a control's middle, or a free part of
// a window). The window model has no display: there it does nothing.
void Session::shell(const YAML::Node& v) {
    std::string command = expand(v.IsScalar() ? v.Scalar() : needText(v, "run"), app_, work_);
    const int waitMs = v.IsMap() && v["wait"] ? static_cast<int>(number(v["wait"], "wait")) : 500;
    // Returns before `at` and `clipboard` are looked at, so on the window model those arguments
    // are not checked.
    if (!front_) return;
    if (const std::size_t at = command.find("{at}"); at != std::string::npos) {
        const std::string path = needText(v, "at");
        // Without a dot, find gives npos and substr takes the whole text as the window's name; c
        // then stays null and the point is one of the window itself. Row and column are used only
        // when the control is a DataWindow, and 0 stands for not given.
        const std::size_t dot = path.find('.');
        Window& w = window(path.substr(0, dot));
        Control* c = dot == std::string::npos ? nullptr : &control(path);
        auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(c);
        const long row = dw && v["row"] ? static_cast<long>(number(v["row"], "row")) : 0;
        command.replace(at, 4, front_->screenPoint(w, c, row, dw && v["column"] ? column(*dw, v) : 0));
    }
    std::optional<std::string> clipboard;
    // Left empty when the step has no `clipboard`, which the front end can tell from an empty
    // text.
    if (v.IsMap() && v["clipboard"]) clipboard = expand(needText(v, "clipboard"), app_, work_);
    front_->shell(command, waitMs, clipboard);
}

// A window's title bar dragged (the window model keeps no place on a screen).
void Session::move(const YAML::Node& v) {
    Window& w = window(needText(v, "window"));
    YAML::Node by = need(v, "by");
    // The shape of `by` is checked in both modes; its two numbers are read when there is a front
    // end to move the window on.
    if (!by.IsSequence() || by.size() != 2) fail("by is [dx, dy]");
    if (front_) front_->move(w, static_cast<int>(number(by[0], "by")), static_cast<int>(number(by[1], "by")));
}

void Session::minimize(const std::string& cls) {
    Window& w = window(cls);
    if (front_) return front_->minimize(w);
    // The serial is stored with the pointer, so that minimizedNow can tell this opening of the
    // window from a later one.
    minimized_[&w] = w.serial();
    // The window model activates the window below it, as the screen gives it the keyboard.
    const auto order = rt::ui::activationOrder();
    // Goes from the window activated last to the first and takes the first that is open and not
    // minimised. When the MDI frame itself is minimised, minimizedNow counts the other windows as
    // minimised with it, so none is activated.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (*it != &w && (*it)->isOpen() && !minimizedNow(*it)) {
            Window* next = *it;
            rt::ui::runScript([&] { next->userActivate(); });
            break;
        }
}

void Session::click(const YAML::Node& v) {
    std::string path = v.IsScalar() ? v.Scalar() : needText(v, "control");
    if (path.find('.') == std::string::npos) {
        // A free part of the window: it becomes the active one.
        Window& w = window(path);
        if (rt::ui::heldByWork(&w)) throw HeldByWork{};
        if (front_) return front_->click(w);
        // A click on a window of the model brings it back if it was minimised, so the record has
        // to go before it is activated.
        minimized_.erase(&w);
        rt::ui::runScript([&] { w.userActivate(); });
        return;
    }
    Control& c = inputControl(path);
    if (front_) return front_->click(c);
    rt::ui::runScript([&] { c.userClick(); });
}

void Session::dblclick(const YAML::Node& v) {
    std::string path = v.IsScalar() ? v.Scalar() : needText(v, "control");
    Control& c = inputControl(path);
    if (auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(&c)) {
        long r = row(*dw, v);
        // Without `column` the model uses the DataWindow's current column, while the front end is
        // given 0 and left to pick the place.
        int col = v["column"] ? column(*dw, v) : dw->getColumn();
        if (front_) return front_->doubleClickCell(*dw, r, v["column"] ? col : 0);
        // A mouse sends a single click ahead of the double click, so the click's events, such as
        // the change of the current row, run first here too.
        rt::ui::runScript([&] {
            dw->userClickItem(r, col);
            dw->userDoubleClickItem(r, col);
        });
        return;
    }
    if (front_) return front_->doubleClick(c);
    rt::ui::runScript([&] { c.userDoubleClick(); });
}

// The code of the item of a drop-down cell's list whose code or name is `text` (codes first, as
// the list on the screen is searched).
struct CellItem {
    bool listed = false;  // the cell has a drop-down list
    // The cell also takes typing, so a text that is not in its list is allowed.
    bool editable = false;
    // The code to enter for the text; empty when no item matches, and also for a cell without a
    // list.
    std::optional<std::string> code;
};
// Two passes, so that a match on a code anywhere in the list wins over a match on a name. With an
// item named "1" of code 2 and an item named "x" of code 1, the text "1" gives code 1. Within a
// pass the first match stays.
CellItem cellItem(rt::ui::DataWindowControl& dw, int col, const std::string& text) {
    const std::optional<std::vector<rt::dw::CodeItem>> items = listItems(dw, col);
    if (!items) return {};
    CellItem out{true, dw.definition().columns[static_cast<std::size_t>(col - 1)].edit.allowEdit,
                 std::nullopt};
    for (const auto& i : *items)
        if (!out.code && i.code == text) out.code = i.code;
    for (const auto& i : *items)
        if (!out.code && i.display == text) out.code = i.code;
    return out;
}

// The kind of the control decides what typing means: a cell of a DataWindow, an edit field or a
// drop-down that allows typing. The other kinds fail at the end. The front end gets the text as
// the scenario wrote it; the model path has to turn the names of list items into codes itself.
void Session::type(const YAML::Node& v) {
    std::string path = needText(v, "control");
    // `text: ~` means emptying the field. It is caught here because needText would turn the null
    // into the text "~" and type that.
    std::string typed =
        v["text"] && v["text"].IsNull() ? std::string() : expand(needText(v, "text"), app_, work_);
    // leave: false stays in the field (its edit goes on).
    const bool leave = !v["leave"] || flag(v["leave"], "leave");
    Control& c = inputControl(path);
    if (auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(&c)) {
        long r = row(*dw, v);
        int col = column(*dw, v);
        const auto& edit = dw->definition().columns[static_cast<std::size_t>(col - 1)].edit;
        // A check box takes just its two values from the definition. Other texts are refused
        // before either mode acts, as no click could produce them.
        if (edit.kind == rt::dw::EditStyle::CheckBox && typed != edit.on && typed != edit.off)
            fail(path + " row " + std::to_string(r) + ", column " + dw->columnName(col) +
                 " is a check box: \"" + typed + "\" is neither on nor off");
        if (front_) return front_->typeCell(*dw, r, col, typed, leave);
        const CellItem item = cellItem(*dw, col, typed);
        // A list that takes no typing cannot be given a text outside it, so such a step is a
        // mistake in the scenario or a missing item, and both should fail.
        if (item.listed && !item.code && !item.editable)
            fail(path + " row " + std::to_string(r) + ", column " + dw->columnName(col) +
                 " offers no item \"" + typed + "\"");
        // The click into the cell comes first: the events of the row reached run before any key.
        if (edit.kind != rt::dw::EditStyle::CheckBox) {
            rt::ui::runScript([&] {
                // On a form the cell is made current only when it is not so already, and its
                // clicked event is then called by hand. In the other styles userClickItem between
                // the two mouse calls stands for the click.
                if (dw->definition().style != rt::dw::Style::Freeform) {
                    // Pressed and released, as a click on the screen: the button's events run too.
                    dw->userMouse(rt::ui::Mouse::Down);
                    dw->userClickItem(r, col);
                    dw->userMouse(rt::ui::Mouse::Up);
                } else if (dw->getRow() != r || dw->getColumn() != col)
                    dw->userSetCurrent(r, col);
                // A field of a form clicked: the control's clicked event, as on the screen.
                if (dw->definition().style == rt::dw::Style::Freeform && dw->acceptsInput() && dw->clicked)
                    dw->clicked(r, dw->columnName(col));
            });
            // The scripts run by the click may refuse the move or send the focus elsewhere. On the
            // screen the keys would then go to another cell, so the step fails and names the cell
            // that is current, instead of writing into the one it asked for.
            if (dw->getRow() != r || dw->getColumn() != col)
                fail(path + " row " + std::to_string(r) + ", column " + dw->columnName(col) +
                     " did not stay current (row " + std::to_string(dw->getRow()) + ", column " +
                     dw->getColumnName() + " is)");
        }
        rt::ui::runScript([&] {
            // An item of the list is chosen from it: the item the row holds, chosen again, changes
            // nothing.
            const bool pending = dw->editing() && dw->getRow() == r && dw->getColumn() == col;
            // An edit under way is excluded, since the buffer still holds the old value and
            // choosing it must replace the pending text. The row is compared with the count again
            // because the scripts run by the click may have removed rows.
            if (item.code && !pending && r <= dw->rowCount() &&
                dw->getItem(r, col).toString() == *item.code) {
                dw->userSetCurrent(r, col);
                return;
            }
            // The cell stores the code, so a name from the list has been exchanged for it. With
            // `leave: false` the edit stays open, and a later `keys` step can add to it.
            dw->userEditChange(r, col, item.code ? *item.code : typed);
            if (leave && dw->editing()) dw->acceptEdit();
        });
        return;
    }
    if (auto* edit = dynamic_cast<rt::ui::EditBase*>(&c)) {
        // Such a field can be shown and enabled and so passes inputControl; it still takes no
        // typing.
        if (edit->displayOnly) fail(path + " is display-only");
        if (front_) return front_->type(c, typed, leave);
        rt::ui::runScript([&] {
            edit->setFocus();
            edit->userType(typed);
            // Leaving ends the edit as moving on to another control would; with `leave: false` the
            // typed text stays in the field unfinished.
            if (leave) edit->userLeave();
        });
        return;
    }
    if (auto* ddlb = dynamic_cast<rt::ui::DropDownListBox*>(&c)) {
        // A list without an edit part is operated by choosing, which is the select verb's work.
        if (!ddlb->allowEdit) fail(path + " takes no typing; select an item");
        if (front_) return front_->type(c, typed, leave);
        rt::ui::runScript([&] {
            ddlb->setFocus();
            ddlb->userType(typed);
        });
        return;
    }
    fail(path + " takes no typing");
}

// What is selected depends on the control: an item of a drop-down, one or more items of a list
// box, a row of a DataWindow, a page of a tab or an item of a tree. Names are looked up in the
// model in both modes, except for a tree, whose labels go to the front end as they are.
void Session::select(const YAML::Node& v) {
    std::string path = needText(v, "control");
    Control& c = inputControl(path);
    if (auto* ddlb = dynamic_cast<rt::ui::DropDownListBox*>(&c)) {
        std::string item = expand(needText(v, "item"), app_, work_);
        int index = 0, starts = 0, begins = 0;
        // An item that matches exactly ends the search. Otherwise a beginning is enough if just
        // one item has it: with "North 1" and "North 2", "North 1" is found, while "North" begins
        // two items and fails as ambiguous.
        for (int i = 1; i <= ddlb->totalItems() && !index; ++i) {
            if (ddlb->itemText(i) == item) index = i;
            if (ddlb->itemText(i).rfind(item, 0) == 0) ++begins, starts = i;
        }
        if (!index && begins == 1) index = starts;
        if (!index)
            fail(path + (begins ? " has several items beginning with \"" : " has no item \"") + item + "\"");
        if (front_) return front_->choose(*ddlb, index);
        rt::ui::runScript([&] { ddlb->userSelect(index); });
        return;
    }
    if (auto* lb = dynamic_cast<rt::ui::ListBox*>(&c)) {
        const YAML::Node items = v["items"] ? v["items"] : need(v, "item");
        std::vector<int> picks;
        // Takes the first item with exactly this text. A beginning is not enough here, unlike in a
        // drop-down.
        auto pick = [&](const std::string& item) {
            for (int i = 1; i <= lb->totalItems(); ++i)
                if (lb->itemText(i) == item) return picks.push_back(i);
            fail(path + " has no item \"" + item + "\"");
        };
        if (items.IsSequence())
            for (const auto& i : items) pick(expand(text(i, "an item"), app_, work_));
        else
            pick(expand(text(items, "item"), app_, work_));
        if (front_) return front_->chooseItems(*lb, picks);
        // An item that is already chosen is not selected a second time.
        rt::ui::runScript([&] {
            for (int i : picks)
                if (lb->state(i) != 1) lb->userSelect(i);
        });
        return;
    }
    if (auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(&c)) {
        long r = row(*dw, v);
        int col = v["column"] ? column(*dw, v) : 0;
        const bool shift = v["shift"] && v["shift"].as<bool>();
        if (front_) return front_->clickRow(*dw, r, col, shift);
        // The key is set around the click so that scripts asking for Shift see it held, and is
        // released again afterwards, or later steps would run with it down.
        rt::ui::setKeyDown(rt::ui::Key::Shift, shift);
        rt::ui::runScript([&] {
            dw->userMouse(rt::ui::Mouse::Down);
            dw->userClickItem(r, col);
            dw->userMouse(rt::ui::Mouse::Up);
        });
        Control::userDragCancel();  // released where it was pressed: no drop
        rt::ui::setKeyDown(rt::ui::Key::Shift, false);
        return;
    }
    if (auto* tab = dynamic_cast<rt::ui::Tab*>(&c)) {
        std::string page = needText(v, "page");
        int index = 0;
        // Name or label is tried before the number, so a page called "2" is preferred to the
        // second page. Only a text that matches no page is read as a number from 1.
        for (int i = 1; i <= tab->pageCount() && !index; ++i)
            if (tab->page(i).name() == page || tab->page(i).text() == page) index = i;
        if (!index) {
            index = static_cast<int>(number(v["page"], "page"));
            if (index < 1 || index > tab->pageCount()) fail(path + " has no page " + page);
        }
        if (!tab->page(index).visible()) fail("page " + page + " of " + path + " is not shown");
        if (front_)
            front_->choosePage(*tab, index);
        else
            rt::ui::runScript([&] { tab->userSelect(index); });
        // The program can refuse the change of page, which raises no error by itself. The check
        // applies to both modes.
        if (tab->selectedTab() != index) fail("page " + page + " of " + path + " was not selected");
        return;
    }
    if (auto* tv = dynamic_cast<rt::ui::TreeView*>(&c)) {
        const YAML::Node labels = need(v, "path");
        if (!labels.IsSequence() || labels.size() == 0) fail("path must be a list of item labels");
        if (front_) {
            std::vector<std::string> shownLabels;
            for (const auto& l : labels) shownLabels.push_back(expand(text(l, "a label"), app_, work_));
            return front_->chooseTreeItem(*tv, shownLabels);
        }
        // Handle 0 stands for the level above the top items, so the first label is looked for
        // among those.
        long handle = 0;
        std::string at;
        for (const auto& l : labels) {
            std::string label = expand(text(l, "a label"), app_, work_);
            at += (at.empty() ? "" : "/") + label;
            // The parent is expanded before its children are read, since a tree may get them just
            // when it is opened. The item chosen at the end is not expanded.
            if (handle) rt::ui::runScript([&] { tv->userExpand(handle); });
            long found = 0;
            for (long h : tv->childrenOf(handle))
                if (tv->item(h) && tv->item(h)->label == label) {
                    found = h;
                    break;
                }
            if (!found) fail(path + " has no item " + at);
            handle = found;
        }
        rt::ui::runScript([&] { tv->userSelect(handle); });
        return;
    }
    fail(path + " has nothing to select");
}

// A press on a row of one DataWindow, a move with the button down and the release over another.
void Session::drag(const YAML::Node& v) {
    const std::string fromPath = needText(v, "from"), toPath = needText(v, "to");
    // Both ends have to take input, but only the source must be a DataWindow; the target may be
    // another kind of control.
    auto* from = dynamic_cast<rt::ui::DataWindowControl*>(&inputControl(fromPath));
    if (!from) fail(fromPath + " is not a DataWindow");
    Control& to = inputControl(toPath);
    const long r = row(*from, v);
    // Pressed on the named cell of the row, else on its current column's.
    const int col = v["column"] ? column(*from, v) : 0;
    if (front_) return front_->drag(*from, r, col, to);
    rt::ui::runScript([&] {
        from->userMouse(rt::ui::Mouse::Down);
        from->userClickItem(r, col > 0 ? col : from->getColumn());
        from->userMouse(rt::ui::Mouse::Move);
    });
    // Press and movement run as one script, after which the program must have begun a drag.
    // Without this check the drop would run its events on the target with nothing being dragged.
    if (!Control::draggedObject()) fail(fromPath + " began no drag");
    rt::ui::runScript([&] {
        if (auto* target = dynamic_cast<rt::ui::DataWindowControl*>(&to))
            target->userDrop(0, 0);
        else
            to.userDrop();
    });
}

void Session::key(const YAML::Node& v) {
    std::string path = needText(v, "control");
    // Shift+Tab is no Key of its own: it travels as Tab with this flag, and on the model it goes
    // to userBackTab and not to userKey.
    const bool back = needText(v, "key") == "Shift+Tab";
    rt::ui::Key k = back ? rt::ui::Key::Tab : keyNamed(needText(v, "key"));
    Control& c = inputControl(path);
    Window* w = c.window();
    if (front_) return front_->key(c, k, back);
    if (back) {
        // Tab backwards: the cell before in a grid, else the stop before in the tab order
        rt::ui::runScript([&] {
            // The focus is set only when another control has it, so a control that already has the
            // keyboard gets no second focus change before the key.
            if (w->focused() != &c) w->setFocusTo(&c);
            w->userBackTab();
        });
        return;
    }
    rt::ui::runScript([&] {
        if (w->focused() != &c) w->setFocusTo(&c);
        w->userKey(k);
    });
}

// Keys to whatever has the keyboard, with no click first: the text typed, or pasted.
void Session::keys(const YAML::Node& v) {
    // `paste` decides both the way of entering and the key that holds the text, so a step gives
    // either `paste` or `text`.
    const bool paste = static_cast<bool>(v["paste"]);
    const std::string typed = expand(needText(v, paste ? "paste" : "text"), app_, work_);
    if (front_) return front_->keys(typed, paste);
    // Unlike the other input verbs this one names no control, so it shows whether the program left
    // the keyboard where the next keys are meant to go.
    Window* w = rt::ui::activeWindow();
    Control* c = w ? w->focused() : nullptr;
    if (!c) fail("nothing has the keyboard focus");
    if (auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(c)) {
        if (dw->getRow() < 1 || dw->getColumn() < 1) fail(c->name() + " has no current cell");
        // Asked before the test for pasting, so in a cell whose list takes no typing a pasted text
        // chooses an item by its beginning too.
        if (std::optional<std::string> code = keyedChoice(*dw, typed)) {
            rt::ui::runScript([&] { dw->userEditChange(dw->getRow(), dw->getColumn(), *code); });
            return;
        }
        if (paste) {
            rt::ui::runScript([&] { dw->userPaste(typed); });
            return;
        }
        // With an edit under way the keys are added to its text; otherwise they replace the cell's
        // content, as in a cell just reached. While "ab" is being edited "c" gives "abc"; without
        // an edit the cell becomes "c".
        const std::string now = dw->editing() ? dw->editText() : std::string();
        rt::ui::runScript([&] { dw->userEditChange(dw->getRow(), dw->getColumn(), now + typed); });
    } else if (auto* edit = dynamic_cast<rt::ui::EditBase*>(c)) {
        rt::ui::runScript([&] {
            // userType takes the whole new text of the field, so typed keys are put behind what is
            // there; userPaste is given the pasted part alone.
            if (paste)
                edit->userPaste(typed);
            else
                edit->userType(edit->text() + typed);
        });
    } else {
        fail(c->name() + " has the keyboard and takes no typing");
    }
}

void Session::expectMessage(const YAML::Node& v) {
    DriverUi::ExpectedMessage m;
    // `contains` looks for a part of the message and `text` means the whole of it; with both
    // given, `contains` is used. Title and answer are filled in only when the step has them.
    if (v["contains"]) {
        m.text = expand(needText(v, "contains"), app_, work_);
        m.contains = true;
    } else {
        m.text = expand(needText(v, "text"), app_, work_);
    }
    if (v["title"]) m.title = needText(v, "title");
    if (v["answer"]) m.answer = static_cast<int>(number(v["answer"], "answer"));
    ui_.expect(std::move(m));
}

void Session::expectDialog(const YAML::Node& v) {
    std::string kind = needText(v, "kind");
    const YAML::Node a = need(v, "answer");
    std::optional<std::string> answer;
    // A null answer stays nullopt, which is something else than an empty path. A print answer with
    // no prefix is a file in the application folder, the others lie next to the scenario.
    if (!a.IsNull()) answer = resolve(text(a, "answer"), kind == "print");
    if (kind == "print")
        ui_.expectPrintSetup(answer);
    else if (kind == "open")
        ui_.expectFileOpen(answer);
    else if (kind == "save")
        ui_.expectFileSave(answer);
    else if (kind == "folder")
        ui_.expectFolder(answer);
    else
        fail("kind must be open, save, folder or print");
}

void Session::onModal(const YAML::Node& v) {
    std::string cls = needText(v, "window");
    YAML::Node steps = need(v, "steps");
    if (!steps.IsSequence()) fail("steps must be a list of steps");
    // Built now because the steps run later, from inside the program's call that opens the window,
    // when the step being played is another one. The line number leads back to this step.
    std::string label = "on_modal " + cls + " (line " + std::to_string(v.Mark().line + 1) + "), ";
    // The node is captured by value; in yaml-cpp that is a handle that shares the tree, so the
    // steps stay there until the window opens.
    ui_.expectModal(cls, [this, steps, label](Window&) { runSteps(steps, label); });
}

void Session::atYield(const YAML::Node& v) {
    const int count = static_cast<int>(number(need(v, "count"), "count"));
    YAML::Node steps = need(v, "steps");
    if (!steps.IsSequence()) fail("steps must be a list of steps");
    std::string label =
        "at_yield " + std::to_string(count) + " (line " + std::to_string(v.Mark().line + 1) + "), ";
    // The steps run from within the program's long work when it yields. Input to the windows held
    // by that work is then dropped through HeldByWork, so such steps can show that clicks during
    // the work do nothing.
    ui_.atYield(count, [this, steps, label] { runSteps(steps, label); });
}

// One step may hold several keys, tested in the order of the code, and the first that does not fit
// ends it. With `window` the method returns after the window's part, so keys meant for a control
// need a step of their own.
void Session::check(const YAML::Node& v) {
    if (v["window"]) {
        std::string cls = needText(v, "window");
        Window* w = rt::ui::find(cls);
        // With the front end a window must be open in the model and also shown on the screen; each
        // later check of the window builds on this.
        bool isOpen = w && w->isOpen() && (!front_ || front_->shown(*w));
        if (v["open"]) {
            bool want = flag(v["open"], "open");
            if (isOpen != want) fail("the window " + cls + (isOpen ? " is open" : " is not open"));
        }
        if (v["active"]) {
            bool want = flag(v["active"], "active");
            bool isActive = isOpen && (front_ ? front_->active(*w) : rt::ui::activeWindow() == w);
            if (isActive != want) {
                // The window that has the keyboard instead, as this mode knows it.
                Window* a = rt::ui::activeWindow();
                const std::string other = front_ ? front_->activeWindow() : a ? a->className() : "";
                fail("the window " + cls + (isActive ? " is active" : " is not active") +
                     (isActive        ? ""
                      : other.empty() ? " (no window is active)"
                                      : " (the active window is " + other + ")") +
                     (front_ ? "; lately:" + front_->trail() : ""));
            }
        }
        if (v["over"]) {
            const std::string under = needText(v, "over");
            Window* u = rt::ui::find(under);
            if (!isOpen || !u || !u->isOpen())
                fail("the windows " + cls + " and " + under + " are not both open");
            // The window model stacks the frame beneath all, the others as they were activated.
            std::optional<bool> above;
            // Empty means that the two do not overlap on the screen, which the front end alone can
            // find out; on the model the question is always decided.
            if (front_) {
                above = front_->over(*w, *u);
            } else {
                const auto order = rt::ui::activationOrder();
                // The place in the order of activation, where a later place lies higher: in the
                // order A, B, window B is at 1 and lies over A at 0.
                auto at = [&](Window* x) { return std::find(order.begin(), order.end(), x) - order.begin(); };
                // A window opened over a modal one lies over it until closed.
                auto owns = [&](const Window* lower, const Window* upper) {
                    for (const Window* o = ui_.ownerOf(upper); o; o = ui_.ownerOf(o))
                        if (o == lower) return true;
                    return false;
                };
                // Ownership decides first: a window opened over another lies above it however they
                // were activated, and so not below it. Failing that, the MDI frame lies beneath
                // the others, and between two ordinary windows the one activated later is on top.
                above = owns(u, w) ||
                        (!owns(w, u) && (u->type() == rt::ui::WindowType::MdiFrame ||
                                         (w->type() != rt::ui::WindowType::MdiFrame && at(w) > at(u))));
            }
            if (!above) fail("the windows " + cls + " and " + under + " do not overlap on the screen");
            if (!*above) fail("the window " + under + " lies over " + cls + " where they overlap");
        }
        if (v["on_screen"]) {
            // shown and not minimised
            const bool want = flag(v["on_screen"], "on_screen");
            const bool seen = isOpen && (front_ ? front_->onScreen(*w) : !minimizedNow(w));
            if (seen != want)
                fail("the window " + cls + (seen ? " is on the screen" : " is not on the screen"));
        }
        if (v["whole"]) {
            // all of it on the screen, its controls without scroll bars (the window model: its
            // size holds its shown controls)
            const bool want = flag(v["whole"], "whole");
            if (!isOpen) fail("the window " + cls + " is not open");
            bool seen = true;
            if (front_) {
                seen = front_->whole(*w);
            } else {
                // The model compares the right and lower edges of the shown controls with the
                // window's size. One hidden control outside the window does not count, while one
                // shown beyond an edge is enough to fail.
                for (const auto& c : w->controls())
                    if (c->visible() &&
                        (c->x() + c->width() > w->width() || c->y() + c->height() > w->height()))
                        seen = false;
            }
            if (seen != want)
                fail("the window " + cls +
                     (seen ? " is whole on the screen" : " is not whole on the screen"));
        }
        if (v["title"]) {
            if (!isOpen) fail("the window " + cls + " is not open");
            std::string want = needText(v, "title");
            const std::string seen = front_ ? front_->title(*w) : w->title();
            if (seen != want)
                fail("the window's title is \"" + seen + "\" where \"" + want + "\" was expected");
        }
        return;
    }
    std::string path = needText(v, "control");
    // Looked up without the tests for input, since a check must also be able to look at hidden and
    // disabled controls.
    Control& c = control(path);
    auto compare = [&](const char* what, const std::string& seen, const std::string& want) {
        if (seen != want)
            fail(path + " has " + what + " \"" + seen + "\" where \"" + want + "\" was expected");
    };
    auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(&c);
    if (v["text"]) {
        std::string seen = c.text();
        // A drop-down list shows its selected item, or else the text a script gave it.
        if (auto* ddlb = dynamic_cast<rt::ui::DropDownListBox*>(&c);
            ddlb && !ddlb->allowEdit && ddlb->selectedIndex() > 0)
            seen = ddlb->itemText(ddlb->selectedIndex());
        // With the front end the text on the screen replaces the model's; the lookup above then
        // has no effect on the comparison.
        if (front_) seen = front_->text(c);
        compare("the text", seen, expand(needText(v, "text"), app_, work_));
    }
    if (v["rows"]) {
        if (!dw) fail(path + " is not a DataWindow");
        // Numbers are compared as texts, so the scenario must write 3 and not 03.
        compare("rows", std::to_string(front_ ? front_->rows(*dw) : dw->rowCount()), needText(v, "rows"));
    }
    if (v["value"]) {
        if (!dw) fail(path + " is not a DataWindow");
        long r = row(*dw, v);
        int col = column(*dw, v);
        // `value` asks for what the cell holds, such as a list's code, where `shows` below asks
        // for what can be read in it. The false handed to cellText tells the front end which of
        // the two is meant.
        compare(("the value in row " + std::to_string(r) + ", column " + dw->columnName(col)).c_str(),
                cellText(*dw, r, col, false, shown(dw->getItem(r, col)), needText(v, "value")),
                needText(v, "value"));
    }
    if (v["shows"]) {
        // what the cell shows: a drop-down's name for its code
        if (!dw) fail(path + " is not a DataWindow");
        long r = row(*dw, v);
        int col = column(*dw, v);
        // In the cell being edited the pending text counts, because the buffer still has the old
        // value. Other cells show the value as the DataWindow displays it.
        compare(("the text shown in row " + std::to_string(r) + ", column " + dw->columnName(col)).c_str(),
                cellText(*dw, r, col, true,
                         dw->editing() && dw->getRow() == r && dw->getColumn() == col
                             ? editShown(*dw)
                             : dw->getItemDisplay(r, col),
                         needText(v, "shows")),
                needText(v, "shows"));
    }
    if (v["heading"]) {
        // a grid column's heading as far as the screen shows it (the model: its whole text)
        if (!dw) fail(path + " is not a DataWindow");
        const int col = column(*dw, v);
        std::string seen =
            dw->definition().heading(dw->definition().columns[static_cast<std::size_t>(col - 1)]);
        if (front_)
            if (auto h = front_->heading(*dw, col)) seen = *h;
        compare(("the heading of column " + dw->columnName(col)).c_str(), seen, needText(v, "heading"));
    }
    if (v["focused"]) {
        // the control has the keyboard; a DataWindow with row and column: in that cell
        const bool want = flag(v["focused"], "focused");
        bool seen = front_ ? front_->focused(c) : c.window() && c.window()->focused() == &c;
        if (dw && (v["row"] || v["column"])) {
            const long r = row(*dw, v);
            const int col = column(*dw, v);
            // The cell is compared only when the control has the focus; otherwise the general
            // failure below says more, as it names the control that has it.
            if (seen && (dw->getRow() != r || dw->getColumn() != col))
                fail(path + " has the focus in row " + std::to_string(dw->getRow()) + ", column " +
                     dw->getColumnName() + " where row " + std::to_string(r) + ", column " +
                     dw->columnName(col) + " was expected");
        }
        if (seen != want) {
            Control* f = c.window() ? c.window()->focused() : nullptr;
            fail(path + (seen ? " has the focus" : " does not have the focus") +
                 (f && !seen ? " (" + f->name() + " has it)" : std::string()));
        }
    }
    if (v["in_sight"]) {
        // its middle on the screen, not scrolled away nor covered (the window model, which
        // scrolls nothing: shown)
        const bool want = flag(v["in_sight"], "in_sight");
        const int col = dw && v["column"] ? column(*dw, v) : 0;
        bool seen = false;
        if (front_) {
            seen = front_->inSight(c, col);
        } else {
            seen = c.shown();
        }
        if (seen != want) fail(path + (seen ? " is in sight" : " is not in sight"));
    }
    if (v["enabled"])
        compare("enabled", (front_ ? front_->enabled(c) : c.enabled()) ? "true" : "false",
                flag(v["enabled"], "enabled") ? "true" : "false");
    if (v["visible"] && v["object"]) {
        // an object of a DataWindow's definition (a column or a text)
        if (!dw) fail(path + " is not a DataWindow");
        const std::string object = needText(v, "object");
        // Taken from the DataWindow itself in both modes; the front end is not asked about single
        // objects.
        compare(("the visibility of " + object).c_str(), dw->objectVisible(object) ? "true" : "false",
                flag(v["visible"], "visible") ? "true" : "false");
    } else if (v["visible"]) {
        compare("visible", (front_ ? front_->visible(c) : c.visible()) ? "true" : "false",
                flag(v["visible"], "visible") ? "true" : "false");
    }
    if (v["checked"]) {
        // The kind of the control is checked before the front end is asked, so a step aimed at the
        // wrong control fails the same way in both modes.
        bool seen = false;
        if (auto* cb = dynamic_cast<rt::ui::CheckBox*>(&c))
            seen = cb->checked();
        else if (auto* rb = dynamic_cast<rt::ui::RadioButton*>(&c))
            seen = rb->checked();
        else
            fail(path + " is neither a checkbox nor a radio button");
        if (front_) seen = front_->checked(c);
        compare("checked", seen ? "true" : "false", flag(v["checked"], "checked") ? "true" : "false");
    }
    if (v["color"]) {
        std::optional<rt::ui::Color> seen;
        if (auto* st = dynamic_cast<rt::ui::StaticText*>(&c)) seen = st->textColor();
        if (auto* rb = dynamic_cast<rt::ui::RadioButton*>(&c)) seen = rb->textColor();
        if (!seen) fail(path + " has no text colour");
        if (!c.enabled()) seen = rt::ui::kDisabledText;  // as drawn
        if (front_) seen = front_->color(c);
        // Room for "#", six digits and the closing zero. The digits come out in capitals and the
        // comparison is exact, so a scenario must write "#FF00AA" and not "#ff00aa".
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(*seen & 0xFFFFFFu));
        compare("the text colour", hex, needText(v, "color"));
    }
    if (v["items"] && dw && v["column"]) {
        // the names a cell's drop-down offers
        const int col = column(*dw, v);
        // Read from the definition or the child DataWindow in both modes, so this tests which
        // names are offered and not how the open list looks.
        const rt::dw::EditStyle& edit = dw->definition().columns[static_cast<size_t>(col - 1)].edit;
        std::vector<std::string> seen, want;
        if (edit.kind == rt::dw::EditStyle::DropDownList) {
            for (const auto& i : edit.items) seen.push_back(i.display);
        } else if (rt::dw::DataWindow* child = dw->getChild(dw->columnName(col))) {
            for (long r = 1; r <= child->rowCount(); ++r)
                seen.push_back(shown(child->getItemString(r, edit.displayColumn)));
        } else {
            fail("column " + dw->columnName(col) + " of " + path + " has no drop-down");
        }
        for (const auto& i : v["items"]) want.push_back(text(i, "an item"));
        if (seen != want)
            fail("the drop-down of " + path + " column " + dw->columnName(col) + " holds " + quoted({seen}) +
                 " where " + quoted({want}) + " was expected");
    }
    if (v["shows_items"]) {
        // a drop-down's items as its list draws them
        auto* ddlb = dynamic_cast<rt::ui::DropDownListBox*>(&c);
        if (!ddlb) fail(path + " is not a drop-down list");
        // Compares the names as cut to the width of the box, where `items` compares them whole.
        // Both sides are wrapped as one row so that quoted can print them.
        std::vector<std::vector<std::string>> seen{front_ ? front_->shownItems(c) : shownItems(*ddlb)},
            want(1);
        for (const auto& i : v["shows_items"]) want[0].push_back(text(i, "an item"));
        if (seen != want) fail(path + " shows " + quoted(seen) + " where " + quoted(want) + " was expected");
    }
    // The same key means the items of a list control when no column of a DataWindow is named; the
    // condition keeps a cell's drop-down, handled above, from being tested again as a list.
    if (v["items"] && !(dw && v["column"])) {
        auto* list = dynamic_cast<rt::ui::ListBase*>(&c);
        if (!list) fail(path + " is not a list");
        std::vector<std::vector<std::string>> seen{front_ ? front_->items(c) : list->items()}, want(1);
        for (const auto& i : v["items"]) want[0].push_back(text(i, "an item"));
        if (seen != want) fail(path + " holds " + quoted(seen) + " where " + quoted(want) + " was expected");
    }
}

// What a cell shows on the screen (in the model mode, or for a cell not on the screen: the
// buffer's); an empty cell passes for a null.
std::string Session::cellText(rt::ui::DataWindowControl& dw, long r, int col, bool shows,
                              const std::string& model, const std::string& want) {
    // On the model the buffer's value is the answer. The front end may give nothing, for a cell it
    // cannot read on the screen, and the buffer is then used as well.
    if (!front_) return model;
    std::optional<std::string> seen = front_->cell(dw, r, col, shows);
    if (!seen) return model;
    // On the screen a null and an empty text look alike, so returning what was wanted lets `~`
    // match an empty cell. The model still tells the two apart.
    if (seen->empty() && want == "~") return want;
    return *seen;
}

void Session::printText(const YAML::Node& v) {
    std::string want = needText(v, "contains");
    if (ui_.prints().empty()) fail("nothing was printed");
    const std::any& doc = ui_.prints().back().document;
    // any_cast on a pointer gives null and does not throw when the job holds something else, so a
    // job without pages becomes a readable failure.
    const auto* d = std::any_cast<rt::print::Document>(&doc);
    if (!d) fail("the last print job holds no pages");
    std::string all = d->plainText();
    if (all.find(want) == std::string::npos) fail("the last print job does not contain \"" + want + "\"");
}

void Session::printSettings(const YAML::Node& v) {
    // The settings are found where the dialog left them, in the application's message object. That
    // is one shared place, so the check belongs before another window hands something back through
    // it.
    const auto* a = std::any_cast<rt::s_print_attribute>(&rt::app().message.powerObjectParm);
    if (!a) fail("no print dialog handed print settings back");
    if (!v.IsMap()) fail("print_settings needs a map of members");
    const std::pair<const char*, const std::string*> members[] = {
        {"collate", &a->collate},           {"copies", &a->copies},
        {"filename", &a->filename},         {"range", &a->range},
        {"rangeinclude", &a->rangeinclude}, {"printer", &a->printer}};
    for (const auto& kv : v) {
        const std::string key = kv.first.as<std::string>();
        // Stays null when the key is no member, so a misspelt name fails instead of passing
        // unseen. Members the step does not name are not compared.
        const std::string* got = nullptr;
        for (const auto& [name, value] : members)
            if (key == name) got = value;
        if (!got) fail("print settings have no member " + key);
        const std::string want = text(kv.second, key.c_str());
        if (*got != want)
            fail("print settings: " + key + " is \"" + *got + "\" where \"" + want + "\" was expected");
    }
}

void Session::checkPrints(const YAML::Node& v) {
    long want = number(need(v, "count"), "count");
    // Counts from the beginning of the scenario: the UI that keeps the jobs belongs to the
    // session, and a restart does not replace it.
    long seen = static_cast<long>(ui_.prints().size());
    if (seen != want)
        fail(std::to_string(seen) + " print jobs so far where " + std::to_string(want) + " were expected");
}

// Print job N (from 1): its text, where it went, its orientation and page count.
void Session::checkPrint(const YAML::Node& v) {
    long n = number(need(v, "job"), "job");
    const auto& jobs = ui_.prints();
    if (n < 1 || n > static_cast<long>(jobs.size()))
        fail("there is no print job " + std::to_string(n) + " (" + std::to_string(jobs.size()) + " so far)");
    // Jobs are numbered from 1 in the order they were printed; the range has been checked just
    // above.
    const auto& job = jobs[n - 1];
    const std::string label = "print job " + std::to_string(n);
    if (v["contains"]) {
        std::string want = expand(needText(v, "contains"), app_, work_);
        if (job.text.find(want) == std::string::npos)
            fail(label + " does not contain \"" + want + "\"; it holds:\n" + job.text);
    }
    if (v["lacks"]) {
        std::string unwanted = expand(needText(v, "lacks"), app_, work_);
        if (job.text.find(unwanted) != std::string::npos)
            fail(label + " contains \"" + unwanted + "\"; it holds:\n" + job.text);
    }
    if (v["target"]) {
        static const std::map<rt::ui::PrintTarget, std::string> names = {
            {rt::ui::PrintTarget::Printer, "printer"},
            {rt::ui::PrintTarget::Preview, "preview"},
            {rt::ui::PrintTarget::File, "file"}};
        // at throws for a target that is not in the table, and runSteps reports that as a failure
        // of the step.
        std::string want = needText(v, "target"), seen = names.at(job.target);
        if (seen != want) fail(label + " went to the " + seen + ", not the " + want);
    }
    if (v["file"]) {
        std::string want = resolve(needText(v, "file"), true);
        if (job.file != want) fail(label + " went to the file \"" + job.file + "\", not \"" + want + "\"");
    }
    if (v["orientation"] || v["pages"]) {
        // Pages are asked for only by these two keys, so a job without pages can still be checked
        // for its text, target and file.
        auto doc = rt::print::documentOf(job.document);
        if (!doc) fail(label + " holds no pages");
        if (v["orientation"]) {
            std::string want = needText(v, "orientation");
            std::string seen =
                doc->orientation == rt::print::Orientation::Landscape ? "landscape" : "portrait";
            if (seen != want) fail(label + " is " + seen + ", not " + want);
        }
        if (v["pages"]) {
            long want = number(v["pages"], "pages");
            long seen = static_cast<long>(doc->pages.size());
            if (seen != want)
                fail(label + " has " + std::to_string(seen) + " pages where " + std::to_string(want) +
                     " were expected");
        }
    }
}

// The document the program last asked the desktop to show; `count`: how many so far.
void Session::checkOpened(const YAML::Node& v) {
    const auto& opened = ui_.openedDocuments();
    if (v["count"]) {
        long want = number(v["count"], "count");
        // The count covers the whole scenario, like that of the print jobs.
        if (static_cast<long>(opened.size()) != want)
            fail(std::to_string(opened.size()) + " documents were opened where " + std::to_string(want) +
                 " were expected");
    }
    if (v["path"]) {
        std::string want = resolve(needText(v, "path"), true);
        if (opened.empty()) fail("no document was opened");
        std::error_code ec;
        // Different spellings of one file are accepted, for instance through a link. equivalent
        // gets an error code so that a file that does not exist gives a plain failure and not an
        // exception.
        if (opened.back() != want && !fs::equivalent(opened.back(), want, ec))
            fail("the document opened last is " + opened.back() + ", not " + want);
    }
}

// A PDF file as poppler reads it: its number of pages, the text of all of them or of one.
void Session::checkPdf(const YAML::Node& v) {
    namespace detail = rt::formats::detail;
    const std::string path = resolve(needText(v, "path"), true);
    if (!rt::files::fileExists(path)) fail("there is no file " + path);
    // The program's name is repeated as the first argument because the list is the whole argv of
    // the new process.
    const detail::ProcessResult info = detail::runProgram("pdfinfo", {"pdfinfo", path});
    if (info.exitStatus != 0) fail("pdfinfo cannot read " + path + ": " + info.output);
    long pages = -1;
    // The line break in the search text keeps it to the start of a line. The text is 7 characters
    // long, and strtol skips the blanks after it: "\nPages:   3" gives 3. Without such a line
    // pages stays -1, which matches no real count.
    if (auto at = info.output.find("\nPages:"); at != std::string::npos)
        pages = std::strtol(info.output.c_str() + at + 7, nullptr, 10);
    if (v["pages"]) {
        const long want = number(v["pages"], "pages");
        if (pages != want)
            fail(path + " has " + std::to_string(pages) + " pages where " + std::to_string(want) +
                 " were expected");
    }
    // The page count needs no text, so pdftotext is not started for it.
    if (!v["contains"] && !v["lacks"] && !v["size"]) return;
    std::vector<std::string> args{"pdftotext", "-enc", "UTF-8"};
    std::string where = path;
    if (v["page"]) {
        const std::string n = std::to_string(number(v["page"], "page"));
        if (number(v["page"], "page") < 1 || number(v["page"], "page") > pages)
            fail(path + " has no page " + n + " (" + std::to_string(pages) + " pages)");
        // The first and the last page are the same, which limits the text to this one; without
        // `page` the text of the whole document is read.
        args.insert(args.end(), {"-f", n, "-l", n});
        where = "page " + n + " of " + path;
    }
    auto parts = [&](const YAML::Node& c, const char* what) {
        std::vector<std::string> out;
        if (c.IsSequence())
            for (const YAML::Node& w : c) out.push_back(expand(text(w, what), app_, work_));
        else
            out.push_back(expand(text(c, what), app_, work_));
        return out;
    };
    // Takes its own copy of args, so the arguments added there for the word boxes do not get into
    // the call for the text below.
    if (v["size"]) checkPdfSizes(v["size"], args, path, where, parts);
    if (!v["contains"] && !v["lacks"]) return;
    args.insert(args.end(), {path, "-"});
    // The last argument "-" makes pdftotext write to its standard output, which runProgram
    // returns. A wanted text is looked for as it is, so one that the PDF breaks over two lines is
    // not found.
    const detail::ProcessResult t = detail::runProgram("pdftotext", args);
    if (t.exitStatus != 0) fail("pdftotext cannot read " + path + ": " + t.output);
    if (v["contains"])
        for (const std::string& want : parts(v["contains"], "contains"))
            if (t.output.find(want) == std::string::npos)
                fail(where + " does not contain \"" + want + "\"; it holds:\n" + t.output);
    if (v["lacks"])
        for (const std::string& unwanted : parts(v["lacks"], "lacks"))
            if (t.output.find(unwanted) != std::string::npos)
                fail(where + " contains \"" + unwanted + "\"; it holds:\n" + t.output);
}

// The words of a PDF that print at a size: each word that is one of `texts` spans the width the
// composer gives it at `points` (the printed font's advances), within a fiftieth, and each is
// there at least once.
void Session::checkPdfSizes(
    const YAML::Node& v, std::vector<std::string> args, const std::string& path, const std::string& where,
    const std::function<std::vector<std::string>(const YAML::Node&, const char*)>& parts) {
    namespace detail = rt::formats::detail;
    if (!v.IsMap() || !v["points"] || !v["texts"]) fail("size needs points and texts");
    const double points = v["points"].as<double>();
    // The boxes go through a file in the work folder, which is deleted as soon as it has been
    // read. If reading gives nothing, no word is found and the first wanted text fails.
    const std::string boxes = work_ + "pdf-words.html";
    args.insert(args.end(), {"-bbox", path, boxes});
    const detail::ProcessResult t = detail::runProgram("pdftotext", args);
    if (t.exitStatus != 0) fail("pdftotext cannot read " + path + ": " + t.output);
    const std::string words = rt::files::readBytes(boxes).value_or("");
    rt::files::fileDelete(boxes);
    std::map<std::string, std::vector<double>> widths;  // word: its printed widths in points
    for (size_t at = 0; (at = words.find("<word xMin=\"", at)) != std::string::npos;) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (std::sscanf(words.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0,
                        &y0, &x1, &y1) != 4)
            fail("pdftotext -bbox gave an unreadable word in " + where);
        // The word lies between the end of its opening tag and the closing one, and is kept as the
        // HTML writes it, with its entities. An entry holds one word, so a wanted text with a
        // blank in it matches none.
        const size_t open = words.find('>', at) + 1, close = words.find("</word>", open);
        if (close == std::string::npos) break;
        widths[words.substr(open, close - open)].push_back(x1 - x0);
        at = close;
    }
    for (const std::string& want : parts(v["texts"], "texts")) {
        auto it = widths.find(want);
        if (it == widths.end()) fail(where + " has no word \"" + want + "\"");
        // textWidth answers in millimetres, while the boxes are in points, hence the division.
        const double wide = rt::print::textWidth(want, points) / rt::print::kMmPerPoint;
        // Each occurrence is tested, so one word in a wrong size fails even if others fit. For a
        // width of 40 pt, 39.2 to 40.8 pass. A word printed 44 pt wide where 10 points were
        // expected is reported as about 11 pt, since width grows with the size.
        for (double w : it->second)
            if (std::abs(w - wide) > wide * 0.02)
                fail(where + ": \"" + want + "\" prints " + std::to_string(w) + " pt wide, at about " +
                     std::to_string(points * w / wide) + " pt, where " + std::to_string(points) +
                     " pt were expected (" + std::to_string(wide) + " pt wide)");
    }
}

// The sheets a DataWindow's print preview shows: how many (`sheets`), and the text of sheet
// `sheet` (from 1): it `contains` a part (or each of a list), or `lacks` one.
void Session::checkPreview(const YAML::Node& v) {
    const std::string path = needText(v, "control");
    auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(&control(path));
    if (!dw) fail(path + " is not a DataWindow");
    // Empty means that the control is not in print preview, as opposed to a preview with no
    // sheets.
    std::optional<std::vector<std::string>> sheets;
    if (front_) {
        sheets = front_->previewSheets(*dw);
    } else if (dw->hasDefinition() && dw->printSettings().preview) {
        // The window model: the sheets as the preview composes them, each one's texts in order.
        sheets.emplace();
        for (const rt::print::Page& p : rt::print::previewDocument(*dw).pages) {
            // The texts of a sheet are joined without anything between them, so a wanted part may
            // run on from one text item into the next.
            std::string t;
            for (const rt::print::Item& item : p.items)
                if (auto* x = std::get_if<rt::print::Text>(&item)) t += x->text;
            sheets->push_back(t);
        }
    }
    if (!sheets) fail(path + " is not in print preview");
    const long n = static_cast<long>(sheets->size());
    if (v["sheets"]) {
        const long want = number(v["sheets"], "sheets");
        if (n != want)
            fail("the preview of " + path + " shows " + std::to_string(n) + " sheets where " +
                 std::to_string(want) + " were expected");
    }
    if (!v["contains"] && !v["lacks"]) return;
    // `sheet` is needed only for the text; a step that asks for the number of sheets returns
    // before this.
    const long k = number(need(v, "sheet"), "sheet");
    if (k < 1 || k > n)
        fail("the preview of " + path + " has no sheet " + std::to_string(k) + " (" + std::to_string(n) +
             " sheets)");
    const std::string& seen = (*sheets)[static_cast<size_t>(k - 1)];
    const std::string where = "sheet " + std::to_string(k) + " of the preview of " + path;
    auto parts = [&](const char* key) {
        std::vector<std::string> out;
        const YAML::Node c = v[key];
        if (!c) return out;
        if (c.IsSequence())
            for (const YAML::Node& w : c) out.push_back(expand(text(w, key), app_, work_));
        else
            out.push_back(expand(text(c, key), app_, work_));
        return out;
    };
    for (const std::string& want : parts("contains"))
        if (seen.find(want) == std::string::npos)
            fail(where + " does not show \"" + want + "\"; it shows:\n" + seen);
    for (const std::string& unwanted : parts("lacks"))
        if (seen.find(unwanted) != std::string::npos)
            fail(where + " shows \"" + unwanted + "\"; it shows:\n" + seen);
}

// What the desktop can do: `opens_documents: false` when it has no program for the documents
// the program asks it to show.
void Session::desktop(const YAML::Node& v) {
    // Stays in force for the following steps until another desktop step changes it.
    ui_.openResult = flag(need(v, "opens_documents"), "opens_documents") ? 1 : -1;
}

// The text at a bookmark of a Word document ("" for an empty one).
void Session::checkDocx(const YAML::Node& v) {
    const std::string path = resolve(needText(v, "path"), true);
    const std::string bookmark = needText(v, "bookmark");
    rt::formats::Docx doc;
    if (rt::formats::Result r = doc.load(path); !r) fail("cannot read " + path + ": " + r.error);
    if (!doc.hasBookmark(bookmark)) fail(path + " has no bookmark " + bookmark);
    const std::string seen = doc.bookmarkText(bookmark);
    // The key must be there, but its value may be null: an empty bookmark is written `text: ~` or
    // `text: ""`. The null is turned into an empty text here, because text() would make it "~".
    const YAML::Node t = need(v, "text");
    const std::string want = t.IsNull() ? std::string() : expand(text(t, "text"), app_, work_);
    if (seen != want)
        fail("the bookmark " + bookmark + " of " + path + " holds \"" + seen + "\" where \"" + want +
             "\" was expected");
}

// The rows of the first sheet of an Excel workbook as xlrd reads them: texts as they are,
// numbers as %g, empty cells as "".
void Session::checkXls(const YAML::Node& v) {
    const std::string path = resolve(needText(v, "path"), true);
    if (!rt::files::fileExists(path)) fail("there is no file " + path);
    std::string quoted = "'";
    // The path goes through a shell, so it is put in single quotes. A quote inside closes the
    // text, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    // Prints a line for each row with tabs between the cells. xlrd's type 1 is text and type 2 a
    // number; other cells, dates among them, come out empty. %g keeps six significant digits, so
    // 1.50 is seen as 1.5 and 1234567 as 1.23457e+06, and a scenario must write them so. Errors
    // join the output, for the failure text.
    const std::string cmd =
        "PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        "    print('\\t'.join(c.value if c.ctype == 1 else ('%g' % c.value if c.ctype == 2 else '') for c in "
        "s.row(r)))\" " +
        quoted + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) fail("cannot run python3");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (::pclose(p) != 0) fail("xlrd cannot read " + path + ": " + out);
    std::vector<std::vector<std::string>> seen;
    for (std::size_t from = 0; from < out.size();) {
        std::size_t nl = out.find('\n', from);
        if (nl == std::string::npos) nl = out.size();
        std::vector<std::string> row;
        const std::string line = out.substr(from, nl - from);
        // Empty cells are kept: "a", two tabs and "b" give three cells with an empty one in the
        // middle. The loop ends after the piece with no tab behind it, so an empty line still
        // gives one empty cell.
        for (std::size_t a = 0;;) {
            const std::size_t tab = line.find('\t', a);
            row.push_back(line.substr(a, tab == std::string::npos ? std::string::npos : tab - a));
            if (tab == std::string::npos) break;
            a = tab + 1;
        }
        seen.push_back(row);
        from = nl + 1;
    }
    const YAML::Node rows = need(v, "rows");
    std::vector<std::vector<std::string>> want;
    // The comparison takes in the number of cells as well, so a row in the scenario lists the
    // empty cells at its end too, as ~ or "".
    for (const YAML::Node& r : rows) {
        std::vector<std::string> row;
        for (const YAML::Node& c : r) row.push_back(c.IsNull() ? std::string() : text(c, "rows"));
        want.push_back(row);
    }
    if (seen != want) {
        auto show = [](const std::vector<std::vector<std::string>>& t) {
            std::string s;
            for (const auto& r : t) {
                s += "\n      [";
                for (std::size_t i = 0; i < r.size(); ++i) s += (i ? ", " : "") + r[i];
                s += "]";
            }
            return s;
        };
        fail(path + " holds" + show(seen) + "\n    where this was expected" + show(want));
    }
}

void Session::restart(const YAML::Node& v) {
    // Stops the running program first, since the new installation changes app_. The UI, its
    // expectations and the records of prints stay, so they carry over to the next start.
    stop();
    // The step may be the bare word `restart`, for which v is a null node; the program then starts
    // again on the same folder and database.
    if (v && v.IsMap() && v["fresh"] && flag(v["fresh"], "fresh")) {
        makeInstallation();
        if (options_.keep) notes_.push_back(app_);
    }
    rt::ui::runScript([&] { start(); });
    if (front_) front_->settle();
}

// What the test server does to the installation's database.
void Session::server(const YAML::Node& v) {
    if (!server_) fail("server: needs a scenario played on the test server (--server)");
    const std::string what = text(v, "server");
    // down and up go to takeConnections and stop and continue to stopSessions, with the first word
    // of the second pair and the last of the first meaning true.
    if (what == "down" || what == "up")
        server_->takeConnections(what == "up");
    else if (what == "stop" || what == "continue")
        server_->stopSessions(what == "stop");
    else
        fail("server: is down, up, stop or continue, not \"" + what + "\"");
}

// A second copy of the program, in a process of its own, started on the same folder, or with
// `folder` on a folder of its own holding a copy of the profile.
void Session::secondStart(const YAML::Node& v) {
    // The link names the running executable itself, so the second copy is the same driver,
    // whatever the current directory or PATH is.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string folder = app_;
    if (v["folder"]) {
        folder = resolve(text(v["folder"], "folder"), true);
        if (folder.back() != '/') folder += '/';
        std::error_code ec;
        fs::create_directories(folder, ec);
        fs::permissions(folder, fs::perms::owner_all, ec);
        // A profile already in the folder is kept, so a scenario can put its own there with an
        // earlier copy step.
        if (!rt::files::fileExists(folder + "vorn11.ini") &&
            !rt::files::fileCopy(app_ + "vorn11.ini", folder + "vorn11.ini", true))
            fail("cannot copy vorn11.ini into " + folder);
    }
    const std::string cmd = "'" + self + "' --second-start '" + folder + "' 2>&1";
    std::string out;
    // Reads until the other process closes its output and then waits for it, so the second copy
    // has ended before the step goes on. The first copy stays open meanwhile.
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    // The first line is the answer that drive::secondStart writes, and the messages shown follow
    // it. As standard error is read too, an error while loading the libraries stands there instead
    // and is reported as a copy that did not run.
    const std::string first = out.substr(0, out.find('\n'));
    const bool started = first == "started";
    if (first != "started" && first != "ended") fail("the second copy did not run: " + out);
    if (v["started"] && flag(v["started"], "started") != started)
        fail(std::string("the second copy ") + (started ? "started" : "ended") + ": " + out);
    const std::string said = v["contains"] ? expand(text(v["contains"], "contains"), app_, work_) : "";
    if (v["contains"] && out.find(said) == std::string::npos)
        fail("the second copy showed no \"" + said + "\": " + out);
}

}  // namespace

// The child's side of the second_start step. The return value is 0 whether the program started or
// ended by itself; the caller learns which from the first line of the output.
int secondStart(const std::string& appDir, std::ostream& out) {
    rt::ui::ScriptedUi ui;
    for (int i = 0; i < 5; ++i) ui.expectAnyMessage();
    // Replaces the handling of failures with nothing, so whatever the scripted UI objects to does
    // not end this process before it has written its answer.
    ui.setFailureHandler([](const std::string&) {});
    rt::ui::Ui* before = rt::ui::setUi(&ui);
    bool started = false;
    {
        // The inner block destroys the program while the scripted UI is still installed; the UI
        // from before is put back after it. The windows and the connection are closed first, in
        // the order Session::stop uses.
        shell::vorn11 program;
        program.currentDirectory = [appDir]() -> std::optional<std::string> { return appDir; };
        rt::ui::runScript([&] { started = program.open(); });
        rt::ui::closeAll();
        if (rt::app().sqlca.connected()) rt::app().sqlca.disconnect();
    }
    rt::ui::setUi(before);
    out << (started ? "started" : "ended") << "\n";
    for (const auto& m : ui.messages()) out << m.text << "\n";
    return 0;
}

bool runScenario(const std::string& file, const Options& options, std::ostream& out) {
    std::vector<std::string> failures, kept;
    {
        // The block ends the session, and with it its folders and its UI, before the results are
        // written. The failures and the kept folders are copied out because they would go with it.
        Session s(file, options);
        failures = s.run();
        kept = s.kept();
    }
    for (auto& k : kept) out << "kept    " << k << "\n";
    if (failures.empty()) {
        out << "passed  " << file << "\n";
        return true;
    }
    out << "FAILED  " << file << "\n";
    for (auto& f : failures) out << "  " << f << "\n";
    return false;
}

int runAll(const std::vector<std::string>& files, const Options& options, std::ostream& out) {
    int passed = 0, failed = 0;
    // The conditional picks the counter itself, and the ++ then applies to that one.
    for (const auto& f : files) (runScenario(f, options, out) ? passed : failed)++;
    out << passed << " passed, " << failed << " failed\n";
    // At least one scenario must have passed, so an empty list does not count as success.
    return failed == 0 && passed > 0 ? 0 : 1;
}

// The libraries are looked for beside the executable and not on the system's search path, so they
// have to be installed in the same folder. The first that fails ends the loading, with the
// loader's message in error.
bool loadLibraries(std::string& error) {
    auto self = fs::read_symlink("/proc/self/exe").parent_path();
    for (const char* lib : {"libvorn11_sjcl.so", "libvorn11.so"}) {
        // RTLD_GLOBAL offers the symbols of the first library to the one loaded after it, so the
        // order of the list matters. RTLD_NOW resolves functions at once, so a missing one shows
        // here and not in the middle of a scenario.
        if (!dlopen((self / lib).c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            error = dlerror();
            return false;
        }
    }
    return true;
}

}  // namespace drive
