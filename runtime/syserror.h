// The operating system's reason for a failed file operation, in Chinese words.
#pragma once

#include <string>
#include <system_error>

namespace rt {

// The reason of an errno value ("没有访问权限", "同名的文件夹已存在", ...).
std::string systemReason(int errnum);
std::string systemReason(const std::error_code& ec);

}  // namespace rt
