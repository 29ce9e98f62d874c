/*
 * Looks save-as types up in one fixed table and keeps a separate process-wide map from type number
 * to writer. The map is reached only under its mutex, so writers can be registered and fetched
 * from different threads.
 */
#include "runtime/dw/saveas.h"

#include <map>
#include <mutex>

#include "runtime/strings.h"

namespace rt::dw {

const std::vector<SaveAsTypeInfo>& saveAsTypes() {
    static const std::vector<SaveAsTypeInfo> t = {
        {SaveAsType::Excel, "EXCEL!", "xls"}, {SaveAsType::Text, "TEXT!", "txt"},
        {SaveAsType::CSV, "CSV!", "csv"},     {SaveAsType::WKS, "WKS!", "wks"},
        {SaveAsType::DIF, "DIF!", "dif"},     {SaveAsType::DBase3, "DBASE3!", "dbf"},
    };
    return t;
}

std::optional<SaveAsType> saveAsTypeByName(std::string_view name) {
    // Only the argument is folded, so table names must stay upper case: "Excel!" becomes "EXCEL!"
    // and matches.
    std::string u = str::upper(name);
    for (const auto& t : saveAsTypes())
        if (u == t.name) return t.type;
    return std::nullopt;
}

std::optional<SaveAsType> saveAsTypeByNumber(int number) {
    // Searching instead of casting rejects gaps in the numbering: 4 gives WKS, 3 gives nullopt.
    for (const auto& t : saveAsTypes())
        if (static_cast<int>(t.type) == number) return t.type;
    return std::nullopt;
}

std::string saveAsTypeName(SaveAsType type) {
    for (const auto& t : saveAsTypes())
        if (t.type == type) return t.name;
    return "";
}

namespace {

// Built on first use, so registration also works during static initialization.
std::map<int, SaveAsWriter>& writers() {
    static std::map<int, SaveAsWriter> w;
    return w;
}

std::mutex& writersLock() {
    static std::mutex m;
    return m;
}

}  // namespace

void registerSaveAsWriter(SaveAsType type, SaveAsWriter writer) {
    std::lock_guard<std::mutex> g(writersLock());
    // Registering a type again replaces its writer.
    writers()[static_cast<int>(type)] = std::move(writer);
}

SaveAsWriter saveAsWriter(SaveAsType type) {
    std::lock_guard<std::mutex> g(writersLock());
    auto it = writers().find(static_cast<int>(type));
    // Returns a copy, so the writer runs after the lock is released.
    return it == writers().end() ? SaveAsWriter() : it->second;
}

}  // namespace rt::dw
