// Small helpers over SQL text shared by the backends.
#pragma once

#include <string>
#include <vector>

#include "runtime/value.h"

namespace rt::db::sqltext {

// The first keyword of a statement, upper-cased ("UPDATE", "SELECT"...), skipping blanks,
// comments and opening parentheses; "" when there is none.
std::string leadingKeyword(const std::string& sql);

// UPDATE and DELETE report "not found" when they touch no row.
bool reportsNotFound(const std::string& sql);

// Replaces ":name" placeholders outside literals, quoted names and comments by "?".
// `names` receives the names in order of appearance (one per "?" produced); `positional`
// counts the plain "?" placeholders found.
std::string namedToPositional(const std::string& sql, std::vector<std::string>& names, int& positional);

// The connect string inside a DBParm text: the value of ConnectString='...' when present,
// otherwise the whole text trimmed.
std::string connectStringFromDbParm(const std::string& dbparm);

// Whether `key` stands as a key of a connect string in `text` (any case, blanks around "="), at
// its start or after a ";", a "," or a quote.
bool namesKey(const std::string& text, const std::string& key);

std::string trim(const std::string& s);

// Every ORDER BY item of the statement (subqueries included) with the place of its nulls said
// as the embedded file puts them: NULLS FIRST when ascending, NULLS LAST when descending. An
// item that already says where its nulls go is kept.
std::string nullsOrderedAsFile(const std::string& sql);

// Every LIKE of the statement as ILIKE: the embedded file's LIKE ignores the case of the ASCII
// letters, as the server's ILIKE does on text compared byte-wise (COLLATE "C"). A pattern that
// names no escape gets ESCAPE '': on the file no character of a pattern escapes another.
std::string likeAsFile(const std::string& sql);

// PostgreSQL's text of an array of `count` values, values[at], values[at + step], …: every element
// quoted, NULL for a null, each in the form the server reads back as the same value.
std::string pgArray(const std::vector<Value>& values, size_t at, size_t step, size_t count);

// The rows whose text `column` begins with a prefix (the records of a data year: item_4 begins
// with the year), as a range of the column: "column >= ? AND column < ?", which the column's
// index serves on the file and on the server, where no index serves a function of the column
// (substr) or a pattern (LIKE, case-blind on the file). Its two values are
// startsWithBounds(prefix); "" gives every row.
std::string startsWith(const std::string& column);
std::vector<Value> startsWithBounds(const std::string& prefix);

// The test that the text `expr` is one of a list of values given when the statement runs
// (Transaction::openList, executeList): "expr IN (?*)", a mark the connection spells as its
// database reads it best. Only as a condition the rows must meet, never under NOT.
std::string inList(const std::string& expr);
// The statement with its list test for `count` values: "IN (?, ?, …)" ("IN (NULL)" for none),
// or with `array` one value, an array of text: "IN (SELECT unnest(?::text[]))", which the
// server's planner takes as a set of rows, probing the index once a value (as "= ANY" of a long
// array it would weigh value by value, then read the whole table). `at` gets the number of "?"
// before the test. "" when the statement holds no list test, or more than one.
std::string listTest(const std::string& sql, size_t count, bool array, size_t& at);

}  // namespace rt::db::sqltext
