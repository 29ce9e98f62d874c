// Save-as file types: the one table of numbers and names, and the writers registered for them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace rt::dw {

// The numbers are the save-as type numbers the windows use.
enum class SaveAsType : int {
    Excel = 0,
    Text = 1,
    CSV = 2,
    WKS = 4,
    DIF = 6,
    DBase3 = 8,
};

struct SaveAsTypeInfo {
    SaveAsType type;
    const char* name;       // the type name as the windows spell it, upper-cased ("EXCEL!")
    const char* extension;  // usual file extension
};

// Every type, in number order.
const std::vector<SaveAsTypeInfo>& saveAsTypes();
// The type of a name in any letter case ("Excel!", "text!"); nullopt for an unknown name.
// No trimming: " Text!" is unknown.
std::optional<SaveAsType> saveAsTypeByName(std::string_view name);
std::optional<SaveAsType> saveAsTypeByNumber(int number);
std::string saveAsTypeName(SaveAsType t);

// What a writer gets: the rows of the primary buffer, the columns in definition order.
struct SaveAsColumn {
    std::string name;
    std::string caption;
    Type type = Type::String;
    int length = 0;  // char(n) length, numeric precision
    int scale = 0;   // numeric scale
};

class SaveAsTable {
public:
    virtual ~SaveAsTable() = default;
    virtual const std::vector<SaveAsColumn>& columns() const = 0;
    virtual long rowCount() const = 0;
    // row 1..rowCount, column 0..columns().size()-1
    virtual Value value(long row, int column) const = 0;
};

// A writer: 1 written, -1 failed (with a message in *error).
using SaveAsWriter =
    std::function<int(const std::string& path, const SaveAsTable& table, bool headings, std::string* error)>;

// Installs the writer of a type. The file-format writers (runtime/formats/dw_saveas.h)
// register every type when the runtime loads.
void registerSaveAsWriter(SaveAsType type, SaveAsWriter writer);
// The writer of a type; empty when none is registered.
SaveAsWriter saveAsWriter(SaveAsType type);

}  // namespace rt::dw
