// The operating system's reason for a failed file operation, in Chinese words.
#pragma once

#include <exception>
#include <string>
#include <system_error>

namespace rt {

// The reason of an errno value ("没有访问权限", "同名的文件夹已存在", ...).
std::string systemReason(int errnum);
std::string systemReason(const std::error_code& ec);
// What an exception that reached the person means, in Chinese: a file operation's reason with the
// file, the system's reason, or the program's own words; the library's English only in brackets.
std::string exceptionReason(const std::exception& e);

}  // namespace rt
